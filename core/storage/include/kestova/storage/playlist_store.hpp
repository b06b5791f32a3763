// Playlists and their ordered entries.
//
// Runs on the caller's locked connection (the database slot's). Entry order is position, then
// entry id; every write leaves positions 0, 1, 2 … without gaps. A missing playlist is NotFound
// with its id in decimal; refusals are Invalid; database failures are Sqlite. Each write is one
// savepoint (a transaction of its own, or nested in the caller's): it stores all of its rows or,
// on any failure, none of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kestova/storage/records.hpp"

namespace kestova::storage {

inline constexpr int64_t kMaxPlaylists = 1000;
inline constexpr std::size_t kMaxPlaylistItems = 5000;
inline constexpr std::size_t kMaxPlaylistName = 120;

struct PlaylistSummary {
    int64_t id{};
    std::string name;
    uint32_t item_count{};
    double total_duration{};          // seconds; entries without a duration count 0
    std::vector<std::string> covers;  // at most four thumbnails, in entry order
    int64_t updated_at{};
};

// Most recently changed first.
StorageResult<std::vector<PlaylistSummary>> list_playlists(Connection& c);
StorageResult<PlaylistSummary> get_playlist_info(Connection& c, int64_t id);
// The playlist's name and its media rows in entry order (a row listed twice comes twice).
StorageResult<std::pair<std::string, std::vector<MediaRecord>>> list_playlist_media(Connection& c, int64_t id);
// Empty when the playlist is absent.
StorageResult<std::vector<int64_t>> list_playlist_media_ids(Connection& c, int64_t id);
// Control characters removed, trimmed, cut to 120 characters; Invalid when nothing is left.
StorageResult<std::string> check_playlist_name(std::string_view name);
// The playlist row, its entries (as replace_playlist_items stores them) and the summary read back
// in one savepoint: a failure at any step, a full disk at the commit included, leaves no playlist.
StorageResult<PlaylistSummary> create_playlist(Connection& c, std::string_view name, const std::vector<int64_t>& ids);
// Replaces all entries with the first 5000 ids that have a media row.
StorageStatus replace_playlist_items(Connection& c, int64_t id, const std::vector<int64_t>& ids);

}  // namespace kestova::storage
