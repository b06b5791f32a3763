// Strict UTF-8 validation: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string_view>

namespace kestova::api {

// Walks the text once, skipping ASCII and decoding every other sequence to its code point, so that
// overlong forms and surrogates can be refused by value; an empty text is valid.
constexpr bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Runs of ASCII, eight bytes at a time: most texts are mostly ASCII.
        if (!std::is_constant_evaluated()) {
            while (n - i >= 8) {
                uint64_t word;
                std::memcpy(&word, text.data() + i, 8);
                // A high bit set in any of the eight bytes ends the run; the code below then takes
                // one character from i, and the word test is tried again after it.
                if (word & 0x8080808080808080ull) break;
                i += 8;
            }
            if (i == n) break;
        }
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // C0 and C1 could only begin overlong forms, so leaving them out here spares two-byte
        // sequences a range check below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // n - i counts the lead byte too, hence <=: a text ending in E2 82 has 2 bytes left with
        // extra 2, and fails before text[i + 2] is read.
        if (n - i <= static_cast<std::size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // The lead byte alone cannot settle these: ED A0 80 is well formed bit by bit but yields
        // 0xD800, a surrogate.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace kestova::api
