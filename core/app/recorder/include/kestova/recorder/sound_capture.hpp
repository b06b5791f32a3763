// Sound of a recording segment: the system sound (the default output's monitor) and the
// microphone (the default source) captured as float32 stereo at 48 kHz, mixed and written to a FIFO
// that the segment's FFmpeg reads as raw f32le.
//
// Each source runs on a thread of its own and fills a `SoundQueue` (at most 0.3 s; older samples
// are dropped in whole frames). A feeder thread waits for FFmpeg to open the FIFO, then every
// 10 ms writes exactly the frames that 48000 Hz calls for since that moment: the queued samples of
// every source summed (a muted microphone's drained and dropped), clamped to -1..1, silence where
// the sources gave nothing. A source that cannot be opened writes one line "recorder: sound
// capture: <error>" to standard error and stays silent; a FIFO that cannot be opened writes
// "recorder: sound feed: <error>". FFmpeg closing its end (EPIPE, never SIGPIPE) ends the feeder.
//
// A sound server gives a monitor only what its output renders after the capture connects, and an
// output renders ahead by its players' latency (up to 2 s): `wait_until_heard` lets the caller hold
// the picture back until every source has delivered its first block, and the feeder drops what
// was queued before FFmpeg opened the FIFO, so that the first frames of sound and picture meet.
//
// Threads: `stop` sets the stop flag and joins every thread (each notices within about 10 ms);
// it may be called more than once and from any thread but one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kestova/common/error.hpp"

namespace kestova::recorder {

inline constexpr std::size_t kQueueSamples = 28800;  // 14400 frames, 0.3 s
inline constexpr unsigned kSampleRate = 48000;

class SoundQueue {
public:
    // Appends interleaved stereo samples; past the cap the oldest are dropped, an even count.
    void push(const float* samples, std::size_t count);
    // Takes at most `count` samples from the front, added into `into` unless `discard`.
    std::size_t take_into(float* into, std::size_t count, bool discard);
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<float> samples_;
};

// One source of sound: opened on its capture thread, then read in blocks of about 10 ms.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The error text when the source cannot be opened.
    virtual std::optional<std::string> open() = 0;
    // Fills `samples` (interleaved stereo); false ends the capture (the error in `error`).
    virtual bool read(std::vector<float>& samples, std::string& error) = 0;
};

enum class SourceKind { system_sound, microphone };
using SourceFactory = std::function<std::unique_ptr<SoundSource>(SourceKind)>;

// The sound server's sources (PulseAudio's "@DEFAULT_MONITOR@" and "@DEFAULT_SOURCE@").
std::unique_ptr<SoundSource> sound_server_source(SourceKind kind);

class SoundCapture {
public:
    // Makes the FIFO (mode 0600) and starts the capture threads and the feeder. Fails with the
    // system's text when the FIFO cannot be made.
    static Result<std::unique_ptr<SoundCapture>> start(const std::filesystem::path& fifo, bool system_sound,
                                                       bool microphone, std::shared_ptr<std::atomic<bool>> mic_muted,
                                                       SourceFactory sources = sound_server_source);
    ~SoundCapture();
    void stop();
    // Waits until every source has delivered its first block, failed or ended, at most `limit`;
    // true when all had by then.
    bool wait_until_heard(std::chrono::milliseconds limit);

    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    struct Source {
        std::shared_ptr<SoundQueue> queue;
        bool microphone = false;
    };
    // How many sources have not delivered their first block yet.
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t waiting = 0;
    };

private:
    SoundCapture() = default;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
    std::vector<std::thread> threads_;
};

// One feeder tick's mix of `frames` frames: the sources' samples summed, clamped to -1..1.
std::vector<float> mix_tick(const std::vector<SoundCapture::Source>& sources, std::size_t frames, bool mic_muted);

}  // namespace kestova::recorder
