// A download process killed midway and started again: the task resumes from the bytes on disk,
// and the finished file is the source, byte for byte.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/download/components.hpp"
#include "temp_folder.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace kestova::testing;

namespace {

pid_t spawn_child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KV_DOWNLOAD_CHILD));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, KV_DOWNLOAD_CHILD, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The size of the task's partial file, 0 while there is none.
uint64_t part_size(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".part") return fs::file_size(it->path(), ec);
    return 0;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(CrashResume, AKilledDownloadResumesFromItsBytesOnDiskAndFinishesIntact) {
    kestova::storage::testing::TempFolder dir;
    const fs::path downloads = dir / "downloads";
    fs::create_directories(downloads);
    constexpr uint64_t kSize = 24ull << 20;
    Resource resource;
    resource.body = pattern_bytes(0, kSize);
    resource.etag = "\"v1\"";
    HttpTestServer server([&](const SeenRequest& r) {
        auto reply = serve_resource(resource, r);
        reply.trickle_bytes = 64 * 1024;  // about 30 MiB/s: slow enough to be caught midway
        reply.trickle_delay = std::chrono::milliseconds(2);
        return reply;
    });
    const std::vector<std::string> args = {(dir / "kestova.db").string(), downloads.string(),
                                           "soak=" + server.base() + "/media/soak.bin"};

    const pid_t first = spawn_child(args);
    ASSERT_GT(first, 0);
    // Wait on the state: the partial file has grown past 4 MiB (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (part_size(downloads) < (4u << 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(part_size(downloads), 4u << 20);
    kill(first, SIGKILL);
    EXPECT_EQ(wait_exit(first), 128 + SIGKILL);
    const uint64_t kept = part_size(downloads);
    EXPECT_FALSE(fs::exists(downloads / "soak.bin")) << "no final file before the download is complete";

    EXPECT_EQ(wait_exit(spawn_child(args)), 0);
    const auto ranges = server.ranges();
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_FALSE(ranges.front().has_value());
    ASSERT_TRUE(ranges.back().has_value());
    // The second run asked for the rest only: at most what was on disk (the engine may drop an
    // unsynced tail), and a real part of it.
    const uint64_t from = std::stoull(ranges.back()->substr(ranges.back()->find('=') + 1));
    EXPECT_GT(from, 0u);
    EXPECT_LE(from, kept);
    ASSERT_TRUE(fs::exists(downloads / "soak.bin"));
    EXPECT_EQ(kestova::download::text_sha256(read_file(downloads / "soak.bin")), kestova::download::text_sha256(resource.body));
    EXPECT_EQ(part_size(downloads), 0u) << "the partial file is gone once the download finished";
    for (auto& e : fs::directory_iterator(downloads)) EXPECT_EQ(e.path().filename(), "soak.bin");
}
