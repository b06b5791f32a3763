// Torrent downloads through the application's engine against a plain engine client, both from
// one loopback seed in a process of its own, and the torrent list with 200 torrents.
//
// Counters: throughput in MiB/s and this process's processor time (all threads) per byte of the
// torrent, for each, and the application's ratios to the plain client. Each iteration downloads into a fresh folder, removed
// afterwards; everything lives in /dev/shm when there is one. Run build/bench/torrent_bench.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace te = kestova::torrent_engine;
using namespace kestova::torrent_engine::test;

constexpr std::uint64_t kTorrentBytes = 256ull << 20;

struct Shared {
    fs::path root;
    MadeTorrent big;
    int seed_port = 0;
    int round = 0;
};
Shared g;

double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Measured {
    double seconds = 0;
    double cpu = 0;
};

// Times `download` from its start to the finish it waits for.
template <class F>
Measured measure(F&& download) {
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!download()) return {-1, 0};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu_seconds() - cpu0};
}

lt::tcp::endpoint seed_endpoint() { return {lt::make_address("127.0.0.1"), static_cast<std::uint16_t>(g.seed_port)}; }

// The plain client: a session, the torrent, the seed, a wait.
Measured plain_download(const fs::path& dir) {
    PlainSession client;
    return measure([&] {
        lt::torrent_handle h = client.add(g.big, dir);
        h.connect_peer(seed_endpoint());
        while (!h.status().is_finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    });
}

// The application: a new session, the preview of a magnet naming the seed (not timed), the start
// and the wait for the finish; then the torrent is removed and the session stopped.
Measured app_download(const fs::path& root, const fs::path& downloads) {
    const std::string magnet = "magnet:?xt=urn:btih:" + g.big.hash + "&x.pe=127.0.0.1:" + std::to_string(g.seed_port);
    te::set_download_folder_source([downloads]() -> kestova::Result<fs::path> { return downloads; });
    if (!te::torrents_enable((root / "data").string()) || !te::torrents_preview(magnet, std::nullopt)) return {-1, 0};
    Measured m = measure([&] {
        if (!te::torrents_start(g.big.hash, {0}, false)) return false;
        auto session = te::require_session().value();
        for (;;) {
            auto st = kestova::torrent::torrent_status(*session->session, g.big.hash, false);
            if (st && st->state == kestova::torrent::TorrentState::Finished) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    (void)te::torrents_action(g.big.hash, "remove");
    (void)te::stop_torrent_session();
    return m;
}

// One download by each per iteration, their order alternating, so that both meet the same
// machine; the counters compare them.
void BM_DownloadApplicationAgainstPlainClient(benchmark::State& state) {
    const fs::path root = g.root / "app";
    fs::create_directories(root);
    if (!kestova::library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt)) {
        state.SkipWithError("indexer");
        return;
    }
    tune_for_loopback();
    Measured plain, app;
    for (auto _ : state) {
        const fs::path dir = g.root / ("round-" + std::to_string(g.round));
        Measured p, a;
        if (g.round++ % 2 == 0) {
            p = plain_download(dir / "plain");
            a = app_download(root, dir / "app");
        } else {
            a = app_download(root, dir / "app");
            p = plain_download(dir / "plain");
        }
        fs::remove_all(dir);
        if (p.seconds < 0 || a.seconds < 0) {
            state.SkipWithError("download");
            return;
        }
        state.SetIterationTime(a.seconds);
        plain.seconds += p.seconds;
        plain.cpu += p.cpu;
        app.seconds += a.seconds;
        app.cpu += a.cpu;
    }
    const double bytes = static_cast<double>(kTorrentBytes) * static_cast<double>(state.iterations());
    state.counters["plain_MiB_per_s"] = bytes / (1 << 20) / plain.seconds;
    state.counters["app_MiB_per_s"] = bytes / (1 << 20) / app.seconds;
    state.counters["throughput_ratio"] = plain.seconds / app.seconds;
    state.counters["plain_cpu_ns_per_byte"] = plain.cpu * 1e9 / bytes;
    state.counters["app_cpu_ns_per_byte"] = app.cpu * 1e9 / bytes;
    state.counters["cpu_ratio"] = app.cpu / plain.cpu;
}
BENCHMARK(BM_DownloadApplicationAgainstPlainClient)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The list with 200 torrents in the records and the session, all finished.
void BM_TorrentsList200(benchmark::State& state) {
    const fs::path root = g.root / "list";
    fs::create_directories(root);
    if (!kestova::library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt)) {
        state.SkipWithError("indexer");
        return;
    }
    tune_for_loopback();
    if (!te::torrents_enable((root / "data").string())) {
        state.SkipWithError("enable");
        return;
    }
    auto session = te::require_session().value();
    lt::session& engine = *session->session->impl().engine();
    std::vector<te::Record> records;
    for (int i = 0; i < 200; ++i) {
        const fs::path dir = root / "content" / std::to_string(i);
        const MadeTorrent t = make_torrent(dir, "f.bin", {{"f.bin", 16'384}}, 16'384, true, 100 + i);
        lt::add_torrent_params p;
        p.ti = std::make_shared<lt::torrent_info>(lt::span<char const>(t.bytes.data(), static_cast<std::ptrdiff_t>(t.bytes.size())),
                                                  lt::from_span);
        p.save_path = dir.string();
        p.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
        session->session->impl().remember(engine.add_torrent(std::move(p)));
        records.push_back({t.hash, "torrent " + std::to_string(i), dir.string(), false, std::nullopt});
    }
    (void)te::save_torrent_records(records);
    for (const auto& r : records) {
        while (kestova::torrent::torrent_status(*session->session, r.hash)->state != kestova::torrent::TorrentState::Finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (auto _ : state) {
        auto list = te::torrents_list();
        if (!list || list->torrents.size() != 200) state.SkipWithError("list");
        benchmark::DoNotOptimize(list);
    }
    (void)te::stop_torrent_session();
}
BENCHMARK(BM_TorrentsList200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // In memory where the machine has it: the figures are the engines', not the disk's.
    g.root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / ("kv-torrent-bench-" + std::to_string(::getpid()))
                                          : make_temp_folder("kv-torrent-bench");
    fs::create_directories(g.root);
    g.big = make_torrent(g.root / "seed", "big.bin", {{"big.bin", kTorrentBytes}}, 1 << 20, true);
    int ports[2];
    if (::pipe(ports) != 0) return 1;
    // The seed runs in a process of its own, forked before any thread exists, so that this
    // process's processor time is the downloader's alone.
    const pid_t seed = ::fork();
    if (seed == 0) {
        PlainSession plain;
        plain.seed(g.big);
        while (!plain.engine().get_torrents().at(0).status().is_seeding) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int port = plain.port();
        [[maybe_unused]] auto n = ::write(ports[1], &port, sizeof port);
        for (;;) ::pause();
    }
    if (::read(ports[0], &g.seed_port, sizeof g.seed_port) != sizeof g.seed_port) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::kill(seed, SIGKILL);
    ::waitpid(seed, nullptr, 0);
    std::error_code ec;
    fs::remove_all(g.root, ec);
    return 0;
}
