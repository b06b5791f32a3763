// Tags written into real files and read back, by our reader and independently by ffprobe.
#include <kestova/library/tags.hpp>

#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "media_fixtures.hpp"
#include "tag_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::fixture;
using testing::probe_json;
using testing::probed_tag;
using testing::TempDir;
using Values = std::vector<std::string>;

// Each of these goes through the full cycle of write, read and removal below, so a name added here
// needs a fixture that ffprobe reports as longer than half a second.
const char* const kWritable[] = {"mp3_320.mp3", "flac_24_96.flac", "pcm.wav", "aac.m4a",
                                 "vorbis.ogg",  "opus.opus",       "pcm.aiff"};

// Looks at the names directly inside dir and not in its subfolders, so a temporary file counts
// when it lies beside the song.
bool temp_files_in(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().ends_with(".kestova-tags.tmp")) return true;
    return false;
}

// ffprobe reports the duration as text in seconds, hence stod. A report without one gives 0, which
// the caller's check for more than 0.5 turns into a failure instead of an exception over a missing
// key.
double probed_duration(const fs::path& file) {
    auto report = probe_json(file);
    if (!report.contains("format") || !report["format"].contains("duration")) return 0;
    return std::stod(report["format"]["duration"].get<std::string>());
}

TEST(TagFile, WriteThenReadBackOnEveryWritableFormat) {
    TagFields full;
    // Over the limit on purpose: 600 characters come back as 500, which is why the read is
    // compared with clamp_tag_fields(full) and not with full itself.
    full.title = std::string(600, 't');
    full.artist = "Ärtist";
    full.album = "Album";
    full.album_artist = "Various";
    // A year below 1000 shows the padding: 987 must reach the file as the four digits 0987.
    full.year = 987;
    full.genre = "Jazz";
    full.track_number = 3;
    full.disc_number = 2;
    full.comment = "Nice one";
    full.lyrics = "la la\nla";

    TagFields fewer;  // keys this removes must disappear from the file
    // The title must lose its outer spaces. The comment of spaces alone, year 0, track 0, and disc
    // 1000 must all count as absent, just like the album and genre, which are not set at all.
    fewer.title = "  New title ";
    fewer.artist = "Ärtist";
    fewer.comment = "     ";
    fewer.year = 0;
    fewer.track_number = 0;
    fewer.disc_number = 1000;

    for (const char* name : kWritable) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path file = dir.copy(name);
        // Measured before the first write as the baseline for the later length check. The floor of
        // 0.5 matters because two failed probes would both give 0 and compare as equal.
        const double duration = probed_duration(file);
        ASSERT_GT(duration, 0.5);

        ASSERT_TRUE(write_tags(file, full).has_value());
        EXPECT_EQ(read_tags(file), clamp_tag_fields(full));
        EXPECT_FALSE(temp_files_in(dir.path()));

        auto report = probe_json(file);
        EXPECT_EQ(probed_tag(report, "title"), std::string(500, 't'));
        EXPECT_EQ(probed_tag(report, "artist"), "Ärtist");
        EXPECT_EQ(probed_tag(report, "album"), "Album");
        EXPECT_EQ(probed_tag(report, "date"), "0987");
        EXPECT_EQ(probed_tag(report, "genre"), "Jazz");
        EXPECT_EQ(probed_tag(report, "comment"), "Nice one");
        // The key ffprobe uses for the track number may be either of these, so both are tried.
        // With neither present the string is empty and the comparison with "3" fails.
        std::string track = probed_tag(report, "track").value_or(probed_tag(report, "tracknumber").value_or(""));
        EXPECT_EQ(track, "3");
        EXPECT_NEAR(probed_duration(file), duration, 0.05);  // the audio survived

        // Written over the full set, so this tests removal and not just a write to an untagged
        // file. No row is passed here, so a field that is absent from fewer is cleared in the
        // file.
        ASSERT_TRUE(write_tags(file, fewer).has_value());
        TagFields expected;
        expected.title = "New title";
        expected.artist = "Ärtist";
        EXPECT_EQ(read_tags(file), expected);
        report = probe_json(file);
        EXPECT_EQ(probed_tag(report, "title"), "New title");
        // Both spellings of the date and track keys are listed, since a leftover could show up
        // under either.
        for (const char* gone : {"album", "date", "year", "comment", "track", "tracknumber", "disc", "genre"})
            EXPECT_EQ(probed_tag(report, gone), std::nullopt) << gone;
        EXPECT_FALSE(temp_files_in(dir.path()));
    }
}

TEST(TagFile, ReadsTagsWrittenByAnotherProgram) {
    for (const char* name : {"tagged.mp3", "tagged.flac"}) {
        SCOPED_TRACE(name);
        auto tags = read_tags(fixture(name));
        ASSERT_TRUE(tags.has_value());
        EXPECT_EQ(tags->title, "Made by ffmpeg");
        EXPECT_EQ(tags->year, 2019);  // from "2019-05-01" and "2019"
        EXPECT_EQ(tags->track_number, 7u);
        // A tag the file lacks must read as absent, not as an empty string.
        EXPECT_EQ(tags->artist, std::nullopt);
    }
    // Files without tags of their own give nothing.
    EXPECT_EQ(read_tags(fixture("pcm.wav")), std::nullopt);
}

TEST(TagFile, TrackTotalsAndPicturesStay) {
    TempDir dir;
    const fs::path tagged = dir.copy("tagged.mp3");
    TagFields f;
    f.title = "T";
    f.track_number = 5;
    ASSERT_TRUE(write_tags(tagged, f).has_value());
    // Only the number is replaced: the total of 9 that the file already had stays, giving 5/9,
    // while our reader still answers just 5.
    EXPECT_EQ(probed_tag(probe_json(tagged), "track"), "5/9");
    EXPECT_EQ(read_tags(tagged)->track_number, 5u);
    // A title removed from the primary tag stays removed, though the ID3v1 tag still has one.
    TagFields only_track;
    only_track.track_number = 6;
    ASSERT_TRUE(write_tags(tagged, only_track).has_value());
    EXPECT_EQ(read_tags(tagged)->title, std::nullopt);
    // f had no year, so the first write already dropped the fixture's 2019. It must not come back
    // from the older tag either.
    EXPECT_EQ(read_tags(tagged)->year, std::nullopt);

    const fs::path cover = dir.copy("cover.mp3");
    // f says nothing about a picture, so the write must carry it over byte for byte. The size is
    // asserted first because the two checks after it index into the data.
    auto before = read_embedded_picture(cover);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->mime_type, "image/jpeg");
    ASSERT_GT(before->data.size(), 2u);
    EXPECT_EQ(before->data[0], 0xFF);  // JPEG start of image
    EXPECT_EQ(before->data[1], 0xD8);
    ASSERT_TRUE(write_tags(cover, f).has_value());
    auto after = read_embedded_picture(cover);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->data, before->data);

    EXPECT_EQ(read_embedded_picture(fixture("mp3_320.mp3")), std::nullopt);
}

// A save that puts a new file in the old one's place changes the inode number, so the same number
// before and after shows that no such replacement took place. 0 stands for a failed stat.
ino_t inode_of(const fs::path& file) {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A row holds a key's first value and a date's year. Fields saved as the row held them keep the
// file's keys whole; changed fields are written as ever.
TEST(TagFile, FieldsEqualToTheRowKeepTheFilesKeys) {
    for (const char* name : {"mp3_320.mp3", "flac_24_96.flac", "vorbis.ogg", "opus.opus", "aac.m4a"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path file = dir.copy(name);
        // Set through TagLib because the test needs more than a row can hold: second values and a
        // full date.
        testing::set_tag_values(file, {{"TITLE", {"Old"}},
                                       {"ARTIST", {"Ann", "Bob"}},
                                       {"GENRE", {"Jazz", "Soul"}},
                                       {"DATE", {"2010-10-11"}}});
        TagFields row;
        row.title = "Old";
        row.artist = "Ann";
        row.genre = "Jazz";
        row.year = 2010;
        // The row passed to the write below has to be exactly what the reader gives, since fields
        // are judged unchanged by comparing with it. Here that is Ann out of Ann and Bob, and 2010
        // out of 2010-10-11.
        ASSERT_EQ(read_tags(file), row);

        TagFields saved = row;
        saved.title = "New";
        ASSERT_TRUE(write_tags(file, saved, row).has_value());
        auto tags = testing::tag_values(file);
        EXPECT_EQ(tags["TITLE"], Values{"New"});
        EXPECT_EQ(tags["ARTIST"], (Values{"Ann", "Bob"}));
        EXPECT_EQ(tags["GENRE"], (Values{"Jazz", "Soul"}));
        EXPECT_EQ(tags["DATE"], Values{"2010-10-11"});

        // Nothing to change: the file is not rewritten.
        const ino_t inode = inode_of(file);
        ASSERT_TRUE(write_tags(file, saved, saved).has_value());
        EXPECT_EQ(inode_of(file), inode);

        TagFields next = saved;
        next.artist = "Cy";
        next.year = 2011;
        // The row moves on with the file: saved is now what it holds, so just the artist and the
        // year count as changed. A changed field replaces all that its key had: Ann and Bob become
        // Cy alone, and 2010-10-11 becomes 2011.
        ASSERT_TRUE(write_tags(file, next, saved).has_value());
        tags = testing::tag_values(file);
        EXPECT_EQ(tags["ARTIST"], Values{"Cy"});
        EXPECT_EQ(tags["DATE"], Values{"2011"});
        EXPECT_EQ(tags["GENRE"], (Values{"Jazz", "Soul"}));
        EXPECT_EQ(tags["TITLE"], Values{"New"});
        EXPECT_FALSE(temp_files_in(dir.path()));
    }
}

// Without its primary tag the row's tags came from another one: the new primary tag gets them all.
TEST(TagFile, ANewPrimaryTagGetsEveryField) {
    TempDir dir;
    const fs::path file = dir.copy("mp3_320.mp3", "v1.mp3");
    testing::write_id3v1(file, "Old", "Ann");
    const TagFields row = read_tags(file).value_or(TagFields{});
    ASSERT_EQ(row.artist, "Ann");
    TagFields saved = row;
    saved.title = "New";
    // The artist equals the row and would normally be left alone. Here that would lose it, because
    // the reader prefers the new primary tag, which would have a title and no artist.
    ASSERT_TRUE(write_tags(file, saved, row).has_value());
    // The fixture stripped every tag but ID3v1, so a version of 4 proves that this write created
    // the ID3v2 tag.
    ASSERT_EQ(testing::id3v2_frames(file).version, 4);
    EXPECT_EQ(read_tags(file), saved);
}

// An ID3v2.3 tag stays 2.3: the frames of untouched fields keep their bytes (the year and day
// stay TYER and TDAT, never a TDRC), and a changed year becomes a TYER of its own.
TEST(TagFile, Id3v23TagKeepsItsVersionAndItsUntouchedFrames) {
    TempDir dir;
    const fs::path file = dir.copy("mp3_320.mp3", "old.mp3");
    // TDAT holds the day and then the month, so 1110 with the year 2010 means 11 October 2010.
    testing::write_id3v23(file, {{"TIT2", "Old"}, {"TPE1", "Ann"}, {"TYER", "2010"}, {"TDAT", "1110"}, {"TCON", "Jazz"}});
    const auto before = testing::id3v2_frames(file);
    // Checks the fixture itself: had it been saved as 2.4, or with its date frames merged, the
    // comparisons below would prove nothing about 2.3.
    ASSERT_EQ(before.version, 3);
    ASSERT_EQ(before.frames.size(), 5u);
    const TagFields row = read_tags(file).value_or(TagFields{});
    ASSERT_EQ(row.year, 2010);

    TagFields saved = row;
    saved.title = "New";
    ASSERT_TRUE(write_tags(file, saved, row).has_value());
    auto after = testing::id3v2_frames(file);
    EXPECT_EQ(after.version, 3);
    // Compares whole frames, header included. A frame lost in the write makes after.frames[id] an
    // empty string, which fails the comparison.
    for (const char* id : {"TPE1", "TYER", "TDAT", "TCON"}) EXPECT_EQ(after.frames[id], before.frames.at(id)) << id;
    EXPECT_FALSE(after.frames.contains("TDRC"));
    EXPECT_EQ(testing::tag_values(file)["TITLE"], Values{"New"});

    TagFields next = saved;
    next.year = 2011;
    ASSERT_TRUE(write_tags(file, next, saved).has_value());
    after = testing::id3v2_frames(file);
    EXPECT_EQ(after.version, 3);
    EXPECT_EQ(testing::tag_values(file)["DATE"], Values{"2011"});
    EXPECT_TRUE(after.frames.contains("TYER"));
    // The day and month belonged to 2010, so TDAT has to go with the old year. Left in place, it
    // would turn a bare 2011 into 11 October 2011.
    EXPECT_FALSE(after.frames.contains("TDAT") || after.frames.contains("TDRC"));
    EXPECT_EQ(after.frames["TPE1"], before.frames.at("TPE1"));
}

TEST(TagFile, WriteKeepsPermissionBitsAndReplacesAStaleTemporaryFile) {
    TempDir dir;
    const fs::path file = dir.copy("flac_24_96.flac");
    // 0640 differs from the usual 0644 of a newly created file, so a save that didn't carry the
    // bits over would show.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    { std::ofstream(tag_temp_path(file)) << "left over by a crash"; }
    TagFields f;
    f.title = "X";
    ASSERT_TRUE(write_tags(file, f).has_value());
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with
    // setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(tag_temp_path(file)));
    EXPECT_EQ(read_tags(file)->title, "X");
}

// A scan's clean-up of leftover temporary files never takes the one of a save in progress, even
// when that file looks old enough: saves run while the clean-up keeps trying.
TEST(TagFile, StaleTemporaryCleanUpSparesRunningSaves) {
    TempDir dir;
    const fs::path song = dir.copy("mp3_320.mp3", "song.mp3");
    const fs::path temp = tag_temp_path(song);
    std::atomic<bool> saving{true};
    std::atomic<int> removed{0};
    std::thread cleaner([&] {
        // With a clock one hour ahead, a temporary file created this moment already looks an hour
        // old, so its age never protects it here.
        const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
        while (saving) removed += remove_stale_tag_temp(temp, later);
    });
    // Failures are counted and asserted after the join. An ASSERT inside the loop would return
    // while cleaner is still joinable, and destroying a joinable thread terminates the program.
    int failed = 0;
    for (int i = 0; i < 40; ++i) {
        TagFields f;
        f.title = "take " + std::to_string(i);
        failed += !write_tags(song, f).has_value();
    }
    // Has to come before the join, or the cleaner would loop on and join would never return.
    saving = false;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(read_tags(song).value_or(TagFields{}).title, "take 39");

    // Without a save the same file is a leftover, and only when old enough.
    std::ofstream(temp) << "left by a kill";
    // The file was written just now, so without a later time given it is too young to remove. A
    // clock two minutes ahead makes it old enough.
    EXPECT_FALSE(remove_stale_tag_temp(temp));
    EXPECT_TRUE(remove_stale_tag_temp(temp, std::chrono::system_clock::now() + std::chrono::minutes(2)));
    EXPECT_FALSE(fs::exists(temp));
}

TEST(TagFile, RefusalsLeaveTheFileAsItWas) {
    TempDir dir;
    TagFields f;
    f.title = "X";
    struct Case {
        fs::path path;
        TagFailure kind;
    } cases[] = {
        {dir.copy("not_audio.mp3"), TagFailure::read},   // audio extension, text inside
        {dir.copy("video.mkv"), TagFailure::unsupported},
        {dir.copy("aac.m4a", "song.wma"), TagFailure::unsupported},
        {dir.path() / "gone.mp3", TagFailure::missing},
        {dir.path(), TagFailure::missing},  // a folder is not a regular file
    };
    // song.wma has the same bytes as the writable aac.m4a and is still refused as unsupported, so
    // there the file name decides and not the content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The missing file and the folder have no bytes to compare, so they get an empty string
        // that is not looked at again.
        const std::string before = fs::is_regular_file(c.path) ? file_bytes(c.path) : "";
        auto r = write_tags(c.path, f);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, c.kind) << r.error().message;
        if (fs::is_regular_file(c.path)) {
            EXPECT_EQ(file_bytes(c.path), before);
        }
        EXPECT_FALSE(temp_files_in(dir.path()));
    }
    // The refused copies are still in dir and serve again for the messages. The second message is
    // checked by its start alone, as the cause follows it.
    auto unsupported = write_tags(dir.path() / "video.mkv", f);
    EXPECT_EQ(unsupported.error().message, "Tags cannot be written to this file type.");
    auto unreadable = write_tags(dir.path() / "not_audio.mp3", f);
    EXPECT_TRUE(unreadable.error().message.starts_with("The file could not be read: "));
}

TEST(TagFile, UnreadableFilesReadAsNothing) {
    TempDir dir;
    { std::ofstream(dir.path() / "empty.flac"); }
    // A third of a valid file begins like a real M4A and then breaks off. The braces around the
    // stream below close it, so the bytes are on disk before a reader opens the file.
    const std::string m4a = file_bytes(fixture("aac.m4a"));
    { std::ofstream(dir.path() / "cut.m4a", std::ios::binary) << m4a.substr(0, m4a.size() / 3); }
    fs::create_directories(dir.path() / "folder.mp3");
    const fs::path cases[] = {
        fixture("not_audio.mp3"),  // audio extension, text inside
        dir.path() / "empty.flac",   dir.path() / "cut.m4a", dir.path() / "folder.mp3",
        dir.path() / "gone.ogg",     fixture("video.mkv"),
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        // Each reader has to answer with nothing on its own; an exception from one of them would
        // fail the test.
        EXPECT_EQ(read_tags(path), std::nullopt);
        EXPECT_EQ(read_bpm(path), std::nullopt);
        EXPECT_EQ(read_embedded_picture(path), std::nullopt);
    }
}

TEST(TagFile, FailedWriteBehindAFolderInTheWay) {
    TempDir dir;
    const fs::path file = dir.copy("mp3_320.mp3");
    // A folder with something in it can neither be opened for writing nor removed by a plain
    // remove, so the save finds its temporary path blocked. Unlike permission bits, this also
    // stops root.
    fs::create_directories(tag_temp_path(file) / "inside");
    const std::string before = file_bytes(file);
    TagFields f;
    f.title = "X";
    auto r = write_tags(file, f);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, TagFailure::write);
    EXPECT_TRUE(r.error().message.starts_with("The tags could not be written: ")) << r.error().message;
    EXPECT_EQ(file_bytes(file), before);
    EXPECT_TRUE(fs::is_directory(tag_temp_path(file)));  // not ours to remove
}

TEST(TagFile, FailedWriteOnAReadOnlyMount) {
    TempDir dir;
    const fs::path folder = dir.path() / "ro";
    fs::create_directories(folder);
    const fs::path file = folder / "song.mp3";
    fs::copy_file(fixture("mp3_320.mp3"), file);
    // Binding the folder onto itself makes it a mount of its own, which can become read-only
    // without touching the file system around it. Mounting needs privileges, so a refusal skips
    // the test.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    // Unmounts on every way out, the skip below included. It is declared after dir and so
    // destroyed before it, which means the read-only mount is gone by the time dir is cleaned up.
    struct Unmount {
        const fs::path& folder;
        ~Unmount() { ::umount(folder.c_str()); }
    } unmount{folder};
    // Linux ignores the read-only flag on the call that creates a bind mount, so it takes this
    // second call.
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "read-only remounts are not allowed here";
    const std::string before = file_bytes(file);
    TagFields f;
    f.title = "X";
    auto r = write_tags(file, f);
    EXPECT_FALSE(r.has_value());
    if (!r) {
        EXPECT_EQ(r.error().kind, TagFailure::write);
    }
    EXPECT_EQ(file_bytes(file), before);
    EXPECT_FALSE(temp_files_in(folder));
}

TEST(TagFile, TempoFromTheTags) {
    TempDir dir;
    EXPECT_EQ(read_bpm(fixture("tagged.mp3")), 128.0);
    EXPECT_EQ(read_bpm(fixture("tagged.flac")), 120.5);  // " 120,5 "
    EXPECT_EQ(read_bpm(fixture("mp3_320.mp3")), std::nullopt);

    // Out of range values are passed over.
    const fs::path file = dir.path() / "fast.flac";
    testing::Run r = testing::run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                                             (fixture("flac_24_96.flac")).string(), "-c", "copy",
                                             "-metadata", "BPM=500", file.string()});
    // Without this check a failed ffmpeg run would go unnoticed, since read_bpm gives nothing for
    // a missing file too.
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(read_bpm(file), std::nullopt);
}

}  // namespace
}  // namespace kestova::library
