/*
 * Pins down the rules that tag values pass before they reach a row: clamp_tag_fields trims, cuts
 * or drops each value, and container_tag_fields maps a container's loose names onto the same
 * fields under the same limits. Two path helpers are covered as well, one telling which files can
 * have tags written and one naming the temporary file of a tag save. The tests are mostly tables
 * of input and expected result and touch no disk.
 */
#include <kestova/library/tags.hpp>

#include <gtest/gtest.h>

namespace kestova::library {
namespace {

// Counts units, not bytes: 500 times "é" is 1000 bytes long in UTF-8.
std::string repeat(std::string_view unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(ClampTagFields, TextsAreTrimmedCutByCodePointsOrDropped) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> title;  // expected
    } cases[] = {
        {repeat("a", 600), repeat("a", 500)},
        {repeat("é", 600), repeat("é", 500)},  // code points, not bytes
        {repeat("a", 500), repeat("a", 500)},
        {"  \t Song \n", "Song"},
        {"\u00A0\u3000Song\u2003", "Song"},  // Unicode white space, not only ASCII
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TagFields f;
        f.title = c.in;
        EXPECT_EQ(clamp_tag_fields(f).title, c.title) << c.in.value_or("<none>").substr(0, 20);
    }
}

// The texts are plain ASCII, so size() in bytes equals the number of code points: 3000 is cut to
// 500, 2500 to 2000 for the comment and 25000 to 20000 for the lyrics.
TEST(ClampTagFields, EachFieldHasItsOwnCap) {
    TagFields f;
    f.artist = f.album = f.album_artist = f.genre = repeat("x", 3000);
    f.comment = repeat("c", 2500);
    f.lyrics = repeat("l", 25000);
    TagFields c = clamp_tag_fields(f);
    for (const auto* text : {&c.artist, &c.album, &c.album_artist, &c.genre})
        EXPECT_EQ(text->value().size(), 500u);
    EXPECT_EQ(c.comment->size(), 2000u);
    EXPECT_EQ(c.lyrics->size(), 20000u);
}

// Years and tracks run from 1 to 9999, discs from 1 to 999. A value outside is dropped, not moved
// to the nearest limit: year 10000 becomes no year, not 9999.
TEST(ClampTagFields, NumbersOutsideTheirRangesAreDropped) {
    struct Case {
        std::optional<int32_t> year;
        std::optional<uint32_t> track, disc;
        bool keep_year, keep_track, keep_disc;
    } cases[] = {
        {0, 0, 0, false, false, false},
        {1, 1, 1, true, true, true},
        {9999, 9999, 999, true, true, true},
        {10000, 10000, 1000, false, false, false},
        {-5, 4294967295u, 4294967295u, false, false, false},
        {987, 12, 2, true, true, true},
    };
    for (const auto& c : cases) {
        TagFields f;
        f.year = c.year;
        f.track_number = c.track;
        f.disc_number = c.disc;
        TagFields out = clamp_tag_fields(f);
        EXPECT_EQ(out.year.has_value(), c.keep_year) << *c.year;
        EXPECT_EQ(out.track_number.has_value(), c.keep_track) << *c.track;
        EXPECT_EQ(out.disc_number.has_value(), c.keep_disc) << *c.disc;
    }
}

TEST(ContainerTagFields, NamesInAnyCaseReadAsTagLibReadsAFilesOwn) {
    const ContainerTags tags{{"ARTIST", "Ines Varga"}, {"DATE", "1998-05-01"}, {"ENCODER", "Lavf"},
                             {"Album_Artist", "Various"}, {"disc", "2/2"}, {"genre", "  Drama "},
                             {"title", "Night Harbour"}, {"track", "3/12"}, {"comment", ""}};
    TagFields expected;
    expected.title = "Night Harbour";
    expected.artist = "Ines Varga";
    expected.album_artist = "Various";
    expected.genre = "Drama";  // clamped like TagLib's
    expected.year = 1998;
    expected.track_number = 3;
    expected.disc_number = 2;
    // Comparing the whole struct also proves that ENCODER and the empty comment set no field.
    // "1998-05-01" gives the year 1998, "3/12" track 3 and "2/2" disc 2.
    EXPECT_EQ(container_tag_fields(tags), expected);

    struct Case {
        ContainerTags tags;
        std::optional<int32_t> year;
    } years[] = {
        {{{"date", "2003"}, {"year", "1999"}}, 2003},
        {{{"date", "soon"}, {"YEAR", "1999"}}, 1999},          // a date that gives no year: the year
        {{{"DATE_RELEASED", "2011-02-03"}}, 2011},             // Matroska's own name
        {{{"date", "98"}}, std::nullopt},
    };
    for (const auto& c : years) {
        auto f = container_tag_fields(c.tags);
        // A result without any field is nullopt as a whole, so a missing result and a missing year
        // both count as no year.
        EXPECT_EQ(f ? f->year : std::nullopt, c.year) << (c.tags.empty() ? "" : c.tags.front().second);
    }
    // Only technical names, or empty values: nothing to fill a row with.
    EXPECT_FALSE(container_tag_fields({{"encoder", "Lavf"}, {"major_brand", "isom"}, {"title", "  "}}));
    EXPECT_FALSE(container_tag_fields({}));
}

// Only the last extension counts, so "a.mp3.txt" is refused, and a name that is nothing but ".mp3"
// has no extension at all.
TEST(TaggableAudio, ByLowerCasedExtension) {
    struct Case {
        const char* path;
        bool writable;
    } cases[] = {
        {"/m/a.mp3", true},     {"/m/a.FLAC", true},  {"/m/a.m4a", true},  {"/m/a.ogg", true},
        {"/m/a.Opus", true},    {"/m/a.wav", true},   {"/m/a.aiff", true}, {"/m/a.AIF", true},
        {"/m/a.wma", false},    {"/m/a.mp4", false},  {"/m/a.mkv", false}, {"/m/mp3", false},
        {"/m/.mp3", false},     {"/m/a.", false},     {"/m/a.mp3.txt", false},
        {"/m/a.\xff\xfe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_taggable_audio(c.path), c.writable) << c.path;
}

// Scans find leftovers of killed saves by this pattern, and the leading dot keeps them from being
// listed as media; a change here must be matched there.
TEST(TagTempPath, DotNameSuffixInTheSameFolder) {
    EXPECT_EQ(tag_temp_path("/music/Song.mp3"), "/music/.Song.mp3.kestova-tags.tmp");
    EXPECT_EQ(tag_temp_path("rel/Über Song.flac"), "rel/.Über Song.flac.kestova-tags.tmp");
}

}  // namespace
}  // namespace kestova::library
