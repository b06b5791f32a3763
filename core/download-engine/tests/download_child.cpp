// A process that runs download tasks to their end through the real manager and HTTP engine, for
// the tests and the benchmark that kill it midway and start it again:
//
//   kv_download_child <database> <download folder> <id>=<url> ...
//
// Each start repairs what the last one left (as the downloads service does at start-up), resumes
// the tasks the repair paused, adds the tasks not in the table yet, and waits until every one is
// completed, failed or canceled. It prints "<id> <state>" per task and exits 0 when all completed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/download_manager.hpp"
#include "kestova/download/http_engine.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/task_store.hpp"

using namespace kestova;
using namespace kestova::download;

// Takes the task events as the app's pump does (senders wait while the channel is full).
asio::awaitable<void> drain(std::shared_ptr<TaskEventChannel> events) {
    for (;;) {
        auto [ec, event] = co_await events->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) co_return;
    }
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <database> <download folder> <id>=<url> ...\n", argv[0]);
        return 2;
    }
    auto opened = storage::open_database(argv[1]);
    if (!opened) {
        std::fprintf(stderr, "cannot open the database\n");
        return 2;
    }
    auto database = std::make_shared<storage::LockedConnection>(std::move(*opened));
    asio::thread_pool runtime(2), blocking(2);
    ManagerOptions options;
    options.database = database;
    options.engines = {std::make_shared<HttpEngine>(HttpClient::create())};
    auto events = std::make_shared<TaskEventChannel>(runtime.get_executor(), kTaskEventCapacity);
    asio::co_spawn(runtime, drain(events), asio::detached);
    options.events = events;
    options.runtime = runtime.get_executor();
    options.blocking = blocking.get_executor();
    auto manager = DownloadManager::create(std::move(options));
    manager->set_network_probe([] { return true; });
    manager->set_resource_limits({.concurrency = 8});
    if (!manager->recover_interrupted_tasks()) {
        std::fprintf(stderr, "recovery failed\n");
        return 2;
    }

    std::vector<std::string> ids;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        const std::string id = arg.substr(0, eq);
        ids.push_back(id);
        auto row = database->with([&](storage::Connection& c) { return storage::get_task(c, id); });
        if (row && row->state == TaskState::Paused) {
            (void)manager->resume_task(id);
        } else if (!row) {
            NewTask t;
            t.id = id;
            t.url = arg.substr(eq + 1);
            t.source_host = "127.0.0.1";
            t.title = id;
            t.engine = "http";
            t.format_label = "Original";
            t.dest_dir = argv[2];
            t.file_name = id + ".bin";
            if (auto added = manager->enqueue_task(t); !added) {
                std::fprintf(stderr, "%s\n", added.error().text().c_str());
                return 2;
            }
        }
    }
    manager->start_queued_tasks();

    // Bounded: a download that stalls for good ends the run with the states as they are.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool all_completed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        bool finished = true;
        all_completed = true;
        for (const auto& id : ids) {
            auto row = database->with([&](storage::Connection& c) { return storage::get_task(c, id); });
            const TaskState s = row ? row->state : TaskState::Failed;
            finished = finished && (s == TaskState::Completed || s == TaskState::Failed || s == TaskState::Canceled);
            all_completed = all_completed && s == TaskState::Completed;
        }
        if (finished) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& id : ids) {
        auto row = database->with([&](storage::Connection& c) { return storage::get_task(c, id); });
        std::printf("%s %s\n", id.c_str(), row ? std::string(storage::task_state_text(row->state)).c_str() : "missing");
    }
    std::fflush(stdout);
    manager->close_events();  // ends the drain and any send still waiting, so the join returns
    runtime.join();
    blocking.join();
    return all_completed ? 0 : 1;
}
