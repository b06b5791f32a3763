// The rules of albums and artists: sorting, filters, the grid, the remembered views, the words of
// sizes and durations, and the values of a group page.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include "kestova/library/groups.hpp"

namespace kestova::library {
namespace {

// The word tests name their language explicitly, so the expected texts don't depend on the
// language set on the machine running them.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }

// The artist goes into the detail field, which in an artists list holds the album count as text
// instead, such as "4". Zero plays, no cover and all flags off are the starting state the tests
// below build on.
api::LibraryGroup group(std::string name, int64_t added = 0, std::optional<int32_t> year = std::nullopt,
                        std::optional<std::string> artist = std::nullopt) {
    api::LibraryGroup g;
    g.name = std::move(name);
    g.lastAdded = added;
    g.year = year;
    g.detail = std::move(artist);
    return g;
}

// Reduces a list to its names, so an order can be compared in one step and a failure prints
// readable names.
std::vector<std::string> names(const std::vector<api::LibraryGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.name);
    return out;
}

// Ties are set up in pairs: beta and gamma share 3 plays, Alpha and Delta share 12 tracks, beta
// and Alpha share the added time 5. In each pair the name decides, lower-cased, so "Alpha" comes
// before "beta" and "beta" before "Delta" whatever the capitals. The artists "adam" and "Adam"
// also count as equal, which leaves Alpha before Delta by name.
TEST(GroupSort, EachSortBreaksTiesByNameIgnoringCase) {
    std::vector<api::LibraryGroup> groups{group("beta", 5, 2001, "Zed"), group("Alpha", 5, std::nullopt, "adam"),
                                          group("gamma", 9, 2001), group("Delta", 1, 2010, "Adam")};
    groups[0].plays = 3;
    groups[2].plays = 3;
    groups[3].trackCount = 12;
    groups[1].trackCount = 12;
    struct Case {
        GroupSort sort;
        std::vector<std::string> expected;
    } cases[] = {
        {GroupSort::added, {"gamma", "Alpha", "beta", "Delta"}},   // equal times by name
        {GroupSort::name, {"Alpha", "beta", "Delta", "gamma"}},
        {GroupSort::artist, {"Alpha", "Delta", "beta", "gamma"}},  // no artist last
        {GroupSort::year, {"Delta", "beta", "gamma", "Alpha"}},    // no year after every year
        {GroupSort::plays, {"beta", "gamma", "Alpha", "Delta"}},
        {GroupSort::tracks, {"Alpha", "Delta", "beta", "gamma"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(sortGroups(groups, c.sort)), c.expected) << sort_name(c.sort).toStdString();
    EXPECT_EQ(groups.front().name, "beta");  // the given list is not changed
}

TEST(GroupSort, NamesCompareByCodeUnitsAfterLowerCasing) {
    // No locale collation: "é" (U+00E9) comes after "z".
    const std::vector<api::LibraryGroup> groups{group("Été"), group("zinc"), group("Eau")};
    // Lower-cased, the first letters are e (U+0065), z (U+007A) and é (U+00E9), which gives this
    // order. A French collation would put "Été" before "zinc".
    EXPECT_EQ(names(sortGroups(groups, GroupSort::name)), (std::vector<std::string>{"Eau", "zinc", "Été"}));
}

// No filter lets every group through. The group starts without a cover and with its flags off, so
// only noCover matches; once the cover and the three flags are set, each result turns round. The
// lossless filter goes by the highResolution flag.
TEST(GroupFilters, EachFilterReadsItsField) {
    api::LibraryGroup g = group("x");
    EXPECT_TRUE(albumMatches(g, std::nullopt));
    EXPECT_TRUE(albumMatches(g, AlbumFilter::noCover));
    for (AlbumFilter f : {AlbumFilter::lossless, AlbumFilter::downloaded, AlbumFilter::compilation})
        EXPECT_FALSE(albumMatches(g, f));
    g.cover = "/c.jpg";
    g.highResolution = g.downloaded = g.compilation = true;
    EXPECT_FALSE(albumMatches(g, AlbumFilter::noCover));
    for (AlbumFilter f : {AlbumFilter::lossless, AlbumFilter::downloaded, AlbumFilter::compilation})
        EXPECT_TRUE(albumMatches(g, f));
}

// The column count is the whole part of a division, raised to two when it falls below. At 300
// wide, (300 - 64 + 16) / 196 = 1.28 would give one column, so two are used. The tiles then share
// what margins and gaps leave: at 1260, (1260 - 64 - 5 * 16) / 6 = 186.
TEST(GroupGrid, ColumnsAndTilesFollowTheBodyWidth) {
    struct Case {
        GroupKind kind;
        double width;
        bool phone;
        int columns;
        double tile;
        double cell;
    } cases[] = {
        {GroupKind::album, 600, false, 2, 260, 322},
        {GroupKind::artist, 600, false, 3, 488.0 / 3, 488.0 / 3 + 56},
        {GroupKind::album, 300, false, 2, 110, 172},     // never fewer than two
        {GroupKind::album, 1260, false, 6, 186, 248},    // (1260 - 64 + 16) / 196 = 6.18
        {GroupKind::album, 719, true, 3, (719 - 60) / 3.0, (719 - 60) / 3.0 + 58},
        {GroupKind::artist, 400, true, 2, 171, 205},
    };
    for (const auto& c : cases) {
        const GroupGrid g = group_grid(c.kind, c.width, c.phone);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_NEAR(g.tile, c.tile, 1e-9) << c.width;
        // The cell is the tile plus a fixed height that depends on kind and layout: 62 for albums
        // and 56 for artists, or 58 and 34 on a phone.
        EXPECT_NEAR(g.cellHeight, c.cell, 1e-9) << c.width;
        // The columns and their gaps fill the width inside the margins exactly.
        EXPECT_NEAR(g.columns * g.tile + (g.columns - 1) * g.gap + 2 * g.sideMargin, c.width, 1e-9);
    }
}

// Each value falls back by itself. An artist view stored with the sort "year" goes back to name,
// yet its list setting survives. Matching is strict: "Year" is not "year", and the text "true" is
// not a boolean. A missing or malformed view of one kind gets that kind's defaults, by added time
// for albums and by name for artists.
TEST(GroupViews, StoredValuesAreReadLeniently) {
    struct Case {
        const char* json;
        GroupView album;
        GroupView artist;
    } cases[] = {
        {"null", {GroupSort::added, false}, {GroupSort::name, false}},
        {"[1,2]", {GroupSort::added, false}, {GroupSort::name, false}},
        {R"({"album":{"sort":"year","list":true},"artist":{"sort":"tracks","list":false}})",
         {GroupSort::year, true}, {GroupSort::tracks, false}},
        {R"({"artist":{"sort":"year","list":true}})", {GroupSort::added, false}, {GroupSort::name, true}},
        {R"({"album":{"sort":"Year","list":"true"}})", {GroupSort::added, false}, {GroupSort::name, false}},
        {R"({"album":"name"})", {GroupSort::added, false}, {GroupSort::name, false}},
    };
    for (const auto& c : cases) {
        // The value is wrapped in an array because a bare null may not parse as a document of its
        // own; at(0) takes it out again.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.json + "]");
        const GroupViews views = group_views_of(doc.array().at(0));
        EXPECT_EQ(views.at(GroupKind::album), c.album) << c.json;
        EXPECT_EQ(views.at(GroupKind::artist), c.artist) << c.json;
    }
    const GroupViews round = group_views_of(group_views_json({{GroupKind::album, {GroupSort::plays, true}}}));
    EXPECT_EQ(round.at(GroupKind::album), (GroupView{GroupSort::plays, true}));
    // QJsonObject keeps its keys sorted, so album comes before artist and list before sort, and
    // the compact text can be compared exactly.
    EXPECT_EQ(QJsonDocument(group_views_json({{GroupKind::album, {GroupSort::plays, true}},
                                              {GroupKind::artist, {GroupSort::name, false}}}))
                  .toJson(QJsonDocument::Compact),
              R"({"album":{"list":true,"sort":"plays"},"artist":{"list":false,"sort":"name"}})");
}

// KB is the smallest unit, even for 0 bytes. One decimal is kept only when it isn't zero: 10239 /
// 1024 = 9.999 rounds to 10.0 and shows as "10".
TEST(GroupWords, SizesAndDurations) {
    struct Size {
        uint64_t bytes;
        const char* en;
        const char* fr;
    } sizes[] = {
        {0, "0 KB", "0 Ko"},
        {1536, "1.5 KB", "1,5 Ko"},
        {10239, "10 KB", "10 Ko"},
        {1048575, "1,024 KB", "1\u202f024 Ko"},  // the unit comes from the bytes, before rounding
        {5347738, "5.1 MB", "5,1 Mo"},
        {1610612736, "1.5 GB", "1,5 Go"},
        {1280, "1.3 KB", "1,3 Ko"},  // 1.25: halves away from zero
    };
    for (const auto& s : sizes) {
        EXPECT_EQ(formatSize(en(), s.bytes).toStdString(), s.en) << s.bytes;
        const std::string french = formatSize(fr(), s.bytes).toStdString();
        // ICU's French grouping separator is a narrow no-break space (or a no-break space).
        if (s.bytes != 1048575) EXPECT_EQ(french, s.fr) << s.bytes;
        else EXPECT_TRUE(french.rfind("1", 0) == 0 && french.find("024 Ko") != std::string::npos) << french;
    }
    // GB is the largest unit, and the byte count is capped at the signed 64-bit maximum: 2^63 /
    // 2^30 = 2^33 = 8,589,934,592. Uncapped, the figure would be twice that.
    EXPECT_EQ(formatSize(en(), UINT64_MAX).toStdString(), "8,589,934,592 GB");

    struct Duration {
        double seconds;
        const char* words;
    } durations[] = {{0, "0 min"},     {59.5, "1 min"},       {89, "1 min"},
                     {3599.6, "1 h 0 min"}, {7322, "2 h 2 min"}, {-5, "0 min"}};
    // Rounding comes before the split into hours and minutes, so 3599.6 seconds become a full hour
    // and not 59 minutes. A negative length counts as zero.
    for (const auto& d : durations) EXPECT_EQ(durationWords(d.seconds).toStdString(), d.words) << d.seconds;
}

TEST(GroupWords, SummaryCountsEveryGroup) {
    std::vector<api::LibraryGroup> groups{group("a"), group("b")};
    groups[0].trackCount = 1;
    groups[1].trackCount = UINT64_MAX;  // saturates instead of wrapping
    // The total stops at the signed 64-bit maximum, where a wrapped sum of 1 and UINT64_MAX would
    // be 0. With no bytes known, the size is left out.
    EXPECT_EQ(group_summary(en(), GroupKind::album, groups).toStdString(),
              "2 albums · 9223372036854775807 tracks");
    groups[0].sizeBytes = 1536;
    EXPECT_EQ(group_summary(en(), GroupKind::album, {groups[0]}).toStdString(), "1 album · 1 track · 1.5 KB");
    // An empty list has its own wording in place of a zero, and the artists summary adds the note
    // on grouping.
    EXPECT_EQ(group_summary(fr(), GroupKind::artist, {}).toStdString(),
              "Aucun artiste · regroupés selon le tag « Artiste de l'album »");
}

// An empty number stands for an untagged track, and the format text goes into quality, which the
// page compares to find a single format.
api::LibraryItem track(int64_t id, std::optional<uint32_t> number, uint32_t plays, double seconds,
                       std::optional<std::string> format = "MP3 320") {
    api::LibraryItem t;
    t.id = id;
    t.title = "t" + std::to_string(id);
    t.trackNumber = number;
    t.playCount = plays;
    t.duration = seconds;
    t.quality = std::move(format);
    return t;
}

// The totals come from the tracks: 10 * 900 s = 9000 s = 2 h 30 min, and the plays add up to 38.
// The album count is 4, since "new" and "New" are one album and the last track has none.
TEST(GroupPageValues, ArtistPageDetailsMostPlayedAndAlbums) {
    std::vector<api::LibraryItem> tracks;
    const uint32_t plays[] = {0, 7, 2, 9, 1, 7, 3, 0, 4, 5};
    for (int i = 0; i < 10; ++i) tracks.push_back(track(i + 1, std::nullopt, plays[i], 900));
    tracks[3].quality = "FLAC";
    // The artist's tracks are on three albums of their own and on a compilation; one is a single.
    const char* onAlbum[] = {"Old", "Old", "new", "New", "Undated", "Undated", "Summer Mix", "Old", "New", nullptr};
    for (int i = 0; i < 10; ++i)
        if (onAlbum[i]) tracks[i].album = onAlbum[i];
    std::vector<api::LibraryGroup> albums{group("Old", 0, 1999, "maren"), group("New", 0, 2021, "MAREN"),
                                          group("Other", 0, 2020, "maren"), group("Undated", 0, std::nullopt, "Maren"),
                                          group("Summer Mix", 0, 2022, "Various Artists")};
    // The artists list's count of the same artist, as the core gives it: distinct albums of its tracks.
    const std::vector<api::LibraryGroup> artists{group("Maren", 0, std::nullopt, "4")};
    const GroupPage page = group_page(en(), GroupKey{GroupKind::artist, "maren"}, &artists, &albums, tracks);
    ASSERT_TRUE(page.group);  // found although the case differs
    EXPECT_EQ(page.details.toStdString(), "4 albums · 10 tracks · 2 h 30 min · played 38 times");
    EXPECT_EQ(static_cast<int64_t>(page.albums.size()), artist_album_count(*page.group));
    // These are indices into the track list, not ids: the five highest counts are 9, 7, 7, 5 and
    // 4. The two tracks with 7 plays keep their list order, 1 before 5.
    EXPECT_EQ(page.mostPlayed, (std::vector<int>{3, 1, 5, 9, 8}));
    // Newest year first, undated last. An album is listed because one of the tracks is on it, not
    // because of its artist: "Summer Mix" is in although it belongs to "Various Artists", and
    // "Other" is out although its artist matches.
    EXPECT_EQ(names(page.albums), (std::vector<std::string>{"Summer Mix", "New", "Old", "Undated"}));
    EXPECT_FALSE(page.singleFormat);  // mixed formats
}

// A null groups pointer means the list isn't loaded, and the page then has to manage with the
// tracks alone.
TEST(GroupPageValues, AlbumPageCoverFormatAndMissingGroup) {
    std::vector<api::LibraryItem> tracks{track(1, 2, 0, 1440), track(2, 5, 0, 1440), track(3, std::nullopt, 5, 0)};
    tracks[2].quality.reset();
    tracks[1].thumbnail = "/covers/2.jpg";
    // Not loaded: no year, artist or cover of the group; the first track's cover instead.
    GroupPage page = group_page(en(), GroupKey{GroupKind::album, "Sparse"}, nullptr, nullptr, tracks);
    EXPECT_FALSE(page.group);
    EXPECT_EQ(page.cover, "/covers/2.jpg");
    // The track without a format is passed over, so the two that agree still give a single format.
    EXPECT_EQ(page.singleFormat, "MP3 320");
    EXPECT_EQ(page.details.toStdString(), "3 tracks · 48 min");  // no plays on album pages
    EXPECT_TRUE(page.mostPlayed.empty());
    std::vector<api::LibraryGroup> groups{group("sparse")};
    groups[0].cover = "/covers/album.jpg";
    // The group is found despite the other case, and its own cover is used even with no tracks.
    page = group_page(fr(), GroupKey{GroupKind::album, "Sparse"}, &groups, nullptr, {});
    EXPECT_EQ(page.cover, "/covers/album.jpg");
    EXPECT_EQ(page.details.toStdString(), "Aucun titre");
}

TEST(GroupRoutes, StateKeysCoverUrlsAndSeeds) {
    // Unlike the group lookup, the key keeps letter case apart, and it includes the kind, so an
    // album and an artist of one name don't share state.
    EXPECT_NE(state_key(GroupKey{GroupKind::album, "ABBA"}), state_key(GroupKey{GroupKind::album, "abba"}));
    EXPECT_NE(state_key(GroupKey{GroupKind::album, "x"}), state_key(GroupKey{GroupKind::artist, "x"}));
    // Unescaped, "#" would start a fragment and "?" a query, cutting the path short; "%" is
    // escaped so that it isn't read as an escape itself. Slashes stay as separators.
    EXPECT_EQ(cover_url("/music/Rock #1?/50% off.jpg").toStdString(), "file:///music/Rock%20%231%3F/50%25%20off.jpg");
    EXPECT_EQ(cover_url(""), "");
    // Equal names must give equal seeds, and a seed is never negative.
    EXPECT_EQ(group_seed("Harbour Songs"), group_seed(QString("Harbour Songs")));
    EXPECT_GE(group_seed("Harbour Songs"), 0);
}

}  // namespace
}  // namespace kestova::library
