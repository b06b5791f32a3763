// Direct download of 1 GiB from a loopback server to disk: the HTTP engine beside the curl
// program fetching the same file in the same run. Counters: MiB/s (wall clock) and CPU
// nanoseconds per MiB (user + system; the server runs in a child process and is counted in
// neither). The folder is $KV_BENCH_DIR, else a new one under /tmp; put it on a tmpfs to leave
// the disk's own speed out (the engine makes its file durable before moving it, curl does not;
// BM_CurlProgram/1 adds that step to curl's time).
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "http_server.hpp"
#include "kestova/download/http_engine.hpp"
#include "run_coroutine.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kestova::download;

constexpr uint64_t kSize = 1ull << 30;
uint16_t g_port = 0;
fs::path g_dir;

double cpu_seconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sums over the iterations, turned into the counters once they are done.
struct Totals {
    double wall = 0, cpu = 0;
    int runs = 0;
    void add(benchmark::State& state, double w, double c) {
        state.SetIterationTime(w);
        wall += w;
        cpu += c;
        ++runs;
    }
    void publish(benchmark::State& state) const {
        if (runs == 0) return;
        const double mib = double(kSize) / (1 << 20) * runs;
        state.counters["MiB/s"] = mib / wall;
        state.counters["cpu_ns_per_MiB"] = cpu * 1e9 / mib;
    }
};

void BM_CurlProgram(benchmark::State& state) {
    const std::string address = "http://127.0.0.1:" + std::to_string(g_port) + "/big.mp4";
    const std::string out = (g_dir / "curl.mp4").string();
    Totals totals;
    for (auto _ : state) {
        const char* argv[] = {"curl", "-s", "-o", out.c_str(), address.c_str(), nullptr};
        const auto started = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("curl not found");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (state.range(0) == 1) {
            // Like for like with the engine, which makes its file durable before it is done.
            const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(out) != kSize) {
            state.SkipWithError("curl failed");
            return;
        }
        totals.add(state, wall, cpu_seconds(usage));
        fs::remove(out);
    }
    totals.publish(state);
}

void BM_HttpEngine(benchmark::State& state) {
    HttpEngine engine(HttpClient::create());
    EngineRequest request;
    request.url = kestova::testing::loopback_url(g_port, "/big.mp4");
    request.part_path = g_dir / "engine.mp4.part";
    request.dest_dir = g_dir;
    request.file_name = "engine.mp4";
    const ProgressCallback progress = [](const ProgressReport&) {};
    Totals totals;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto started = std::chrono::steady_clock::now();
        const auto done = kestova::testing::run_coroutine(engine.start(request, progress, CancelSignal::create()));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        getrusage(RUSAGE_SELF, &after);
        if (!done || done->size != kSize) {
            state.SkipWithError(done ? "short download" : done.error().text().c_str());
            return;
        }
        totals.add(state, wall, cpu_seconds(after) - cpu_seconds(before));
        fs::remove(done->final_path);
    }
    totals.publish(state);
}

// Argument 1: curl's file is synchronised with the disk before the clock stops (its CPU time
// stays curl's own). Each side runs twice, interleaved, to show the spread of a shared machine.
BENCHMARK(BM_CurlProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HttpEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HttpEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The server lives in a child process, started before any thread of ours, so that its work
    // is counted against neither side.
    int port_pipe[2], hold_pipe[2];
    if (pipe(port_pipe) != 0 || pipe(hold_pipe) != 0) return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(port_pipe[0]);
        close(hold_pipe[1]);
        kestova::testing::HttpTestServer http([](const kestova::testing::SeenRequest&) {
            kestova::testing::ScriptedReply r;
            r.headers = {{"Accept-Ranges", "bytes"}, {"ETag", "\"big\""}};
            r.generated_size = kSize;
            return r;
        });
        const uint16_t port = http.port();
        if (write(port_pipe[1], &port, sizeof port) != sizeof port) _exit(1);
        char byte;
        while (read(hold_pipe[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    close(port_pipe[1]);
    close(hold_pipe[0]);
    if (read(port_pipe[0], &g_port, sizeof g_port) != sizeof g_port) return 1;

    if (const char* dir = std::getenv("KV_BENCH_DIR")) {
        g_dir = dir;
    } else {
        char tmpl[] = "/tmp/kv-http-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        g_dir = tmpl;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    close(hold_pipe[1]);
    waitpid(server, nullptr, 0);
    if (!std::getenv("KV_BENCH_DIR")) fs::remove_all(g_dir);
    return 0;
}
