/*
 * Moves real files to the trash and checks where they land, what their info records say and that a
 * failed move changes nothing. The fixture gives each test a fresh folder under /tmp and points
 * XDG_DATA_HOME into it, so the home trash is a scratch one. Tests about other file systems mount
 * a small tmpfs inside that folder and are skipped where mounting is not permitted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/trash.hpp"

namespace fs = std::filesystem;
using namespace kestova::platform;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void touch(const fs::path& p, const std::string& text = "data") { std::ofstream(p) << text; }

class Trash : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-trash-XXXXXX";
        // mkdtemp replaces the X's in place, so the template has to be a writable array, and root_
        // is taken from it only afterwards.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) saved_ = old;
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    }
    void TearDown() override {
        // Mounts go before the folder is deleted, the latest first, because a mount point cannot
        // be removed while something is mounted on it. MNT_DETACH works even if a file there is
        // still open.
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A small tmpfs under the test folder; false when mounting is not permitted here.
    bool mount_tmpfs(const fs::path& at) {
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) return false;
        // Recorded only after a successful mount, so TearDown unmounts just what was mounted.
        mounts_.push_back(at);
        return true;
    }

    fs::path root_;
    // Empty means the variable was not set, so TearDown removes it instead of setting it to an
    // empty text.
    std::optional<std::string> saved_;
    std::vector<fs::path> mounts_;
};

}  // namespace

TEST_F(Trash, HomeTrashGetsTheFileAndAValidRecord) {
    const fs::path dir = root_ / "music dir";
    fs::create_directories(dir);
    // The space, the accents and the percent sign each need escaping in the record, while the
    // trashed file keeps its plain name.
    const fs::path file = dir / "Été 100%.mp3";
    touch(file);

    auto moved = move_to_trash(file);
    ASSERT_TRUE(moved) << moved.error().message();
    const fs::path trash = root_ / "data" / "Trash";
    EXPECT_EQ(*moved, trash / "files" / "Été 100%.mp3");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(slurp(*moved), "data");
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string info = slurp(trash / "info" / "Été 100%.mp3.trashinfo");
    // regex_match has to cover the whole text, so extra lines in the record fail. The dot does not
    // match a newline, which keeps the captured path to one line.
    const std::regex shape("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, shape)) << info;
    // Escaping works on the UTF-8 bytes, so "É" becomes %C3%89, and a literal "%" becomes %25.
    // Slashes stay as they are.
    EXPECT_EQ(m[1].str(), root_.string() + "/music%20dir/%C3%89t%C3%A9%20100%25.mp3");
}

TEST_F(Trash, SameNameTwiceGetsACounter) {
    struct Case {
        const char* name;
        // The counter goes before the extension. A name without one, or whose only dot is the
        // leading one, gets it at the end.
        const char* second;
    } cases[] = {{"clip.mp4", "clip.2.mp4"}, {"README", "README.2"}, {".hidden", ".hidden.2"}};
    for (const auto& c : cases) {
        for (const char* sub : {"a", "b"}) {
            fs::create_directories(root_ / sub);
            // The folder's name is the content, which later tells the two files of the same name
            // apart.
            touch(root_ / sub / c.name, sub);
        }
        auto first = move_to_trash(root_ / "a" / c.name);
        auto second = move_to_trash(root_ / "b" / c.name);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_EQ(second->filename(), c.second);
        EXPECT_EQ(slurp(*first), "a");
        EXPECT_EQ(slurp(*second), "b");
        EXPECT_TRUE(fs::exists(root_ / "data/Trash/info" / (std::string(c.second) + ".trashinfo")));
    }
}

TEST_F(Trash, FileOnAnotherMountGoesToThatMountsTrash) {
    const fs::path mnt = root_ / "mnt";
    if (!mount_tmpfs(mnt)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    fs::create_directories(mnt / "sub");
    touch(mnt / "sub" / "song.flac");

    auto moved = move_to_trash(mnt / "sub" / "song.flac");
    ASSERT_TRUE(moved) << moved.error().message();
    const fs::path trash = mnt / (".Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(*moved, trash / "files" / "song.flac");
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    // Records of a mount's trash hold the path relative to the mount's top.
    EXPECT_NE(slurp(trash / "info" / "song.flac.trashinfo").find("\nPath=sub/song.flac\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "data" / "Trash" / "files" / "song.flac"));

    // A sticky shared .Trash folder takes precedence and gets a per-user folder.
    fs::create_directory(mnt / ".Trash");
    ::chmod((mnt / ".Trash").c_str(), 01777);
    // The .Trash-<uid> folder from the first move still exists, so landing in .Trash shows that
    // the shared folder is preferred, not just used as a fallback.
    touch(mnt / "other.mp3");
    auto shared = move_to_trash(mnt / "other.mp3");
    ASSERT_TRUE(shared) << shared.error().message();
    EXPECT_EQ(*shared, mnt / ".Trash" / std::to_string(::getuid()) / "files" / "other.mp3");
}

TEST_F(Trash, FailureLeavesTheFileInPlace) {
    // A read-only mount has no trash to offer, and the home trash is on another file system.
    const fs::path mnt = root_ / "ro";
    if (!mount_tmpfs(mnt)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    // Written before the remount, since nothing can be created on the mount afterwards.
    touch(mnt / "keep.mp4");
    ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    auto moved = move_to_trash(mnt / "keep.mp4");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(),
              "could not move " + (mnt / "keep.mp4").string() + " to the trash: no trash folder on its file system can take it");
    EXPECT_EQ(slurp(mnt / "keep.mp4"), "data");
    // The home trash must not hold a copy either: the move fails as a whole instead of copying
    // across file systems.
    EXPECT_FALSE(fs::exists(root_ / "data" / "Trash" / "files" / "keep.mp4"));

    auto missing = move_to_trash(root_ / "absent.mp3");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos);
}
