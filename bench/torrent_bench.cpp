// Torrent downloads through the application's engine against a plain engine client, both from
// one loopback seed in a process of its own, and the torrent list with 200 torrents.
//
// Counters: MiB_per_s (download throughput), cpu_ns_per_byte (this process's processor time,
// all threads, per byte of the torrent). Each iteration downloads into a fresh folder, removed
// afterwards. Run build/bench/torrent_bench.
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

// Sums the downloads of one benchmark and sets its counters.
struct Figures {
    double seconds = 0;
    double cpu = 0;
    int downloads = 0;

    void add(benchmark::State& state, double s, double c) {
        state.SetIterationTime(s);
        seconds += s;
        cpu += c;
        ++downloads;
    }
    void report(benchmark::State& state) const {
        if (downloads == 0) return;
        const double bytes = static_cast<double>(kTorrentBytes) * downloads;
        state.counters["MiB_per_s"] = bytes / (1 << 20) / seconds;
        state.counters["cpu_ns_per_byte"] = cpu * 1e9 / bytes;
    }
};

lt::tcp::endpoint seed_endpoint() { return {lt::make_address("127.0.0.1"), static_cast<std::uint16_t>(g.seed_port)}; }

// The plain client: a session, the torrent, the seed, a wait.
void BM_PlainClient(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        const fs::path dir = g.root / ("plain-" + std::to_string(g.round++));
        PlainSession client;
        const double cpu0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        lt::torrent_handle h = client.add(g.big, dir);
        h.connect_peer(seed_endpoint());
        while (!h.status().is_finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        figures.add(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu_seconds() - cpu0);
        fs::remove_all(dir);
    }
    figures.report(state);
}
BENCHMARK(BM_PlainClient)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The application: preview of a magnet naming the seed, start, wait for the finish.
void BM_ApplicationEngine(benchmark::State& state) {
    const fs::path root = g.root / "app";
    fs::create_directories(root);
    if (!kestova::library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt)) {
        state.SkipWithError("indexer");
        return;
    }
    tune_for_loopback();
    const std::string magnet = "magnet:?xt=urn:btih:" + g.big.hash + "&x.pe=127.0.0.1:" + std::to_string(g.seed_port);
    Figures figures;
    for (auto _ : state) {
        const fs::path downloads = root / ("downloads-" + std::to_string(g.round++));
        te::set_download_folder_source([downloads]() -> kestova::Result<fs::path> { return downloads; });
        if (!te::torrents_enable((root / "data").string()) || !te::torrents_preview(magnet, std::nullopt)) {
            state.SkipWithError("preview");
            return;
        }
        const double cpu0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (!te::torrents_start(g.big.hash, {0}, false)) {
            state.SkipWithError("start");
            return;
        }
        auto session = te::require_session().value();
        for (;;) {
            auto st = kestova::torrent::torrent_status(*session->session, g.big.hash, false);
            if (st && st->state == kestova::torrent::TorrentState::Finished) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        figures.add(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu_seconds() - cpu0);
        (void)te::torrents_action(g.big.hash, "remove");
        (void)te::stop_torrent_session();
        fs::remove_all(downloads);
    }
    figures.report(state);
}
BENCHMARK(BM_ApplicationEngine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
    g.root = make_temp_folder("kv-torrent-bench");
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
