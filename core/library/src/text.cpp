/*
 * Trims, cuts and lower-cases UTF-8 text for the library module without decoding more than it
 * must. Trimming decodes one code point at a time from each end and stops at the first that is not
 * white space. The two view-returning functions give back a slice of the caller's bytes, so that
 * buffer must outlive the result, while lower-casing returns its own copy.
 */
#include "text.hpp"

#include <cstdint>

namespace kestova::library::detail {
namespace {

bool is_white_space(uint32_t cp) noexcept {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Decodes the code point starting at `i`; `len` gets its byte length. Malformed bytes decode
// as one byte each and never count as white space.
uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) noexcept {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A stray continuation byte, or a lead byte whose sequence would run past the end, takes this
    // exit. The bounds test also keeps the loop below from reading beyond the view.
    if ((c >= 0x80 && extra == 0) || i + extra >= s.size()) {
        len = 1;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0u) != 0x80u) {
            len = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    len = extra + 1;
    return cp;
}

// Start of the code point that ends just before `end` (a byte that is not a continuation byte).
std::size_t previous_start(std::string_view s, std::size_t end) noexcept {
    std::size_t i = end - 1;
    std::size_t steps = 0;
    // Three steps back are enough, because the longest sequence read here is a lead byte and three
    // continuation bytes.
    while (i > 0 && steps < 3 && (static_cast<unsigned char>(s[i]) & 0xC0u) == 0x80u) {
        --i;
        ++steps;
    }
    return i;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len;
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        if (start < begin) start = begin;
        std::size_t len;
        uint32_t cp = decode_at(text, start, len);
        // The decoded code point must end exactly at `end`. In "a" + space + 0x80, the step back
        // lands on the space, which ends one byte early; without this check the stray byte would
        // be dropped along with the space.
        if (start + len != end || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view first_code_points(std::string_view text, std::size_t max_code_points) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
        // The cut falls on the next lead byte, so the last kept code point stays whole. For "éé"
        // and a maximum of 1, the second lead byte is at index 2 and the result is the first two
        // bytes.
        if (count == max_code_points) return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace kestova::library::detail
