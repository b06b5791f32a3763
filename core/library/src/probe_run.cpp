// Running ffprobe and ffmpeg for the library.
#include "kestova/library/probe_run.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>


namespace kestova::library {
namespace fs = std::filesystem;

namespace {

// Leads the metadata failures, including those whose detail comes from argument building, so a
// caller sees one message form whichever step failed.
constexpr std::string_view kMetadataPrefix = "metadata could not be read: ";
constexpr std::string_view kThumbnailPrefix = "thumbnail could not be created: ";

tl::unexpected<Error> metadata_error(std::string_view detail) {
    return fail(std::string(kMetadataPrefix) + std::string(detail));
}
tl::unexpected<Error> thumbnail_error(std::string_view detail) {
    return fail(std::string(kThumbnailPrefix) + std::string(detail));
}

// Keeps a job registered with the canceller for the guard's life.
class Registration {
public:
    // A null canceller is allowed and makes both ends of the guard do nothing. The guard holds raw
    // pointers, so the canceller and the job must outlive it; callers declare the job first and
    // the guard in an inner scope.
    Registration(const std::shared_ptr<JobCanceller>& canceller, platform::Job* job)
        : canceller_(canceller.get()), job_(job) {
        if (canceller_) canceller_->enter(job_);
    }
    ~Registration() {
        if (canceller_) canceller_->leave(job_);
    }
    // A copy would call leave a second time for the same job, so copying is ruled out.
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    JobCanceller* canceller_;
    platform::Job* job_;
};

}  // namespace

// Kills under the mutex, so a job cannot leave, and then be destroyed, while it is being killed.
// The flag stays set and also stops jobs that enter later.
void JobCanceller::cancel() {
    std::lock_guard<std::mutex> hold(mutex_);
    cancelled_ = true;
    for (platform::Job* job : jobs_) job->kill();
}

bool JobCanceller::cancelled() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return cancelled_;
}

void JobCanceller::enter(platform::Job* job) {
    std::lock_guard<std::mutex> hold(mutex_);
    jobs_.push_back(job);
    // Covers a cancel that came between the spawn and the registration: cancel() could not see
    // this job in its list, so it is killed here.
    if (cancelled_) job->kill();
}

void JobCanceller::leave(platform::Job* job) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::erase(jobs_, job);
}

// Builds the arguments, spawns ffprobe, drains its output, waits for its exit and only then parses
// the report. limits.clock is dereferenced and must not be null.
Result<ProbeResult> probe_media_blocking(const fs::path& ffprobe, const std::string& media_path,
                                         const ProbeLimits& limits) {
    auto arguments = ffprobe_arguments(media_path);
    if (!arguments) return metadata_error(arguments.error().message());

    platform::ProcessSpec spec;
    spec.program = ffprobe;
    spec.arguments = std::move(*arguments);
    spec.stdout_mode = platform::Stdio::pipe;
    // Taken before the spawn, so the time spent starting the process counts against the limit.
    const auto started = platform::Deadline::after(limits.deadline, *limits.clock);
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return metadata_error(job.error().message());

    // From here on the job's group is killed whatever happens: when this scope ends.
    std::string report;
    {
        Registration registered(limits.canceller, &*job);
        // Read before waiting for the exit: a child that fills the pipe blocks until someone reads
        // it, and a wait placed first would run to its deadline.
        auto outputs = job->read_outputs(limits.output_cap, started);
        if (!outputs) {
            if (outputs.error().kind == platform::ReadFailure::timed_out) return metadata_error("ffprobe timed out");
            return metadata_error("ffprobe could not read the file");
        }
        // The exit gets a short limit of its own, counted from the end of the output. A failed
        // wait, no exit in time and an unsuccessful exit all give the same error.
        auto status = job->wait(platform::Deadline::after(limits.exit_wait, *limits.clock));
        if (!status || !*status || !(*status)->success()) return metadata_error("ffprobe could not read the file");
        report = std::move(outputs->stdout_bytes);
    }
    auto parsed = read_probe_report(report);
    if (!parsed) return metadata_error(parsed.error().message());
    return std::move(*parsed);
}

Status extract_video_frame_blocking(const fs::path& ffmpeg, std::optional<double> seek_seconds,
                                    const std::string& media_path, const std::string& output_path,
                                    uint64_t threads, uint32_t longest_edge, const FrameLimits& limits) {
    // Keeps the count within 1 to 1024 before narrowing it to 32 bits: 0 becomes 1 and 5000
    // becomes 1024.
    const auto thread_count = static_cast<uint32_t>(std::clamp<uint64_t>(threads, 1, 1024));
    auto arguments = extract_frame_arguments(seek_seconds, media_path, output_path, thread_count, longest_edge);
    if (!arguments) return metadata_error(arguments.error().message());

    platform::ProcessSpec spec;
    spec.program = ffmpeg;
    spec.arguments = std::move(*arguments);
    const auto deadline = platform::Deadline::after(limits.deadline, *limits.clock);
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return thumbnail_error(job.error().message());

    Result<std::optional<platform::ExitStatus>> status;
    {
        Registration registered(limits.canceller, &*job);
        status = job->wait(deadline);
    }
    if (!status) return thumbnail_error(status.error().message());
    // The wait itself worked but returned no exit status, which means the deadline passed with
    // ffmpeg still running.
    if (!*status) {
        // Killed and waited for before the removal, so that ffmpeg is not still writing the output
        // when it is deleted.
        job->kill();
        (void)job->wait(platform::Deadline::after(std::chrono::seconds(5)));
        std::error_code ignored;
        fs::remove(output_path, ignored);
        return thumbnail_error("ffmpeg timed out");
    }
    std::error_code ec;
    // A successful exit is not enough, since ffmpeg can end normally without writing a frame.
    // Whatever was partly written is removed.
    if (!(*status)->success() || !fs::exists(output_path, ec)) {
        std::error_code ignored;
        fs::remove(output_path, ignored);
        return thumbnail_error("no frame could be extracted");
    }
    return {};
}

// Takes a tenth of the duration, at most 30 seconds: 120 gives 12, and 600 gives 30 rather than
// 60. An unknown, infinite or NaN duration gives 1 second.
double thumbnail_seek_seconds(std::optional<double> duration) {
    if (duration && std::isfinite(*duration)) return std::min(*duration * 0.1, 30.0);
    return 1.0;
}

}  // namespace kestova::library
