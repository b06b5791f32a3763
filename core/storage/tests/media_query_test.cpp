// The page query, its search expression, the groups and the fuzzy search over a real database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kestova/storage/database.hpp"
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

// The scan reads artist and album through coalesce(); overloading it lets another connection
// delete a matching row after the scan has seen it and before it is read in full.
TEST(FuzzySearch, ARowDeletedAfterTheScanIsSkipped) {
    Library lib;
    lib.add({"/m/1", "Beatles For Sale", "audio", ""});
    const int64_t doomed = lib.add({"/m/2", "Beatles Live", "audio", ""});
    auto other = open_database((lib.dir / "kestova.db").string());
    ASSERT_TRUE(other);
    struct Hook {
        Connection* other;
        int64_t id;
        bool done = false;
    } hook{&*other, doomed};
    auto coalesce = [](sqlite3_context* ctx, int, sqlite3_value** v) {
        auto* h = static_cast<Hook*>(sqlite3_user_data(ctx));
        if (!h->done) {
            h->done = true;
            EXPECT_EQ(*h->other->execute("DELETE FROM media WHERE id = ?1", h->id), 1);
        }
        sqlite3_result_value(ctx, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
    };
    ASSERT_EQ(sqlite3_create_function(lib.c.handle(), "coalesce", 2, SQLITE_UTF8, &hook, coalesce, nullptr, nullptr),
              SQLITE_OK);
    auto hits = fuzzy_search_media(lib.c, "beatles", 10);
    ASSERT_TRUE(hits) << hits.error().message();
    EXPECT_TRUE(hook.done);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ((*hits)[0].title, "Beatles For Sale");
}

}  // namespace
}  // namespace kestova::storage
