// The hooks behind MediaAppendWatch (media_appends.hpp): each connection that Connection::open
// makes reports its writes to media rows and its commits to the journal of its database file.
#pragma once

#include <memory>

struct sqlite3;

namespace kestova::storage {

class MediaWriteTracker;

// Installs the connection's hooks (pre-update, commit, rollback, write-ahead log) and answers
// their state, which must live until stop_media_writes removes them again.
std::shared_ptr<MediaWriteTracker> track_media_writes(sqlite3* db);
void stop_media_writes(sqlite3* db, MediaWriteTracker& tracker);

}  // namespace kestova::storage
