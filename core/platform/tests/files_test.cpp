#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/disk.hpp"
#include "kestova/platform/files.hpp"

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
        fs::remove_all(root_);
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

TEST_F(Files, OnlyARegularFileWithOneNameIsReadAndOnlyUpToItsBound) {
    const auto plain = write("plan.txt", "folder=/home\n");
    fs::create_symlink(plain, root_ / "link.txt");
    ASSERT_EQ(::link(write("twice.txt", "x").c_str(), (root_ / "twice-2.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((root_ / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "zero.txt");

    EXPECT_EQ(read_regular_file(plain, 64).value(), "folder=/home\n");
    EXPECT_EQ(read_regular_file(plain, 4).error(), std::errc::file_too_large);
    EXPECT_EQ(read_regular_file(root_ / "link.txt", 64).error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_regular_file(root_ / "zero.txt", 64).error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_regular_file(root_ / "twice.txt", 64).error(), std::errc::too_many_links);
    EXPECT_EQ(read_regular_file(root_ / "fifo.txt", 64).error(), std::errc::invalid_argument);  // no wait
    EXPECT_EQ(read_regular_file(root_ / "missing.txt", 64).error(), std::errc::no_such_file_or_directory);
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

}  // namespace
