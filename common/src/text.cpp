/*
 * Turns UTF-8 bytes into code points and back, and builds small text operations on that.
 * next_scalar is the one decoder: the loops that walk non-ASCII text hand it a byte index, which
 * it moves forward, and they compare the index before and after to find the bytes of the
 * character. A malformed byte comes back as U+FFFD and uses up one byte, so each loop ends and no
 * input makes decoding fail. Character classes and full lowercasing come from ICU.
 */
#include "kestova/common/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kestova::text {

// The caller must ensure i < s.size(). The lead byte gives the length: E2 82 AC starts with 1110,
// so three bytes are read and give 0x2, 0x82, then 0x20AC. On any failure only the lead byte is
// skipped, so a valid character right after it is still found.
char32_t next_scalar(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // The smallest value allowed for each length, which rejects overlong forms: C0 80 decodes to
    // 0, below 0x80.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return v;
}

std::vector<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view text) {
    std::vector<std::pair<char32_t, std::size_t>> out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        out.emplace_back(next_scalar(text, i), at);
    }
    // The closing entry holds the text's length as its offset, so the end of entry k is the offset
    // of entry k + 1.
    out.emplace_back(U'\0', text.size());
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = next_scalar(s, i);
        // U+FFFD itself is well-formed: only the one-byte replacement of a bad byte fails.
        if (c == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_alphanumeric(char32_t c) {
    // ASCII takes the short way: its only Alphabetic characters are the letters, its only
    // numbers the digits.
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    int8_t t = u_charType(u);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view trim_white(std::string_view s) {
    // begin == s.size() means no visible character was seen yet; end stays 0 for all-white text,
    // which then yields an empty view.
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = next_scalar(s, i);
        if (!is_white_space(c)) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    if (begin >= end) return s.substr(0, 0);
    return s.substr(begin, end - begin);
}

// Malformed bytes are copied unchanged, as U+FFFD is no control; tabs and newlines are dropped.
std::string drop_controls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = next_scalar(s, i);
        if (!is_control(c)) out.append(s.substr(at, i - at));
    }
    return out;
}

std::string_view first_scalars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) next_scalar(s, i);
    return s.substr(0, i);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string unicode_lower(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_lower(text);
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the machine's language settings, such as
    // Turkish rules for "I".
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace kestova::text
