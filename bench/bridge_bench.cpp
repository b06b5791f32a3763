// Bridge costs: an async round trip through the C entries, the processor time of idle workers,
// and the codec on a page of tracks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"

namespace {

namespace api = kestova::api;

// One reply slot per caller thread; the port is the thread's index.
struct alignas(64) ReplySlot {
    std::atomic<uint32_t> arrived{0};
};
std::array<ReplySlot, 64> g_slots;

bool post(int64_t port, uint8_t* message, int32_t length) {
    kv_message_free(message, length);
    auto& slot = g_slots[static_cast<std::size_t>(port)];
    slot.arrived.store(1, std::memory_order_release);
    slot.arrived.notify_one();
    return true;
}

void use_mailbox_post() {
    static bool ready = [] {
        kv_set_post(&post);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
}

void round_trip(int64_t port) {
    auto& slot = g_slots[static_cast<std::size_t>(port)];
    slot.arrived.store(0, std::memory_order_relaxed);
    kv_call_async(86 /* initApp */, port, kv_args_new(0), 0, 0);
    slot.arrived.wait(0, std::memory_order_acquire);
}

double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// call → decode on this thread → queued → worker runs the body → post → this thread wakes.
void BM_AsyncRoundTrip(benchmark::State& state) {
    use_mailbox_post();
    const auto port = static_cast<int64_t>(state.thread_index());
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    const double cpu_before = process_cpu_ms();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        round_trip(port);
        if (latencies.size() < latencies.capacity())
            latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // The median latency of one call as its caller sees it, averaged over the caller threads.
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = benchmark::Counter(latencies.empty() ? 0 : latencies[latencies.size() / 2],
                                                     benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100],
                                                  benchmark::Counter::kAvgThreads);
    // Processor time of the whole process (callers and workers) per call; the loop of every
    // caller ends at the same barrier, so the first caller's view spans all of them.
    if (state.thread_index() == 0) {
        const double calls = static_cast<double>(state.iterations()) * state.threads();
        state.counters["cpu_us_per_call"] = (process_cpu_ms() - cpu_before) * 1e3 / calls;
    }
}
BENCHMARK(BM_AsyncRoundTrip)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Processor time of the whole process over one second in which one caller makes a call every
// `range(0)` microseconds (0: no call at all). Idle workers should cost nothing; the caller's own
// share is in the figure too.
void BM_IdleCpu(benchmark::State& state) {
    use_mailbox_post();
    round_trip(0);  // the pool exists and its workers have gone idle
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto interval = std::chrono::microseconds(state.range(0));
    std::vector<double> latencies;
    for (auto _ : state) {
        const double before = process_cpu_ms();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (interval.count() == 0) {
            std::this_thread::sleep_until(end);
        } else {
            for (auto next = std::chrono::steady_clock::now(); next < end; next += interval) {
                const auto start = std::chrono::steady_clock::now();
                round_trip(0);
                latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
                std::this_thread::sleep_until(next + interval);
            }
        }
        state.counters["cpu_ms_per_s"] = process_cpu_ms() - before;
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["median_us"] = latencies[latencies.size() / 2];
            state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        }
    }
}
BENCHMARK(BM_IdleCpu)->Arg(0)->Arg(1000)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

api::LibraryPage make_page() {
    api::LibraryPage page;
    for (int i = 0; i < 200; ++i) {
        api::LibraryItem item;
        item.id = 10'000 + i;
        item.title = "Track " + std::to_string(i) + " — Les jours heureux (version longue)";
        item.path = "/home/rasoa/Musique/Artiste célèbre/Album de l'année " + std::to_string(i / 12) + "/" +
                    std::to_string(i % 12 + 1) + " - Les jours heureux.flac";
        item.duration = 183.4 + i;
        item.artist = "Artiste célèbre";
        item.album = "Album de l'année " + std::to_string(i / 12);
        item.quality = "FLAC 24/96";
        item.thumbnail = "/home/rasoa/.local/share/org.kestova.media/covers/" + std::to_string(i) + ".jpg";
        item.trackNumber = static_cast<uint32_t>(i % 12 + 1);
        item.playCount = static_cast<uint32_t>(i * 3);
        item.genre = "Salegy";
        page.items.push_back(std::move(item));
    }
    page.total = 12'480;
    return page;
}

void BM_LibraryPageEncodeDecode(benchmark::State& state) {
    const api::LibraryPage page = make_page();
    std::size_t bytes = 0;
    for (auto _ : state) {
        api::Writer w(16 * 1024);
        api::write(w, page);
        api::Reader r(w.data(), w.size());
        auto back = api::read<api::LibraryPage>(r);
        r.expect_end();
        bytes = w.size();
        benchmark::DoNotOptimize(back);
        // The receiver keeps the page; freeing it is not part of the transfer.
        state.PauseTiming();
        back = {};
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibraryPageEncodeDecode)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace



namespace {
void BM_LibraryPageEncode(benchmark::State& state) {
    const api::LibraryPage page = make_page();
    for (auto _ : state) {
        api::Writer w(16 * 1024);
        api::write(w, page);
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(BM_LibraryPageEncode);
void BM_LibraryPageDecode(benchmark::State& state) {
    const api::LibraryPage page = make_page();
    auto bytes = api::encode(page);
    for (auto _ : state) {
        auto back = api::decode<api::LibraryPage>(bytes);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_LibraryPageDecode);
}  // namespace
BENCHMARK_MAIN();
