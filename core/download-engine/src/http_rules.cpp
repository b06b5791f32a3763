/*
 * Turns response headers into the values a download is steered by: sizes, range positions,
 * validators and a file name. The header readers go through header_text, which finds the field and
 * rejects unusual characters, and numbers then go through parse_size. Input that is absent or
 * malformed gives an empty optional instead of an error, so the caller decides what a missing
 * value means. The functions keep no state and can be called in any order.
 */
#include "kestova/download/http_rules.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "kestova/common/text.hpp"

namespace kestova::download {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }


// Returns -1 for anything but a hex digit, which lets the caller test and convert with the same
// function.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::array<std::string_view, 14> kDirectMedia = {"mp4", "m4v", "webm", "mkv",  "mov", "avi", "m4a",
                                                           "mp3", "flac", "ogg", "opus", "wav", "aac", "oga"};

}  // namespace

bool header_name_equals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Accepts decimal digits with surrounding white space and one leading plus sign. An empty text, a
// minus sign or any other character gives no value.
std::optional<uint64_t> parse_size(std::string_view text) {
    text = text::trim_white(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Tests for overflow before multiplying. With 1844674407370955161 read so far, a digit 5
        // reaches exactly the 64-bit maximum and passes, while a 6 is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The first field with a matching name decides. If its value holds anything but tabs and printable
// ASCII, the result is empty even when a later field of that name would be fine.
std::optional<std::string> header_text(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [n, value] : headers) {
        if (!header_name_equals(n, name)) continue;
        for (unsigned char c : value)
            if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The result is 1 to 256 printable ASCII characters with no line break, so it fits on one line of
// the resume record and can be sent back as a header value.
std::optional<std::string> validator_text(std::string_view text) {
    text = text::trim_white(text);
    if (text.empty() || text.size() > 256) return std::nullopt;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return std::nullopt;
    return std::string(text);
}

bool accepts_byte_ranges(const HttpHeaders& headers) {
    const auto value = header_text(headers, "Accept-Ranges");
    return value && header_name_equals(text::trim_white(*value), "bytes");
}

std::optional<uint64_t> content_length(const HttpHeaders& headers) {
    const auto value = header_text(headers, "Content-Length");
    return value ? parse_size(*value) : std::nullopt;
}

std::optional<uint64_t> content_range_start(const HttpHeaders& headers) {
    const auto value = header_text(headers, "Content-Range");
    if (!value) return std::nullopt;
    std::string_view rest = text::trim_white(*value);
    if (rest.rfind("bytes", 0) != 0) return std::nullopt;
    rest.remove_prefix(5);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return parse_size(rest.substr(0, rest.find('-')));
}

std::optional<uint64_t> content_range_total(const HttpHeaders& headers) {
    const auto value = header_text(headers, "Content-Range");
    if (!value) return std::nullopt;
    const auto slash = value->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return parse_size(std::string_view(*value).substr(slash + 1));
}

// A filename parameter wins over the URL. The result can be empty, for instance for an empty
// parameter or a path that ends in a slash, so callers need a name of their own to fall back on.
std::string file_name_from_response(const HttpHeaders& headers, const url::Url& url) {
    if (const auto disposition = header_text(headers, "Content-Disposition")) {
        std::string_view rest = *disposition;
        for (;;) {
            const auto semicolon = rest.find(';');
            const std::string_view part = text::trim_white(rest.substr(0, semicolon));
            // The equals sign is part of the match, so the extended filename*= form is passed
            // over.
            if (part.size() >= 9 && part.rfind("filename=", 0) == 0) {
                std::string_view name = part.substr(9);
                while (!name.empty() && name.front() == '"') name.remove_prefix(1);
                while (!name.empty() && name.back() == '"') name.remove_suffix(1);
                return std::string(name);
            }
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
    }
    if (url.path.empty() || url.path.front() != '/') return {};
    const std::string_view segment = std::string_view(url.path).substr(url.path.rfind('/') + 1);
    std::string bytes;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // Both hex digits must be present: "%20" becomes 2 * 16 + 0 = 32, a space, while a cut-off
        // "%4" at the end stays as written.
        if (segment[i] == '%' && i + 2 < segment.size() && hex_value(segment[i + 1]) >= 0 &&
            hex_value(segment[i + 2]) >= 0) {
            bytes += char(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2]));
            i += 2;
        } else {
            bytes += segment[i];
        }
    }
    std::string out;
    // Characters are read after all escapes are undone, because one character may span several of
    // them, as %C3%A9 does for é. The loop has no step of its own and relies on next_scalar to
    // advance i.
    for (std::size_t i = 0; i < bytes.size();) text::append_utf8(out, text::next_scalar(bytes, i));
    return out;
}

// Looks at the last path component and gives the extension in lower case: "a/b.tar.MP4" yields
// mp4. A name such as ".mp4", whose one dot comes first, has no extension, while "name." yields an
// empty one.
std::optional<std::string> path_extension(std::string_view text) {
    const auto separator = text.find_last_of("/\\");
    const std::string_view last = separator == std::string_view::npos ? text : text.substr(separator + 1);
    // Without this test, ".." would pass the dot check below and yield an empty extension.
    if (last.empty() || last == "..") return std::nullopt;
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string ext(last.substr(dot + 1));
    for (char& c : ext) c = ascii_lower(c);
    return ext;
}

// Expects a path without a query: for "a.mp4?x=1" the extension would be "mp4?x=1", which is not
// in the list.
std::optional<std::string> direct_media_extension(std::string_view text) {
    auto ext = path_extension(text);
    if (ext && std::find(kDirectMedia.begin(), kDirectMedia.end(), *ext) != kDirectMedia.end()) return ext;
    return std::nullopt;
}

// A status, when there is one, takes precedence over the message. Otherwise the final flag selects
// the kind of network error.
DownloadError download_error_from_http(const HttpClientError& error) {
    if (error.status) return DownloadError::http(*error.status);
    return error.final ? DownloadError::network_final(error.message) : DownloadError::network(error.message);
}

}  // namespace kestova::download
