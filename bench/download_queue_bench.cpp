// The download queue at its size limit: enqueueing 500 tasks, the start-up repair of 500
// interrupted rows, and how often the progress of 50 running tasks writes the database over a
// simulated minute (the throttle allows one write per task every 2 s, plus the first report's
// resume flag).
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <benchmark/benchmark.h>

#include "kestova/download/download_manager.hpp"
#include "kestova/storage/database.hpp"
#include "support/generated_library.hpp"

namespace {

using namespace kestova;
using namespace kestova::download;

constexpr int kTasks = 500;

// Runs until canceled: a queue's running tasks that never finish during the measurement.
class IdleEngine : public DownloadEngine {
public:
    std::string name() const override { return "http"; }
    asio::awaitable<EngineResult> start(const EngineRequest&, const ProgressCallback&,
                                        std::shared_ptr<CancelSignal> cancel) override {
        co_await cancel->wait();
        co_return tl::unexpected(DownloadError::canceled());
    }
};

// Takes the task events as the app's pump does (senders wait while the channel is full).
asio::awaitable<void> drain(std::shared_ptr<TaskEventChannel> events) {
    for (;;) {
        auto [ec, event] = co_await events->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) co_return;
    }
}

struct Queue {
    bench::ScratchFolder dir{"kv-queue-bench"};
    asio::thread_pool runtime{2};
    asio::thread_pool blocking{2};
    std::shared_ptr<storage::LockedConnection> database;
    std::atomic<int64_t> clock_ms{0};
    std::shared_ptr<TaskEventChannel> events;
    std::shared_ptr<DownloadManager> manager;

    explicit Queue(uint64_t concurrency) {
        auto c = storage::open_database((dir.path() / "kestova.db").string());
        if (!c) std::abort();
        database = std::make_shared<storage::LockedConnection>(std::move(*c));
        ManagerOptions o;
        o.database = database;
        o.engines = {std::make_shared<IdleEngine>()};
        events = std::make_shared<TaskEventChannel>(runtime.get_executor(), kTaskEventCapacity);
        asio::co_spawn(runtime, drain(events), asio::detached);
        o.events = events;
        o.runtime = runtime.get_executor();
        o.blocking = blocking.get_executor();
        o.clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock_ms.load())); };
        manager = DownloadManager::create(std::move(o));
        manager->set_resource_limits({.concurrency = concurrency});
        manager->set_network_probe([] { return true; });
    }
    ~Queue() {
        manager->set_resource_limits({.concurrency = 0});
        for (const auto& id : manager->running_task_ids()) manager->signal_running_task(id, TaskControl::Shutdown);
        while (!manager->running_task_ids().empty()) std::this_thread::yield();
        events->close();
        runtime.join();
        blocking.join();
    }

    NewTask task(int i) const {
        NewTask t;
        t.id = "task-" + std::to_string(i);
        t.url = "https://media.example/clip-" + std::to_string(i) + ".mp4";
        t.source_host = "media.example";
        t.title = "Clip " + std::to_string(i);
        t.engine = "http";
        t.format_label = "MP4 1080p";
        t.dest_dir = (dir.path() / "downloads").string();
        t.file_name = "clip-" + std::to_string(i) + ".mp4";
        return t;
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            if (!manager->enqueue_task(task(i))) std::abort();
    }
    int64_t changes() {
        auto db = database->lock();
        return db->total_changes();
    }
};

// 500 tasks into an empty queue that runs 3 at once.
void BM_EnqueueFiveHundred(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto q = std::make_unique<Queue>(state.range(0));
        state.ResumeTiming();
        q->fill(kTasks);
        state.PauseTiming();
        q.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnqueueFiveHundred)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

// 500 rows left downloading by a killed app (every other one resumable) turned into paused or
// queued rows.
void BM_RecoverFiveHundred(benchmark::State& state) {
    Queue q(0);
    q.fill(kTasks);
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto db = q.database->lock();
            if (!db->execute("UPDATE tasks SET state = 'downloading', supports_resume = (position % 2), "
                             "downloaded_bytes = 1000")) std::abort();
        }
        state.ResumeTiming();
        if (!q.manager->recover_interrupted_tasks()) std::abort();
    }
}
BENCHMARK(BM_RecoverFiveHundred)->Unit(benchmark::kMillisecond);

// 50 tasks reporting every 100 ms for a simulated 60 s: the rows written and the bound.
void BM_ProgressOfFiftyTasks(benchmark::State& state) {
    constexpr int kRunning = 50, kTicks = 600;
    Queue q(0);
    q.fill(kRunning);
    int64_t writes = 0;
    for (auto _ : state) {
        q.clock_ms = 0;
        std::vector<ProgressCallback> callbacks;
        for (int i = 0; i < kRunning; ++i) callbacks.push_back(q.manager->progress_callback(q.task(i).id));
        const int64_t before = q.changes();
        for (int tick = 1; tick <= kTicks; ++tick) {
            q.clock_ms = tick * 100;
            for (auto& progress : callbacks)
                progress({.total = 1u << 30, .downloaded = uint64_t(tick) << 20, .rate = 1e7, .supports_resume = true});
        }
        writes = q.changes() - before;
    }
    state.counters["rows_written"] = double(writes);
    // One progress write per task every 2 s from the first report (31 in 60 s) plus its resume flag.
    state.counters["throttle_bound"] = double(kRunning * (kTicks / 20 + 1 + 1));
    state.counters["reports"] = double(kRunning * kTicks);
}
BENCHMARK(BM_ProgressOfFiftyTasks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
