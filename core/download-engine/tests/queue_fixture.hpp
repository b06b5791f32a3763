// A download manager over a real database in a temporary folder, a scripted engine, and helpers
// that wait on the task events (never on time).
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <asio/use_future.hpp>

#include "kestova/download/download_manager.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/task_store.hpp"
#include "temp_folder.hpp"

namespace kestova::download::testing {

// One scripted attempt: optional bytes written to the part file, reports sent, then an error, or
// the finished file of `finish` bytes; with neither the attempt runs until it is canceled.
struct Step {
    // Zero means that no part file is written at all.
    uint64_t part_bytes = 0;
    std::vector<ProgressReport> reports;
    // An error takes precedence over `finish` when both are set.
    std::optional<DownloadError> error;
    std::optional<uint64_t> finish;
    std::vector<ProgressReport> after_cancel;  // sent once canceled, before answering Canceled
};
inline Step fails_with(DownloadError e) {
    Step s;
    s.error = std::move(e);
    return s;
}
inline Step finishes(uint64_t size) {
    Step s;
    s.finish = size;
    return s;
}

// Plays back scripted attempts in the order they were added, one for each call of start, and
// records every request. The mutex guards both lists because the test thread adds and reads while
// the manager's threads call start.
class FakeEngine : public DownloadEngine {
public:
    explicit FakeEngine(std::string name = "http") : name_(std::move(name)) {}
    std::string name() const override { return name_; }

    void script(Step step) {
        std::lock_guard hold(mutex_);
        steps_.push_back(std::move(step));
    }
    // Returns a copy, so the caller can inspect it while further attempts are being recorded.
    std::vector<EngineRequest> requests() {
        std::lock_guard hold(mutex_);
        return requests_;
    }
    // Attempts that have sent all their scripted reports.
    std::atomic<int> reported{0};

    asio::awaitable<EngineResult> start(const EngineRequest& request, const ProgressCallback& progress,
                                        std::shared_ptr<CancelSignal> cancel) override {
        // With no script left this default step applies: no bytes, no reports, and a run that
        // lasts until it is canceled.
        Step step;
        {
            // The lock ends with this block, before any callback or co_await. A coroutine may
            // resume on another thread, and a mutex must be unlocked by the thread that locked it.
            std::lock_guard hold(mutex_);
            requests_.push_back(request);
            if (!steps_.empty()) {
                step = std::move(steps_.front());
                steps_.pop_front();
            }
        }
        if (step.part_bytes) std::ofstream(request.part_path, std::ios::binary) << std::string(step.part_bytes, 'x');
        for (const auto& r : step.reports) progress(r);
        // Counted after the last report but before the outcome, so a test can wait for this number
        // and then cancel an attempt known to be running.
        reported.fetch_add(1);
        if (step.error) co_return tl::unexpected(*step.error);
        if (step.finish) {
            const auto final_path = request.dest_dir / request.file_name;
            std::ofstream(final_path, std::ios::binary) << std::string(*step.finish, 'x');
            co_return EngineOutput{final_path, *step.finish};
        }
        // Reports sent after this point let a test see how the manager treats progress that
        // arrives once a cancel has been requested.
        co_await cancel->wait();
        for (const auto& r : step.after_cancel) progress(r);
        co_return tl::unexpected(DownloadError::canceled());
    }

private:
    std::string name_;
    std::mutex mutex_;
    std::deque<Step> steps_;
    std::vector<EngineRequest> requests_;
};

// Members are destroyed in reverse order, so the manager goes before the engine, the events, the
// pools and the database it was given. The folder is declared first and therefore outlives the
// open database.
struct QueueHarness {
    storage::testing::TempFolder dir;
    std::shared_ptr<storage::LockedConnection> database;
    asio::thread_pool runtime{2};
    asio::thread_pool blocking{2};
    std::shared_ptr<TaskEventChannel> events;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // The manager's clock stands still until a test stores a new value, so anything timed by it
    // moves only on request.
    std::atomic<int64_t> clock_ms{0};
    std::shared_ptr<DownloadManager> manager;

    // `configure` may change the options before the manager is built.
    template <class F>
    explicit QueueHarness(F configure) {
        // Failures here abort because the ASSERT macros of GoogleTest return from the function and
        // cannot be used in a constructor.
        auto c = storage::open_database((dir / "kestova.db").string());
        if (!c) std::abort();
        database = std::make_shared<storage::LockedConnection>(std::move(*c));
        events = std::make_shared<TaskEventChannel>(runtime.get_executor(), kTaskEventCapacity);
        ManagerOptions o;
        o.database = database;
        o.engines = {engine};
        o.events = events;
        o.runtime = runtime.get_executor();
        o.blocking = blocking.get_executor();
        // The clock captures this object, so the harness must outlive every use of the options.
        o.clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock_ms.load())); };
        o.delay_scale = 0;
        // Runs after all the defaults are set, so a test can override any of them, and before the
        // options are moved into the manager.
        configure(o);
        manager = DownloadManager::create(std::move(o));
        // The probe answers yes without touching the network, so results do not depend on the
        // machine's connection.
        manager->set_network_probe([] { return true; });
    }
    QueueHarness() : QueueHarness([](ManagerOptions&) {}) {}

    ~QueueHarness() {
        // Nothing new starts as runners end, no sender waits for room, every runner is told.
        manager->shut_down();
        // The pools are joined only after the runners have been given time to end, while the
        // manager still exists.
        wait_idle();
        runtime.join();
        blocking.join();
    }

    std::filesystem::path downloads() const { return dir / "downloads"; }

    NewTask new_task(const std::string& id) const {
        NewTask t;
        t.id = id;
        t.url = "https://media.example/" + id + ".mp4";
        t.source_host = "media.example";
        t.title = "Title " + id;
        t.engine = "http";
        t.format_label = "MP4";
        t.dest_dir = downloads().string();
        t.file_name = id + ".mp4";
        return t;
    }

    // Reads the stored row rather than the manager's view, so it shows what was really saved. An
    // unknown id aborts the test program.
    TaskRecord task(const std::string& id) {
        auto db = database->lock();
        auto t = storage::get_task(*db, id);
        if (!t) std::abort();
        return *t;
    }

    template <class... A>
    void sql(const char* text, const A&... args) {
        auto db = database->lock();
        if (!db->execute(text, args...)) std::abort();
    }

    // The next event; fails the test when none arrives within a generous bound.
    std::optional<TaskEvent> next_event() {
        // The future is completed on a pool thread, which lets the test thread block here with a
        // time limit.
        auto f = events->async_receive(asio::use_future);
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "no task event arrived";
            return std::nullopt;
        }
        return f.get();
    }

    // Events up to and including the first that `match` accepts.
    template <class P>
    std::vector<TaskEvent> events_until(P match) {
        // On a timeout the events seen so far are returned, and next_event has already marked the
        // test failed. Otherwise the matching event is the last element.
        std::vector<TaskEvent> seen;
        while (auto e = next_event()) {
            seen.push_back(*e);
            if (match(*e)) return seen;
        }
        return seen;
    }

    // Events of other tasks and of other kinds are collected along the way, so a test can check
    // what happened before the state was reached.
    std::vector<TaskEvent> until_state(const std::string& id, TaskState state) {
        return events_until([&](const TaskEvent& e) {
            auto* t = std::get_if<TaskRecord>(&e);
            return t && t->id == id && t->state == state;
        });
    }

    // Events already queued, without waiting.
    std::vector<TaskEvent> drain() {
        std::vector<TaskEvent> out;
        // try_receive calls the handler at once when an event is waiting and returns false when
        // there is none, which ends the loop.
        while (events->try_receive([&](std::error_code, TaskEvent e) { out.push_back(std::move(e)); })) {
        }
        return out;
    }

    // Gives up quietly after 20 seconds, so a stuck runner cannot hold this loop forever.
    void wait_idle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!manager->running_task_ids().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
};

// Picks the events of one kind, keeping their order.
template <class E>
std::vector<E> events_of(const std::vector<TaskEvent>& all) {
    std::vector<E> out;
    for (const auto& e : all)
        if (auto* x = std::get_if<E>(&e)) out.push_back(*x);
    return out;
}

}  // namespace kestova::download::testing
