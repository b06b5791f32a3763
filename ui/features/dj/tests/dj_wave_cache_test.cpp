// The wave cache's files: written and read back, corrupt or oversized files, the folder, trimming
// by modification time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

#include "kestova/dj/dj_wave_cache.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace kestova::dj {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(DjWaveCache, WritesAtomicallyAndReadsBack) {
    TempFolder dir;
    const fs::path path = djWavePath(dir.path() / "a" / "b", 42);
    EXPECT_EQ(path.filename(), "42.kvdw");
    EXPECT_FALSE(readWaveFile(path));
    DjWave w;
    w.amplitude = {1, 2, 3};
    w.treble = {0, 1, 2};
    w.beats = {20, 40};
    writeWaveFile(path, w);
    EXPECT_EQ(readWaveFile(path), w);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DjWaveCache, CorruptAndOversizedFilesReadAsAbsent) {
    TempFolder dir;
    const fs::path corrupt = dir.path() / "1.kvdw";
    std::ofstream(corrupt) << "KVDW\x02garbage";
    EXPECT_FALSE(readWaveFile(corrupt));
    // A header that claims the most a file may hold, followed by far more: refused by its size
    // before anything is read.
    const fs::path big = dir.path() / "2.kvdw";
    {
        std::ofstream out(big, std::ios::binary);
        out << "KVDW";
    }
    fs::resize_file(big, DjWave::kMaxFileBytes + 1);
    EXPECT_FALSE(readWaveFile(big));
    fs::create_directory(dir.path() / "3.kvdw");
    EXPECT_FALSE(readWaveFile(dir.path() / "3.kvdw"));
}

TEST(DjWaveCache, FolderFollowsTheEnvironment) {
    const auto env = [](std::map<std::string, std::string> vars) {
        return [vars](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    };
    EXPECT_EQ(djWaveDir(env({{"LOCALAPPDATA", "/l"}, {"HOME", "/h"}})), fs::path("/l/org.kestova.media/dj-waves"));
    EXPECT_EQ(djWaveDir(env({{"LOCALAPPDATA", ""}, {"XDG_CACHE_HOME", "/c"}})),
              fs::path("/c/org.kestova.media/dj-waves"));
    EXPECT_EQ(djWaveDir(env({{"XDG_CACHE_HOME", "relative"}, {"HOME", "/h"}})),
              fs::path("/h/.cache/org.kestova.media/dj-waves"));
    EXPECT_FALSE(djWaveDir(env({})));
}

// Sparse files of the given sizes, each older than the next.
void files(const fs::path& dir, const std::vector<std::pair<std::string, std::uint64_t>>& list) {
    long stamp = 1000000000;
    for (const auto& [name, size] : list) {
        const fs::path p = dir / name;
        std::ofstream(p).close();
        fs::resize_file(p, size);
        const timeval times[2] = {{stamp, 0}, {stamp, 0}};
        ::utimes(p.c_str(), times);
        stamp += 60;
    }
}

TEST(DjWaveCache, TrimsTheOldestFirst) {
    struct Case {
        std::vector<std::pair<std::string, std::uint64_t>> files;
        std::uint64_t limit;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases{
        {{{"1.kvdw", 100 * kMiB}, {"2.kvdw", 200 * kMiB}, {"3.kvdw", 300 * kMiB}}, kWaveCacheLimit, {}},
        {{{"1.kvdw", 100 * kMiB}, {"2.kvdw", 200 * kMiB}, {"3.kvdw", 50 * kMiB}}, kWaveCacheLimit, {"2.kvdw", "3.kvdw"}},
        // Temporary files and other names are neither counted nor deleted.
        {{{"1.kvdw.tmp", 300 * kMiB}, {"2.kvdw", 10}, {"notes.txt", 300 * kMiB}}, 0, {"1.kvdw.tmp", "notes.txt"}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        files(dir.path(), c.files);
        trimWaveCache(dir.path(), c.limit);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
    EXPECT_EQ(trimWaveCache("/nonexistent/kv-dj", 0), 0u);
}

}  // namespace
}  // namespace kestova::dj
