// Media probing: the argument lists of ffprobe and of the one-frame grab of ffmpeg, and the
// reader of ffprobe's JSON report. Pure functions: running the programs belongs to the caller.
//
// Inputs reach the tools as absolute "file:" paths behind "-protocol_whitelist file", so a file
// name can never select another protocol or pull in other resources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kestova/common/error.hpp>

namespace kestova::library {

// The facts of one probed media file.
struct ProbeResult {
    std::optional<double> duration;      // seconds
    std::optional<uint32_t> width;       // of the chosen video stream
    std::optional<uint32_t> height;
    std::optional<std::string> video_codec;
    std::optional<std::string> audio_codec;  // of the first audio stream
    std::optional<std::string> container;    // the format name up to its first comma
    bool has_video{};                        // a video stream other than a cover picture
    std::optional<uint32_t> sample_rate;     // Hz
    std::optional<uint32_t> bit_depth;       // bits, lossless codecs only
    std::optional<uint32_t> bit_rate;        // kbit/s
    // The format's own tags as reported (name, value; names in any case), for files whose tags
    // TagLib cannot read (Matroska, WebM): see container_tag_fields.
    std::vector<std::pair<std::string, std::string>> tags;

    bool operator==(const ProbeResult&) const = default;
};

// Reads ffprobe's "-print_format json -show_format -show_streams" report. Members of the wrong
// JSON type, or a text that is not such a report, fail the whole report with a message naming
// the member; the caller prefixes it ("metadata could not be read: …"). Number texts that are
// not a positive whole number count as missing. The format's "tags" are read leniently: a
// "tags" that is not an object, and values that are not texts, are left out, so a tag never
// costs a file its facts.
Result<ProbeResult> read_probe_report(std::string_view json);

// A text made of optional white space, an optional '+', decimal digits and optional white space,
// fitting 64 bits and not 0.
std::optional<uint64_t> parse_positive_number(std::string_view text);

// flac, alac, ape, tta, mlp, tak, truehd, wavpack and every pcm_* codec.
bool is_lossless_codec(std::string_view codec_name);

// The input part of an ffmpeg command line that reads the file at `absolute_path` as that one file:
// "-protocol_whitelist file -i file:<path>", with "-f image2pipe" before "-i" when the path holds
// a "%" and names a picture of the kinds FFmpeg's picture reader takes by their extension, which
// would otherwise read "%d" in it as a frame counter ("in %d/pic.png" as "in 1/pic.png"). The
// same input part serves ffprobe.
std::vector<std::string> ffmpeg_input_arguments(const std::string& absolute_path);

// "-v error -print_format json -show_format -show_streams" and the input part above.
// Fails with "relative media path" unless the path is absolute.
Result<std::vector<std::string>> ffprobe_arguments(const std::string& media_path);

// The scale filter that limits the longer side to `longest_edge` pixels (never enlarging) and
// rounds the other side to an even number.
std::string frame_scale_filter(uint32_t longest_edge);

// The ffmpeg arguments that write one frame of `media_path` (at `seek_seconds`, two decimals,
// negative or non-finite as 0) to `output_path` as a JPEG, with `threads` threads (0 as 1).
// Fails with "relative media path" unless both paths are absolute.
Result<std::vector<std::string>> extract_frame_arguments(std::optional<double> seek_seconds,
                                                         const std::string& media_path,
                                                         const std::string& output_path,
                                                         uint32_t threads, uint32_t longest_edge);

}  // namespace kestova::library
