// The shared connection: opened on first use, reopened for another path, empty after a failure.
#include <gtest/gtest.h>

#include <thread>

#include "kestova/storage/database.hpp"
#include "kestova/storage/database_slot.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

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
    EXPECT_TRUE(version(lower));
    EXPECT_TRUE(version(upper));
    EXPECT_EQ(slot.open_count(), 3u);  // paths differing only in case are two paths
    (void)version(upper + "/");        // a trailing separator makes another path too
    EXPECT_EQ(slot.open_path(), upper + "/");
    EXPECT_TRUE(version(upper));
    EXPECT_EQ(slot.open_count(), 5u);
}

TEST(DatabaseSlot, AFailedOpenLeavesTheSlotEmptyForTheNextCall) {
    testing::TempFolder dir;
    DatabaseSlot slot;
    auto bad = slot.acquire((dir / "missing" / "kestova.db").string());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message().rfind("database error: ", 0), 0u);
    EXPECT_EQ(slot.open_path(), std::nullopt);
    const std::string good = (dir / "kestova.db").string();
    auto ok = slot.acquire(good);
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_TRUE(ok->connection().execute("INSERT INTO settings (key, value) VALUES ('a', '1')"));
    auto dup = ok->connection().execute("INSERT INTO settings (key, value) VALUES ('a', '1')");
    EXPECT_FALSE(dup);  // a failing statement keeps the connection
}

TEST(DatabaseSlot, CallersAreSerialised) {
    testing::TempFolder dir;
    const std::string path = (dir / "kestova.db").string();
    DatabaseSlot slot;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                auto r = slot.with(path, [&](Connection& c) {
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
