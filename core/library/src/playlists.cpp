/*
 * Lists, reads and edits playlists on a connection supplied by the caller, turning storage rows
 * into api types. Adding, removing and moving entries all work the same way: read the ordered
 * media ids, change the list in memory and hand the whole list back to replace_playlist_items.
 * Positions are zero-based indexes into that list. The read and the write are separate calls with
 * no transaction opened around them here, so a caller who needs them as one step must arrange
 * that.
 */
#include <kestova/library/playlists.hpp>

#include <utility>

#include <kestova/library/media_item.hpp>
#include <kestova/storage/database.hpp>

namespace kestova::library {
namespace {

using storage::Connection;
using storage::StorageError;
using storage::storage_fail;

tl::unexpected<StorageError> no_entry() { return storage_fail(StorageError::invalid("no entry at this place")); }

storage::StorageStatus require_changed(storage::StorageResult<int64_t> changed, int64_t id) {
    if (!changed) return storage_fail(std::move(changed.error()));
    // No changed row means that no playlist has this id, which would otherwise pass as success.
    if (*changed == 0) return storage_fail(StorageError::not_found(std::to_string(id)));
    return {};
}

}  // namespace

api::PlaylistInfo to_playlist_info(storage::PlaylistSummary s) {
    api::PlaylistInfo info;
    info.id = s.id;
    info.name = std::move(s.name);
    info.itemCount = s.item_count;
    info.totalDuration = s.total_duration;
    info.covers = std::move(s.covers);
    info.updatedAt = s.updated_at;
    return info;
}

storage::StorageResult<std::vector<api::PlaylistInfo>> playlists_list(Connection& c) {
    auto rows = storage::list_playlists(c);
    if (!rows) return storage_fail(std::move(rows.error()));
    std::vector<api::PlaylistInfo> out;
    out.reserve(rows->size());
    for (auto& row : *rows) out.push_back(to_playlist_info(std::move(row)));
    return out;
}

storage::StorageResult<std::optional<api::PlaylistDetail>> playlist_get(Connection& c, int64_t id) {
    auto info = storage::get_playlist_info(c, id);
    // An unknown playlist is a normal answer, an empty optional; other storage errors are passed
    // on as errors.
    if (!info && info.error().kind() == StorageError::Kind::NotFound) return std::optional<api::PlaylistDetail>();
    if (!info) return storage_fail(std::move(info.error()));
    auto media = storage::list_playlist_media(c, id);
    if (!media) return storage_fail(std::move(media.error()));
    api::PlaylistDetail detail;
    detail.info = to_playlist_info(std::move(*info));
    detail.items = media_records_to_items(std::move(media->second));
    return std::optional<api::PlaylistDetail>(std::move(detail));
}

storage::StorageResult<api::PlaylistInfo> playlist_create(Connection& c, std::string_view name,
                                                          const std::vector<int64_t>& media_ids) {
    auto created = storage::create_playlist(c, name, media_ids);
    if (!created) return storage_fail(std::move(created.error()));
    return to_playlist_info(std::move(*created));
}

storage::StorageStatus playlist_add(Connection& c, int64_t id, const std::vector<int64_t>& media_ids) {
    auto ids = storage::list_playlist_media_ids(c, id);
    if (!ids) return storage_fail(std::move(ids.error()));
    // New entries go to the end in the given order, and ids already in the list are not filtered
    // out.
    ids->insert(ids->end(), media_ids.begin(), media_ids.end());
    return storage::replace_playlist_items(c, id, *ids);
}

storage::StorageStatus playlist_remove(Connection& c, int64_t id, uint32_t position) {
    auto ids = storage::list_playlist_media_ids(c, id);
    if (!ids) return storage_fail(std::move(ids.error()));
    // The position is unsigned, so one comparison is enough; an empty list refuses every position.
    if (position >= ids->size()) return no_entry();
    ids->erase(ids->begin() + position);
    return storage::replace_playlist_items(c, id, *ids);
}

storage::StorageStatus playlist_move(Connection& c, int64_t id, uint32_t from, uint32_t to) {
    auto ids = storage::list_playlist_media_ids(c, id);
    if (!ids) return storage_fail(std::move(ids.error()));
    if (from >= ids->size() || to >= ids->size()) return no_entry();
    const int64_t moved = (*ids)[from];
    ids->erase(ids->begin() + from);
    // The target is the index in the finished list. Moving 0 to 2 in A B C D leaves B C D after
    // the erase and gives B C A D. The last index inserts at the end of the shortened list, which
    // is valid.
    ids->insert(ids->begin() + to, moved);
    return storage::replace_playlist_items(c, id, *ids);
}

storage::StorageStatus playlist_rename(Connection& c, int64_t id, std::string_view name) {
    // The update stores the text returned by the check, not the name as passed in.
    auto clean = storage::check_playlist_name(name);
    if (!clean) return storage_fail(std::move(clean.error()));
    return require_changed(
        c.execute("UPDATE playlists SET name = ?2, updated_at = ?3 WHERE id = ?1", id, *clean, storage::now_millis()),
        id);
}

storage::StorageStatus playlist_delete(Connection& c, int64_t id) {
    return require_changed(c.execute("DELETE FROM playlists WHERE id = ?1", id), id);
}

}  // namespace kestova::library
