#include "kestova/storage/media_appends.hpp"

// Debian's SQLite is built with the pre-update hook; its declarations need this switch.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "media_writes.hpp"
#include "try.hpp"

namespace kestova::storage {

struct FileJournal;

// A written media id with the row before the write (none for an insert, or past the rows kept).
using WrittenEntry = std::pair<int64_t, std::shared_ptr<const OldMediaRow>>;

struct MediaAppendWatch::State {
    const MediaWriteTracker* owner = nullptr;
    std::shared_ptr<FileJournal> journal;
    // Guarded by the journal's lock:
    bool reading = false;
    bool spoilt_by_owner = false;   // by a commit of the owning connection
    bool spoilt_by_others = false;  // by anything else
    bool settled = false;           // a read has completed
    int64_t last_id = 0;
    uint64_t others_commits = 0;    // commits of other connections since the last read began
    std::optional<int64_t> schema_version;
    int64_t read_version = 0;  // the data version the last read saw
    uint64_t reads = 0;        // reads completed
    // The rows at or below last_id that commits of other connections wrote since the last read,
    // when they are few (kMaxWrittenRows); more spoil the watch.
    std::vector<WrittenEntry> written_by_others;
};

namespace {
// Past this many rows written by others, reading the result again costs less than reading them.
constexpr std::size_t kMaxWrittenRows = 4096;
// How long a read waits for the end of another connection's commit that has begun (its pages
// being written): far less than reading every row again, which a commit it may or may not see
// would cost.
constexpr std::chrono::milliseconds kCommitWait{200};
}  // namespace

// The watches and the writers of one database file.
struct FileJournal {
    std::mutex mutex;
    std::condition_variable settled;  // in_flight fell to 0
    std::vector<MediaAppendWatch::State*> watches;
    int in_flight = 0;  // commits whose hook ran and whose end the connection has not reported yet

    // Waits, with `lock` on the mutex, a little while for the commits in flight to end.
    void wait_for_commits(std::unique_lock<std::mutex>& lock) {
        settled.wait_for(lock, kCommitWait, [&] { return in_flight == 0; });
    }
};

class MediaWriteTracker {
public:
    explicit MediaWriteTracker(std::shared_ptr<FileJournal> journal) : journal_(std::move(journal)) {}

    const std::shared_ptr<FileJournal>& journal() const { return journal_; }

    // The connection's thread only, as SQLite calls the hooks there.
    void row_written(int64_t id, std::shared_ptr<const OldMediaRow> was = nullptr) {
        settle_commit();
        touched_ = true;
        lowest_ = std::min(lowest_, id);
        if (rows_.size() < kMaxWrittenRows) {
            rows_.emplace_back(id, std::move(was));
        } else {
            too_many_rows_ = true;
        }
    }
    // Whether the rows of this commit are still followed one by one (their old values are kept).
    bool follows_rows() const { return rows_.size() < kMaxWrittenRows && !too_many_rows_; }
    // A row's old values could not be kept: the commit's rows are no longer followed one by one.
    void lose_rows() { too_many_rows_ = true; }
    void committing() {
        std::lock_guard lock(journal_->mutex);
        clear_in_flight();
        for (MediaAppendWatch::State* w : journal_->watches) {
            const bool own = w->owner == this;
            if (!own) ++w->others_commits;
            if (!touched_ || (!w->reading && lowest_ > w->last_id)) continue;
            if (own) {
                w->spoilt_by_owner = true;
            } else if (!note_rows(*w)) {
                w->spoilt_by_others = true;
            }
        }
        if (touched_) ++media_commits_;
        // Until the commit is over, a read that starts may or may not see it.
        if (touched_) {
            in_flight_ = true;
            ++journal_->in_flight;
        }
        forget_rows();
    }
    void rolled_back() {
        forget_rows();
        settle_commit();
    }
    // The commit is over (or the connection went on to other work, so it must be).
    void settle_commit() {
        if (!in_flight_) return;
        std::lock_guard lock(journal_->mutex);
        clear_in_flight();
    }
    // The connection's thread only.
    void send_checkpoints(std::shared_ptr<CheckpointReceiver> receiver) { checkpoints_ = std::move(receiver); }
    // Whether a receiver took the checkpoint over; the connection's thread only.
    bool checkpoint_taken() {
        if (checkpoints_ && checkpoints_->ask()) return true;
        checkpoints_.reset();
        return false;
    }
    // With the journal's lock held.
    void clear_in_flight() {
        if (!in_flight_) return;
        in_flight_ = false;
        if (--journal_->in_flight == 0) journal_->settled.notify_all();
    }

private:
    void forget_rows() {
        touched_ = false;
        lowest_ = std::numeric_limits<int64_t>::max();
        rows_.clear();
        too_many_rows_ = false;
    }
    // Adds the rows of this commit that `w`'s result holds to those written by others; false when
    // they are too many to follow one by one. While a read runs, which may or may not see this
    // commit's rows, every one of them, whatever its id: the result reads them again after.
    // With the journal's lock held.
    bool note_rows(MediaAppendWatch::State& w) const {
        if (too_many_rows_ || w.spoilt_by_others) return false;
        auto& written = w.written_by_others;
        for (const auto& entry : rows_) {
            if (!w.reading && entry.first > w.last_id) continue;
            if (written.size() >= kMaxWrittenRows) {
                written.clear();
                return false;
            }
            written.push_back(entry);
        }
        return true;
    }

    std::shared_ptr<FileJournal> journal_;
    bool touched_ = false;
    int64_t lowest_ = std::numeric_limits<int64_t>::max();
    std::vector<WrittenEntry> rows_;  // the media rows written since the last commit, up to kMaxWrittenRows
    bool too_many_rows_ = false;  // more were written
    bool in_flight_ = false;
    std::shared_ptr<CheckpointReceiver> checkpoints_;

public:
    int64_t media_commits_ = 0;  // commits that wrote a media row
};

namespace {

// One journal per database file (device and inode), while a connection to it is open.
std::shared_ptr<FileJournal> journal_of(sqlite3* db) {
    static auto* mutex = new std::mutex;
    static auto* journals = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FileJournal>>;
    const char* file = sqlite3_db_filename(db, "main");
    struct stat st {};
    if (!file || !*file || ::stat(file, &st) != 0) return std::make_shared<FileJournal>();  // in memory: its own
    std::lock_guard lock(*mutex);
    for (auto it = journals->begin(); it != journals->end();) it = it->second.expired() ? journals->erase(it) : std::next(it);
    auto& slot = (*journals)[{st.st_dev, st.st_ino}];
    auto journal = slot.lock();
    if (!journal) {
        journal = std::make_shared<FileJournal>();
        slot = journal;
    }
    return journal;
}

void on_preupdate(void* ctx, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64 old_id,
                  sqlite3_int64 new_id) {
    if (std::strcmp(table, "media") != 0 || std::strcmp(schema, "main") != 0) return;
    auto* tracker = static_cast<MediaWriteTracker*>(ctx);
    if (op != SQLITE_INSERT) {
        // The row as it was, so that a result kept on another connection can take out what the
        // row gave it (media_appends.hpp: take_rows_as_written_by_others).
        std::shared_ptr<OldMediaRow> was;
        if (tracker->follows_rows()) {
            was = std::make_shared<OldMediaRow>();
            const int columns = sqlite3_preupdate_count(db);
            was->values.reserve(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                sqlite3_value* v = nullptr;
                sqlite3_value* copy = sqlite3_preupdate_old(db, i, &v) == SQLITE_OK ? sqlite3_value_dup(v) : nullptr;
                if (!copy) {
                    was.reset();
                    tracker->lose_rows();
                    break;
                }
                was->values.push_back(copy);
            }
        }
        tracker->row_written(old_id, std::move(was));
    }
    if (op != SQLITE_DELETE && (op == SQLITE_INSERT || new_id != old_id)) tracker->row_written(new_id);
}

int on_commit(void* ctx) {
    static_cast<MediaWriteTracker*>(ctx)->committing();
    return 0;
}

void on_rollback(void* ctx) { static_cast<MediaWriteTracker*>(ctx)->rolled_back(); }

// Called after each commit in write-ahead-log mode. It takes the place of SQLite's own hook, whose
// automatic checkpoint it keeps (at the default of 1000 pages), unless a receiver
// (send_checkpoints) takes those of the main database over.
int on_wal_commit(void* ctx, sqlite3* db, const char* schema, int pages) {
    auto* tracker = static_cast<MediaWriteTracker*>(ctx);
    tracker->settle_commit();
    constexpr int kAutoCheckpointPages = 1000;
    if (pages < kAutoCheckpointPages) return SQLITE_OK;
    if (std::strcmp(schema, "main") == 0 && tracker->checkpoint_taken()) return SQLITE_OK;
    sqlite3_wal_checkpoint(db, schema);
    return SQLITE_OK;
}

}  // namespace

std::shared_ptr<MediaWriteTracker> track_media_writes(sqlite3* db) {
    auto tracker = std::make_shared<MediaWriteTracker>(journal_of(db));
    sqlite3_preupdate_hook(db, on_preupdate, tracker.get());
    sqlite3_commit_hook(db, on_commit, tracker.get());
    sqlite3_rollback_hook(db, on_rollback, tracker.get());
    sqlite3_wal_hook(db, on_wal_commit, tracker.get());
    return tracker;
}

void stop_media_writes(sqlite3* db, MediaWriteTracker& tracker) {
    sqlite3_preupdate_hook(db, nullptr, nullptr);
    sqlite3_commit_hook(db, nullptr, nullptr);
    sqlite3_rollback_hook(db, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db, 1000);
    tracker.settle_commit();
}

void send_checkpoints(MediaWriteTracker& tracker, std::shared_ptr<CheckpointReceiver> receiver) {
    tracker.send_checkpoints(std::move(receiver));
}

int64_t media_commits(const MediaWriteTracker& tracker) { return tracker.media_commits_; }

MediaAppendWatch::MediaAppendWatch() : state_(std::make_shared<State>()) {}

MediaAppendWatch::~MediaAppendWatch() {
    if (!state_->journal) return;
    std::lock_guard lock(state_->journal->mutex);
    auto& list = state_->journal->watches;
    list.erase(std::remove(list.begin(), list.end(), state_.get()), list.end());
}

StorageStatus MediaAppendWatch::read(Connection& c, bool fresh, const std::function<StorageStatus(int64_t)>& read) {
    State& s = *state_;
    MediaWriteTracker* tracker = c.media_writes();
    if (!s.journal && tracker) {
        s.owner = tracker;
        s.journal = tracker->journal();
        std::lock_guard lock(s.journal->mutex);
        s.journal->watches.push_back(&s);
    }
    int64_t from_id = 0;
    if (s.journal) {
        // This thread owns the connection: its own last commit is over.
        tracker->settle_commit();
        std::unique_lock lock(s.journal->mutex);
        s.journal->wait_for_commits(lock);
        if (fresh) {
            s.spoilt_by_owner = s.spoilt_by_others = false;
            s.settled = false;
            s.written_by_others.clear();
        } else {
            from_id = s.last_id;
        }
        s.reading = true;
        s.others_commits = 0;
        if (s.journal->in_flight > 0) s.spoilt_by_others = true;
    }
    struct ReadEnd {
        State& s;
        bool done = false;
        int64_t last_id = 0;
        std::optional<int64_t> schema_version;
        int64_t version = 0;
        ~ReadEnd() {
            if (!s.journal) return;
            std::lock_guard lock(s.journal->mutex);
            s.reading = false;
            if (!done) {
                s.spoilt_by_others = true;
                return;
            }
            if (s.schema_version && schema_version != s.schema_version) s.spoilt_by_others = true;
            s.schema_version = schema_version;
            s.last_id = last_id;
            s.read_version = version;
            ++s.reads;
            s.settled = true;
        }
    } end{s};
    KV_TRY_ASSIGN(auto tx, Transaction::begin(c));
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT (SELECT coalesce(max(id), 0) FROM media), "
                                         "(SELECT schema_version FROM pragma_schema_version), "
                                         "(SELECT data_version FROM pragma_data_version)"));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return storage_fail(StorageError::sqlite({0, "no highest media id"}));
        KV_TRY_ASSIGN(end.last_id, st.integer(0));
        KV_TRY_ASSIGN(end.schema_version, st.opt_integer(1));
        KV_TRY_ASSIGN(end.version, st.integer(2));
    }
    KV_TRY(read(from_id));
    KV_TRY(tx.commit());
    end.done = true;
    return {};
}

bool MediaAppendWatch::intact() const {
    const State& s = *state_;
    if (!s.journal) return false;
    std::lock_guard lock(s.journal->mutex);
    return s.settled && !s.reading && !s.spoilt_by_owner && !s.spoilt_by_others;
}

bool MediaAppendWatch::only_appended(bool data_version_moved) const {
    const State& s = *state_;
    if (!s.journal) return false;
    std::lock_guard lock(s.journal->mutex);
    return s.settled && !s.reading && !s.spoilt_by_owner && !s.spoilt_by_others && s.written_by_others.empty() &&
           (!data_version_moved || s.others_commits > 0);
}

std::optional<std::vector<int64_t>> MediaAppendWatch::take_rows_written_by_others(Connection& c,
                                                                                 bool data_version_moved) {
    auto entries = take_written_entries(c, data_version_moved);
    if (!entries) return std::nullopt;
    std::vector<int64_t> rows;
    rows.reserve(entries->size());
    for (const auto& entry : *entries) rows.push_back(entry.first);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

namespace {

// The media row `id` as `was` held it, read through a statement that selects the old values in
// the order of kMediaColumns (`names`: the table's columns in their order).
StorageResult<MediaRecord> record_of(Connection& c, int64_t id, const OldMediaRow& was,
                                     const std::vector<std::string>& names) {
    if (names.size() != was.values.size())
        return storage_fail(StorageError::sqlite({0, "the media columns changed since the write"}));
    std::string sql = "SELECT ";
    std::vector<std::size_t> order;
    std::string_view rest = kMediaColumns;
    while (!rest.empty()) {
        const auto cut = rest.find(", ");
        const std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 2);
        const auto at = std::find(names.begin(), names.end(), name);
        if (at == names.end()) return storage_fail(StorageError::sqlite({0, "no media column " + std::string(name)}));
        order.push_back(static_cast<std::size_t>(at - names.begin()));
        sql += (order.size() > 1 ? ", ?" : "?") + std::to_string(order.back() + 1);
    }
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    for (const std::size_t at : order) KV_TRY(st.bind_value(static_cast<int>(at) + 1, was.values[at]));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({0, "no old media row"}));
    KV_TRY_ASSIGN(auto record, read_media_row(st));
    record.id = id;
    return record;
}

}  // namespace

std::optional<std::vector<WrittenRow>> MediaAppendWatch::take_rows_as_written_by_others(Connection& c,
                                                                                       bool data_version_moved) {
    auto entries = take_written_entries(c, data_version_moved);
    const auto held = last_id();
    if (!entries || !held) return std::nullopt;
    auto columns = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& names = *columns;
    {
        auto st = c.prepare("SELECT name FROM pragma_table_info('media') ORDER BY cid");
        if (!st) return std::nullopt;
        for (;;) {
            auto row = st->step();
            if (!row) return std::nullopt;
            if (!*row) break;
            auto name = st->text(0);
            if (!name) return std::nullopt;
            names.push_back(std::move(*name));
        }
    }
    std::vector<WrittenRow> out;
    std::unordered_map<int64_t, std::size_t> at;
    for (const auto& [id, was] : *entries) {
        if (id > *held) continue;  // read with the rows added since
        auto [it, fresh] = at.try_emplace(id, out.size());
        if (fresh) out.push_back({id, {}, false, {}, columns});
        WrittenRow& row = out[it->second];
        if (!was) {
            // An insert of this id, or a write past the rows whose old values are kept.
            row.inserted = true;
            continue;
        }
        auto record = record_of(c, id, *was, names);
        if (!record) return std::nullopt;
        row.was.push_back(std::move(*record));
        row.old.push_back(was);
    }
    std::sort(out.begin(), out.end(), [](const WrittenRow& a, const WrittenRow& b) { return a.id < b.id; });
    return out;
}

StorageResult<uint64_t> old_row_matches(Connection& c, const OldMediaRow& old, const std::vector<std::string>& columns,
                                        const std::string& where, const std::function<StorageStatus(Statement&, int)>& bind) {
    if (columns.size() != old.values.size())
        return storage_fail(StorageError::sqlite({0, "the media columns changed since the write"}));
    std::string sql = "SELECT count(*) FROM (SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ", ";
        sql += "?" + std::to_string(i + 1) + " AS \"" + columns[i] + "\"";
    }
    sql += ") AS m WHERE " + where;
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    for (std::size_t i = 0; i < columns.size(); ++i) KV_TRY(st.bind_value(static_cast<int>(i) + 1, old.values[i]));
    KV_TRY(bind(st, static_cast<int>(columns.size())));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return uint64_t{0};
    return st.count(0);
}

std::optional<std::vector<WrittenEntry>> MediaAppendWatch::take_written_entries(Connection& c, bool data_version_moved) {
    State& s = *state_;
    if (!s.journal) return std::nullopt;
    if (MediaWriteTracker* tracker = c.media_writes()) tracker->settle_commit();
    std::unique_lock lock(s.journal->mutex);
    s.journal->wait_for_commits(lock);
    // A commit that is not over yet may not be seen by the reads of its rows.
    if (!s.settled || s.reading || s.spoilt_by_owner || s.spoilt_by_others || s.journal->in_flight > 0 ||
        (data_version_moved && s.others_commits == 0)) {
        return std::nullopt;
    }
    std::vector<WrittenEntry> rows = std::move(s.written_by_others);
    s.written_by_others.clear();
    return rows;
}

bool MediaAppendWatch::only_outside_written(Connection& c, bool data_version_moved,
                                            const std::function<bool(int64_t)>& rereadable, std::vector<int64_t>& reread) {
    if (!only_appended(data_version_moved)) {
        const auto written = take_rows_written_by_others(c, data_version_moved);
        if (!written) return false;
        for (const int64_t id : *written) {
            if (!rereadable(id)) return false;
            reread.push_back(id);
        }
    }
    std::sort(reread.begin(), reread.end());
    reread.erase(std::unique(reread.begin(), reread.end()), reread.end());
    return true;
}

std::optional<int64_t> MediaAppendWatch::last_id() const {
    if (!state_->journal) return std::nullopt;
    std::lock_guard lock(state_->journal->mutex);
    if (!state_->settled || state_->reading) return std::nullopt;
    return state_->last_id;
}

StorageResult<MediaAppendWatch::Follow> MediaAppendWatch::follow_declared(
    Connection& c, const DatabaseStamp& from, const DatabaseStamp& to,
    const std::function<StorageResult<bool>(const std::vector<DeclaredChange>&, int64_t held)>& apply) {
    const auto changes = declared_own_changes(c, from, to);
    if (!changes) return Follow::Watch;
    if (from.data_version == to.data_version && !adds_rows(*changes)) {
        KV_TRY_ASSIGN(const bool applied, apply(*changes, std::numeric_limits<int64_t>::max()));
        if (!applied) return Follow::Again;
        writes_declared();
        return Follow::Done;
    }
    // The rows above the last read were added since: they are read with what was written to them,
    // as they are now.
    const auto held = last_id();
    if (!held) return Follow::Again;
    std::vector<DeclaredChange> older;
    for (const auto& change : *changes) {
        if (change.media_id <= *held) older.push_back(change);
    }
    KV_TRY_ASSIGN(const bool applied, apply(older, *held));
    if (!applied) return Follow::Again;
    writes_declared();
    return Follow::Watch;
}

uint64_t MediaAppendWatch::reads() const {
    if (!state_->journal) return 0;
    std::lock_guard lock(state_->journal->mutex);
    return state_->reads;
}

DatabaseStamp MediaAppendWatch::as_read(DatabaseStamp stamp, uint64_t reads_before) const {
    if (!state_->journal) return stamp;
    std::lock_guard lock(state_->journal->mutex);
    if (state_->reads != reads_before && state_->settled && !state_->reading) stamp.data_version = state_->read_version;
    return stamp;
}

void MediaAppendWatch::writes_declared() {
    if (!state_->journal) return;
    std::lock_guard lock(state_->journal->mutex);
    state_->spoilt_by_owner = false;
}

StorageStatus note_rows_outside(Connection& c, int64_t after_id, const std::vector<int64_t>& counted,
                                std::unordered_set<int64_t>& outside, std::size_t limit) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT id FROM media WHERE id > ?1"));
    KV_TRY(st.bind(1, after_id));
    std::size_t next = 0;
    while (outside.size() < limit) {
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) break;
        KV_TRY_ASSIGN(const int64_t id, st.integer(0));
        while (next < counted.size() && counted[next] < id) ++next;
        if (next == counted.size() || counted[next] != id) outside.insert(id);
    }
    return {};
}

}  // namespace kestova::storage
