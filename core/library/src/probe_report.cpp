// The reader of ffprobe's JSON report, on the core's JSON reader.
#include <kestova/library/probe.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "kestova/json/json.hpp"
#include "text.hpp"

namespace kestova::library {
namespace {

using json::Value;

// The highest rate accepted is therefore 12288000; a higher one is left out of the result, not
// lowered.
constexpr uint64_t kSampleRateLimit = 12'288'001;  // exclusive
constexpr uint64_t kBitDepthMax = 64;
// Unlike the two limits above, a value beyond this one is lowered to it instead of being dropped.
constexpr uint64_t kBitRateCapKbps = 100'000;

// The report as read: every member optional; a present member of the wrong type fails it.
struct Stream {
    // These stay text until derive reads them, so an unreadable number such as "N/A" leaves one
    // result field empty instead of failing the whole report.
    std::optional<std::string> codec_type, codec_name, sample_rate, bits_per_raw_sample, bit_rate;
    std::optional<uint32_t> width, height, bits_per_sample;
    std::optional<int64_t> attached_pic;
};
struct Format {
    std::optional<std::string> duration, format_name, bit_rate;
    std::vector<std::pair<std::string, std::string>> tags;
};
struct Report {
    std::vector<Stream> streams;
    std::optional<Format> format;
};

// Thrown from any depth of the shape readers and caught in read_probe_report, so it never reaches
// a caller of this code.
struct ShapeError {
    std::string message;
};

const char* type_name(const Value& v) {
    switch (v.type()) {
    case json::Type::null:
        return "null";
    case json::Type::boolean:
        return "a boolean";
    case json::Type::string:
        return "a text";
    case json::Type::array:
        return "an array";
    case json::Type::object:
        return "an object";
    case json::Type::floating:
        return "a floating-point number";
    case json::Type::integer:
    case json::Type::unsigned_integer:
        return "an integer";
    }
    return "a value";
}

// Never returns, which is why integer_member can end with a call to it. A message reads, for
// example, "invalid type: a text, expected an integer at streams[0].width".
[[noreturn]] void wrong(const Value& v, const char* expected, const std::string& where) {
    throw ShapeError{std::string("invalid type: ") + type_name(v) + ", expected " + expected +
                     " at " + where};
}

// A member that is absent or null counts as missing.
const Value* member(const Value& object, const char* key) {
    const Value* v = object.find(key);
    if (v == nullptr || v->is_null()) return nullptr;
    return v;
}

std::optional<std::string> text_member(const Value& object, const char* key, const std::string& where) {
    const Value* v = member(object, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) wrong(*v, "a text", where + "." + key);
    return *v->get_if<std::string>();
}

template <class T>
std::optional<T> integer_member(const Value& object, const char* key, const std::string& where) {
    const Value* v = member(object, key);
    if (v == nullptr) return std::nullopt;
    const std::string at = where + "." + key;
    if (const auto* unsigned_value = v->get_if<uint64_t>()) {
        const uint64_t u = *unsigned_value;
        // Checked before the cast, which would otherwise cut off high bits silently: for uint32_t,
        // 4294967295 passes and 4294967296 fails.
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            throw ShapeError{"invalid value: " + std::to_string(u) + " is out of range at " + at};
        return static_cast<T>(u);
    }
    if (const auto* signed_value = v->get_if<int64_t>()) {
        const int64_t i = *signed_value;
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()))
            throw ShapeError{"invalid value: " + std::to_string(i) + " is out of range at " + at};
        return static_cast<T>(i);
    }
    wrong(*v, "an integer", at);
}

const Value* object_member(const Value& object, const char* key, const std::string& where) {
    const Value* v = member(object, key);
    if (v != nullptr && !v->is_object()) wrong(*v, "an object", where + "." + key);
    return v;
}

// A report without "streams" or "format" is accepted and leaves those parts empty. The type checks
// cover every stream, so a malformed member fails the report even in a stream that derive would
// not use.
Report read_shape(const Value& root) {
    if (!root.is_object()) wrong(root, "an object", "the report");
    Report report;
    if (const Value* streams = member(root, "streams")) {
        const json::Array* items = streams->get_if<json::Array>();
        if (items == nullptr) wrong(*streams, "an array", "streams");
        for (std::size_t i = 0; i < items->size(); ++i) {
            const Value& s = (*items)[i];
            const std::string where = "streams[" + std::to_string(i) + "]";
            if (!s.is_object()) wrong(s, "an object", where);
            Stream out;
            out.codec_type = text_member(s, "codec_type", where);
            out.codec_name = text_member(s, "codec_name", where);
            out.width = integer_member<uint32_t>(s, "width", where);
            out.height = integer_member<uint32_t>(s, "height", where);
            out.sample_rate = text_member(s, "sample_rate", where);
            out.bits_per_raw_sample = text_member(s, "bits_per_raw_sample", where);
            out.bits_per_sample = integer_member<uint32_t>(s, "bits_per_sample", where);
            out.bit_rate = text_member(s, "bit_rate", where);
            if (const Value* d = object_member(s, "disposition", where))
                out.attached_pic = integer_member<int64_t>(*d, "attached_pic", where + ".disposition");
            report.streams.push_back(std::move(out));
        }
    }
    if (const Value* f = object_member(root, "format", "the report")) {
        Format out;
        out.duration = text_member(*f, "duration", "format");
        out.format_name = text_member(*f, "format_name", "format");
        out.bit_rate = text_member(*f, "bit_rate", "format");
        // Tags are the lenient exception: a "tags" that is no object, or a tag whose value is no
        // text, is skipped without an error.
        if (const Value* tags = member(*f, "tags"); tags != nullptr && tags->is_object())
            for (const auto& [name, value] : *tags->get_if<json::Object>())
                if (const auto* text = value.get_if<std::string>()) out.tags.emplace_back(name, *text);
        report.format = std::move(out);
    }
    return report;
}

std::optional<uint64_t> positive(const std::optional<std::string>& text) {
    return text ? parse_positive_number(*text) : std::nullopt;
}

// A decimal floating-point text ("12.5", "+3", "1e3"); only finite values that are not negative.
std::optional<double> duration_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view v(*text);
    // Takes off one plus sign only, so "++3" is refused by the check below.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // A negative duration is dropped anyway; from_chars takes no '+' of its own.
    if (v.empty() || v.front() == '+' || v.front() == '-') return std::nullopt;
    double value{};
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be a number: "12.5s" stops at the "s" and is refused.
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", so the finite check is needed.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

uint32_t kbps_of(uint64_t bits_per_second) {
    // Rounds to the nearest thousand, halves upwards: 127500 gives 128 and 127499 gives 127.
    // Testing the remainder avoids adding 500 first, which could overflow. The cap is applied
    // before the cast, so the result fits.
    uint64_t kbps = bits_per_second / 1000 + (bits_per_second % 1000 >= 500 ? 1 : 0);
    return static_cast<uint32_t>(std::min(kbps, kBitRateCapKbps));
}

ProbeResult derive(const Report& report) {
    const Stream* video = nullptr;
    const Stream* audio = nullptr;
    for (const Stream& s : report.streams) {
        // The first match of each kind wins. A stream marked as an attached picture is cover art,
        // so a song with a cover does not become a video. A stream without the mark passes,
        // because an empty optional differs from 1.
        if (video == nullptr && s.codec_type == "video" && s.attached_pic != 1) video = &s;
        if (audio == nullptr && s.codec_type == "audio") audio = &s;
    }

    ProbeResult r;
    if (report.format) {
        r.duration = duration_of(report.format->duration);
        // ffprobe may name several formats at once; "mov,mp4,m4a" gives "mov". Without a comma,
        // find returns npos and the whole name is kept.
        if (const auto& name = report.format->format_name)
            r.container = name->substr(0, name->find(','));
        r.tags = report.format->tags;
    }
    if (video != nullptr) {
        r.has_video = true;
        r.width = video->width;
        r.height = video->height;
        r.video_codec = video->codec_name;
    }
    if (audio != nullptr) {
        r.audio_codec = audio->codec_name;
        if (auto rate = positive(audio->sample_rate); rate && *rate < kSampleRateLimit)
            r.sample_rate = static_cast<uint32_t>(*rate);
        // Bit depth is reported only for codecs that is_lossless_codec accepts; for others it
        // stays empty even if the report has one.
        if (audio->codec_name && is_lossless_codec(*audio->codec_name)) {
            std::optional<uint64_t> depth = positive(audio->bits_per_raw_sample);
            // Falls back only when the raw depth is missing or not a positive number. A stream
            // with no raw depth and 16 bits per sample gives 16, and a 0 there counts as unknown.
            // A raw depth above the maximum does not fall back, and the field stays empty.
            if (!depth && audio->bits_per_sample && *audio->bits_per_sample != 0)
                depth = *audio->bits_per_sample;
            if (depth && *depth <= kBitDepthMax) r.bit_depth = static_cast<uint32_t>(*depth);
        }
    }
    std::optional<uint64_t> bits = audio != nullptr ? positive(audio->bit_rate) : std::nullopt;
    // The format's rate covers the whole file, so it stands in for the audio rate only when there
    // is no video. Otherwise the picture's share would be counted as sound.
    if (!bits && !r.has_video && report.format) bits = positive(report.format->bit_rate);
    if (bits) r.bit_rate = kbps_of(*bits);
    return r;
}

}  // namespace

std::optional<uint64_t> parse_positive_number(std::string_view text) {
    std::string_view v = detail::trim_unicode(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // The first character must be a digit once a single plus is gone, so "+44100" is read as 44100
    // while "+-5" and "-5" are refused.
    if (v.empty() || v.front() < '0' || v.front() > '9') return std::nullopt;
    uint64_t value{};
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Trailing characters, a number beyond 64 bits and zero all give nothing, so callers can treat
    // a present value as usable without testing for zero.
    if (ec != std::errc{} || end != v.data() + v.size() || value == 0) return std::nullopt;
    return value;
}

bool is_lossless_codec(std::string_view codec_name) {
    static constexpr std::string_view kLossless[] = {"flac", "alac", "ape",    "tta",
                                                     "mlp",  "tak",  "truehd", "wavpack"};
    // The prefix covers the whole pcm family, such as "pcm_s16le". Names are compared exactly, so
    // an upper-case name would not match.
    if (codec_name.starts_with("pcm_")) return true;
    for (auto name : kLossless)
        if (codec_name == name) return true;
    return false;
}

Result<ProbeResult> read_probe_report(std::string_view text) {
    auto root = json::parse(text);
    if (!root) return fail(std::move(root.error().message));
    // Turns a shape error into a failed Result, so callers see parse and shape failures the same
    // way and never a half-filled result.
    try {
        return derive(read_shape(*root));
    } catch (const ShapeError& e) {
        return fail(e.message);
    }
}

}  // namespace kestova::library
