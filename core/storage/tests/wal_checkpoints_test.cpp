/*
 * Checks that big commits move from the write-ahead log into the database file, both while a
 * BackgroundCheckpoints object is attached to the connection and after it is gone. Progress is
 * measured by comparing the file's size with the page count SQLite reports, and the data is then
 * verified through a fresh connection.
 */
#include "kestova/storage/wal_checkpoints.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "kestova/storage/database.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

int64_t number(Connection& c, const char* sql) {
    auto st = c.prepare(sql);
    EXPECT_TRUE(st);
    auto row = st->step();
    EXPECT_TRUE(row && *row);
    return st->integer(0).value_or(-1);
}

// One transaction that leaves well over the checkpoint size of pages in the log.
void write_big_transaction(Connection& c) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                             "INSERT INTO blobs (b) SELECT randomblob(16000) FROM n"));
    ASSERT_TRUE(tx->commit());
}

// Whether every page of the database is in its file (nothing waits in the log).
bool file_holds_every_page(Connection& c, const fs::path& file) {
    // SQLite's page count includes pages still in the log, so the file is shorter until a
    // checkpoint extends it.
    return static_cast<int64_t>(fs::file_size(file)) ==
           number(c, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
}

TEST(BackgroundCheckpoints, TheLogReachesTheFileAndCommitsCheckpointInPlaceAfterwards) {
    TempFolder dir;
    const fs::path file = dir / "library.db";
    auto c = open_database(file.string());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->execute_batch("CREATE TABLE blobs (b BLOB)"));
    {
        BackgroundCheckpoints checkpoints(*c);
        EXPECT_TRUE(checkpoints.active());
        for (int i = 0; i < 3; ++i) write_big_transaction(*c);
    }
    // The checkpoint asked for by the last commit ran before the end.
    EXPECT_TRUE(file_holds_every_page(*c, file));
    // With the background object destroyed, this commit has to checkpoint by itself.
    write_big_transaction(*c);
    EXPECT_TRUE(file_holds_every_page(*c, file));

    c->close();
    auto again = open_database(file.string());
    ASSERT_TRUE(again);
    // Three transactions inside the scope and one after it, 400 rows each, make 1600.
    EXPECT_EQ(number(*again, "SELECT count(*) FROM blobs"), 1600);
    auto check = again->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step());
    EXPECT_EQ(check->text(0).value_or(""), "ok");
}

TEST(BackgroundCheckpoints, ADatabaseWithoutAFileKeepsCheckpointingInPlace) {
    for (const char* name : {":memory:", ""}) {
        auto c = open_database(name);
        ASSERT_TRUE(c) << name;
        ASSERT_TRUE(c->execute_batch("CREATE TABLE blobs (b BLOB)"));
        // Declared after the connection, so it is destroyed first, while the connection still
        // exists.
        BackgroundCheckpoints checkpoints(*c);
        EXPECT_FALSE(checkpoints.active()) << name;
        write_big_transaction(*c);
        EXPECT_EQ(number(*c, "SELECT count(*) FROM blobs"), 400) << name;
    }
}

}  // namespace
}  // namespace kestova::storage
