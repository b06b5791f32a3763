// The argument lists of ffprobe and of the one-frame grab of ffmpeg.
#include <kestova/library/probe.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace kestova::library {
namespace {

bool is_absolute(const std::string& path) { return std::filesystem::path(path).is_absolute(); }

// The extensions FFmpeg's image2 reader claims, which it reads as a numbered sequence when the
// path holds a "%d".
constexpr std::string_view kPictureExtensions[] = {
    "bmp", "cri", "dds", "dng", "dpx", "exr", "im1", "im24", "im32", "im8", "img", "j2c", "j2k", "jls", "jp2",
    "jpc", "jpeg", "jpg", "jps", "jxl", "ljpg", "mng", "mpo", "pam", "pbm", "pcd", "pct", "pcx", "pfm", "pgm",
    "pgmyuv", "phm", "pic", "pict", "pix", "png", "pnm", "pns", "ppm", "ptx", "qoi", "ras", "raw", "rs", "sgi",
    "sun", "sunras", "svg", "svgz", "tga", "tif", "tiff", "timg", "vbn", "webp", "xbm", "xface", "ximg", "xpm",
    "xwd", "y", "yuv10"};

bool read_as_sequence(const std::string& path) {
    if (path.find('%') == std::string::npos) return false;
    std::string ext = std::filesystem::path(path).extension().string();
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto known : kPictureExtensions) {
        if (ext == known) return true;
    }
    return false;
}

// "file:" makes the path a file whatever it looks like; the allow-list keeps ffmpeg from
// opening anything else on the file's behalf (playlists and the like naming other protocols).
void add_input(std::vector<std::string>& args, const std::string& media_path) {
    const auto input = ffmpeg_input_arguments(media_path);
    args.insert(args.end(), input.begin(), input.end());
}

}  // namespace

std::vector<std::string> ffmpeg_input_arguments(const std::string& absolute_path) {
    std::vector<std::string> args{"-protocol_whitelist", "file"};
    // The piped-pictures reader takes the file as one stream and tells the picture's kind by its
    // content. ("-pattern_type none" is no way out: ffmpeg refuses an option that the reader it
    // then chooses by content does not take.)
    if (read_as_sequence(absolute_path)) args.insert(args.end(), {"-f", "image2pipe"});
    args.insert(args.end(), {"-i", "file:" + absolute_path});
    return args;
}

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
