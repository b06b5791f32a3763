// A format request: what the extractor is asked to fetch for one download choice. Its compact
// JSON text is the choice's identifier on the bridge, and is read and checked again when a
// download starts.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace kestova::download {

struct FormatSpec {
    std::string s;                 // format selector: 1-200 of [A-Za-z0-9+-_/[]=<>.*:], not starting with "-"
    std::optional<std::string> m;  // merge container: "mp4", "webm", "mkv"
    std::optional<std::string> x;  // extracted audio format: "mp3", "m4a", "flac", "opus"
    std::optional<std::uint32_t> b;  // extracted bit rate (kbit/s): 320, 256, 192, 128; needs x, not "flac"
    std::optional<std::string> t;  // subtitle-only language: 1-35 of [A-Za-z0-9_-], not starting with "-"
    bool operator==(const FormatSpec&) const = default;
};

// {"s":…,"m":…,"x":…,"b":…,"t":…} without white space, absent members left out.
std::string encode_format_spec(const FormatSpec& spec);

// An object (members in any order, unknown ones skipped, null for absent) or an array of the
// five fields in order; every value checked. Any fault gives "invalid format".
tl::expected<FormatSpec, std::string> decode_format_spec(std::string_view text);

}  // namespace kestova::download
