/*
 * Checks how a stored media row becomes the library item that the interface shows. The tests build
 * rows with one helper, change a few columns, pass them to media_record_to_item or its list form,
 * and compare the resulting fields. They cover the effect of the row's kind on the label, the
 * copying of columns, the detection of spoken word, and list order. The focus folders are state
 * outside the rows, so the test that sets them must also clear them.
 */
#include <kestova/library/media_item.hpp>
#include <kestova/library/status.hpp>

#include <gtest/gtest.h>

namespace kestova::library {
namespace {

using storage::MediaKind;
using storage::MediaRecord;

// Fills the identity columns with fixed values and takes from the caller just the facts that the
// quality label and the kind depend on. Tests that need another id, path or genre overwrite it on
// the returned record.
MediaRecord row(MediaKind kind, std::optional<std::string> codec, std::optional<std::string> container,
                std::optional<uint32_t> depth, std::optional<uint32_t> rate, std::optional<uint32_t> kbps) {
    MediaRecord r;
    r.id = 7;
    r.path = "/music/a.flac";
    r.title = "A";
    r.kind = kind;
    r.audio_codec = std::move(codec);
    r.container = std::move(container);
    r.bit_depth = depth;
    r.sample_rate = rate;
    r.bit_rate = kbps;
    return r;
}

// The label's rules are quality_label's (quality_label_test.cpp); here, that the row's kind
// reaches it: the same facts label an audio row by its codec and a video by its container.
TEST(MediaItem, TheRowsKindDecidesTheVideoFlagAndWhatTheLabelNames) {
    // Depth 24 and rate 96000 become "24/96", the rate being shown in kHz. The container and the
    // 2900 bit rate stay out of the label.
    const auto audio = media_record_to_item(row(MediaKind::Audio, "flac", "matroska", 24, 96000, 2900));
    EXPECT_FALSE(audio.video);
    EXPECT_EQ(audio.quality, "FLAC 24/96");
    const auto video = media_record_to_item(row(MediaKind::Video, "flac", "matroska", 24, 96000, 2900));
    EXPECT_TRUE(video.video);
    EXPECT_EQ(video.quality, "MATROSKA");
}

TEST(MediaItem, EveryShownFieldComesFromItsColumn) {
    MediaRecord r = row(MediaKind::Audio, "mp3", "mp3", std::nullopt, 44100, 192);
    r.duration_secs = 215.5;
    r.artist = "Artist";
    r.album = "Album";
    r.album_artist = "Album Artist";
    r.genre = "Jazz";
    r.missing = true;
    r.favorite = true;
    r.thumbnail = "/data/covers/7-1.jpg";
    r.track_no = 3;
    r.disc_no = 2;
    r.play_count = 11;

    const api::LibraryItem item = media_record_to_item(clone_media_record(r));
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.title, "A");
    EXPECT_EQ(item.path, "/music/a.flac");
    EXPECT_EQ(item.duration, 215.5);
    EXPECT_EQ(item.artist, "Artist");
    EXPECT_EQ(item.album, "Album");
    EXPECT_EQ(item.genre, "Jazz");
    EXPECT_TRUE(item.missing);
    EXPECT_TRUE(item.favorite);
    EXPECT_EQ(item.thumbnail, "/data/covers/7-1.jpg");
    EXPECT_EQ(item.trackNumber, 3u);
    EXPECT_EQ(item.playCount, 11u);
    // For this row the label shows the bit rate; the 44100 sample rate is set as well but does not
    // appear.
    EXPECT_EQ(item.quality, "MP3 192");
    // The clone was consumed, the original keeps its texts.
    EXPECT_EQ(r.thumbnail, "/data/covers/7-1.jpg");

    // A row without the optional facts: nothing invented.
    const api::LibraryItem bare = media_record_to_item(row(MediaKind::Video, {}, {}, {}, {}, {}));
    EXPECT_FALSE(bare.duration || bare.artist || bare.album || bare.thumbnail || bare.trackNumber ||
                 bare.genre || bare.quality);
    EXPECT_EQ(bare.playCount, 0u);
    EXPECT_FALSE(bare.missing || bare.favorite);
}

TEST(MediaItem, AnAudioRowOfSpokenWordCarriesItsKind) {
    using api::FocusKind;
    using K = std::optional<FocusKind>;
    // This call takes no library or row, so the setting reaches the conversions below as shared
    // state.
    set_focus_folders({"/home/u/Lessons of Vera"});
    struct Case {
        MediaKind kind;
        const char* path;
        std::optional<std::string> genre;
        K expected;
    } cases[] = {
        {MediaKind::Audio, "/music/Rock/a.mp3", "Rock", K{}},
        {MediaKind::Audio, "/music/a.mp3", "Audiobook", FocusKind::audiobook},
        {MediaKind::Audio, "/music/a.mp3", "Course", FocusKind::course},
        {MediaKind::Audio, "/home/u/Podcasts/Show/ep1.mp3", std::nullopt, FocusKind::podcast},
        {MediaKind::Audio, "/home/u/Livres audio/Book/01.mp3", "Pop", FocusKind::audiobook},
        {MediaKind::Audio, "/home/u/book.m4b", std::nullopt, FocusKind::audiobook},
        // A focus folder of the user's with nothing else to tell: a course.
        {MediaKind::Audio, "/home/u/Lessons of Vera/01.mp3", std::nullopt, FocusKind::course},
        // A video is never spoken word here, whatever its tags say.
        {MediaKind::Video, "/home/u/Podcasts/ep.mp4", "Podcast", K{}},
    };
    for (const Case& c : cases) {
        MediaRecord r = row(c.kind, "mp3", {}, {}, {}, {});
        r.path = c.path;
        r.genre = c.genre;
        // The record is moved into the call, so the failure message takes the path from the case,
        // not from r.
        EXPECT_EQ(media_record_to_item(std::move(r)).focusKind, c.expected) << c.path;
    }
    // Clears the shared folders so that later tests in the same process do not see them. The loop
    // uses EXPECT, so a failed case still reaches this line.
    set_focus_folders({});
}

TEST(MediaItem, ListsKeepLengthAndOrder) {
    std::vector<MediaRecord> rows;
    // These ids are neither ascending nor descending, so sorting in either direction would show in
    // the checks below.
    for (int64_t id : {5, 3, 9}) {
        rows.push_back(row(MediaKind::Audio, "mp3", {}, {}, {}, {}));
        rows.back().id = id;
    }
    const auto items = media_records_to_items(std::move(rows));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 5);
    EXPECT_EQ(items[1].id, 3);
    EXPECT_EQ(items[2].id, 9);
}

}  // namespace
}  // namespace kestova::library
