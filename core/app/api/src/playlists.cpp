// The playlists calls and the M3U import and export, on the shared database slot. An edit holds
// the slot's lock from the read of the entry list to the end of its write.
#include <kestova/library/m3u.hpp>
#include <kestova/library/playlists.hpp>
#include <kestova/storage/database_slot.hpp>

#include "kestova/app/api/bodies.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<std::vector<PlaylistInfo>> body(fn::playlistsList, Text db) {
    // Without a type argument, on_slot takes its answer type from the lambda's outcome through the
    // `answer` overloads, so this body and the ones below name no type.
    return on_slot(db, [](storage::Connection& c) { return library::playlists_list(c); });
}

Result<std::optional<PlaylistDetail>> body(fn::playlistGet, Text db, int64_t id) {
    // The optional passes through as a value: an empty one is a successful answer, distinct from
    // an error.
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_get(c, id); });
}

Result<PlaylistInfo> body(fn::playlistCreate, Text db, Text name, Ids ids) {
    // Name and first entries go in under one hold of the lock, so no other call on the slot comes
    // between them.
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_create(c, name, ids); });
}

Result<Unit> body(fn::playlistAdd, Text db, int64_t id, Ids ids) {
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_add(c, id, ids); });
}

Result<Unit> body(fn::playlistRemove, Text db, int64_t id, uint32_t position) {
    // The lock is not held since the caller last read the list, so `position` applies to the
    // entries as they stand once the lock is taken.
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_remove(c, id, position); });
}

Result<Unit> body(fn::playlistMove, Text db, int64_t id, uint32_t from, uint32_t to) {
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_move(c, id, from, to); });
}

Result<Unit> body(fn::playlistRename, Text db, int64_t id, Text name) {
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_rename(c, id, name); });
}

Result<Unit> body(fn::playlistDelete, Text db, int64_t id) {
    return on_slot(db, [&](storage::Connection& c) { return library::playlist_delete(c, id); });
}

Result<Unit> body(fn::playlistExportM3U, Text db, int64_t id, Text file) {
    // The export receives the slot itself rather than a connection, so it is not wrapped in
    // on_slot; `answer` only turns its outcome into the reply.
    return answer(library::export_playlist_m3u(storage::database_slot(), db, id, file));
}

Result<ImportReport> body(fn::playlistImportM3U, Text db, Text file) {
    return library::import_playlist_m3u(storage::database_slot(), db, file);
}

}  // namespace kestova::app::api
