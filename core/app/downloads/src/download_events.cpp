// The event pump, the posting of stream events and the library insertion of finished files.
#include "kestova/downloads/download_events.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/channel_error.hpp>
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/detached.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/bridge/sink_slots.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/covers.hpp"
#include "kestova/library/indexer_executors.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/task_store.hpp"

namespace kestova::downloads {

namespace fs = std::filesystem;

// Turns stored task and history rows and the manager's stream events into the shapes the interface
// receives, and lists finished files in the media library. A coroutine takes events from the
// manager's channel one at a time, converts each through a visitor that shares the row views, and
// emits it on the download stream. Library insertion works separately: it stores a media row
// first, then attaches a thumbnail to that row's id, and last tells the indexer.
api::TaskInfo task_view(const storage::TaskRecord& t) {
    api::TaskInfo v;
    v.id = t.id;
    v.url = t.url;
    v.sourceHost = t.source_host;
    v.title = t.title;
    v.audio = t.kind == storage::MediaKind::Audio;
    v.engine = t.engine;
    v.formatLabel = t.format_label;
    v.state = std::string(storage::task_state_text(t.state));
    v.position = t.position;
    v.destDir = t.dest_dir;
    v.fileName = t.file_name;
    v.path = t.final_path;
    v.totalBytes = t.total_bytes;
    v.downloadedBytes = t.downloaded_bytes;
    v.supportsResume = t.supports_resume;
    v.errorCode = t.error_code;
    v.errorMessage = t.error_message;
    v.thumbnail = t.thumbnail;
    v.createdAt = t.created_at;
    return v;
}

api::HistoryInfo history_view(const storage::HistoryRecord& h) {
    api::HistoryInfo v;
    v.id = h.id;
    v.taskId = h.task_id;
    v.url = h.url;
    v.title = h.title;
    v.sourceHost = h.source_host;
    v.formatLabel = h.format_label;
    v.totalBytes = h.total_bytes;
    v.doneBytes = h.done_bytes;
    // Completed and canceled are separate flags, so a row with another status leaves both false.
    v.completed = h.status == storage::HistoryStatus::Completed;
    v.canceled = h.status == storage::HistoryStatus::Canceled;
    v.reason = h.reason;
    v.finalPath = h.final_path;
    v.finishedAt = h.finished_at;
    return v;
}

namespace {

// Visitor for std::visit with one overload per event alternative, so an alternative that no
// overload accepts stops the build. Each overload sets the kind and the fields that belong to it,
// and the others keep their defaults.
struct EventOf {
    api::GetEvent operator()(const download::ProgressEvent& p) const {
        api::GetEvent e;
        e.kind = api::GetEventKind::progress;
        e.taskId = p.id;
        e.downloaded = p.downloaded;
        e.total = p.total;
        e.bytesPerSec = p.rate;
        e.etaSecs = p.eta;
        e.supportsResume = p.supports_resume;
        return e;
    }
    api::GetEvent operator()(const storage::TaskRecord& t) const {
        api::GetEvent e;
        e.kind = api::GetEventKind::task;
        // The whole row travels in the event, and taskId stays unset because the id is inside the
        // view.
        e.task = task_view(t);
        return e;
    }
    api::GetEvent operator()(const download::RetryingEvent& r) const {
        api::GetEvent e;
        e.kind = api::GetEventKind::retrying;
        e.taskId = r.id;
        // An absent delay becomes 0, so the receiver cannot tell it from a delay of zero.
        e.retryInSecs = r.delay.value_or(0);
        e.offline = r.offline;
        return e;
    }
    api::GetEvent operator()(const download::RemovedEvent& r) const {
        api::GetEvent e;
        e.kind = api::GetEventKind::removed;
        e.taskId = r.id;
        return e;
    }
    api::GetEvent operator()(const storage::HistoryRecord& h) const {
        api::GetEvent e;
        e.kind = api::GetEventKind::history;
        e.history = history_view(h);
        return e;
    }
};

// The row's thumbnail: the picture its source left, copied as "<media id>.<ext>" into the
// thumbnails folder (through a temporary file beside it). Failures leave the row without one.
void copy_source_picture(DownloadsService& service, int64_t media_id, const fs::path& picture) {
    const auto& folder = service.library()->thumbnails_folder();
    auto ext = picture.extension().string();
    // No extension gives an empty text and a trailing dot gives a single ".", and both fall back
    // to ".jpg". For media id 42, "cover.png" becomes "42.png" by way of "42.png.part".
    if (ext.size() < 2) ext = ".jpg";
    const auto target = folder / (std::to_string(media_id) + ext);
    const auto temporary = folder / (std::to_string(media_id) + ext + ".part");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::copy_file(picture, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temporary, ec);
        return;
    }
    // The rename stays within one folder, so the final name appears only once the copy is
    // complete.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return;
    }
    // The row is updated after the file is in place, so it does not name a picture that is still
    // being copied.
    auto updated = service.connection()->with([&](storage::Connection& c) {
        return c.execute("UPDATE media SET thumbnail = ?2 WHERE id = ?1", media_id, target.string());
    });
    if (!updated) fs::remove(target, ec);
}

// The service parameter is never read. Holding it in the coroutine keeps the service alive for as
// long as the pump runs.
asio::awaitable<void> run_event_pump([[maybe_unused]] std::shared_ptr<DownloadsService> service,
                                     std::shared_ptr<download::TaskEventChannel> channel) {
    for (;;) {
        auto [ec, event] = co_await channel->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        // The manager's shutdown cancels the channel's waits, this one too: the events after it
        // still come.
        if (ec == asio::experimental::error::channel_cancelled) continue;
        // Errors other than a cancelled wait, such as a closed channel, end the pump.
        if (ec) co_return;
        post_download_event(download_event(event));
    }
}

}  // namespace

api::GetEvent download_event(const download::TaskEvent& event) { return std::visit(EventOf{}, event); }

void post_download_event(const api::GetEvent& event) {
    bridge::sink_slot(bridge::Stream::download_events).emit(event);
}

// The task must have a final path, since it is read without a test. False means that the file has
// no media kind, its size cannot be read, or the row was not stored; a failed thumbnail does not
// change the answer.
bool add_download_to_library(DownloadsService& service, const storage::TaskRecord& task) {
    const fs::path path(*task.final_path);
    const auto kind = library::media_kind_for_path(path);
    if (!kind) return false;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return false;

    storage::NewMedia row;
    row.path = path.string();
    row.title = library::title_from_path(path);
    row.kind = *kind;
    row.source_host = task.source_host;
    row.source_url = task.url;
    row.task_id = task.id;
    row.size_bytes = size;
    auto stored = service.connection()->with([&](storage::Connection& c) { return storage::upsert_media(c, row); });
    if (!stored) return false;

    if (task.thumbnail && library::is_source_image(*task.thumbnail, service.library()->thumbnails_folder()))
        copy_source_picture(service, stored->id, *task.thumbnail);
    // Both calls come after the row and its picture are written, so the work they set off finds
    // them stored.
    library::run_change_hook(*service.library());
    library::raise_wake(*service.library());
    return true;
}

// Each task is tried on its own: one that cannot be added does not keep the later ones out.
void add_unlisted_downloads(DownloadsService& service) {
    auto rows = service.connection()->with([](storage::Connection& c) {
        return storage::list_tasks_where(c, storage::TaskCondition::completed_unlisted());
    });
    if (!rows) return;
    for (const auto& task : *rows) add_download_to_library(service, task);
}

void spawn_event_pump(std::shared_ptr<DownloadsService> service, std::shared_ptr<download::TaskEventChannel> channel) {
    // Read before the call below, because that call moves the service away and the order in which
    // its arguments are evaluated is not fixed.
    auto executor = service->executor();
    asio::co_spawn(asio::make_strand(executor), run_event_pump(std::move(service), std::move(channel)), asio::detached);
}

}  // namespace kestova::downloads
