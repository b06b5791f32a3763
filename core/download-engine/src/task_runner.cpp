/*
 * Carries one download task from its start to completed, paused, canceled or failed, as a
 * coroutine. run_task wraps run_steps, which checks the task, prepares folders and space, then
 * repeats engine attempts until one outcome ends the loop. File work and the handling of failures
 * and commands run on the blocking executor, while short database updates are made in place under
 * the database lock. When the signal interrupts an attempt or a wait, the control cell tells
 * whether a pause or a cancel was meant.
 */
#include "kestova/download/task_runner.hpp"

#include <cmath>
#include <limits>

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/links/link_checks.hpp"
#include "kestova/storage/task_store.hpp"

namespace kestova::download {
namespace {

using namespace asio::experimental::awaitable_operators;

// The space left free on the work folder's volume beyond what the download still needs.
constexpr uint64_t kSpaceReserve = 200ull * 1024 * 1024;
// Time between two looks at whether the network is back, before delay_scale is applied.
constexpr std::chrono::seconds kOfflinePoll{1};

// Takes the callable by value so that it lives in the coroutine frame until it has run; a
// reference could outlive its target once the work moves to another thread.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> call_work(F work) {
    co_return work();
}

// Runs `work` on the blocking executor and resumes on the caller's.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_blocking(const asio::any_io_executor& pool, F work) {
    // An exception from `work` is rethrown at the co_await below, so from within run_steps it ends
    // at run_task's catch.
    auto op = call_work(std::move(work));
    co_return co_await asio::co_spawn(pool, std::move(op), asio::use_awaitable);
}

// True when the signal was set before `after` passed.
asio::awaitable<bool> signaled_within(std::shared_ptr<CancelSignal> signal, std::chrono::duration<double> after) {
    asio::steady_timer timer(co_await asio::this_coro::executor,
                             std::chrono::duration_cast<asio::steady_timer::duration>(after));
    auto wait = signal->wait();
    auto timeout = timer.async_wait(asio::use_awaitable);
    // The operator finishes with the first wait that succeeds and cancels the other. Index 0 is
    // the signal's wait, index 1 the timer.
    auto first = co_await (std::move(wait) || std::move(timeout));
    co_return first.index() == 0;
}

std::optional<std::string> utf8_text(const std::filesystem::path& p) {
    // Paths on Linux are bytes; a name that is not UTF-8 cannot be stored as text.
    const std::string& bytes = p.native();
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells the length: 0x41 gives 1, 0xC3 gives 2 and 0xE2 gives 3. A stray
        // continuation byte such as 0x80 gives 0 and refuses the name.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > bytes.size()) return std::nullopt;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return std::nullopt;
        i += n;
    }
    return bytes;
}

// Stops at the maximum, because a wrapped sum would be small and let the free-space test pass.
uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Takes the database lock itself, so it is called where the caller does not hold that lock. An
// unsuccessful read gives an empty result, which callers treat as having no task.
std::optional<TaskRecord> read_task(DownloadManager& m, const std::string& id) {
    auto db = m.lock_database();
    auto task = storage::get_task(*db, id);
    if (!task) return std::nullopt;
    return std::move(*task);
}

// Applies the cell's command with the cell locked, on the blocking executor (it may delete files).
asio::awaitable<void> obey_control(std::shared_ptr<DownloadManager> m, std::string id,
                                   std::shared_ptr<ControlCell> cell) {
    auto work = [m, id, cell] {
        // The value is read after the lock is taken, so the command in force at that moment is
        // obeyed, and others who need the mutex wait until it has been applied.
        std::lock_guard hold(cell->mutex);
        apply_control(*m, id, cell->value);
        return true;
    };
    co_await on_blocking(m->blocking_executor(), std::move(work));
}

asio::awaitable<void> fail_on_blocking(std::shared_ptr<DownloadManager> m, std::string id, DownloadError error) {
    auto work = [m, id, error] {
        fail_task(*m, id, error);
        return true;
    };
    co_await on_blocking(m->blocking_executor(), std::move(work));
}

// Moves the task back to waiting before a retry or an offline wait. Post-processing may have
// begun meanwhile, and a task in processing cannot wait: such an error ends the task as failed
// instead of leaving it in processing with no runner.
asio::awaitable<bool> enter_waiting(std::shared_ptr<DownloadManager> m, std::string id, DownloadError error) {
    // False tells run_steps to end: the task cannot wait, and if it was in processing it has been
    // failed here.
    auto waiting = co_await m->change_task_state(id, TaskState::Waiting);
    if (waiting) co_return true;
    auto task = read_task(*m, id);
    if (task && task->state == TaskState::Processing) co_await fail_on_blocking(m, id, std::move(error));
    co_return false;
}

// Called for each attempt, so changed limits and preferences take effect at the next retry without
// restarting the task.
EngineRequest build_request(DownloadManager& m, const TaskRecord& task, const url::Url& link,
                            const std::filesystem::path& part) {
    const ResourceLimits limits = m.resource_limits();
    const DownloadPreferences prefs = m.preferences();
    EngineRequest r;
    if (prefs.speed_limit) {
        const uint64_t concurrency = limits.concurrency == 0 ? 1 : limits.concurrency;
        // The overall limit is divided among the tasks that may run at once, with a floor per
        // task. A limit of 1048576 at concurrency 4 gives 262144; a limit of 32768 would give 8192
        // and is raised to 16384. Concurrency 0 counts as 1, which avoids a division by zero.
        r.speed_limit = std::max<uint64_t>(*prefs.speed_limit / concurrency, 16384);
    }
    r.fragments = limits.fragments;
    r.threads = limits.threads;
    r.subtitle_language = prefs.subtitle_language;
    r.eco = limits.eco;
    r.url = link;
    r.part_path = part;
    r.dest_dir = task.dest_dir;
    r.file_name = task.file_name;
    r.format_id = task.format_id;
    r.progress_interval = limits.progress_interval;
    r.blocking = m.blocking_executor();
    return r;
}

// Steps 1 to 16 of a runner; returning is the end.
asio::awaitable<void> run_steps(std::shared_ptr<DownloadManager> m, TaskRecord task,
                                std::shared_ptr<CancelSignal> signal, std::shared_ptr<ControlCell> cell) {
    const std::string id = task.id;
    auto engine = m->engine(task.engine);
    if (!engine) {
        DownloadError unknown = DownloadError::unsupported("engine " + task.engine);
        co_await fail_on_blocking(m, id, std::move(unknown));
        co_return;
    }
    // Checked before any folder or file is made, and the parsed form is what the engine receives.
    auto link = links::validate_download_link(task.url);
    if (!link) {
        DownloadError refused = DownloadError::unsupported(std::string(links::link_error_text(link.error())));
        co_await fail_on_blocking(m, id, std::move(refused));
        co_return;
    }
    // Only a queued task takes this step. If the change is refused, the runner ends without
    // marking the task as failed.
    if (task.state == TaskState::Queued) {
        auto waiting = co_await m->change_task_state(id, TaskState::Waiting);
        if (!waiting) co_return;
    }

    const std::filesystem::path dest = task.dest_dir;
    const auto staging = m->staging_folder();
    const std::filesystem::path work = staging ? *staging : dest;
    auto make_folders = [dest, staging] {
        std::error_code ec;
        // A folder that already exists is no error. The staging folder is tried only after the
        // destination succeeded, so the first error is the one reported.
        std::filesystem::create_directories(dest, ec);
        if (!ec && staging) std::filesystem::create_directories(*staging, ec);
        return ec;
    };
    auto made = co_await on_blocking(m->blocking_executor(), std::move(make_folders));
    if (made) {
        DownloadError io = download_error_from_io(made);
        co_await fail_on_blocking(m, id, std::move(io));
        co_return;
    }
    // The name depends only on the task's file name and id, so a later run in the same work folder
    // arrives at the same file.
    const std::filesystem::path part = work / partial_file_name(task);
    {
        // The block ends the lock before the next co_await; a lock held across a suspension would
        // block other users of the database for as long as the coroutine sleeps.
        auto db = m->lock_database();
        (void)storage::set_task_paths(*db, id, utf8_text(part), std::nullopt);
    }

    // The partial file grows on the work folder's volume, so that is the one measured (the final
    // move's copy from a staging volume is the placement's business).
    if (auto fresh = read_task(*m, id); fresh && fresh->total_bytes) {
        auto measure = [m, work] { return m->free_disk_space(work); };
        auto space = co_await on_blocking(m->blocking_executor(), std::move(measure));
        // If the space cannot be measured, the download goes ahead.
        if (space) {
            const uint64_t total = *fresh->total_bytes;
            // More bytes on record than the total counts as nothing remaining, where the unsigned
            // subtraction would wrap.
            const uint64_t remaining = total > fresh->downloaded_bytes ? total - fresh->downloaded_bytes : 0;
            // With 1000 MiB in total and 400 MiB downloaded, 600 MiB remain and 800 MiB must be
            // free.
            if (space->first < saturating_add(remaining, kSpaceReserve)) {
                DownloadError short_of_space = DownloadError::insufficient_space(remaining, space->first);
                co_await fail_on_blocking(m, id, std::move(short_of_space));
                co_return;
            }
        }
    }

    // Each pass is one attempt. Only the end of an offline wait or of a retry delay leads to
    // another pass; the other outcomes return.
    for (;;) {
        auto downloading = co_await m->change_task_state(id, TaskState::Downloading);
        if (!downloading) co_return;
        // The request and the callback are named locals, so they live in the coroutine frame until
        // the operation below has been awaited.
        const EngineRequest request = build_request(*m, task, *link, part);
        const ProgressCallback progress = m->progress_callback(id);
        auto operation = engine->start(request, progress, signal);
        EngineResult result = co_await std::move(operation);

        if (!result) {
            auto part_size = [part]() -> std::optional<uint64_t> {
                std::error_code ec;
                auto n = std::filesystem::file_size(part, ec);
                if (ec) return std::nullopt;
                return n;
            };
            auto size = co_await on_blocking(m->blocking_executor(), std::move(part_size));
            // After a failed attempt the size on disk replaces the last reported progress. If the
            // file cannot be measured, the recorded progress stays.
            if (size) {
                auto db = m->lock_database();
                (void)storage::update_task_progress(*db, id, *size, std::nullopt);
            }
        }
        if (result) {
            std::optional<TaskRecord> finished;
            {
                auto db = m->lock_database();
                (void)storage::update_task_progress(*db, id, result->size, result->size);
                (void)storage::set_task_paths(*db, id, std::nullopt, utf8_text(result->final_path));
                // Read again after the updates, so that record_completion receives the row with
                // its final path and size.
                if (auto row = storage::get_task(*db, id)) finished = std::move(*row);
            }
            // The file's other records (the library's row) are written before the completion is
            // published, so that nothing depends on an event reaching its reader.
            if (finished && finished->final_path) {
                auto record = [m, row = *finished] {
                    m->record_completion(row);
                    return true;
                };
                co_await on_blocking(m->blocking_executor(), std::move(record));
            }
            // If the completion is refused, no history is written and the partial files stay.
            if (auto done = co_await m->change_task_state(id, TaskState::Completed)) {
                co_await m->write_history(*done, storage::HistoryStatus::Completed, std::nullopt);
                // The side files named the finished file until the completion was stored.
                TaskRecord sides = *done;
                sides.part_path = part.string();  // the row no longer names it
                auto clear = [m, sides] {
                    m->remove_partial_files(sides);
                    return true;
                };
                co_await on_blocking(m->blocking_executor(), std::move(clear));
            }
            co_return;
        }
        const DownloadError error = result.error();
        // Tested before the other kinds, so a stop that was asked for is never retried or recorded
        // as a failure by the code below.
        if (error.kind == DownloadError::Kind::Canceled) {
            co_await obey_control(m, id, cell);
            co_return;
        }
        // Waiting for the network does not raise `attempts`, so a long outage uses up no retries.
        // Errors marked final skip this wait.
        if (error.kind == DownloadError::Kind::Network && !error.final && m->is_offline()) {
            if (!co_await enter_waiting(m, id, error)) co_return;
            TaskEvent offline = RetryingEvent{id, error.text(), std::nullopt, 0, true};
            co_await m->publish(std::move(offline));
            const auto poll = std::chrono::duration<double>(kOfflinePoll) * m->delay_scale();
            for (;;) {
                if (co_await signaled_within(signal, poll)) {
                    co_await obey_control(m, id, cell);
                    co_return;
                }
                // Leaves only the inner loop; the `continue` after it starts the next attempt.
                if (!m->is_offline()) break;
            }
            continue;
        }
        if (is_retryable(error)) {
            // Starts at the maximum so that a failed update or read counts as having no retries
            // left, instead of retrying without a count.
            uint32_t n = std::numeric_limits<uint32_t>::max();
            {
                auto db = m->lock_database();
                if (db->execute("UPDATE tasks SET attempts = attempts + 1 WHERE id = ?1", id)) {
                    if (auto fresh = storage::get_task(*db, id)) n = fresh->attempts;
                }
            }
            // With max_retries at 3, counts 1 to 3 lead to a retry and the fourth failure ends the
            // task. The count is kept in the row, so it carries over to a later runner.
            if (n > m->retry_policy().max_retries) {
                co_await fail_on_blocking(m, id, error);
                co_return;
            }
            if (!co_await enter_waiting(m, id, error)) co_return;
            const auto delay = retry_delay(id, n, m->retry_policy());
            // Only the announced time is rounded: 2.7 seconds is reported as 2 and 0.4 as 1, while
            // the wait uses the exact delay.
            const auto whole = static_cast<uint64_t>(delay.count());
            TaskEvent retrying = RetryingEvent{id, error.text(), whole == 0 ? 1 : whole, n, false};
            co_await m->publish(std::move(retrying));
            if (co_await signaled_within(signal, delay * m->delay_scale())) {
                co_await obey_control(m, id, cell);
                co_return;
            }
            continue;
        }
        // Reached by errors that are neither a stop nor worth repeating, such as a network error
        // marked final.
        co_await fail_on_blocking(m, id, error);
        co_return;
    }
}

}  // namespace

asio::awaitable<void> run_task(std::shared_ptr<DownloadManager> manager, TaskRecord task,
                               std::shared_ptr<CancelSignal> signal, std::shared_ptr<ControlCell> cell) {
    // Copied before `task` is moved into run_steps, since runner_finished needs it afterwards.
    const std::string id = task.id;
    try {
        auto steps = run_steps(manager, std::move(task), std::move(signal), std::move(cell));
        co_await std::move(steps);
    } catch (...) {
        // Nothing leaves a runner; the row keeps its state for the next start-up recovery.
    }
    // Stands after the catch so that the manager hears of the end whether the steps returned or
    // threw.
    manager->runner_finished(id);
}

// Stores the error before the state changes, so a reader who sees the task as failed finds the
// reason already there. Partial files are removed only when the task cannot resume, and history is
// written only if the state change was accepted. It blocks, so coroutines reach it through
// fail_on_blocking.
void fail_task(DownloadManager& m, const std::string& id, const DownloadError& error) {
    const std::string text = error.text();
    {
        auto db = m.lock_database();
        (void)storage::set_task_error(*db, id, std::string(error.code()), text);
    }
    if (auto task = read_task(m, id); task && !task->supports_resume) m.remove_partial_files(*task);
    if (auto failed = m.set_task_state(id, TaskState::Failed))
        m.record_history(*failed, storage::HistoryStatus::Failed, text);
}

// Carries out a pause or a cancel and ignores other values. obey_control calls it with the cell's
// mutex held, on the blocking executor.
void apply_control(DownloadManager& m, const std::string& id, unsigned char command) {
    if (command == static_cast<unsigned char>(TaskControl::Cancel)) {
        if (auto task = read_task(m, id)) (void)m.cancel_task(*task);
        return;
    }
    if (command != static_cast<unsigned char>(TaskControl::Pause)) return;
    auto task = read_task(m, id);
    // Without resume support the partial data cannot be continued, so the files go and the
    // progress returns to 0 before the task is shown as paused.
    if (task && !task->supports_resume) {
        m.remove_partial_files(*task);
        auto db = m.lock_database();
        (void)storage::update_task_progress(*db, id, 0, std::nullopt);
    }
    if (m.set_task_state(id, TaskState::Paused)) return;
    // A pause that arrived as post-processing began cannot hold: a task in processing has no
    // way back to paused, and without its runner it would stay there.
    if (auto now = read_task(m, id); now && now->state == TaskState::Processing)
        fail_task(m, id, DownloadError::canceled());
}

bool is_retryable(const DownloadError& error) {
    switch (error.kind) {
        case DownloadError::Kind::Network: return !error.final;
        // Timeouts, "too early", rate limits and server errors may pass with time; another status,
        // such as 404, ends the task.
        case DownloadError::Kind::Http:
            return error.status == 408 || error.status == 425 || error.status == 429 ||
                   (error.status >= 500 && error.status <= 599);
        default: return false;
    }
}

// Doubles the base delay with each attempt, varies it by up to a fifth either way and caps it.
// With a base of 2 seconds and a high enough cap, attempt 3 has 8 seconds before the variation and
// between 6.4 and 9.6 after it.
std::chrono::duration<double> retry_delay(std::string_view task_id, uint32_t n, const RetryPolicy& policy) {
    const double max_s = std::chrono::duration<double>(policy.max_delay).count();
    // An `n` of 0 is treated like 1, as the unsigned subtraction would wrap. Sixteen doublings at
    // most keep the shift within 64 bits.
    const uint32_t doublings = std::min<uint32_t>(n == 0 ? 0 : n - 1, 16);
    const double base_s = std::min(std::chrono::duration<double>(policy.base_delay).count() *
                                       static_cast<double>(uint64_t{1} << doublings),
                                   max_s);
    // The variation comes from the id and the attempt instead of a random source, so the same
    // inputs give the same delay while tasks that fail together tend to spread out.
    uint64_t h = n;
    for (unsigned char b : task_id) h = h * 31 + b;
    uint64_t z = h + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    // The remainder runs from 0 to 400, which makes the factor run from 0.8 to 1.2.
    const double factor = static_cast<double>(z % 401) / 1000.0 - 0.2 + 1.0;
    // Capped a second time, because a factor above 1 can lift a delay already at the maximum past
    // it.
    return std::chrono::duration<double>(std::min(base_s * factor, max_s));
}

std::string short_task_id(std::string_view task_id) {
    // The last twelve, not the first: task ids begin with the time and end with a counter, so the
    // first twelve of two ids made in the same few milliseconds are the same, and two tasks of one
    // file name would write one partial file.
    std::string out;
    // Separators are dropped before counting, so the twelve are letters and digits only; an id
    // with fewer is used whole.
    for (char c : task_id)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
    if (out.size() > 12) out.erase(0, out.size() - 12);
    return out;
}

// The file name "song.mp3" with the id "0123-4567-89ab-cdef" gives "song.mp3.456789abcdef.part".
std::string partial_file_name(const TaskRecord& task) {
    return task.file_name + "." + short_task_id(task.id) + ".part";
}

}  // namespace kestova::download
