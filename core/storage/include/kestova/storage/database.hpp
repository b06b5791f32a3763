// Opening the database and bringing its schema to the newest version.
//
// Every owner of a connection (the shared database slot, the indexer, the short-lived connection
// of the start-up check) opens it with open_database: read-write, created when missing, journal in
// write-ahead-log mode, synchronous NORMAL, foreign keys on, a busy timeout of 5000 ms, then all
// pending migration steps in one transaction. A connection is used by one thread at a time under
// its owner's lock.
//
// After the migrations, the secondary indexes of the library queries are added when missing (no
// part of the schema version); when they cannot be written, the connection opens without them.
//
// Failures: an open or pragma failure is kind Sqlite; a migration failure (including a schema
// newer than this build) is kind Migration, after which the file keeps its old schema and version.
// The connection is closed before an error is returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/sqlite.hpp"
#include "kestova/storage/storage_error.hpp"

namespace kestova::storage {

inline constexpr int kBusyTimeoutMs = 5000;

// One migration step: the SQL batch that brings the schema from version `version - 1` to `version`.
struct Migration {
    int64_t version;
    std::string_view sql;
};

// The ten steps in order; the newest schema version is their number.
const std::vector<Migration>& build_migrations();
inline constexpr int64_t kNewestSchema = 11;

// The connection settings, applied in this order by prepare_connection. Only these constants can
// be set, so no outside text ever reaches a PRAGMA statement.
// CacheSize gives each connection a 64 MiB page cache and TempStoreMemory keeps savepoint journals
// and sort scratch in memory: big scans and bulk writes then avoid writing temporary files page by
// page (a savepoint per stored media row would otherwise write its own journal file).
enum class Pragma { JournalModeWal, SynchronousNormal, ForeignKeysOn, CacheSize, TempStoreMemory };
StorageStatus set_pragma(Connection& c, Pragma p);

StorageResult<int64_t> schema_version(Connection& c);

// Opens `path` (a plain file path; never a URI) and prepares the connection.
StorageResult<Connection> open_database(const std::string& path);
// Applies the settings, the busy timeout, the migrations and the query indexes to an open
// connection.
StorageResult<Connection> prepare_connection(Connection c);
// The secondary indexes of the library's page and group queries (no part of any schema version).
// `ensure_query_indexes` creates the missing ones, each in a transaction of its own (a file that
// has them all is not written). `drop_query_indexes` removes them inside the caller's transaction: a
// bulk load that at least doubles the media table inserts without them and has them rebuilt once
// at its end, which costs a fraction of keeping four indexes up to date row by row. Should the
// rebuild not happen (a kill), the next open adds them again. The build sorts in temporary files
// on helper threads (see IndexBuildSort in database.cpp), with the connection's settings back
// afterwards.
StorageStatus ensure_query_indexes(Connection& c);
StorageStatus drop_query_indexes(Connection& c);

// The migration runner alone: from the file's version to the newest, in one transaction.
// Kind Migration on failure, with the transaction rolled back.
StorageStatus migrate_to_newest(Connection& c);

// Milliseconds since 1970-01-01 UTC from the system clock; 0 before 1970.
int64_t now_millis();

}  // namespace kestova::storage
