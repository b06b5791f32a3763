// Numbers in texts: the unsigned decimal numbers of reference texts and bencode lengths, and
// hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestova::torrent {

// An optional leading plus sign, then only digits, no overflow; the empty text and a lone sign
// are refused.
inline std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value of a hexadecimal digit in either case, or -1.
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kestova::torrent
