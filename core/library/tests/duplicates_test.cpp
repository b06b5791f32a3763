/*
 * Checks how media rows are recognised as versions of one title and which version is ranked best.
 * The tests climb from the pieces to the whole: the folded title key, the facts worked out for one
 * row, grouping on rows made in memory, and last the search over a SQLite library built by
 * HealthLibrary. The in-memory tests share the record helper, and grouped reduces sets to lists of
 * ids so that a whole result can be compared at once. The last test also converts a found set into
 * the record form, which uses the set up.
 */
#include "kestova/library/duplicates.hpp"

#include <gtest/gtest.h>

#include "health_fixture.hpp"

namespace kestova::library {
namespace {

using storage::MediaKind;
using storage::MediaRecord;
namespace fs = std::filesystem;
using testing::HealthLibrary;
using testing::RowSpec;

// White space here is wider than ASCII: the no-break space U+00A0 and the ideographic space U+3000
// count too. Runs shrink to one space and the ends are trimmed, so a title of nothing but spaces
// gives an empty key.
TEST(TitleKeyTest, CollapsesWhiteSpaceAndLowerCases) {
    EXPECT_EQ(title_key("  Hello   World "), "hello world");
    EXPECT_EQ(title_key("Hello\u00A0\tWorld"), "hello world");
    EXPECT_EQ(title_key("ÉTÉ"), "été");
    EXPECT_EQ(title_key("İ"), "i\u0307");  // full lower-casing, not one code point for one
    EXPECT_EQ(title_key(" \u3000 "), "");
}

// Builds a row in memory only; nothing is written at the path. Each row gets the same title "t",
// so rows from this helper group together unless the caller changes the title, and artist and
// album stay unset.
MediaRecord record(int64_t id, MediaKind kind, std::string path, uint64_t size, std::optional<double> duration,
                   std::optional<std::string> audio_codec = std::nullopt,
                   std::optional<std::string> video_codec = std::nullopt) {
    MediaRecord r;
    r.id = id;
    r.kind = kind;
    r.path = std::move(path);
    r.title = "t";
    r.size_bytes = size;
    r.duration_secs = duration;
    r.audio_codec = std::move(audio_codec);
    r.video_codec = std::move(video_codec);
    return r;
}

// The bit rate is the file size in bits over the duration, in kbit/s: 7,000,000 bytes over 200 s
// is 56,000,000 / 200 = 280,000 bit/s, so 280. It is unknown when the size is 0 or the duration is
// missing or 0. The format is the lower-cased codec, or the file extension when there is no codec.
TEST(VersionFactsTest, FormatLosslessAndBitRate) {
    struct Case {
        const char* name;
        MediaRecord row;
        std::optional<std::string> format;
        bool lossless;
        std::optional<uint32_t> kbps;
    };
    // The video with a FLAC sound track is reported as h264 and not lossless, because the video
    // codec decides for videos. The rounding case is 12,000,000 bits over 8000 s, that is 1.5
    // kbit/s, which becomes 2.
    const Case cases[] = {
        {"flac codec", record(1, MediaKind::Audio, "/a.flac", 7'000'000, 200.0, "FLAC"), "flac", true, 280},
        {"mp3 at 320", record(1, MediaKind::Audio, "/a.mp3", 8'000'000, 200.0, "mp3"), "mp3", false, 320},
        {"pcm codec", record(1, MediaKind::Audio, "/a.wav", 0, 10.0, "pcm_s16le"), "pcm_s16le", true, std::nullopt},
        {"no codec, extension", record(1, MediaKind::Audio, "/Song.WAV", 1000, std::nullopt), "wav", true, std::nullopt},
        {"audio codec of a video", record(1, MediaKind::Video, "/v.mkv", 1000, 0.0, "flac", "h264"), "h264", false,
         std::nullopt},
        {"video without codec", record(1, MediaKind::Video, "/v.mkv", 125, 1.0), "mkv", false, 1},
        {"nothing known", record(1, MediaKind::Audio, "/noext", 0, 1.0), std::nullopt, false, std::nullopt},
        {"extension not UTF-8", record(1, MediaKind::Audio, "/a.\xff", 0, 1.0), std::nullopt, false, std::nullopt},
        {"rounds half away from zero", record(1, MediaKind::Audio, "/a.mp3", 1'500'000, 8000.0), "mp3", false, 2},
    };
    for (const auto& c : cases) {
        // Names the case in failure messages, since the checks below share the same source lines
        // for the whole table.
        SCOPED_TRACE(c.name);
        VersionFacts f = version_facts(c.row);
        EXPECT_EQ(f.format, c.format);
        EXPECT_EQ(f.lossless, c.lossless);
        EXPECT_EQ(f.kbps, c.kbps);
    }
}

// Only what grouping looks at. The kind comes last with a default, so that most cases can leave it
// out.
struct Row {
    const char* title;
    std::optional<std::string> artist;
    double duration;
    MediaKind kind = MediaKind::Audio;
};

// The ids of each set, in set order, best version first.
std::vector<std::vector<int64_t>> grouped(const std::vector<Row>& rows) {
    std::vector<MediaRecord> records;
    int64_t id = 0;
    for (const auto& r : rows) {
        // Ids follow the position in the list, starting at 1, so an expected {2, 1} means the
        // second row ranked before the first.
        ++id;
        // Size and extension are the same for each row, which keeps the ranking facts from
        // deciding the order by accident.
        MediaRecord m = record(id, r.kind, "/f" + std::to_string(id) + ".mp3", 1000, r.duration);
        m.title = r.title;
        m.artist = r.artist;
        records.push_back(std::move(m));
    }
    std::vector<std::vector<int64_t>> out;
    for (const auto& g : group_duplicates(std::move(records))) {
        out.emplace_back();
        for (const auto& v : g.versions) out.back().push_back(v.row.id);
    }
    return out;
}

// Rows share a set when kind and folded title agree, the artists do not contradict each other and
// the durations lie within 2 s, the limit included. A missing artist goes with a named one. A row
// left alone makes no set, hence the empty results.
TEST(GroupDuplicatesTest, ClustersByTitleArtistAndDuration) {
    using Sets = std::vector<std::vector<int64_t>>;
    // The anchored case shows that closeness is not passed along a chain: from 200.0 s, 201.9
    // joins, but 203.5 is 3.5 s from the anchor and stays out, although it is only 1.6 s from
    // 201.9.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Sets sets;
    };
    // Versions of one set have equal facts here, so they keep shorter-duration-then-id order.
    const Case cases[] = {
        {"1.5 s apart", {{"Song", "A", 200.0}, {"Song", "A", 201.5}}, {{1, 2}}},
        {"2.5 s apart", {{"Song", "A", 200.0}, {"Song", "A", 202.5}}, {}},
        {"exactly 2 s", {{"Song", "A", 202.0}, {"Song", "A", 200.0}}, {{2, 1}}},
        {"anchored at the first row", {{"Song", "A", 203.5}, {"Song", "A", 201.9}, {"Song", "A", 200.0}}, {{3, 2}}},
        {"one without artist", {{"Song", std::nullopt, 200.0}, {"Song", "X", 200.0}}, {{1, 2}}},
        {"two artists", {{"Song", "X", 200.0}, {"Song", "Y", 200.0}}, {}},
        {"artist keys fold", {{"Song", " the  BAND", 200.0}, {"Song", "The Band", 200.5}}, {{1, 2}}},
        {"audio and video", {{"Song", "X", 200.0}, {"Song", "X", 200.0, MediaKind::Video}}, {}},
        {"title keys fold", {{"Hello  World", std::nullopt, 10.0}, {" hello world ", std::nullopt, 10.0}}, {{1, 2}}},
        {"sorted by title", {{"b", {}, 1.0}, {"a", {}, 5.0}, {"B", {}, 1.0}, {"A", {}, 5.0}}, {{2, 4}, {1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grouped(c.rows), c.sets);
    }
}

TEST(GroupDuplicatesTest, ArtistComesFromTheFirstRankedVersionThatHasOne) {
    // The lossless row ranks first but has neither artist nor album, so both must be taken from
    // the MP3 behind it.
    std::vector<MediaRecord> rows = {record(1, MediaKind::Audio, "/a.flac", 9000, 200.0, "flac"),
                                     record(2, MediaKind::Audio, "/a.mp3", 100, 200.0, "mp3")};
    rows[1].artist = "X";
    rows[1].album = "Album";
    auto sets = group_duplicates(std::move(rows));
    // Fatal, because the lines below index into the result.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].versions[0].row.id, 1);
    EXPECT_EQ(sets[0].artist, "X");
    EXPECT_EQ(sets[0].album, "Album");
}

TEST(FindDuplicateSetsTest, RanksVersionsOnARealLibrary) {
    // All sizes and durations are set on the rows by hand; the files hold no real media, so the
    // ranking rests on the stored facts. The rates come to 320 and 128 kbit/s for the MP3s and
    // about 278 for the FLAC, which wins for being lossless.
    HealthLibrary h;
    // Audio: the FLAC wins over a larger 320 kbit/s MP3; MP3s rank by bit rate, then size.
    int64_t mp3_320 = h.add_row(h.write_file("a/Song.mp3", 8'000'000),
                                {.title = "Song", .size = 8'000'000, .duration = 200.0, .artist = "Band", .audio_codec = "mp3"});
    int64_t mp3_128 = h.add_row(h.write_file("b/Song.mp3", 3'200'000),
                                {.title = "Song", .size = 3'200'000, .duration = 200.0, .artist = "Band", .audio_codec = "mp3"});
    // The trailing space, the lower-case artist and the extra 1.5 s must not keep this row out of
    // the set.
    int64_t flac = h.add_row(h.write_file("c/Song.flac", 7'000'000),
                             {.title = "Song ", .size = 7'000'000, .duration = 201.5, .artist = "band", .audio_codec = "flac"});
    // Video: the taller picture wins whatever the bit rate.
    int64_t hd = h.add_row(h.write_file("v/clip.mp4", 1'000),
                           {.title = "Clip", .kind = MediaKind::Video, .size = 1'000, .duration = 60.0, .video_codec = "h264", .height = 1080});
    int64_t sd = h.add_row(h.write_file("v/clip.mkv", 90'000'000),
                           {.title = "Clip", .kind = MediaKind::Video, .size = 90'000'000, .duration = 60.0, .video_codec = "h264", .height = 720});
    // Never candidates: a missing row, a row without a duration, and titles whose ASCII folding
    // differs (SQLite's lower leaves É alone).
    int64_t missing = h.add_row(h.write_file("d/Song.mp3", 10), {.title = "Song", .size = 10, .duration = 200.0});
    h.set_missing(missing, true);
    h.add_row(h.write_file("e/Song.ogg", 10), {.title = "Song", .size = 10});
    h.add_row(h.write_file("f/ete1.mp3", 10), {.title = "Été", .size = 10, .duration = 30.0});
    h.add_row(h.write_file("f/ete2.mp3", 10), {.title = "été", .size = 10, .duration = 30.0});

    auto sets = find_duplicate_sets(h.lib());
    ASSERT_TRUE(sets) << sets.error().message();
    ASSERT_EQ(sets->size(), 2u);
    // Sets come in title order, so the clip stands before the song.
    const auto& clip = (*sets)[0];
    EXPECT_EQ(clip.kind, MediaKind::Video);
    ASSERT_EQ(clip.versions.size(), 2u);
    EXPECT_EQ(clip.versions[0].row.id, hd);
    EXPECT_EQ(clip.versions[1].row.id, sd);
    EXPECT_FALSE(clip.versions[0].facts.lossless);

    const auto& song = (*sets)[1];
    ASSERT_EQ(song.versions.size(), 3u);
    EXPECT_EQ(song.versions[0].row.id, flac);
    EXPECT_EQ(song.versions[1].row.id, mp3_320);
    EXPECT_EQ(song.versions[2].row.id, mp3_128);
    EXPECT_EQ(song.title, "Song ");  // the first version's title as stored
    EXPECT_EQ(song.artist, "band");
    EXPECT_EQ(song.versions[1].facts.kbps, 320u);

    // The move empties the set that `song` refers to, so the checks through `song` have to come
    // before this line. The local name also hides the record helper for the rest of the test.
    auto record = duplicate_set_to_record(std::move((*sets)[1]));
    EXPECT_FALSE(record.isVideo);
    ASSERT_EQ(record.versions.size(), 3u);
    EXPECT_EQ(record.versions[0].item.id, flac);
    EXPECT_TRUE(record.versions[0].lossless);
    EXPECT_EQ(record.versions[0].format, "flac");
    EXPECT_EQ(record.versions[0].sizeBytes, 7'000'000u);
    EXPECT_EQ(record.versions[1].kbps, 320u);
}

}  // namespace
}  // namespace kestova::library
