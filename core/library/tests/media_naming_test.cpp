/*
 * Checks how titles, years, episode numbers, series folders, subtitles, artwork and NFO texts are
 * derived from file names and small side files. The text rules run from tables of input and
 * expected output, where an empty optional means that nothing was recognised. The rules that read
 * the disk work in a temporary library folder which each test fills first. Listing a folder and
 * picking its subtitles are separate steps: list_folder supplies the entries that subtitle_files
 * then filters for one video.
 */
#include <kestova/library/media_naming.hpp>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "catalogue_rows.hpp"

namespace kestova::library {
namespace {

using testing::TempLibrary;
using S = std::optional<std::string>;
using Y = std::optional<int32_t>;

// Dots, underscores, tabs and repeated blanks become one space, then separators and punctuation
// are cut from both ends. "The.Office_US -" turns into "The Office US", and a text made of
// separators alone gives an empty string, not an error.
TEST(MediaNaming, CleanTitle) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"The.Office_US -", "The Office US"},
        {"  - Movie:  ", "Movie"},
        {"a__b..c\t d", "a b c d"},
        {"\u00B7 Film \u2013", "Film"},
        {"Mission: Impossible", "Mission: Impossible"},  // only the ends are trimmed
        {" .-_ ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_title(c.in), c.out) << c.in;
}

// A year counts when it is the last piece, has exactly four digits, bare or in brackets, and lies
// in the accepted range: 2049 passes, 1889 and 2101 do not. Something must remain as the title, so
// "1917" stays a title. When no year is found, the text comes back whole.
TEST(MediaNaming, SplitTitleYear) {
    struct Case {
        const char* in;
        const char* title;
        Y year;
    } cases[] = {
        {"Heat (1995)", "Heat", 1995},
        {"Heat [1995]", "Heat", 1995},
        {"Blade Runner 2049", "Blade Runner", 2049},
        {"Space 1889", "Space 1889", Y{}},  // below 1900
        {"Movie 2101", "Movie 2101", Y{}},
        {"1917", "1917", Y{}},              // a single piece
        {"Heat (95)", "Heat (95)", Y{}},
        {"Show 19950", "Show 19950", Y{}},
    };
    for (const auto& c : cases) {
        auto [title, year] = split_title_year(c.in);
        EXPECT_EQ(title, c.title) << c.in;
        EXPECT_EQ(year, c.year) << c.in;
    }
}

// The text before the marker is cleaned and split into title and year; the text after it becomes
// the episode title, ending at a bracket or a release word. "Show (2019) - s02e010 - Finale (Part
// 2)" thus gives Show, 2019, season 2, episode 10 and "Finale". Without a title on either side, as
// in "S1E2", those fields are empty but the marker still counts.
TEST(MediaNaming, ParseEpisodeMarker) {
    struct Case {
        const char* in;
        std::optional<EpisodeMarker> out;
    } cases[] = {
        {"Show.Name.S01E02.The.Pilot.1080p.WEB-DL", EpisodeMarker{"Show Name", Y{}, 1, 2, "The Pilot"}},
        {"show name 2x05 title [group]", EpisodeMarker{"show name", Y{}, 2, 5, "title"}},
        {"S1E2", EpisodeMarker{S{}, Y{}, 1, 2, S{}}},
        {"Show-S01E02", EpisodeMarker{"Show", Y{}, 1, 2, S{}}},
        {"Show.2008.S01E01", EpisodeMarker{"Show", 2008, 1, 1, S{}}},
        {"Show (2019) - s02e010 - Finale (Part 2)", EpisodeMarker{"Show", 2019, 2, 10, "Finale"}},
        {"Série.S01E03.Épisode.Trois.MULTI", EpisodeMarker{"Série", Y{}, 1, 3, "Épisode Trois"}},
        {"Show 1x02x", std::nullopt},    // a letter follows the 1x02 form
        {"Show S01E02x", EpisodeMarker{"Show", Y{}, 1, 2, "x"}},
        {"2x5", std::nullopt},           // one episode digit
        {"S01E0012", std::nullopt},      // a fourth episode digit follows
        {"ThisS01E02", std::nullopt},    // the marker must start a word
        {"ÉtéS01E02", std::nullopt},     // also after a non-ASCII letter
        {"Movie 1080p", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_episode_marker(c.in), c.out) << c.in;
}

// The answer is the folder that holds the video, or the one above it when that folder is a season
// folder: a season word with a number, or "S02". Case and blanks at the ends do not matter.
// "Specials" and "Season Two" carry no number and so count as the series folder themselves. A file
// directly under the root, or with no folder in its path, has none.
TEST(MediaNaming, SeriesFolder) {
    using P = std::optional<std::filesystem::path>;
    struct Case {
        const char* video;
        P folder;
    } cases[] = {
        {"/v/Breaking Bad/Season 2/e.mkv", P{"/v/Breaking Bad"}},
        {"/v/Breaking Bad/saison 2/e.mkv", P{"/v/Breaking Bad"}},
        {"/v/Breaking Bad/S02/e.mkv", P{"/v/Breaking Bad"}},
        {"/v/Breaking Bad/ Season 10 /e.mkv", P{"/v/Breaking Bad"}},
        {"/v/Breaking Bad/Specials/e.mkv", P{"/v/Breaking Bad/Specials"}},
        {"/v/Breaking Bad/Season Two/e.mkv", P{"/v/Breaking Bad/Season Two"}},
        {"/v/Show/e.mkv", P{"/v/Show"}},
        {"/e.mkv", P{}},
        {"e.mkv", P{}},
    };
    for (const auto& c : cases) EXPECT_EQ(series_folder(c.video), c.folder) << c.video;
}

// Entities are decoded once, also inside CDATA: "&amp;lt;b&gt;" gives "&lt;b>", where a second
// pass would give "<b>". The element name must match in case and stand without attributes, the
// first match wins, and blank content counts as absent.
TEST(MediaNaming, NfoText) {
    struct Case {
        const char* doc;
        const char* name;
        S out;
    } cases[] = {
        {"<tvshow><plot><![CDATA[A &amp; B]]></plot></tvshow>", "plot", "A & B"},
        {"<plot lang=\"en\">Text</plot>", "plot", S{}},
        {"<plot>  &amp;lt;b&gt; &quot;q&quot; &apos;a&apos; </plot>", "plot", "&lt;b> \"q\" 'a'"},
        {"<plot>first</plot><plot>second</plot>", "plot", "first"},
        {"<Plot>case</Plot>", "plot", S{}},
        {"<plot>no end", "plot", S{}},
        {"<plot>   </plot>", "plot", S{}},
        {"<plot><![CDATA[]]></plot>", "plot", S{}},
        {"<year>2019</year>", "year", "2019"},
    };
    for (const auto& c : cases) EXPECT_EQ(nfo_text(c.doc, c.name), c.out) << c.doc;
}

TEST(MediaNaming, ReadNfoFileCapsBytesAndReplacesBadSequences) {
    TempLibrary lib;
    // 256 KiB of text whose last character would be cut in half, then more that is never read.
    std::string big(kNfoReadLimit - 1, 'a');
    // The two-byte "é" starts on the last byte within the limit, so its second byte falls just
    // outside.
    big += "\xC3\xA9 tail beyond the limit";
    const auto read = read_nfo_file(lib.file("big.nfo", big));
    ASSERT_TRUE(read);
    // The lone lead byte is replaced by the three bytes of U+FFFD, so the result is two bytes
    // longer than the read limit. The limit applies to the bytes read, not to the text returned.
    EXPECT_EQ(read->size(), kNfoReadLimit - 1 + 3);  // the cut sequence became U+FFFD
    EXPECT_TRUE(read->ends_with("a\xEF\xBF\xBD"));

    // The byte FF and the C3 without its continuation byte are replaced one by one. The "(" after
    // C3 is kept, since it is a character of its own.
    EXPECT_EQ(read_nfo_file(lib.file("bad.nfo", "<plot>\xFF\xC3(</plot>")), "<plot>\xEF\xBF\xBD\xEF\xBF\xBD(</plot>");
    EXPECT_FALSE(read_nfo_file(lib.at("absent.nfo")));
    // A path that exists but is a folder gives no text, just like an absent file.
    EXPECT_FALSE(read_nfo_file(lib.dir()));
    // A named pipe is not opened: reading it would wait for a writer forever.
    const std::string fifo = lib.at("pipe.nfo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_nfo_file(fifo));
}

TEST(MediaNaming, SubtitleFilesOfOneVideo) {
    TempLibrary lib;
    // The names that must not match each differ in one way: "S01E010" continues with a digit where
    // a separator is needed, ".txt" and ".mkv" are not subtitle formats, and "Other" has another
    // stem.
    for (const char* name : {"Show.S01E01.srt", "Show.S01E01.en.srt", "show.s01e01_FR.ASS", "Show.S01E01-pt.br.vtt",
                             "Show.S01E010.srt", "Show.S01E01.en.txt", "Show.S01E01.mkv", "Other.srt"}) {
        lib.file(std::string("v/") + name);
    }
    struct Want {
        S language;
        std::string format;
    };
    // Keyed by file name, because the order of the files found is not part of what is checked. The
    // expected languages and formats are lower case even where the file name is not.
    std::map<std::string, Want> want = {
        {"Show.S01E01.srt", {S{}, "srt"}},
        {"Show.S01E01.en.srt", {"en", "srt"}},
        {"show.s01e01_FR.ASS", {"fr", "ass"}},
        {"Show.S01E01-pt.br.vtt", {"pt.br", "vtt"}},
    };
    const auto entries = list_folder(lib.dir() / "v");
    // The stem is passed in lower case while most files carry capitals, so the match must ignore
    // case.
    const auto found = subtitle_files(entries, "show.s01e01");
    ASSERT_EQ(found.size(), want.size());
    for (const SubtitleFile& f : found) {
        const auto w = want.find(f.path.filename().string());
        ASSERT_NE(w, want.end()) << f.path;
        EXPECT_EQ(f.language, w->second.language) << f.path;
        EXPECT_EQ(f.format, w->second.format) << f.path;
    }
    // A folder that cannot be found gives an empty list, so callers need no separate error path.
    EXPECT_TRUE(list_folder(lib.dir() / "absent").empty());
}

TEST(MediaNaming, FindArtworkTriesBaseNamesBeforeExtensions) {
    TempLibrary lib;
    lib.file("f/Movie.jpg");
    lib.file("f/Movie-poster.png");
    lib.file("f/cover.webp");
    // With a name and extension that fit folder art, this directory would be picked if only the
    // name were tested. The search below must pass over it and reach cover.webp.
    std::filesystem::create_directories(lib.dir() / "f" / "poster.jpg");  // a folder is no image
    const std::vector<std::string> names = {"Movie-poster", "Movie"};
    // Movie.jpg exists too. A search that tried jpg for both names before going on to png would
    // stop there, while the caller's order of names puts the poster first.
    EXPECT_EQ(find_artwork(lib.dir() / "f", names), lib.dir() / "f" / "Movie-poster.png");
    EXPECT_EQ(find_folder_art(lib.dir() / "f"), lib.dir() / "f" / "cover.webp");
    EXPECT_FALSE(find_folder_art(lib.dir() / "absent"));
}

TEST(MediaNaming, UnicodeLowerAndWordCharacters) {
    // Lowering must reach beyond ASCII: "Ö", "É" and "Ç" have to compare equal to their small
    // forms in names.
    EXPECT_EQ(unicode_lower("HÖRBUCH Leçon ÉTÉ"), "hörbuch leçon été");
    EXPECT_TRUE(is_word_char(U'é'));
    EXPECT_TRUE(is_word_char(U'\u00B2'));  // superscript two is numeric
    EXPECT_FALSE(is_word_char(U'-'));
    // The multiplication sign sits among the accented Latin letters in Unicode but is a symbol, so
    // a plain range test would get it wrong.
    EXPECT_FALSE(is_word_char(U'\u00D7'));
}

}  // namespace
}  // namespace kestova::library
