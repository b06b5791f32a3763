/*
 * Checks how video rows become films, series episodes or personal videos, first on records built
 * in memory and then on rows in a temporary database. The database tests lay out real files beside
 * the rows, because posters, subtitles and tvshow.nfo are found on disk rather than in the row.
 * They then ask for the whole catalogue, one series by name or one item by id. Lookups answer in
 * two layers: the outer result tells whether the query worked, the inner optional whether anything
 * was found.
 */
#include <kestova/library/cinema_catalogue.hpp>

#include <gtest/gtest.h>

#include "catalogue_rows.hpp"

namespace kestova::library {
namespace {

using api::CinemaKind;
using storage::MediaKind;
using testing::Row;
using testing::TempLibrary;
using S = std::optional<std::string>;
using U = std::optional<uint32_t>;

// Row defaults to audio, so the kind is set here. Leaving out the duration stores none, which the
// catalogue treats differently from a long running time.
Row video(std::string path, std::string title, std::optional<double> secs = std::nullopt, int64_t added = 1000) {
    Row r;
    r.path = std::move(path);
    r.title = std::move(title);
    r.kind = MediaKind::Video;
    r.duration = secs;
    r.added = added;
    return r;
}

// Tags come before the marker in a name, field by field: with track 7 on Show.S01E05 the episode
// is 7, while season 1 and the series still come from the marker. When the file name is only
// S02E01, the series is taken from the folder above the season folder, without its year. With no
// series found, duration decides: 2400 seconds makes a film, 2399.5 or an unknown length a
// personal video.
TEST(CinemaCatalogue, BuildItemFromTagsNamesAndDuration) {
    struct Case {
        Row row;
        CinemaKind kind;
        S series;
        U season, episode;
    } cases[] = {
        {[] {
             Row r = video("/v/x/whatever.mkv", "whatever");
             r.album = "Northwind";
             r.disc = 2;
             r.track = 3;
             return r;
         }(),
         CinemaKind::episode, "Northwind", 2, 3},
        {video("/v/Show.S01E05.mkv", "Show.S01E05"), CinemaKind::episode, "Show", 1, 5},
        {[] {
             Row r = video("/v/Show.S01E05.mkv", "Show.S01E05");
             r.track = 7;
             return r;
         }(),
         CinemaKind::episode, "Show", 1, 7},
        {video("/v/My Show (2019)/Season 2/S02E01.mkv", "S02E01"), CinemaKind::episode, "My Show", 2, 1},
        {video("/v/clip.mkv", "Show 3x04 pilot"), CinemaKind::episode, "Show", 3, 4},  // the title's marker
        {[] {
             Row r = video("/v/Home/holiday.mkv", "holiday", 30 * 60);
             r.album = " ";  // a blank album is no series
             return r;
         }(),
         CinemaKind::personal, S{}, U{}, U{}},
        {video("/v/Heat (1995).mkv", "Heat (1995)", 95 * 60), CinemaKind::film, S{}, U{}, U{}},
        {video("/v/long.mkv", "long", 2400), CinemaKind::film, S{}, U{}, U{}},
        {video("/v/short.mkv", "short", 2399.5), CinemaKind::personal, S{}, U{}, U{}},
        {video("/v/none.mkv", "none"), CinemaKind::personal, S{}, U{}, U{}},
    };
    // The rows never reach a database here; the fields are copied straight into a record, so this
    // covers the classification alone.
    for (const auto& c : cases) {
        storage::MediaRecord rec;
        rec.path = c.row.path;
        rec.title = c.row.title;
        rec.kind = MediaKind::Video;
        rec.duration_secs = c.row.duration;
        rec.album = c.row.album;
        rec.disc_no = c.row.disc;
        rec.track_no = c.row.track;
        const api::CinemaItem item = build_cinema_item(rec);
        EXPECT_EQ(item.kind, c.kind) << c.row.path;
        EXPECT_EQ(item.series, c.series) << c.row.path;
        EXPECT_EQ(item.season, c.season) << c.row.path;
        EXPECT_EQ(item.episode, c.episode) << c.row.path;
        EXPECT_EQ(item.item.path, c.row.path);
    }
}

// The title "t" holds no marker, so the series data has to come from the path. There 2008 stands
// before S01E01 and gives the year, and the text after the marker gives the episode title. Once
// the year tag is set, 2010 wins over 2008.
TEST(CinemaCatalogue, YearFromTagElseFromTheMarker) {
    storage::MediaRecord rec;
    rec.kind = MediaKind::Video;
    rec.path = "/v/Show.2008.S01E01.Pilot.mkv";
    rec.title = "t";
    EXPECT_EQ(build_cinema_item(rec).year, 2008);
    EXPECT_EQ(build_cinema_item(rec).episodeTitle, "Pilot");
    rec.year = 2010;
    EXPECT_EQ(build_cinema_item(rec).year, 2010);
}

TEST(CinemaCatalogue, SeriesWithNfoSubtitlesAndAFilmWithItsPoster) {
    TempLibrary lib;
    // Episode 6 is added before episode 5 and carries the later added time. The detail must still
    // list 5 first, and the series' lastAdded must be the larger of 1000 and 2000.
    lib.add(video(lib.file("Show (2019)/Season 1/Show.S01E06.mkv"), "Show.S01E06", 1500, 2000));
    lib.add(video(lib.file("Show (2019)/Season 1/Show.S01E05.mkv"), "Show.S01E05", 1500, 1000));
    lib.file("Show (2019)/Season 1/Show.S01E05.en.srt");
    // The nfo and the poster lie in the show's folder, one level above the episodes, so the lookup
    // has to climb out of "Season 1". The plot wraps an entity in CDATA, and the expected text is
    // "A & B" with the entity decoded.
    lib.file("Show (2019)/tvshow.nfo",
             "<?xml version=\"1.0\"?>\n<tvshow>\n  <plot><![CDATA[A &amp; B]]></plot>\n  <year>2019</year>\n"
             "  <genre>Drama</genre>\n</tvshow>\n");
    const std::string poster = lib.file("Show (2019)/poster.jpg");
    const std::string heat = lib.file("Films/Heat (1995).mkv");
    const std::string heat_poster = lib.file("Films/Heat (1995)-poster.png");
    // Together with the -poster.png above, this gives the film three candidate pictures, so the
    // poster check below tests which one is preferred and not merely that one is found.
    lib.file("Films/Heat (1995).jpg");
    lib.file("Films/folder.jpg");
    lib.add(video(heat, "Heat (1995)", 95 * 60));

    auto cat = cinema_library(lib.c());
    ASSERT_TRUE(cat) << cat.error().message();
    ASSERT_EQ(cat->films.size(), 1u);
    EXPECT_EQ(cat->films[0].item.path, heat);
    EXPECT_EQ(cat->films[0].poster, heat_poster);  // base names before extensions
    ASSERT_EQ(cat->series.size(), 1u);
    EXPECT_EQ(cat->series[0].name, "Show");
    EXPECT_EQ(cat->series[0].episodeCount, 2u);
    EXPECT_EQ(cat->series[0].seasonCount, 1u);
    EXPECT_EQ(cat->series[0].poster, poster);
    EXPECT_EQ(cat->series[0].lastAdded, 2000);
    EXPECT_TRUE(cat->personal.empty());

    // The name is matched after trimming and without regard to case, but the answer carries the
    // stored spelling "Show".
    auto detail = cinema_series(lib.c(), "  SHOW ");
    ASSERT_TRUE(detail) << detail.error().message();
    // The first assertion covers the query and this one the optional inside it; both must hold
    // before the double dereference below.
    ASSERT_TRUE(*detail);
    const api::SeriesDetail& d = **detail;
    EXPECT_EQ(d.name, "Show");
    EXPECT_EQ(d.plot, "A & B");
    EXPECT_EQ(d.year, 2019);
    EXPECT_EQ(d.genre, "Drama");
    EXPECT_EQ(d.poster, poster);
    ASSERT_EQ(d.episodes.size(), 2u);
    EXPECT_EQ(d.episodes[0].episode, 5u);
    EXPECT_EQ(d.episodes[0].subtitleLanguages, std::vector<std::string>{"en"});
    // The .srt shares its base name with episode 5 alone, so episode 6 has no languages, while the
    // series totals still report "en" and "srt".
    EXPECT_TRUE(d.episodes[1].subtitleLanguages.empty());
    EXPECT_EQ(d.subtitleLanguages, std::vector<std::string>{"en"});
    EXPECT_EQ(d.subtitleFormats, std::vector<std::string>{"srt"});

    // An unknown series is not an error: the call succeeds with an empty optional.
    auto none = cinema_series(lib.c(), "Other");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// A folder.jpg can be credited to a film only when no other film shares the folder. Alone/ holds
// one film and gets the picture; Shared/ holds two, so neither does.
TEST(CinemaCatalogue, FolderArtOnlyForAFilmAloneInItsFolder) {
    TempLibrary lib;
    lib.add(video(lib.file("Alone/Movie.mkv"), "Movie", 6000));
    const std::string folder_art = lib.file("Alone/folder.jpg");
    lib.add(video(lib.file("Shared/One.mkv"), "One", 6000));
    lib.add(video(lib.file("Shared/Two.mkv"), "two", 6000));
    lib.file("Shared/folder.jpg");
    // One minute and an unknown length both fall short of a film, so these two are personal
    // videos. Their added times, 5 and 9, put beach ahead of party.
    lib.add(video(lib.file("Home/party.mkv"), "party", 60, 5));
    lib.add(video(lib.file("Home/beach.mkv"), "beach", std::nullopt, 9));
    // The path is only named, not created, and the row is flagged missing. The catalogue leaves
    // such a row out, yet its id must still lead to it.
    Row gone = video(lib.at("Gone/Lost.mkv"), "Lost", 6000);
    gone.missing = true;
    const int64_t gone_id = lib.add(gone);

    auto cat = cinema_library(lib.c());
    ASSERT_TRUE(cat) << cat.error().message();
    ASSERT_EQ(cat->films.size(), 3u);  // the missing film is left out
    EXPECT_EQ(cat->films[0].item.title, "Movie");
    EXPECT_EQ(cat->films[0].poster, folder_art);
    EXPECT_EQ(cat->films[1].item.title, "One");
    EXPECT_EQ(cat->films[2].item.title, "two");  // sorted without regard to case
    EXPECT_FALSE(cat->films[1].poster);
    EXPECT_FALSE(cat->films[2].poster);
    ASSERT_EQ(cat->personal.size(), 2u);
    EXPECT_EQ(cat->personal[0].item.title, "beach");  // newest first

    auto item = cinema_item(lib.c(), gone_id);  // a missing video is still answered by id
    ASSERT_TRUE(item) << item.error().message();
    ASSERT_TRUE(*item);
    EXPECT_EQ((*item)->kind, CinemaKind::film);
}

// The episodes lie in different folders, so the album tag alone joins them. "Northwind" and "
// northwind " must count as one series.
TEST(CinemaCatalogue, SeriesGroupsIgnoreCaseAndSpaces) {
    TempLibrary lib;
    Row a = video(lib.file("a/e1.mkv"), "Pilot", 1500, 3);
    a.album = "Northwind";
    a.track = 1;
    a.year = 2021;
    a.height = 1080;
    a.video_codec = "H264";
    Row b = video(lib.file("b/e2.mkv"), "Second", 1500, 2);
    b.album = " northwind ";
    b.track = 2;
    b.year = 2020;
    lib.add(a);
    lib.add(b);
    // A long plot is cut to 2000 characters; a year that is no number gives the episodes' year.
    std::string nfo = "<plot>";
    // Each round adds one two-byte character, 4200 bytes in all. A cut counted in bytes would give
    // 2000 bytes instead of the 4000 expected below, so the test tells the two ways of counting
    // apart.
    for (int i = 0; i < 2100; ++i) nfo += "\xC3\xA9";
    nfo += "</plot><year>2019a</year>";
    lib.file("a/tvshow.nfo", nfo);

    auto cat = cinema_library(lib.c());
    ASSERT_TRUE(cat) << cat.error().message();
    ASSERT_EQ(cat->series.size(), 1u);
    EXPECT_EQ(cat->series[0].episodeCount, 2u);
    // "2019a" is rejected as a whole rather than read as 2019. The year then comes from the
    // episodes, and 2020 is expected although the first episode says 2021.
    EXPECT_EQ(cat->series[0].year, 2020);

    for (const char* name : {"Northwind", "NORTHWIND", " northwind "}) {
        auto d = cinema_series(lib.c(), name);
        ASSERT_TRUE(d) << d.error().message();
        ASSERT_TRUE(*d) << name;
        ASSERT_EQ((*d)->episodes.size(), 2u);
        EXPECT_EQ((*d)->episodes[0].item.title, "Pilot");
        EXPECT_EQ((*d)->name, "Northwind");
        ASSERT_TRUE((*d)->plot);
        EXPECT_EQ((*d)->plot->size(), 4000u);  // 2000 two-byte characters
        EXPECT_EQ((*d)->year, 2020);
        // Only the first episode has a height and a codec, so the label comes from it, with the
        // codec in lower case.
        EXPECT_EQ((*d)->quality, "1080p h264");
    }
}

// Episode 2 has two subtitle files, fr_forced.srt and fr.ass. The "_forced" part does not make a
// language of its own, so "fr" is listed once, while both formats count for the series.
TEST(CinemaCatalogue, SubtitleLanguagesPerEpisode) {
    TempLibrary lib;
    lib.add(video(lib.file("S/Show.S01E01.mkv"), "Show.S01E01", 1500));
    lib.add(video(lib.file("S/Show.S01E02.mkv"), "Show.S01E02", 1500));
    lib.file("S/Show.S01E01.en.srt");
    lib.file("S/Show.S01E02.fr_forced.srt");
    lib.file("S/Show.S01E02.fr.ass");
    lib.file("S/fanart.jpg");

    auto d = cinema_series(lib.c(), "show");
    ASSERT_TRUE(d) << d.error().message();
    ASSERT_TRUE(*d);
    ASSERT_EQ((*d)->episodes.size(), 2u);
    EXPECT_EQ((*d)->episodes[0].subtitleLanguages, std::vector<std::string>{"en"});
    EXPECT_EQ((*d)->episodes[1].subtitleLanguages, std::vector<std::string>{"fr"});
    EXPECT_EQ((*d)->subtitleLanguages, (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ((*d)->subtitleFormats, (std::vector<std::string>{"ass", "srt"}));
    EXPECT_EQ((*d)->backdrop, lib.at("S/fanart.jpg"));
    // There is no tvshow.nfo in this folder, so the plot stays empty instead of failing the
    // lookup.
    EXPECT_FALSE((*d)->plot);
}

// An audio row that exists and an id that does not get the same answer, a successful result
// holding nothing, so a caller cannot tell the two apart by it.
TEST(CinemaCatalogue, ItemOfAnAudioOrUnknownRowIsNone) {
    TempLibrary lib;
    Row song;
    song.path = lib.at("m/song.mp3");
    song.title = "song";
    const int64_t id = lib.add(song);
    for (int64_t asked : {id, int64_t{4242}}) {
        auto item = cinema_item(lib.c(), asked);
        ASSERT_TRUE(item) << item.error().message();
        EXPECT_FALSE(*item);
    }
}

}  // namespace
}  // namespace kestova::library
