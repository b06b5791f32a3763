/*
 * Converts a format request to and from a small JSON object with one-letter keys. Decoding reads
 * the text into SpecFields, where each field may be unset, and builds a FormatSpec only after
 * is_valid has passed the whole combination. Encoding performs no such checks, so a spec that
 * breaks the rules encodes normally but is refused when decoded.
 */
#include "kestova/download/format_request.hpp"

#include <algorithm>
#include <array>

#include <kestova/json/records.hpp>

namespace kestova::download {
namespace {

// The request as read, before its checks.
struct SpecFields {
    std::optional<std::string> s, m, x;
    std::optional<std::uint32_t> b;
    std::optional<std::string> t;
};

}  // namespace
}  // namespace kestova::download

namespace kestova::json {

// Has to stand before decode_format_spec, which makes read_record use this description of the
// fields.
template <>
struct RecordFields<download::SpecFields> {
    using R = download::SpecFields;
    static constexpr std::string_view name = "FormatSpec";
    static constexpr std::array fields{field<&R::s>("s"), field<&R::m>("m"), field<&R::x>("x"),
                                       field<&R::b>("b", Reading::strict), field<&R::t>("t")};
};

}  // namespace kestova::json

namespace kestova::download {
namespace {

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// 1 to `max` bytes, not starting with "-", each an ASCII letter or digit or one of `extra`.
bool is_token(std::string_view text, std::size_t max, std::string_view extra) {
    if (text.empty() || text.size() > max || text.front() == '-') return false;
    return std::all_of(text.begin(), text.end(),
                       [extra](char c) { return is_ascii_alnum(c) || extra.find(c) != std::string_view::npos; });
}

template <std::size_t N>
bool is_one_of(const std::optional<std::string>& value, const std::array<std::string_view, N>& allowed) {
    // An unset value passes, so callers need a separate check for a field that is required.
    return !value || std::find(allowed.begin(), allowed.end(), *value) != allowed.end();
}

constexpr std::array<std::string_view, 3> kContainers{"mp4", "webm", "mkv"};
constexpr std::array<std::string_view, 4> kAudioFormats{"mp3", "m4a", "flac", "opus"};
constexpr std::array<std::uint32_t, 4> kBitRates{320, 256, 192, 128};

bool is_valid(const SpecFields& f) {
    if (!f.s || !is_token(*f.s, 200, "+-_/[]=<>.*:")) return false;
    if (!is_one_of(f.m, kContainers) || !is_one_of(f.x, kAudioFormats)) return false;
    // A bit rate needs an audio format other than flac: b 192 with x "mp3" passes, but fails with
    // "flac" or with x unset.
    if (f.b && (std::find(kBitRates.begin(), kBitRates.end(), *f.b) == kBitRates.end() || !f.x || *f.x == "flac"))
        return false;
    return !f.t || is_token(*f.t, 35, "-_");
}

void member(std::string& out, const char* key, const std::string& value) {
    // The leading comma relies on "s" having been written first. The key is not escaped, so it
    // must be plain text.
    out += ",\"";
    out += key;
    out += "\":";
    out += json::quote(value);
}

}  // namespace

std::string encode_format_spec(const FormatSpec& spec) {
    std::string out = "{\"s\":" + json::quote(spec.s);
    if (spec.m) member(out, "m", *spec.m);
    if (spec.x) member(out, "x", *spec.x);
    // Written as a bare number, unlike the quoted members, as in {"s":"best","x":"mp3","b":192}.
    if (spec.b) out += ",\"b\":" + std::to_string(*spec.b);
    if (spec.t) member(out, "t", *spec.t);
    out += '}';
    return out;
}

tl::expected<FormatSpec, std::string> decode_format_spec(std::string_view text) {
    auto read = json::read_record<SpecFields>(text);
    // Malformed JSON and a broken rule give the same message.
    if (!read || !is_valid(*read)) return tl::unexpected(std::string("invalid format"));
    // is_valid has made sure that s is set, so it can be dereferenced here.
    return FormatSpec{std::move(*read->s), std::move(read->m), std::move(read->x), read->b, std::move(read->t)};
}

}  // namespace kestova::download
