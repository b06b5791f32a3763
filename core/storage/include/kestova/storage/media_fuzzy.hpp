// The tolerant second search over the library: every present row's title, artist and album are
// scored against the query by the fuzzy matcher, and the best rows are read in full.
//
// Runs on the caller's locked connection; no index is used. The present rows' title, artist and
// album are read once and kept with the connection (about a hundred bytes per row) together with
// the database stamp (see database_stamp.hpp): a later call on the same connection skips the
// read while the stamp stays, follows declared changes (plays and favourites change no searched
// column; a removed row is taken out, a retagged one read again) and reads only the rows added
// since, by any connection of this process, together with the few rows it holds that other
// connections of this process wrote since (the indexer's tag edits and removals: read again
// alone, see media_appends.hpp); any other change (many rows, its own undeclared writes, a writer
// outside the process) reads every row again. Inside a transaction the rows are read afresh and not kept. Scoring runs on several
// threads for large libraries (the connection itself is used only by the calling thread); the
// hits and their order depend neither on the number of threads nor on the order of the rows.
// A hit whose row was deleted by another connection between the scan and the read is skipped.
// Failures: a failing scan or an unreadable row is Sqlite; no partial list is returned then.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kestova/storage/records.hpp"

namespace kestova::storage {

// At most `limit` rows, best first; empty for limit 0 or a query without tokens.
StorageResult<std::vector<MediaRecord>> fuzzy_search_media(Connection& c, std::string_view query, uint32_t limit);

// Drops the rows kept with `c` once no search has read them for `idle` (the search screen was
// left): answers zero then, or when none are kept; else how long until they are idle.
std::chrono::steady_clock::duration release_idle_fuzzy_rows(Connection& c, std::chrono::steady_clock::duration idle);

// How many rows are kept with `c` (tests and diagnostics).
std::size_t kept_fuzzy_rows(Connection& c);

}  // namespace kestova::storage
