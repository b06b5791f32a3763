// Reading and writing stored JSON texts with their members kept in their stored order (the
// playback memory's records, the focus memory).
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestova::playback::stored {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused before it is built.
inline constexpr int kMaxDepth = 256;

// The JSON value of a stored text; none for none, an empty text, or text that is not JSON.
std::optional<Json> read(const std::optional<QString>& text);
// Compact text of a value (invalid UTF-8 replaced, never thrown).
QString write(const Json& value);
std::string dump(const Json& value);
// The compact text of an array (names empty) or an object of `members`, in their given order, in
// at most `budget` bytes of UTF-8: members are taken in the order of `wanted` (indices, the most
// wanted first) while each still fits; the first that does not fit and all after it are left out.
QString write_within(const std::vector<std::pair<std::string, Json>>& members, bool object,
                     const std::vector<std::size_t>& wanted, std::size_t budget);
// A decimal integer with an optional sign and nothing else, or none.
std::optional<int64_t> decimal(const std::string& text);
// The value as an integer when it is a JSON integer that fits, else none.
std::optional<int64_t> integer(const Json& value);
// Milliseconds since 1970 that a QDateTime can hold (±100,000,000 days, as script dates).
bool time_in_range(int64_t ms);

}  // namespace kestova::playback::stored
