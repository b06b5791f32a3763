/*
 * Checks how library errors read as text, how a health check brings a track's stored missing flag
 * in line with the disk, and how missing tracks and duplicate sets are counted. The health tests
 * work on a HealthLibrary: they add rows, put files in place where a case needs them, call the
 * function under test through h.lib(), then compare its answer with the stored row or with the
 * h.hooks tally. A row and its file are set up separately, so the two can be made to disagree on
 * purpose.
 */
#include "kestova/library/health.hpp"

#include <gtest/gtest.h>

#include "health_fixture.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::HealthLibrary;
using testing::RowSpec;

TEST(LibraryErrorTest, MessagesAreTheSystemsTexts) {
    struct Case {
        LibraryError error;
        std::string text;
    };
    const Case cases[] = {
        {LibraryError::storage(storage::StorageError::not_found("7")), "task 7 not found"},
        {LibraryError::file_system("no trash"), "file system error: no trash"},
        {LibraryError::metadata("bad"), "metadata could not be read: bad"},
        {LibraryError::thumbnail("ffmpeg"), "thumbnail could not be created: ffmpeg"},
        {LibraryError::invalid_name(), "invalid name"},
        {LibraryError::tags("tags_unsupported"), "tags_unsupported"},
        {LibraryError::gone(), "the file is no longer on disk"},
        {LibraryError::cover("too large"), "cover refused: too large"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.text);
        // The error converted with to_error() must keep the same text, so a caller sees one
        // wording whichever form it receives.
        EXPECT_EQ(c.error.to_error().message(), c.text);
    }
}

TEST(HealthCheckTest, BringsTheStoredFlagInLineWithTheDisk) {
    enum class Disk { File, Gone, Folder };
    struct Case {
        const char* name;
        bool stored_missing;
        Disk disk;
        bool answer;
        int hooks;  // the hook runs only when the flag changed
    };
    const Case cases[] = {
        {"file came back", true, Disk::File, true, 1},
        {"file deleted", false, Disk::Gone, false, 1},
        {"flag already right (present)", false, Disk::File, true, 0},
        {"flag already right (missing)", true, Disk::Gone, false, 0},
        {"a folder at the path", false, Disk::Folder, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library for each case keeps h.hooks at zero before the check, so the tally can be
        // compared as an absolute number.
        HealthLibrary h;
        fs::path p = h.at("music/a.mp3");
        if (c.disk == Disk::File) h.write_file("music/a.mp3", 10);
        if (c.disk == Disk::Folder) fs::create_directories(p);
        int64_t id = h.add_row(p, {.title = "a", .size = 10});
        // The flag is put in place before the check and does not count as a hook: the cases whose
        // flag is already right expect a tally of 0.
        h.set_missing(id, c.stored_missing);

        auto r = health_check(h.lib(), id);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, c.answer);
        // The answer means "present", the stored flag "missing", so one must be the opposite of
        // the other after the check.
        EXPECT_EQ(h.row(id)->missing, !c.answer);
        EXPECT_EQ(h.hooks, c.hooks);
    }
}

TEST(HealthCheckTest, UnknownIdIsTheStorageNotFoundAndWritesNothing) {
    HealthLibrary h;
    auto r = health_check(h.lib(), 999);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "task 999 not found");
    EXPECT_EQ(h.hooks, 0);
}

TEST(HealthCountsTest, CountsStoredFlagsAndDuplicateSets) {
    HealthLibrary h;
    auto empty = health_counts(h.lib());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->missing, 0u);
    EXPECT_EQ(empty->duplicateSets, 0u);

    // A file deleted since the last check is not counted: the count reads flags, not the disk.
    h.add_row(h.at("gone.mp3"), {.title = "gone", .size = 5});
    int64_t flagged = h.add_row(h.at("flagged.mp3"), {.title = "flagged", .size = 5});
    h.set_missing(flagged, true);
    h.add_row(h.write_file("a/song.mp3", 100), {.title = "Song", .size = 100, .duration = 200.0});
    // Another folder, format and size, and a length of 201 s against 200 s, still make one set
    // with the row above. The two 5-byte rows with different titles make none.
    h.add_row(h.write_file("b/song.flac", 300), {.title = "Song", .size = 300, .duration = 201.0});

    auto counts = health_counts(h.lib());
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->missing, 1u);
    EXPECT_EQ(counts->duplicateSets, 1u);
}

}  // namespace
}  // namespace kestova::library
