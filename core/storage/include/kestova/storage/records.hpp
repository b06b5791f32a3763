// The row records of the tasks, history and media tables, their column lists and readers.
//
// Every query that produces a record selects exactly its column list, in that order; the readers
// take columns by position from the current row of a running statement. Reading never writes.
// Failures: an enumeration text outside its word list is Corrupted naming the column (read first,
// so it wins over other bad columns); any other unreadable value is Sqlite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

enum class MediaKind { Video, Audio };
enum class TaskState { Queued, Analyzing, Waiting, Downloading, Paused, Processing, Completed, Failed, Canceled };
enum class HistoryStatus { Completed, Failed, Canceled };

std::string_view media_kind_text(MediaKind k);
std::string_view task_state_text(TaskState s);
std::string_view history_status_text(HistoryStatus s);
std::optional<MediaKind> parse_media_kind(std::string_view t);
std::optional<TaskState> parse_task_state(std::string_view t);
std::optional<HistoryStatus> parse_history_status(std::string_view t);

inline constexpr std::string_view kTaskColumns =
    "id, url, source_host, title, kind, engine, format_id, format_label, state, position, dest_dir, "
    "file_name, part_path, final_path, total_bytes, downloaded_bytes, supports_resume, attempts, "
    "error_code, error_message, created_at, updated_at, completed_at, thumbnail";
inline constexpr std::string_view kHistoryColumns =
    "id, task_id, title, source_host, format_label, total_bytes, done_bytes, status, reason, final_path, "
    "finished_at, url";
inline constexpr std::string_view kMediaColumns =
    "id, path, title, kind, source_host, source_url, task_id, size_bytes, duration_secs, width, height, "
    "video_codec, audio_codec, container, thumbnail, probed, missing, added_at, modified_at, artist, album, "
    "album_artist, year, genre, track_no, disc_no, favorite, cover_custom, play_count, last_played_at, "
    "sample_rate, bit_depth, bit_rate";
// kMediaColumns with every name prefixed "m.", for queries that join other tables.
const std::string& media_columns_prefixed();

struct TaskRecord {
    std::string id, url, source_host, title;
    MediaKind kind{};
    std::string engine;
    std::optional<std::string> format_id;
    std::string format_label;
    TaskState state{};
    int64_t position{};
    std::string dest_dir, file_name;
    std::optional<std::string> part_path, final_path;
    std::optional<uint64_t> total_bytes;
    uint64_t downloaded_bytes{};
    bool supports_resume{};
    uint32_t attempts{};
    std::optional<std::string> error_code, error_message;
    int64_t created_at{}, updated_at{};
    std::optional<int64_t> completed_at;
    std::optional<std::string> thumbnail;
};

struct HistoryRecord {
    int64_t id{};
    std::string task_id, title, source_host, format_label;
    std::optional<uint64_t> total_bytes;
    uint64_t done_bytes{};
    HistoryStatus status{};
    std::optional<std::string> reason, final_path;
    int64_t finished_at{};
    std::string url;
};

struct MediaRecord {
    int64_t id{};
    std::string path, title;
    MediaKind kind{};
    std::optional<std::string> source_host, source_url, task_id;
    uint64_t size_bytes{};
    std::optional<double> duration_secs;
    std::optional<uint32_t> width, height;
    std::optional<std::string> video_codec, audio_codec, container, thumbnail;
    bool probed{}, missing{};
    int64_t added_at{}, modified_at{};
    std::optional<std::string> artist, album, album_artist;
    std::optional<int32_t> year;
    std::optional<std::string> genre;
    std::optional<uint32_t> track_no, disc_no;
    bool favorite{}, cover_custom{};
    uint32_t play_count{};
    std::optional<int64_t> last_played_at;
    std::optional<uint32_t> sample_rate, bit_depth, bit_rate;
};

StorageResult<TaskRecord> read_task_row(const Statement& row);
StorageResult<HistoryRecord> read_history_row(const Statement& row);
StorageResult<MediaRecord> read_media_row(const Statement& row);

// Steps `st` to its end and maps every row with `read`; the first failing row fails the whole list.
template <class Reader>
auto read_all(Statement& st, Reader read) -> StorageResult<std::vector<typename decltype(read(st))::value_type>> {
    std::vector<typename decltype(read(st))::value_type> out;
    for (;;) {
        auto row = st.step();
        if (!row) return storage_fail(std::move(row.error()));
        if (!*row) return out;
        auto rec = read(st);
        if (!rec) return storage_fail(std::move(rec.error()));
        out.push_back(std::move(*rec));
    }
}

}  // namespace kestova::storage
