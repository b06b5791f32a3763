// The downloads service against the real core through its C entries:
// - a 10 MiB loopback file from getStartDownload to its library row, beside curl fetching the
//   same file in the same run;
// - 256 tasks progressing at once (start now, beyond the concurrency): the rate of stream events
//   reaching the UI's port (downloads_event_bench measures the core's CPU per event).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "http_server.hpp"
#include "support/downloads_core.hpp"

namespace {

using namespace kestova::testing;
namespace api = kestova::api;
namespace fn = kestova::api::fn;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kFileBytes = 10 * 1024 * 1024;

struct Bench {
    DataFolder data;
    DownloadsCore core{data.path};
    std::atomic<int> trickling{0};
    HttpTestServer server{[this](const SeenRequest& request) {
        if (request.target.rfind("/slow/", 0) == 0) {
            auto reply = serve_resource(Resource{pattern_bytes(0, 4 * 1024 * 1024), "\"s\""}, request);
            reply.trickle_bytes = 16 * 1024;
            reply.trickle_delay = std::chrono::milliseconds(100);
            return reply;
        }
        return serve_resource(Resource{pattern_bytes(0, kFileBytes), "\"v1\""}, request);
    }};
    Bench() { core.start(); }
    static Bench& get() {
        static auto* b = new Bench();
        return *b;
    }
};

api::StartRequest request(const std::string& url, const std::string& title, bool now = false) {
    api::StartRequest r;
    r.url = url;
    r.title = title;
    r.audio = true;
    r.engine = "http";
    r.extension = "mp3";
    r.startNow = now;
    return r;
}

void BM_DownloadToLibraryRow(benchmark::State& state) {
    auto& b = Bench::get();
    int n = 0;
    for (auto _ : state) {
        const auto name = "file" + std::to_string(n++);
        const auto task = b.core.value<fn::getStartDownload>(request(b.server.base() + "/" + name + ".mp3", name));
        if (!b.core.task_state(task.id, "completed")) state.SkipWithError("no completion");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_DownloadToLibraryRow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_CurlFetch(benchmark::State& state) {
    auto& b = Bench::get();
    const std::string command = "curl -s -o " + b.data.path + "/curl.out " + b.server.base() + "/curl.mp3";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_CurlFetch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// 256 tasks trickling 160 KiB/s each: the events that reach the UI's port per second.
void BM_StreamOf256Tasks(benchmark::State& state) {
    auto& b = Bench::get();
    for (auto _ : state) {
        std::vector<std::string> ids;
        for (int i = 0; i < 256; ++i)
            ids.push_back(b.core
                              .value<fn::getStartDownload>(request(b.server.base() + "/slow/" + std::to_string(i),
                                                                   "slow " + std::to_string(i), true))
                              .id);
        // Count the progress events over a window of 3 s once all run.
        const auto from = Clock::now();
        std::size_t events = 0;
        while (Clock::now() - from < std::chrono::seconds(3))
            if (b.core.next_event([](const api::GetEvent& e) { return e.kind == api::GetEventKind::progress; },
                                  std::chrono::seconds(1)))
                ++events;
        state.counters["events_per_s"] = static_cast<double>(events) / 3.0;
        (void)b.core.call<fn::getPauseAll>(true);
    }
}
BENCHMARK(BM_StreamOf256Tasks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
