/*
 * Checks how spoken audio in a library is sorted into audiobooks, podcasts and courses, and how
 * its files are put together into programs. The first tests take the rules one at a time as plain
 * function calls: the kind from genre and path, the program's name, and the number-aware
 * comparison of names. The later ones write rows into a temporary library and read them back as
 * one program, as the whole catalogue, or as the place of a single row in its program. These
 * depend on the same rules, so a change to classification or naming shows in both halves.
 */
#include <kestova/library/focus_catalogue.hpp>
#include <kestova/library/status.hpp>

#include <gtest/gtest.h>

#include "catalogue_rows.hpp"

namespace kestova::library {
namespace {

using api::FocusKind;
using storage::MediaKind;
using testing::Row;
using testing::TempLibrary;
using K = std::optional<FocusKind>;
using S = std::optional<std::string>;

// The focus folders are process-wide: each test that sets them clears them again.
struct FocusFolders {
    // Tied to scope, so the folders are cleared even when a fatal check leaves the test early.
    explicit FocusFolders(std::vector<std::string> folders) { set_focus_folders(folders); }
    ~FocusFolders() { set_focus_folders({}); }
};

// A genre that names a kind wins over the path, as the podcast inside /srv/Math shows. When it
// names none, folder names, the .m4b extension and the focus folders can still decide. Words and
// folder names are compared whole, without regard to case, and an underscore in a folder name
// passes for a space.
TEST(FocusCatalogue, Classification) {
    FocusFolders folders({"/srv/Math"});
    struct Case {
        S genre;
        const char* path;
        K kind;
    } cases[] = {
        {"Audiobook", "/m/a.mp3", FocusKind::audiobook},
        {"Podcast Science", "/m/a.mp3", FocusKind::podcast},
        {"Computer Courses", "/m/a.mp3", FocusKind::course},
        {"cours", "/m/a.mp3", FocusKind::course},
        {"Coursework", "/m/a.mp3", K{}},                       // no whole word matches
        {"Coursework", "/m/Podcasts/a.mp3", FocusKind::podcast},  // then the path decides
        {"Coursework", "/m/book.M4B", FocusKind::audiobook},      // then the extension
        {"Livre audio, podcast", "/m/a.mp3", FocusKind::audiobook},  // audiobook words first
        {"HÖRBÜCHER", "/m/a.mp3", FocusKind::audiobook},
        {"  ", "/m/Tutorials/a.mp3", FocusKind::course},        // a blank genre is no genre
        {S{}, "/Music/Podcasts/My Show/ep1.mp3", FocusKind::podcast},
        {S{}, "/m/Livres_Audio/Livre/1.mp3", FocusKind::audiobook},
        {S{}, "/m/Conférences/x.mp3", FocusKind::course},
        {S{}, "/m/Podcasting/x.mp3", K{}},                      // names compare whole
        {S{}, "/m/books/book.m4b", FocusKind::audiobook},
        {S{}, "/srv/Math/Algebra/1.mp3", FocusKind::course},  // inside a focus folder
        {"podcast", "/srv/Math/Algebra/1.mp3", FocusKind::podcast},
        {S{}, "/srv/Mathematics/1.mp3", K{}},               // components, not text prefixes
        {"Rock", "/m/Rock/song.mp3", K{}},
    };
    // The genre is printed as "-" when it is absent, to tell apart cases that share a path.
    for (const auto& c : cases) EXPECT_EQ(classify_focus_kind(c.genre, c.path), c.kind) << c.path << " " << c.genre.value_or("-");

    // Clearing early shows that the course kind of this path came from the focus folder alone. The
    // second clearing by the destructor changes nothing.
    set_focus_folders({});
    EXPECT_EQ(classify_focus_kind(S{}, "/srv/Math/Algebra/1.mp3"), K{});
}

// The album comes first, trimmed, and a blank one counts as none. Next comes the parent folder,
// unless it is merely a general one such as Podcasts or Audiobooks. After that a podcast takes its
// artist, and the title is the last resort.
TEST(FocusCatalogue, ProgramName) {
    struct Case {
        FocusKind kind;
        S album, artist;
        const char* path;
        const char* title;
        const char* program;
    } cases[] = {
        {FocusKind::audiobook, " Dune ", "Herbert", "/b/Dune Audio/01.mp3", "Ch 1", "Dune"},
        {FocusKind::podcast, S{}, "Host", "/m/Podcasts/My Show/ep.mp3", "Ep", "My Show"},
        {FocusKind::podcast, S{}, " Host ", "/m/Podcasts/ep.mp3", "Ep", "Host"},
        {FocusKind::podcast, S{}, S{}, "/m/Podcasts/ep.mp3", "Ep 1", "Ep 1"},
        {FocusKind::course, "  ", "Teacher", "/m/Audiobooks/x.mp3", "Lesson", "Lesson"},  // artist only for podcasts
    };
    for (const auto& c : cases) EXPECT_EQ(focus_program_name(c.kind, c.album, c.artist, c.path, c.title), c.program) << c.path;
}

// Runs of digits compare as numbers, so 2 comes before 10, and leading zeros do not count. "part
// 1b" and "part 01a" tie on the number and are decided by b against a; "10" beats "9z" because 10
// is greater than 9.
TEST(FocusCatalogue, NaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2.mp3", "10.mp3", -1}, {"chapter 007.mp3", "chapter 7.mp3", 0}, {"part 1b", "part 01a", 1},
        {"a", "ab", -1},         {"é", "z", 1},                           {"10", "9z", 1},
    };
    for (const auto& c : cases) {
        const int got = natural_compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only its sign matters and not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// No part has an album tag, so the program name Dune comes from the folder. Rows without a disc
// number come before disc 2, and within a disc the tracks with a number come before those without.
TEST(FocusCatalogue, PartsOfOneBookInListeningOrder) {
    TempLibrary lib;
    // Inserted newest first is not the listening order: disc, then track (numbered first), then name.
    struct Part {
        const char* file;
        std::optional<uint32_t> disc, track;
    } parts[] = {
        {"10.mp3", {}, {}},  {"2.mp3", {}, {}},       {"1.mp3", {}, {}},          {"chapter 7.mp3", {}, {}},
        {"chapter 007.mp3", {}, {}}, {"z.mp3", {}, 1}, {"d2.mp3", 2, {}},          {"d2t1.mp3", 2, 1},
    };
    int64_t added = 100;
    for (const Part& p : parts) {
        Row r;
        r.path = lib.at(std::string("Books/Dune/") + p.file);
        r.title = p.file;
        r.genre = "Audiobook";
        r.disc = p.disc;
        r.track = p.track;
        r.duration = 60;
        // Gives "chapter 7" the value 97 and "chapter 007" the value 96. This difference settles
        // their order, as their names compare equal.
        r.added = added--;  // the first inserted is the newest
        lib.add(r);
    }
    // The lookup ignores case, while the parts still carry the name as the folder spells it.
    auto items = focus_program(lib.c(), "DUNE");
    ASSERT_TRUE(items) << items.error().message();
    std::vector<std::string> order;
    for (const auto& i : *items) order.push_back(i.item.title);
    // "chapter 7" was met before "chapter 007" (newer) and they compare equal by name.
    EXPECT_EQ(order, (std::vector<std::string>{"z.mp3", "1.mp3", "2.mp3", "10.mp3", "chapter 7.mp3",
                                               "chapter 007.mp3", "d2t1.mp3", "d2.mp3"}));
    // Part numbers start at 1, so index 2, which is "2.mp3", is part 3 of 8.
    ASSERT_EQ(items->size(), 8u);
    EXPECT_EQ((*items)[2].partNumber, 3u);
    EXPECT_EQ((*items)[2].partCount, 8u);
    EXPECT_EQ((*items)[2].program, "Dune");
    EXPECT_EQ((*items)[2].kind, FocusKind::audiobook);

    // An unknown program is an empty list and not an error.
    auto spaced = focus_program(lib.c(), " Dune");
    ASSERT_TRUE(spaced);
    EXPECT_TRUE(spaced->empty());  // the name is not trimmed
}

TEST(FocusCatalogue, LibraryGroupsProgramsAndCountsThem) {
    TempLibrary lib;
    // The title is the relative path. The thumbnail is only a path stored in the row, enough to
    // see which part supplies the cover.
    auto add = [&](std::string path, S genre, S album, S artist, int64_t added, std::optional<double> secs,
                   MediaKind kind = MediaKind::Audio) {
        Row r;
        r.path = lib.at(path);
        r.title = path;
        r.genre = std::move(genre);
        r.album = std::move(album);
        r.artist = std::move(artist);
        r.added = added;
        r.duration = secs;
        r.kind = kind;
        r.thumbnail = lib.at(path + ".jpg");
        return lib.add(r);
    };
    // Album tags that differ in case form one program named like the newest row.
    add("p/a.mp3", "Podcast", "tech talk", "Host", 10, 100);
    add("p/b.mp3", "Podcast", "Tech Talk", S{}, 20, 50);
    // Has no genre and no album: the extension makes it an audiobook and its folder names the
    // program "b".
    add("b/book.m4b", S{}, S{}, "Author", 5, std::nullopt);
    add("Courses/Algebra/1.mp3", S{}, S{}, S{}, 7, 30);
    add("music/song.mp3", "Rock", "Album", "Band", 8, 200);
    add("Podcasts/clip.mp4", S{}, S{}, S{}, 9, 10, MediaKind::Video);  // videos are never focus parts
    // Its folder would make it a podcast program named Gone; the missing mark must keep it out of
    // both names and counts.
    Row gone;
    gone.path = lib.at("Podcasts/Gone/x.mp3");
    gone.title = "gone";
    gone.missing = true;
    lib.add(gone);

    auto got = focus_library(lib.c());
    ASSERT_TRUE(got) << got.error().message();
    std::vector<std::string> names;
    for (const auto& p : got->programs) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Algebra", "b", "Tech Talk"}));  // by lower-cased name
    EXPECT_EQ(got->podcasts, 1u);
    EXPECT_EQ(got->courses, 1u);
    EXPECT_EQ(got->audiobooks, 1u);
    // 100 + 50 for the podcast, 30 for the course and 0 for the book of unknown length. The song's
    // 200 s and the video's 10 s are left out.
    EXPECT_DOUBLE_EQ(got->totalDuration, 180.0);

    // The fields come from different parts: the name and the last-added value from b.mp3, the
    // newer one, but the cover from a.mp3, the first in listening order.
    const api::FocusProgram& talk = got->programs[2];
    EXPECT_EQ(talk.kind, FocusKind::podcast);
    EXPECT_EQ(talk.partCount, 2u);
    EXPECT_EQ(talk.author, "Host");  // the first part in order with an artist
    EXPECT_EQ(talk.cover, lib.at("p/a.mp3.jpg"));
    EXPECT_EQ(talk.lastAdded, 20);
    EXPECT_DOUBLE_EQ(talk.totalDuration, 150.0);
    EXPECT_DOUBLE_EQ(got->programs[1].totalDuration, 0.0);  // unknown durations add nothing
}

// The three parts differ only in path and title, so the album joins them into one course and the
// file name decides the place of each.
TEST(FocusCatalogue, EntryPlacesOneRow) {
    TempLibrary lib;
    Row part;
    part.genre = "Lecture";
    part.album = "Physics";
    std::vector<int64_t> ids;
    for (int i = 1; i <= 3; ++i) {
        part.path = lib.at("c/" + std::to_string(i) + ".mp3");
        part.title = std::to_string(i);
        ids.push_back(lib.add(part));
    }
    const int64_t second = ids[1];
    Row song{lib.at("m/song.mp3"), "Song"};
    const int64_t song_id = lib.add(song);
    Row video{lib.at("Podcasts/v.mkv"), "Video", MediaKind::Video};
    const int64_t video_id = lib.add(video);
    // Reuses the same row with its album and genre, so only the missing mark separates it from the
    // other three. The part count below must stay at 3.
    part.path = lib.at("c/4.mp3");
    part.missing = true;
    const int64_t missing_id = lib.add(part);

    auto entry = focus_entry(lib.c(), second);
    ASSERT_TRUE(entry) << entry.error().message();
    // The call can succeed and still hold no entry, so the inner value needs its own check before
    // it is read.
    ASSERT_TRUE(*entry);
    EXPECT_EQ((*entry)->item.id, second);
    EXPECT_EQ((*entry)->partNumber, 2u);
    EXPECT_EQ((*entry)->partCount, 3u);
    EXPECT_EQ((*entry)->program, "Physics");
    EXPECT_EQ((*entry)->kind, FocusKind::course);

    // A song of no focus kind, a video, a missing part and an id that no row has: each is a
    // successful call with an empty answer, not a failure.
    for (int64_t none : {song_id, video_id, missing_id, int64_t{9999}}) {
        auto e = focus_entry(lib.c(), none);
        ASSERT_TRUE(e) << e.error().message();
        EXPECT_FALSE(*e) << none;
    }
}

TEST(FocusCatalogue, DatabaseFailureFailsTheCall) {
    TempLibrary lib;
    Row r{lib.at("Podcasts/a.mp3"), "A"};
    const int64_t id = lib.add(r);
    // A text where a year belongs cannot be read as a row.
    ASSERT_TRUE(lib.c().execute("UPDATE media SET year = 'soon' WHERE id = ?1", id));
    // One unreadable row fails the whole listing; it is not skipped in silence.
    EXPECT_FALSE(focus_library(lib.c()));
    EXPECT_FALSE(focus_entry(lib.c(), id));
}

}  // namespace
}  // namespace kestova::library
