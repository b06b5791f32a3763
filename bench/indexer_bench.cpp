// Folder scans against a bare stat walk of the same tree, a full scan of 100,000 files into a
// fresh library, the batched insert of 100,000 rows, and indexer probing (default budget) next to
// the cost of one ffprobe start.
//
// Needs /usr/bin/ffmpeg and /usr/bin/ffprobe. The trees live in a temporary folder removed at exit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <kestova/download/components.hpp>
#include <kestova/library/indexer.hpp>
#include <kestova/library/probe_run.hpp>
#include <kestova/library/scan.hpp>
#include <kestova/platform/process.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova;

// 100,000 files: four scanned folders (a walk lists at most 50,000 entries) of 25 folders of
// 1000 files each, named like tracks ("0042 night summer.mp3"), one in ten a FLAC file. With
// KV_BENCH_SCAN_ROOTS set, that many scanned folders (40: a million files), whose files are
// then empty, so that a million of them take no data blocks. With KV_BENCH_TREE set, the tree is
// made in that folder and kept there for the next run (a million files take a while to make);
// delete the folder when done.
const int kRoots = [] {
    const char* n = std::getenv("KV_BENCH_SCAN_ROOTS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 4;
}();
const bool kEmptyFiles = std::getenv("KV_BENCH_SCAN_ROOTS") != nullptr;
constexpr int kFolders = 25;
constexpr int kFilesPerFolder = 1000;
constexpr int kProbeFiles = 64;

struct Workspace {
    fs::path root;
    Workspace() {
        std::string tmpl = (fs::temp_directory_path() / "kv-indexer-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

// The scanned folders of the tree, made once.
const std::vector<std::string>& tree() {
    static const std::vector<std::string> roots = [] {
        const char* kept = std::getenv("KV_BENCH_TREE");
        const fs::path base = kept && *kept ? fs::path(kept) / ("roots" + std::to_string(kRoots) + (kEmptyFiles ? "-empty" : "")) : workspace().root / "tree";
        const fs::path made = base / "made";
        std::vector<std::string> out;
        if (fs::exists(made)) {
            for (int r = 0; r < kRoots; ++r) out.push_back((base / ("root" + std::to_string(r))).string());
            return out;
        }
        const auto& words = bench::title_words();
        std::mt19937 rng(42);
        for (int r = 0; r < kRoots; ++r) {
            const fs::path root = base / ("root" + std::to_string(r));
            for (int d = 0; d < kFolders; ++d) {
                const fs::path dir = root / ("artist" + std::to_string(d));
                fs::create_directories(dir);
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    std::string name = std::to_string(f) + " " + words[rng() % words.size()] + " " +
                                       words[rng() % words.size()] + (f % 10 ? ".mp3" : ".flac");
                    const std::string p = (dir / name).string();
                    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
                    if (fd < 0 || (!kEmptyFiles && ::write(fd, "x", 1) != 1)) std::abort();
                    ::close(fd);
                }
            }
            out.push_back(root.string());
        }
        const int fd = ::open(made.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd >= 0) ::close(fd);
        return out;
    }();
    return roots;
}

// The reference: list every folder and stat every entry.
std::size_t stat_walk(const std::string& dir) {
    std::size_t files = 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            files += stat_walk(path);
        else if (S_ISREG(st.st_mode))
            ++files;
    }
    ::closedir(d);
    return files;
}

void BM_StatWalk(benchmark::State& state) {
    const auto& roots = tree();
    std::size_t files = 0;
    for (auto _ : state) {
        files = 0;
        for (const auto& root : roots) files += stat_walk(root);
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files));
}
BENCHMARK(BM_StatWalk)->Unit(benchmark::kMillisecond);

void BM_ScanWalk(benchmark::State& state) {
    const auto& roots = tree();
    std::size_t files = 0;
    for (auto _ : state) {
        files = 0;
        for (const auto& root : roots) files += library::scan_media_folder(root).size();
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files));
}
BENCHMARK(BM_ScanWalk)->Unit(benchmark::kMillisecond);

// indexerScan's work for the four folders into a fresh library: walks, sizes, one transaction of
// batched inserts per folder.
void BM_ScanIntoLibrary(benchmark::State& state) {
    const auto& roots = tree();
    int round = 0;
    uint64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path db = workspace().root / ("scan" + std::to_string(round++) + ".db");
        auto c = storage::open_database(db.string());
        if (!c) std::abort();
        library::Library lib({workspace().root / "components", {}}, workspace().root / "thumbnails", std::move(*c), [] {});
        state.ResumeTiming();
        auto r = library::scan_folders(lib, roots);
        if (!r || r->added != static_cast<uint32_t>(kRoots * kFolders * kFilesPerFolder)) std::abort();
        added += r->added;
    }
    state.SetItemsProcessed(static_cast<int64_t>(added));
}
BENCHMARK(BM_ScanIntoLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

// The generated library's 100,000 rows stored with upsert_media_batch in one transaction, as a
// scan stores its new rows; BM_Insert100k of storage_bench stores the same rows one by one.
void BM_BatchInsert100k(benchmark::State& state) {
    const std::vector<storage::NewMedia> rows = bench::generated_library();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path db = workspace().root / ("batch" + std::to_string(round++) + ".db");
        auto c = storage::open_database(db.string());
        if (!c) std::abort();
        state.ResumeTiming();
        auto tx = storage::Transaction::begin(*c);
        if (!tx || !storage::upsert_media_batch(*c, rows) || !tx->commit()) std::abort();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_BatchInsert100k)->Unit(benchmark::kMillisecond)->Iterations(3);

const fs::path& probe_folder() {
    static const fs::path path = [] {
        const fs::path dir = workspace().root / "probe";
        fs::create_directories(dir);
        platform::ProcessSpec spec;
        spec.program = "/usr/bin/ffmpeg";
        spec.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=1", "-c:a", "libmp3lame", (dir / "tone.mp3").string()};
        auto made = platform::run_to_completion(spec, 0, platform::Deadline::after(std::chrono::seconds(30)),
                                                std::chrono::seconds(5));
        if (!made || !made->status.success()) std::abort();
        for (int i = 1; i < kProbeFiles; ++i) fs::copy_file(dir / "tone.mp3", dir / ("tone" + std::to_string(i) + ".mp3"));
        return dir;
    }();
    return path;
}

void BM_OneFfprobeStart(benchmark::State& state) {
    const std::string file = (probe_folder() / "tone.mp3").string();
    for (auto _ : state)
        if (!library::probe_media_blocking("/usr/bin/ffprobe", file)) std::abort();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OneFfprobeStart)->Unit(benchmark::kMillisecond);

uint64_t unprobed(storage::Connection& c) {
    auto st = c.prepare("SELECT count(*) FROM media WHERE probed = 0 AND missing = 0");
    if (!st || !st->step()) std::abort();
    return st->count(0).value_or(0);
}

// Files the running indexer probes per second with the default budget (one probe at a time),
// from the scan that adds them to the last row probed (its tag pass included).
void BM_IndexerProbing(benchmark::State& state) {
    const fs::path tools = workspace().root / "tools";
    const auto* record = download::pinned_component(download::ComponentKind::media_converter);
    if (!record) std::abort();  // ffmpeg was missing when the core was built
    const fs::path dir = download::component_dir(tools, *record);
    fs::create_directories(dir);
    for (const char* name : {"ffmpeg", "ffprobe"})
        fs::copy_file(fs::path("/usr/bin") / name, dir / download::executable_name(name), fs::copy_options::skip_existing);
    const fs::path files = probe_folder();
    int round = 0;
    for (auto _ : state) {
        const std::string db = (workspace().root / ("probe" + std::to_string(round++) + ".db")).string();
        if (!library::start_indexer(db, workspace().root / "data", tools)) std::abort();
        auto lib = library::library_of_indexer();
        auto watch = storage::open_database(db);
        if (!lib || !watch) std::abort();
        const auto start = std::chrono::steady_clock::now();
        if (!library::scan_folders(**lib, {files.string()})) std::abort();
        while (unprobed(*watch) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kProbeFiles));
}
BENCHMARK(BM_IndexerProbing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
