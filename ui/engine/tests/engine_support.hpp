// What the engine tests share: media made by ffmpeg in a private folder, a recorder of published
// snapshots, waiting on the event loop, and running an engine task to its end.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "kestova/engine/mpv_engine.hpp"

namespace kestova::engine::testing {

// The folder of this run's media, made on first use and removed at exit.
QString media_dir();
// A file made once by `ffmpeg -y <args> <dir>/<name>`; throws when ffmpeg fails.
QString make_media(const QString& name, const QStringList& args);
// A sine tone of `seconds` at `hz` (44.1 kHz stereo), in the format the name's extension gives.
QString tone(const QString& name, double seconds, int hz = 440);

// Options for a test player: no audio or video output device.
MpvEngine::Config quiet_config();

// Runs the event loop until `done` answers true or `timeout` passed; answers done().
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the event loop for `span`.
void spin(std::chrono::milliseconds span);

// Runs a task to its end on the event loop (rethrowing its failure) and answers its result.
template <class T>
T run(QCoro::Task<T> task) {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> out{};
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            // Awaited as an rvalue: g++ 12 copies an lvalue's awaiter and loses the result.
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                out = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto t = body();
    wait_until([&] { return done; }, std::chrono::seconds(30));
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
}

// Every snapshot that an engine publishes from now on.
class Recorder {
public:
    explicit Recorder(MediaEngine& engine);
    ~Recorder();
    const std::vector<PlaybackSnapshot>& all() const { return got_; }
    // When snapshot `i` arrived.
    std::chrono::steady_clock::time_point arrival(size_t i) const { return arrived_.at(i); }
    // Waits for a published snapshot that satisfies `match`, looking at those after `from`.
    bool waitFor(const std::function<bool(const PlaybackSnapshot&)>& match,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10), size_t from = 0);
    size_t size() const { return got_.size(); }

private:
    std::vector<PlaybackSnapshot> got_;
    std::vector<std::chrono::steady_clock::time_point> arrived_;
    state::Stream<PlaybackSnapshot> stream_;
};

bool is(const PlaybackSnapshot& s, PlaybackStatus status);

}  // namespace kestova::engine::testing
