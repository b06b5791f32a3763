// Running the media prober (ffprobe) and the one-frame grab of ffmpeg.
//
// Both start the program through the process layer: argument arrays only, standard streams not
// connected except ffprobe's standard output (a pipe), below-normal priority, their own process
// group that is killed when the call ends on any path, so nothing is left running.
//
// Errors (kestova::Error, one message):
// - "metadata could not be read: <detail>" from probe_media_blocking, the detail being "relative media
//   path", the system's message when the program could not be started, "ffprobe timed out" (no
//   end of the report within the deadline), "ffprobe could not read the file" (failed exit, no
//   exit within the exit wait after the report, an unreadable report or one larger than the
//   4 MiB cap, which kills the prober at once) or the JSON reader's message;
// - from extract_video_frame_blocking: "metadata could not be read: relative media path" for a path that
//   is not absolute, else "thumbnail could not be created: <detail>" with the system's message,
//   "ffmpeg timed out" or "no frame could be extracted" (the output file is then deleted).
//
// Threads: both block the calling thread for at most their deadlines; the indexer runs them on
// its blocking threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include "kestova/common/error.hpp"
#include "kestova/library/probe.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::library {

inline constexpr std::size_t kProbeOutputCap = 4u * 1024u * 1024u;

// Kills the programs of the runs registered with it when cancelled (a runtime shutting down);
// runs that start afterwards are killed at once. Any thread.
class JobCanceller {
public:
    void cancel();
    bool cancelled() const;
    // Registers a running job until `leave`; kills it at once when already cancelled.
    void enter(platform::Job* job);
    void leave(platform::Job* job);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<platform::Job*> jobs_;
};

struct ProbeLimits {
    std::size_t output_cap = kProbeOutputCap;
    std::chrono::milliseconds deadline{30'000};   // from the start to the end of the report
    std::chrono::milliseconds exit_wait{5'000};   // after the report ended
    const platform::Clock* clock = &platform::Clock::system();
    std::shared_ptr<JobCanceller> canceller;  // optional
};

struct FrameLimits {
    std::chrono::milliseconds deadline{60'000};  // from the start to the exit
    const platform::Clock* clock = &platform::Clock::system();
    std::shared_ptr<JobCanceller> canceller;  // optional
};

Result<ProbeResult> probe_media_blocking(const std::filesystem::path& ffprobe, const std::string& media_path,
                                         const ProbeLimits& limits = {});

Status extract_video_frame_blocking(const std::filesystem::path& ffmpeg, std::optional<double> seek_seconds,
                                    const std::string& media_path, const std::string& output_path,
                                    uint64_t threads, uint32_t longest_edge, const FrameLimits& limits = {});

// The seek time of a video's picture: min(duration × 0.1, 30) seconds when the duration is known,
// else 1 second.
double thumbnail_seek_seconds(std::optional<double> duration);

}  // namespace kestova::library
