/*
 * Moves live sound from the capture devices into a named pipe as interleaved stereo floats.
 * SoundCapture::start creates the pipe, then runs one capture thread per wanted source and a
 * single feeder thread. Each capture thread fills its own bounded SoundQueue; the feeder drains
 * them all through mix_tick and writes as many frames as the wall clock calls for, so a late or
 * failed source becomes silence and not a gap. The threads share the queues, a stop flag, the mute
 * flag and a count of sources not yet heard from.
 */
#include "kestova/recorder/sound_capture.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pulse/error.h>
#include <pulse/simple.h>

namespace kestova::recorder {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr std::size_t kBlockFrames = kSampleRate / 100;  // 10 ms

// Text and line feed go out in one write call, so a line reported by another thread at the same
// moment can't land between them.
void write_stderr_line(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, text.data(), text.size());
}

// ---- the sound server ----------------------------------------------------------------------------

class PulseSource final : public SoundSource {
public:
    explicit PulseSource(SourceKind kind) : kind_(kind) {}
    ~PulseSource() override {
        if (stream_) pa_simple_free(stream_);
    }
    std::optional<std::string> open() override {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kSampleRate, 2};
        pa_buffer_attr attr{};
        // The value -1 leaves a setting to the server. Only fragsize, which governs recording, is
        // chosen: 480 frames × 2 channels × 4 bytes = 3840 bytes, so sound arrives in 10 ms pieces
        // and not in large late ones.
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(kBlockFrames * 2 * sizeof(float));
        const bool system = kind_ == SourceKind::system_sound;
        int error = 0;
        stream_ = pa_simple_new(nullptr, "Kestova Media", PA_STREAM_RECORD,
                                system ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@",
                                system ? "Recording: system sound" : "Recording: microphone", &spec, nullptr, &attr,
                                &error);
        if (!stream_) return std::string(pa_strerror(error));
        return std::nullopt;
    }
    bool read(std::vector<float>& samples, std::string& error) override {
        // pa_simple_read blocks until the whole buffer is filled, so the size set here is also how
        // long a capture thread can go without looking at the stop flag: about 10 ms while sound
        // flows.
        samples.resize(kBlockFrames * 2);
        int code = 0;
        if (pa_simple_read(stream_, samples.data(), samples.size() * sizeof(float), &code) < 0) {
            error = pa_strerror(code);
            return false;
        }
        return true;
    }

private:
    SourceKind kind_;
    pa_simple* stream_ = nullptr;
};

void capture_sound(std::unique_ptr<SoundSource> source, std::shared_ptr<SoundQueue> queue,
                   std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<SoundCapture::Heard> heard) {
    bool told = false;
    // Counts this source down once at most, after its first block or at the thread's end. A second
    // decrement would use up another source's turn in wait_until_heard.
    auto tell = [&] {
        if (told) return;
        told = true;
        {
            std::lock_guard lock(heard->mutex);
            --heard->waiting;
        }
        heard->changed.notify_all();
    };
    // Covers the early returns: a source that can't open or fails its first read still counts
    // down, so wait_until_heard doesn't sit out its limit for it.
    struct TellAtEnd {
        decltype(tell)& f;
        ~TellAtEnd() { f(); }
    } at_end{tell};
    if (auto refused = source->open()) {
        write_stderr_line("recorder: sound capture: " + *refused);
        return;
    }
    std::vector<float> block;
    std::string error;
    while (!stop->load()) {
        if (!source->read(block, error)) {
            write_stderr_line("recorder: sound capture: " + error);
            return;
        }
        // Pushed before telling, so that a waiter released by this source finds its first block
        // already queued.
        queue->push(block.data(), block.size());
        tell();
    }
}

// Writes all of `bytes`, waiting for room in slices so that the stop flag is seen; false when the
// reader went away or the stop came.
bool write_all(int fd, const char* bytes, std::size_t size, const std::atomic<bool>& stop) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The pipe is full. The stop flag is checked here because a reader that stalls without
        // closing would otherwise hold the thread, and with it the join in stop().
        if (n < 0 && errno == EAGAIN) {
            if (stop.load()) return false;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        return false;  // EPIPE, or a write of nothing
    }
    return true;
}

void feed_sound(fs::path fifo, std::vector<SoundCapture::Source> sources, std::shared_ptr<std::atomic<bool>> stop,
                std::shared_ptr<std::atomic<bool>> mic_muted) {
    // A reader that went away must end the feed with EPIPE, not end the process with SIGPIPE: the
    // signal stays blocked on this thread, and one it raised is taken before the thread ends.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    struct TakePending {
        sigset_t set;
        ~TakePending() {
            const timespec now{0, 0};
            // With a zero timeout sigtimedwait takes a pending SIGPIPE or fails with EAGAIN, which
            // ends the loop.
            while (sigtimedwait(&set, nullptr, &now) >= 0 || errno == EINTR) {
            }
        }
    } take_pending{pipe_only};

    // 1. FFmpeg opening its end, checked every tick.
    int fd = -1;
    while (!stop->load()) {
        // Without O_NONBLOCK this open would block until a reader came and miss the stop flag.
        // With it, ENXIO means no reader yet, and the loop tries again.
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) break;
        if (errno != ENXIO && errno != EINTR) {
            write_stderr_line("recorder: sound feed: " + std::string(std::strerror(errno)));
            return;
        }
        std::this_thread::sleep_for(kTick);
    }
    if (fd < 0) return;
    // What the sources gave before FFmpeg opened its end precedes its first frame.
    for (const auto& s : sources) s.queue->clear();
    // 2.–3. Paced by the wall clock from the connection on.
    const auto t0 = Clock::now();
    uint64_t written = 0;
    auto next = t0;
    while (!stop->load()) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        // Computed from the total elapsed time, not added up per tick, so rounding and late
        // wake-ups don't accumulate. With 480 frames written and 25 ms elapsed, the target is 1200
        // and 720 frames are mixed at once.
        const auto target = static_cast<uint64_t>(elapsed * kSampleRate);
        if (target > written) {
            const auto buffer = mix_tick(sources, target - written, mic_muted->load());
            if (!write_all(fd, reinterpret_cast<const char*>(buffer.data()), buffer.size() * sizeof(float), *stop)) break;
            written = target;
        }
        next += kTick;
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

}  // namespace

// ---- queue ---------------------------------------------------------------------------------------

void SoundQueue::push(const float* samples, std::size_t count) {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples, samples + count);
    if (samples_.size() > kQueueSamples) {
        std::size_t drop = samples_.size() - kQueueSamples;
        // Samples are interleaved, so dropping an odd number would swap left and right from then
        // on. One sample too many therefore drops two, oldest first.
        drop += drop % 2;  // whole frames
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, samples_.size())));
    }
}

// Adds to what `into` already holds, which is how several sources are mixed; the caller must zero
// it first. When fewer than `count` samples are queued, the rest of `into` stays untouched.
// Discarding still consumes, so a muted microphone doesn't play old sound once unmuted.
std::size_t SoundQueue::take_into(float* into, std::size_t count, bool discard) {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count, samples_.size());
    if (!discard) {
        for (std::size_t i = 0; i < n; ++i) into[i] += samples_[i];
    }
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::size_t SoundQueue::size() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

void SoundQueue::clear() {
    std::lock_guard lock(mutex_);
    samples_.clear();
}

std::vector<float> mix_tick(const std::vector<SoundCapture::Source>& sources, std::size_t frames, bool mic_muted) {
    std::vector<float> buffer(frames * 2, 0.0f);
    for (const auto& s : sources) s.queue->take_into(buffer.data(), buffer.size(), s.microphone && mic_muted);
    // Clamped after all sources are summed; clamping earlier would change sums that end up in
    // range.
    for (float& v : buffer) v = std::clamp(v, -1.0f, 1.0f);
    return buffer;
}

// ---- capture -------------------------------------------------------------------------------------

std::unique_ptr<SoundSource> sound_server_source(SourceKind kind) { return std::make_unique<PulseSource>(kind); }

Result<std::unique_ptr<SoundCapture>> SoundCapture::start(const fs::path& fifo, bool system_sound, bool microphone,
                                                          std::shared_ptr<std::atomic<bool>> mic_muted,
                                                          SourceFactory sources) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) return fail(fifo.string() + ": " + std::strerror(errno));
    std::unique_ptr<SoundCapture> capture(new SoundCapture());
    std::vector<Source> list;
    auto add = [&](SourceKind kind) {
        auto queue = std::make_shared<SoundQueue>();
        list.push_back({queue, kind == SourceKind::microphone});
        {
            // Counted before the thread starts; a source that fails at once could otherwise count
            // down before it was counted in.
            std::lock_guard lock(capture->heard_->mutex);
            ++capture->heard_->waiting;
        }
        capture->threads_.emplace_back(capture_sound, sources(kind), queue, capture->stop_, capture->heard_);
    };
    if (system_sound) add(SourceKind::system_sound);
    if (microphone) add(SourceKind::microphone);
    // Started last, since it takes over the finished source list. With no source at all it still
    // feeds silence.
    capture->threads_.emplace_back(feed_sound, fifo, std::move(list), capture->stop_, std::move(mic_muted));
    return capture;
}

// Blocks until every thread has seen the flag, capture threads after their current read. A second
// call finds no threads, so the destructor may follow an explicit stop.
void SoundCapture::stop() {
    stop_->store(true);
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

// True means every source has delivered or given up, not that all of them work; false means the
// limit passed first.
bool SoundCapture::wait_until_heard(std::chrono::milliseconds limit) {
    std::unique_lock lock(heard_->mutex);
    return heard_->changed.wait_for(lock, limit, [&] { return heard_->waiting == 0; });
}

SoundCapture::~SoundCapture() { stop(); }

}  // namespace kestova::recorder
