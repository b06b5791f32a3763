// The argument lists of ffprobe and of the one-frame grab of ffmpeg.
#include <kestova/library/probe.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kestova::library {
namespace {

bool is_absolute(const std::string& path) { return std::filesystem::path(path).is_absolute(); }

// "file:" makes the path a file whatever it looks like; the allow-list keeps ffmpeg from
// opening anything else on the file's behalf (playlists and the like naming other protocols).
void add_input(std::vector<std::string>& args, const std::string& media_path) {
    args.insert(args.end(), {"-protocol_whitelist", "file", "-i", "file:" + media_path});
}

}  // namespace

Result<std::vector<std::string>> ffprobe_arguments(const std::string& media_path) {
    if (!is_absolute(media_path)) return fail("relative media path");
    std::vector<std::string> args{"-v", "error", "-print_format", "json", "-show_format", "-show_streams"};
    add_input(args, media_path);
    return args;
}

std::string frame_scale_filter(uint32_t longest_edge) {
    const std::string n = std::to_string(longest_edge);
    return "scale='if(gt(iw,ih),min(" + n + ",iw),-2)':'if(gt(iw,ih),-2,min(" + n + ",ih))'";
}

Result<std::vector<std::string>> extract_frame_arguments(std::optional<double> seek_seconds,
                                                         const std::string& media_path,
                                                         const std::string& output_path,
                                                         uint32_t threads, uint32_t longest_edge) {
    if (!is_absolute(media_path) || !is_absolute(output_path)) return fail("relative media path");
    std::vector<std::string> args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-threads", std::to_string(threads == 0 ? 1 : threads)};
    if (seek_seconds) {
        double t = std::isfinite(*seek_seconds) && *seek_seconds > 0 ? *seek_seconds : 0.0;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", t);
        args.insert(args.end(), {"-ss", text});
    }
    add_input(args, media_path);
    args.insert(args.end(), {"-frames:v", "1", "-vf", frame_scale_filter(longest_edge), "-q:v", "4",
                             "-f", "image2", output_path});
    return args;
}

}  // namespace kestova::library
