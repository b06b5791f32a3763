#include "kestova/converter/screenshot_encoding.hpp"

#include <system_error>

#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> screenshot_format_args(const std::string& format) {
    if (format == "jpg") return std::vector<std::string>{"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj444p", "-frames:v", "1", "-f", "mjpeg"};
    if (format == "webp")
        return std::vector<std::string>{"-c:v", "libwebp", "-quality", "90", "-lossless", "0", "-frames:v", "1", "-f", "webp"};
    return std::nullopt;
}

fs::path screenshot_temporary_path(const fs::path& output, const std::string& format) {
    fs::path temporary = output;
    temporary.replace_extension("." + format + ".part");
    return temporary;
}

Status encode_screenshot(const fs::path& ffmpeg, const std::string& source, const std::string& output,
                         const std::string& format, std::chrono::milliseconds limit) {
    const auto format_args = screenshot_format_args(format);
    if (!format_args) return fail("format " + format + " not supported");
    std::error_code ec;
    const fs::path source_path = fs::weakly_canonical(fs::absolute(source, ec), ec);
    const fs::path output_path = fs::weakly_canonical(fs::absolute(output, ec), ec);
    if (ec) return fail("encode_failed");
    const fs::path temporary = screenshot_temporary_path(output_path, format);

    platform::ProcessSpec spec;
    spec.program = ffmpeg;
    spec.arguments = {"-hide_banner", "-loglevel", "error", "-y", "-protocol_whitelist", "file", "-i",
                      file_argument(source_path)};
    spec.arguments.insert(spec.arguments.end(), format_args->begin(), format_args->end());
    spec.arguments.push_back(file_argument(temporary));
    spec.stderr_mode = platform::Stdio::pipe;
    spec.below_normal_priority = false;  // the user waits for it
    auto done = platform::run_to_completion(spec, 0, platform::Deadline::after(limit), std::chrono::seconds(5));
    // run_to_completion ends the process group on every path: nothing writes the file any more.
    // This FFmpeg exits 0 when a full disk cut the picture short: what it said and what it wrote
    // decide too, before the caller deletes its source.
    std::string errors;
    if (done) {
        for (const auto& line : done->outputs.stderr_tail) errors += line + "\n";
    }
    if (!done || !done->status.success() || write_failure(errors) || check_written_file(temporary)) {
        fs::remove(temporary, ec);
        return fail("encode_failed");
    }
    fs::rename(temporary, output_path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(ec.message());
    }
    return {};
}

}  // namespace kestova::converter
