// Round trip of an asynchronous call through the UI's client: from the call on the UI thread,
// through the real core's worker pool and the post function, to the awaiting continuation. The
// UI loop blocks for events as the app's does. Reports the median of single calls beside the
// benchmark's mean.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <chrono>
#include <vector>

#include "kestova/core_client/corva_lib.hpp"

namespace {

using namespace kestova::ui;
using Clock = std::chrono::steady_clock;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "client_bench";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

void wait_until(const bool& done) {
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

CorvaLibApiImpl& client() {
    app();
    static bool ready = [] {
        bool done = false;
        [](bool& d) -> QCoro::Task<void> {
            CoreLocation where{KV_BRIDGE_LIBRARY, "bench"};  // no braced temporary inside co_await (g++ 12)
            co_await CorvaLib::instance().init(std::move(where));
            d = true;
        }(done);
        wait_until(done);
        return true;
    }();
    (void)ready;
    return CorvaLib::instance().api();
}

template <class Call>
void round_trips(benchmark::State& state, Call call) {
    auto& api = client();
    std::vector<double> samples;
    samples.reserve(1 << 16);
    for (auto _ : state) {
        bool done = false;
        const auto start = Clock::now();
        [](CorvaLibApiImpl& a, bool& d, Call c) -> QCoro::Task<void> {
            benchmark::DoNotOptimize(co_await c(a));
            d = true;
        }(api, done, call);
        wait_until(done);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
}

void BM_AsyncRoundTripEmptyReply(benchmark::State& state) {
    round_trips(state, [](CorvaLibApiImpl& a) { return a.indexerGeneration(); });
}
BENCHMARK(BM_AsyncRoundTripEmptyReply)->Unit(benchmark::kMicrosecond);

void BM_AsyncRoundTripRecordReply(benchmark::State& state) {
    round_trips(state, [](CorvaLibApiImpl& a) { return a.sourceInfoPlaceholder(); });
}
BENCHMARK(BM_AsyncRoundTripRecordReply)->Unit(benchmark::kMicrosecond);

void BM_SyncCall(benchmark::State& state) {
    auto& api = client();
    for (auto _ : state) benchmark::DoNotOptimize(api.updatesProgress());
}
BENCHMARK(BM_SyncCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
