// The persistent download queue: tasks in the `tasks` table, how many run at once, one runner per
// running task on the downloads runtime, the user's actions on tasks and the control commands
// that reach a running task, partial-file clean-up and the start-up repair of the table.
//
// The manager downloads nothing itself: each task runs through the engine its row names.
//
// Threads: shared by counted reference; every operation may be called from any thread. Runners
// run on `ManagerOptions::runtime`, their file work on `ManagerOptions::blocking`; no operation
// blocks on the runtime. Locks are held only for the statement or copy at hand, never across a
// wait. Nesting: start step, then running map, then resource limits; a control cell, then the
// database. No event is sent while a lock of the manager is held, except by a command applied
// under its control cell's lock, which only its own runner takes.
//
// Task events go into the bounded channel in the order they are sent, and none is dropped while
// the manager runs: when the channel is full a sender waits for room. A runner's own sends
// suspend it (publish and the awaited forms below); any other thread blocks, except a thread of
// `ManagerOptions::runtime`, which the event pump needs and so never blocks: its sends queue in
// order behind the waiting ones. A wait ends once the event is in the channel, or when the
// channel is closed (close_events) or canceled, or once shut_down began (the event is then
// dropped).
//
// Errors: operations that can fail answer a ManagerError (storage failures as its Storage kind,
// "task {id} not found" for a missing task).
//
// Start-up order on the service's side: create, recover_interrupted_tasks, start_queued_tasks.
// Shut-down: shut_down, which stops every start from then on, ends every wait for room in the
// channel (it cancels the channel's waiting operations: the pump must take a canceled receive as
// no event, not as the end) and signals Shutdown to every running task; those runners end leaving
// their task's state as it was, for the next start's recovery.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <tl/expected.hpp>

#include "kestova/download/engine.hpp"
#include "kestova/download/task_events.hpp"
#include "kestova/download/task_states.hpp"
#include "kestova/platform/disk.hpp"
#include "kestova/storage/locked_connection.hpp"

namespace kestova::download {

// The bounded stream of task events; the downloads service's event pump owns the receiving side.
// The sending side is the manager's: the channel is closed through DownloadManager::close_events,
// never by its own close(), which completes only the waiting receives and leaves a waiting send
// queued for ever (holding its executor's work, so the runtime's join never returns).
using TaskEventChannel = asio::experimental::concurrent_channel<void(std::error_code, TaskEvent)>;
inline constexpr std::size_t kTaskEventCapacity = 256;
// Open tasks the queue holds at most.
inline constexpr std::size_t kMaxOpenTasks = 500;

// The command in a running task's control cell.
enum class TaskControl : unsigned char { Pause = 0, Cancel = 1, Shutdown = 2 };
inline constexpr unsigned char kNoCommand = 255;

// Read by a runner after its cancellation signal was set; the last command stored wins.
struct ControlCell {
    std::mutex mutex;
    unsigned char value = kNoCommand;
};

// Replaced by the downloads service whenever the user changes the resource mode or concurrency.
struct ResourceLimits {
    std::chrono::milliseconds progress_interval{1000};
    uint64_t concurrency = 3;  // tasks that may run at once
    uint64_t threads = 1;      // converter threads per task
    uint64_t fragments = 2;    // parallel fragments per extractor download
    bool eco = false;
};

struct DownloadPreferences {
    std::optional<uint64_t> speed_limit;           // bytes per second over all tasks; absent: none
    std::optional<std::string> subtitle_language;  // "fr" or "en"; absent: no subtitles
};

struct RetryPolicy {
    std::chrono::milliseconds base_delay{2000};
    std::chrono::milliseconds max_delay{60000};
    uint32_t max_retries = 5;
};

// What enqueue_task inserts.
struct NewTask {
    std::string id, url, source_host, title, engine, format_label, dest_dir, file_name;
    std::optional<std::string> format_id, thumbnail;
    bool audio = false;
};

struct ManagerOptions {
    std::shared_ptr<storage::LockedConnection> database;
    std::vector<std::shared_ptr<DownloadEngine>> engines;  // each registered under its name()
    std::shared_ptr<TaskEventChannel> events;
    asio::any_io_executor runtime;   // where runners run
    asio::any_io_executor blocking;  // folder creation, file sizes, deletions
    RetryPolicy retry;
    // The monotonic clock of the progress throttle (tests step it by hand).
    std::function<std::chrono::steady_clock::time_point()> clock;
    // Multiplies the retry delays and the offline polling interval (tests shrink them).
    double delay_scale = 1.0;
    // Called on the blocking executor with the row of a task that finished with a file (its
    // final path set), before its completed state is stored and published; also for the tasks
    // that recovery completes. Must not throw.
    std::function<void(const TaskRecord&)> on_completed;
    // Called by pause_task once it has read the task and before it decides (tests hold the step
    // there to meet the start of post-processing).
    std::function<void(const std::string& id)> before_pause;
    // The free-space query; platform::disk_space when empty.
    std::function<std::optional<platform::DiskSpace>(const std::filesystem::path&)> disk_space;
};

using ManagerStatus = tl::expected<void, ManagerError>;
template <class T>
using ManagerResult = tl::expected<T, ManagerError>;

class DownloadManager : public std::enable_shared_from_this<DownloadManager> {
public:
    static std::shared_ptr<DownloadManager> create(ManagerOptions options);
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // ---- queue and actions ----
    // UnknownEngine, QueueFull (500 open tasks already) or Storage; nothing inserted on failure.
    ManagerResult<TaskRecord> enqueue_task(const NewTask& task);
    // Starts runners for the first queued or waiting tasks up to the concurrency; failures are
    // dropped (the next call tries again). Concurrent callers never exceed the concurrency.
    void start_queued_tasks();
    // Starts one runner unless the task already has one; ignores the concurrency.
    void spawn_task_runner(const TaskRecord& task);
    ManagerResult<std::vector<TaskRecord>> list_open_tasks();
    std::vector<std::string> running_task_ids();
    // True when the task has a runner and the command was delivered.
    bool signal_running_task(const std::string& id, TaskControl command);
    ManagerStatus resume_task(const std::string& id);
    ManagerStatus pause_task(const std::string& id);
    ManagerStatus start_task_now(const std::string& id);
    // For a task without a runner: partial files deleted, state canceled, history row written.
    ManagerStatus cancel_task(const TaskRecord& task);
    // Deletes "<part>", "<part>.id" and the folder "<part>.d"; every failure is ignored.
    void remove_partial_files(const TaskRecord& task);
    // (bytes available to the caller, total bytes) of the volume of `folder` or of its nearest
    // existing ancestor.
    std::optional<std::pair<uint64_t, uint64_t>> free_disk_space(const std::filesystem::path& folder);
    bool is_offline();
    // Tasks that were analyzing, downloading or processing when the app ended become queued, or
    // paused with their bytes kept when they resume; all rows or none. A task whose finished
    // file was already placed (the engine's side record names it) is completed with that file
    // instead, with its history row, so that a restart never downloads it again.
    storage::StorageStatus recover_interrupted_tasks();
    // From now on no runner starts (queued tasks stay queued) and no sender waits for room; every
    // running task is told to shut down. Called once the application's shutdown has begun.
    void shut_down();
    bool shutting_down() const noexcept { return shutting_down_.load(); }
    // Closes the event channel: every send waiting for room ends at once with an error (its
    // event dropped), a waiting receive ends as closed, and every later send returns at once.
    void close_events();

    // ---- states, events, history ----
    // The only way a state changes while the app runs: checked against the transition table
    // under the database lock, then published as a task event.
    storage::StorageResult<TaskRecord> set_task_state(const std::string& id, TaskState target);
    // Waits for room in a full channel as the header says; never fails. Must not be called with a
    // lock held that a thread of the runtime may wait for.
    void send_task_event(TaskEvent event);
    void emit_task_changed(const TaskRecord& task);
    // Writes the history row of a task in a final state and publishes it; failures are dropped.
    void record_history(const TaskRecord& task, storage::HistoryStatus status,
                        const std::optional<std::string>& reason);
    // The forms for a runner: as above, the waits for room suspending the coroutine.
    asio::awaitable<void> publish(TaskEvent event);
    asio::awaitable<storage::StorageResult<TaskRecord>> change_task_state(std::string id, TaskState target);
    asio::awaitable<void> write_history(TaskRecord task, storage::HistoryStatus status,
                                        std::optional<std::string> reason);
    // A progress callback for one attempt of `task_id`, with a fresh throttle: the row is written
    // at most once per 2 s (and whenever the resume flag changes); every report is an event.
    ProgressCallback progress_callback(const std::string& task_id);

    // ---- settings of the downloads service ----
    void set_resource_limits(const ResourceLimits& limits);
    ResourceLimits resource_limits();
    void set_preferences(const DownloadPreferences& preferences);
    DownloadPreferences preferences();
    void set_staging_folder(std::optional<std::filesystem::path> folder);
    std::optional<std::filesystem::path> staging_folder();
    void set_network_probe(std::function<bool()> has_route);

    // ---- what the runners use ----
    std::shared_ptr<DownloadEngine> engine(const std::string& name) const;
    const RetryPolicy& retry_policy() const noexcept { return options_.retry; }
    double delay_scale() const noexcept { return options_.delay_scale; }
    const asio::any_io_executor& blocking_executor() const noexcept { return options_.blocking; }
    storage::LockedConnection::Guard lock_database() { return options_.database->lock(); }
    // Called by a runner as its last step: leaves the running map, then starts what may start.
    void runner_finished(const std::string& id);
    // Runs the completion hook, if any, for a task that finished with a file.
    void record_completion(const TaskRecord& task);

private:
    explicit DownloadManager(ManagerOptions options);
    std::chrono::steady_clock::time_point now() const;
    // The checked move of set_task_state without its events, and those events.
    storage::StorageResult<TaskRecord> store_task_state(const std::string& id, TaskState target);
    std::vector<TaskEvent> state_events(const TaskRecord& task, TaskState target);
    // The history row record_history writes; none on failure.
    std::optional<storage::HistoryRecord> insert_history(const TaskRecord& task, storage::HistoryStatus status,
                                                         const std::optional<std::string>& reason);

    struct RunningEntry {
        std::shared_ptr<CancelSignal> signal;
        std::shared_ptr<ControlCell> cell;
    };
    enum class PauseSignal { NoRunner, Processing, Sent };
    // Tells a running task to pause unless it is processing, deciding under its control cell's
    // lock.
    PauseSignal signal_pause(const std::string& id);
    // The move to processing of a running task, under its control cell's lock; skipped when a
    // command is already on its way.
    void enter_processing(const std::string& id);

    ManagerOptions options_;
    std::map<std::string, std::shared_ptr<DownloadEngine>, std::less<>> engines_;
    std::mutex start_mutex_;  // one start_queued_tasks step at a time
    std::atomic<bool> shutting_down_{false};
    // Held while a send starts waiting and while shut_down cancels the waits, so that no wait
    // begins after shut_down.
    std::mutex send_mutex_;
    std::mutex running_mutex_;
    std::map<std::string, RunningEntry, std::less<>> running_;
    std::mutex limits_mutex_;
    ResourceLimits limits_;
    std::mutex preferences_mutex_;
    DownloadPreferences preferences_;
    std::mutex staging_mutex_;
    std::optional<std::filesystem::path> staging_;
    std::mutex probe_mutex_;
    std::function<bool()> probe_;
};

}  // namespace kestova::download
