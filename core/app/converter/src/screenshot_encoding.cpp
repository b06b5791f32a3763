#include "kestova/converter/screenshot_encoding.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/library/probe.hpp"
#include "kestova/platform/disk.hpp"
#include "kestova/platform/files.hpp"
#include "kestova/platform/made_files.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> screenshot_format_args(const std::string& format) {
    if (format == "jpg") return std::vector<std::string>{"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj444p", "-frames:v", "1", "-f", "mjpeg"};
    if (format == "webp")
        return std::vector<std::string>{"-c:v", "libwebp", "-quality", "90", "-lossless", "0", "-frames:v", "1", "-f", "webp"};
    return std::nullopt;
}

namespace {

// FFmpeg's file beside the output: a name of its own (".<output name>.XXXXXX.part"), noted before
// it is made and with its identity once it is, so that a kill leaves nothing that blocks a later
// capture of the same name and nothing that the next start cannot remove. It is created with the
// permissions of a new file under the umask, which the picture keeps. Nothing is made at a name
// where anything stands (a link there is never followed).
struct Partial {
    fs::path path;
    platform::MadeFileNote note;
};

std::optional<Partial> make_partial(const fs::path& output) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Partial partial;
        partial.path = output.parent_path() / platform::unique_file_name(platform::hidden_prefix_of(output), ".part");
        partial.note = platform::MadeFileNote(partial.path, platform::MadeKind::partial);
        auto made = platform::create_exclusive_file(partial.path, 0666);
        if (!made) {
            if (made.error() == std::errc::file_exists) continue;
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(*made, &st) == 0)
            partial.note.made(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
        ::close(*made);
        return partial;
    }
    return std::nullopt;
}

// Puts the finished picture at `output` without following a link there: a free name is taken
// without replacing anything, an earlier regular file of that name is replaced (the rename
// replaces the name, never writes into what it named), anything else (a link, a folder, a pipe)
// stays and refuses.
std::error_code place_picture(const fs::path& temporary, const fs::path& output) {
    struct stat st {};
    if (::lstat(output.c_str(), &st) != 0) {
        if (errno != ENOENT) return {errno, std::system_category()};
        return platform::move_file_no_replace(temporary, output);
    }
    if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::file_exists);
    if (::rename(temporary.c_str(), output.c_str()) != 0) return {errno, std::system_category()};
    return {};
}

}  // namespace

Status encode_screenshot(const fs::path& ffmpeg, const std::string& source, const std::string& output,
                         const std::string& format, std::chrono::milliseconds limit) {
    const auto format_args = screenshot_format_args(format);
    if (!format_args) return fail("format " + format + " not supported");
    // A relative output would land in whatever folder the process works in.
    const fs::path given(output);
    if (!given.is_absolute() || given.filename().empty()) return fail("the output path is not absolute: " + output);
    std::error_code ec;
    const fs::path source_path = fs::weakly_canonical(fs::absolute(source, ec), ec);
    if (ec) return fail("encode_failed");
    // The folder may be reached through links; the output's own name is never followed.
    const fs::path folder = fs::weakly_canonical(given.parent_path(), ec);
    if (ec) return fail("encode_failed");
    const fs::path output_path = folder / given.filename();
    // FFmpeg writes into a file made here, exclusively: never through a link planted at its name.
    auto partial = make_partial(output_path);
    if (!partial) return fail("encode_failed");
    const fs::path& temporary = partial->path;

    platform::ProcessSpec spec;
    spec.program = ffmpeg;
    spec.arguments = {"-hide_banner", "-loglevel", "error", "-y"};
    const auto input = library::ffmpeg_input_arguments(source_path.string());
    spec.arguments.insert(spec.arguments.end(), input.begin(), input.end());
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
    if (const auto placed = place_picture(temporary, output_path)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(placed.message());
    }
    return {};
}

}  // namespace kestova::converter
