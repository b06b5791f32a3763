// The hooks behind MediaAppendWatch (media_appends.hpp): each connection that Connection::open
// makes reports its writes to media rows and its commits to the journal of its database file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace kestova::storage {

class MediaWriteTracker;

// A media row's columns, in the table's order, as a writer's pre-update hook saw them before its
// update or delete of the row.
struct OldMediaRow {
    std::vector<sqlite3_value*> values;
    OldMediaRow() = default;
    OldMediaRow(const OldMediaRow&) = delete;
    OldMediaRow& operator=(const OldMediaRow&) = delete;
    ~OldMediaRow() {
        for (sqlite3_value* v : values) sqlite3_value_free(v);
    }
};

// What takes over the automatic checkpoints of a connection (wal_checkpoints.hpp). `ask()` runs in
// the commit that leaves the log at the checkpoint size; false means the receiver no longer takes
// them: the commit then checkpoints in place and the connection forgets the receiver.
class CheckpointReceiver {
public:
    virtual ~CheckpointReceiver() = default;
    virtual bool ask() = 0;
};

// Installs the connection's hooks (pre-update, commit, rollback, write-ahead log) and answers
// their state, which must live until stop_media_writes removes them again.
std::shared_ptr<MediaWriteTracker> track_media_writes(sqlite3* db);
void stop_media_writes(sqlite3* db, MediaWriteTracker& tracker);
// Sends the tracker's connection's checkpoints of its main database to `receiver` until it refuses
// one. The connection's thread only.
void send_checkpoints(MediaWriteTracker& tracker, std::shared_ptr<CheckpointReceiver> receiver);
// The number of the tracker's connection's commits that wrote a media row. The connection's thread.
int64_t media_commits(const MediaWriteTracker& tracker);

}  // namespace kestova::storage
