// UTF-8 helpers of the library module (internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::library::detail {

// `text` without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode(std::string_view text) noexcept;

// The first `max_code_points` code points of `text` (a lead byte starts a code point).
std::string_view first_code_points(std::string_view text, std::size_t max_code_points) noexcept;

// ASCII lower-case copy.
std::string ascii_lower(std::string_view text);

// Tag values as the library row keeps them, whoever read them (TagLib or the prober).
// The first four characters of a date or year text as a signed number ("2019-05-01" → 2019).
std::optional<int32_t> tag_year(const std::optional<std::string>& text);
// A whole number item; combined forms like "3/12" count by their number.
std::optional<uint32_t> tag_number(const std::optional<std::string>& text);

}  // namespace kestova::library::detail
