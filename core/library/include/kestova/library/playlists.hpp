// The user's playlists as the screens edit them: list, read, create, add, remove, move, rename and
// delete. An entry is known to the screens by its position, the zero-based index in entry order;
// every edit reads the playlist's media ids, edits that list and writes it back whole (so
// positions stay 0 … count − 1, ids without a media row are dropped and at most 5000 entries
// are kept), which also makes the playlist the most recently changed one.
//
// Every function runs on the caller's connection, which the caller owns and has locked from the
// read of the entry list to the end of the write (the shared database slot's), so two edits
// through these functions never interleave.
//
// Failures are storage errors: refusals are Invalid ("no entry at this place", "a playlist needs
// a name", "too many playlists"; their text starts "refused: "); a missing playlist is NotFound
// for rename and delete, "none" for get and "no entry at this place" for remove and move; adding
// to a missing playlist stores nothing and fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/storage/playlist_store.hpp>
#include <kestova/storage/sqlite.hpp>

namespace kestova::library {

api::PlaylistInfo to_playlist_info(storage::PlaylistSummary summary);

// Most recently changed first.
storage::StorageResult<std::vector<api::PlaylistInfo>> playlists_list(storage::Connection& c);
// None when no playlist has the id.
storage::StorageResult<std::optional<api::PlaylistDetail>> playlist_get(storage::Connection& c, int64_t id);
// The name is cleaned: control characters dropped, white space trimmed, at most 120 characters.
storage::StorageResult<api::PlaylistInfo> playlist_create(storage::Connection& c, std::string_view name,
                                                          const std::vector<int64_t>& media_ids);
// Appends in order; duplicates stay, ids without a media row are dropped.
storage::StorageStatus playlist_add(storage::Connection& c, int64_t id, const std::vector<int64_t>& media_ids);
storage::StorageStatus playlist_remove(storage::Connection& c, int64_t id, uint32_t position);
// The entry at `from` ends at index `to` of the new list.
storage::StorageStatus playlist_move(storage::Connection& c, int64_t id, uint32_t from, uint32_t to);
storage::StorageStatus playlist_rename(storage::Connection& c, int64_t id, std::string_view name);
// The entries go with the playlist.
storage::StorageStatus playlist_delete(storage::Connection& c, int64_t id);

}  // namespace kestova::library
