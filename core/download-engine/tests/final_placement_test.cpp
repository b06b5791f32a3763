/*
 * Checks the move of a finished download to its final name: a taken name gets a counter, existing
 * files are never replaced, and a failed move leaves the source where it was. The fixture gives
 * each test a private folder with a "dest" inside, and different contents for old and new files
 * show which one survived. One test mounts a small second file system to force a copy instead of a
 * rename.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/file_names.hpp"
#include "kestova/download/final_placement.hpp"

namespace fs = std::filesystem;
using namespace kestova::download;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-place-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "dest");
    }
    void TearDown() override {
        // The mount has to go before the folder is removed, since a mount point in use can't be
        // deleted. This also runs when a test stops halfway at a failed assertion.
        if (mounted_) ::umount2((root_ / "other").c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path partial(const std::string& text = "new") {
        const fs::path p = root_ / "task.part";
        std::ofstream(p) << text;
        return p;
    }
    // The content differs from the "new" that partial() writes, so an overwritten file is noticed.
    void occupy(const std::string& name) { std::ofstream(root_ / "dest" / name) << "old"; }

    fs::path root_;
    bool mounted_ = false;
};

}  // namespace

TEST_F(Placement, TakenNamesGetTheFirstFreeCounter) {
    const std::string long_stem = repeat("\xC3\xA9", 88);  // 176 bytes
    // The counter goes before the last extension, and a leading dot starts no extension. It also
    // uses up room: a 176-byte stem with ".mp4" fills 180 bytes, so the 4 bytes of " (1)" shorten
    // the stem to 172.
    struct Case {
        std::string name;
        std::vector<std::string> existing;
        std::string final_name;
    } cases[] = {
        {"clip.mp4", {}, "clip.mp4"},
        {"clip.mp4", {"clip.mp4", "clip (1).mp4"}, "clip (2).mp4"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
        {".profile", {".profile"}, ".profile (1)"},
        {"README", {"README"}, "README (1)"},
        {"Clip.mp4", {"clip.mp4"}, "Clip.mp4"},  // this file system tells the cases apart
        {repeat("a", 176) + ".mp4", {repeat("a", 176) + ".mp4"}, repeat("a", 172) + " (1).mp4"},
        // Two-byte letters: the cut moves back to a character start (171 bytes → 170).
        {long_stem + ".mp4", {long_stem + ".mp4"}, repeat("\xC3\xA9", 86) + " (1).mp4"},
    };
    for (auto& c : cases) {
        fs::remove_all(root_ / "dest");
        fs::create_directories(root_ / "dest");
        for (const auto& e : c.existing) occupy(e);
        auto moved = move_to_final_name(partial(), root_ / "dest", c.name);
        ASSERT_TRUE(moved) << c.name << ": " << moved.error().message();
        EXPECT_EQ(*moved, root_ / "dest" / c.final_name);
        EXPECT_LE(moved->filename().string().size(), kMaxNameBytes);
        EXPECT_EQ(slurp(*moved), "new");
        EXPECT_FALSE(fs::exists(root_ / "task.part"));
        for (const auto& e : c.existing) EXPECT_EQ(slurp(root_ / "dest" / e), "old") << e;
    }
}

TEST_F(Placement, CounterTenCutsOneByteMoreAndFoldersCountAsTaken) {
    const std::string stem = repeat("a", 176);
    occupy(stem + ".mp4");
    for (int n = 1; n <= 9; ++n) occupy(repeat("a", 172) + " (" + std::to_string(n) + ").mp4");
    // " (10)" takes 5 bytes, so the stem is now cut to 171. The folder holds that name and the
    // move goes on to 11.
    fs::create_directory(root_ / "dest" / (repeat("a", 171) + " (10).mp4"));  // a folder, not a file
    auto moved = move_to_final_name(partial(), root_ / "dest", stem + ".mp4");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(moved->filename(), repeat("a", 171) + " (11).mp4");
}

TEST_F(Placement, FailuresLeaveTheSourceInPlace) {
    auto missing_dir = move_to_final_name(partial(), root_ / "absent", "clip.mp4");
    ASSERT_FALSE(missing_dir);
    EXPECT_EQ(missing_dir.error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(slurp(root_ / "task.part"), "new");

    // Every counter taken.
    fs::create_directory(root_ / "dest" / "x");
    // Together with the folder "x" this takes the plain name and every counter up to the limit, so
    // the search must give up with an error.
    for (int n = 1; n <= kMaxNameCounter; ++n) std::ofstream(root_ / "dest" / ("x (" + std::to_string(n) + ")"));
    auto crowded = move_to_final_name(partial(), root_ / "dest", "x");
    ASSERT_FALSE(crowded);
    EXPECT_EQ(crowded.error(), NamingError::TooManyDuplicates);
    EXPECT_EQ(crowded.error().message(), "too many files with the same name");
    EXPECT_EQ(slurp(root_ / "task.part"), "new");
}

TEST(NameIsTaken, TakenListComparesExactly) {
    // The folder does not exist, so the answer rests on the list of taken names alone.
    const fs::path nowhere = "/nonexistent-kv-dir";
    EXPECT_TRUE(name_is_taken({"Clip.mp4"}, nowhere, "Clip.mp4"));
    EXPECT_FALSE(name_is_taken({"Clip.mp4"}, nowhere, "clip.mp4"));
    EXPECT_FALSE(name_is_taken({}, nowhere, "clip.mp4"));  // unreadable metadata counts as free
}

TEST_F(Placement, CrossDeviceMoveCopiesFlushesAndNeverReplaces) {
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    // A rename can't cross file systems, so this mount makes the move copy. Mounting needs
    // privileges; without them the test is skipped.
    if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "mount not permitted";
    // Set after the mount succeeded, so TearDown() unmounts nothing that was never mounted.
    mounted_ = true;
    std::ofstream(other / "clip.mp4") << "old";
    const fs::path source = partial(repeat("0123456789", 10000));
    ::chmod(source.c_str(), 0640);

    auto moved = move_to_final_name(source, other, "clip.mp4");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, other / "clip (1).mp4");
    EXPECT_EQ(slurp(*moved), repeat("0123456789", 10000));
    EXPECT_EQ(slurp(other / "clip.mp4"), "old");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::status(*moved).permissions(), fs::perms(0640));
    // Nothing temporary is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(other)) ++entries;
    // The old "clip.mp4" and the new "clip (1).mp4".
    EXPECT_EQ(entries, 2);

    // A full disk: the copy fails, the source stays, no partial copy remains.
    const fs::path big = root_ / "big.part";
    // 5 MiB can't fit into the 4 MiB file system, so the copy breaks off partway.
    std::ofstream(big) << repeat("x", 5 << 20);
    auto full = move_to_final_name(big, other, "big.mp4");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), std::errc::no_space_on_device);
    EXPECT_EQ(fs::file_size(big), std::uintmax_t(5 << 20));
    entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(other)) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FinalFileName, TakesTheProducedExtension) {
    // The produced file's extension replaces the name's own, in lower case. It is ignored when it
    // is empty, nine letters long or the whole file name, as in ".webm"; the name then stays as it
    // was.
    struct Case {
        const char* name;
        const char* produced;
        const char* result;
    } cases[] = {
        {"Song title.mp4", "/x/media.webm", "Song title.webm"},
        {"Song title.mp4", "/x/media.M4A", "Song title.m4a"},
        {"Song title.mp4", "/x/media", "Song title.mp4"},
        {"Song title.mp4", "/x/media.abcdefghi", "Song title.mp4"},
        {"Song title.mp4", "/x/.webm", "Song title.mp4"},
        {"Song title.mp4", "/x/media.", "Song title.mp4"},
        {"Song title", "/x/media.opus", "Song title.opus"},
        {"", "/x/media.opus", "download.opus"},
    };
    for (const auto& c : cases) EXPECT_EQ(final_file_name(c.name, c.produced), c.result) << c.produced;
}
