// The release of the fuzzy search's rows once searches stop (private to the API bodies).
#pragma once

#include <chrono>
#include <string>

namespace kestova::app::api {

// How long the rows stay kept after the last search that read them.
inline constexpr std::chrono::seconds kFuzzyRowsIdle{30};

// After a call on the slot of `db` that may have read the fuzzy rows: once no search has read
// them for kFuzzyRowsIdle, they are dropped (the search screen was left), checked on the
// indexer's runtime; nothing while the indexer is not running. One check is pending at a time.
void release_fuzzy_rows_when_idle(const std::string& db);

}  // namespace kestova::app::api
