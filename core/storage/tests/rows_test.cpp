// Row readers and error texts.
#include <gtest/gtest.h>

#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/records.hpp"
#include "kestova/storage/task_store.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

// A media row built from literal values, so readers see values the schema would refuse.
// `over` replaces the listed columns' SQL literals.
std::string media_select(std::initializer_list<std::pair<int, std::string>> over) {
    // The place in this list is the column number that read_media_row reads, 0 to 32, so the order
    // must follow the reader's. The later cases rely on it: 3 is the kind, 7 the size, 22 the
    // year.
    std::vector<std::string> v = {"1",    "'/p'", "'t'",  "'audio'", "NULL", "NULL", "NULL", "0",    "NULL",
                                  "NULL", "NULL", "NULL", "NULL",    "NULL", "NULL", "0",    "0",    "1",
                                  "2",    "NULL", "NULL", "NULL",    "NULL", "NULL", "NULL", "NULL", "0",
                                  "0",    "0",    "NULL", "NULL",    "NULL", "NULL"};
    // Each replacement is spliced in as raw SQL, so text needs its own quotes ("'music'") and NULL
    // goes bare. The index is not checked and must stay below 33.
    for (const auto& [i, lit] : over) v[static_cast<std::size_t>(i)] = lit;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < v.size(); ++i) sql += (i ? ", " : "") + v[i];
    return sql;
}

// Steps to the single row and reads it while the statement is still alive. It uses EXPECT and not
// ASSERT because gtest's ASSERT macros need a function that returns void.
StorageResult<MediaRecord> read_media(Connection& c, const std::string& sql) {
    auto st = c.prepare(sql);
    EXPECT_TRUE(st) << st.error().message();
    EXPECT_TRUE(*st->step());
    return read_media_row(*st);
}

// The folder is declared before the connection: it must exist when the file is opened, and members
// are destroyed in reverse, so the connection goes first.
struct Db {
    testing::TempFolder dir;
    Connection c = *open_database((dir / "kestova.db").string());
};

TEST(MediaRows, ColumnValuesReadByTheirTypeRules) {
    Db db;
    // An integer is accepted for a real column, a negative number in an unsigned column reads as
    // 0, and empty text stays an empty string instead of turning absent.
    auto m = read_media(db.c, media_select({{8, "215"}, {7, "-5"}, {9, "-1"}, {4, "''"}, {22, "1999"}}));
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->duration_secs, 215.0);
    EXPECT_EQ(m->size_bytes, 0u);
    EXPECT_EQ(m->width, 0u);  // present, not absent
    EXPECT_EQ(m->source_host, std::string());
    EXPECT_EQ(m->year, 1999);
    EXPECT_FALSE(m->height);
    EXPECT_FALSE(m->source_url);

    // A NULL count reads as 0 because the field is not optional, while a NULL duration stays
    // absent.
    auto nulls = read_media(db.c, media_select({{28, "NULL"}, {8, "NULL"}}));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->play_count, 0u);
    EXPECT_FALSE(nulls->duration_secs);
    EXPECT_FALSE(nulls->year);
}

TEST(MediaRows, UnreadableValuesAreErrors) {
    Db db;
    struct Case {
        const char* name;
        // An initializer_list does not own its elements. It works as a member only because the
        // table below is initialised in place with braces, so a Case must not be copied out of
        // this scope.
        std::initializer_list<std::pair<int, std::string>> over;
        StorageError::Kind kind;
    };
    // Text that names no known kind is Corrupted, and the match is case-sensitive. A value of the
    // wrong type or range is Sqlite. 4294967296 is 2^32, which would wrap to 0 if it were cut to
    // 32 bits, and the byte ff can never occur in UTF-8.
    const Case cases[] = {
        {"unknown kind", {{3, "'music'"}}, StorageError::Kind::Corrupted},
        {"kind wins over a bad title", {{3, "'Audio'"}, {2, "NULL"}}, StorageError::Kind::Corrupted},
        {"NULL title", {{2, "NULL"}}, StorageError::Kind::Sqlite},
        {"text in a number column", {{7, "'big'"}}, StorageError::Kind::Sqlite},
        {"real in an integer column", {{17, "1.5"}}, StorageError::Kind::Sqlite},
        {"NULL flag", {{26, "NULL"}}, StorageError::Kind::Sqlite},
        {"year beyond 32 bits", {{22, "4294967296"}}, StorageError::Kind::Sqlite},
        {"invalid UTF-8", {{1, "CAST(x'2fff' AS TEXT)"}}, StorageError::Kind::Sqlite},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto m = read_media(db.c, media_select(tc.over));
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().kind(), tc.kind);
        // The text must name media.kind even in the case where the title is NULL as well, which
        // shows that the kind is read first.
        if (tc.kind == StorageError::Kind::Corrupted) {
            EXPECT_EQ(m.error().message(), "corrupted value in column media.kind");
        }
    }
    auto st = db.c.prepare("SELECT 1, 2");
    ASSERT_TRUE(*st->step());
    EXPECT_FALSE(read_media_row(*st));  // too few columns
}

TEST(TaskRows, TheKindIsReadBeforeTheState) {
    Db db;
    ASSERT_TRUE(db.c.execute_batch(
        "INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, dest_dir, "
        "file_name, created_at, updated_at, attempts, downloaded_bytes) VALUES "
        "('a', 'u', 'h', 't', 'video', 'http', 'f', 'Queued', 0, '/d', 'x', 1, 1, -3, -9),"
        "('b', 'u', 'h', 't', 'video', 'http', 'f', 'done', 0, '/d', 'x', 1, 1, 0, 0),"
        "('c', 'u', 'h', 't', 'video', 'http', 'f', 'paused', 0, '/d', 'x', 1, 1, -3, -9);"
        "PRAGMA ignore_check_constraints = ON;"
        "INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, dest_dir, "
        "file_name, created_at, updated_at) VALUES ('d', 'u', 'h', 't', 'music', 'http', 'f', 'done', 0, '/d', 'x', 1, 1);"));
    // Row d has a bad kind and a bad state, so naming tasks.kind proves the order of reading.
    for (auto [id, column] : {std::pair{"a", "tasks.state"}, {"b", "tasks.state"}, {"d", "tasks.kind"}}) {
        auto t = get_task(db.c, id);
        ASSERT_FALSE(t) << id;
        EXPECT_EQ(t.error().message(), std::string("corrupted value in column ") + column);
    }
    // The stored -3 attempts and -9 bytes both read as 0.
    auto good = get_task(db.c, "c");
    ASSERT_TRUE(good) << good.error().message();
    EXPECT_EQ(good->state, TaskState::Paused);
    EXPECT_EQ(good->attempts, 0u);
    EXPECT_EQ(good->downloaded_bytes, 0u);
}

TEST(MediaRows, ABadRowFailsTheWholeList) {
    Db db;
    // Every row is flagged missing so that the list covers all 1000, and the bad one sits in the
    // middle with good rows on both sides.
    ASSERT_TRUE(db.c.execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO media (path, title, kind, added_at, modified_at, missing) SELECT '/m/' || i, 't', 'audio', 1, 1, 1 FROM n;"
        "PRAGMA ignore_check_constraints = ON;"
        "UPDATE media SET kind = 'film' WHERE id = 500;"));
    auto list = list_missing_media(db.c);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind(), StorageError::Kind::Corrupted);
}

TEST(StorageErrors, MessagesAndTheTextThatCrosses) {
    struct Case {
        StorageError error;
        const char* message;
    };
    // The argument order matters for the pairs of numbers and states: found before supported, old
    // before new.
    const Case cases[] = {
        {StorageError::not_found("42"), "task 42 not found"},
        {StorageError::too_new(12, 10), "database schema 12 is newer than this version supports (10)"},
        {StorageError::upgrade_failed(6, 10, "r"), "upgrading the database from schema 6 to 10 failed: r"},
        {StorageError::transition("queued", "completed"), "invalid task transition from queued to completed"},
        {StorageError::invalid("too many playback entries"), "refused: too many playback entries"},
        {StorageError::backup("x"), "could not back up the database before upgrading it: x"},
        {StorageError::corrupted("tasks.state"), "corrupted value in column tasks.state"},
        {StorageError::settings("bad"), "invalid settings value: bad"},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.error.message(), tc.message);
    EXPECT_EQ(StorageError::too_new(12, 10).debug(), "TooNew { found: 12, supported: 10 }");

    Db db;
    ASSERT_TRUE(upsert_media(db.c, {"/a", "A", MediaKind::Audio}));
    auto b = upsert_media(db.c, {"/b", "B", MediaKind::Audio});
    // Path /a already belongs to the first row, so moving the second there breaks the unique
    // constraint and gives a real SQLite error to convert.
    auto clash = move_media_path(db.c, b->id, "/a", "B");
    ASSERT_FALSE(clash);
    const std::string text = clash.error().to_error().text();
    // rfind with position 0 is a starts-with test, which leaves the rest of the text open.
    EXPECT_EQ(text.rfind("database error: UNIQUE constraint failed: media.path", 0), 0u) << text;
    EXPECT_NE(text.find("\n\nCaused by:"), std::string::npos) << text;

    // The conversion changes the kind to Backup but keeps the wording, so the text still starts
    // with the database error.
    auto wrapped = error_text_of_result<int>(storage_fail(clash.error()));
    EXPECT_EQ(wrapped.error().kind(), StorageError::Kind::Backup);
    EXPECT_EQ(wrapped.error().text().rfind("database error: ", 0), 0u);
}

}  // namespace
}  // namespace kestova::storage
