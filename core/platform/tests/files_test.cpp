#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <csignal>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kestova/platform/disk.hpp"
#include "kestova/platform/files.hpp"
#include "kestova/platform/made_files.hpp"

namespace fs = std::filesystem;
using namespace kestova::platform;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        simulate_file_system_without_no_replace(0, 0);
        set_made_files_step_hook({});
        fs::remove_all(root_);
    }
    std::set<std::string> listing(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name) << text;
        return root_ / name;
    }
    fs::path root_;
};

// Every kind of file system: one with no-replace renames, one that refuses them (NFS), one that
// refuses hard links as well (FAT-like FUSE mounts).
TEST_F(Files, AMoveNeverReplacesAndAlwaysArrivesWhereTheFileSystemAllowsIt) {
    struct Case {
        const char* name;
        int rename_errno;
        int link_errno;
    } cases[] = {{"native", 0, 0}, {"nfs", EINVAL, 0}, {"fuse", ENOTSUP, 0}, {"fat", EINVAL, EPERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulate_file_system_without_no_replace(c.rename_errno, c.link_errno);
        const auto from = write(std::string(c.name) + ".part", "picture");
        const auto to = root_ / (std::string(c.name) + ".mp4");
        EXPECT_FALSE(move_file_no_replace(from, to));
        EXPECT_EQ(slurp(to), "picture");
        EXPECT_FALSE(fs::exists(from));

        const auto second = write(std::string(c.name) + "-2.part", "other");
        EXPECT_EQ(move_file_no_replace(second, to), std::errc::file_exists);
        EXPECT_EQ(slurp(to), "picture");
        EXPECT_EQ(slurp(second), "other");
    }
}

TEST_F(Files, AMoveOntoALinkLeavesTheLinkAndItsTargetAlone) {
    const auto outside = write("outside.txt", "keep");
    for (const int rename_errno : {0, EINVAL}) {
        simulate_file_system_without_no_replace(rename_errno, rename_errno ? EPERM : 0);
        const auto to = root_ / ("linked" + std::to_string(rename_errno));
        fs::create_symlink(outside, to);
        const auto from = write("from.part", "new");
        EXPECT_EQ(move_file_no_replace(from, to), std::errc::file_exists);
        EXPECT_EQ(slurp(outside), "keep");
        EXPECT_TRUE(fs::is_symlink(to));
    }
}

// A file with other names (a backup's hard links) is read like any other; only a caller that
// changes the file through the descriptor refuses it.
TEST_F(Files, OnlyARegularFileIsReadAndOnlyUpToItsBound) {
    const auto plain = write("plan.txt", "folder=/home\n");
    fs::create_symlink(plain, root_ / "link.txt");
    ASSERT_EQ(::link(write("twice.txt", "x").c_str(), (root_ / "twice-2.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((root_ / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "zero.txt");

    EXPECT_EQ(read_regular_file(plain, 64).value(), "folder=/home\n");
    EXPECT_EQ(read_regular_file(plain, 4).error(), std::errc::file_too_large);
    EXPECT_EQ(read_regular_file(root_ / "link.txt", 64).error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_regular_file(root_ / "zero.txt", 64).error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_regular_file(root_ / "twice.txt", 64).value(), "x");
    EXPECT_EQ(read_regular_file(root_ / "fifo.txt", 64).error(), std::errc::invalid_argument);  // no wait
    EXPECT_EQ(read_regular_file(root_ / "missing.txt", 64).error(), std::errc::no_such_file_or_directory);

    struct Case {
        const char* name;
        OtherNames other_names;
        std::errc refused;  // std::errc{}: opened
    } cases[] = {
        {"plan.txt", OtherNames::refused, {}},
        {"twice.txt", OtherNames::accepted, {}},
        {"twice.txt", OtherNames::refused, std::errc::too_many_links},
        {"link.txt", OtherNames::accepted, std::errc::too_many_symbolic_link_levels},
        {"fifo.txt", OtherNames::accepted, std::errc::invalid_argument},
        {"fifo.txt", OtherNames::refused, std::errc::invalid_argument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.other_names == OtherNames::refused ? " refused" : " accepted"));
        auto fd = open_regular_file(root_ / c.name, c.other_names);
        if (c.refused != std::errc{}) {
            EXPECT_EQ(fd.error(), c.refused);
            continue;
        }
        ASSERT_TRUE(fd) << fd.error().message();
        EXPECT_EQ(::fcntl(*fd, F_GETFL) & O_NONBLOCK, 0);  // blocking again
        EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(*fd);
    }
}

TEST_F(Files, AnExclusiveFileIsNeverMadeThroughALinkNorOverAFile) {
    const auto outside = write("outside.txt", "keep");
    fs::create_symlink(outside, root_ / "link");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    EXPECT_EQ(create_exclusive_file(root_ / "link").error(), std::errc::file_exists);
    EXPECT_EQ(create_exclusive_file(root_ / "dangling").error(), std::errc::file_exists);
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    EXPECT_EQ(create_exclusive_file(outside).error(), std::errc::file_exists);
    EXPECT_EQ(slurp(outside), "keep");
    auto fd = create_exclusive_file(root_ / "fresh", 0600);
    ASSERT_TRUE(fd);
    ::close(*fd);
    struct stat st {};
    ASSERT_EQ(::stat((root_ / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The one whole-file write: the target holds the bytes, nothing else is left, the mode follows
// the umask, and a link at the target is replaced, never followed.
TEST_F(Files, AWholeFileWriteReplacesTheTargetAndLeavesNothingElse) {
    const fs::path folder = root_ / "write";
    fs::create_directories(folder);
    const auto outside = write("outside.txt", "keep");
    fs::create_symlink(outside, folder / "linked.txt");
    const mode_t before = ::umask(027);
    const auto plain = write_file_atomically(folder / "plain.txt", "bytes");
    const auto linked = write_file_atomically(folder / "linked.txt", "new", 0600);
    ::umask(before);
    ASSERT_TRUE(plain) << plain.error().text();
    ASSERT_TRUE(linked) << linked.error().text();
    EXPECT_EQ(slurp(folder / "plain.txt"), "bytes");
    EXPECT_EQ(fs::status(folder / "plain.txt").permissions(), static_cast<fs::perms>(0640));
    EXPECT_FALSE(fs::is_symlink(folder / "linked.txt"));
    EXPECT_EQ(slurp(folder / "linked.txt"), "new");
    EXPECT_EQ(fs::status(folder / "linked.txt").permissions(), static_cast<fs::perms>(0600));
    EXPECT_EQ(slurp(outside), "keep");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"linked.txt", "plain.txt"}));
    // A target that cannot be replaced (a folder) fails with the system's text and leaves no temporary.
    fs::create_directories(folder / "busy" / "inside");
    const auto busy = write_file_atomically(folder / "busy", "x");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().text(), "Is a directory");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"busy", "linked.txt", "plain.txt"}));
}

// A move on a file system without no-replace renames or hard links, killed for real after it
// claimed the name and before the rename: the claim is noted, and the next start removes it and
// nothing else, so that the name is free again (no " (1)" for the next result). A backup of the
// app's data made since (`cp -al`: every note has a second name) changes nothing.
TEST_F(Files, AClaimLeftByAKillIsRemovedByTheNextStart) {
    for (const bool backed_up : {false, true}) {
        SCOPED_TRACE(backed_up ? "notes hard-linked by a backup" : "notes as written");
        const fs::path case_root = root_ / (backed_up ? "backed-up" : "plain");
        const fs::path notes = case_root / "notes";
        const fs::path folder = case_root / "Videos";
        fs::create_directories(folder);
        const auto from = folder / ".rec.part";
        std::ofstream(from) << "recording";
        std::ofstream(folder / "empty.mp4");  // a person's empty file
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            set_made_files_folder(notes);
            simulate_file_system_without_no_replace(EINVAL, EPERM);
            set_made_files_step_hook([](std::string_view step) {
                if (step == "claimed") ::kill(::getpid(), SIGKILL);
            });
            (void)move_file_no_replace(from, folder / "rec.mp4");
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_EQ(listing(folder), (std::set<std::string>{".rec.part", "empty.mp4", "rec.mp4"}));
        EXPECT_EQ(fs::file_size(folder / "rec.mp4"), 0u);
        if (backed_up) {
            const fs::path backup = case_root / "backup";
            fs::create_directories(backup);
            for (const auto& name : listing(notes))
                ASSERT_EQ(::link((notes / name).c_str(), (backup / name).c_str()), 0) << name;
        }

        EXPECT_EQ(clean_made_files(notes), 1u);
        EXPECT_TRUE(fs::is_empty(notes));
        EXPECT_EQ(listing(folder), (std::set<std::string>{".rec.part", "empty.mp4"}));
        simulate_file_system_without_no_replace(EINVAL, EPERM);
        EXPECT_FALSE(move_file_no_replace(from, folder / "rec.mp4"));
        EXPECT_EQ(slurp(folder / "rec.mp4"), "recording");
        simulate_file_system_without_no_replace(0, 0);
    }
}

// A file the person saves at the claimed name between the claim and the rename (an editor's
// save by rename, or a write into the empty file) is never replaced: the move answers EEXIST and
// both files are whole.
TEST_F(Files, AFileSavedAtTheClaimedNameIsNeverReplaced) {
    struct Case {
        const char* name;
        void (*save)(const fs::path& at);
    } cases[] = {
        {"rename over the claim", [](const fs::path& at) {
             std::ofstream(at.string() + ".saving") << "the person's";
             fs::rename(at.string() + ".saving", at);
         }},
        {"write into the claim", [](const fs::path& at) { std::ofstream(at) << "the person's"; }},
    };
    simulate_file_system_without_no_replace(EINVAL, EPERM);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto to = root_ / "song.mp3";
        fs::remove(to);
        const auto from = write(".song.part", "the result");
        set_made_files_step_hook([&](std::string_view step) {
            if (step == "claimed") c.save(to);
        });
        EXPECT_EQ(move_file_no_replace(from, to), std::errc::file_exists);
        EXPECT_EQ(slurp(to), "the person's");
        EXPECT_EQ(slurp(from), "the result");
    }
}

// The start removes only what a note names with its identity: a note without one (a kill before
// the identity was written), a file under a noted name that is another file, a claim that is no
// longer empty, a link: all stay. A noted partial file goes whatever its size.
TEST_F(Files, TheStartRemovesOnlyWhatANoteProvesTheAppMade) {
    const fs::path notes = root_ / "notes";
    const fs::path folder = root_ / "Pictures";
    fs::create_directories(folder);
    auto identity = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        set_made_files_folder(notes);
        auto make = [&](const char* name, MadeKind kind, const char* text, bool noted) {
            auto* note = new MadeFileNote(folder / name, kind);  // never forgotten: the process "dies"
            std::ofstream(folder / name) << text;
            if (noted) note->made(identity(folder / name).first, identity(folder / name).second);
        };
        make("claim.mp4", MadeKind::claim, "", true);             // goes
        make("partial.jpg", MadeKind::partial, "half a pic", true);  // goes
        make("unnoted.mp4", MadeKind::claim, "", false);          // stays: nothing tells it
        make("written.mp4", MadeKind::claim, "", true);           // stays once written into
        make("replaced.mp4", MadeKind::claim, "", true);          // stays once replaced
        make("linked.jpg", MadeKind::partial, "x", true);         // stays once a link stands there
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ofstream(folder / "written.mp4") << "the person's";
    std::ofstream(folder / "replaced.saving");
    fs::rename(folder / "replaced.saving", folder / "replaced.mp4");
    fs::remove(folder / "linked.jpg");
    fs::create_symlink(folder / "written.mp4", folder / "linked.jpg");
    std::ofstream(notes / "77-1") << "garbage";

    EXPECT_EQ(clean_made_files(notes), 7u);
    EXPECT_TRUE(fs::is_empty(notes));
    EXPECT_EQ(listing(folder), (std::set<std::string>{"linked.jpg", "replaced.mp4", "unnoted.mp4", "written.mp4"}));
    EXPECT_EQ(slurp(folder / "written.mp4"), "the person's");
}

}  // namespace
