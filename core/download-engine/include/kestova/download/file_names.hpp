// File names made from outside text (titles of web media, tags): one safe name for a Windows or
// Linux disk, at most 180 bytes of UTF-8, with no separators, no reserved device names and no
// leading or trailing dots.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace kestova::download {

enum class NamingError : unsigned char {
    InvalidExtension = 0,   // "invalid file extension"
    TooManyDuplicates = 1,  // "too many files with the same name"
};

const std::error_category& naming_category() noexcept;
std::error_code make_error_code(NamingError e) noexcept;

inline constexpr std::size_t kMaxNameBytes = 180;

// "{stem}.{extension}" from any title; fails only for an extension that is not 1 to 8 ASCII
// letters or digits once its leading dots are stripped. An empty or unusable title gives "download".
tl::expected<std::string, NamingError> sanitize_file_name(std::string_view title, std::string_view extension);

// Whether the text before its first "." (trailing white space removed) is CON, PRN, AUX, NUL,
// COM1-COM9 or LPT1-LPT9, in any ASCII case.
bool is_reserved_device_name(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside a UTF-8
// character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace kestova::download

template <>
struct std::is_error_code_enum<kestova::download::NamingError> : std::true_type {};
