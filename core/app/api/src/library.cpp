// The library query calls, on the shared database slot. Each holds the slot's lock from its first
// statement to its last conversion; the reply is built after the lock is released, but for the
// groups' list, which is written from the groups kept with the connection.
#include <kestova/library/indexer.hpp>
#include <kestova/library/library_queries.hpp>

#include "fuzzy_release.hpp"
#include "kestova/app/api/bodies.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<LibraryPage> body(fn::libraryTracks, Text db, Text search, bool favorites, OptText album, OptText artist,
                         Text sort, bool reverse, std::optional<int64_t> added_since, bool never_played, bool hi_res,
                         uint32_t offset, uint32_t limit) {
    library::TracksRequest r;
    r.search = std::move(search);
    r.favorites_only = favorites;
    r.album = std::move(album);
    r.artist = std::move(artist);
    r.sort = std::move(sort);
    r.reverse = reverse;
    r.added_since = added_since;
    r.never_played = never_played;
    r.hi_res = hi_res;
    r.offset = offset;
    r.limit = limit;
    auto page = on_slot(db, [&](storage::Connection& c) { return library::library_tracks(c, r); });
    // A search text may have had the page filled from the fuzzy rows.
    if (!r.search.empty()) release_fuzzy_rows_when_idle(db);
    return page;
}

// Written straight from the kept groups under the slot's lock (which the copy of every group
// into a list took as long before).
Status body(fn::libraryGroups, Writer& reply, Text db, Text grouping) {
    if (auto ok = library::check_grouping(grouping); !ok) return tl::unexpected(std::move(ok.error()));
    auto written = on_slot(db, [&](storage::Connection& c) { return library::write_library_groups(c, grouping, reply); });
    if (!written) return tl::unexpected(std::move(written.error()));
    return {};
}

Result<LibraryGroupChanges> body(fn::libraryGroupChanges, Text db, Text grouping, uint64_t since) {
    if (auto ok = library::check_grouping(grouping); !ok) return tl::unexpected(std::move(ok.error()));
    return on_slot(db, [&](storage::Connection& c) { return library::library_group_changes(c, grouping, since); });
}

Result<LibrarySummary> body(fn::librarySummary, Text db, uint32_t recent) {
    return on_slot(db, [&](storage::Connection& c) { return library::library_summary(c, recent); });
}

Result<std::optional<LibraryItem>> body(fn::libraryItem, Text db, int64_t id) {
    return on_slot(db, [&](storage::Connection& c) { return library::library_item(c, id); });
}

Result<std::optional<LibraryItem>> body(fn::libraryItemByPath, Text db, Text path) {
    return on_slot(db, [&](storage::Connection& c) { return library::library_item_by_path(c, path); });
}

Result<int64_t> body(fn::libraryAddFile, Text db, Text path, Text title, bool video, uint64_t size) {
    auto id = on_slot(db, [&](storage::Connection& c) { return library::library_add_file(c, path, title, video, size); });
    // The new row waits for the indexer's tags and probe: wake it rather than leave the row to
    // the next scan. (After the slot's lock is released: the two locks are never nested.)
    if (id) {
        if (auto lib = library::library_of_indexer()) library::raise_wake(**lib);
    }
    return id;
}

Result<Unit> body(fn::libraryNotePlayed, Text db, int64_t id) {
    return on_slot(db, [&](storage::Connection& c) { return library::library_note_played(c, id); });
}

Result<Unit> body(fn::librarySetFavorite, Text db, int64_t id, bool favorite) {
    return on_slot(db, [&](storage::Connection& c) { return library::library_set_favorite(c, id, favorite); });
}

}  // namespace kestova::app::api
