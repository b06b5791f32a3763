// Which media rows the connections of this process wrote since a result was read, so that a
// result kept with a connection (the groups, the artist folders) can take in the rows added since
// instead of being read again from every row.
//
// Every connection that Connection::open makes reports, per database file, each write to a media
// row (SQLite's pre-update hook: inserts, updates and deletes, those of conflict resolution
// included) and each commit. A MediaAppendWatch kept beside a result knows the highest media id
// the result read. The watch is spoilt when a commit of any connection of the file touched a row
// at or below that id, or when the schema changed. Media
// ids are AUTOINCREMENT, so a new row's id lies above every id used before; while the watch is
// unspoilt, the present rows above its id, read now, are exactly what the result lacks, including
// what was written to them since they were inserted.
//
// A commit of another connection while the result is read (which the read may or may not see)
// notes every row it wrote, whatever its id, as written by others (below), unless they are too
// many: a result that can read single rows again reads them once more.
//
// A commit of another connection that wrote only a few rows at or below the watch's id (a tag
// edit, a removal, a play on the indexer's connection) does not spoil the watch: their ids are
// kept with it, and a result that can read single rows again takes them (take_rows_written_by_others)
// and reads those rows as they are now. A result that cannot still sees the watch spoilt
// (only_appended answers no while such rows wait).
//
// Writers outside this process are not seen by the hooks: a change of the data version with no
// commit of another connection of this process since the result was read is taken for one (the
// watch answers no); one that lands together with such a commit is not told apart. The
// application is the only writer of its database (one instance runs at a time).
//
// A read waits a little while (a fifth of a second at most) for the end of another connection's
// commit that has begun, rather than take for spoilt what it may or may not see.
//
// The end of a commit is reported by the connection's write-ahead-log hook, which also runs the
// automatic checkpoint in SQLite's place; "PRAGMA wal_autocheckpoint" would take the hook over, and
// the watches of the file would then be spoilt by the commits of other connections (results are
// read again, never kept wrong).
//
// Threads: a watch is used on its connection's thread, under that connection's lock; the hooks run
// on the writers' threads and share one lock per database file with the watches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

struct OldMediaRow;

// A row that commits of other connections wrote, with what it was before each of those writes.
struct WrittenRow {
    int64_t id = 0;
    // The row before each write, oldest first (a write may have changed it again in the same commit).
    std::vector<MediaRecord> was;
    // Some write inserted the row (or came past the rows whose old values are kept): what it was
    // before that write is not known.
    bool inserted = false;
    // The same rows as SQLite held them (was[i] is old[i] read as a record, which reads a negative
    // count as none), with the table's column names in their order: see old_row_matches.
    std::vector<std::shared_ptr<const OldMediaRow>> old;
    std::shared_ptr<const std::vector<std::string>> columns;
};

// The number of rows (0 or 1) that `where`, written against "media m" with `values` bound to its
// anonymous parameters, selects from the one row `old` (of a WrittenRow with those `columns`).
StorageResult<uint64_t> old_row_matches(Connection& c, const OldMediaRow& old, const std::vector<std::string>& columns,
                                        const std::string& where, const std::function<StorageStatus(Statement&, int after)>& bind);

class MediaAppendWatch {
public:
    MediaAppendWatch();
    ~MediaAppendWatch();
    MediaAppendWatch(const MediaAppendWatch&) = delete;
    MediaAppendWatch& operator=(const MediaAppendWatch&) = delete;

    // Runs `read(from_id)` in one read transaction of `c` and follows it: with `fresh`, the result
    // is read anew and `from_id` is 0 (the watch forgets what spoilt it before); otherwise the rows
    // above the watch's id are read into the kept result and `from_id` is that id. Afterwards the
    // watch's id is the highest media id of that transaction. The first call ties the watch to
    // c's connection, whose own writes the watch tells apart (see writes_declared); every call
    // passes the same connection. `c` must not be inside a transaction.
    StorageStatus read(Connection& c, bool fresh, const std::function<StorageStatus(int64_t from_id)>& read);

    // Whether the kept result lacks nothing but the rows above the watch's id: nothing spoilt the
    // watch since its last read, and a change of the data version since then (`data_version_moved`)
    // is borne out by a commit of another connection of this process. False before the first read.
    bool only_appended(bool data_version_moved) const;

    // After a read: whether the result it read can be kept, as only_appended(false) tells, or
    // with some rows that other connections wrote while it ran (or since), which the result reads
    // again before its next answer (take_rows_written_by_others).
    bool intact() const;

    // The ids, ascending, of the rows at or below the watch's id that commits of other connections
    // of this process wrote (updated or deleted) since the last read, which the watch then
    // forgets: read them again, as they are now, together with the rows above the watch's id
    // (read), and the kept result lacks nothing. None when that is not enough: what only_appended
    // would refuse for other reasons, more rows than the watch follows one by one, or a commit
    // whose end has not been reported yet (its rows might be read as they were before it). The
    // connection's thread, before read; `c` is the watch's connection.
    std::optional<std::vector<int64_t>> take_rows_written_by_others(Connection& c, bool data_version_moved);

    // take_rows_written_by_others with each row as it was before each of those writes (their
    // writers' pre-update hooks keep the old values), by ascending id: a result that knows where
    // a row counted from its columns (the groups, the artist folders) takes its part out through
    // them. Rows a read may or may not have seen as it ran come too, with what they were before
    // the writes it could see, except those above the watch's id, which come with the rows added
    // since. None as take_rows_written_by_others, or when an old row cannot be read back.
    std::optional<std::vector<WrittenRow>> take_rows_as_written_by_others(Connection& c, bool data_version_moved);

    // For a result that can read again alone the rows `rereadable` answers yes for (those it holds
    // no part of, or whose part it can take out): whether what only_appended refuses (with
    // `data_version_moved`) is only other connections' writes to such rows, whose ids are then
    // added to `reread` (ascending, each once, with the ids it held) to be read again as they
    // are now. The connection's thread, before read.
    bool only_outside_written(Connection& c, bool data_version_moved, const std::function<bool(int64_t)>& rereadable,
                              std::vector<int64_t>& reread);

    // The owning connection's writes since the last read were all declared changes, applied to the
    // kept result by its owner (see database_stamp.hpp): they no longer spoil the watch.
    void writes_declared();

    // The highest media id of the last read; none before the first read has completed.
    std::optional<int64_t> last_id() const;

    // The reads completed so far.
    uint64_t reads() const;
    // `stamp`, read before the result was brought up to date, with the data version its last
    // read saw when a read completed since `reads_before` (reads()): a commit of another connection
    // between the stamp and that read is part of the result then, not a change after it (which
    // only_appended would take for a writer outside the process, with no commit seen since the
    // read began).
    DatabaseStamp as_read(DatabaseStamp stamp, uint64_t reads_before) const;

    // How a kept result read under stamp `from` follows the database to stamp `to` (see
    // follow_declared).
    enum class Follow {
        Done,   // the declared changes were applied and nothing else happened
        Watch,  // what else happened is for the watch: the rows added since, the rows others wrote
        Again,  // the result must be read again
    };
    // Brings the kept result through the writes the watch's connection declared between `from`
    // and `to` (declared_own_changes). `apply` is given those of rows the result already holds
    // (every one, when none added a row) with the highest id it holds, and answers whether it
    // could apply them; what it reads again it reads from the rows up to that id. Done when they
    // were all there was; Watch when rows were added or other connections committed since, or
    // some write of the connection was not declared (the watch then tells whether it touched the
    // rows held); Again when the declared changes could not be applied.
    StorageResult<Follow> follow_declared(
        Connection& c, const DatabaseStamp& from, const DatabaseStamp& to,
        const std::function<StorageResult<bool>(const std::vector<DeclaredChange>&, int64_t held)>& apply);

private:
    std::optional<std::vector<std::pair<int64_t, std::shared_ptr<const OldMediaRow>>>> take_written_entries(
        Connection& c, bool data_version_moved);
    friend struct FileJournal;
    friend class MediaWriteTracker;
    struct State;
    std::shared_ptr<State> state_;
};

// Adds to `outside`, while it holds fewer than `limit` ids, the ids of the rows above `after_id`
// that are not among `counted` (ascending): of the rows a kept result read above that id, those
// it holds no part of. Inside the result's read.
StorageStatus note_rows_outside(Connection& c, int64_t after_id, const std::vector<int64_t>& counted,
                                std::unordered_set<int64_t>& outside, std::size_t limit);

}  // namespace kestova::storage
