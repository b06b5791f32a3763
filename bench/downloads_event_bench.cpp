// The CPU the core's event path spends on one progress event with a registered sink: the stream
// record made from the task event, its encoding and its post to the UI's port (here a post
// function that only frees the message). Times the rate of downloads_service_bench's 256 tasks,
// this is the stream's share of one core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "kestova/bridge/sink_slots.hpp"
#include "kestova/downloads/download_events.hpp"
#include "kestova_bridge.h"

namespace {

double thread_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_EventPathPerProgressEvent(benchmark::State& state) {
    kv_set_post([](int64_t, uint8_t* message, int32_t length) {
        kv_message_free(message, length);
        return true;
    });
    kestova::bridge::register_sink(kestova::bridge::Stream::download_events, kestova::api::StreamSink{1});
    const kestova::download::ProgressEvent p{"18c2f3a4b5d0001", 4 * 1024 * 1024, 1234567, 163840.0, true, false, 20};
    const double cpu0 = thread_cpu_seconds();
    for (auto _ : state) kestova::downloads::post_download_event(kestova::downloads::download_event(p));
    state.counters["cpu_us_per_event"] = (thread_cpu_seconds() - cpu0) / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_EventPathPerProgressEvent)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();
