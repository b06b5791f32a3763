// The library-wide search: every present row matching the user's text, music, cinema and focus
// material alike, each tagged with the section of the results page it belongs to.
//
// Two passes on one locked connection (the database slot's): the full-text index through the page
// query (words by their beginnings, sorted by title), then, when the index found at most
// kFuzzyFillBelow rows and the page is not full, the fuzzy matcher, whose new rows are appended. A
// video hit carries its cinema record, a spoken-word track its focus kind and program.
// Failures: an error of either pass fails the whole search (no partial list). A fuzzy hit deleted
// by another connection between matching and reading is skipped by the matcher.
#pragma once

#include <cstdint>
#include <string_view>

#include <kestova/api/records.hpp>
#include <kestova/storage/records.hpp>

namespace kestova::library {

inline constexpr uint32_t kSearchMaxHits = 500;
// The fuzzy pass runs when the index matched at most this many rows.
inline constexpr uint64_t kFuzzyFillBelow = 4;

// False when the query holds no letter or digit: such a query finds nothing, and the search
// answers that without opening the database.
bool search_has_terms(std::string_view query);

// One row as a hit: cinema for a video, focus for classified audio, music otherwise.
api::SearchHit search_hit(storage::MediaRecord row);

// At most `limit` hits (0 counts as 1, more than kSearchMaxHits as kSearchMaxHits); total is the
// index's match count plus the fuzzy hits appended.
storage::StorageResult<api::SearchResults> library_search(storage::Connection& c, std::string_view query,
                                                          uint32_t limit);

}  // namespace kestova::library
