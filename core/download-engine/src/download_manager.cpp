#include "kestova/download/download_manager.hpp"

#include <algorithm>
#include <condition_variable>

#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/http_engine.hpp"
#include "kestova/download/task_runner.hpp"
#include "kestova/platform/network_route.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/task_store.hpp"

namespace kestova::download {
namespace {

using storage::StorageError;
using storage::StorageResult;
using storage::storage_fail;

constexpr std::chrono::seconds kProgressWriteInterval{2};
// Rows listed beyond the free slots, for those that turn out to be running already.
constexpr uint32_t kStartSlack = 8;

constexpr const char* kCountOpenTasks =
    "SELECT COUNT(*) FROM tasks WHERE state IN ('queued', 'analyzing', 'waiting', 'downloading', 'paused', "
    "'processing', 'failed')";
constexpr const char* kNextPosition =
    "SELECT COALESCE(MAX(m), 0) + 1 FROM ("
    "SELECT MAX(position) AS m FROM tasks WHERE state = 'queued' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'analyzing' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'waiting' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'downloading' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'paused' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'processing' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'completed' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'failed' UNION ALL "
    "SELECT MAX(position) FROM tasks WHERE state = 'canceled')";

// The one integer a query answers.
StorageResult<int64_t> single_integer(storage::Connection& c, const char* sql) {
    auto st = c.prepare(sql);
    if (!st) return storage_fail(std::move(st.error()));
    auto row = st->step();
    if (!row) return storage_fail(std::move(row.error()));
    if (!*row) return storage_fail(StorageError::sqlite({0, "no row"}));
    auto value = st->integer(0);
    st->reset();
    return value;
}

ManagerError as_manager_error(StorageError e) { return ManagerError::storage(std::move(e)); }

template <class T>
tl::unexpected<ManagerError> manager_fail(StorageResult<T>&& r) {
    return tl::unexpected(as_manager_error(std::move(r.error())));
}

int64_t as_sql_integer(uint64_t v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }

// How often a blocked sender looks whether its wait should end without room (the channel closed,
// the manager shutting down, the runtime stopped); room itself wakes it at once.
constexpr std::chrono::milliseconds kSendRecheck{50};

// False only on a thread known not to run `executor`: a thread of an executor of another kind
// counts as one of its threads, and so never blocks.
bool may_run_on(const asio::any_io_executor& executor) {
    if (const auto* io = executor.target<asio::io_context::executor_type>()) return io->running_in_this_thread();
    if (const auto* pool = executor.target<asio::thread_pool::executor_type>()) return pool->running_in_this_thread();
    return true;
}

bool stopped(const asio::any_io_executor& executor) {
    if (const auto* io = executor.target<asio::io_context::executor_type>()) return io->context().stopped();
    return false;
}

// One blocked sender: set once its event is in the channel (or its send failed).
struct SendWait {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    void finish() {
        {
            std::lock_guard hold(mutex);
            done = true;
        }
        changed.notify_all();
    }
};

// The throttle of one attempt's progress callback.
struct ProgressThrottle {
    std::mutex mutex;
    std::chrono::steady_clock::time_point last_write;
    std::optional<bool> last_resume;
    bool processing_reported = false;
};

}  // namespace

std::shared_ptr<DownloadManager> DownloadManager::create(ManagerOptions options) {
    return std::shared_ptr<DownloadManager>(new DownloadManager(std::move(options)));
}

DownloadManager::DownloadManager(ManagerOptions options) : options_(std::move(options)), probe_(platform::has_network_route) {
    for (const auto& e : options_.engines) engines_[e->name()] = e;
    if (!options_.disk_space) options_.disk_space = platform::disk_space;
}

std::chrono::steady_clock::time_point DownloadManager::now() const {
    return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

std::shared_ptr<DownloadEngine> DownloadManager::engine(const std::string& name) const {
    auto it = engines_.find(name);
    return it == engines_.end() ? nullptr : it->second;
}

// ---- states, events, history -------------------------------------------------------------------

StorageResult<TaskRecord> DownloadManager::store_task_state(const std::string& id, TaskState target) {
    auto db = lock_database();
    auto task = storage::get_task(*db, id);
    if (!task) return task;
    if (!transition_allowed(task->state, target))
        return storage_fail(TransitionError{task->state, target}.to_storage_error());
    const int64_t now = storage::now_millis();
    std::optional<int64_t> completed;
    if (target == TaskState::Completed) completed = now;
    auto changed = db->execute(
        "UPDATE tasks SET state = ?2, updated_at = ?3, completed_at = COALESCE(?4, completed_at) WHERE id = ?1", id,
        storage::task_state_text(target), now, completed);
    if (!changed) return storage_fail(std::move(changed.error()));
    return storage::get_task(*db, id);
}

std::vector<TaskEvent> DownloadManager::state_events(const TaskRecord& task, TaskState target) {
    std::vector<TaskEvent> out;
    out.emplace_back(task);
    if (target == TaskState::Canceled) out.emplace_back(RemovedEvent{task.id});
    return out;
}

StorageResult<TaskRecord> DownloadManager::set_task_state(const std::string& id, TaskState target) {
    auto updated = store_task_state(id, target);
    if (!updated) return updated;
    for (auto& e : state_events(*updated, target)) send_task_event(std::move(e));
    return updated;
}

asio::awaitable<StorageResult<TaskRecord>> DownloadManager::change_task_state(std::string id, TaskState target) {
    auto updated = store_task_state(id, target);
    if (!updated) co_return updated;
    for (auto& e : state_events(*updated, target)) co_await publish(std::move(e));
    co_return updated;
}

void DownloadManager::send_task_event(TaskEvent event) {
    const auto& channel = options_.events;
    if (!channel) return;
    if (channel->try_send(std::error_code{}, std::move(event))) return;  // moved only when sent
    auto wait = std::make_shared<SendWait>();
    {
        std::lock_guard hold(send_mutex_);
        if (shutting_down_ || !channel->is_open()) return;
        if (may_run_on(options_.runtime)) {
            // The pump needs this thread: the event waits in the channel's queue instead.
            channel->async_send(std::error_code{}, std::move(event), [](std::error_code) {});
            return;
        }
        channel->async_send(std::error_code{}, std::move(event), [wait](std::error_code) { wait->finish(); });
    }
    std::unique_lock lock(wait->mutex);
    while (!wait->changed.wait_for(lock, kSendRecheck, [&] { return wait->done; })) {
        // A stopped runtime runs no completion, not even the error that a close or a shutdown
        // gives the waiting send.
        if (shutting_down_ || !channel->is_open() || stopped(options_.runtime)) return;
    }
}

asio::awaitable<void> DownloadManager::publish(TaskEvent event) {
    const auto& channel = options_.events;
    if (!channel) co_return;
    if (channel->try_send(std::error_code{}, std::move(event))) co_return;
    auto initiate = [this, channel](auto handler, TaskEvent e) {
        {
            std::lock_guard hold(send_mutex_);
            if (!shutting_down_ && channel->is_open()) {
                channel->async_send(std::error_code{}, std::move(e), std::move(handler));
                return;
            }
        }
        auto home = asio::get_associated_executor(handler, options_.runtime);
        asio::post(home, [h = std::move(handler)]() mutable { std::move(h)(std::error_code{}); });
    };
    std::error_code ignored;  // sent, or dropped by a closed channel or the shutdown
    auto token = asio::redirect_error(asio::use_awaitable, ignored);
    co_await asio::async_initiate<decltype(token), void(std::error_code)>(initiate, token, std::move(event));
}

void DownloadManager::emit_task_changed(const TaskRecord& task) { send_task_event(TaskEvent(task)); }

std::optional<storage::HistoryRecord> DownloadManager::insert_history(const TaskRecord& task,
                                                                      storage::HistoryStatus status,
                                                                      const std::optional<std::string>& reason) {
    auto db = lock_database();
    std::optional<int64_t> total;
    if (task.total_bytes) total = as_sql_integer(*task.total_bytes);
    auto inserted = db->execute(
        "INSERT INTO history (task_id, title, source_host, format_label, total_bytes, done_bytes, status, reason, "
        "final_path, finished_at, url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        task.id, task.title, task.source_host, task.format_label, total, as_sql_integer(task.downloaded_bytes),
        storage::history_status_text(status), reason, task.final_path, storage::now_millis(), task.url);
    if (!inserted) return std::nullopt;
    auto row = storage::get_history(*db, db->last_insert_rowid());
    if (!row) return std::nullopt;
    return std::move(*row);
}

void DownloadManager::record_history(const TaskRecord& task, storage::HistoryStatus status,
                                     const std::optional<std::string>& reason) {
    if (auto row = insert_history(task, status, reason)) send_task_event(TaskEvent(std::move(*row)));
}

asio::awaitable<void> DownloadManager::write_history(TaskRecord task, storage::HistoryStatus status,
                                                     std::optional<std::string> reason) {
    auto row = insert_history(task, status, reason);
    if (!row) co_return;
    TaskEvent event(std::move(*row));
    co_await publish(std::move(event));
}

ProgressCallback DownloadManager::progress_callback(const std::string& task_id) {
    auto throttle = std::make_shared<ProgressThrottle>();
    throttle->last_write = now();
    return [self = shared_from_this(), throttle, id = task_id](const ProgressReport& r) {
        bool enter_processing = false;
        {
            std::lock_guard hold(throttle->mutex);
            const bool resume_changed = throttle->last_resume != r.supports_resume;
            if (resume_changed || self->now() - throttle->last_write >= kProgressWriteInterval) {
                auto db = self->lock_database();
                (void)storage::update_task_progress(*db, id, r.downloaded, r.total);
                if (resume_changed)
                    (void)db->execute("UPDATE tasks SET supports_resume = ?2 WHERE id = ?1", id, r.supports_resume);
                throttle->last_write = self->now();
                throttle->last_resume = r.supports_resume;
            }
            if (r.processing && !throttle->processing_reported) {
                throttle->processing_reported = true;
                enter_processing = true;
            }
        }
        if (enter_processing) self->enter_processing(id);
        std::optional<uint64_t> eta;
        if (r.total && *r.total >= r.downloaded && r.rate > 1.0)
            eta = static_cast<uint64_t>(static_cast<double>(*r.total - r.downloaded) / r.rate);
        self->send_task_event(ProgressEvent{id, r.total, r.downloaded, r.rate, r.supports_resume, r.processing, eta});
    };
}

// ---- queue and actions ---------------------------------------------------------------------------

ManagerResult<TaskRecord> DownloadManager::enqueue_task(const NewTask& t) {
    if (!engine(t.engine)) return tl::unexpected(ManagerError::unknown_engine(t.engine));
    TaskRecord inserted;
    {
        auto db = lock_database();
        // The count, the position and the insert see one state of the table.
        auto tx = storage::Transaction::begin(*db, storage::Transaction::Mode::Immediate);
        if (!tx) return manager_fail(std::move(tx));
        // Rows of every state are counted from the table's pages alone; only a table of 500 rows
        // or more needs its open rows counted, by their seven state texts, a search of the
        // (state, position) index. The next position is the largest of the per-state maxima, also
        // index searches, where a plain MAX would scan the whole index on every insert.
        auto rows = single_integer(*db, "SELECT COUNT(*) FROM tasks");
        if (!rows) return manager_fail(std::move(rows));
        if (*rows >= static_cast<int64_t>(kMaxOpenTasks)) {
            auto open = single_integer(*db, kCountOpenTasks);
            if (!open) return manager_fail(std::move(open));
            if (*open >= static_cast<int64_t>(kMaxOpenTasks)) return tl::unexpected(ManagerError::queue_full());
        }
        auto position = single_integer(*db, kNextPosition);
        if (!position) return manager_fail(std::move(position));

        const int64_t now = storage::now_millis();
        auto done = db->execute(
            "INSERT INTO tasks (id, url, source_host, title, kind, engine, format_id, format_label, state, position, "
            "dest_dir, file_name, created_at, updated_at, thumbnail) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
            "?11, ?12, ?13, ?13, ?14)",
            t.id, t.url, t.source_host, t.title, t.audio ? "audio" : "video", t.engine, t.format_id, t.format_label,
            storage::task_state_text(TaskState::Queued), *position, t.dest_dir, t.file_name, now, t.thumbnail);
        if (!done) return manager_fail(std::move(done));
        auto row = storage::get_task(*db, t.id);
        if (!row) return manager_fail(std::move(row));
        if (auto committed = tx->commit(); !committed) return manager_fail(std::move(committed));
        inserted = std::move(*row);
    }
    emit_task_changed(inserted);
    start_queued_tasks();
    return inserted;
}

void DownloadManager::start_queued_tasks() {
    // One step at a time: two callers that both counted the same free slots would each start a
    // different task for them.
    std::lock_guard step(start_mutex_);
    if (shutting_down_) return;
    uint64_t running = 0, concurrency = 0;
    {
        std::lock_guard map(running_mutex_);
        running = running_.size();
        std::lock_guard limits(limits_mutex_);
        concurrency = limits_.concurrency;
    }
    if (running >= concurrency) return;
    const uint64_t free = concurrency - running;
    StorageResult<std::vector<TaskRecord>> rows;
    {
        auto db = lock_database();
        rows = storage::list_tasks_where(
            *db, storage::TaskCondition::startable(static_cast<uint32_t>(std::min<uint64_t>(free + kStartSlack, UINT32_MAX))));
    }
    if (!rows) return;
    uint64_t started = 0;
    for (const auto& row : *rows) {
        if (started >= free) break;
        {
            std::lock_guard map(running_mutex_);
            if (running_.count(row.id)) continue;
        }
        spawn_task_runner(row);
        ++started;
    }
}

void DownloadManager::spawn_task_runner(const TaskRecord& task) {
    RunningEntry entry{CancelSignal::create(), std::make_shared<ControlCell>()};
    {
        // Checked under the running map's lock, which shut_down takes after raising the flag:
        // a runner either starts before and is told, or does not start.
        std::lock_guard map(running_mutex_);
        if (shutting_down_) return;
        if (!running_.emplace(task.id, entry).second) return;
    }
    asio::co_spawn(asio::make_strand(options_.runtime), run_task(shared_from_this(), task, entry.signal, entry.cell), asio::detached);
}

void DownloadManager::runner_finished(const std::string& id) {
    {
        std::lock_guard map(running_mutex_);
        running_.erase(id);
    }
    start_queued_tasks();
}

void DownloadManager::shut_down() {
    {
        std::lock_guard map(running_mutex_);
        shutting_down_ = true;
    }
    {
        // Every send waiting for room ends now (its event dropped); the buffered events stay. A
        // closed channel has no waiting send (close_events ended them) and is left alone: its
        // cancel would complete waiting operations as receives.
        std::lock_guard hold(send_mutex_);
        if (options_.events && options_.events->is_open()) options_.events->cancel();
    }
    for (const auto& id : running_task_ids()) signal_running_task(id, TaskControl::Shutdown);
}

void DownloadManager::close_events() {
    const auto& channel = options_.events;
    if (!channel) return;
    // Under the send lock no send of the manager starts between the two steps. A channel that is
    // ready has no receive waiting, so its cancel reaches only the waiting sends.
    std::lock_guard hold(send_mutex_);
    if (!channel->is_open()) return;
    if (channel->ready()) channel->cancel();
    channel->close();
}

void DownloadManager::record_completion(const TaskRecord& task) {
    if (!options_.on_completed) return;
    try {
        options_.on_completed(task);
    } catch (...) {
        // The completion stands without the hook's records; the next start adds them.
    }
}

ManagerResult<std::vector<TaskRecord>> DownloadManager::list_open_tasks() {
    auto db = lock_database();
    auto rows = storage::list_tasks_where(*db, storage::TaskCondition::unfinished());
    if (!rows) return manager_fail(std::move(rows));
    return std::move(*rows);
}

std::vector<std::string> DownloadManager::running_task_ids() {
    std::lock_guard map(running_mutex_);
    std::vector<std::string> ids;
    ids.reserve(running_.size());
    for (const auto& [id, entry] : running_) ids.push_back(id);
    return ids;
}

bool DownloadManager::signal_running_task(const std::string& id, TaskControl command) {
    RunningEntry entry;
    {
        std::lock_guard map(running_mutex_);
        auto it = running_.find(id);
        if (it == running_.end()) return false;
        entry = it->second;
    }
    {
        // Taken outside the map's lock: a command being applied holds its cell while it publishes.
        std::lock_guard cell(entry.cell->mutex);
        entry.cell->value = static_cast<unsigned char>(command);
    }
    const auto& signal = entry.signal;
    // Set outside the map's lock: a waiter woken on this thread may end its runner, which leaves
    // the map.
    signal->set();
    return true;
}

namespace {

StorageResult<TaskRecord> read_task(DownloadManager& m, const std::string& id) {
    auto db = m.lock_database();
    return storage::get_task(*db, id);
}

}  // namespace

ManagerStatus DownloadManager::resume_task(const std::string& id) {
    auto task = read_task(*this, id);
    if (!task) return manager_fail(std::move(task));
    switch (task->state) {
        case TaskState::Queued:
        case TaskState::Waiting:
        case TaskState::Downloading: return {};
        case TaskState::Paused: {
            auto moved = set_task_state(id, TaskState::Waiting);
            if (!moved) return manager_fail(std::move(moved));
            start_queued_tasks();
            return {};
        }
        default: return tl::unexpected(ManagerError::invalid_action(task->state));
    }
}

void DownloadManager::enter_processing(const std::string& id) {
    std::shared_ptr<ControlCell> cell;
    {
        std::lock_guard map(running_mutex_);
        if (auto it = running_.find(id); it != running_.end()) cell = it->second.cell;
    }
    if (!cell) {
        (void)set_task_state(id, TaskState::Processing);
        return;
    }
    // A pause or cancel decided before this point is being delivered: the engine stops, and the
    // task must still be able to go to paused. Published once the cell is free again.
    StorageResult<TaskRecord> moved = storage_fail(StorageError::not_found(id));
    {
        std::lock_guard hold(cell->mutex);
        if (cell->value == kNoCommand) moved = store_task_state(id, TaskState::Processing);
    }
    if (moved)
        for (auto& e : state_events(*moved, TaskState::Processing)) send_task_event(std::move(e));
}

DownloadManager::PauseSignal DownloadManager::signal_pause(const std::string& id) {
    std::shared_ptr<ControlCell> cell;
    std::shared_ptr<CancelSignal> signal;
    {
        std::lock_guard map(running_mutex_);
        auto it = running_.find(id);
        if (it == running_.end()) return PauseSignal::NoRunner;
        cell = it->second.cell;
        signal = it->second.signal;
    }
    {
        // Decided under the cell's lock, which the move to processing takes too: either the task
        // is already processing and keeps going, or the pause is recorded first and the task
        // never enters processing.
        std::lock_guard hold(cell->mutex);
        auto task = read_task(*this, id);
        if (task && task->state == TaskState::Processing) return PauseSignal::Processing;
        cell->value = static_cast<unsigned char>(TaskControl::Pause);
    }
    signal->set();
    return PauseSignal::Sent;
}

ManagerStatus DownloadManager::pause_task(const std::string& id) {
    auto task = read_task(*this, id);
    if (!task) return manager_fail(std::move(task));
    if (task->state == TaskState::Processing) return tl::unexpected(ManagerError::invalid_action(task->state));
    if (options_.before_pause) options_.before_pause(id);
    const auto refused = [] { return tl::unexpected(ManagerError::invalid_action(TaskState::Processing)); };
    switch (signal_pause(id)) {
        case PauseSignal::Sent: return {};
        case PauseSignal::Processing: return refused();
        case PauseSignal::NoRunner: break;
    }
    {
        // No runner starts while a task without one is moved to paused. A runner started from a
        // row read before the move would take the task on as queued or waiting; one started since
        // the check above is in the map, and is told instead. The moves are published once the
        // start lock is free: a runner that ends waits for it on a thread the event pump needs.
        std::vector<TaskEvent> published;
        auto publish_moves = [&] {
            for (auto& e : published) send_task_event(std::move(e));
        };
        std::unique_lock step(start_mutex_);
        bool has_runner = false;
        {
            std::lock_guard map(running_mutex_);
            has_runner = running_.count(id) != 0;
        }
        if (!has_runner) {
            task = read_task(*this, id);
            if (!task) return manager_fail(std::move(task));
            std::vector<TaskState> moves;
            switch (task->state) {
                case TaskState::Queued: moves = {TaskState::Waiting, TaskState::Paused}; break;
                case TaskState::Waiting: moves = {TaskState::Paused}; break;
                case TaskState::Paused: return {};
                default: return tl::unexpected(ManagerError::invalid_action(task->state));
            }
            for (TaskState s : moves) {
                auto moved = store_task_state(id, s);
                if (!moved) {
                    step.unlock();
                    publish_moves();
                    return manager_fail(std::move(moved));
                }
                for (auto& e : state_events(*moved, s)) published.push_back(std::move(e));
            }
            step.unlock();
            publish_moves();
            return {};
        }
    }
    // Signalled outside the start lock: a runner that ends on this thread starts the next tasks.
    switch (signal_pause(id)) {
        case PauseSignal::Sent: return {};
        case PauseSignal::Processing: return refused();
        case PauseSignal::NoRunner: break;
    }
    task = read_task(*this, id);
    if (!task) return manager_fail(std::move(task));
    if (task->state == TaskState::Paused) return {};
    return tl::unexpected(ManagerError::invalid_action(task->state));
}

ManagerStatus DownloadManager::start_task_now(const std::string& id) {
    auto task = read_task(*this, id);
    if (!task) return manager_fail(std::move(task));
    switch (task->state) {
        case TaskState::Paused:
            if (auto moved = set_task_state(id, TaskState::Waiting); !moved) return manager_fail(std::move(moved));
            [[fallthrough]];
        case TaskState::Queued:
        case TaskState::Waiting: {
            std::lock_guard step(start_mutex_);
            auto fresh = read_task(*this, id);
            if (!fresh) return manager_fail(std::move(fresh));
            spawn_task_runner(*fresh);
            return {};
        }
        default: return tl::unexpected(ManagerError::invalid_action(task->state));
    }
}

ManagerStatus DownloadManager::cancel_task(const TaskRecord& task) {
    remove_partial_files(task);
    auto canceled = set_task_state(task.id, TaskState::Canceled);
    if (!canceled) return manager_fail(std::move(canceled));
    record_history(*canceled, storage::HistoryStatus::Canceled, std::nullopt);
    return {};
}

void DownloadManager::remove_partial_files(const TaskRecord& task) {
    if (!task.part_path) return;
    const std::filesystem::path part = *task.part_path;
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    std::filesystem::remove(std::filesystem::path(part.native() + ".id"), ignored);
    std::filesystem::remove_all(std::filesystem::path(part.native() + ".d"), ignored);
}

std::optional<std::pair<uint64_t, uint64_t>> DownloadManager::free_disk_space(const std::filesystem::path& folder) {
    auto space = options_.disk_space(folder);
    if (!space) return std::nullopt;
    return std::pair{space->available, space->total};
}

bool DownloadManager::is_offline() {
    std::lock_guard hold(probe_mutex_);
    try {
        return probe_ && !probe_();
    } catch (...) {
        return false;
    }
}

storage::StorageStatus DownloadManager::recover_interrupted_tasks() {
    StorageResult<std::vector<TaskRecord>> rows;
    {
        auto db = lock_database();
        rows = storage::list_tasks_where(*db, storage::TaskCondition::was_running());
    }
    if (!rows) return storage_fail(std::move(rows.error()));
    // Files already placed are looked for before the transaction: no lock is held across file work.
    std::map<std::string, EngineOutput> placed;
    for (const auto& row : *rows)
        if (row.part_path && row.state != TaskState::Analyzing)
            if (auto found = placed_download(*row.part_path, row.dest_dir)) placed.emplace(row.id, std::move(*found));

    std::vector<TaskRecord> completed;
    {
        auto db = lock_database();
        auto tx = storage::Transaction::begin(*db, storage::Transaction::Mode::Immediate);
        if (!tx) return storage_fail(std::move(tx.error()));
        const int64_t now = storage::now_millis();
        for (const auto& row : *rows) {
            if (auto found = placed.find(row.id); found != placed.end()) {
                const int64_t size = as_sql_integer(found->second.size);
                auto done = db->execute(
                    "UPDATE tasks SET state = ?2, downloaded_bytes = ?3, total_bytes = ?3, final_path = ?4, "
                    "updated_at = ?5, completed_at = ?5 WHERE id = ?1",
                    row.id, storage::task_state_text(TaskState::Completed), size, found->second.final_path.string(),
                    now);
                if (!done) return storage_fail(std::move(done.error()));
                auto reread = storage::get_task(*db, row.id);
                if (!reread) return storage_fail(std::move(reread.error()));
                completed.push_back(std::move(*reread));
                continue;
            }
            TaskState state = TaskState::Queued;
            if (row.state != TaskState::Analyzing && row.supports_resume) state = TaskState::Paused;
            const int64_t bytes = row.supports_resume ? as_sql_integer(row.downloaded_bytes) : 0;
            auto done = db->execute("UPDATE tasks SET state = ?2, downloaded_bytes = ?3, updated_at = ?4 WHERE id = ?1",
                                    row.id, storage::task_state_text(state), bytes, now);
            if (!done) return storage_fail(std::move(done.error()));
        }
        if (auto committed = tx->commit(); !committed) return committed;
    }
    for (const auto& task : completed) {
        record_completion(task);
        record_history(task, storage::HistoryStatus::Completed, std::nullopt);
        remove_partial_files(task);
    }
    return {};
}

// ---- settings ------------------------------------------------------------------------------------

void DownloadManager::set_resource_limits(const ResourceLimits& limits) {
    std::lock_guard hold(limits_mutex_);
    limits_ = limits;
}

ResourceLimits DownloadManager::resource_limits() {
    std::lock_guard hold(limits_mutex_);
    return limits_;
}

void DownloadManager::set_preferences(const DownloadPreferences& preferences) {
    std::lock_guard hold(preferences_mutex_);
    preferences_ = preferences;
}

DownloadPreferences DownloadManager::preferences() {
    std::lock_guard hold(preferences_mutex_);
    return preferences_;
}

void DownloadManager::set_staging_folder(std::optional<std::filesystem::path> folder) {
    std::lock_guard hold(staging_mutex_);
    staging_ = std::move(folder);
}

std::optional<std::filesystem::path> DownloadManager::staging_folder() {
    std::lock_guard hold(staging_mutex_);
    return staging_;
}

void DownloadManager::set_network_probe(std::function<bool()> has_route) {
    std::lock_guard hold(probe_mutex_);
    probe_ = std::move(has_route);
}

}  // namespace kestova::download
