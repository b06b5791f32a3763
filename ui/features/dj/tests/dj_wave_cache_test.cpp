// The wave cache's files: written and read back, corrupt or oversized files, the folder, trimming
// by modification time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <future>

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

// Runs `work` on a thread of its own; a pipe at `fifo` that still holds it after 5 s is opened at
// its other end so that the test reports the hang instead of hanging itself.
template <class F>
bool finishesAlone(F work, const fs::path& fifo) {
    std::future<void> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    done.wait();
    if (other >= 0) ::close(other);
    return false;
}

TEST(DjWaveCache, OnlyRegularFilesAreReadAndTheTemporaryIsNeverWrittenThrough) {
    TempFolder dir;
    DjWave w;
    w.amplitude = {1, 2, 3};
    w.treble = {0, 1, 2};

    // A pipe at a wave path reads as absent at once.
    const fs::path piped = djWavePath(dir.path(), 1);
    ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
    std::optional<DjWave> got = w;
    EXPECT_TRUE(finishesAlone([&] { got = readWaveFile(piped); }, piped));
    EXPECT_FALSE(got);

    // A link at a wave path is not followed.
    const fs::path real = dir.path() / "elsewhere.kvdw";
    writeWaveFile(real, w);
    const fs::path linked = djWavePath(dir.path(), 2);
    fs::create_symlink(real, linked);
    EXPECT_FALSE(readWaveFile(linked));

    // A pipe at the temporary path neither holds the writer nor keeps it from writing.
    const fs::path third = djWavePath(dir.path(), 3);
    const fs::path thirdTemporary = third.string() + ".tmp";
    ASSERT_EQ(::mkfifo(thirdTemporary.c_str(), 0600), 0);
    EXPECT_TRUE(finishesAlone([&] { writeWaveFile(third, w); }, thirdTemporary));
    EXPECT_EQ(readWaveFile(third), w);

    // A link at the temporary path is replaced, its target left as it was.
    const fs::path target = dir.path() / "target.txt";
    std::ofstream(target) << "keep";
    const fs::path fourth = djWavePath(dir.path(), 4);
    fs::create_symlink(target, fourth.string() + ".tmp");
    writeWaveFile(fourth, w);
    EXPECT_EQ(fs::file_size(target), 4u);
    EXPECT_FALSE(fs::is_symlink(fourth));
    EXPECT_EQ(readWaveFile(fourth), w);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(fourth.string() + ".tmp"))));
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
