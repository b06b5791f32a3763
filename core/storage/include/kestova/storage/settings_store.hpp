// The two key-value stores: settings (JSON values) and playback state (opaque texts).
//
// Runs on the caller's locked connection (the database slot's, or a service's own). Settings
// values are kept as compact JSON with the members of every object sorted by key (byte order).
// Playback-state batches are checked whole before anything is written and applied in one
// transaction, so a refused batch leaves the store exactly as it was.
// Settings values are read with the core's JSON reader (kestova/json/json.hpp): nesting deeper
// than 256 levels is refused on writing, and a stored value nested that deep reads as absent.
// Failures: Invalid for refused keys, values and sizes; Settings for a stored value that is not
// JSON; Sqlite for database failures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/common/error.hpp"
#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

inline constexpr std::size_t kMaxPlaybackValue = 1048576;  // bytes
inline constexpr int64_t kMaxPlaybackRows = 50000;

// `text` rewritten compact with sorted members (of a repeated key, the last value stays); the
// JSON reader's message when it is not JSON or nested too deep.
Result<std::string> canonical_json(std::string_view text);

// Stores `value` (already a JSON text) under `key`, replacing an existing value.
StorageStatus upsert_setting(Connection& c, const std::string& key, const std::string& value);
// The stored text as it is, or absent; NULL counts as absent.
StorageResult<std::optional<std::string>> read_setting_raw(Connection& c, const std::string& key);
// The stored value in compact sorted form, or absent (also when nested too deep); Settings when
// it is not JSON.
StorageResult<std::optional<std::string>> read_setting(Connection& c, const std::string& key);

bool playback_key_accepted(std::string_view key);
StorageResult<std::optional<std::string>> get_playback_value(Connection& c, const std::string& key);
using PlaybackBatch = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Writes (or, without a value, deletes) every entry with one time stamp; the later entry of a
// key wins. Refused whole for an unknown key, a value over 1 MiB or more than 50,000 rows after.
StorageStatus apply_playback_batch(Connection& c, const PlaybackBatch& batch);

}  // namespace kestova::storage
