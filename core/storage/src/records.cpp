/*
 * Converts between enum values and the words stored for them, and turns result rows into task,
 * history and media records. The word tables serve both directions, with the enum's number as the
 * index. The row readers fetch columns by number, so each SELECT that feeds one must list its
 * columns in that reader's order. The first column that can't be read ends the reader with its
 * error, and no partly filled record gets out.
 */
#include "kestova/storage/records.hpp"

#include <array>

#include "try.hpp"

namespace kestova::storage {
namespace {

// A word's place must equal its enumerator's number, so enum and table have to change together.
// Stored rows hold the word itself: after renaming one, read_enum reports older rows as corrupted.
constexpr std::array<std::string_view, 2> kKinds = {"video", "audio"};
constexpr std::array<std::string_view, 9> kStates = {"queued",     "analyzing", "waiting", "downloading", "paused",
                                                     "processing", "completed", "failed",  "canceled"};
// These words also end kStates, but at other places: "completed" is 0 here and 6 there. A status
// and a state therefore can't be cast into each other and have to go through their text.
constexpr std::array<std::string_view, 3> kStatuses = {"completed", "failed", "canceled"};

// Compares exactly, case included: with kKinds "audio" gives the value 1 and "Audio" gives
// nullopt.
template <class E, std::size_t N>
std::optional<E> parse(const std::array<std::string_view, N>& words, std::string_view t) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == t) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Fails in two ways: a NULL or non-text cell passes on the error from text(), and a word missing
// from the table becomes a corrupted error that carries the column's name.
template <class E, std::size_t N>
StorageResult<E> read_enum(const Statement& row, int col, const std::array<std::string_view, N>& words,
                           const char* column) {
    auto t = row.text(col);
    if (!t) return storage_fail(std::move(t.error()));
    auto v = parse<E>(words, *t);
    if (!v) return storage_fail(StorageError::corrupted(column));
    return *v;
}

}  // namespace

// The value is used as an index with no range check, so it must be a declared enumerator. The
// returned view points at a literal and stays valid for the whole run.
std::string_view media_kind_text(MediaKind k) { return kKinds[static_cast<std::size_t>(k)]; }
std::string_view task_state_text(TaskState s) { return kStates[static_cast<std::size_t>(s)]; }
std::string_view history_status_text(HistoryStatus s) { return kStatuses[static_cast<std::size_t>(s)]; }
std::optional<MediaKind> parse_media_kind(std::string_view t) { return parse<MediaKind>(kKinds, t); }
std::optional<TaskState> parse_task_state(std::string_view t) { return parse<TaskState>(kStates, t); }
std::optional<HistoryStatus> parse_history_status(std::string_view t) { return parse<HistoryStatus>(kStatuses, t); }

// Turns a list such as "id, path" into "m.id, m.path" for queries that join media under the alias
// m. It is built on the first call, and C++ makes that first call thread-safe.
const std::string& media_columns_prefixed() {
    // Never destroyed: worker threads may still read it while exit() runs.
    static const std::string& list = *new std::string([] {
        std::string out;
        std::string_view rest = kMediaColumns;
        while (!rest.empty()) {
            // The separator is exactly a comma and one space; names parted in another way would
            // stay one piece and share a single prefix.
            auto cut = rest.find(", ");
            if (!out.empty()) out += ", ";
            out += "m.";
            out += rest.substr(0, cut);
            // After the last name find gives npos: substr above has then taken all that was left,
            // and the empty view ends the loop.
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 2);
        }
        return out;
    }());
    return list;
}

// Expects 24 columns, 0 to 23. Kind and state are read ahead of their turn, so an unknown word in
// either is reported before a fault in another column. Columns read with an opt_ method may be
// NULL; a NULL in the others fails the row.
StorageResult<TaskRecord> read_task_row(const Statement& r) {
    TaskRecord t;
    KV_TRY_ASSIGN(t.kind, (read_enum<MediaKind>(r, 4, kKinds, "tasks.kind")));
    KV_TRY_ASSIGN(t.state, (read_enum<TaskState>(r, 8, kStates, "tasks.state")));
    KV_TRY_ASSIGN(t.id, r.text(0));
    KV_TRY_ASSIGN(t.url, r.text(1));
    KV_TRY_ASSIGN(t.source_host, r.text(2));
    KV_TRY_ASSIGN(t.title, r.text(3));
    KV_TRY_ASSIGN(t.engine, r.text(5));
    KV_TRY_ASSIGN(t.format_id, r.opt_text(6));
    KV_TRY_ASSIGN(t.format_label, r.text(7));
    KV_TRY_ASSIGN(t.position, r.integer(9));
    KV_TRY_ASSIGN(t.dest_dir, r.text(10));
    KV_TRY_ASSIGN(t.file_name, r.text(11));
    KV_TRY_ASSIGN(t.part_path, r.opt_text(12));
    KV_TRY_ASSIGN(t.final_path, r.opt_text(13));
    KV_TRY_ASSIGN(t.total_bytes, r.opt_count(14));
    KV_TRY_ASSIGN(t.downloaded_bytes, r.count(15));
    KV_TRY_ASSIGN(t.supports_resume, r.flag(16));
    KV_TRY_ASSIGN(int64_t attempts, r.integer(17));
    // Clamps where small_count would fail the row: -3 becomes 0 and 5000000000 becomes 4294967295.
    t.attempts = attempts < 0 ? 0 : attempts > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(attempts);
    KV_TRY_ASSIGN(t.error_code, r.opt_text(18));
    KV_TRY_ASSIGN(t.error_message, r.opt_text(19));
    KV_TRY_ASSIGN(t.created_at, r.integer(20));
    KV_TRY_ASSIGN(t.updated_at, r.integer(21));
    KV_TRY_ASSIGN(t.completed_at, r.opt_integer(22));
    KV_TRY_ASSIGN(t.thumbnail, r.opt_text(23));
    return t;
}

// Expects 12 columns, 0 to 11, with the status in column 7 read first.
StorageResult<HistoryRecord> read_history_row(const Statement& r) {
    HistoryRecord h;
    KV_TRY_ASSIGN(h.status, (read_enum<HistoryStatus>(r, 7, kStatuses, "history.status")));
    KV_TRY_ASSIGN(h.id, r.integer(0));
    KV_TRY_ASSIGN(h.task_id, r.text(1));
    KV_TRY_ASSIGN(h.title, r.text(2));
    KV_TRY_ASSIGN(h.source_host, r.text(3));
    KV_TRY_ASSIGN(h.format_label, r.text(4));
    // NULL stays an empty total, distinct from 0, whereas done_bytes below has to be a number.
    KV_TRY_ASSIGN(h.total_bytes, r.opt_count(5));
    KV_TRY_ASSIGN(h.done_bytes, r.count(6));
    KV_TRY_ASSIGN(h.reason, r.opt_text(8));
    KV_TRY_ASSIGN(h.final_path, r.opt_text(9));
    KV_TRY_ASSIGN(h.finished_at, r.integer(10));
    KV_TRY_ASSIGN(h.url, r.text(11));
    return h;
}

// Expects 33 columns, 0 to 32, in the order that list_playlist_media selects through
// media_columns_prefixed. A new column is best added at the end, since one in the middle shifts
// every number after it.
StorageResult<MediaRecord> read_media_row(const Statement& r) {
    MediaRecord m;
    KV_TRY_ASSIGN(m.kind, (read_enum<MediaKind>(r, 3, kKinds, "media.kind")));
    KV_TRY_ASSIGN(m.id, r.integer(0));
    KV_TRY_ASSIGN(m.path, r.text(1));
    KV_TRY_ASSIGN(m.title, r.text(2));
    KV_TRY_ASSIGN(m.source_host, r.opt_text(4));
    KV_TRY_ASSIGN(m.source_url, r.opt_text(5));
    KV_TRY_ASSIGN(m.task_id, r.opt_text(6));
    KV_TRY_ASSIGN(m.size_bytes, r.count(7));
    KV_TRY_ASSIGN(m.duration_secs, r.opt_real(8));
    // For small_count columns NULL stays empty and a negative number becomes 0, but a value above
    // the 32-bit range fails the whole row.
    KV_TRY_ASSIGN(m.width, r.small_count(9));
    KV_TRY_ASSIGN(m.height, r.small_count(10));
    KV_TRY_ASSIGN(m.video_codec, r.opt_text(11));
    KV_TRY_ASSIGN(m.audio_codec, r.opt_text(12));
    KV_TRY_ASSIGN(m.container, r.opt_text(13));
    KV_TRY_ASSIGN(m.thumbnail, r.opt_text(14));
    KV_TRY_ASSIGN(m.probed, r.flag(15));
    KV_TRY_ASSIGN(m.missing, r.flag(16));
    KV_TRY_ASSIGN(m.added_at, r.integer(17));
    KV_TRY_ASSIGN(m.modified_at, r.integer(18));
    KV_TRY_ASSIGN(m.artist, r.opt_text(19));
    KV_TRY_ASSIGN(m.album, r.opt_text(20));
    KV_TRY_ASSIGN(m.album_artist, r.opt_text(21));
    // Unlike the counts, a negative year is kept as it is.
    KV_TRY_ASSIGN(m.year, r.year(22));
    KV_TRY_ASSIGN(m.genre, r.opt_text(23));
    KV_TRY_ASSIGN(m.track_no, r.small_count(24));
    KV_TRY_ASSIGN(m.disc_no, r.small_count(25));
    KV_TRY_ASSIGN(m.favorite, r.flag(26));
    KV_TRY_ASSIGN(m.cover_custom, r.flag(27));
    KV_TRY_ASSIGN(auto plays, r.small_count(28));
    // A NULL play count reads as 0, so the record holds a plain number here.
    m.play_count = plays.value_or(0);
    KV_TRY_ASSIGN(m.last_played_at, r.opt_integer(29));
    KV_TRY_ASSIGN(m.sample_rate, r.small_count(30));
    KV_TRY_ASSIGN(m.bit_depth, r.small_count(31));
    KV_TRY_ASSIGN(m.bit_rate, r.small_count(32));
    return m;
}

}  // namespace kestova::storage
