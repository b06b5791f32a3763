// UTF-8 helpers of the library module (internal).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::library::detail {

// `text` without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode(std::string_view text) noexcept;

// The first `max_code_points` code points of `text` (a lead byte starts a code point).
std::string_view first_code_points(std::string_view text, std::size_t max_code_points) noexcept;

// ASCII lower-case copy.
std::string ascii_lower(std::string_view text);

}  // namespace kestova::library::detail
