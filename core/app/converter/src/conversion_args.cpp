/*
 * Turns one conversion's settings into the FFmpeg argument list, as plain text, without starting a
 * process. Control enters at `build_conversion_args`, which writes the seek, the inputs and the
 * cut length, then hands the list to the video, audio or image builder. Each builder picks its
 * branch by the action text and appends filters, codecs and rates in place, so the order of the
 * appends is the order FFmpeg reads. An action without a branch adds no codec options. The numeric
 * helpers share one convention: a zero height, rate or size means "not set".
 */
#include "kestova/converter/conversion_args.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kestova/converter/h264_encoder.hpp"
#include "kestova/library/probe.hpp"

namespace kestova::converter {

namespace {

std::string num(uint64_t n) { return std::to_string(n); }

// The height the picture will really have: 1080 asked of a 720-line source gives 720, the same
// limit `scale_to_height` puts into the filter, so the bit rate fits the scaled picture.
uint32_t effective_height(uint32_t option_height, uint32_t source_height) {
    if (option_height == 0) return source_height;
    return std::min(option_height, std::max<uint32_t>(source_height, 1));
}

uint32_t audio_kbps(const api::ConvertOptions& o) { return o.kbps == 0 ? 192 : o.kbps; }

// Preset index of the H.264 compression: 0 for source and high, 2 for small, 1 otherwise.
int preset_index(std::string_view quality) {
    // The result is also an index into `kNames` and a multiplier of the quality steps in the
    // compress branch, so it has to stay within 0 to 2.
    if (quality == "source" || quality == "high") return 0;
    if (quality == "small") return 2;
    return 1;
}

// Largest area of the wanted shape inside the picture, both sides rounded down to even numbers for
// yuv420p. "16:9" on 1080x1920 gives width 1080 and height 607.5, cut to 606. The quotes keep the
// commas of `min` from ending the filter. `aspect` must hold a colon between its two numbers.
std::string crop_filter(std::string_view aspect) {
    const auto colon = aspect.find(':');
    const std::string a(aspect.substr(0, colon)), b(aspect.substr(colon + 1));
    return "crop='trunc(min(iw,ih*" + a + "/" + b + ")/2)*2':'trunc(min(ih,iw*" + b + "/" + a + ")/2)*2'";
}

void append(Args& out, std::initializer_list<std::string> items) { out.insert(out.end(), items); }

void video_targets(Args& out, const ConversionInput& in) {
    const auto& o = in.options;
    const uint32_t height = effective_height(o.height, in.source_height);
    const uint32_t vk = video_bitrate_for_height(height, o.quality, in.source_kbps);
    const std::string& a = in.action;
    if (a == "mp4" || a == "mov") {
        video_filter_args(out, o.height, "");
        h264_video_args(out, in.encoder, vk);
        append(out, {"-c:a", "aac", "-b:a", rate_text(audio_kbps(o))});
        if (a == "mp4") append(out, {"-movflags", "+faststart"});
    } else if (a == "mkv") {
        // Takes every stream of the input; without it FFmpeg would pick one per type and drop
        // further audio and subtitle tracks.
        append(out, {"-map", "0"});
        // Streams can be copied only when nothing changes the picture, since a scale filter needs
        // decoded frames.
        if (o.quality == "source" && o.height == 0) {
            append(out, {"-c", "copy"});
        } else {
            video_filter_args(out, o.height, "");
            h264_video_args(out, in.encoder, vk);
            append(out, {"-c:a", "copy", "-c:s", "copy"});
        }
    } else if (a == "webm") {
        video_filter_args(out, o.height, "");
        append(out, {"-c:v", "libvpx-vp9", "-b:v", rate_text(uint64_t{vk} * 7 / 10), "-row-mt", "1", "-deadline",
                     "good", "-cpu-used", "4", "-c:a", "libopus", "-b:a", "128k"});
    } else if (a == "avi") {
        video_filter_args(out, o.height, "");
        append(out, {"-c:v", "mpeg4", "-b:v", rate_text(vk), "-c:a", "libmp3lame", "-b:a", rate_text(audio_kbps(o))});
    } else if (a == "gif") {
        // The height is turned into the width of a 16:9 picture: 360 gives 640. Unset gives 480,
        // and 540 or more stops at 960.
        const uint32_t w = o.height == 0 ? 480 : o.height < 540 ? 16 * o.height / 9 : 960;
        append(out, {"-vf",
                     "fps=12,scale=" + num(w) + ":-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse",
                     "-an"});
    } else if (a == "3gp") {
        const uint32_t g = o.height >= 1 && o.height <= 479 ? o.height : 480;
        const uint32_t q = o.quality == "small" ? 300 : o.quality == "medium" ? 600 : 900;
        // `q` is the rate at 480 lines, scaled down in proportion: 240 lines at medium give 240 *
        // 600 / 480 = 300 kbit/s, with a peak of 300 + 150 = 450 and a buffer of 600.
        const uint32_t s = g * q / 480;
        const auto& platform = h264_platform();
        append(out, {"-vf", scale_to_height(g), "-fpsmax", "30", "-c:v", std::string(platform.software), "-profile:v",
                     std::string(platform.baseline_profile), "-b:v", rate_text(s), "-maxrate",
                     rate_text(s + g * q / 960), "-bufsize", rate_text(2 * uint64_t{s}), "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-b:a", g < 241 ? "64k" : "96k", "-ac", "2", "-ar", "44100", "-f", "3gp"});
    } else if (a == "join") {
        const uint32_t h = height == 0 ? 720 : height;
        // All inputs share one frame, shaped like the first input, because `concat` refuses
        // segments of different sizes.
        const auto [fw, fh] = join_frame(h, in.source_width, in.source_height);
        const std::string frame = num(fw) + ":" + num(fh);
        std::string f;
        const std::size_t n = in.inputs.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Each input is fitted into the frame, centred on padding and brought to the same
            // pixel shape, frame rate, pixel format and sample rate. Every input needs a video and
            // an audio stream, as both are named here.
            f += "[" + num(i) + ":v:0]scale=" + frame + ":force_original_aspect_ratio=decrease,pad=" + frame +
                 ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30,format=yuv420p[v" + num(i) + "];[" + num(i) +
                 ":a:0]aresample=48000[a" + num(i) + "];";
        }
        // `concat` expects its pads segment by segment: two inputs give "[v0][a0][v1][a1]".
        for (std::size_t i = 0; i < n; ++i) f += "[v" + num(i) + "][a" + num(i) + "]";
        f += "concat=n=" + num(n) + ":v=1:a=1[v][a]";
        append(out, {"-filter_complex", f, "-map", "[v]", "-map", "[a]"});
        // Computed anew from `h`, which has the 720 fallback that `vk` lacks. The source rate is
        // passed as 0, so "source" takes the rate of the height.
        h264_video_args(out, in.encoder, video_bitrate_for_height(h, o.quality, 0));
        append(out, {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
    } else if (a == "crop") {
        // The crop runs before the scaling, so the chosen height applies to the cropped picture.
        video_filter_args(out, o.height, o.crop.empty() ? std::string() : crop_filter(o.crop));
        h264_video_args(out, in.encoder, vk);
        append(out, {"-c:a", "copy"});
    } else if (a == "frames") {
        // One picture every `frameEvery` seconds; 0 counts as 1 to keep the divisor valid.
        std::string vf = "fps=1/" + num(o.frameEvery == 0 ? 1 : o.frameEvery);
        if (o.height != 0) vf += "," + scale_to_height(o.height);
        append(out, {"-vf", vf, "-q:v", "3"});
    } else if (a == "compress") {
        // Without a chosen height, sources above 1080 lines shrink to 1080. The filter is added
        // only when it shrinks, so an unknown source height (0) adds none.
        const uint32_t f = o.height != 0 ? height : std::min<uint32_t>(in.source_height, 1080);
        if (f > 0 && f < in.source_height) append(out, {"-vf", "scale=-2:" + num(f)});
        // A target size becomes a rate only through the duration; when that is unknown, the
        // quality settings below apply instead.
        const bool sized = o.targetMb != 0 && in.expected_duration > 0;
        const uint32_t t = sized ? target_size_kbps(o.targetMb, in.expected_duration) : 0;
        const int q = preset_index(o.quality);
        if (o.codec == "h264") {
            append(out, {"-c:v", in.encoder, "-pix_fmt", "yuv420p"});
            if (sized) {
                append(out, {"-b:v", rate_text(t), "-maxrate", rate_text(uint64_t{t} * 3 / 2), "-bufsize",
                             rate_text(2 * uint64_t{t})});
            } else if (in.encoder == "h264_qsv") {
                // Lower means better: 22, 25 or 28 here, and 23, 26 or 29 for `h264_nvenc`, whose
                // zero bit rate leaves `-cq` in charge.
                append(out, {"-preset", "veryslow", "-global_quality", num(22 + 3 * q)});
            } else if (in.encoder == "h264_nvenc") {
                append(out, {"-preset", "p7", "-tune", "hq", "-rc", "vbr", "-b:v", "0", "-cq", num(23 + 3 * q),
                             "-spatial-aq", "1", "-temporal-aq", "1", "-rc-lookahead", "32", "-bf", "3"});
            } else {
                static constexpr std::string_view kNames[] = {"high", "medium", "small"};
                append(out, {"-b:v", rate_text(video_bitrate_for_height(std::max<uint32_t>(f, 1), kNames[q], 0))});
            }
        } else {
            append(out, {"-c:v", "libsvtav1", "-preset", "8", "-pix_fmt", "yuv420p10le"});
            if (sized) {
                append(out, {"-b:v", rate_text(t)});
            } else {
                append(out, {"-crf", num(quality_crf(o.quality))});
            }
        }
        append(out, {"-c:a", "aac", "-b:a", "128k", "-ac", "2", "-movflags", "+faststart"});
    }
}

void audio_targets(Args& out, const ConversionInput& in) {
    const auto& a = in.action;
    const auto rate = rate_text(audio_kbps(in.options));
    // Returns before `-vn`, since the filter graph maps audio alone.
    if (a == "join") {
        std::string f;
        for (std::size_t i = 0; i < in.inputs.size(); ++i) f += "[" + num(i) + ":a:0]";
        f += "concat=n=" + num(in.inputs.size()) + ":v=0:a=1[a]";
        append(out, {"-filter_complex", f, "-map", "[a]", "-c:a", "libmp3lame", "-b:a", rate});
        return;
    }
    out.push_back("-vn");
    if (a == "mp3" || a == "extract") append(out, {"-c:a", "libmp3lame", "-b:a", rate});
    else if (a == "m4a") append(out, {"-c:a", "aac", "-b:a", rate});
    else if (a == "flac") append(out, {"-c:a", "flac"});
    else if (a == "wav") append(out, {"-c:a", "pcm_s16le"});
    else if (a == "ogg") append(out, {"-c:a", "libvorbis", "-b:a", rate});
    else if (a == "opus") append(out, {"-c:a", "libopus", "-b:a", rate_text(std::min(audio_kbps(in.options), 256u))});
}

void image_targets(Args& out, const ConversionInput& in) {
    const auto& q = in.options.quality;
    const bool top = q == "high" || q == "source";
    // The two scales run opposite ways: a lower `-q:v` is better, a higher WebP quality is better.
    const std::string first = top ? "2" : q == "medium" ? "5" : "9";
    const std::string second = top ? "86" : q == "medium" ? "65" : "37";
    const auto& a = in.action;
    if (a == "jpg") append(out, {"-q:v", first});
    else if (a == "webp") append(out, {"-c:v", "libwebp", "-quality", second});
    else if (a == "ico") append(out, {"-vf", "scale='min(256,iw)':'min(256,ih)':force_original_aspect_ratio=decrease"});
    else if (a == "resize" && in.options.width != 0)
        append(out, {"-vf", "scale='min(" + num(in.options.width) + ",iw)':-2"});
    append(out, {"-frames:v", "1"});
    // One picture, written under its name as given: the numbered-pictures writer would read a "%"
    // of the path as a counter. WebP, icon and GIF outputs have writers of their own.
    std::string written = a;
    // A resize keeps the input's format, so the extension decides: "Photo.JPG" becomes "jpg".
    if (a == "resize" && !in.inputs.empty()) {
        written = in.inputs.front().extension().string();
        if (!written.empty()) written.erase(0, 1);
        for (char& c : written) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (written != "webp" && written != "ico" && written != "gif") append(out, {"-update", "1"});
}

}  // namespace

std::string file_argument(const std::filesystem::path& absolute) { return "file:" + absolute.string(); }

// The padding matters: 61005 ms is "61.005", not "61.5".
std::string time_text(uint64_t ms) {
    char frac[8];
    std::snprintf(frac, sizeof frac, "%03u", static_cast<unsigned>(ms % 1000));
    return num(ms / 1000) + "." + frac;
}

std::string rate_text(uint64_t kbps) { return num(kbps) + "k"; }

// For 720 lines the base is 5000: medium gives 3000, and small or an unknown name 1750. "source"
// keeps the input's own rate within 800 to 40000.
uint32_t video_bitrate_for_height(uint32_t h, std::string_view quality, uint32_t source_kbps) {
    const uint32_t base = h >= 2000 ? 16000 : h >= 1000 ? 8000 : h >= 700 ? 5000 : h >= 470 ? 2500 : 1200;
    if (quality == "high") return base;
    if (quality == "source") return source_kbps == 0 ? base : std::clamp<uint32_t>(source_kbps, 800, 40000);
    if (quality == "medium") return base * 6 / 10;
    return base * 35 / 100;
}

uint32_t quality_crf(std::string_view quality) {
    if (quality == "high" || quality == "source") return 26;
    if (quality == "small") return 36;
    return 30;
}

std::string scale_to_height(uint32_t height) { return "scale=-2:'min(" + num(height) + ",ih)'"; }

void h264_video_args(Args& out, std::string_view encoder, uint32_t r) {
    append(out, {"-c:v", std::string(encoder), "-b:v", rate_text(r), "-maxrate", rate_text(uint64_t{r} + r / 2),
                 "-bufsize", rate_text(2 * uint64_t{r}), "-pix_fmt", "yuv420p"});
}

// FFmpeg honours one `-vf` per output stream, so both filters are joined into a single chain,
// `extra` first.
void video_filter_args(Args& out, uint32_t height, std::string_view extra) {
    if (height == 0 && extra.empty()) return;
    std::string f(extra);
    if (height != 0) f += (f.empty() ? "" : ",") + scale_to_height(height);
    append(out, {"-vf", f});
}

// Total kilobits over the duration, less 128 for the audio, with 7 percent held back. 50 MB over
// 120 s gives (3495.25 - 128) * 0.93, so 3131. The floor of 100 can exceed a very small target.
uint32_t target_size_kbps(uint32_t target_mb, double duration) {
    double t = (static_cast<double>(target_mb) * 1024.0 * 1024.0 * 8.0 / 1000.0 / duration - 128.0) * 0.93;
    t = std::max(t, 100.0);
    // Written as a negation so that NaN is caught too; converting such a value to an integer would
    // be undefined.
    if (!(t < 4294967295.0)) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(t);
}

// Both sides come out even and at least 2. Height 720 with a 1080x1920 first input gives 405, then
// 404; unknown dimensions count as 16:9.
std::pair<uint32_t, uint32_t> join_frame(uint32_t height, uint32_t first_width, uint32_t first_height) {
    const uint32_t h = std::max<uint32_t>(2, height & ~1u);
    const double aspect = first_width > 0 && first_height > 0 ? static_cast<double>(first_width) / first_height : 16.0 / 9.0;
    const double w = std::min(16384.0, std::round(h * aspect));
    return {std::max<uint32_t>(2, static_cast<uint32_t>(w) & ~1u), h};
}

// `-y` is needed because the output file already exists when FFmpeg starts. Progress goes to
// standard output, leaving standard error for the error text.
Args conversion_head() {
    return {"-hide_banner", "-nostdin", "-y", "-loglevel", "error", "-progress", "pipe:1", "-nostats"};
}

Args build_conversion_args(const ConversionInput& in) {
    Args out;
    const auto& o = in.options;
    const bool cut = in.action == "cut";
    // Placed before the input, `-ss` seeks in it instead of reading and discarding everything up
    // to that point.
    if (cut && o.fromMs != 0) append(out, {"-ss", time_text(o.fromMs)});
    for (const auto& input : in.inputs) {
        const auto literal = library::ffmpeg_input_arguments(input.string());
        out.insert(out.end(), literal.begin(), literal.end());
    }
    // `-t` is a length, not an end time: from 5000 to 12500 gives "7.500". The subtraction is
    // unsigned, so `toMs` must not lie below `fromMs`.
    if (cut && o.toMs != 0) append(out, {"-t", time_text(o.toMs - o.fromMs)});
    if (cut) {
        append(out, {"-map", "0", "-c", "copy"});
    } else if (in.category == "video") {
        video_targets(out, in);
    } else if (in.category == "audio") {
        audio_targets(out, in);
    } else if (in.category == "image") {
        image_targets(out, in);
    }
    return out;
}

}  // namespace kestova::converter
