// Unicode text helpers shared by the core's modules: decoding and encoding UTF-8, character
// classes, trimming, cutting by characters and lower-casing; and an optional text borrowed from
// or copied out of an owned one.
//
// Decoding is strict: an overlong form, a surrogate, a value above U+10FFFF, a truncated sequence
// or a stray continuation byte decodes as U+FFFD, one byte at a time, so that every byte of the
// input is consumed and nothing is read past its end. Every function is pure and may run on any
// thread; none fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova::text {

// Decodes the scalar value at `i` and advances `i` past it (by one byte for an invalid one,
// which answers U+FFFD). `i` must be below the text's size.
char32_t next_scalar(std::string_view s, std::size_t& i);

// The scalar values of `text` with the byte offset of each, followed by {U'\0', text.size()}.
std::vector<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view text);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

// True when `s` is well-formed UTF-8.
bool valid_utf8(std::string_view s);

bool is_white_space(char32_t c);   // Unicode White_Space
bool is_control(char32_t c);       // U+0000–U+001F, U+007F–U+009F
bool is_alphanumeric(char32_t c);  // Unicode Alphabetic, or general category N*

// `s` without Unicode white space at either end.
std::string_view trim_white(std::string_view s);

// `s` without its C0 and C1 control characters.
std::string drop_controls(std::string_view s);

// The first `n` characters of `s` (an invalid byte counts as one character).
std::string_view first_scalars(std::string_view s, std::size_t n);

// Full Unicode lower-casing with the root locale's rules (no language-specific mappings); ASCII
// texts take a short way with the same result. Invalid bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

// `text` with only the ASCII letters A to Z lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// The text of `v`, borrowed (valid while `v` is), or none.
inline std::optional<std::string_view> viewed(const std::optional<std::string>& v) {
    return v ? std::optional<std::string_view>(*v) : std::nullopt;
}
// A copy of the borrowed text, or none.
inline std::optional<std::string> owned(std::optional<std::string_view> v) {
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

}  // namespace kestova::text
