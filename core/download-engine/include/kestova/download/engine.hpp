// The interface of a download engine ("http" for direct downloads, "ytdlp" for the extractor),
// what the task runner gives it for one attempt, and the cancellation signal it must obey.
//
// Engines run on the downloads runtime (standalone Asio, C++20 coroutines). An engine's `start`
// is awaited by the task's runner, which keeps the request and the progress callback alive until
// the operation ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/task_events.hpp"
#include "kestova/url/url.hpp"

namespace kestova::download {

// A one-shot signal: once set it stays set; any number of coroutines may wait for it, and any
// thread may set it. A wait that its caller cancels (the losing side of a race) ends at once.
// The waiter always resumes through a post to its own executor. A race such as
// `co_await (operation || cancel->wait())` must run on a strand (or a one-thread context): Asio's
// parallel groups touch each branch's cancellation handler from whichever thread completes a
// branch, so two threads of one io_context completing both branches at once corrupt them.
class CancelSignal : public std::enable_shared_from_this<CancelSignal> {
public:
    static std::shared_ptr<CancelSignal> create() { return std::shared_ptr<CancelSignal>(new CancelSignal()); }

    void set();
    bool is_set() const;
    // Completes once the signal is set (at once when it already is), on the awaiting coroutine's
    // executor.
    asio::awaitable<void> wait();

    struct Waiter;

private:
    CancelSignal() = default;
    struct Withdraw;
    mutable std::mutex mutex_;
    bool set_ = false;
    uint64_t next_id_ = 0;
    std::vector<std::shared_ptr<Waiter>> waiters_;
};

// What the runner builds for each attempt; read-only for the engine.
struct EngineRequest {
    std::optional<uint64_t> speed_limit;  // bytes per second, already divided by the concurrency
    uint64_t fragments = 1;
    uint64_t threads = 1;
    std::optional<std::string> subtitle_language;
    bool eco = false;
    url::Url url;                          // the task's link as the link check accepted it
    std::filesystem::path part_path;       // where the partial data lives
    std::filesystem::path dest_dir;
    std::string file_name;
    std::optional<std::string> format_id;
    std::chrono::milliseconds progress_interval{1000};
    // Where the engine's file work runs (short blocking calls); inline when empty.
    asio::any_io_executor blocking;
};

struct EngineOutput {
    std::filesystem::path final_path;
    uint64_t size = 0;
};

using EngineResult = tl::expected<EngineOutput, DownloadError>;

class DownloadEngine {
public:
    virtual ~DownloadEngine() = default;
    // The name tasks store in tasks.engine.
    virtual std::string name() const = 0;
    // One attempt. Must answer Canceled soon after `cancel` is set, report progress only through
    // `progress`, keep its partial data at request.part_path (and in the side files
    // "<part>.id" or the folder "<part>.d" only), and on success answer the finished file's path
    // and size. Side files may outlive a success: the runner deletes them once the completion is
    // stored.
    virtual asio::awaitable<EngineResult> start(const EngineRequest& request, const ProgressCallback& progress,
                                                std::shared_ptr<CancelSignal> cancel) = 0;
};

}  // namespace kestova::download
