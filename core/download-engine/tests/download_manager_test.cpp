#include <sys/stat.h>

#include <barrier>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "queue_fixture.hpp"

using namespace kestova::download;
using namespace kestova::download::testing;
using S = TaskState;

TEST(Enqueue, RefusesUnknownEnginesAndTheFiveHundredAndFirstOpenTask) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    auto odd = h.new_task("x");
    odd.engine = "ftp";
    EXPECT_EQ(h.manager->enqueue_task(odd).error().text(), "no engine named ftp");

    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(h.manager->enqueue_task(h.new_task("t" + std::to_string(i))));
        h.drain();  // a full channel would hold the next enqueue
    }
    h.sql("UPDATE tasks SET state = 'completed' WHERE id = 't0'");
    h.sql("UPDATE tasks SET state = 'canceled' WHERE id = 't1'");
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("n1")));
    auto last = h.manager->enqueue_task(h.new_task("n2"));
    ASSERT_TRUE(last);  // the 500th open task
    EXPECT_EQ(last->position, 502);  // after every row, finished ones included
    EXPECT_EQ(last->state, S::Queued);
    EXPECT_EQ(h.manager->enqueue_task(h.new_task("n3")).error().text(), "the queue is full (500 tasks)");
    auto open = h.manager->list_open_tasks();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->size(), 500u);
    EXPECT_EQ(open->front().id, "t2");
    EXPECT_EQ(open->back().id, "n2");
}

TEST(StartQueued, StartsUpToTheConcurrencyInQueueOrder) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    for (const char* id : {"a", "b", "c", "d", "e"}) ASSERT_TRUE(h.manager->enqueue_task(h.new_task(id)));
    h.manager->set_resource_limits({.concurrency = 3});
    h.manager->start_queued_tasks();
    auto ids = h.manager->running_task_ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));

    // Lowering the concurrency stops nothing, and nothing new starts.
    h.manager->set_resource_limits({.concurrency = 1});
    h.manager->start_queued_tasks();
    EXPECT_EQ(h.manager->running_task_ids().size(), 3u);
}

TEST(StartQueued, ConcurrentCallersNeverExceedTheConcurrency) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(h.manager->enqueue_task(h.new_task("t" + std::to_string(i))));
    h.manager->set_resource_limits({.concurrency = 2});
    constexpr int kCallers = 8;
    std::barrier go(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&] {
            go.arrive_and_wait();
            h.manager->start_queued_tasks();
        });
    for (auto& c : callers) c.join();
    // The engine never finishes an attempt, so every runner started is still in the map.
    EXPECT_EQ(h.manager->running_task_ids().size(), 2u);
}

TEST(Actions, PauseResumeAndStartNowWithoutARunner) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("q")));
    h.drain();

    // A queued task passes through waiting on its way to paused.
    ASSERT_TRUE(h.manager->pause_task("q"));
    auto moves = events_of<TaskRecord>(h.drain());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].state, S::Waiting);
    EXPECT_EQ(moves[1].state, S::Paused);
    EXPECT_TRUE(h.manager->pause_task("q"));  // already paused

    // Start now ignores the concurrency limit.
    ASSERT_TRUE(h.manager->start_task_now("q"));
    EXPECT_EQ(h.manager->running_task_ids(), std::vector<std::string>{"q"});
    h.until_state("q", S::Downloading);
    EXPECT_TRUE(h.manager->resume_task("q"));  // downloading: nothing to do
    h.manager->signal_running_task("q", TaskControl::Shutdown);
    h.wait_idle();

    h.sql("UPDATE tasks SET state = 'failed' WHERE id = 'q'");
    EXPECT_EQ(h.manager->resume_task("q").error().text(), "this action is not possible while the task is Failed");
    h.sql("UPDATE tasks SET state = 'processing' WHERE id = 'q'");
    EXPECT_EQ(h.manager->pause_task("q").error().text(), "this action is not possible while the task is Processing");
    EXPECT_EQ(h.manager->start_task_now("nope").error().text(), "task nope not found");
    EXPECT_FALSE(h.manager->signal_running_task("q", TaskControl::Pause));
}

TEST(Actions, APauseRacingTheStartOfAQueuedTaskEndsItPaused) {
    QueueHarness h;
    for (int round = 0; round < 60; ++round) {
        const std::string id = "r" + std::to_string(round);
        h.manager->set_resource_limits({.concurrency = 0});
        ASSERT_TRUE(h.manager->enqueue_task(h.new_task(id)));
        std::barrier go(2);
        ManagerStatus paused;
        std::thread pauser([&] {
            go.arrive_and_wait();
            paused = h.manager->pause_task(id);
        });
        go.arrive_and_wait();
        h.manager->set_resource_limits({.concurrency = 1});
        h.manager->start_queued_tasks();
        pauser.join();
        // Whether the runner started first or not, the pause holds: no runner is left downloading
        // and the row says paused.
        ASSERT_TRUE(paused) << round << ": " << paused.error().text();
        h.wait_idle();
        ASSERT_TRUE(h.manager->running_task_ids().empty()) << round;
        ASSERT_EQ(h.task(id).state, S::Paused) << round;
        h.drain();
    }
}

// An engine whose attempt runs until it is canceled or told to finish; the test reports through
// the attempt's own progress callback.
class HeldEngine : public DownloadEngine {
public:
    std::string name() const override { return "http"; }
    std::atomic<bool> finish{false};
    ProgressCallback progress() {
        std::lock_guard hold(mutex_);
        return progress_;
    }

    asio::awaitable<EngineResult> start(const EngineRequest& request, const ProgressCallback& progress,
                                        std::shared_ptr<CancelSignal> cancel) override {
        {
            std::lock_guard hold(mutex_);
            progress_ = progress;
        }
        // The callback holds the manager, which holds this engine: it goes with the attempt.
        struct Forget {
            HeldEngine& engine;
            ~Forget() {
                std::lock_guard hold(engine.mutex_);
                engine.progress_ = nullptr;
            }
        } forget{*this};
        asio::steady_timer tick(co_await asio::this_coro::executor);
        for (;;) {
            if (cancel->is_set()) co_return tl::unexpected(DownloadError::canceled());
            if (finish) {
                const auto final_path = request.dest_dir / request.file_name;
                std::ofstream(final_path, std::ios::binary) << "done";
                co_return EngineOutput{final_path, 4};
            }
            tick.expires_after(std::chrono::milliseconds(2));
            co_await tick.async_wait(asio::use_awaitable);
        }
    }

private:
    std::mutex mutex_;
    ProgressCallback progress_;
};

TEST(Actions, APauseMeetingTheStartOfPostProcessingLeavesTheTaskToFinish) {
    auto engine = std::make_shared<HeldEngine>();
    std::function<void()> at_pause;
    QueueHarness h([&](ManagerOptions& o) {
        o.engines = {engine};
        o.before_pause = [&](const std::string&) {
            if (at_pause) at_pause();
        };
    });
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("p")));
    h.until_state("p", S::Downloading);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!engine->progress() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(engine->progress());

    // Post-processing begins after the pause read the task as downloading, before it decided.
    at_pause = [&] {
        ProgressReport r;
        r.total = 4;
        r.downloaded = 4;
        r.processing = true;
        engine->progress()(r);
    };
    const ManagerStatus paused = h.manager->pause_task("p");
    ASSERT_FALSE(paused);
    EXPECT_EQ(paused.error().text(), "this action is not possible while the task is Processing");
    engine->finish = true;
    h.wait_idle();
    EXPECT_EQ(h.task("p").state, S::Completed) << h.task("p").error_message.value_or("");
}

TEST(Recovery, InterruptedTasksBecomePausedOrQueuedInOneGo) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    for (const char* id : {"resumable", "plain", "analyzing", "processing", "waiting"})
        ASSERT_TRUE(h.manager->enqueue_task(h.new_task(id)));
    h.sql("UPDATE tasks SET state = 'downloading', supports_resume = 1, downloaded_bytes = 500 WHERE id = 'resumable'");
    h.sql("UPDATE tasks SET state = 'downloading', downloaded_bytes = 500 WHERE id = 'plain'");
    h.sql("UPDATE tasks SET state = 'analyzing', supports_resume = 1, downloaded_bytes = 7 WHERE id = 'analyzing'");
    h.sql("UPDATE tasks SET state = 'processing', downloaded_bytes = 9 WHERE id = 'processing'");
    h.sql("UPDATE tasks SET state = 'waiting', downloaded_bytes = 3 WHERE id = 'waiting'");
    h.drain();
    ASSERT_TRUE(h.manager->recover_interrupted_tasks());
    struct Want {
        const char* id;
        S state;
        uint64_t bytes;
    };
    for (const Want& w : {Want{"resumable", S::Paused, 500}, Want{"plain", S::Queued, 0},
                          Want{"analyzing", S::Queued, 7}, Want{"processing", S::Queued, 0},
                          Want{"waiting", S::Waiting, 3}}) {
        auto t = h.task(w.id);
        EXPECT_EQ(t.state, w.state) << w.id;
        EXPECT_EQ(t.downloaded_bytes, w.bytes) << w.id;
    }
    EXPECT_TRUE(h.drain().empty());
}

// A core killed between the final move and the completion's store: the side record names the
// placed file, which recovery completes the task with (history row, completion hook, record
// gone) instead of downloading it a second time. Another file of the same size is not it.
TEST(Recovery, AFileAlreadyPlacedCompletesItsTask) {
    std::vector<std::string> hooked;
    QueueHarness h([&](ManagerOptions& o) { o.on_completed = [&](const TaskRecord& t) { hooked.push_back(*t.final_path); }; });
    h.manager->set_resource_limits({.concurrency = 0});
    for (const char* id : {"placed", "resized"}) ASSERT_TRUE(h.manager->enqueue_task(h.new_task(id)));
    std::filesystem::create_directories(h.downloads());
    const auto d = h.downloads();
    std::ofstream(d / "placed.mp4") << std::string(10, 'o');       // an older copy of the same size
    std::ofstream(d / "placed (1).mp4") << std::string(10, 'x');   // the one this task placed
    std::ofstream(d / "resized.mp4") << std::string(9, 'x');
    auto identity = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    };
    std::ofstream(d / "placed.mp4.p.part.id") << "total=10\nvalidator=\"v\"\nfile=" << identity(d / "placed (1).mp4") << "\n";
    std::ofstream(d / "resized.mp4.r.part.id") << "total=10\nfile=" << identity(d / "resized.mp4") << "\n";
    h.sql("UPDATE tasks SET state = 'downloading', supports_resume = 1, downloaded_bytes = 4, part_path = ?2 WHERE id = ?1",
          std::string("placed"), (d / "placed.mp4.p.part").string());
    h.sql("UPDATE tasks SET state = 'downloading', supports_resume = 1, downloaded_bytes = 4, part_path = ?2 WHERE id = ?1",
          std::string("resized"), (d / "resized.mp4.r.part").string());
    h.drain();
    ASSERT_TRUE(h.manager->recover_interrupted_tasks());

    auto done = h.task("placed");
    EXPECT_EQ(done.state, S::Completed);
    EXPECT_EQ(done.final_path, (d / "placed (1).mp4").string());
    EXPECT_EQ(done.downloaded_bytes, 10u);
    EXPECT_EQ(hooked, std::vector<std::string>{(d / "placed (1).mp4").string()});
    EXPECT_FALSE(std::filesystem::exists(d / "placed.mp4.p.part.id"));
    auto history = events_of<HistoryRecord>(h.drain());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].task_id, "placed");
    EXPECT_EQ(history[0].status, kestova::storage::HistoryStatus::Completed);
    EXPECT_EQ(h.task("resized").state, S::Paused);
}

// Once shutdown began, neither the queue nor a start-now starts a runner; the running ones are told.
TEST(Shutdown, NoTaskStartsOnceShutdownBegan) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 1});
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("running")));
    h.until_state("running", S::Downloading);
    for (const char* id : {"queued", "next"}) ASSERT_TRUE(h.manager->enqueue_task(h.new_task(id)));
    h.manager->shut_down();
    h.wait_idle();  // the running task ended on the shutdown and freed its slot
    h.manager->set_resource_limits({.concurrency = 3});
    h.manager->start_queued_tasks();
    ASSERT_TRUE(h.manager->start_task_now("next"));
    EXPECT_TRUE(h.manager->running_task_ids().empty());
    EXPECT_EQ(h.task("running").state, S::Downloading);  // left for the next start's recovery
    EXPECT_EQ(h.task("queued").state, S::Queued);
    EXPECT_EQ(h.engine->requests().size(), 1u);
}

TEST(PartialFiles, RemovesThePartItsSideRecordAndItsScratchFolder) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    auto task = *h.manager->enqueue_task(h.new_task("f"));
    h.manager->remove_partial_files(task);  // no part path: nothing happens

    std::filesystem::create_directories(h.downloads() / "f.mp4.f.part.d" / "inner");
    for (const char* name : {"f.mp4.f.part", "f.mp4.f.part.id", "f.mp4.f.part.d/inner/x", "keep.mp4"})
        std::ofstream(h.downloads() / name) << "x";
    task.part_path = (h.downloads() / "f.mp4.f.part").string();
    h.manager->remove_partial_files(task);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(h.downloads())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"keep.mp4"});
    h.manager->remove_partial_files(task);  // already gone: ignored
}

TEST(FreeSpace, AFolderNotYetCreatedAnswersForItsNearestExistingParent) {
    QueueHarness h([](ManagerOptions& o) { o.disk_space = nullptr; });
    auto parent = h.manager->free_disk_space(h.dir.path());
    auto missing = h.manager->free_disk_space(h.dir / "not" / "yet" / "there");
    ASSERT_TRUE(parent && missing);
    EXPECT_GT(missing->second, 0u);
    EXPECT_EQ(missing->second, parent->second);
    EXPECT_LE(missing->first, missing->second);
}

namespace {

// Finds two handlers of one executor running at once: a runner's executor must run them one at a
// time (the race inside a runner relies on it).
struct OneAtATime {
    std::atomic<int> inside{0};
    std::atomic<int>* overlaps;
    void touch() {
        if (inside.fetch_add(1) != 0) ++*overlaps;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        inside.fetch_sub(1);
    }
};

// A download held back in pieces, each piece raced against the cancel signal; a handler posted
// beside the race on the runner's executor each time.
class RacingEngine : public DownloadEngine {
public:
    std::string name() const override { return "http"; }
    asio::awaitable<EngineResult> start(const EngineRequest&, const ProgressCallback&,
                                        std::shared_ptr<CancelSignal> cancel) override {
        using namespace asio::experimental::awaitable_operators;
        auto executor = co_await asio::this_coro::executor;
        auto probe = std::make_shared<OneAtATime>();
        probe->overlaps = &overlaps;
        unsigned seed = static_cast<unsigned>(started.fetch_add(1));
        asio::steady_timer piece(executor);
        for (;;) {
            asio::post(executor, [probe] { probe->touch(); });
            probe->touch();
            seed = seed * 1103515245u + 12345u;
            piece.expires_after(std::chrono::microseconds((seed >> 8) % 60));
            auto first = co_await (piece.async_wait(asio::use_awaitable) || cancel->wait());
            ++races;
            if (first.index() == 1) ++cancel_won;
            if (first.index() == 1 || cancel->is_set()) co_return tl::unexpected(DownloadError::canceled());
        }
    }
    std::atomic<int> started{0}, races{0}, cancel_won{0}, overlaps{0};
};

}  // namespace

// Runners spawned by the manager race their download against the cancel signal, set from another
// thread at random moments: every task ends canceled, and no two handlers of one runner ever ran
// at once (a runner spawned without its strand shows it at once).
TEST(CancelRace, RunnersTheManagerSpawnsAreCanceledFromAnotherThreadAtRandomMoments) {
    auto engine = std::make_shared<RacingEngine>();
    QueueHarness h([&](ManagerOptions& o) { o.engines = {engine}; });
    constexpr int kBatches = 40, kPerBatch = 25;
    std::minstd_rand random(20261229);
    for (int batch = 0; batch < kBatches; ++batch) {
        h.manager->set_resource_limits({.concurrency = 0});
        std::vector<std::string> ids;
        for (int i = 0; i < kPerBatch; ++i) {
            ids.push_back("r" + std::to_string(batch) + "-" + std::to_string(i));
            ASSERT_TRUE(h.manager->enqueue_task(h.new_task(ids.back())));
        }
        h.manager->set_resource_limits({.concurrency = kPerBatch});
        h.manager->start_queued_tasks();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (engine->started < (batch + 1) * kPerBatch && std::chrono::steady_clock::now() < deadline) h.drain();
        for (const auto& id : ids) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
            ASSERT_TRUE(h.manager->signal_running_task(id, TaskControl::Cancel)) << id;
        }
        while (!h.manager->running_task_ids().empty() && std::chrono::steady_clock::now() < deadline) h.drain();
        ASSERT_TRUE(h.manager->running_task_ids().empty()) << "batch " << batch;
        for (const auto& id : ids) ASSERT_EQ(h.task(id).state, S::Canceled) << id;
    }
    EXPECT_EQ(engine->overlaps.load(), 0) << "two handlers of one runner ran at once";
    EXPECT_GT(engine->cancel_won.load(), 0);
    std::printf("cancel races: %d runners, %d races, %d won by the cancel\n", engine->started.load(),
                engine->races.load(), engine->cancel_won.load());
}
