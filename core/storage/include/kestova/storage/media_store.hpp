// Operations on single media rows, on the tombstones of removed files and on tag texts.
//
// Every operation runs on a connection its caller owns and has locked (the database slot or the
// indexer's connection) and opens no transaction of its own, except upsert_media, which keeps its
// tombstone removal and its insert together in one savepoint. Single-row updates and deletes
// answer NotFound with the id in decimal when no row changed; database failures are Sqlite.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestova/storage/records.hpp"

namespace kestova::storage {

struct NewMedia {
    std::string path, title;
    MediaKind kind = MediaKind::Video;
    std::optional<std::string> source_host, source_url, task_id;
    uint64_t size_bytes = 0;
};

// What probing a file found, as far as the media row keeps it.
struct ProbeFields {
    std::optional<double> duration_secs;
    std::optional<uint32_t> width, height;
    std::optional<std::string> video_codec, audio_codec, container;
    bool has_video = false;
    std::optional<uint32_t> sample_rate, bit_depth, bit_rate;
};

// The tag texts of one file.
struct TagFields {
    std::optional<std::string> title, artist, album, album_artist, genre, comment, lyrics;
    std::optional<int32_t> year;
    std::optional<uint32_t> track_no, disc_no;
};

struct MediaPresence {
    int64_t id{};
    std::string path;
    bool missing{};
};

// The playback-state key of a media row's resume position.
std::string position_key(int64_t media_id);

StorageResult<MediaRecord> get_media_by_id(Connection& c, int64_t id);
StorageResult<std::optional<MediaRecord>> get_media_by_path(Connection& c, const std::string& path);
// Case-insensitive for ASCII letters; a present row before a missing one, then the lowest id.
StorageResult<std::optional<int64_t>> find_media_id_by_path(Connection& c, const std::string& path);
// Inserts a row for the file, or refreshes size, missing flag, the given source columns and
// modified_at of the row at that exact path; clears the path's tombstone. Answers the stored row.
StorageResult<MediaRecord> upsert_media(Connection& c, const NewMedia& m);
StorageResult<MediaRecord> move_media_path(Connection& c, int64_t id, const std::string& new_path,
                                           const std::string& new_title);
// A row whose cover the user chose keeps its thumbnail; probing may change the kind.
StorageStatus save_probe_result(Connection& c, int64_t id, const ProbeFields& probe,
                                const std::optional<std::string>& thumbnail);
StorageStatus mark_media_probed(Connection& c, int64_t id);
StorageStatus set_media_missing(Connection& c, int64_t id, bool missing);
// Deletes the row (its playlist entries go with it) and its resume position; NotFound after
// removing a stray resume position when no row had the id.
StorageStatus delete_media(Connection& c, int64_t id);
StorageStatus delete_playback_entry(Connection& c, const std::string& key);
StorageResult<std::vector<MediaPresence>> list_media_presence(Connection& c);
StorageResult<std::vector<MediaRecord>> list_missing_media(Connection& c);
StorageResult<std::set<std::string>> load_removed_paths(Connection& c);
StorageStatus forget_removed_path(Connection& c, const std::string& path);
// Points the dropped row's playlist entries at the kept row and passes on its favourite flag.
StorageStatus merge_duplicate_media(Connection& c, int64_t drop_id, int64_t keep_id);

// Trims every text, drops empty ones and cuts them to 500 characters (comment 2000, lyrics
// 20000); keeps year and track 1–9999 and disc 1–999.
TagFields clamp_tag_fields(TagFields tags);

}  // namespace kestova::storage
