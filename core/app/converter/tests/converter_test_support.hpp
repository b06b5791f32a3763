// A converter queue on the shipped FFmpeg with its events recorded, and the inputs made at test time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "fixture_library.hpp"
#include "kestova/converter/converter_queue.hpp"
#include "kestova/download/components.hpp"
#include "kestova/library/probe_run.hpp"

namespace kestova::converter::testing {

namespace fs = std::filesystem;

// Gives converter tests real FFmpeg tools, ready-made inputs and a queue whose events can be
// waited for. The callbacks from test_services copy each emitted job into an EventLog, while the
// test's thread blocks in the log's waits until a recorded job matches. The log is held by
// reference, so it must outlive the services and the detached threads that may still emit. Without
// a tools directory in the build, or FFmpeg in it, there are no tools, so callers check before
// use.
inline std::optional<ConverterTools> shipped_tools() {
#ifdef KV_TEST_SHIPPED_TOOLS_DIR
    const auto found = download::ffmpeg_executable({"/nonexistent", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)});
    if (!found) return std::nullopt;
    const fs::path ffmpeg(*found);
    return ConverterTools{ffmpeg, ffmpeg.parent_path() / "ffprobe"};
#else
    return std::nullopt;
#endif
}

inline const fixtures::ConversionInputs& inputs() {
    // The static is built on the first call and shared by later ones in the process, so the inputs
    // are made once.
    static const auto made = fixtures::make_conversion_inputs(fs::temp_directory_path() / "kv-conversion-inputs");
    return made;
}

struct Event {
    std::chrono::steady_clock::time_point at;
    api::ConvertJob job;
};

// The events a queue emitted, and waits on them.
class EventLog {
public:
    void add(const api::ConvertJob& job) {
        std::lock_guard lock(mutex_);
        events_.push_back({std::chrono::steady_clock::now(), job});
        changed_.notify_all();
    }
    std::vector<Event> all() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> of(const std::string& id) const {
        std::vector<Event> out;
        for (auto& e : all())
            if (e.job.id == id) out.push_back(e);
        return out;
    }
    // Waits until `pred` holds for some event of `id` (at most `limit`).
    template <class P>
    std::optional<api::ConvertJob> wait_for(const std::string& id, P pred,
                                            std::chrono::seconds limit = std::chrono::seconds(120)) {
        std::unique_lock lock(mutex_);
        std::optional<api::ConvertJob> hit;
        // The scan starts at the oldest event, so one recorded before the wait began still counts
        // and the earliest match wins: waiting for a state the job has already left returns at
        // once. `pred` runs with the mutex held and must not call back into the log.
        changed_.wait_for(lock, limit, [&] {
            for (const auto& e : events_)
                if (e.job.id == id && pred(e.job)) {
                    hit = e.job;
                    return true;
                }
            return false;
        });
        return hit;
    }
    std::optional<api::ConvertJob> wait_state(const std::string& id, const std::string& state) {
        return wait_for(id, [&](const api::ConvertJob& j) { return j.state == state; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

inline ConverterServices test_services(const ConverterTools& tools, EventLog& log, uint32_t parallel = 2) {
    ConverterServices s;
    s.tools = [tools] { return std::optional<ConverterTools>(tools); };
    s.probe = [](const fs::path& ffprobe, const fs::path& file) -> std::optional<ProbedSource> {
        auto r = library::probe_media_blocking(ffprobe, file.string());
        if (!r) return std::nullopt;
        return ProbedSource{r->duration, r->width, r->height};
    };
    s.parallel_jobs = [parallel]() -> Result<uint32_t> { return parallel; };
    // Each piece of work gets its own detached thread: pieces may overlap in any order, and
    // nothing joins them.
    s.runtime = []() -> Result<Poster> {
        return Poster([](std::function<void()> work) { std::thread(std::move(work)).detach(); });
    };
    // A fixed software encoder keeps results independent of the machine's graphics hardware.
    s.encoder = [](const fs::path&) { return std::string("libx264"); };
    s.emit = [&log](const api::ConvertJob& job) { log.add(job); };
    return s;
}

inline fs::path temp_folder(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer. The caller
    // removes the folder; an empty path means it was not made.
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Polls `pred` until it holds (at most `limit`).
template <class P>
bool eventually(P pred, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // `pred` is tested before the deadline, so a condition that already holds succeeds even with a
    // zero limit.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kestova::converter::testing
