// The page query, its search expression, the groups and the fuzzy search over a real database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include "kestova/storage/database.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

struct Row {
    const char* path;
    const char* title;
    const char* kind;
    const char* extra;  // "column = value, …" applied after the insert; may be empty
};

struct Library {
    testing::TempFolder dir;
    Connection c = *open_database((dir / "kestova.db").string());

    // A second connection to the library's file, with nothing kept yet.
    Connection reopen() { return *open_database((dir / "kestova.db").string()); }

    int64_t add(const Row& r) {
        auto m = upsert_media(c, {r.path, r.title, *parse_media_kind(r.kind)});
        EXPECT_TRUE(m) << m.error().message();
        if (*r.extra) {
            EXPECT_TRUE(c.execute(std::string("UPDATE media SET ") + r.extra + " WHERE id = ?1", m->id));
        }
        return m->id;
    }
    std::vector<std::string> titles(const MediaPageQuery& q, uint64_t* total = nullptr) {
        auto page = query_media_page(c, q);
        EXPECT_TRUE(page) << page.error().message();
        std::vector<std::string> out;
        if (!page) return out;
        for (const auto& m : page->rows) out.push_back(m.title);
        if (total) *total = page->total;
        return out;
    }
};

using Titles = std::vector<std::string>;

// Overloads coalesce() on `c` so that its first call runs `sql` (a write of one row) on `other`:
// the scans read artist and album through it, so the write lands in the middle of a read.
struct WriteInsideRead {
    Connection* other;
    std::string sql;
    bool done = false;
    WriteInsideRead(Connection& c, Connection& o, std::string text) : other(&o), sql(std::move(text)) {
        EXPECT_EQ(sqlite3_create_function(c.handle(), "coalesce", 2, SQLITE_UTF8, this, &call, nullptr, nullptr),
                  SQLITE_OK);
    }
    WriteInsideRead(const WriteInsideRead&) = delete;
    WriteInsideRead& operator=(const WriteInsideRead&) = delete;
    static void call(sqlite3_context* ctx, int, sqlite3_value** v) {
        auto* self = static_cast<WriteInsideRead*>(sqlite3_user_data(ctx));
        if (!self->done) {
            self->done = true;
            auto written = self->other->execute(self->sql);
            EXPECT_TRUE(written && *written == 1);
        }
        sqlite3_result_value(ctx, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
    }
};

TEST(MatchExpression, OnlyQuotedRunsOfLettersAndDigits) {
    EXPECT_EQ(fts_match_expression("AC/DC live!"), "\"AC\"* \"DC\"* \"live\"*");
    EXPECT_EQ(fts_match_expression("one two three four five six seven eight nine ten"),
              "\"one\"* \"two\"* \"three\"* \"four\"* \"five\"* \"six\"* \"seven\"* \"eight\"*");
    EXPECT_EQ(fts_match_expression("Été 85"), "\"Été\"* \"85\"*");
    for (const char* nothing : {"", "...  ", "\"*()-^:", "\xff\xfe"}) EXPECT_FALSE(fts_match_expression(nothing)) << nothing;
    EXPECT_EQ(fts_match_expression("a\"b OR c* NEAR(d)"), "\"a\"* \"b\"* \"OR\"* \"c\"* \"NEAR\"* \"d\"*");
}

TEST(MediaPage, EachFilterClause) {
    Library lib;
    const int64_t old_id = lib.add({"/music/old.mp3", "Old", "audio", "added_at = 1000"});
    lib.add({"/music/Rock/a.flac", "Flac", "audio", "bit_depth = 24, album = 'Blue', artist = 'Ann', added_at = 5000"});
    lib.add({"/music/Rock/b.mp3", "Hi rate", "audio", "sample_rate = 96000, album = 'BLUE', album_artist = 'ann', added_at = 5000"});
    lib.add({"/music/Rockabilly/c.mp3", "Fav", "audio", "favorite = 1, play_count = 3, album_artist = 'Various Artists', artist = 'Bob', added_at = 5000"});
    lib.add({"C:\\Videos\\film.mkv", "Film", "video", "added_at = 5000, play_count = 1"});
    lib.add({"/music/gone.mp3", "Gone", "audio", "missing = 1, added_at = 5000"});
    lib.add({"/music/100%_x/d.mp3", "Percent", "audio", "added_at = 5000"});
    lib.add({"/music/100ab_x/e.mp3", "Lookalike", "audio", "added_at = 5000"});
    lib.add({"/music/a!b/f.mp3", "Bang", "audio", "added_at = 5000"});
    (void)old_id;

    auto with = [](auto set) {
        MediaPageQuery q;
        q.sort = MediaSort::Title;
        set(q);
        return q;
    };
    struct Case {
        const char* name;
        MediaPageQuery q;
        Titles expected;
    };
    const Case cases[] = {
        {"kind", with([](auto& q) { q.kind = MediaKind::Video; }), {"Film"}},
        {"album ignores case", with([](auto& q) { q.album = "blue"; q.reverse = true; }), {"Hi rate", "Flac"}},
        {"artist or album artist", with([](auto& q) { q.artist = "ANN"; }), {"Flac", "Hi rate"}},
        {"group artist skips compilation names", with([](auto& q) { q.group_artist = "bob"; }), {"Fav"}},
        {"favourites", with([](auto& q) { q.favorites_only = true; }), {"Fav"}},
        {"added since", with([](auto& q) { q.added_since = 1001; q.kind = MediaKind::Video; }), {"Film"}},
        {"never played", with([](auto& q) { q.never_played = true; q.folder = "/music/Rock"; }), {"Flac", "Hi rate"}},
        {"hi-res", with([](auto& q) { q.hi_res = true; }), {"Flac", "Hi rate"}},
        {"folder, trailing separator", with([](auto& q) { q.folder = "/music/Rock/"; }), {"Flac", "Hi rate"}},
        {"folder, other separator", with([](auto& q) { q.folder = "c:\\videos\\\\"; }), {"Film"}},
        {"folder with % and _", with([](auto& q) { q.folder = "/music/100%_x"; }), {"Percent"}},
        {"folder with the escape character", with([](auto& q) { q.folder = "/music/a!b"; }), {"Bang"}},
        {"search by title prefix", with([](auto& q) { q.text = "fla"; }), {"Flac"}},
        {"search by album, all words", with([](auto& q) { q.text = "blue hi"; }), {"Hi rate"}},
        {"punctuation searches nothing", with([](auto& q) { q.text = " .. "; q.kind = MediaKind::Video; }), {"Film"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        uint64_t total = 0;
        EXPECT_EQ(lib.titles(tc.q, &total), tc.expected);
        EXPECT_EQ(total, tc.expected.size());
    }
}

TEST(MediaPage, SearchFoldsAccentsAndNeverParsesUserText) {
    Library lib;
    lib.add({"/m/1.mp3", "Été indien", "audio", "artist = 'Joe'"});
    lib.add({"/m/2.mp3", "Summer", "audio", "artist = 'Zoë', album = 'Noël'"});
    lib.add({"/m/3.mp3", "x\" OR \"y", "audio", ""});
    MediaPageQuery q;
    q.sort = MediaSort::Title;
    auto search = [&](const char* text) {
        q.text = text;
        return lib.titles(q);
    };
    EXPECT_EQ(search("ete"), Titles{"Été indien"});
    EXPECT_EQ(search("ÉTÉ"), Titles{"Été indien"});
    EXPECT_EQ(search("zoe noel"), Titles{"Summer"});
    // FTS5 operators, quotes, column filters and stray brackets are only separators here.
    for (const char* hostile : {"\"", "x\" OR \"y", "title:summer", "NEAR(ete joe)", "ete)", "*", "-ete", "^ete",
                                "ete AND", "{title}: ete"}) {
        q.text = hostile;
        auto page = query_media_page(lib.c, q);
        EXPECT_TRUE(page) << hostile << ": " << page.error().message();
    }
    EXPECT_EQ(search("title:summer"), Titles{});  // "title" and "summer" as two words: no row has both
    EXPECT_EQ(search("NEAR(ete joe)"), Titles{});
    EXPECT_EQ(search("ete)"), Titles{"Été indien"});
}

TEST(MediaPage, SortOrdersPutMissingKeysLast) {
    Library lib;
    lib.add({"/m/a", "b-long", "audio", "duration_secs = 300, size_bytes = 5, play_count = 2, added_at = 3, audio_codec = 'mp3', artist = 'zed'"});
    lib.add({"/m/b", "a-short", "audio", "duration_secs = 100, size_bytes = 7, play_count = 2, added_at = 2, audio_codec = 'FLAC', album_artist = 'Amy'"});
    lib.add({"/m/c", "C-none", "video", "size_bytes = 6, added_at = 2, container = 'matroska'"});
    lib.add({"/m/d", "d-same", "audio", "duration_secs = 100, size_bytes = 1, added_at = 1, artist = 'Bo'"});
    struct Case {
        MediaSort sort;
        bool reverse;
        Titles expected;
    };
    const Case cases[] = {
        {MediaSort::Added, false, {"b-long", "C-none", "a-short", "d-same"}},  // ties: newest id first
        {MediaSort::Added, true, {"d-same", "a-short", "C-none", "b-long"}},
        {MediaSort::Title, false, {"a-short", "b-long", "C-none", "d-same"}},
        {MediaSort::Title, true, {"d-same", "C-none", "b-long", "a-short"}},
        {MediaSort::Size, false, {"a-short", "C-none", "b-long", "d-same"}},
        {MediaSort::Duration, false, {"b-long", "a-short", "d-same", "C-none"}},
        {MediaSort::Duration, true, {"a-short", "d-same", "b-long", "C-none"}},
        {MediaSort::Artist, false, {"a-short", "d-same", "b-long", "C-none"}},
        {MediaSort::Artist, true, {"b-long", "d-same", "a-short", "C-none"}},
        {MediaSort::Format, false, {"a-short", "C-none", "b-long", "d-same"}},
        {MediaSort::Plays, false, {"a-short", "b-long", "C-none", "d-same"}},
    };
    for (const auto& tc : cases) {
        MediaPageQuery q;
        q.sort = tc.sort;
        q.reverse = tc.reverse;
        EXPECT_EQ(lib.titles(q), tc.expected) << static_cast<int>(tc.sort) << " reverse " << tc.reverse;
    }
}

TEST(MediaPage, AlbumOrderAndPaging) {
    Library lib;
    lib.add({"/m/1", "Intro", "audio", "album = 'X', disc_no = 2, track_no = 1"});
    lib.add({"/m/2", "Last", "audio", "album = 'X', disc_no = 1, track_no = 12"});
    lib.add({"/m/3", "Bonus", "audio", "album = 'X', disc_no = 1"});
    lib.add({"/m/4", "First", "audio", "album = 'X', track_no = 1"});
    MediaPageQuery q;
    q.album = "x";
    q.sort = MediaSort::Title;
    EXPECT_EQ(lib.titles(q), (Titles{"First", "Last", "Bonus", "Intro"}));
    q.reverse = true;
    EXPECT_EQ(lib.titles(q), (Titles{"Last", "Intro", "First", "Bonus"}));
    q.reverse = false;
    q.limit = 2;
    q.offset = 1;
    uint64_t total = 0;
    EXPECT_EQ(lib.titles(q, &total), (Titles{"Last", "Bonus"}));
    EXPECT_EQ(total, 4u);
}

TEST(MediaPage, TheLimitIsCapped) {
    Library lib;
    ASSERT_TRUE(lib.c.execute_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
                                    "INSERT INTO media (path, title, kind, added_at, modified_at) "
                                    "SELECT '/m/' || i, 't' || i, 'audio', i, i FROM n"));
    for (auto [limit, rows] : {std::pair{0u, 10000u}, {50000u, 10000u}, {25u, 25u}, {9999u, 9999u}}) {
        MediaPageQuery q;
        q.limit = limit;
        auto page = query_media_page(lib.c, q);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->rows.size(), rows) << limit;
        EXPECT_EQ(page->total, 10005u);
    }
}

TEST(MediaGroups, AlbumsAndArtists) {
    Library lib;
    lib.add({"/m/1", "a", "audio", "album = 'Hits', album_artist = 'Various Artists ', artist = 'P', duration_secs = 60, year = 1999"});
    lib.add({"/m/2", "b", "audio", "album = 'hits', artist = 'Q', duration_secs = 30, year = 2001, task_id = 't'"});
    lib.add({"/m/3", "c", "audio", "album = 'Trio', artist = 'P'"});
    lib.add({"/m/4", "d", "audio", "album = 'Trio', artist = 'q'"});
    lib.add({"/m/5", "e", "audio", "album = 'Trio', artist = 'R', bit_depth = 16"});
    lib.add({"/m/6", "f", "audio", "album = 'Duo', artist = 'P'"});
    lib.add({"/m/7", "g", "audio", "album = 'Duo', artist = 'Q'"});
    lib.add({"/m/8", "h", "audio", "album_artist = 'VA', artist = 'S'"});
    lib.add({"/m/9", "i", "audio", "album = 'Lost'"});  // neither artist
    lib.add({"/m/10", "j", "video", "album = 'Film', artist = 'P'"});

    auto albums = *list_media_groups(lib.c, MediaGroupKind::Album);
    ASSERT_EQ(albums.size(), 4u);
    EXPECT_EQ(albums[0].name, "Duo");
    EXPECT_NE(albums[0].various_artists, true);  // two artists are not enough
    EXPECT_EQ(albums[1].name, "Hits");  // smallest spelling of the group
    EXPECT_EQ(albums[1].item_count, 2u);
    EXPECT_EQ(albums[1].various_artists, true);
    EXPECT_EQ(albums[1].year, 2001);
    EXPECT_DOUBLE_EQ(albums[1].total_duration, 90.0);
    EXPECT_EQ(albums[1].downloaded, true);
    EXPECT_EQ(albums[3].name, "Trio");
    EXPECT_EQ(albums[3].various_artists, true);  // three artists, no album artist
    EXPECT_EQ(albums[3].hi_res, true);           // any bit depth counts here

    auto artists = *list_media_groups(lib.c, MediaGroupKind::Artist);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& g : artists) got.emplace_back(g.name, g.detail.value_or("-"));
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"P", "3"}, {"Q", "3"}, {"R", "1"}, {"S", "0"}}));
}

// The statements run on a connection while the object lives (their SQL text, once each, in order).
struct StatementLog {
    Connection& c;
    std::vector<std::string> sql;
    explicit StatementLog(Connection& conn) : c(conn) {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementLog::note, this);
    }
    ~StatementLog() { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); }
    static int note(unsigned, void* self, void* stmt, void*) {
        auto& log = *static_cast<StatementLog*>(self);
        const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (text && std::find(log.sql.begin(), log.sql.end(), text) == log.sql.end()) log.sql.emplace_back(text);
        return 0;
    }
    std::size_t count_of(std::string_view prefix) const {
        return std::count_if(sql.begin(), sql.end(), [&](const auto& s) { return s.rfind(prefix, 0) == 0; });
    }
};

std::string plan_of(Connection& c, const std::string& sql) {
    auto st = c.prepare("EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(st) << sql;
    std::string plan;
    while (st && *st->step()) plan += *st->text(3) + "\n";
    return plan;
}

// The page and group statements are read through the query indexes in their order (no sort of
// the matching rows), and the indexes do not draw scans of every present row elsewhere into
// looking each row up.
TEST(QueryPlans, PagesAndGroupsUseTheirIndexes) {
    Library lib;
    struct Case {
        const char* name;
        MediaPageQuery q;
        const char* page_index;  // in the page statement's plan
        bool sorted;             // the plan sorts (a temporary b-tree)
    };
    auto audio = [](auto set) {
        MediaPageQuery q;
        q.kind = MediaKind::Audio;
        q.limit = 200;
        set(q);
        return q;
    };
    const Case cases[] = {
        {"title", audio([](auto& q) { q.sort = MediaSort::Title; }), "USING INDEX media_page_title (kind=? AND missing=?)", false},
        {"title, far down", audio([](auto& q) { q.sort = MediaSort::Title; q.offset = 50000; }), "USING INDEX media_page_title", false},
        {"newest first", audio([](auto& q) { q.sort = MediaSort::Added; }), "USING INDEX media_page_added (kind=? AND missing=?)", false},
        {"oldest first", audio([](auto& q) { q.sort = MediaSort::Added; q.reverse = true; }), "USING INDEX media_page_added", false},
        {"never played", audio([](auto& q) { q.sort = MediaSort::Title; q.never_played = true; }),
         "USING INDEX media_page_plays (kind=? AND missing=? AND play_count=?)", false},
        {"least played", audio([](auto& q) { q.sort = MediaSort::Plays; q.reverse = true; }), "USING INDEX media_page_plays", false},
        {"favourites", audio([](auto& q) { q.sort = MediaSort::Title; q.favorites_only = true; }), "USING INDEX media_favorite", true},
        {"album", audio([](auto& q) { q.sort = MediaSort::Title; q.album = "x"; }), "USING INDEX media_album", true},
        {"by duration", audio([](auto& q) { q.sort = MediaSort::Duration; }), "", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        StatementLog log(lib.c);
        ASSERT_TRUE(query_media_page(lib.c, tc.q));
        ASSERT_EQ(log.count_of("SELECT m.id"), 1u);  // the count may come from an earlier case
        for (const auto& sql : log.sql) {
            if (sql.rfind("SELECT count(*)", 0) == 0) {
                // The count reads an index alone when the kind is indexed.
                if (!tc.sorted) {
                    EXPECT_NE(plan_of(lib.c, sql).find("COVERING INDEX"), std::string::npos);
                }
            } else if (sql.rfind("SELECT m.id", 0) == 0) {
                const std::string plan = plan_of(lib.c, sql);
                if (*tc.page_index) {
                    EXPECT_NE(plan.find(tc.page_index), std::string::npos) << plan;
                } else {
                    EXPECT_EQ(plan.find("media_page_"), std::string::npos) << plan;
                }
                EXPECT_EQ(plan.find("TEMP B-TREE") != std::string::npos, tc.sorted) << plan;
            }
        }
    }
    // The groups: every row through the covering index, then only the rows added since, by id.
    auto group_scan_plan = [&](MediaGroupKind kind) {
        StatementLog log(lib.c);
        EXPECT_TRUE(list_media_groups(lib.c, kind));
        EXPECT_EQ(log.count_of("SELECT album"), 1u);
        for (const auto& sql : log.sql) {
            if (sql.rfind("SELECT album", 0) == 0) return plan_of(lib.c, sql);
        }
        return std::string();
    };
    for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) {
        const std::string plan = group_scan_plan(kind);
        EXPECT_NE(plan.find("USING COVERING INDEX media_page_groups (kind=? AND missing=?)"), std::string::npos) << plan;
    }
    lib.add({"/q/added", "added", "audio", "album = 'New', artist = 'N'"});
    for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) {
        const std::string plan = group_scan_plan(kind);
        EXPECT_NE(plan.find("USING INTEGER PRIMARY KEY (rowid>?)"), std::string::npos) << plan;
    }
    // Statements of other modules that read every present row keep their table scans or their
    // own indexes.
    for (const char* sql : {"SELECT id, path, size_bytes FROM media WHERE missing = 0",
                            "SELECT id, path FROM media WHERE tags_read = 0 AND missing = 0 ORDER BY added_at DESC LIMIT 64",
                            "SELECT id FROM media WHERE probed = 0 AND missing = 0 ORDER BY added_at DESC LIMIT 64"}) {
        EXPECT_EQ(plan_of(lib.c, sql).find("media_page_"), std::string::npos) << sql;
    }
}

// The tag pass's batch of pending rows, newest first, and a folder's present rows are read
// through their indexes: neither sorts nor reads every row.
TEST(QueryPlans, PendingTagsAndAFolderUseTheirIndexes) {
    Library lib;
    const std::string pending =
        plan_of(lib.c, "SELECT id, path FROM media WHERE tags_read = 0 AND missing = 0 ORDER BY added_at DESC LIMIT 5");
    EXPECT_NE(pending.find("media_tags_pending"), std::string::npos) << pending;
    EXPECT_EQ(pending.find("TEMP B-TREE"), std::string::npos) << pending;
    // A list of present rows by a filter of no index of its own still reads the rows in table
    // order, not looked up one by one in the pending index's order.
    const std::string artist = plan_of(lib.c, "SELECT * FROM media m WHERE m.missing = 0 AND +m.kind = 'audio' AND "
                                              "(m.artist = 'x' COLLATE NOCASE OR m.album_artist = 'x' COLLATE NOCASE)");
    EXPECT_EQ(artist.find("media_tags_pending"), std::string::npos) << artist;
    std::vector<std::string> paths;
    StatementLog log(lib.c);
    lib.add({"/a/1.mp3", "a", "audio", ""});
    lib.add({"/b/1.mp3", "b", "audio", ""});
    lib.add({"/b/2.mp3", "b2", "audio", "missing = 1"});
    ASSERT_TRUE(visit_present_media_under(lib.c, "/b/", [&](int64_t, std::string_view p) { paths.emplace_back(p); }));
    EXPECT_EQ(paths, std::vector<std::string>{"/b/1.mp3"});
    for (const auto& sql : log.sql) {
        if (sql.rfind("SELECT id, path FROM media WHERE", 0) != 0) continue;
        const std::string plan = plan_of(lib.c, sql);
        EXPECT_NE(plan.find("path>? AND path<?"), std::string::npos) << plan;
    }
}

// The total of a filter is counted once and answered again until the database changes: through
// this connection, through another, or inside a transaction that is then rolled back.
TEST(MediaPage, TheTotalIsCountedOncePerFilterAndChange) {
    Library lib;
    for (int i = 0; i < 5; ++i) lib.add({("/m/" + std::to_string(i)).c_str(), "t", "audio", ""});
    MediaPageQuery q;
    q.kind = MediaKind::Audio;
    q.sort = MediaSort::Title;
    q.limit = 2;
    int counted = 0;
    auto total = [&] {
        StatementLog log(lib.c);
        auto page = query_media_page(lib.c, q);
        EXPECT_TRUE(page) << page.error().message();
        counted += static_cast<int>(log.count_of("SELECT count(*)"));
        return page ? page->total : 0;
    };
    EXPECT_EQ(total(), 5u);
    q.offset = 2;
    EXPECT_EQ(total(), 5u);
    EXPECT_EQ(counted, 1);
    q.never_played = true;  // another filter: its own count
    EXPECT_EQ(total(), 5u);
    EXPECT_EQ(counted, 2);
    q.never_played = false;
    EXPECT_EQ(total(), 5u);
    EXPECT_EQ(counted, 2);

    ASSERT_TRUE(lib.c.execute("UPDATE media SET missing = 1 WHERE path = '/m/0'"));
    EXPECT_EQ(total(), 4u);
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    ASSERT_TRUE(upsert_media(*other, {"/m/other", "o", MediaKind::Audio}));
    EXPECT_EQ(total(), 5u);
    {
        auto tx = Transaction::begin(lib.c);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(lib.c.execute("DELETE FROM media WHERE path = '/m/1'"));
        EXPECT_EQ(total(), 4u);
        tx->rollback();
    }
    EXPECT_EQ(total(), 5u);
    EXPECT_EQ(total(), 5u);
    // The transaction's own count, nothing more: rolled back, it wrote no media row, and the
    // total kept before it holds again.
    EXPECT_EQ(counted, 5);
}

// Rows added since the totals were counted, by this connection or another, are counted alone
// (their id range) into every kept total; a change to an older row counts every filter again.
// Either way each total is what a fresh connection counts.
TEST(MediaPage, AddedRowsAreCountedAloneIntoTheKeptTotals) {
    Library lib;
    const Row base[] = {{"/b/1", "love one", "audio", ""},
                        {"/b/2", "blue two", "audio", "play_count = 3, favorite = 1"},
                        {"/b/3", "love film", "video", ""},
                        {"/b/4", "gone love", "audio", "missing = 1"}};
    for (const auto& r : base) lib.add(r);
    auto other = lib.reopen();
    std::vector<MediaPageQuery> filters(5);
    filters[0].kind = MediaKind::Audio;
    filters[1].kind = MediaKind::Video;
    filters[2].text = "love";
    filters[3].kind = MediaKind::Audio;
    filters[3].never_played = true;
    filters[4].favorites_only = true;
    for (auto& f : filters) f.sort = MediaSort::Title;
    // The distinct statements that count every row of a filter, over all filters.
    auto full_counts = [&] {
        StatementLog log(lib.c);
        Connection fresh = lib.reopen();
        for (const auto& f : filters) {
            auto kept = query_media_page(lib.c, f);
            auto counted = query_media_page(fresh, f);
            EXPECT_TRUE(kept && counted);
            if (kept && counted) { EXPECT_EQ(kept->total, counted->total); }
        }
        return log.count_of("SELECT count(*) FROM media m WHERE");
    };
    EXPECT_GT(full_counts(), 0u);
    lib.add({"/n/1", "love again", "audio", "play_count = 1"});
    lib.add({"/n/2", "new favourite", "video", "favorite = 1"});
    EXPECT_EQ(full_counts(), 0u);
    ASSERT_TRUE(other.execute("INSERT INTO media (path, title, kind, added_at, modified_at) VALUES "
                              "('/n/3', 'love three', 'audio', 1, 1), ('/n/4', 'lost', 'audio', 1, 1)"));
    ASSERT_TRUE(lib.c.execute("UPDATE media SET missing = 1 WHERE path = '/n/4'"));
    EXPECT_EQ(full_counts(), 0u);
    ASSERT_TRUE(lib.c.execute("UPDATE media SET title = 'blue' WHERE path = '/b/1'"));
    EXPECT_GT(full_counts(), 0u);
}

// Reads the page of `q` on the library's connection, expects the rows a fresh connection reads
// by offset, and answers how many there were.
std::size_t page_as_by_offset(Library& lib, const MediaPageQuery& q) {
    auto kept = query_media_page(lib.c, q);
    Connection fresh = lib.reopen();
    auto by_offset = query_media_page(fresh, q);
    EXPECT_TRUE(kept && by_offset);
    if (!kept || !by_offset) return 0;
    std::vector<int64_t> a, b;
    for (const auto& m : kept->rows) a.push_back(m.id);
    for (const auto& m : by_offset->rows) b.push_back(m.id);
    EXPECT_EQ(a, b) << "offset " << q.offset;
    return a.size();
}

// The next page of a list starts after the last row of the page before it (by title from A, by
// date added either way), and every page equals the page a fresh connection reads by its offset:
// through ties of the sort key in any case, a declared play that moves rows out of a filter,
// and rows added by another connection between two pages.
TEST(MediaPage, TheNextPageStartsAfterTheLastRowAndEqualsThePageAtItsOffset) {
    Library lib;
    const char* titles[] = {"b", "B", "a", "c", "b", "A", "d", "b", "e", "C", "a", "f"};
    for (int i = 0; i < 12; ++i) {
        lib.add({("/m/" + std::to_string(i)).c_str(), titles[i], i % 4 == 3 ? "video" : "audio",
                 i % 3 == 0 ? "added_at = 5, play_count = 1" : "added_at = 7"});
    }
    auto other = lib.reopen();
    struct Case {
        const char* name;
        MediaPageQuery q;
        std::function<void(Library&, Connection&)> between;  // after the first page
        bool after_row;  // the second page starts after the first one's last row
    };
    auto query = [](MediaSort sort, bool reverse) {
        MediaPageQuery q;
        q.kind = MediaKind::Audio;
        q.sort = sort;
        q.reverse = reverse;
        q.limit = 2;
        return q;
    };
    MediaPageQuery unplayed = query(MediaSort::Title, false);
    unplayed.never_played = true;
    MediaPageQuery searched = query(MediaSort::Added, false);
    searched.kind.reset();
    searched.text = "b";
    const Case cases[] = {
        {"by title", query(MediaSort::Title, false), nullptr, true},
        {"by title from Z", query(MediaSort::Title, true), nullptr, false},
        {"newest first", query(MediaSort::Added, false), nullptr, true},
        {"oldest first", query(MediaSort::Added, true), nullptr, true},
        {"a search, newest first", searched, nullptr, true},
        {"never played, a declared play between",
         unplayed,
         [](Library& lib, Connection&) {
             const auto before = **database_stamp(lib.c);
             ASSERT_TRUE(lib.c.execute("UPDATE media SET play_count = 1 WHERE path = '/m/1'"));
             auto st = lib.c.prepare("SELECT id FROM media WHERE path = '/m/1'");
             ASSERT_TRUE(st && *st->step());
             declare_change(lib.c, {before, **database_stamp(lib.c), *st->integer(0), media_column::kPlayCount, 1});
         },
         false},
        {"rows added by another connection between",
         query(MediaSort::Title, false),
         [](Library&, Connection& other) {
             ASSERT_TRUE(other.execute("INSERT INTO media (path, title, kind, added_at, modified_at) VALUES "
                                       "('/n/1', 'a', 'audio', 1, 1), ('/n/2', 'z', 'audio', 1, 1)"));
         },
         false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        MediaPageQuery q = tc.q;
        std::size_t after_row_reads = 0;
        for (q.offset = 0;; q.offset += q.limit) {
            StatementLog log(lib.c);
            const std::size_t rows = page_as_by_offset(lib, q);
            if (q.offset == q.limit) {
                for (const auto& sql : log.sql) {
                    const bool page = sql.find("OFFSET") != std::string::npos;
                    after_row_reads += page && (sql.find("m.id > ?") != std::string::npos ||
                                                sql.find("(m.added_at, m.id)") != std::string::npos);
                }
            }
            if (q.offset == 0 && tc.between) tc.between(lib, other);
            if (rows < q.limit) break;
        }
        EXPECT_EQ(after_row_reads > 0, tc.after_row) << after_row_reads;
    }
}

// A jump deep into a list starts from the nearest kept row of every 1024th (walked from the top
// once, as far as the jumps have gone) and equals the page a fresh connection reads by offset,
// in either order, through ties of the key, and after rows were added by another connection.
TEST(MediaPage, AJumpStartsFromAKeptRowAndEqualsThePageAtItsOffset) {
    Library lib;
    ASSERT_TRUE(lib.c.execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO media (path, title, kind, added_at, modified_at) "
        "SELECT '/m/' || i, char(65 + i % 7 + (i % 2) * 32) || (i % 13), CASE WHEN i % 5 = 0 THEN 'video' ELSE 'audio' END, "
        "i % 300, 1 FROM n"));
    auto other = lib.reopen();
    for (const auto& [sort, reverse] : {std::pair{MediaSort::Title, false}, std::pair{MediaSort::Added, false},
                                        std::pair{MediaSort::Added, true}}) {
        SCOPED_TRACE(static_cast<int>(sort) * 2 + reverse);
        MediaPageQuery q;
        q.kind = MediaKind::Audio;
        q.sort = sort;
        q.reverse = reverse;
        q.limit = 50;
        std::size_t walks = 0;
        for (uint32_t offset : {1023u, 1024u, 1025u, 2047u, 3100u, 1500u, 3999u, 3990u, 4100u, 0u, 2500u}) {
            q.offset = offset;
            if (offset == 0u) {
                ASSERT_TRUE(other.execute("INSERT INTO media (path, title, kind, added_at, modified_at) VALUES "
                                          "('/n/' || ?1, 'A1', 'audio', 5, 1), ('/n/' || ?1 || 'b', 'a1', 'audio', 200, 1)",
                                          static_cast<int64_t>(sort) * 2 + reverse));
            }
            StatementLog log(lib.c);
            page_as_by_offset(lib, q);
            walks += log.count_of("SELECT m.title, m.id") + log.count_of("SELECT m.added_at, m.id");
        }
        EXPECT_GT(walks, 0u);
    }
}

// The groups as their defining SQL aggregates compute them.
std::vector<MediaGroupRow> groups_by_sql(Connection& c, MediaGroupKind kind) {
    const std::string tail =
        "max(added_at), coalesce(sum(play_count), 0), coalesce(sum(size_bytes), 0), "
        "max(bit_depth IS NOT NULL OR coalesce(sample_rate, 0) > 48000), "
        "max(task_id IS NOT NULL OR source_url IS NOT NULL)";
    const std::string e = artist_group_expression("");
    const std::string sql =
        kind == MediaGroupKind::Album
            ? "SELECT min(album), max(coalesce(album_artist, artist)), count(*), coalesce(sum(duration_secs), 0.0), "
              "max(year), max(thumbnail), " + tail + ", (max(lower(trim(album_artist))) IN (" +
                  std::string(kVariousArtistNames) +
                  ") OR (max(album_artist) IS NULL AND count(DISTINCT artist COLLATE NOCASE) >= 3)) "
                  "FROM media WHERE kind = 'audio' AND missing = 0 AND album IS NOT NULL "
                  "GROUP BY album COLLATE NOCASE ORDER BY album COLLATE NOCASE"
            : "SELECT min(" + e + "), CAST(count(DISTINCT album COLLATE NOCASE) AS TEXT), count(*), "
              "coalesce(sum(duration_secs), 0.0), max(year), max(thumbnail), " + tail +
                  ", 0 FROM media WHERE kind = 'audio' AND missing = 0 AND " + e + " IS NOT NULL GROUP BY " + e +
                  " COLLATE NOCASE ORDER BY " + e + " COLLATE NOCASE";
    auto st = c.prepare(sql);
    EXPECT_TRUE(st) << st.error().message();
    std::vector<MediaGroupRow> out;
    while (st && *st->step()) {
        MediaGroupRow g;
        g.name = *st->text(0);
        g.detail = *st->opt_text(1);
        g.item_count = *st->count(2);
        g.total_duration = *st->real(3);
        g.year = *st->year(4);
        g.thumbnail = *st->opt_text(5);
        g.last_added = *st->opt_integer(6);
        g.plays = *st->count(7);
        g.size = *st->count(8);
        g.hi_res = *st->opt_flag(9);
        g.downloaded = *st->opt_flag(10);
        g.various_artists = *st->opt_flag(11);
        out.push_back(std::move(g));
    }
    return out;
}

std::string describe(const MediaGroupRow& g) {
    auto opt = [](const auto& v) {
        if (!v) return std::string("-");
        std::ostringstream s;
        s << *v;
        return s.str();
    };
    std::ostringstream s;
    s << g.name << " | " << opt(g.detail) << " | " << g.item_count << " | " << g.total_duration << " | " << opt(g.year)
      << " | " << opt(g.thumbnail) << " | " << opt(g.last_added) << " | " << g.plays << " | " << g.size << " | "
      << opt(g.hi_res) << " | " << opt(g.downloaded) << " | " << opt(g.various_artists);
    return s.str();
}

// The groups built from the scan equal, field for field and in order, what the defining SQL
// aggregates give: grouping and order by SQLite's NOCASE (ASCII letters only), min and max of
// texts by bytes, lower() and trim() of ASCII letters and spaces, the absent compilation flag.
TEST(MediaGroups, EqualTheDefiningAggregates) {
    Library lib;
    const Row rows[] = {
        {"/g/1", "a", "audio", "album = 'Hits', album_artist = ' Various Artists ', artist = 'P', duration_secs = 61.5, year = 1999, added_at = 5"},
        {"/g/2", "b", "audio", "album = 'hits', artist = 'Q', duration_secs = 30, year = 2001, task_id = 't', added_at = 9"},
        {"/g/3", "c", "audio", "album = 'HITS', album_artist = 'VA	', artist = 'p', thumbnail = '/c/b.jpg'"},
        {"/g/4", "d", "audio", "album = 'Été', artist = 'R', thumbnail = '/c/a.jpg', play_count = 4, size_bytes = 10"},
        {"/g/5", "e", "audio", "album = 'été', artist = 'r', play_count = 3, size_bytes = 20, sample_rate = 96000"},
        {"/g/6", "f", "audio", "album = 'ÉTÉ', album_artist = 'ARTISTES VARIÉS', artist = 'S'"},
        {"/g/7", "g", "audio", "album = 'Trio', artist = 'P'"},
        {"/g/8", "h", "audio", "album = 'Trio', artist = 'q'"},
        {"/g/9", "i", "audio", "album = 'Trio', artist = 'Q'"},
        {"/g/10", "j", "audio", "album = 'Quartet', artist = 'P'"},
        {"/g/11", "k", "audio", "album = 'Quartet', artist = 'q'"},
        {"/g/12", "l", "audio", "album = 'Quartet', artist = 'r'"},
        {"/g/13", "m", "audio", "album = 'Quartet', artist = 's', album_artist = 'Someone'"},
        {"/g/14", "n", "audio", "album = '_under', album_artist = 'Compilation', artist = 'T', bit_depth = 16"},
        {"/g/15", "o", "audio", "album = '[x]', artist = 'T', source_url = 'https://h/x'"},
        {"/g/16", "p", "audio", "album = 'Zed', artist = 'Ä'"},
        {"/g/17", "q", "audio", "album = 'zed', artist = 'ä', duration_secs = 0.25"},
        {"/g/18", "r", "audio", "artist = 'T'"},
        {"/g/19", "s", "audio", "album = 'Lost'"},
        {"/g/20", "t", "audio", "album = 'Gone', artist = 'U', missing = 1"},
        {"/g/21", "u", "video", "album = 'Film', artist = 'P'"},
        {"/g/22", "v", "audio", "album = 'Solo', album_artist = 'various', artist = 'V'"},
        {"/g/23", "w", "audio", "album = 'Solo', album_artist = 'Wendy', artist = 'V'"},
    };
    for (const auto& r : rows) lib.add(r);
    for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) {
        auto built = list_media_groups(lib.c, kind);
        ASSERT_TRUE(built) << built.error().message();
        std::vector<std::string> got, expected;
        for (const auto& g : *built) got.push_back(describe(g));
        for (const auto& g : groups_by_sql(lib.c, kind)) expected.push_back(describe(g));
        EXPECT_EQ(got, expected);
        EXPECT_GE(got.size(), 6u);
    }
}

// The groups are kept until the database changes, through this connection or another.
TEST(MediaGroups, FollowEveryChange) {
    Library lib;
    lib.add({"/k/1", "a", "audio", "album = 'One', artist = 'P'"});
    auto names = [&](MediaGroupKind kind) {
        std::vector<std::string> out;
        auto groups = list_media_groups(lib.c, kind);
        EXPECT_TRUE(groups);
        if (groups) for (const auto& g : *groups) out.push_back(g.name + ":" + std::to_string(g.item_count));
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(MediaGroupKind::Album), Names{"One:1"});
    EXPECT_EQ(names(MediaGroupKind::Artist), Names{"P:1"});
    lib.add({"/k/2", "b", "audio", "album = 'one', artist = 'Q'"});
    EXPECT_EQ(names(MediaGroupKind::Album), Names{"One:2"});
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute("UPDATE media SET artist = 'P' WHERE path = '/k/2'"));
    EXPECT_EQ(names(MediaGroupKind::Artist), Names{"P:2"});
    {
        auto tx = Transaction::begin(lib.c);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(lib.c.execute("UPDATE media SET missing = 1"));
        EXPECT_EQ(names(MediaGroupKind::Album), Names{});
        tx->rollback();
    }
    EXPECT_EQ(names(MediaGroupKind::Album), Names{"One:2"});
}

// A play declared by its writer is added to the kept groups and keeps the totals of filters that
// do not read the play count, without a scan; a declaration that its stamps do not bear out (two
// writes between them, a commit by another connection) is not noted, and everything is computed
// again.
TEST(MediaGroups, DeclaredPlaysAreAppliedWithoutAScan) {
    Library lib;
    const int64_t a = lib.add({"/d/1", "a", "audio", "album = 'One', artist = 'P', play_count = 1"});
    const int64_t b = lib.add({"/d/2", "b", "audio", "album = 'Two', album_artist = 'VA', artist = 'Q'"});
    lib.add({"/d/3", "c", "audio", "album = 'Two', album_artist = 'VA', artist = 'R', play_count = 5"});
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    auto stamp = [&] { return **database_stamp(lib.c); };
    auto play = [&](int64_t id) {
        ASSERT_TRUE(lib.c.execute("UPDATE media SET play_count = play_count + 1 WHERE id = ?1", id));
    };
    auto declare = [&](const DatabaseStamp& before, int64_t id) {
        declare_change(lib.c, {before, stamp(), id, media_column::kPlayCount, 1});
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool scanned;  // the groups read every row again
        bool counted;  // the total is counted again
    };
    const Case cases[] = {
        {"a declared play", [&] { const auto before = stamp(); play(a); declare(before, a); }, false, false},
        {"declared plays of a compilation track, twice",
         [&] { for (int i = 0; i < 2; ++i) { const auto before = stamp(); play(b); declare(before, b); } }, false, false},
        {"an undeclared play", [&] { play(a); }, true, true},
        {"two writes declared as one", [&] { const auto before = stamp(); play(a); play(b); declare(before, b); }, true, true},
        // The other connection's write is followed through the row as it was: its groups are
        // built again from their rows, and the totals move by it.
        {"a declared play after a commit elsewhere",
         [&] {
             ASSERT_TRUE(other->execute("UPDATE media SET favorite = 1 WHERE id = ?1", b));
             const auto before = stamp();
             play(a);
             declare(before, a);
         },
         false, false},
    };
    MediaPageQuery all, unplayed;
    all.kind = unplayed.kind = MediaKind::Audio;
    unplayed.never_played = true;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) ASSERT_TRUE(list_media_groups(lib.c, kind));
        ASSERT_TRUE(query_media_page(lib.c, all));
        ASSERT_TRUE(query_media_page(lib.c, unplayed));
        tc.change();
        StatementLog log(lib.c);
        for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) {
            std::vector<std::string> got, expected;
            const auto kept = list_media_groups(lib.c, kind);
            ASSERT_TRUE(kept) << kept.error().message();
            for (const auto& g : *kept) got.push_back(describe(g));
            for (const auto& g : groups_by_sql(lib.c, kind)) expected.push_back(describe(g));
            EXPECT_EQ(got, expected);
        }
        EXPECT_EQ(std::count_if(log.sql.begin(), log.sql.end(),
                                [](const std::string& sql) {
                                    return sql.rfind("SELECT album", 0) == 0 &&
                                           sql.find("WHERE kind = 'audio' AND missing = 0") != std::string::npos;
                                }),
                  tc.scanned ? 2 : 0);
        // Counts of every row, not of one row as it was or is.
        const auto counts = [&] {
            return std::count_if(log.sql.begin(), log.sql.end(), [](const std::string& sql) {
                return sql.rfind("SELECT count(*) FROM media m WHERE", 0) == 0 && sql.find("m.id = ?") == std::string::npos;
            });
        };
        const auto counted = counts();
        EXPECT_EQ(query_media_page(lib.c, all)->total, 3u);
        EXPECT_EQ(counts() - counted, tc.counted ? 1 : 0);
        // Counted again after every play.
        auto st = lib.c.prepare("SELECT count(*) FROM media WHERE kind = 'audio' AND play_count = 0");
        ASSERT_TRUE(st && *st->step());
        EXPECT_EQ(query_media_page(lib.c, unplayed)->total, *st->count(0));
    }
}

// The groups with their durations to the last bit.
std::vector<std::string> exactly(const std::vector<MediaGroupRow>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) {
        char duration[64];
        std::snprintf(duration, sizeof duration, "%a", g.total_duration);
        out.push_back(describe(g) + " | " + duration);
    }
    return out;
}

// Statements that read every present audio row.
std::size_t full_scans(const StatementLog& log) {
    return std::count_if(log.sql.begin(), log.sql.end(),
                         [](const auto& s) { return s.find("FROM media WHERE kind = 'audio' AND missing = 0") != std::string::npos; });
}

// Kept groups take in the rows added since they were built, by this connection or another, and
// what was written to those rows since; any other change (to a row they hold already, by a
// writer this process does not see, or while the groups were read) builds them again. Either
// way they equal, field for field and to the last bit of the durations, a build from every row
// (which equals the defining aggregates: see above), or fail as it fails.
// A write made between two asks of a kept result: through the library's own connection, or
// through `other`, a second connection to the same file.
using Step = std::function<void(Library&, Connection& other)>;

Step add_step(Row r) {
    return [r](Library& lib, Connection&) { lib.add(r); };
}

Step sql_step(std::string text, bool through_other = false) {
    return [text, through_other](Library& lib, Connection& other) {
        auto done = (through_other ? other : lib.c).execute_batch(text);
        EXPECT_TRUE(done) << done.error().message();
    };
}

// `a`, then `b`, before the result is asked for again.
Step both(Step a, Step b) {
    return [a, b](Library& lib, Connection& other) {
        a(lib, other);
        b(lib, other);
    };
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// SQL run on a connection of the library's file that is none of Connection::open's.
Step outside(std::string text) {
    return [text](Library& lib, Connection&) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((lib.dir / "kestova.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
}

// A tag edit (`set`) or, with no `set`, the removal of the row at `path`, declared as the core's
// tag editor and removal declare theirs; on the library's connection or the other one (as the
// indexer's connection makes them).
Step declared_step(std::string path, std::string set = {}, bool through_other = false) {
    return [path, set, through_other](Library& lib, Connection& other) {
        Connection& c = through_other ? other : lib.c;
        auto was = get_media_by_path(c, path);
        ASSERT_TRUE(was && *was);
        const int64_t id = (*was)->id;
        const auto before = stamp_before_write(c);
        DeclaredChange change;
        change.media_id = id;
        if (set.empty()) {
            change.kind = ChangeKind::Removed;
            ASSERT_TRUE(c.execute("DELETE FROM media WHERE id = ?1", id));
        } else {
            change.columns = media_column::kTags;
            ASSERT_TRUE(c.execute("UPDATE media SET " + set + " WHERE id = ?1", id));
        }
        change.was = std::make_shared<const MediaRecord>(std::move(**was));
        declare_change_since(c, before, std::move(change));
    };
}

struct ChangeCase {
    const char* name;
    std::vector<Step> steps;  // the result is asked for after each
    bool scanned;             // some step needed a read of every row
};

// A play of the row at `path`, declared as the library's play note declares it.
Step play_step(std::string path) {
    return [path](Library& lib, Connection&) {
        const auto before = stamp_before_write(lib.c);
        ASSERT_TRUE(lib.c.execute("UPDATE media SET play_count = play_count + 1, last_played_at = 5 WHERE path = ?1", path));
        auto st = lib.c.prepare("SELECT id FROM media WHERE path = ?1");
        ASSERT_TRUE(st && st->bind(1, path) && *st->step());
        DeclaredChange change;
        change.media_id = *st->integer(0);
        change.columns = media_column::kPlayCount | media_column::kLastPlayedAt;
        change.play_count_delta = 1;
        declare_change_since(lib.c, before, std::move(change));
    };
}

// A file stored as a finished download or a file added by hand stores it: the insert alone.
Step new_file_step(std::string path, std::string title) {
    return [path, title](Library& lib, Connection&) {
        auto m = upsert_media(lib.c, {path, title, MediaKind::Audio});
        ASSERT_TRUE(m) << m.error().message();
    };
}

// New files stored between plays, tag edits and removals on the same connection: each change is
// taken in alone, however they mix between two asks, and so are another connection's writes to
// a new file that had no part in the result yet (the indexer's tags); except that a result may
// count a filter again after a play or another connection's write (`counts_again`), or build
// what a removal changes again (`removal_builds_again`).
std::vector<ChangeCase> new_files_among_declared_changes(bool counts_again, bool removal_builds_again) {
    const auto play = play_step;
    const auto file = new_file_step;
    return {
        {"a play, then a new file", {both(play("/b/1"), file("/n/1", "Beatles Love"))}, counts_again},
        {"plays with their saved positions around a new file",
         {both(both(play("/b/1"), sql_step("INSERT OR REPLACE INTO playback_state VALUES ('kv:position:1', '2', 1)")),
               both(file("/n/1", "Beatles Love"),
                    sql_step("INSERT OR REPLACE INTO playback_state VALUES ('kv:position:1', '3', 2)")))},
         counts_again},
        {"three hundred plays, then a new file",
         {both(
             [](Library& lib, Connection& other) {
                 for (int i = 0; i < 300; ++i) play_step(i % 2 ? "/b/1" : "/b/2")(lib, other);
             },
             file("/n/1", "Beatles Love"))},
         counts_again},
        {"a new file, then plays of it and of an older track",
         {both(both(file("/n/1", "Beatles Love"), play("/b/1")), play("/n/1"))},
         counts_again},
        {"new files and plays in turn",
         {both(file("/n/1", "Love One"), play("/b/2")), both(play("/n/1"), file("/n/2", "Love Two")),
          both(both(play("/b/1"), file("/n/3", "Love Three")), play("/n/3"))},
         counts_again},
        {"a new file tagged by another connection between plays",
         {both(both(play("/b/2"), file("/n/1", "Beatles Love")),
               both(sql_step("UPDATE media SET album = 'One', artist = 'P', title = 'Beatles Found' WHERE path = '/n/1'", true),
                    play("/b/1")))},
         counts_again},
        {"a new file tagged by another connection after it was taken in",
         {file("/n/1", "Beatles Love"),
          sql_step("UPDATE media SET album = 'One', artist = 'P', title = 'Beatles Found' WHERE path = '/n/1'", true),
          play("/n/1")},
         counts_again},
        // The indexer tags a new file and probes it in two commits of its own connection, with
        // reads before, between and after them.
        {"a new file the indexer tags, then probes, with reads between",
         {file("/n/1", "Beatles Love"),
          sql_step("UPDATE media SET album = 'One', artist = 'P', title = 'Beatles Found', tags_read = 1 WHERE path = '/n/1'",
                   true),
          sql_step("UPDATE media SET duration_secs = 2.5, sample_rate = 96000, size_bytes = 4, probed = 1 WHERE path = '/n/1'",
                   true),
          play("/n/1"), play("/b/1")},
         counts_again},
        {"new files in one album tagged and probed in turn",
         {file("/n/1", "Beatles Love"), file("/n/2", "Love Two"),
          sql_step("UPDATE media SET album = 'New', artist = 'P', tags_read = 1 WHERE path IN ('/n/1', '/n/2')", true),
          sql_step("UPDATE media SET duration_secs = 2.5, probed = 1 WHERE path = '/n/2'", true),
          both(file("/n/3", "Love Three"), sql_step("UPDATE media SET album = 'New', artist = 'Q' WHERE path = '/n/3'", true)),
          sql_step("UPDATE media SET duration_secs = 1.5, year = 2001, probed = 1 WHERE path = '/n/1'", true),
          sql_step("UPDATE media SET album = 'Elsewhere', album_artist = 'R' WHERE path = '/n/2'", true),
          sql_step("UPDATE media SET album = NULL, artist = NULL WHERE path IN ('/n/1', '/n/3')", true)},
         false},
        {"a new file retagged", {both(file("/n/1", "Beatles Love"), declared_step("/n/1", "album = 'One', artist = 'P'"))},
         false},
        {"a new file in the album of an older track removed",
         {both(both(file("/n/1", "Beatles Love"), declared_step("/n/1", "album = 'One', artist = 'P'")),
               declared_step("/b/2"))},
         removal_builds_again},
        {"a new file stored again", {file("/n/1", "Beatles Love"), file("/n/1", "Beatles Love")}, false},
    };
}

// A file stored again at a path the library holds, as a second download or a file added by hand
// stores it (with a download's source when `task` is given): through the library's connection or
// the other one (as the indexer's connection stores a finished download).
Step stored_again_step(std::string path, uint64_t size, std::optional<std::string> task = std::nullopt,
                       bool through_other = false) {
    return [=](Library& lib, Connection& other) {
        NewMedia m{path, "again", MediaKind::Audio};
        m.size_bytes = size;
        if (task) {
            m.task_id = task;
            m.source_url = "https://example.org/" + *task;
        }
        auto stored = upsert_media(through_other ? other : lib.c, m);
        ASSERT_TRUE(stored) << stored.error().message();
    };
}

// The changes the library makes to tracks it holds (base rows /b/1 to /b/5, audio, in albums): a
// file stored again (present or gone missing, by hand or by a download), a tag edit and a removal
// declared on the indexer's connection, the health check's missing flag, a relocation and a
// cover set there. A kept result takes each of them in without reading every row again, unless
// it counts a filter again after another connection's write (`counts_again`).
std::vector<ChangeCase> changes_of_held_tracks(bool counts_again) {
    const auto sql = [](std::string text, bool through_other = false) { return sql_step(std::move(text), through_other); };
    const auto again = stored_again_step;
    return {
        {"a held track stored again with a new size", {again("/b/1", 77, std::nullopt, false)}, false},
        {"a held track stored again by a download elsewhere", {again("/b/2", 78, "t2", true)}, counts_again},
        {"a track marked missing elsewhere, then stored again",
         {sql("UPDATE media SET missing = 1 WHERE path = '/b/2'", true), again("/b/2", 5, std::nullopt, false)},
         counts_again},
        {"a missing track stored again, by a download", {sql("UPDATE media SET missing = 1 WHERE path = '/b/3'", true),
                                                         again("/b/3", 6, "t3", false)},
         counts_again},
        {"a removed track's file stored again",
         {both(sql("INSERT INTO media_removed (path, removed_at) VALUES ('/b/4', 1)", true), declared_step("/b/4", {}, true)),
          again("/b/4", 7, std::nullopt, false)},
         counts_again},
        {"a tag edit declared elsewhere",
         {declared_step("/b/1", "album = 'Two', album_artist = 'Various Artists', artist = 'Z', title = 'love two'", true)},
         counts_again},
        {"a removal declared elsewhere", {declared_step("/b/3", {}, true)}, counts_again},
        {"a relocation elsewhere", {sql("UPDATE media SET missing = 1 WHERE path = '/b/5'", true),
                                    sql("UPDATE media SET path = '/x/5', missing = 0 WHERE path = '/b/5'", true)},
         counts_again},
        {"a cover set elsewhere", {sql("UPDATE media SET thumbnail = '/t/z.jpg', cover_custom = 1 WHERE path = '/b/2'", true)},
         counts_again},
    };
}

// Runs each case on a fresh library of `base` rows: `warm` fills the kept result, then after
// each step `check` asks for it again, compares it with a fresh connection's and answers how
// many reads of every row it took.
void run_change_cases(const std::vector<ChangeCase>& cases, const std::vector<Row>& base,
                      const std::function<void(Library&)>& warm, const std::function<std::size_t(Library&)>& check) {
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Library lib;
        for (const auto& r : base) lib.add(r);
        auto other = open_database((lib.dir / "kestova.db").string());
        ASSERT_TRUE(other);
        warm(lib);
        std::size_t scans = 0;
        for (const auto& step : tc.steps) {
            step(lib, *other);
            scans += check(lib);
        }
        EXPECT_EQ(scans > 0, tc.scanned) << scans;
    }
}

TEST(MediaGroups, KeptGroupsEqualAFreshBuildAfterEveryChange) {
    const auto add = add_step;
    const auto sql = [](std::string text, bool through_other = false) { return sql_step(std::move(text), through_other); };
    std::vector<ChangeCase> cases = {
        {"a tagged track joins an album", {add({"/n/1", "n1", "audio", "album = 'one', artist = 'P', duration_secs = 0.1"})}, false},
        {"new albums and artists sort in",
         {add({"/n/1", "n1", "audio", "album = 'Aardvark', artist = 'Zed', year = 2030, thumbnail = '/t/z.jpg'"}),
          add({"/n/2", "n2", "audio", "album = 'Mid', album_artist = 'Various Artists', artist = 'A0'"}),
          sql("INSERT INTO media (path, title, kind, album, artist, added_at, modified_at) VALUES "
              "('/n/3', 'n3', 'audio', 'Zz', 'Yy', 1, 1), ('/n/4', 'n4', 'audio', 'Bb', 'Cc', 1, 1), "
              "('/n/5', 'n5', 'audio', 'two', 'p', 1, 1)")},
         false},
        {"durations that a running sum would round differently",
         {add({"/n/1", "n1", "audio", "album = 'Sum', artist = 'S', duration_secs = -1e16"}),
          add({"/n/2", "n2", "audio", "album = 'Sum', artist = 's', duration_secs = 0.3"})},
         false},
        {"a third artist makes a compilation", {add({"/n/1", "n1", "audio", "album = 'Two', artist = 'R'"})}, false},
        {"rows added by another connection and tagged there before the next call",
         {sql("INSERT INTO media (path, title, kind, added_at, modified_at) VALUES ('/n/1', 'n1', 'audio', 7, 7), "
              "('/n/2', 'n2', 'audio', 8, 8); "
              "UPDATE media SET album = 'One', artist = 'Q', play_count = 2, size_bytes = 5, bit_depth = 24 "
              "WHERE path IN ('/n/1', '/n/2')",
              true)},
         false},
        {"a row added and removed between two calls", {sql("INSERT INTO media (path, title, kind, album, added_at, modified_at) "
                                                           "VALUES ('/n/1', 'n1', 'audio', 'Gone', 1, 1); "
                                                           "DELETE FROM media WHERE path = '/n/1'")},
         false},
        {"an insert rolled back", {sql("BEGIN; INSERT INTO media (path, title, kind, album, added_at, modified_at) "
                                       "VALUES ('/n/1', 'n1', 'audio', 'Gone', 1, 1); ROLLBACK")},
         false},
        {"a video and a missing track", {add({"/n/1", "n1", "video", "album = 'One'"}),
                                         add({"/n/2", "n2", "audio", "album = 'One', missing = 1"})},
         false},
        {"an added track is retagged after the groups took it in",
         {add({"/n/1", "n1", "audio", "album = 'One', artist = 'P'"}), sql("UPDATE media SET album = 'Other' WHERE path = '/n/1'")},
         true},
        {"an older track is retagged elsewhere", {sql("UPDATE media SET album = 'Three' WHERE path = '/b/1'", true)}, false},
        {"an older track goes missing", {sql("UPDATE media SET missing = 1 WHERE path = '/b/2'")}, true},
        {"an older track is removed", {sql("DELETE FROM media WHERE path = '/b/3'", true)}, false},
        {"an older track's play is not declared", {sql("UPDATE media SET play_count = play_count + 1 WHERE path = '/b/1'")}, true},
        {"a declared tag edit moves a track to another album", {declared_step("/b/1", "album = 'Two', artist = 'Q'")}, false},
        {"a declared removal", {declared_step("/b/3")}, false},
        {"an insert beside a change of an older track",
         {sql("BEGIN; INSERT INTO media (path, title, kind, album, added_at, modified_at) VALUES ('/n/1', 'n1', 'audio', "
              "'One', 1, 1); UPDATE media SET year = 1 WHERE path = '/b/4'; COMMIT",
              true)},
         false},
        {"a negative play count added", {add({"/n/1", "n1", "audio", "album = 'One', artist = 'P', play_count = -3"})}, true},
        {"a size that makes the sum overflow",
         {add({"/n/1", "n1", "audio", "album = 'Big', artist = 'B', size_bytes = 9223372036854775807"}),
          add({"/n/2", "n2", "audio", "album = 'Big2', artist = 'B', size_bytes = 9223372036854775807"})},
         true},
    };
    for (auto& tc : new_files_among_declared_changes(false, false)) cases.push_back(std::move(tc));
    for (auto& tc : changes_of_held_tracks(false)) cases.push_back(std::move(tc));
    const std::vector<Row> base = {
        {"/b/1", "b1", "audio", "album = 'One', artist = 'P', duration_secs = 0.2, play_count = 1, year = 1990"},
        {"/b/2", "b2", "audio", "album = 'one', album_artist = 'P', artist = 'Q', duration_secs = 0.7, size_bytes = 9"},
        {"/b/3", "b3", "audio", "album = 'Two', artist = 'P', thumbnail = '/t/two.jpg', sample_rate = 96000"},
        {"/b/4", "b4", "audio", "album = 'Two', artist = 'Q', task_id = 'x'"},
        {"/b/5", "b5", "audio", "album = 'Sum', artist = 'S', duration_secs = 1e16"},
        {"/b/6", "b6", "audio", "album = 'Sum', artist = 'S', duration_secs = 1"},
    };
    run_change_cases(
        cases, base,
        [](Library& lib) {
            for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) ASSERT_TRUE(list_media_groups(lib.c, kind));
        },
        [](Library& lib) {
            std::size_t scans = 0;
            for (auto kind : {MediaGroupKind::Album, MediaGroupKind::Artist}) {
                StatementLog log(lib.c);
                const auto kept = list_media_groups(lib.c, kind);
                scans += full_scans(log);
                Connection fresh = lib.reopen();
                const auto built = list_media_groups(fresh, kind);
                EXPECT_EQ(kept.has_value(), built.has_value());
                if (built && kept) {
                    EXPECT_EQ(exactly(*kept), exactly(*built));
                } else if (!built && !kept) {
                    EXPECT_EQ(kept.error().message(), built.error().message());
                }
            }
            return scans;
        });
}

// The page totals kept with a connection follow its declared tag edits and removals, row by row
// (a filter on the full-text index, which no longer holds the row as it was, is counted again);
// any other change to an older row counts every filter again. Every total equals a fresh count.
TEST(MediaPage, KeptTotalsEqualAFreshCountAfterEveryChange) {
    const auto sql = [](std::string text, bool through_other = false) { return sql_step(std::move(text), through_other); };
    std::vector<ChangeCase> cases = {
        {"declared tag edits", {declared_step("/b/1", "title = 'blue love', album = 'Other', artist = 'Q'"),
                                declared_step("/b/3", "album = 'One', album_artist = 'P'"),
                                declared_step("/b/4", "artist = 'P'")},
         false},
        {"declared removals", {declared_step("/b/2"), declared_step("/b/4"), declared_step("/b/5")}, false},
        {"a row retagged then removed before the next count",
         {both(declared_step("/b/1", "album = 'Two', title = 'x'"), declared_step("/b/1"))},
         false},
        {"rows retagged, then one of them again, before the next count",
         {both(both(declared_step("/b/1", "artist = 'Q'"), declared_step("/b/3", "album = 'One'")),
               declared_step("/b/1", "artist = 'P', album = 'Two'"))},
         false},
        {"an undeclared tag edit", {sql("UPDATE media SET album = 'Two' WHERE path = '/b/1'")}, true},
        {"a tag edit by another connection", {sql("UPDATE media SET album = 'Two' WHERE path = '/b/1'", true)}, false},
    };
    for (auto& tc : new_files_among_declared_changes(true, false)) cases.push_back(std::move(tc));
    for (auto& tc : changes_of_held_tracks(false)) cases.push_back(std::move(tc));
    const std::vector<Row> base = {
        {"/b/1", "love one", "audio", "album = 'One', artist = 'P'"},
        {"/b/2", "blue two", "audio", "album = 'One', artist = 'Q', play_count = 3, favorite = 1, bit_depth = 24"},
        {"/b/3", "love film", "video", "album = 'Two'"},
        {"/b/4", "gone love", "audio", "artist = 'Q', missing = 1"},
        {"/c/5", "other love", "audio", "album = 'Two', album_artist = 'P', artist = 'R'"},
        {"/b/5", "five", "audio", "album = 'Two', artist = 'R', sample_rate = 96000"},
    };
    std::vector<MediaPageQuery> filters(10);
    filters[0].kind = MediaKind::Audio;
    filters[1].kind = MediaKind::Video;
    filters[2].text = "love";
    filters[3].kind = MediaKind::Audio;
    filters[3].never_played = true;
    filters[4].favorites_only = true;
    filters[5].album = "one";
    filters[6].artist = "p";
    filters[7].group_artist = "P";
    filters[8].folder = "/b";
    filters[9].hi_res = true;
    run_change_cases(
        cases, base,
        [&](Library& lib) {
            for (const auto& f : filters) ASSERT_TRUE(query_media_page(lib.c, f));
        },
        [&](Library& lib) {
            StatementLog log(lib.c);
            Connection fresh = lib.reopen();
            for (const auto& f : filters) {
                auto kept = query_media_page(lib.c, f);
                auto counted = query_media_page(fresh, f);
                EXPECT_TRUE(kept && counted);
                if (kept && counted) {
                    EXPECT_EQ(kept->total, counted->total) << f.text << f.album.value_or("");
                }
            }
            // Counts of a whole filter other than the full-text one.
            return static_cast<std::size_t>(std::count_if(log.sql.begin(), log.sql.end(), [](const std::string& q) {
                return q.rfind("SELECT count(*) FROM media m WHERE", 0) == 0 && q.find("media_fts") == std::string::npos &&
                       q.find("AND m.id = ?") == std::string::npos;
            }));
        });
}

// A write this process does not see (another program's) is taken for a change of every row; so
// is a commit that lands while the groups read the rows added before it.
TEST(MediaGroups, UnseenOrConcurrentWritesBuildTheGroupsAgain) {
    Library lib;
    lib.add({"/u/1", "a", "audio", "album = 'One', artist = 'P'"});
    lib.add({"/u/2", "b", "audio", "album = 'Two', artist = 'P', sample_rate = 44100"});
    auto albums = [&] {
        std::vector<std::string> out;
        const auto groups = list_media_groups(lib.c, MediaGroupKind::Album);
        EXPECT_TRUE(groups) << groups.error().message();
        if (groups) for (const auto& g : *groups) out.push_back(g.name + ":" + std::to_string(g.item_count));
        return out;
    };
    using Names = std::vector<std::string>;
    ASSERT_EQ(albums(), (Names{"One:1", "Two:1"}));

    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open((lib.dir / "kestova.db").c_str(), &outside), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outside, "UPDATE media SET album = 'Two' WHERE path = '/u/1'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(outside);
    EXPECT_EQ(albums(), (Names{"Two:2"}));

    // The rows added are read with coalesce(); overloaded, it lets another connection move an
    // older track to another album in the middle of that read (after the stamp was taken).
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    lib.add({"/u/3", "c", "audio", "album = 'Three', artist = 'P'"});
    WriteInsideRead hook(lib.c, *other, "UPDATE media SET album = 'One' WHERE path = '/u/2'");
    EXPECT_EQ(albums(), (Names{"One:1", "Three:1", "Two:1"}));
    EXPECT_TRUE(hook.done);
}

TEST(FuzzySearch, FindsTyposAndSkipsMissingRows) {
    Library lib;
    const int64_t beatles = lib.add({"/m/1", "Beatles For Sale", "audio", ""});
    lib.add({"/m/2", "Beat It", "audio", "missing = 1"});
    lib.add({"/m/3", "Zebra", "audio", "artist = 'Beatls'"});
    lib.add({"/m/4", "Other", "audio", ""});
    auto hits = fuzzy_search_media(lib.c, "beatls", 10);
    ASSERT_TRUE(hits) << hits.error().message();
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ((*hits)[0].title, "Zebra");  // exact prefix costs 0
    EXPECT_EQ((*hits)[1].id, beatles);
    EXPECT_EQ(fuzzy_search_media(lib.c, "beatls", 1)->size(), 1u);
    EXPECT_TRUE(fuzzy_search_media(lib.c, "beatls", 0)->empty());
    EXPECT_TRUE(fuzzy_search_media(lib.c, "?!", 10)->empty());
}

// The kept rows are dropped once no search has read them for the idle time, and a later search
// reads them again with the same answer.
TEST(FuzzySearch, IdleRowsAreReleased) {
    using std::chrono::hours;
    Library lib;
    lib.add({"/m/1", "Beatles For Sale", "audio", ""});
    lib.add({"/m/2", "Other", "audio", ""});
    EXPECT_EQ(release_idle_fuzzy_rows(lib.c, hours(1)).count(), 0);  // nothing kept yet
    ASSERT_EQ(fuzzy_search_media(lib.c, "beatls", 10)->size(), 1u);
    EXPECT_EQ(kept_fuzzy_rows(lib.c), 2u);
    const auto left = release_idle_fuzzy_rows(lib.c, hours(1));
    EXPECT_GT(left, hours(1) - std::chrono::minutes(1));
    EXPECT_LE(left, hours(1));
    EXPECT_EQ(kept_fuzzy_rows(lib.c), 2u);
    EXPECT_EQ(release_idle_fuzzy_rows(lib.c, hours(0)).count(), 0);
    EXPECT_EQ(kept_fuzzy_rows(lib.c), 0u);
    auto again = fuzzy_search_media(lib.c, "beatls", 10);
    ASSERT_TRUE(again && again->size() == 1u);
    EXPECT_EQ((*again)[0].title, "Beatles For Sale");
    EXPECT_EQ(kept_fuzzy_rows(lib.c), 2u);
}

// The scan reads artist and album through coalesce(); overloading it lets another connection
// delete a matching row after the scan has seen it and before it is read in full.
TEST(FuzzySearch, ARowDeletedAfterTheScanIsSkipped) {
    Library lib;
    lib.add({"/m/1", "Beatles For Sale", "audio", ""});
    const int64_t doomed = lib.add({"/m/2", "Beatles Live", "audio", ""});
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    WriteInsideRead hook(lib.c, *other, "DELETE FROM media WHERE id = " + std::to_string(doomed));
    auto hits = fuzzy_search_media(lib.c, "beatles", 10);
    ASSERT_TRUE(hits) << hits.error().message();
    EXPECT_TRUE(hook.done);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ((*hits)[0].title, "Beatles For Sale");
}


// Rows another connection wrote are read again alone; overloading coalesce() lets that connection
// retag a further older row while they are read, which must not be lost.
TEST(FuzzySearch, AWriteByAnotherConnectionWhileItsRowsAreReadIsReadAgainAlone) {
    Library lib;
    lib.add({"/m/1", "Beatles For Sale", "audio", ""});
    lib.add({"/m/2", "Other", "audio", ""});
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    ASSERT_EQ(fuzzy_search_media(lib.c, "beatles", 10)->size(), 1u);
    ASSERT_TRUE(other->execute("UPDATE media SET title = 'Beatles Live' WHERE path = '/m/2'"));
    WriteInsideRead hook(lib.c, *other, "UPDATE media SET title = 'Help' WHERE path = '/m/1'");
    StatementLog log(lib.c);
    auto hits = fuzzy_search_media(lib.c, "beatles", 10);
    ASSERT_TRUE(hits) << hits.error().message();
    EXPECT_TRUE(hook.done);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ((*hits)[0].title, "Beatles Live");
    // The row written in the middle of the read is read once more, alone.
    EXPECT_EQ(log.count_of("SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE missing = 0"), 0u);
    // And the rows kept are those of the database the last read saw, write included: the next
    // search, with nothing written since, reads nothing again.
    StatementLog next(lib.c);
    ASSERT_EQ(fuzzy_search_media(lib.c, "beatles", 10)->size(), 1u);
    EXPECT_EQ(next.count_of("SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE missing = 0"), 0u);
}

// The rows the fuzzy search keeps with a connection follow its declared changes (plays and
// favourites, tag edits, removals), take in the rows added since, by this connection or another,
// and read alone the few older rows another connection wrote, without reading every row again;
// any other change reads them all again. Either way every query answers what a fresh connection
// answers.
TEST(FuzzySearch, KeptRowsAnswerAsAFreshScanAfterEveryChange) {
    const auto add = add_step;
    const auto sql = [](std::string text, bool through_other = false) { return sql_step(std::move(text), through_other); };
    auto declared = [](const char* set, uint32_t columns) -> Step {
        return [set, columns](Library& lib, Connection&) {
            const auto before = **database_stamp(lib.c);
            ASSERT_TRUE(lib.c.execute(std::string("UPDATE media SET ") + set + " WHERE path = '/b/2'"));
            auto st = lib.c.prepare("SELECT id FROM media WHERE path = '/b/2'");
            ASSERT_TRUE(st && *st->step());
            declare_change(lib.c, {before, **database_stamp(lib.c), *st->integer(0), columns,
                                   (columns & media_column::kPlayCount) ? std::optional<int64_t>(1) : std::nullopt});
        };
    };
    std::vector<ChangeCase> cases = {
        {"declared plays and favourites",
         {declared("play_count = play_count + 1, last_played_at = 5", media_column::kPlayCount | media_column::kLastPlayedAt),
          declared("favorite = 1", media_column::kFavorite)},
         false},
        {"tracks added here and tagged", {add({"/n/1", "Beatles Again", "audio", "artist = 'The Beatles'"}),
                                          add({"/n/2", "Deja Vu Two", "video", "album = 'Cafe Noir'"})},
         false},
        {"tracks added by another connection",
         {sql("INSERT INTO media (path, title, kind, artist, added_at, modified_at) VALUES "
              "('/n/1', 'Naive Melody', 'audio', 'Talking Heads', 1, 1)",
              true)},
         false},
        {"an added track that is missing", {add({"/n/1", "Beatles Gone", "audio", "missing = 1"})}, false},
        {"an older title retagged", {sql("UPDATE media SET title = 'Help' WHERE path = '/b/1'")}, true},
        {"declared tag edits", {declared_step("/b/1", "title = 'Help', album = 'Rubber Soul'"),
                                declared_step("/b/4", "artist = 'Lennon', year = 1971"),
                                declared_step("/b/5", "title = 'Cafe Sunrise', artist = NULL")},
         false},
        {"declared removals", {declared_step("/b/1"), declared_step("/b/3")}, false},
        {"a declared tag edit of a missing track", {declared_step("/b/6", "title = 'Beatles Lost'")}, false},
        {"an older track is removed", {sql("DELETE FROM media WHERE path = '/b/4'")}, true},
        // Another connection's few writes to older rows are read again alone, whether declared or not.
        {"tag edits and removals declared by another connection",
         {declared_step("/b/1", "title = 'Help', album = 'Rubber Soul'", true), declared_step("/b/3", {}, true),
          declared_step("/b/5", "title = 'Beatles Sunrise'", true),
          both(declared_step("/b/4", "artist = 'The Beatles'", true), declared_step("/b/2", {}, true))},
         false},
        {"another connection's writes to older tracks, with an added one",
         {sql("UPDATE media SET missing = 1 WHERE path = '/b/3'", true),
          sql("UPDATE media SET missing = 0, title = 'Beatles Found' WHERE path = '/b/6'", true),
          sql("UPDATE media SET play_count = 9 WHERE path = '/b/2'", true),
          both(sql("UPDATE media SET album = 'Help' WHERE path = '/b/4'", true),
               add({"/n/1", "Lenon Beatles", "audio", ""}))},
         false},
        // Past the rows followed one by one, and a writer the process does not see: all again.
        {"another connection rewrites the tracks many times in one commit",
         {sql("BEGIN; " + repeated("UPDATE media SET play_count = play_count + 1;", 700) +
                  " UPDATE media SET title = 'Help' WHERE path = '/b/1'; COMMIT",
              true)},
         true},
        {"a writer outside the process", {outside("UPDATE media SET title = 'Help' WHERE path = '/b/1'")}, true},
    };
    for (auto& tc : new_files_among_declared_changes(false, false)) cases.push_back(std::move(tc));
    for (auto& tc : changes_of_held_tracks(false)) cases.push_back(std::move(tc));
    const std::vector<Row> base = {
        {"/b/1", "Beatles For Sale", "audio", "artist = 'The Beatles', album = 'Beatles For Sale'"},
        {"/b/2", "Come Together", "audio", "artist = 'The Beatles', album = 'Abbey Road'"},
        {"/b/3", "Déjà Vu", "audio", "artist = 'Crosby', album = 'Déjà Vu'"},
        {"/b/4", "Imagine", "audio", "artist = 'John Lennon', album = 'Imagine'"},
        {"/b/5", "Sunrise", "video", "album = 'Café del Mar'"},
        {"/b/6", "Naïve", "audio", "artist = 'The Kooks', missing = 1"},
    };
    run_change_cases(
        cases, base, [](Library& lib) { ASSERT_TRUE(fuzzy_search_media(lib.c, "beatles", 10)); },
        [](Library& lib) {
            std::size_t scans = 0;
            // With one hit as well: a row held by mistake would take the place of the best one.
            for (const auto& [query, limit] : std::vector<std::pair<const char*, uint32_t>>{
                     {"beatels", 10}, {"beatels", 1}, {"deja", 10}, {"café", 10}, {"cafe noir", 10}, {"beatles sale", 1},
                     {"abey road", 10}, {"lenon", 1}, {"naïve", 10}, {"heads", 10}, {"help", 1}}) {
                SCOPED_TRACE(query);
                StatementLog log(lib.c);
                const auto kept = fuzzy_search_media(lib.c, query, limit);
                scans += log.count_of("SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE missing = 0");
                Connection fresh = lib.reopen();
                const auto scanned = fuzzy_search_media(fresh, query, limit);
                EXPECT_TRUE(kept && scanned);
                if (!kept || !scanned) return scans;
                std::vector<std::pair<int64_t, std::string>> a, b;
                for (const auto& m : *kept) a.emplace_back(m.id, m.title);
                for (const auto& m : *scanned) b.emplace_back(m.id, m.title);
                EXPECT_EQ(a, b);
            }
            return scans;
        });
}

}  // namespace
}  // namespace kestova::storage
