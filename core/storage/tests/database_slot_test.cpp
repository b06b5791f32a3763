// The shared connection: opened on first use, reopened for another path, empty after a failure.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

#include "kestova/storage/database.hpp"
#include "kestova/storage/database_slot.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

// Counts how often the slot opens a file while the requested path changes. The slot holds one
// connection, so going back to an earlier path is a new open.
TEST(DatabaseSlot, OpensMigratesAndReopensOnlyForAnotherPath) {
    testing::TempFolder dir;
    std::filesystem::create_directories(dir / "Lib");
    std::filesystem::create_directories(dir / "lib");
    const std::string upper = (dir / "Lib" / "kestova.db").string();
    const std::string lower = (dir / "lib" / "kestova.db").string();
    DatabaseSlot slot;
    auto version = [&](const std::string& p) {
        return slot.with(p, [](Connection& c) { return schema_version(c); });
    };
    EXPECT_EQ(*version(upper), kNewestSchema);  // the first call migrates
    EXPECT_EQ(*version(upper), kNewestSchema);
    EXPECT_EQ(slot.open_count(), 1u);
    // From here, lower is the second open and the return to upper the third.
    EXPECT_TRUE(version(lower));
    EXPECT_TRUE(version(upper));
    EXPECT_EQ(slot.open_count(), 3u);  // paths differing only in case are two paths
    (void)version(upper + "/");        // a trailing separator makes another path too
    EXPECT_EQ(slot.open_path(), upper + "/");
    // The path with the separator was the fourth open, so this one is the fifth.
    EXPECT_TRUE(version(upper));
    EXPECT_EQ(slot.open_count(), 5u);
}

TEST(DatabaseSlot, AFailedOpenLeavesTheSlotEmptyForTheNextCall) {
    testing::TempFolder dir;
    DatabaseSlot slot;
    // The parent folder does not exist, so the file cannot be created.
    auto bad = slot.acquire((dir / "missing" / "kestova.db").string());
    ASSERT_FALSE(bad);
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(bad.error().message().rfind("database error: ", 0), 0u);
    EXPECT_EQ(slot.open_path(), std::nullopt);
    const std::string good = (dir / "kestova.db").string();
    auto ok = slot.acquire(good);
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_TRUE(ok->connection().execute("INSERT INTO settings (key, value) VALUES ('a', '1')"));
    auto dup = ok->connection().execute("INSERT INTO settings (key, value) VALUES ('a', '1')");
    EXPECT_FALSE(dup);  // a failing statement keeps the connection
}

TEST(DatabaseSlot, AConnectionAtRestGivesBackItsPageCacheAndKeepsItsRows) {
    using std::chrono::hours;
    testing::TempFolder dir;
    const std::string path = (dir / "kestova.db").string();
    DatabaseSlot slot;
    // The return value is the time left before the connection counts as at rest.
    EXPECT_EQ(slot.release_cache_at_rest(hours(0)).count(), 0);  // nothing open: nothing to do
    auto cache_used = [&] {
        return slot.with(path, [](Connection& c) -> StorageResult<int> {
            int used = 0, high = 0;
            // The current use lands in used; high receives the peak, which is not needed, and the
            // final 0 leaves that peak unreset.
            sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &high, 0);
            return used;
        });
    };
    auto total = [&] {
        return slot.with(path, [](Connection& c) -> StorageResult<int64_t> {
            auto st = c.prepare("SELECT sum(length(value)) FROM settings");
            if (!st) return tl::unexpected(std::move(st.error()));
            if (auto row = st->step(); !row) return tl::unexpected(std::move(row.error()));
            return st->integer(0);
        });
    };
    // 2000 values of 1000 characters make about 2 MB, comfortably above the 1 MiB of cache
    // expected below.
    ASSERT_TRUE(slot.with(path, [](Connection& c) {
        return c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                         "INSERT INTO settings (key, value) SELECT 'k' || i, printf('%.1000c', 'x') FROM n");
    }));
    ASSERT_EQ(*total(), 2000 * 1000);
    const int full = *cache_used();
    ASSERT_GT(full, 1 << 20);  // the rows' pages are cached
    // The connection was used a moment ago, so nearly the whole hour has to be left.
    const auto left = slot.release_cache_at_rest(hours(1));
    EXPECT_GT(left, hours(1) - std::chrono::minutes(1));
    EXPECT_EQ(*cache_used(), full);  // in use within the hour: kept
    EXPECT_EQ(slot.release_cache_at_rest(hours(0)).count(), 0);
    // Compared with a fraction, so that the test does not depend on the exact amount SQLite still
    // holds.
    EXPECT_LT(*cache_used(), full / 4);
    EXPECT_EQ(*total(), 2000 * 1000);  // read again from the file
    // The cache went without the connection being closed and opened again.
    EXPECT_EQ(slot.open_count(), 1u);
}

// Four threads with 50 inserts each must leave 4 * 50 = 200 rows, with no insert failing because
// another thread is using the connection.
TEST(DatabaseSlot, CallersAreSerialised) {
    testing::TempFolder dir;
    const std::string path = (dir / "kestova.db").string();
    DatabaseSlot slot;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread runs; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                auto r = slot.with(path, [&](Connection& c) {
                    // Thread and counter make each key unique, such as "3:49", so a failure cannot
                    // come from a repeated key.
                    return c.execute("INSERT INTO settings (key, value) VALUES (?1, '0')",
                                     std::to_string(t) + ":" + std::to_string(i));
                });
                EXPECT_TRUE(r) << r.error().message();
            }
        });
    }
    for (auto& th : threads) th.join();
    auto n = slot.with(path, [](Connection& c) -> StorageResult<int64_t> {
        auto st = c.prepare("SELECT count(*) FROM settings");
        if (!st) return storage_fail(st.error());
        (void)st->step();
        return st->integer(0);
    });
    EXPECT_EQ(*n, 200);
    EXPECT_EQ(slot.open_count(), 1u);
}

}  // namespace
}  // namespace kestova::storage
