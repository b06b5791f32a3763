// The library-wide search, on the shared database slot (its lock held from the index query to
// the last conversion, the fuzzy pass included).
#include <kestova/library/library_search.hpp>
#include <kestova/storage/database_slot.hpp>

#include "fuzzy_release.hpp"
#include "kestova/app/api/bodies.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<SearchResults> body(fn::librarySearch, Text db, Text query, uint32_t limit) {
    // A query without a letter or digit finds nothing; the database is not even opened.
    if (!library::search_has_terms(query)) return SearchResults{};
    auto results =
        on_slot<SearchResults>(db, [&](storage::Connection& c) { return library::library_search(c, query, limit); });
    release_fuzzy_rows_when_idle(db);
    return results;
}

}  // namespace kestova::app::api
