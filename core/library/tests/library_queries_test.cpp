// Track pages, groups, totals and the small playback writes over a real library.
#include <kestova/library/library_queries.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include <kestova/api/group_changes.hpp>
#include <kestova/library/indexer.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/database_stamp.hpp>
#include <kestova/storage/media_store.hpp>

#include "library_queries_fixture.hpp"

namespace kestova::library {
namespace {

using storage::MediaKind;
using Titles = std::vector<std::string>;
using testing::Library;

TracksRequest request(auto set) {
    TracksRequest r;
    // The default limit is set before the callback runs, so a test can still override it.
    r.limit = 50;
    set(r);
    return r;
}

Titles titles(const api::LibraryPage& page) {
    Titles out;
    for (const auto& item : page.items) out.push_back(item.title);
    return out;
}

// A failed query is recorded and becomes an empty page, so the test goes on and its comparisons
// report the rest.
api::LibraryPage tracks(Library& lib, const TracksRequest& r) {
    auto page = library_tracks(lib.c, r);
    EXPECT_TRUE(page) << page.error().text();
    return page ? *page : api::LibraryPage{};
}

// The returned pointer points into the given vector and holds only while that vector is alive and
// unchanged. Names are compared exactly, case included.
const api::LibraryGroup* find_group(const std::vector<api::LibraryGroup>& groups, const std::string& name) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.name == name; });
    return it == groups.end() ? nullptr : &*it;
}

// The groups call writes its reply straight from the kept groups: the bytes of library_groups'
// list, covers from the picture search included.
void expect_written_as_listed(Library& lib, std::string_view grouping, const std::vector<api::LibraryGroup>& listed) {
    api::Writer w;
    const auto written = write_library_groups(lib.c, grouping, w);
    ASSERT_TRUE(written) << written.error().text();
    // Comparing encoded bytes covers the order of the groups and their encoded fields in one step.
    EXPECT_EQ(w.bytes(), api::encode(listed)) << grouping;
}

TEST(LibraryTracks, AlbumPageInTrackOrderAndItsGroup) {
    Library lib;
    lib.add("/m/blue/7.mp3", "Zeta", "album = 'Blue', artist = 'Ann', track_no = 7, duration_secs = 100, year = 1999");
    lib.add("/m/blue/x.mp3", "Alpha", "album = 'Blue', artist = 'Ann'");  // unnumbered: last
    lib.add("/m/blue/2.mp3", "Omega", "album = 'BLUE', artist = 'Ann', track_no = 2, duration_secs = 50.5, year = 2001");
    lib.add("/m/blue/5.mp3", "Beta", "album = 'Blue', artist = 'Ann', track_no = 5, task_id = 't1'");
    lib.add("/m/blue/gone.mp3", "Gone", "album = 'Blue', artist = 'Ann', track_no = 1, missing = 1");
    lib.add("/m/blue/clip.mkv", "Clip", "album = 'Blue', track_no = 3", MediaKind::Video);
    lib.add("/m/va/1.mp3", "One", "album = 'Hits', artist = 'X', album_artist = 'Various Artists '");
    lib.add("/m/va/2.mp3", "Two", "album = 'Hits', artist = 'Y', album_artist = 'Various Artists '");
    lib.add("/m/hr/1.flac", "Hi", "album = 'Studio', artist = 'Z', audio_codec = 'flac', bit_depth = 24, sample_rate = 96000");

    // The lower-case filter matches both "Blue" and "BLUE". Track numbers 2, 5 and 7 give Omega,
    // Beta, Zeta, then comes the unnumbered Alpha; the row flagged missing and the video stay out
    // although their numbers 1 and 3 would sort near the front.
    auto page = tracks(lib, request([](auto& r) { r.album = "blue"; }));
    EXPECT_EQ(titles(page), (Titles{"Omega", "Beta", "Zeta", "Alpha"}));
    EXPECT_EQ(page.total, 4u);
    ASSERT_EQ(page.items.size(), 4u);
    EXPECT_EQ(page.items[0].trackNumber, 2u);

    auto hi = tracks(lib, request([](auto& r) { r.hi_res = true; }));
    ASSERT_EQ(titles(hi), Titles{"Hi"});
    // The quality text joins the codec, the bit depth and the sample rate in kHz: 96000 Hz is
    // shown as 96.
    EXPECT_EQ(hi.items[0].quality, "FLAC 24/96");

    auto groups = library_groups(lib.c, "album");
    ASSERT_TRUE(groups) << groups.error().text();
    ASSERT_EQ(groups->size(), 3u);
    const auto* blue = find_group(*groups, "BLUE");  // the smallest spelling names the group
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->trackCount, 4u);
    // The sum of 100 and 50.5; the two tracks without a duration add nothing.
    EXPECT_DOUBLE_EQ(blue->totalDuration, 150.5);
    // Of the years 1999 and 2001 in the album, the later one stands for the group.
    EXPECT_EQ(blue->year, 2001);
    EXPECT_EQ(blue->detail, "Ann");
    // One track with a task_id is enough to mark the whole album as downloaded.
    EXPECT_TRUE(blue->downloaded);
    EXPECT_FALSE(blue->compilation);
    EXPECT_FALSE(blue->highResolution);
    const auto* hits = find_group(*groups, "Hits");
    ASSERT_NE(hits, nullptr);
    // The trailing space in the stored album artist does not keep the album from being a
    // compilation.
    EXPECT_TRUE(hits->compilation);
    EXPECT_FALSE(hits->downloaded);
    const auto* studio = find_group(*groups, "Studio");
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(studio->highResolution);
    expect_written_as_listed(lib, "album", *groups);
}

TEST(LibraryTracks, SortTextsWithUnknownValuesLast) {
    Library lib;
    lib.add("/m/a.mp3", "b-song", "duration_secs = 300, artist = 'Cat', play_count = 1, added_at = 3000");
    lib.add("/m/b.mp3", "A-song", "artist = 'ann', play_count = 5, added_at = 1000");
    lib.add("/m/c.mp3", "c-song", "duration_secs = 100, play_count = 0, added_at = 2000");
    // Without reverse, titles and artists run upward, while added, duration and plays start with
    // the largest value: 3000, 2000, 1000 for added. Artist order ignores case, since "ann" comes
    // before "Cat" although a byte comparison would put the capital first. Reverse turns round the
    // known values, but a row without a value stays at the end.
    struct Case {
        const char* sort;
        bool reverse;
        Titles expected;
    } cases[] = {
        {"title", false, {"A-song", "b-song", "c-song"}},
        {"", false, {"A-song", "b-song", "c-song"}},
        {"Added", false, {"A-song", "b-song", "c-song"}},  // words are exact: title
        {"title", true, {"c-song", "b-song", "A-song"}},
        {"added", false, {"b-song", "c-song", "A-song"}},
        {"added", true, {"A-song", "c-song", "b-song"}},
        {"duration", false, {"b-song", "c-song", "A-song"}},
        {"duration", true, {"c-song", "b-song", "A-song"}},  // no duration: still last
        {"artist", false, {"A-song", "b-song", "c-song"}},
        {"artist", true, {"b-song", "A-song", "c-song"}},    // no artist: still last
        {"plays", false, {"A-song", "b-song", "c-song"}},
    };
    for (const auto& k : cases) {
        auto page = tracks(lib, request([&](auto& r) {
            r.sort = k.sort;
            r.reverse = k.reverse;
        }));
        EXPECT_EQ(titles(page), k.expected) << "sort '" << k.sort << "' reverse " << k.reverse;
    }
}

TEST(LibraryTracks, LimitIsClampedToOneThroughFiveHundred) {
    Library lib;
    {
        auto tx = storage::Transaction::begin(lib.c);
        // 520 rows are more than the largest page of 500, so the upper clamp shows. The shared
        // transaction spares a commit for every insert.
        for (int i = 0; i < 520; ++i) lib.add("/m/" + std::to_string(i) + ".mp3", "love song " + std::to_string(i));
        ASSERT_TRUE(tx->commit());
    }
    struct Case {
        uint32_t limit;
        std::size_t rows;
    } cases[] = {{0, 1}, {1, 1}, {25, 25}, {500, 500}, {1000, 500}, {UINT32_MAX, 500}};
    for (const auto& k : cases) {
        // Both the plain listing and the index search are tried, since the clamp must hold for
        // each; every title contains "love".
        for (const char* search : {"", "love"}) {
            auto page = tracks(lib, request([&](auto& r) {
                r.limit = k.limit;
                r.search = search;
            }));
            EXPECT_EQ(page.items.size(), k.rows) << "limit " << k.limit << " search '" << search << "'";
            // The total counts all matches and is independent of the page limit, even when a limit
            // of 0 returns one row.
            EXPECT_EQ(page.total, 520u);
        }
        // A typo the index misses: every row comes from the fuzzy fill, which stops at the same
        // page limit (and never runs for a limit of 0).
        auto filled = tracks(lib, request([&](auto& r) {
            r.limit = k.limit;
            r.search = "lvoe";
        }));
        // With no index match at all, the total is the number of rows the fill added: a limit of
        // 25 gives a total of 25, not 520. A limit of 0 gives no row here, whereas the index
        // search above still returns one.
        const std::size_t expected = k.limit == 0 ? 0 : k.rows;
        EXPECT_EQ(filled.items.size(), expected) << "fuzzy fill, limit " << k.limit;
        EXPECT_EQ(filled.total, expected) << "fuzzy fill, limit " << k.limit;
    }
}

TEST(LibraryTracks, FuzzyFillOnlyForAPlainSearchWithFewMatches) {
    Library lib;
    lib.add("/m/1.mp3", "Beatles For Sale", "favorite = 1");
    lib.add("/m/2.mp3", "Beatles Live");
    lib.add("/m/3.mp3", "Beatles Anthology");
    lib.add("/m/4.mp3", "Beatls Demo");                           // a typo the index misses
    lib.add("/m/5.mp3", "Beatle Mania");                          // the same
    lib.add("/m/6.mkv", "Beetles Film", "", MediaKind::Video);  // fuzzy, but not music
    lib.add("/m/7.mp3", "Unrelated");

    // Three titles match "beatles" in the index and the fill appends the two misspelt ones, so the
    // total is 5; with a limit of 4 there is room for one of them and the total is 4. An offset,
    // the favourites filter or a limit of 0 leaves the fill out, so the totals are 3, 1 and 3. A
    // search of white space counts as no search and lists the six audio rows by title.
    struct Case {
        const char* name;
        TracksRequest r;
        Titles expected;
        uint64_t total;
    } cases[] = {
        {"plain search", request([](auto& r) { r.search = "beatles"; }),
         {"Beatles Anthology", "Beatles For Sale", "Beatles Live", "Beatle Mania", "Beatls Demo"}, 5},
        {"untrimmed text", request([](auto& r) { r.search = "  beatles "; }),
         {"Beatles Anthology", "Beatles For Sale", "Beatles Live", "Beatle Mania", "Beatls Demo"}, 5},
        {"fill stops at the limit", request([](auto& r) { r.search = "beatles"; r.limit = 4; }),
         {"Beatles Anthology", "Beatles For Sale", "Beatles Live", "Beatle Mania"}, 4},
        {"offset", request([](auto& r) { r.search = "beatles"; r.offset = 1; }),
         {"Beatles For Sale", "Beatles Live"}, 3},
        {"favourites", request([](auto& r) { r.search = "beatles"; r.favorites_only = true; }),
         {"Beatles For Sale"}, 1},
        {"limit 0", request([](auto& r) { r.search = "beatles"; r.limit = 0; }), {"Beatles Anthology"}, 3},
        {"white space only", request([](auto& r) { r.search = " \t "; r.limit = 3; }),
         {"Beatle Mania", "Beatles Anthology", "Beatles For Sale"}, 6},
    };
    for (const auto& k : cases) {
        auto page = tracks(lib, k.r);
        EXPECT_EQ(titles(page), k.expected) << k.name;
        EXPECT_EQ(page.total, k.total) << k.name;
    }
}

TEST(LibraryGroups, ArtistPicturesBesideTheTracks) {
    Library lib;
    const auto root = lib.dir.path();
    // Adds a row alone and creates nothing on disk; the folders come into being with the pictures
    // written into them. The further columns in "more" must start with a comma, because they are
    // appended to the SQL text.
    auto track = [&](const std::string& rel, const std::string& artist, const std::string& more = "") {
        lib.add((root / rel).string(), rel, "artist = '" + artist + "', album = 'A'" + more);
    };
    // The artist folder is named like the artist (case and spaces aside) and holds folder.png.
    track("ann  LEE/First/1.mp3", "Ann Lee");
    testing::write_file(root / "ann  LEE/folder.png", "png");
    // A folder holding only this artist's tracks: its artist.jpg wins over the parent's picture.
    track("Solo/Own/1.mp3", "Solo", ", thumbnail = '/thumbs/solo.jpg'");
    testing::write_file(root / "Solo/Own/artist.jpg", "jpg");
    // This picture one level up would also be a candidate, so the case shows which of the two is
    // preferred.
    testing::write_file(root / "Solo/folder.png", "png");
    // A folder shared by two artists is never searched for artist.*.
    track("Shared/1.mp3", "Bob", ", thumbnail = '/thumbs/bob.jpg'");
    track("Shared/2.mp3", "Cat");
    testing::write_file(root / "Shared/artist.jpg", "jpg");
    // A directory named like a picture is no picture.
    track("Dee/Album/1.mp3", "Dee");
    std::filesystem::create_directories(root / "Dee/Album/artist.jpg");

    auto groups = library_groups(lib.c, "artist");
    ASSERT_TRUE(groups) << groups.error().text();
    // Bob and Cat share a folder, so its artist.jpg is used for neither: Bob falls back to his
    // track's thumbnail, and Cat, whose track has none, gets no cover.
    struct Case {
        const char* artist;
        std::optional<std::string> cover;
    } cases[] = {
        {"Ann Lee", (root / "ann  LEE/folder.png").string()},
        {"Solo", (root / "Solo/Own/artist.jpg").string()},
        {"Bob", "/thumbs/bob.jpg"},
        {"Cat", std::nullopt},
        {"Dee", std::nullopt},
    };
    for (const auto& k : cases) {
        const auto* g = find_group(*groups, k.artist);
        ASSERT_NE(g, nullptr) << k.artist;
        EXPECT_EQ(g->cover, k.cover) << k.artist;
        // For an artist, the detail is the number of albums; every track here is in album 'A',
        // which gives 1.
        EXPECT_EQ(g->detail, "1") << k.artist;
        EXPECT_FALSE(g->compilation);
    }

    expect_written_as_listed(lib, "artist", *groups);

    auto unknown = library_groups(lib.c, "folder");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(), "unknown grouping: folder");
    api::Writer w;
    // The call that writes its reply directly must refuse an unknown grouping with the same text
    // as the one that returns a list.
    const auto refused = write_library_groups(lib.c, "folder", w);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "unknown grouping: folder");
}

// The folders of the picture search, its answers and the groups are kept between calls: a repeated
// call looks in no folder, so a picture put in place (or taken away) by hand is seen after the
// next scan; tracks added by this or another connection since are seen at once, with the
// pictures beside them.
// The groups a caller keeps from library_group_changes: the answer it last merged and its token.
struct KeptGroups {
    // Zero stands for "no answer yet" and makes the first call return every group.
    uint64_t token = 0;
    std::vector<api::LibraryGroup> groups;
    // Merges the changes since the last answer; the number of groups they held, or none when full.
    std::optional<std::size_t> follow(storage::Connection& c, const std::string& grouping) {
        auto changes = library_group_changes(c, grouping, token);
        EXPECT_TRUE(changes) << changes.error().text();
        if (!changes) return std::nullopt;
        token = changes->token;
        // The size has to be taken before the merge below, which moves the changes away. Removed
        // groups count as well, so an album that vanishes adds one.
        const std::optional<std::size_t> held =
            changes->full ? std::nullopt : std::optional<std::size_t>(changes->groups.size() + changes->removed.size());
        api::merge_group_changes(groups, std::move(*changes));
        return held;
    }
};

// Prints one line per group in list order, with "-" for an absent value and the three flags as
// digits at the end. Comparing two such texts therefore checks the order and the fields together,
// and a failure shows readable lines. Durations are printed with the stream's default of six
// significant digits.
std::string group_lines(const std::string& grouping, const std::vector<api::LibraryGroup>& groups) {
    std::ostringstream s;
    for (const auto& g : groups) {
        s << grouping << ' ' << g.name << " | " << g.detail.value_or("-") << " | " << g.trackCount << " | "
          << g.totalDuration << " | " << (g.year ? std::to_string(*g.year) : "-") << " | " << g.cover.value_or("-")
          << " | " << g.lastAdded << " | " << g.plays << " | " << g.sizeBytes << " | " << g.highResolution
          << g.downloaded << g.compilation << '\n';
    }
    return s.str();
}

TEST(LibraryGroups, LaterPicturesAndTracksAreSeen) {
    Library lib;
    const auto root = lib.dir.path();
    lib.add((root / "Eve/One/1.mp3").string(), "a", "artist = 'Eve', album = 'One'");
    KeptGroups kept;
    // Reads the artist's cover through the full list and checks on the way that the groups merged
    // from changes are the same. An artist without a cover gives nullopt, while an artist who is
    // not listed gives the text "no group", so the two cannot be confused.
    auto cover_of = [&](const std::string& artist) -> std::optional<std::string> {
        auto groups = library_groups(lib.c, "artist");
        EXPECT_TRUE(groups) << groups.error().text();
        // The changes since the last answer show each picture found or lost too.
        kept.follow(lib.c, "artist");
        if (groups) { EXPECT_EQ(group_lines("artist", kept.groups), group_lines("artist", *groups)); }
        const auto* g = groups ? find_group(*groups, artist) : nullptr;
        return g ? g->cover : std::optional<std::string>("no group");
    };
    // Folders last changed an hour ago: their answers are kept until they change again.
    std::filesystem::create_directories(root / "Eve/One");
    // Writing or removing a file changes its folder's time, so this must be called again after
    // each such step that is meant to look old.
    auto settle = [&] {
        for (const auto& folder : {root / "Eve/One", root / "Eve"}) {
            std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
    };
    settle();
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    // The repeated call must give the same answer from what is kept.
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    testing::write_file(root / "Eve/One/artist.png", "png");
    settle();
    EXPECT_EQ(cover_of("Eve"), std::nullopt);  // no folder was looked in again
    bump_change_counter();                       // as a scan does when it ends
    EXPECT_EQ(cover_of("Eve"), (root / "Eve/One/artist.png").string());
    std::filesystem::remove(root / "Eve/One/artist.png");
    settle();
    // The file is gone, but the kept answer still names it until the counter moves.
    EXPECT_EQ(cover_of("Eve"), (root / "Eve/One/artist.png").string());
    bump_change_counter();
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    // A folder changed within the last two seconds is looked in at every call.
    testing::write_file(root / "Eve/One/artist.png", "png");
    // The answer kept from the settled folder still stands, so even a fresh picture is not noticed
    // before the counter moves.
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    bump_change_counter();
    EXPECT_EQ(cover_of("Eve"), (root / "Eve/One/artist.png").string());
    std::filesystem::remove(root / "Eve/One/artist.png");
    // No bump is needed here: at the last look the folder had only just changed, so its answer is
    // not relied on and the removal is noticed at once.
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    testing::write_file(root / "Eve/One/artist.png", "png");
    settle();
    bump_change_counter();
    // Leaves Eve with a settled picture, the starting point for the steps below in which tracks
    // change rather than pictures.
    EXPECT_EQ(cover_of("Eve"), (root / "Eve/One/artist.png").string());

    auto other = lib.open();
    ASSERT_TRUE(storage::upsert_media(other, {(root / "Fay/1.mp3").string(), "b", MediaKind::Audio}));
    // Title 'b' picks out the row just stored, because the first row has title 'a'.
    ASSERT_TRUE(other.execute("UPDATE media SET artist = 'Fay', album = 'Two' WHERE title = 'b'"));
    testing::write_file(root / "Fay/artist.jpg", "jpg");
    std::filesystem::last_write_time(root / "Fay", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The counter was not bumped: the other connection's new track alone makes this one look for
    // Fay's picture.
    EXPECT_EQ(cover_of("Fay"), (root / "Fay/artist.jpg").string());
    // Taking in Fay must not lose the cover already found for Eve.
    EXPECT_EQ(cover_of("Eve"), (root / "Eve/One/artist.png").string());
    auto albums = library_groups(lib.c, "album");
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->size(), 2u);
    EXPECT_EQ((*albums)[1].name, "Two");
    // A track of another artist added beside Eve's makes the folder no longer hers alone.
    lib.add((root / "Eve/One/2.mp3").string(), "c", "artist = 'Gil', album = 'One'");
    // The picture file is still there, but a folder with tracks of two artists speaks for neither
    // of them, so both end up without a cover.
    EXPECT_EQ(cover_of("Eve"), std::nullopt);
    EXPECT_EQ(cover_of("Gil"), std::nullopt);
}

// A new file stored here, then tagged and probed by another connection in two commits (as the
// indexer does) with reads between: each answer equals a fresh connection's, and the picture
// search looks again only at the folders of the artist the file joins, and while its folder has
// just changed (a download's folder gains files) at that artist's folders alone, at every call.
TEST(LibraryGroups, ANewFileWrittenElsewhereIsLookedUpAlone) {
    Library lib;
    const auto root = lib.dir.path();
    // Six artists with an album folder inside an artist folder make twelve settled folders, enough
    // for a search through all of them to exceed the limits in the steps below.
    for (int i = 0; i < 6; ++i) {
        const std::string artist = "Art" + std::to_string(i);
        lib.add((root / artist / "Album" / "1.mp3").string(), "t", "artist = '" + artist + "', album = 'Al" + std::to_string(i) + "'");
        std::filesystem::create_directories(root / artist / "Album");
    }
    testing::write_file(root / "Art1/Album/artist.jpg", "jpg");
    std::filesystem::create_directories(root / "downloads");
    // The times are set back after the picture is written, because the write would make its folder
    // recent again. The downloads folder is left out on purpose and stays recently changed.
    for (int i = 0; i < 6; ++i) {
        const auto artist = root / ("Art" + std::to_string(i));
        for (const auto& folder : {artist / "Album", artist}) {
            std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    auto other = lib.open();
    auto artists = [](storage::Connection& c) {
        auto groups = library_groups(c, "artist");
        EXPECT_TRUE(groups) << groups.error().text();
        return groups ? group_lines("artist", *groups) : std::string("error");
    };
    auto sql = [](storage::Connection& c, const std::string& text) {
        auto r = c.execute(text);
        ASSERT_TRUE(r) << r.error().message();
    };
    const std::string file = (root / "downloads" / "new.mp3").string();
    // The steps build on each other: the file is stored, tagged, probed, and then its folder
    // settles.
    struct Step {
        const char* name;
        std::function<void()> change;
        uint64_t checks;  // the most folders looked at
    };
    // The stored file has no artist yet, so no artist's folders need a look. Once tagged, Art2 has
    // tracks in Art2/Album and in downloads; these two folders and their parents make the limit of
    // four. The limit stays at four while downloads is recent, and also for the step that settles
    // it, since its new time must first be seen. After that nothing needs a look.
    const Step steps[] = {
        {"nothing changed", [] {}, 0},
        {"a new file stored", [&] { ASSERT_TRUE(storage::upsert_media(lib.c, {file, "new", MediaKind::Audio})); }, 0},
        {"its tags", [&] { sql(other, "UPDATE media SET artist = 'Art2', album = 'Fresh', tags_read = 1 WHERE path = '" + file + "'"); }, 4},
        {"its probe", [&] { sql(other, "UPDATE media SET duration_secs = 2.5, sample_rate = 96000, probed = 1 WHERE path = '" + file + "'"); }, 4},
        {"nothing changed after it", [] {}, 4},
        {"its folder settled", [&] {
             std::filesystem::last_write_time(root / "downloads", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
         }, 4},
        {"nothing changed once settled", [] {}, 0},
    };
    // The first call looks through all folders and fills what the connection keeps, so it has to
    // come before the counting starts.
    ASSERT_NE(artists(lib.c), "error");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const uint64_t before = picture_folder_checks();
        const std::string kept = artists(lib.c);
        // The count is compared before the fresh connection reads, because that one has nothing
        // kept and looks through the folders itself.
        EXPECT_LE(picture_folder_checks() - before, step.checks);
        auto fresh = lib.open();
        EXPECT_EQ(kept, artists(fresh));
    }
    // Art2 ends with two albums, Al2 and Fresh, and two tracks; the duration is 2.5 because only
    // the new file has one.
    EXPECT_NE(artists(lib.c).find("artist Art2 | 2 | 2 | 2.5 |"), std::string::npos) << artists(lib.c);
}

// Everything the library screens read that is kept with a connection: both group lists (the
// artist covers included) and the totals and first titles of filters that do and do not read the
// play count and the favourite flag.
std::string screens(storage::Connection& c) {
    std::ostringstream s;
    for (const char* grouping : {"album", "artist"}) {
        auto groups = library_groups(c, grouping);
        // Failures are returned as text containing "error", which the callers search for.
        if (!groups) return "error: " + groups.error().text();
        s << group_lines(grouping, *groups);
    }
    const TracksRequest filters[] = {
        request([](auto&) {}),
        request([](auto& r) { r.never_played = true; }),
        request([](auto& r) { r.favorites_only = true; }),
        request([](auto& r) { r.sort = "plays"; }),
        request([](auto& r) { r.album = "One"; }),
    };
    for (const auto& r : filters) {
        auto page = library_tracks(c, r);
        if (!page) return "error: " + page.error().text();
        s << "total " << page->total << ':';
        for (const auto& t : titles(*page)) s << ' ' << t;
        s << '\n';
    }
    return s.str();
}

// screens() with the track list's search: a word the full-text index finds, and a misspelt one
// that only the fuzzy fill finds.
std::string library_screens(storage::Connection& c) {
    std::string out = screens(c);
    // Both searches are meant for a title such as "Beatles love": the first stops in the middle of
    // a word, the second has two letters swapped.
    for (const char* text : {"Beatles lov", "Beatels"}) {
        auto page = library_tracks(c, request([&](auto& r) { r.search = text; }));
        if (!page) return out + "error: " + page.error().text();
        out += std::string("search ") + text + ' ' + std::to_string(page->total) + ':';
        for (const auto& t : titles(*page)) out += ' ' + t;
        out += '\n';
    }
    return out;
}

// Reads everything once so that the connection has its results kept, and gives the outcome as a
// status that a test can assert. The word "error" anywhere in the text counts as a failure, so
// titles and names in these tests must not contain it.
storage::StorageStatus library_screens_read(storage::Connection& c) {
    const std::string read = library_screens(c);
    if (read.find("error") != std::string::npos) return storage::storage_fail(storage::StorageError::sqlite({0, read}));
    return {};
}


// After each change, the groups and totals kept with the connection that made it (or saw it)
// equal those of a connection that keeps nothing yet, and so do the groups a caller keeps by
// merging the changes since its last answer. Plays and favourites are applied to what is kept, and
// the changes name only the groups they touched; every other change, and every play it cannot
// apply, has everything computed again.
TEST(LibraryGroups, KeptResultsFollowEachChange) {
    Library lib;
    auto track = [&](const std::string& path, const std::string& extra) { return lib.add(path, path, extra); };
    // The rows cover the ways a track can relate to the groups: two spellings of one album, a
    // compilation, an album artist who differs from the artist, and a negative play count. Three
    // more belong to no album group: one has no album, one is a video and one is flagged missing.
    const int64_t one = track("/m/One/1.mp3", "album = 'One', artist = 'Ann', play_count = 2, duration_secs = 10.5");
    track("/m/One/2.mp3", "album = 'one', artist = 'ann', year = 2001, thumbnail = '/c/one.jpg'");
    const int64_t various = track("/m/Hits/1.mp3", "album = 'Hits', album_artist = 'Various Artists', artist = 'Bob'");
    track("/m/Hits/2.mp3", "album = 'Hits', album_artist = 'Various Artists', artist = 'Cat', play_count = 1");
    const int64_t own = track("/m/Cat/1.mp3", "album = 'Cat Songs', album_artist = 'Cat', artist = 'Cat & Dee'");
    const int64_t negative = track("/m/Odd/1.mp3", "album = 'Odd', artist = 'Eve', play_count = -3");
    const int64_t loose = track("/m/loose.mp3", "artist = 'Ann'");
    const int64_t film = lib.add("/m/film.mkv", "film", "album = 'One', artist = 'Ann'", MediaKind::Video);
    const int64_t gone = track("/m/Gone/1.mp3", "album = 'One', artist = 'Ann', missing = 1");
    auto other = lib.open();

    // The two sizes are the numbers of groups a change may report. Where one is left unset, the
    // size is not checked, but the merged content still is.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::optional<std::size_t> changed_albums = std::nullopt;  // the album changes' size, when not full
        std::optional<std::size_t> changed_artists = std::nullopt;  // the same of the artist groups
    };
    auto ok = [](const auto& r) { ASSERT_TRUE(r) << r.error().text(); };
    auto sql = [](storage::Connection& c, const std::string& text) {
        auto r = c.execute(text);
        ASSERT_TRUE(r) << r.error().message();
    };
    // A tag edit (`set`) or, with no `set`, a removal of the row `id`, declared as the tag editor
    // and the removal declare theirs.
    auto declared = [&](int64_t id, const std::string& set = {}) {
        auto was = storage::get_media_by_id(lib.c, id);
        ASSERT_TRUE(was);
        const auto before = storage::stamp_before_write(lib.c);
        storage::DeclaredChange change;
        change.media_id = id;
        if (set.empty()) {
            change.kind = storage::ChangeKind::Removed;
            sql(lib.c, "DELETE FROM media WHERE id = " + std::to_string(id));
        } else {
            // Declares the tag columns as a whole, whichever of them the text sets.
            change.columns = storage::media_column::kTags;
            sql(lib.c, "UPDATE media SET " + set + " WHERE id = " + std::to_string(id));
        }
        change.was = std::make_shared<const storage::MediaRecord>(std::move(*was));
        storage::declare_change_since(lib.c, before, std::move(change));
    };
    // These are shared by the cases, which therefore depend on their order: one case stores the
    // file in "grown" that the next two play and tag, and "last_added" is set by one insert case
    // and used by two later edits. The "inserted" number keeps the added paths distinct.
    int inserted = 0;
    int64_t last_added = 0, grown = 0;
    // The sizes count distinct groups, not writes: playing one, various, own and one again touches
    // the albums One, Hits and Cat Songs, so 3. Tracks in no album group and favourites touch
    // none, so 0.
    const Case cases[] = {
        {"a play", [&] { ok(library_note_played(lib.c, one)); }, 1},
        {"plays in a row", [&] { for (int64_t id : {one, various, own, one}) ok(library_note_played(lib.c, id)); }, 3},
        {"a play in a group with a negative count", [&] { ok(library_note_played(lib.c, negative)); }},
        {"plays of tracks in no group", [&] { for (int64_t id : {loose, film, gone}) ok(library_note_played(lib.c, id)); }, 0},
        {"a favourite", [&] { ok(library_set_favorite(lib.c, various, true)); }, 0},
        {"a favourite taken back, then a play", [&] {
             ok(library_set_favorite(lib.c, various, false));
             ok(library_note_played(lib.c, various));
         }},
        // A finished download stores its file, playback notes plays, the indexer (another
        // connection) reads the new file's tags: each is taken in alone, in any order.
        {"a play, then a new file", [&] {
             ok(library_note_played(lib.c, one));
             // The new file has no album or artist yet, so it joins no group, and the single
             // change is that of the track played before it.
             auto id = library_add_file(lib.c, "/m/dl/" + std::to_string(++inserted) + ".mp3", "download", false, 9);
             ok(id);
             grown = *id;
         }, 1, 1},
        {"a play of the new file and of an older track", [&] {
             // The first play changes no group because the file is still untagged; the second
             // accounts for the one album and the one artist.
             ok(library_note_played(lib.c, grown));
             ok(library_note_played(lib.c, various));
         }, 1, 1},
        {"the new file's tags read by the indexer, then a play of it", [&] {
             // The file stored earlier now enters the new album Grown and the artist Ann, one
             // group of each kind.
             sql(other, "UPDATE media SET album = 'Grown', artist = 'Ann', duration_secs = 4 WHERE id = " +
                            std::to_string(grown));
             ok(library_note_played(lib.c, grown));
         }, 1, 1},
        {"a new file between plays, tagged by the indexer before the next call", [&] {
             ok(library_note_played(lib.c, own));
             auto id = library_add_file(lib.c, "/m/dl/" + std::to_string(++inserted) + ".mp3", "download", false, 9);
             ok(id);
             // The tags arrive from the other connection before this one has read again, so the
             // new file and its tags are taken in together. With the play of "own", that changes
             // Cat Songs and Grown.
             sql(other, "UPDATE media SET album = 'Grown', artist = 'Ann' WHERE id = " + std::to_string(*id));
             ok(library_note_played(lib.c, *id));
         }, 2, 2},
        {"an insert", [&] {
             auto id = library_add_file(lib.c, "/m/One/" + std::to_string(++inserted) + ".mp3", "new", false, 7);
             ok(id);
             // A plain update on the same connection, with no declaration to say what changed.
             sql(lib.c, "UPDATE media SET album = 'One', artist = 'Ann' WHERE id = " + std::to_string(*id));
         }},
        {"inserts into an album and of a new album in the middle of the list", [&] {
             for (const char* album : {"one", "FUN"}) {
                 auto id = library_add_file(lib.c, "/m/added/" + std::to_string(++inserted) + ".mp3", "new", false, 7);
                 ok(id);
                 // Overwritten in each round, so it ends as the id of the FUN track, the only one
                 // in its album.
                 last_added = *id;
                 sql(lib.c, "UPDATE media SET album = '" + std::string(album) + "', artist = 'ann', duration_secs = 3 "
                            "WHERE id = " + std::to_string(*id));
             }
         }, 2},
        {"a declared tag edit of the title alone", [&] { declared(one, "title = 'Renamed'"); }, 0},
        {"a play, then a declared tag edit that moves the track to another album, then a play", [&] {
             // The first play belongs to the album One and the second to Cat Songs, so applying
             // them in the wrong order would credit the wrong album. The plays and the move touch
             // just these two albums.
             ok(library_note_played(lib.c, one));
             declared(one, "album = 'Cat Songs', year = 1999");
             ok(library_note_played(lib.c, one));
             ok(library_note_played(lib.c, own));
         }, 2},
        {"a declared tag edit that starts an album spelt anew", [&] { declared(last_added, "album = 'Fun Two'"); }, 2},
        {"a play, then a declared removal of an album's last track", [&] {
             ok(library_note_played(lib.c, last_added));
             // By now the track is the only one in Fun Two, an album that replaced FUN in the case
             // before: that case reported one group gone and one new, so 2, and this one reports
             // the removal alone, so 1.
             declared(last_added);
         }, 1},
        {"a declared removal of a track not in a group", [&] { declared(loose); }, 0},
        {"a play, then a delete", [&] {
             ok(library_note_played(lib.c, one));
             // Not declared, unlike the removals above, so the kept results must notice the lost
             // row without being told which it was.
             sql(lib.c, "DELETE FROM media WHERE path = '/m/One/2.mp3'");
         }},
        {"a tag edit that moves a track to another album", [&] {
             sql(lib.c, "UPDATE media SET album = 'Cat Songs', album_artist = 'Cat' WHERE id = " + std::to_string(various));
         }},
        {"a play and a tag edit rolled back", [&] {
             auto tx = storage::Transaction::begin(lib.c);
             ok(tx);
             ok(library_note_played(lib.c, own));
             sql(lib.c, "UPDATE media SET album = 'Elsewhere' WHERE id = " + std::to_string(own));
             // The play was noted inside the transaction, but after the rollback neither it nor
             // the new album may show in what is kept.
             tx->rollback();
         }},
        {"a play in a transaction that commits", [&] {
             auto tx = storage::Transaction::begin(lib.c);
             ok(tx);
             ok(library_note_played(lib.c, own));
             // The counterpart of the rollback: a play noted before the commit must count once the
             // commit has succeeded.
             ok(tx->commit());
         }},
        {"a play through another connection", [&] { ok(library_note_played(other, one)); }},
        {"a play here after a write elsewhere", [&] {
             // The right count is 41. Adding one to the count kept before the other connection's
             // write would give a wrong number.
             sql(other, "UPDATE media SET play_count = 40 WHERE id = " + std::to_string(own));
             ok(library_note_played(lib.c, own));
         }},
        {"a play of a count that is no integer", [&] {
             // SQLite can store 2.5 in this column, so the kept plays cannot simply be raised by
             // one.
             sql(lib.c, "UPDATE media SET play_count = 2.5 WHERE id = " + std::to_string(film));
             ok(library_note_played(lib.c, film));
         }},
    };
    // Besides checking that both connections start out equal, this fills what each of them keeps;
    // without it the first cases would have nothing to follow.
    ASSERT_EQ(screens(lib.c), screens(other));
    KeptGroups kept_albums, kept_artists, kept_elsewhere;
    // These first calls have no token yet and fetch full lists, so that the sizes in the cases
    // below count changes.
    kept_albums.follow(lib.c, "album");
    kept_artists.follow(lib.c, "artist");
    kept_elsewhere.follow(other, "album");
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.change();
        // Opened after the change, so this connection computes its answers from the database and
        // can serve as the reference.
        auto fresh = lib.open();
        const std::string expected = screens(fresh);
        EXPECT_EQ(expected.find("error"), std::string::npos) << expected;
        // Followed in every case, whether or not its size is checked, because the next case counts
        // from the token received here.
        const std::optional<std::size_t> changed_albums = kept_albums.follow(lib.c, "album");
        if (tc.changed_albums) {
            EXPECT_EQ(changed_albums, tc.changed_albums);
        }
        const std::optional<std::size_t> changed_artists = kept_artists.follow(lib.c, "artist");
        if (tc.changed_artists) {
            EXPECT_EQ(changed_artists, tc.changed_artists);
        }
        // The second connection follows its own sequence of tokens and must reach the same groups,
        // although most of the changes are made elsewhere.
        kept_elsewhere.follow(other, "album");
        const auto fresh_albums = library_groups(fresh, "album");
        const auto fresh_artists = library_groups(fresh, "artist");
        ASSERT_TRUE(fresh_albums && fresh_artists);
        EXPECT_EQ(group_lines("album", kept_albums.groups), group_lines("album", *fresh_albums));
        EXPECT_EQ(group_lines("artist", kept_artists.groups), group_lines("artist", *fresh_artists));
        EXPECT_EQ(group_lines("album", kept_elsewhere.groups), group_lines("album", *fresh_albums));
        EXPECT_EQ(screens(lib.c), expected);
        EXPECT_EQ(screens(other), expected);
    }
    // A token this connection never answered, or none, has every group answered.
    for (uint64_t token : {uint64_t{0}, kept_elsewhere.token, kept_albums.token + 1}) {
        // The three tokens are none at all, one from the other connection's sequence, and one
        // beyond the last answer given here. None of them marks a state this connection can count
        // changes from.
        auto all = library_group_changes(lib.c, "album", token);
        ASSERT_TRUE(all);
        EXPECT_TRUE(all->full);
        EXPECT_EQ(group_lines("album", all->groups), group_lines("album", kept_albums.groups));
    }
    // A grouping other than the known ones is refused even without a token.
    EXPECT_FALSE(library_group_changes(lib.c, "genre", 0));
}

// The statements a connection runs that read every track again (a build of the groups, of the
// artist folders, of the search rows, a total counted from every row), while the object lives.
struct FullReads {
    storage::Connection& c;
    std::vector<std::string> seen;
    explicit FullReads(storage::Connection& conn) : c(conn) {
        // SQLite calls note as each statement starts to run and hands it this object's address, so
        // the object must stay in place while tracing is on and must not outlive the connection.
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &FullReads::note, this);
    }
    // Tracing is switched off before the list goes away, as a later statement would otherwise
    // write into a destroyed object.
    ~FullReads() { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); }
    static int note(unsigned, void* self, void* stmt, void*) {
        // The expanded text has the bound values filled in. It is allocated by SQLite, must be
        // released with sqlite3_free, and is null if it cannot be built.
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (!text) return 0;
        const std::string sql(text);
        sqlite3_free(text);
        const auto has = [&](std::string_view part) { return sql.find(part) != std::string::npos; };
        // A count counts as a full read unless it is narrowed to a single id, uses NOT INDEXED or
        // goes through the full-text table.
        const bool count = sql.rfind("SELECT count(*) FROM media m WHERE", 0) == 0 && !has("m.id = ") &&
                           !has("NOT INDEXED") && !has("media_fts");
        // The match is on fragments of the statements' literal text, so rewording such a query in
        // the library calls for the same change here.
        if (has("FROM media WHERE kind = 'audio' AND missing = 0") || has("NOT INDEXED WHERE id > 0 ") ||
            has("FROM media WHERE missing = 0") || count)
            static_cast<FullReads*>(self)->seen.push_back(sql);
        return 0;
    }
};

// The changes the library makes to tracks it holds, through the database slot's connection (a
// file stored again by hand) or through the indexer's (a download stored again, the health
// check, a tag edit, a removal, a relocation, a cover): the groups, the artist pictures, the
// totals and the search kept with the slot's connection take each in without reading every track
// again, and equal what a connection that keeps nothing answers.
TEST(LibraryGroups, KeptResultsFollowChangesOfHeldTracksAlone) {
    struct Case {
        const char* name;
        std::function<void(Library& lib, storage::Connection& indexer, const std::string& root)> change;
    };
    auto ok = [](const auto& r) { ASSERT_TRUE(r) << r.error().message(); };
    auto id_of = [](storage::Connection& c, const std::string& path) {
        auto row = storage::get_media_by_path(c, path);
        EXPECT_TRUE(row && *row);
        return row && *row ? (**row).id : int64_t{0};
    };
    // A tag edit (`set`) or, with no `set`, a removal, declared on the indexer's connection as the
    // tag editor and the health screen's removal declare theirs.
    auto declared = [&](storage::Connection& c, const std::string& path, const std::string& set = {}) {
        // As in the declared edits of the test above, the old row and the stamp are taken before
        // the write; here the row is looked up by path and the connection is a parameter, so the
        // change can come from the indexer's side.
        auto was = storage::get_media_by_path(c, path);
        ASSERT_TRUE(was && *was);
        const auto before = storage::stamp_before_write(c);
        storage::DeclaredChange change;
        change.media_id = (**was).id;
        if (set.empty()) {
            change.kind = storage::ChangeKind::Removed;
            ok(c.execute("DELETE FROM media WHERE id = ?1", change.media_id));
        } else {
            change.columns = storage::media_column::kTags;
            ok(c.execute("UPDATE media SET " + set + " WHERE id = ?1", change.media_id));
        }
        change.was = std::make_shared<const storage::MediaRecord>(std::move(**was));
        storage::declare_change_since(c, before, std::move(change));
    };
    const auto ann = [](const std::string& root) { return root + "/Ann/One/1.mp3"; };
    const Case cases[] = {
        {"a held file stored again by hand",
         [&](Library& lib, storage::Connection&, const std::string& root) {
             ok(library_add_file(lib.c, ann(root), "again", false, 4242));
         }},
        {"a held file stored again by a download",
         [&](Library&, storage::Connection& indexer, const std::string& root) {
             // The path is already held, so this updates the existing row; the task, source and
             // size are what a download brings along in addition to a file added by hand.
             storage::NewMedia m{ann(root), "again", MediaKind::Audio};
             m.task_id = "task";
             m.source_url = "https://example.org/a";
             m.size_bytes = 99;
             ok(storage::upsert_media(indexer, m));
         }},
        {"a held file marked missing by the health check",
         [&](Library&, storage::Connection& indexer, const std::string& root) {
             ok(storage::set_media_missing(indexer, id_of(indexer, ann(root)), true));
         }},
        {"a file marked missing, then stored again",
         [&](Library& lib, storage::Connection& indexer, const std::string& root) {
             ok(storage::set_media_missing(indexer, id_of(indexer, ann(root)), true));
             // Reading in between makes the slot's connection take in the missing state first, so
             // that the file's return is followed as a change of its own.
             ok(library_screens_read(lib.c));
             ok(library_add_file(lib.c, ann(root), "again", false, 7));
         }},
        {"a tag edit that gives a track another artist",
         [&](Library&, storage::Connection& indexer, const std::string& root) {
             // The new title keeps the word Beatles, so the searches still have to find the track
             // under its new artist and name.
             declared(indexer, ann(root), "artist = 'Bob', title = 'Beatles renamed'");
         }},
        {"a tag edit into a compilation", [&](Library&, storage::Connection& indexer, const std::string& root) {
             // Two was this track's own album, so one group disappears while the compilation Hits
             // grows.
             declared(indexer, root + "/Bob/Two/1.mp3", "album = 'Hits', album_artist = 'Various Artists'");
         }},
        {"a removal", [&](Library&, storage::Connection& indexer, const std::string& root) { declared(indexer, ann(root)); }},
        {"the removal of an artist's last track",
         [&](Library&, storage::Connection& indexer, const std::string& root) { declared(indexer, root + "/Cat/Solo/1.mp3"); }},
        {"a relocation into another artist's folder",
         [&](Library&, storage::Connection& indexer, const std::string& root) {
             // The move is three separate writes, with the row flagged missing while its path
             // changes. Afterwards a track of Ann lies in Bob's folder, which can change the
             // picture answers of both artists.
             const int64_t id = id_of(indexer, ann(root));
             ok(storage::set_media_missing(indexer, id, true));
             ok(storage::move_media_path(indexer, id, root + "/Bob/Two/9.mp3", "moved"));
             ok(storage::set_media_missing(indexer, id, false));
         }},
        {"a cover set", [&](Library&, storage::Connection& indexer, const std::string& root) {
             // A plain update from the other connection, with no declaration: the kept covers must
             // still follow it without a full read.
             ok(indexer.execute("UPDATE media SET thumbnail = '/c/new.jpg', cover_custom = 1 WHERE path = ?1", ann(root)));
         }},
        {"tags read again after the file changed",
         [&](Library&, storage::Connection& indexer, const std::string& root) {
             // Marking the file as changed comes first and the new tags follow as a second write,
             // which also moves the track from Ann to Cat.
             ok(storage::mark_media_changed(indexer, id_of(indexer, ann(root)), 5, 6));
             ok(indexer.execute("UPDATE media SET artist = 'Cat', album = 'Solo', tags_read = 1 WHERE path = ?1", ann(root)));
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case has a library of its own, so these cases do not depend on each other's order.
        Library lib;
        const std::string root = lib.dir.path().string();
        // This title is the one the two searches in library_screens are written for.
        lib.add(ann(root), "Beatles love", "artist = 'Ann', album = 'One', duration_secs = 3, year = 1990");
        lib.add(root + "/Ann/One/2.mp3", "b", "artist = 'Ann', album = 'One', play_count = 2");
        lib.add(root + "/Ann/Live/1.mp3", "c", "artist = 'ann', album = 'Live', size_bytes = 5");
        lib.add(root + "/Bob/Two/1.mp3", "d", "artist = 'Bob', album = 'Two', thumbnail = '/c/two.jpg'");
        lib.add(root + "/Hits/1.mp3", "e", "album = 'Hits', album_artist = 'Various Artists', artist = 'Ann'");
        lib.add(root + "/Hits/2.mp3", "f", "album = 'Hits', album_artist = 'Various Artists', artist = 'Dee'");
        lib.add(root + "/Cat/Solo/1.mp3", "g", "artist = 'Cat', album = 'Solo', task_id = 't'");
        for (const char* artist : {"Ann", "Bob", "Cat"}) testing::write_file(root + "/" + artist + "/artist.jpg", "jpg");
        for (const char* folder : {"/Ann", "/Ann/One", "/Ann/Live", "/Bob", "/Bob/Two", "/Cat", "/Cat/Solo", "/Hits"}) {
            std::filesystem::create_directories(root + folder);
            // Set back after the pictures are written, so that the folders count as settled and
            // their kept answers can be used.
            std::filesystem::last_write_time(root + folder,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        auto indexer = lib.open();
        // Fills the kept results before the change. Without this read, the traced one below would
        // be the first and would have to read every track.
        ok(library_screens_read(lib.c));
        tc.change(lib, indexer, root);
        std::string kept;
        {
            // The inner scope limits the trace to this single read of the slot's connection, and
            // an empty list means the change was taken in without a full read.
            FullReads reads(lib.c);
            kept = library_screens(lib.c);
            EXPECT_EQ(reads.seen, std::vector<std::string>{});
        }
        auto fresh = lib.open();
        EXPECT_EQ(kept, library_screens(fresh));
    }
}

TEST(LibrarySummary, CountsPresentRowsAndListsTheNewest) {
    Library lib;
    lib.add("/m/a.mp3", "Old", "added_at = 1");
    lib.add("/m/b.mp3", "New", "added_at = 3");
    lib.add("/m/c.mkv", "Film", "added_at = 2", MediaKind::Video);
    // Flagged missing and with the newest time of all, this row would lead the recent list if such
    // rows were not left out.
    lib.add("/m/d.mp3", "Gone", "added_at = 9, missing = 1");

    auto none = library_summary(lib.c, 0);
    ASSERT_TRUE(none) << none.error().text();
    EXPECT_EQ(none->schemaVersion, storage::kNewestSchema);
    EXPECT_EQ(none->mediaCount, 3u);
    EXPECT_EQ(none->audioCount, 2u);
    EXPECT_EQ(none->videoCount, 1u);
    // A limit of 0 means no recent rows here, unlike library_tracks, where a limit of 0 still
    // returns one.
    EXPECT_TRUE(none->recent.empty());

    auto two = library_summary(lib.c, 2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->recent.size(), 2u);
    // Newest first: the added_at values 3 and 2 are listed, and 1 falls outside the limit of 2.
    EXPECT_EQ(two->recent[0].title, "New");
    EXPECT_EQ(two->recent[1].title, "Film");
}

TEST(LibraryItems, LookupsAddingAndPlaybackWrites) {
    Library lib;
    const int64_t id = lib.add("/m/Song.mp3", "Song");

    auto by_id = library_item(lib.c, id);
    ASSERT_TRUE(by_id && *by_id);
    EXPECT_EQ((*by_id)->path, "/m/Song.mp3");
    auto absent = library_item(lib.c, id + 100);
    // An unknown id is a successful call with an empty result, not an error.
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
    auto exact = library_item_by_path(lib.c, "/m/Song.mp3");
    ASSERT_TRUE(exact);
    EXPECT_TRUE(*exact);
    // Paths are compared with their case, so this differs from the stored one and finds nothing.
    auto other_case = library_item_by_path(lib.c, "/m/song.mp3");
    ASSERT_TRUE(other_case);
    EXPECT_FALSE(*other_case);

    // Adding a file the user removed brings it back; adding it again keeps its row.
    ASSERT_TRUE(lib.c.execute("INSERT INTO media_removed (path, removed_at) VALUES ('/m/rec.mkv', 1)"));
    auto added = library_add_file(lib.c, "/m/rec.mkv", "Recording", true, 4096);
    ASSERT_TRUE(added) << added.error().text();
    // The second call updates the size to 8192 but keeps the id and the first title, "Recording".
    auto again = library_add_file(lib.c, "/m/rec.mkv", "Other title", true, 8192);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *added);
    auto row = storage::get_media_by_id(lib.c, *added);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "Recording");
    EXPECT_EQ(row->kind, MediaKind::Video);
    EXPECT_EQ(row->size_bytes, 8192u);
    auto removed = storage::load_removed_paths(lib.c);
    ASSERT_TRUE(removed);
    // Adding the file also cleared its entry among the removed paths.
    EXPECT_TRUE(removed->empty());

    const int64_t before = storage::now_millis();
    ASSERT_TRUE(library_note_played(lib.c, id));
    ASSERT_TRUE(library_note_played(lib.c, id));
    ASSERT_TRUE(library_set_favorite(lib.c, id, true));
    row = storage::get_media_by_id(lib.c, id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->play_count, 2u);
    ASSERT_TRUE(row->last_played_at);
    // Equality is allowed because the play can fall in the same millisecond as the time taken
    // before it.
    EXPECT_GE(*row->last_played_at, before);
    EXPECT_TRUE(row->favorite);

    // A play or a favourite for an unknown id must fail rather than pass as an update of no rows.
    for (auto status : {library_note_played(lib.c, 999), library_set_favorite(lib.c, 999, false)}) {
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().text(), "task 999 not found");
    }
}

}  // namespace
}  // namespace kestova::library
