/*
 * Turns the raw formats of a media source into the download choices a person sees, each pairing a
 * request with its label, detail, size and badge. build_offers collects the formats, drops the
 * unusable ones and fills separate lists for video, audio and subtitles; those offers enter their
 * list through append_if_startable, which checks the request first. format_selectors makes a fixed
 * list that needs no format data. to_format_offer converts either kind for the API. The labels and
 * details are also read back as data when badges are given out, so their wording matters here too.
 */
#include "kestova/download/offers.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <limits>
#include <utility>

#include <kestova/common/text.hpp>

namespace kestova::download {
namespace {

// The labels and details are parts joined by kSep. The words among them ("best available",
// "no audio", "source ≈ N kbps" …) stay English here, as stored download records keep them: the UI
// matches each part whole and shows it in the person's language, so a word changed here changes
// in the UI's texts too.
constexpr std::string_view kSep = " · ";
// Counts offers actually added; a height that yields none does not use up a place.
constexpr std::size_t kMaxVideoOffers = 8;
constexpr std::size_t kMaxSubtitleLanguages = 40;
constexpr std::size_t kMaxSubtitleLabelChars = 60;

// The exact size wins over the approximate one; with neither, the size stays unknown.
std::optional<std::uint64_t> size_of(const RawFormat& f) { return f.filesize ? f.filesize : f.filesize_approx; }

// An unknown rate counts as 0, so such a track loses to one with a positive rate but can still be
// chosen when alone.
double audio_rate(const RawFormat& f) { return f.abr ? *f.abr : f.tbr ? *f.tbr : 0.0; }

// A total order over doubles, in which even NaN has a fixed place; plain comparison would make the
// choice depend on the order of the formats.
bool greater_or_equal(double a, double b) { return std::strong_order(a, b) >= 0; }

// A number rounded to a whole one, halves away from zero.
std::string whole(double v) {
    // Large enough for any double: the greatest has 309 digits before the point.
    char buffer[400];
    // Rounded beforehand because the format itself may round halves to even, turning 128.5 into
    // "128" instead of "129".
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(v));
    return buffer;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += kSep;
        out += part;
    }
    return out;
}

// Whether the request reads back from its own text: a request that does not would be refused
// when the download starts.
bool reads_back(const FormatSpec& spec) { return decode_format_spec(encode_format_spec(spec)).has_value(); }

void append_if_startable(std::vector<Offer>& list, Offer offer) {
    // A refused offer is dropped silently, so list sizes and badges take account of accepted
    // offers only.
    if (reads_back(offer.spec)) list.push_back(std::move(offer));
}

// The audio-only format with the greatest audio bit rate among those `fits` accepts, the later
// one on a tie.
template <class Fits>
const RawFormat* best_audio(const std::vector<RawFormat>& formats, Fits fits) {
    // The result points into `formats` and holds only while that vector is unchanged; it is null
    // when nothing fits.
    const RawFormat* best = nullptr;
    for (const RawFormat& f : formats)
        if (is_audio_only(f) && fits(f) && (!best || greater_or_equal(audio_rate(f), audio_rate(*best)))) best = &f;
    return best;
}

// The leading height of a label such as "1080p": the text before its first "p", one "+" allowed.
std::optional<std::uint32_t> label_height(std::string_view label) {
    // "2160p · 4K" gives 2160, while "MP4 · best available" fails at its first letter and gives
    // none.
    std::string_view digits = label.substr(0, label.find('p'));
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked at each digit, so the 64-bit value can't overflow however long the text is.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void add_video_offers(const std::vector<RawFormat>& formats, bool ffmpeg, std::vector<Offer>& video) {
    std::vector<std::uint32_t> heights;
    for (const RawFormat& f : formats)
        if (is_video_format(f) && f.height) heights.push_back(*f.height);
    // Tallest first: the badges below rely on this order, and the limit then drops the smallest
    // heights.
    std::sort(heights.begin(), heights.end(), std::greater<>());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    for (std::uint32_t h : heights) {
        if (video.size() >= kMaxVideoOffers) break;
        // The candidate with the greatest (is H.264 MP4, carries audio, tbr), the later on a tie.
        const RawFormat* v = nullptr;
        for (const RawFormat& f : formats) {
            // Without FFmpeg, separate picture and sound can't be merged, so only files that bring
            // their own sound qualify.
            if (!is_video_format(f) || f.height != h || (!ffmpeg && !carries_audio(f))) continue;
            if (v) {
                const auto kind = std::make_pair(is_h264_mp4(f), carries_audio(f));
                const auto best = std::make_pair(is_h264_mp4(*v), carries_audio(*v));
                // Pairs compare from left to right, so the codec outweighs everything else: a
                // silent H.264 MP4 at 4000 beats a VP9 file with sound at 6000. The bit rate
                // decides only between equal pairs.
                if (kind < best || (kind == best && !greater_or_equal(f.tbr.value_or(0.0), v->tbr.value_or(0.0)))) continue;
            }
            v = &f;
        }
        if (!v) continue;

        Offer offer;
        std::string ext = v->ext.value_or("mp4");
        const RawFormat* audio_source = v;
        if (carries_audio(*v)) {
            // Reading format_id without a check relies on build_offers having removed formats that
            // lack one.
            offer.spec.s = *v->format_id;
            offer.size = size_of(*v);
        } else {
            // Looks first for sound that suits the picture's container: webm with webm, mp4 with
            // m4a. If none exists, the best track of any kind is taken, and without any track the
            // height is left out.
            auto fits = [&ext](const RawFormat& a) {
                if (ext == "webm") return a.ext == "webm";
                if (ext == "mp4") return a.ext == "m4a";
                return true;
            };
            const RawFormat* a = best_audio(formats, fits);
            if (!a) a = best_audio(formats, [](const RawFormat&) { return true; });
            if (!a) continue;
            // Containers other than these three are replaced by mkv for the merged file, so an
            // "flv" picture ends up as "mkv".
            ext = ext == "mp4" || ext == "webm" || ext == "mkv" ? ext : "mkv";
            offer.spec.m = ext;
            offer.spec.s = *v->format_id + "+" + *a->format_id;
            const auto video_size = size_of(*v), audio_size = size_of(*a);
            // Saturated: two announced sizes near 2^64 never wrap to a small one.
            if (video_size && audio_size) {
                std::uint64_t sum = 0;
                // The sum is set only when both sizes are known, so a partial figure is never
                // shown as the whole.
                offer.size = __builtin_add_overflow(*video_size, *audio_size, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
            }
            audio_source = a;
        }
        std::vector<std::string> detail{container_label(ext)};
        if (auto codec = known_codec(v->vcodec)) detail.emplace_back(codec_display_name(*codec));
        if (v->fps && *v->fps > 0) detail.push_back(whole(*v->fps) + " fps");
        if (!known_codec(audio_source->acodec)) detail.emplace_back("no audio");
        offer.detail = join(detail);
        offer.label = std::to_string(h) + "p";
        if (h >= 2160) offer.label += std::string(kSep) + "4K";
        offer.ext = std::move(ext);
        append_if_startable(video, std::move(offer));
    }

    // Reached when no height gave an offer, for example when the formats state no height. The
    // first format that carries audio is then offered as it stands.
    if (video.empty()) {
        auto complete = std::find_if(formats.begin(), formats.end(), carries_audio);
        if (complete != formats.end()) {
            Offer offer;
            offer.ext = complete->ext.value_or("mp4");
            offer.spec.s = *complete->format_id;
            offer.size = size_of(*complete);
            offer.label = container_label(offer.ext) + std::string(kSep) + "best available";
            offer.detail = "Complete file provided by the source";
            append_if_startable(video, std::move(offer));
        }
    }
    if (video.empty()) return;
    // The first offer has the greatest height, or is the single fallback.
    video.front().badge = "Best quality";
    for (Offer& offer : video) {
        const auto height = label_height(offer.label);
        // The codec is recognised by its name in the detail text, so a change to what
        // codec_display_name returns for H.264 would stop this from matching.
        if (offer.ext != "mp4" || offer.detail.find("H.264") == std::string::npos || !height || *height > 1080) continue;
        // If the first match is already the best one, it keeps that badge and no offer is
        // recommended. With 2160p, 1440p and an H.264 MP4 at 1080p, the last gets it.
        if (!offer.badge) offer.badge = "Recommended";
        break;
    }
}

// The MP3 size at `kbps` over the answer's duration, saturated to 64 bits.
std::optional<std::uint64_t> converted_size(std::uint32_t kbps, const std::optional<double>& duration) {
    // The negated comparison also refuses NaN, which a plain "<= 0" test would let through.
    if (!duration || !(*duration > 0) || !std::isfinite(*duration)) return std::nullopt;
    // 320 kbps over 200 seconds gives 8000000 bytes.
    const double bytes = kbps * *duration * 1000.0 / 8.0;
    // Must come before the cast: converting a double beyond the integer's range is undefined.
    if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return bytes <= 0 ? 0 : static_cast<std::uint64_t>(bytes);
}

void add_audio_offers(const RawInfo& info, const std::vector<RawFormat>& formats, bool ffmpeg,
                      std::vector<Offer>& audio) {
    struct Source {
        std::string text, selector;
        std::optional<double> rate;
    };
    std::optional<Source> source;
    if (const RawFormat* best = best_audio(formats, [](const RawFormat&) { return true; })) {
        // "ba" leaves the choice of track to the downloader, while the rate shown comes from the
        // best track found here.
        source = Source{"Converted", "ba", best->abr ? best->abr : best->tbr};
    } else {
        const RawFormat* smallest = nullptr;
        constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
        for (const RawFormat& f : formats)
            if (is_video_format(f) && known_codec(f.acodec) &&
                (!smallest || size_of(f).value_or(kLargest) < size_of(*smallest).value_or(kLargest)))
                smallest = &f;
        // Only `abr` is used, since `tbr` of a file with a picture covers more than its sound.
        if (smallest) source = Source{"Extracted from the video", *smallest->format_id, smallest->abr};
    }

    // These offers are conversions, so they need FFmpeg as well as a source of sound.
    if (ffmpeg && source) {
        const std::string hint =
            source->rate && *source->rate > 0 ? std::string(kSep) + "source ≈ " + whole(*source->rate) + " kbps" : "";
        for (std::uint32_t k : {320u, 256u, 192u, 128u}) {
            Offer offer;
            offer.spec = FormatSpec{source->selector, std::nullopt, "mp3", k, std::nullopt};
            offer.label = "MP3" + std::string(kSep) + std::to_string(k) + " kbps";
            offer.detail = source->text + " with FFmpeg" + hint;
            offer.ext = "mp3";
            offer.size = converted_size(k, info.duration);
            if (k == 320) offer.badge = "Recommended";
            append_if_startable(audio, std::move(offer));
        }
        // No size is set: the result of lossless compression depends on the sound itself, not on a
        // fixed rate.
        Offer flac;
        flac.spec = FormatSpec{source->selector, std::nullopt, "flac", std::nullopt, std::nullopt};
        flac.label = "FLAC" + std::string(kSep) + "Lossless";
        flac.detail = source->text + " with FFmpeg" + hint + std::string(kSep) + "large file";
        flac.ext = "flac";
        append_if_startable(audio, std::move(flac));
    }

    for (std::string_view kind : {"m4a", "webm"}) {
        const RawFormat* a = best_audio(formats, [kind](const RawFormat& f) { return f.ext == kind; });
        if (!a) continue;
        // The codec is known here, because best_audio accepts only formats that pass
        // is_audio_only.
        const std::string name(codec_display_name(*known_codec(a->acodec)));
        const std::string suffix =
            a->abr || a->tbr ? std::string(kSep) + whole(audio_rate(*a)) + " kbps" : std::string();
        Offer offer;
        // An m4a track is named after its container, a webm one after its codec, such as "Opus ·
        // 160 kbps".
        offer.label = (kind == "m4a" ? std::string("M4A") : name) + suffix;
        offer.detail = name + std::string(kSep) + "original track";
        offer.spec.s = *a->format_id;
        offer.ext = std::string(kind);
        offer.size = size_of(*a);
        // Without FFmpeg the list starts empty, so the first original track accepted gets the
        // badge: m4a if there is one, else webm.
        if (!ffmpeg && audio.empty()) offer.badge = "Recommended";
        append_if_startable(audio, std::move(offer));
    }
}

}  // namespace

// Treats a missing, empty or "none" codec alike. The view points into the caller's string and must
// not outlive it; callers that need to tell "none" from missing test the field themselves.
std::optional<std::string_view> known_codec(const std::optional<std::string>& codec) {
    if (!codec || codec->empty() || *codec == "none") return std::nullopt;
    return std::string_view(*codec);
}

bool is_video_format(const RawFormat& f) {
    // A missing video codec still counts as video when a height is given, except for the "mhtml"
    // protocol. A codec of "none" never does, even with a height.
    return known_codec(f.vcodec) || (!f.vcodec && f.height && f.protocol != "mhtml");
}

bool carries_audio(const RawFormat& f) {
    // When neither codec is stated, the format is taken for a complete file, which is how a plain
    // direct link gets offered.
    return (is_video_format(f) && known_codec(f.acodec)) || (!f.vcodec && !f.acodec);
}

// Needs an explicit "none" for the picture; a missing video codec is not enough.
bool is_audio_only(const RawFormat& f) { return f.vcodec == "none" && known_codec(f.acodec); }

bool is_h264_mp4(const RawFormat& f) {
    auto codec = known_codec(f.vcodec);
    return f.ext == "mp4" && codec && codec_display_name(*codec) == "H.264";
}

bool is_m4a_format(const RawFormat& f) { return f.ext == "m4a"; }
bool is_webm_format(const RawFormat& f) { return f.ext == "webm"; }

std::string container_label(std::string_view ext) { return ext == "webm" ? "WebM" : ascii_upper(ext); }

std::string_view codec_display_name(std::string_view codec) {
    // Only this copy is lowered, and the results are string literals, so the returned view stays
    // valid after the copy is gone.
    std::string c(codec);
    for (char& ch : c)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    const std::string_view s = c;
    const std::size_t n = s.size();
    if (n < 3) return "Other codec";
    // Prefixes are enough because codec strings carry profile details: "avc1.640028" gives H.264
    // and "mp4a.40.2" gives AAC.
    if (s.starts_with("avc")) return "H.264";
    if (n == 3 && s == "vp9") return "VP9";
    if (n > 3) {
        if (s.starts_with("h264")) return "H.264";
        if (s.starts_with("vp9") || s.starts_with("vp09")) return "VP9";
        if (s.starts_with("av01")) return "AV1";
    }
    if (s.starts_with("av1")) return "AV1";
    if (s.starts_with("hev") || s.starts_with("hvc")) return "HEVC";
    if (n == 3) {
        if (s == "vp8") return "VP8";
        if (s == "aac") return "AAC";
        if (s == "mp3") return "MP3";
        return "Other codec";
    }
    if (s.starts_with("h265")) return "HEVC";
    if (s.starts_with("vp8")) return "VP8";
    if (s.starts_with("mp4a") || s.starts_with("aac")) return "AAC";
    if (s.starts_with("opus")) return "Opus";
    if (n >= 6 && s.starts_with("vorbis")) return "Vorbis";
    if (s.starts_with("mp3")) return "MP3";
    if (s.starts_with("flac")) return "FLAC";
    return "Other codec";
}

std::vector<Offer> subtitle_offers(const RawInfo& info, bool ffmpeg_available) {
    std::vector<Offer> offers;
    if (!info.subtitles) return offers;
    std::size_t counted = 0;
    for (const auto& [language, files] : *info.subtitles) {
        if (language == "live_chat" || files.empty()) continue;
        // Live chat and empty languages are skipped beforehand and don't count. Forty languages
        // pass, and the loop stops at the next one.
        if (counted++ == kMaxSubtitleLanguages) break;
        std::string ext = "srt";
        if (!ffmpeg_available) {
            auto known = std::find_if(files.begin(), files.end(),
                                      [](const RawSubtitle& f) { return f.ext == "srt" || f.ext == "vtt" || f.ext == "ass"; });
            // Without FFmpeg the file can't be converted, so the first known type in the source's
            // order is named. Reading `ext` is valid since it just compared equal to a text.
            ext = known != files.end() ? *known->ext : "vtt";
        }
        auto named = std::find_if(files.begin(), files.end(),
                                  [](const RawSubtitle& f) { return f.name && !text::trim_white(*f.name).empty(); });
        // Falls back to the language code when no file has a name that is more than white space.
        const std::string_view name = named != files.end() ? std::string_view(*named->name) : std::string_view(language);
        Offer offer;
        offer.label = std::string(text::first_scalars(name, kMaxSubtitleLabelChars));
        offer.detail = language + std::string(kSep) + ascii_upper(ext);
        offer.spec = FormatSpec{"b", std::nullopt, std::nullopt, std::nullopt, language};
        offer.ext = std::move(ext);
        append_if_startable(offers, std::move(offer));
    }
    return offers;
}

OfferSet build_offers(const RawInfo& info, bool ffmpeg_available) {
    std::vector<RawFormat> formats = collect_formats(info);
    // Must run before the lists are filled, as they read format_id without checking it.
    std::erase_if(formats, [](const RawFormat& f) { return format_has_drm(f) || !f.format_id; });
    OfferSet set;
    // Built from `info` rather than the filtered formats, so subtitles are offered even if no
    // format remains.
    set.subtitles = subtitle_offers(info, ffmpeg_available);
    add_video_offers(formats, ffmpeg_available, set.video);
    add_audio_offers(info, formats, ffmpeg_available, set.audio);
    return set;
}

OfferSet format_selectors(bool ffmpeg_available) {
    OfferSet set;
    for (std::uint32_t h : {1080u, 720u, 480u, 360u}) {
        const std::string H = std::to_string(h);
        Offer offer;
        if (ffmpeg_available) {
            // Alternatives are tried from left to right: MP4 picture with M4A sound, any picture
            // with sound, then a complete file, all within the height. The last one, "b", drops
            // the height limit so that a source with only taller files still starts.
            offer.spec.s = "bv*[height<=" + H + "][ext=mp4]+ba[ext=m4a]/bv*[height<=" + H + "]+ba/b[height<=" + H + "]/b";
            offer.spec.m = "mp4";
        } else {
            offer.spec.s = "b[height<=" + H + "]/b";
        }
        offer.label = H + "p";
        offer.detail = "MP4";
        offer.ext = "mp4";
        if (h == 1080) offer.badge = "Recommended";
        set.video.push_back(std::move(offer));
    }
    auto audio = [&set](FormatSpec spec, std::string label, std::string detail, std::string ext,
                        std::optional<std::string> badge) {
        set.audio.push_back(Offer{std::nullopt, std::move(spec), std::move(label), std::move(detail), std::move(ext),
                                  std::move(badge)});
    };
    if (ffmpeg_available) {
        // The label repeats the separator held in kSep and must stay the same as the one
        // add_audio_offers builds.
        audio({"ba/b", std::nullopt, "mp3", 320u, std::nullopt}, "MP3 · 320 kbps", "MP3", "mp3", "Recommended");
        audio({"ba/b", std::nullopt, "mp3", 192u, std::nullopt}, "MP3 · 192 kbps", "MP3", "mp3", std::nullopt);
        audio({"ba[ext=m4a]/ba/b", std::nullopt, "m4a", std::nullopt, std::nullopt}, "M4A", "M4A", "m4a", std::nullopt);
    } else {
        // Nothing can be extracted from a video without FFmpeg, so this selector names audio-only
        // tracks and never falls back to a complete file.
        audio({"ba[ext=m4a]/ba", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "M4A", "M4A", "m4a",
              "Recommended");
    }
    return set;
}

api::FormatOffer to_format_offer(const Offer& offer) {
    // The request travels as text, in the same encoding that reads_back checks for the offers of
    // build_offers.
    return api::FormatOffer{encode_format_spec(offer.spec), offer.label, offer.detail, offer.size, offer.ext, offer.badge};
}

}  // namespace kestova::download
