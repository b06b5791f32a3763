// Starting downloads, the actions on tasks, the queue order, the task list and the history.
#include "kestova/downloads/download_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/detached.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/common/text.hpp"
#include "kestova/download/file_names.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/thumbnails.hpp"
#include "kestova/downloads/download_events.hpp"
#include "kestova/library/covers.hpp"
#include "kestova/links/link_checks.hpp"
#include "kestova/storage/task_store.hpp"

namespace kestova::downloads {

namespace fs = std::filesystem;
using download::ManagerError;
using storage::TaskState;

namespace {

// Checks requests for single downloads and playlists, turns them into tasks for the manager, and
// carries out the later actions on those tasks. Requests are validated and file names built before
// anything is queued. The manager owns starting, pausing and cancelling, while resets, queue
// positions and the history are written straight to the database. Playlist pictures are fetched by
// a few coroutines that share their results with the waiting call and may outlive it.
constexpr std::size_t kTitleChars = 300;
constexpr std::size_t kLabelChars = 80;
constexpr std::size_t kPickTitleChars = 100;
// Counted in bytes, unlike the title limits, so a name in multi-byte letters keeps fewer of them.
constexpr std::size_t kFolderNameBytes = 48;
constexpr std::size_t kThumbnailFetches = 6;
constexpr std::chrono::seconds kThumbnailLimit{8};
// Bounds the wait for all pictures together. If every fetch took 8 seconds, six workers would
// finish 12 of them after 16 seconds, and the third round, ending at 24, would come too late.
constexpr std::chrono::seconds kThumbnailsStep{20};

std::string first_chars(std::string_view text, std::size_t n) { return std::string(text::first_scalars(text, n)); }

Error manager_error(const ManagerError& e) { return Error(e.text()); }

Result<fs::path> ready_folder(fs::path folder) {
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    return folder;
}

// The title without a last ".<extension>" (ASCII case ignored): a direct file's title is its
// name, which already ends with the extension the name is given.
std::string_view without_extension(std::string_view title, std::string_view extension) {
    while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    // A title no longer than the dot and extension is kept, so stripping never leaves an empty
    // title: with "mp4", ".mp4" stays as it is and "a.MP4" becomes "a".
    if (extension.empty() || title.size() <= extension.size() + 1) return title;
    const auto tail = title.substr(title.size() - extension.size() - 1);
    if (tail.front() != '.') return title;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(tail[i + 1]) != lower(extension[i])) return title;
    }
    return title.substr(0, title.size() - tail.size());
}

Result<std::string> safe_name(std::string_view title, std::string_view extension) {
    // The title loses its extension first because the sanitizer's result ends with the one it is
    // given; "clip.mp4" would otherwise end in it twice.
    auto name = download::sanitize_file_name(without_extension(title, extension), extension);
    if (!name) return fail(download::make_error_code(name.error()).message());
    return std::move(*name);
}

Result<download::FormatSpec> checked_format(std::string_view text) {
    auto spec = download::decode_format_spec(text);
    if (!spec) return fail("invalid format: " + spec.error());
    return std::move(*spec);
}

Result<storage::TaskRecord> read_task(DownloadsService& service, const std::string& id) {
    auto task = service.connection()->with([&](storage::Connection& c) { return storage::get_task(c, id); });
    if (!task) return fail(task.error().to_error());
    return std::move(*task);
}

Status answer(download::ManagerStatus status) {
    if (!status) return fail(manager_error(status.error()));
    return {};
}

Status answer(const storage::StorageStatus& status) {
    if (!status) return fail(status.error().to_error());
    return {};
}

// Clears a task's attempts and error (and, for a restart, its bytes) in one transaction, then
// moves it to `target` and starts what may start.
Status requeue(DownloadsService& service, const std::string& id, TaskState target, bool from_zero) {
    auto written = service.connection()->with([&](storage::Connection& c) -> storage::StorageStatus {
        auto tx = storage::Transaction::begin(c, storage::Transaction::Mode::Immediate);
        if (!tx) return storage::storage_fail(std::move(tx.error()));
        // A restart forgets the total as well as the downloaded bytes; a retry keeps both.
        if (from_zero) {
            if (auto r = storage::update_task_progress(c, id, 0, std::nullopt); !r) return r;
        }
        if (auto r = storage::reset_task_attempts(c, id); !r) return r;
        if (auto r = storage::set_task_error(c, id, std::nullopt, std::nullopt); !r) return r;
        return tx->commit();
    });
    if (!written) return answer(written);
    // The state changes only after the reset is committed, so a task that starts from here does
    // not carry its old attempts and error. If this move fails, the reset stays in place.
    if (auto moved = service.manager()->set_task_state(id, target); !moved) return fail(moved.error().to_error());
    service.manager()->start_queued_tasks();
    return {};
}

// ---- playlist pictures -------------------------------------------------------------------------

// What the fetches of one playlist found; shared with fetches that outlive the call.
struct Pictures {
    // Guards found and pending, which the workers write while the caller waits.
    std::mutex mutex;
    std::condition_variable changed;
    // One slot per pick, in the order of the picks; a slot stays empty without a usable link or a
    // successful fetch.
    std::vector<std::optional<std::string>> found;
    // Jobs that have not finished yet, whether they succeed or fail; 0 ends the wait early.
    std::size_t pending = 0;
};

// One worker of several. The workers draw job numbers from a shared counter, so no job is fetched
// twice and a slow one holds up only its own worker. The shared pointers keep the service, jobs
// and results alive after the caller has stopped waiting.
asio::awaitable<void> fetch_pictures(std::shared_ptr<DownloadsService> service, std::shared_ptr<Pictures> pictures,
                                     std::shared_ptr<std::vector<std::pair<std::size_t, url::Url>>> jobs,
                                     std::shared_ptr<std::atomic<std::size_t>> next) {
    const auto folder = service->sources_folder();
    for (;;) {
        const std::size_t job = next->fetch_add(1);
        if (job >= jobs->size()) co_return;
        const auto& [pick, address] = (*jobs)[job];
        auto fetch = download::fetch_thumbnail(service->http(), address, folder, service->blocking_executor(),
                                               kThumbnailLimit);
        auto stored = co_await std::move(fetch);
        // Locked only after the await, so the mutex is never held while the coroutine is
        // suspended.
        std::lock_guard hold(pictures->mutex);
        if (stored) pictures->found[pick] = stored->string();
        // Failed fetches are counted down too; otherwise one failure would make the caller wait
        // out the whole step.
        --pictures->pending;
        pictures->changed.notify_all();
    }
}

// The saved picture of each pick that had one and whose fetch answered within the step's time.
std::vector<std::optional<std::string>> playlist_pictures(DownloadsService& service,
                                                          const std::vector<api::WebPlaylistPick>& picks) {
    auto jobs = std::make_shared<std::vector<std::pair<std::size_t, url::Url>>>();
    for (std::size_t i = 0; i < picks.size(); ++i) {
        if (!picks[i].thumbnail) continue;
        // The pick's index is kept with its link because jobs can be shorter than picks: if only
        // picks 1 and 3 have pictures, jobs 0 and 1 must fill slots 1 and 3. A link that fails the
        // check is skipped and does not fail the playlist.
        if (auto address = links::validate_download_link(*picks[i].thumbnail)) jobs->emplace_back(i, std::move(*address));
    }
    auto pictures = std::make_shared<Pictures>();
    // Sized before the workers are spawned, since they write to their slots by index.
    pictures->found.resize(picks.size());
    pictures->pending = jobs->size();
    if (jobs->empty()) return pictures->found;

    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    for (std::size_t i = 0; i < std::min(kThumbnailFetches, jobs->size()); ++i)
        asio::co_spawn(asio::make_strand(service.executor()), fetch_pictures(service.shared_from_this(), pictures, jobs, next), asio::detached);

    std::unique_lock hold(pictures->mutex);
    // Blocks the calling thread while the workers need the service's executor, so this must not be
    // called from the only thread running that executor.
    pictures->changed.wait_for(hold, kThumbnailsStep, [&] { return pictures->pending == 0; });
    // Copied while the lock is still held, because fetches that missed the time may still be
    // writing.
    return pictures->found;
}

}  // namespace

// The id is the time in milliseconds in hex, followed by a four-digit hex counter: 1700000000000
// with counter 10 gives "18bcfe56800000a". The counter tells apart ids made in the same
// millisecond and wraps to 0 after 65535.
std::string new_task_id() {
    static std::atomic<uint16_t> counter{0};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    char tail[8];
    std::snprintf(tail, sizeof tail, "%04x", static_cast<unsigned>(counter.fetch_add(1)));
    char head[24];
    std::snprintf(head, sizeof head, "%llx", static_cast<unsigned long long>(millis));
    return std::string(head) + tail;
}

std::string playlist_folder_name(const std::string& title) {
    // The sanitizer works on names with an extension, so a stand-alone "d" is lent to it and cut
    // off again below: "Mix" passes through "Mix.d".
    std::string name = download::sanitize_file_name(title, "d").value_or("download.d");
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
    name = std::string(download::utf8_prefix(name, kFolderNameBytes));
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) name = "download";
    // Tested last, because cutting and trimming can leave a reserved device name where the longer
    // name was none. "NUL" becomes "_NUL".
    if (download::is_reserved_device_name(name)) name = "_" + name;
    return name;
}

Result<api::TaskInfo> start_download(DownloadsService& service, const api::StartRequest& request) {
    auto link = links::validate_download_link(request.url);
    if (!link) return fail(std::string(links::link_error_text(link.error())));
    if (request.engine == "http") {
        // The http engine takes no format, so a request that names one is refused rather than
        // having it ignored.
        if (request.formatId) return fail("unknown engine or format");
    } else if (request.engine == "ytdlp") {
        // The decoded format is used only as a check; the task keeps the text. A missing format is
        // checked as an empty text.
        if (auto spec = checked_format(request.formatId.value_or("")); !spec) return fail(std::move(spec.error()));
    } else {
        return fail("unknown engine or format");
    }
    download::NewTask task;
    task.title = first_chars(request.title, kTitleChars);
    auto name = safe_name(task.title, request.extension);
    if (!name) return fail(std::move(name.error()));
    // The folder is created only after the link, format and name have passed, so a request refused
    // for one of them leaves no folder behind.
    auto folder = ready_folder(choose_download_folder(service, request.audio));
    if (!folder) return fail(std::move(folder.error()));

    task.id = new_task_id();
    task.url = link->href();
    task.source_host = link->host;
    task.engine = request.engine;
    task.format_id = request.formatId;
    task.format_label = first_chars(request.formatLabel, kLabelChars);
    task.dest_dir = folder->string();
    task.file_name = std::move(*name);
    task.audio = request.audio;
    // A picture that is not accepted as a source image is left out, and the download goes on
    // without it.
    if (request.thumbnail && library::is_source_image(*request.thumbnail, service.library()->thumbnails_folder()))
        task.thumbnail = request.thumbnail;

    auto queued = service.manager()->enqueue_task(task);
    if (!queued) return fail(manager_error(queued.error()));
    if (request.startNow) {
        // The enqueue may have started the task already; a task past waiting has started.
        auto now = service.manager()->start_task_now(task.id);
        if (!now && now.error().kind() != ManagerError::Kind::InvalidAction) return fail(manager_error(now.error()));
    }
    // The row is read again because the enqueue or the start may already have changed its state.
    auto row = read_task(service, task.id);
    if (!row) return fail(std::move(row.error()));
    return task_view(*row);
}

Result<uint32_t> start_playlist(DownloadsService& service, const api::WebPlaylistStart& request) {
    if (auto spec = checked_format(request.formatId); !spec) return fail(std::move(spec.error()));
    if (request.picks.size() > kMaxPlaylistPicks) return fail("too many entries");
    std::vector<url::Url> links;
    for (const auto& pick : request.picks) {
        // Every link is checked before the folder is made or a task queued, so one bad entry
        // refuses the whole playlist.
        auto link = links::validate_download_link(pick.url);
        if (!link) return fail(std::string(links::link_error_text(link.error())));
        links.push_back(std::move(*link));
    }
    if (request.picks.empty()) return 0u;
    auto open = service.manager()->list_open_tasks();
    if (!open) return fail(manager_error(open.error()));
    // The picks must all fit: with room for two more tasks, three picks are refused instead of two
    // being queued.
    if (open->size() + request.picks.size() > download::kMaxOpenTasks) return fail("queue_full");

    fs::path folder = choose_download_folder(service, request.audio);
    if (request.inFolder) folder /= playlist_folder_name(request.title);
    auto ready = ready_folder(folder);
    if (!ready) return fail(std::move(ready.error()));

    uint32_t largest = 0;
    for (const auto& pick : request.picks) largest = std::max(largest, pick.index);
    // Numbers are padded to the width of the largest index, with at least two digits, so that
    // names sort in playlist order: 7 is written "07" when the largest is 12 and "007" when it is
    // 120.
    const int width = std::max<int>(2, static_cast<int>(std::to_string(largest).size()));
    const auto playlist_title = std::string(text::trim_white(request.title));

    std::vector<download::NewTask> tasks;
    for (std::size_t i = 0; i < request.picks.size(); ++i) {
        const auto& pick = request.picks[i];
        download::NewTask task;
        task.title = first_chars(text::trim_white(pick.title), kPickTitleChars);
        // An entry without a title takes the playlist's title and its number, such as "Mix 4". The
        // cut below is for this case, since the playlist title has had no limit applied.
        if (task.title.empty()) task.title = playlist_title + " " + std::to_string(pick.index);
        task.title = first_chars(task.title, kTitleChars);
        char number[16];
        std::snprintf(number, sizeof number, "%0*u", width, pick.index);
        auto name = safe_name(std::string(number) + " - " + task.title, request.extension);
        // All names are built before the first enqueue, so a name that fails here leaves nothing
        // queued.
        if (!name) return fail(std::move(name.error()));
        task.file_name = std::move(*name);
        task.url = links[i].href();
        task.source_host = links[i].host;
        task.engine = "ytdlp";
        task.format_id = request.formatId;
        task.format_label = first_chars(request.formatLabel, kLabelChars);
        task.dest_dir = ready->string();
        task.audio = request.audio;
        tasks.push_back(std::move(task));
    }

    // This can hold the call for the whole picture step before the first task is queued.
    auto pictures = playlist_pictures(service, request.picks);
    uint32_t queued = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].id = new_task_id();
        tasks[i].thumbnail = pictures[i];
        // A failure ends the loop, and the entries queued before it stay in the queue.
        if (auto r = service.manager()->enqueue_task(tasks[i]); !r) return fail(manager_error(r.error()));
        ++queued;
    }
    return queued;
}

Status task_action(DownloadsService& service, const std::string& id, const std::string& action) {
    auto& manager = *service.manager();
    if (action == "pause") return answer(manager.pause_task(id));
    if (action == "resume") return answer(manager.resume_task(id));
    if (action == "start_now") return answer(manager.start_task_now(id));
    if (action == "retry") {
        auto task = read_task(service, id);
        if (!task) return fail(std::move(task.error()));
        if (task->state != TaskState::Failed) return fail(manager_error(ManagerError::invalid_action(task->state)));
        // The downloaded bytes are kept, unlike for a restart.
        return requeue(service, id, TaskState::Queued, false);
    }
    if (action == "cancel") {
        // A running task ends itself as canceled; its new state arrives as a task event. A runner
        // that already obeyed an earlier command (its row says paused or failed) reads no further
        // command: the task is then canceled here.
        const bool signalled = manager.signal_running_task(id, download::TaskControl::Cancel);
        // Read after the signal, so the row shows what the runner had done by then.
        auto task = read_task(service, id);
        if (!task) return fail(std::move(task.error()));
        // Canceled is not in this list: if the runner has obeyed by the time the row is read, the
        // call still succeeds. A canceled task with no runner to signal is refused below.
        const bool ended = task->state == TaskState::Paused || task->state == TaskState::Failed ||
                           task->state == TaskState::Completed;
        if (signalled && !ended) return {};
        if (task->state == TaskState::Completed || task->state == TaskState::Canceled)
            return fail(manager_error(ManagerError::invalid_action(task->state)));
        return answer(manager.cancel_task(*task));
    }
    if (action == "restart") {
        auto task = read_task(service, id);
        if (!task) return fail(std::move(task.error()));
        TaskState target;
        if (task->state == TaskState::Paused)
            target = TaskState::Waiting;
        else if (task->state == TaskState::Failed)
            target = TaskState::Queued;
        else
            return fail(manager_error(ManagerError::invalid_action(task->state)));
        // Must come before the requeue, which may start the task at once; removing the files later
        // could take those of the new run.
        manager.remove_partial_files(*task);
        return requeue(service, id, target, true);
    }
    return fail("unknown action: " + action);
}

void pause_all(DownloadsService& service, bool pause) {
    auto& manager = *service.manager();
    // If the list cannot be read, the first loop is skipped, but running tasks are still paused
    // below.
    auto open = manager.list_open_tasks();
    // The waiting tasks are paused first, so that none of them starts in a slot a paused runner
    // frees; a task that starts meanwhile is told by pause_task, and the runners listed after
    // them include every task that was running when the list was read.
    if (open) {
        // Single results are ignored, so a task that changed state since the list was read does
        // not stop the others.
        for (const auto& task : *open) {
            if (pause && (task.state == TaskState::Queued || task.state == TaskState::Waiting))
                (void)manager.pause_task(task.id);
            else if (!pause && task.state == TaskState::Paused)
                (void)manager.resume_task(task.id);
        }
    }
    // Running tasks are paused one by one as a single pause does: a task in post-processing
    // (merging, converting) cannot pause and is left to finish.
    if (pause) {
        for (const auto& id : manager.running_task_ids()) (void)manager.pause_task(id);
    }
}

Status move_task(DownloadsService& service, const std::string& id, uint32_t index) {
    return answer(service.connection()->with([&](storage::Connection& c) -> storage::StorageStatus {
        auto open = storage::list_tasks_where(c, storage::TaskCondition::unfinished());
        if (!open) return storage::storage_fail(std::move(open.error()));
        std::vector<std::string> order;
        for (auto& t : *open) order.push_back(std::move(t.id));
        auto at = std::find(order.begin(), order.end(), id);
        // A finished or unknown id is not among the unfinished tasks and is answered as not found.
        if (at == order.end()) return storage::storage_fail(storage::StorageError::not_found(id));
        order.erase(at);
        // The index counts from 0 in the list without the moved task, and one past the end means
        // last. Moving a to index 2 in a, b, c, d leaves b, c, d and gives b, c, a, d.
        order.insert(order.begin() + std::min<std::size_t>(index, order.size()), id);
        auto tx = storage::Transaction::begin(c, storage::Transaction::Mode::Immediate);
        if (!tx) return storage::storage_fail(std::move(tx.error()));
        for (std::size_t i = 0; i < order.size(); ++i) {
            // All positions are renumbered from 1 without gaps, inside one transaction, so the new
            // order is committed as a whole.
            auto moved = c.execute("UPDATE tasks SET position = ?2 WHERE id = ?1", order[i], static_cast<int64_t>(i + 1));
            if (!moved) return storage::storage_fail(std::move(moved.error()));
        }
        return tx->commit();
    }));
}

Result<std::vector<api::TaskInfo>> open_tasks(DownloadsService& service) {
    auto open = service.manager()->list_open_tasks();
    if (!open) return fail(manager_error(open.error()));
    std::vector<api::TaskInfo> out;
    out.reserve(open->size());
    for (const auto& t : *open) out.push_back(task_view(t));
    return out;
}

Result<std::vector<api::HistoryInfo>> history(DownloadsService& service, uint32_t limit) {
    // The caller's limit is capped, so a very large one cannot load more than kMaxHistoryRows
    // rows.
    auto rows = service.connection()->with(
        [&](storage::Connection& c) { return storage::list_history(c, std::min(limit, kMaxHistoryRows)); });
    if (!rows) return fail(rows.error().to_error());
    std::vector<api::HistoryInfo> out;
    out.reserve(rows->size());
    for (const auto& h : *rows) out.push_back(history_view(h));
    return out;
}

// Deletes history rows only and answers how many there were; the statement touches neither tasks
// nor files.
Result<uint32_t> clear_history(DownloadsService& service) {
    auto deleted = service.connection()->with([](storage::Connection& c) { return c.execute("DELETE FROM history"); });
    if (!deleted) return fail(deleted.error().to_error());
    return static_cast<uint32_t>(*deleted);
}

}  // namespace kestova::downloads
