#include "kestova/converter/h264_encoder.hpp"

#include <mutex>
#include <optional>

#include "kestova/platform/process.hpp"

namespace kestova::converter {

const H264Platform& h264_platform() {
#ifdef _WIN32
    static const H264Platform platform{{"h264_nvenc", "h264_qsv", "h264_mf"}, "libopenh264", "constrained_baseline"};
#else
    // x264's "baseline" is the constrained baseline profile (no FMO, ASO or redundant slices).
    static const H264Platform platform{{"h264_nvenc", "h264_qsv"}, "libx264", "baseline"};
#endif
    return platform;
}

std::vector<std::string> encoder_trial_arguments(std::string_view candidate) {
    return {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=black:s=320x240:d=0.2",
            "-c:v", std::string(candidate), "-f", "null", "-"};
}

namespace {

bool trial_succeeds(const std::filesystem::path& ffmpeg, std::string_view candidate, std::chrono::milliseconds limit) {
    platform::ProcessSpec spec;
    spec.program = ffmpeg;
    spec.arguments = encoder_trial_arguments(candidate);
    spec.below_normal_priority = false;  // a short trial that a conversion start waits for
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return false;
    auto status = job->wait(platform::Deadline::after(limit));
    if (!status || !*status) {
        job->kill();  // past its limit: the job's destructor collects it
        return false;
    }
    return (*status)->success();
}

}  // namespace

std::string detect_h264_encoder(const std::filesystem::path& ffmpeg, const H264Platform& platform,
                                std::chrono::milliseconds limit) {
    for (const auto candidate : platform.candidates) {
        if (trial_succeeds(ffmpeg, candidate, limit)) return std::string(candidate);
    }
    return std::string(platform.software);
}

std::string h264_encoder(const std::filesystem::path& ffmpeg) {
    // Never destroyed: a conversion may ask while the process exits.
    static auto* mutex = new std::mutex;
    static auto* chosen = new std::optional<std::string>;
    std::lock_guard lock(*mutex);
    if (!*chosen) *chosen = detect_h264_encoder(ffmpeg, h264_platform());
    return **chosen;
}

}  // namespace kestova::converter
