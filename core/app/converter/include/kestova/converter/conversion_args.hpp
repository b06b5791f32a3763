// The FFmpeg argument list of one conversion job, by category and action: inputs, seeks, filters,
// encoders, bit rates and container flags. Pure functions; any thread.
//
// Every path reaches FFmpeg as "file:" and the absolute path, behind "-protocol_whitelist file" for
// each input: a file named "concat:a|b", "pipe:1" or "subfile,,start,…" is read as that file, and a
// playlist-like input cannot make the demuxer open anything but local files. An input is read as
// the one file it names even when a "%" in it looks like a frame counter (`ffmpeg_input_arguments`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"

namespace kestova::converter {

using Args = std::vector<std::string>;

// "file:" followed by the path, which the caller made absolute.
std::string file_argument(const std::filesystem::path& absolute);

// Milliseconds as seconds with three decimals: 1500 → "1.500", 65005 → "65.005".
std::string time_text(uint64_t ms);
// kbit/s as FFmpeg's rate text: 1200 → "1200k".
std::string rate_text(uint64_t kbps);

uint32_t video_bitrate_for_height(uint32_t height, std::string_view quality, uint32_t source_kbps);
uint32_t quality_crf(std::string_view quality);
// scale=-2:'min(h,ih)': never enlarges, even width.
std::string scale_to_height(uint32_t height);
void h264_video_args(Args& out, std::string_view encoder, uint32_t kbps);
// Nothing without height and extra filter; else "-vf" and the extra filter, then the scale.
void video_filter_args(Args& out, uint32_t height, std::string_view extra_filter);

// The rate of a compression to a target size, kbit/s.
uint32_t target_size_kbps(uint32_t target_mb, double duration_seconds);

struct ConversionInput {
    std::string category;
    std::string action;
    std::vector<std::filesystem::path> inputs;  // absolute, canonical
    api::ConvertOptions options;
    std::string encoder;          // the machine's H.264 encoder
    uint32_t source_height = 0;   // of the first input, 0 unknown
    uint32_t source_width = 0;    // of the first input, 0 unknown (the frame of a join)
    uint32_t source_kbps = 0;
    double expected_duration = 0;  // seconds
};

// The frame every part of a video join is fitted into: H lines and the first input's shape (16:9
// when unknown), both even. Parts of another shape are scaled inside it and padded, since the
// concat filter refuses parts of different sizes.
std::pair<uint32_t, uint32_t> join_frame(uint32_t height, uint32_t first_width, uint32_t first_height);

// The list between the fixed head and the output argument.
Args build_conversion_args(const ConversionInput& in);

// The fixed head of every conversion: quiet, progress as key=value lines on standard output.
Args conversion_head();

}  // namespace kestova::converter
