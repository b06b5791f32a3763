/*
 * Keeps playlists in SQL: a playlists row holds the name and times, and playlist_items rows link
 * it to media in play order, which is position and then item id. Reads run plain statements on the
 * caller's connection, while the two writing functions work inside savepoints, so a failed step
 * undoes the whole call. Creating a playlist goes through the name check, the count limit, the
 * insert and replace_playlist_items, then reads the summary back through the listing query.
 */
#include "kestova/storage/playlist_store.hpp"

#include <algorithm>

#include "kestova/storage/database.hpp"
#include "kestova/common/text.hpp"
#include "try.hpp"

namespace kestova::storage {

// The LEFT JOINs keep a playlist without items in the list: count(i.id) skips the NULL it joins to
// and gives 0, and coalesce turns the NULL sum into 0. The id in ORDER BY settles equal update
// times, larger id first.
StorageResult<std::vector<PlaylistSummary>> list_playlists(Connection& c) {
    KV_TRY_ASSIGN(auto st,
                  c.prepare("SELECT p.id, p.name, p.updated_at, count(i.id), coalesce(sum(m.duration_secs), 0) "
                            "FROM playlists p LEFT JOIN playlist_items i ON i.playlist_id = p.id "
                            "LEFT JOIN media m ON m.id = i.media_id GROUP BY p.id "
                            "ORDER BY p.updated_at DESC, p.id DESC"));
    KV_TRY_ASSIGN(auto rows, read_all(st, [](const Statement& r) -> StorageResult<PlaylistSummary> {
                      PlaylistSummary p;
                      KV_TRY_ASSIGN(p.id, r.integer(0));
                      KV_TRY_ASSIGN(p.name, r.text(1));
                      KV_TRY_ASSIGN(p.updated_at, r.integer(2));
                      KV_TRY_ASSIGN(auto n, r.count(3));
                      p.item_count = n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
                      // For an empty playlist coalesce yields the integer 0, which real() accepts
                      // as well as a floating value.
                      KV_TRY_ASSIGN(p.total_duration, r.real(4));
                      return p;
                  }));
    // One statement serves every playlist. Items without a thumbnail don't use up the limit of
    // four, so the fifth item can still supply a cover.
    KV_TRY_ASSIGN(auto covers,
                  c.prepare("SELECT m.thumbnail FROM playlist_items i JOIN media m ON m.id = i.media_id "
                            "WHERE i.playlist_id = ?1 AND m.thumbnail IS NOT NULL ORDER BY i.position, i.id LIMIT 4"));
    for (auto& p : rows) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so this comes
        // before the bind.
        covers.reset();
        KV_TRY(covers.bind(1, p.id));
        KV_TRY_ASSIGN(p.covers, read_all(covers, [](const Statement& r) { return r.text(0); }));
    }
    return rows;
}

// Builds the full list and picks one entry, so it costs as much as the listing but fills the
// fields in just the same way.
StorageResult<PlaylistSummary> get_playlist_info(Connection& c, int64_t id) {
    KV_TRY_ASSIGN(auto all, list_playlists(c));
    for (auto& p : all) {
        if (p.id == id) return std::move(p);
    }
    return storage_fail(StorageError::not_found(std::to_string(id)));
}

// The name lookup doubles as the existence check: an unknown id gives not_found, while an existing
// playlist without items gives its name and an empty vector.
StorageResult<std::pair<std::string, std::vector<MediaRecord>>> list_playlist_media(Connection& c, int64_t id) {
    std::string name;
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT name FROM playlists WHERE id = ?1"));
        KV_TRY(st.bind(1, id));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return storage_fail(StorageError::not_found(std::to_string(id)));
        KV_TRY_ASSIGN(name, st.text(0));
    }
    // Both joined tables have an id column, so the media columns need their "m." prefix. Their
    // order must be the one read_media_row expects.
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT " + media_columns_prefixed() +
                                     " FROM playlist_items i JOIN media m ON m.id = i.media_id "
                                     "WHERE i.playlist_id = ?1 ORDER BY i.position, i.id"));
    KV_TRY(st.bind(1, id));
    KV_TRY_ASSIGN(auto rows, read_all(st, read_media_row));
    return std::make_pair(std::move(name), std::move(rows));
}

// Unlike list_playlist_media, this gives an empty list for an unknown playlist.
StorageResult<std::vector<int64_t>> list_playlist_media_ids(Connection& c, int64_t id) {
    KV_TRY_ASSIGN(auto st,
                  c.prepare("SELECT media_id FROM playlist_items WHERE playlist_id = ?1 ORDER BY position, id"));
    KV_TRY(st.bind(1, id));
    return read_all(st, [](const Statement& r) { return r.integer(0); });
}

StorageResult<std::string> check_playlist_name(std::string_view name) {
    // Trimming comes after control characters are dropped, so spaces that stood behind one are
    // trimmed too, and a name with nothing else left counts as empty.
    std::string s(text::trim_white(text::drop_controls(name)));
    if (s.empty()) return storage_fail(StorageError::invalid("a playlist needs a name"));
    // An overlong name is shortened to the limit, not refused.
    return std::string(text::first_scalars(s, kMaxPlaylistName));
}

StorageResult<PlaylistSummary> create_playlist(Connection& c, std::string_view name, const std::vector<int64_t>& ids) {
    KV_TRY_ASSIGN(std::string clean, check_playlist_name(name));
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT count(*) FROM playlists"));
        KV_TRY_ASSIGN(bool row, st.step());
        KV_TRY_ASSIGN(int64_t n, row ? st.integer(0) : StorageResult<int64_t>(0));
        // The new row is not in the count yet, so equality already refuses: at kMaxPlaylists - 1
        // one more fits.
        if (n >= kMaxPlaylists) return storage_fail(StorageError::invalid("too many playlists"));
    }
    KV_TRY_ASSIGN(auto sp, Savepoint::begin(c, "kv_create_playlist"));
    KV_TRY(c.execute("INSERT INTO playlists (name, created_at, updated_at) VALUES (?1, ?2, ?2)", clean, now_millis()));
    // Must be read before the items go in, because their inserts replace the connection's last
    // rowid.
    const int64_t id = c.last_insert_rowid();
    KV_TRY(replace_playlist_items(c, id, ids));
    // Reading back before the release means that a failure here still undoes the new playlist.
    KV_TRY_ASSIGN(auto created, get_playlist_info(c, id));
    KV_TRY(sp.release());
    return created;
}

// An empty list clears the playlist. Whether the playlist exists is learned only from the UPDATE
// at the end.
StorageStatus replace_playlist_items(Connection& c, int64_t id, const std::vector<int64_t>& ids) {
    KV_TRY_ASSIGN(auto sp, Savepoint::begin(c, "kv_playlist_items"));
    KV_TRY(c.execute("DELETE FROM playlist_items WHERE playlist_id = ?1", id));
    // Selecting from media makes an unknown media id insert zero rows instead of a dangling item.
    KV_TRY_ASSIGN(auto ins, c.prepare("INSERT INTO playlist_items (playlist_id, media_id, position) "
                                      "SELECT ?1, id, ?3 FROM media WHERE id = ?2"));
    int64_t position = 0;
    // Ids past the limit are ignored without an error. Unknown ids within it still use up a place.
    const std::size_t n = std::min(ids.size(), kMaxPlaylistItems);
    for (std::size_t k = 0; k < n; ++k) {
        ins.reset();
        KV_TRY(ins.bind_all(id, ids[k], position));
        KV_TRY_ASSIGN(int64_t added, ins.execute());
        // Moves on only when a row went in, which keeps positions free of gaps: for ids 7, 99, 8
        // with 99 unknown, 7 gets 0 and 8 gets 1.
        position += added;
    }
    // SQLite counts a matched row even if its value stays the same, so 0 means that there is no
    // such playlist. The new time also moves the playlist up in list_playlists.
    KV_TRY_ASSIGN(int64_t touched, c.execute("UPDATE playlists SET updated_at = ?2 WHERE id = ?1", id, now_millis()));
    if (touched == 0) return storage_fail(StorageError::not_found(std::to_string(id)));  // rolled back
    return sp.release();
}

}  // namespace kestova::storage
