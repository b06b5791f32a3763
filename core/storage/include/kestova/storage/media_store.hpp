// Operations on single media rows, on the tombstones of removed files and on tag texts.
//
// Every operation runs on a connection its caller owns and has locked (the database slot or the
// indexer's connection) and opens no transaction of its own, except upsert_media,
// upsert_media_batch and upsert_media_bulk, which keep their tombstone removal and their insert together in one
// savepoint. Single-row updates and deletes
// answer NotFound with the id in decimal when no row changed; database failures are Sqlite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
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

// The editable tags of one media row, as its file and the UI hold them. Texts are UTF-8.
struct TagFields {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> album_artist;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    std::optional<uint32_t> track_number;
    std::optional<uint32_t> disc_number;
    std::optional<std::string> comment;
    std::optional<std::string> lyrics;

    bool operator==(const TagFields&) const = default;
    bool empty() const noexcept;  // every field absent
};

inline constexpr std::size_t kTagTextCap = 500;  // title, artist, album, album artist, genre
inline constexpr std::size_t kCommentCap = 2000;
inline constexpr std::size_t kLyricsCap = 20000;

struct MediaPresence {
    int64_t id{};
    std::string path;
    bool missing{};
    uint64_t size_bytes{};
    int64_t modified_at{};  // milliseconds since 1970
};

// The playback-state key of a media row's resume position.
std::string position_key(int64_t media_id);

StorageResult<MediaRecord> get_media_by_id(Connection& c, int64_t id);
StorageResult<std::optional<MediaRecord>> get_media_by_path(Connection& c, const std::string& path);
// The row at exactly this path; else the one row whose path equals it without regard to the case
// of ASCII letters. Nothing when no row matches, or when several match only without case.
StorageResult<std::optional<int64_t>> find_media_id_by_path(Connection& c, const std::string& path);
// Inserts a row for the file, or refreshes size, missing flag, the given source columns and
// modified_at of the row at that exact path; clears the path's tombstone. Answers the stored row.
StorageResult<MediaRecord> upsert_media(Connection& c, const NewMedia& m);
// upsert_media for many rows at once, in multi-row statements (of up to 256 rows): the rows are
// stored as upsert_media would store them one after the other, in that order and with one time
// stamp, and their tombstones go with them; on failure none of them is stored. The full-text
// index then flushes once per statement instead of once per row.
StorageStatus upsert_media_batch(Connection& c, std::span<const NewMedia> rows);
// upsert_media_batch for a bulk load: the full-text rows of the inserted rows are written by one
// statement after them, in place of the insert trigger's run for each row (and the full-text
// index's flush after each statement). The trigger is dropped and made again inside the call's
// savepoint, so that no other connection ever sees the table without it; on failure nothing of
// the call remains. The stored rows and the full-text index end as upsert_media_batch leaves them.
StorageStatus upsert_media_bulk(Connection& c, std::span<const NewMedia> rows);
StorageResult<MediaRecord> move_media_path(Connection& c, int64_t id, const std::string& new_path,
                                           const std::string& new_title);
// A row whose cover the user chose keeps its thumbnail; probing may change the kind.
StorageStatus save_probe_result(Connection& c, int64_t id, const ProbeFields& probe,
                                const std::optional<std::string>& thumbnail);
StorageStatus mark_media_probed(Connection& c, int64_t id);
StorageStatus set_media_missing(Connection& c, int64_t id, bool missing);
// The missing flag of every listed row, in statements of many rows; ids without a row are passed
// over (the caller read them under its lock).
StorageStatus set_media_missing_batch(Connection& c, std::span<const int64_t> ids, bool missing);
// Marks the row's tags unread (the indexer reads them again) and stores the file's size and
// `modified_at`: the file changed since its row was written. NotFound when no row has the id.
StorageStatus mark_media_changed(Connection& c, int64_t id, uint64_t size_bytes, int64_t modified_at);
// Deletes the row (its playlist entries go with it) and its resume position; NotFound after
// removing a stray resume position when no row had the id.
StorageStatus delete_media(Connection& c, int64_t id);
StorageStatus delete_playback_entry(Connection& c, const std::string& key);
// Every row's id, path, missing flag, size and modified_at, in table order.
StorageResult<std::vector<MediaPresence>> list_media_presence(Connection& c);
// The same for the rows whose path text begins with `prefix`, byte for byte (an index range).
StorageResult<std::vector<MediaPresence>> list_media_presence_under(Connection& c, std::string_view prefix);
// The same for the listed ids (ids without a row give nothing).
StorageResult<std::vector<MediaPresence>> list_media_presence_of(Connection& c, std::span<const int64_t> ids);
// Calls `visit(id, path)` for every row not marked missing, in table order, without copying the
// paths (a view lives until `visit` returns). A path that is not UTF-8 fails the call, as it
// fails list_media_presence.
StorageStatus visit_present_media(Connection& c, const std::function<void(int64_t id, std::string_view path)>& visit);
// The same for the rows whose path text begins with `prefix`, byte for byte (an index range).
StorageStatus visit_present_media_under(Connection& c, std::string_view prefix,
                                        const std::function<void(int64_t id, std::string_view path)>& visit);
StorageResult<std::vector<MediaRecord>> list_missing_media(Connection& c);
StorageResult<std::set<std::string>> load_removed_paths(Connection& c);
StorageStatus forget_removed_path(Connection& c, const std::string& path);
// Points the dropped row's playlist entries at the kept row and passes on its favourite flag.
StorageStatus merge_duplicate_media(Connection& c, int64_t drop_id, int64_t keep_id);

// The caps applied before tags are stored or written: texts trimmed of Unicode white space,
// empty ones dropped, longer ones cut to their first kTagTextCap characters (comment kCommentCap,
// lyrics kLyricsCap; an invalid byte counts as one character); year kept from 1 to 9999, track
// number from 1 to 9999, disc number from 1 to 999.
TagFields clamp_tag_fields(TagFields tags);

}  // namespace kestova::storage
