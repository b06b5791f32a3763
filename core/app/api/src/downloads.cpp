// The downloads calls: the service's start, its settings, starting downloads, task control, the
// task list and the history (the stream registration is in app.cpp).
#include "kestova/app/api/bodies.hpp"
#include "kestova/downloads/download_settings.hpp"
#include "kestova/downloads/download_tasks.hpp"
#include "kestova/downloads/downloads_service.hpp"

namespace kestova::app::api {
namespace {

using downloads::DownloadsService;

// Runs `f` on the running service; its lookup error otherwise.
template <class F>
auto on_service(F&& f) -> decltype(f(std::declval<DownloadsService&>())) {
    // Looked up for every call, so a call made before getStart gets the lookup's error instead of
    // a stale service. The local keeps its shared pointer until f has returned, so the reference
    // stays good throughout. f runs before this function returns, which is why the callers'
    // lambdas may capture their arguments by reference.
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    return f(**service);
}

}  // namespace

// Does not go through on_service, because this is the call that brings the service up.
Result<Unit> body(fn::getStart, Text default_download_dir) {
    if (auto started = downloads::start_downloads_service(default_download_dir); !started)
        return fail(std::move(started.error()));
    return Unit{};
}

// Reads the settings without looking up the service, so any error here is the loader's own.
Result<GetSettings> body(fn::getSettings) { return downloads::load_download_settings(); }

// Like the other setters, answers the whole settings record, so the caller can replace its copy
// instead of patching one field.
Result<GetSettings> body(fn::getSetConcurrency, uint32_t count) {
    return on_service([&](DownloadsService& s) { return downloads::set_concurrency(s, count); });
}

Result<GetSettings> body(fn::getSetResourceMode, Text mode) {
    return on_service([&](DownloadsService& s) { return downloads::set_resource_mode(s, mode); });
}

Result<GetSettings> body(fn::getSetDownloadDir, Text folder) {
    return on_service([&](DownloadsService& s) { return downloads::set_download_dir(s, folder); });
}

// The four preferences travel together: a caller that wants to change one must send the present
// values of the other three.
Result<GetSettings> body(fn::getSetDownloadPrefs, uint32_t height, Text audio, uint64_t speed_limit, Text subtitles) {
    return on_service(
        [&](DownloadsService& s) { return downloads::set_download_prefs(s, height, audio, speed_limit, subtitles); });
}

Result<TaskInfo> body(fn::getStartDownload, StartRequest request) {
    return on_service([&](DownloadsService& s) { return downloads::start_download(s, request); });
}

Result<uint32_t> body(fn::getStartPlaylist, WebPlaylistStart request) {
    return on_service([&](DownloadsService& s) { return downloads::start_playlist(s, request); });
}

Result<Unit> body(fn::getTaskAction, Text id, Text action) {
    // The return type is spelled out because the lambda returns an error in one place and a Unit
    // in another, and the compiler cannot deduce one type from both.
    return on_service([&](DownloadsService& s) -> Result<Unit> {
        if (auto done = downloads::task_action(s, id, action); !done) return fail(std::move(done.error()));
        return Unit{};
    });
}

// The only error this call can answer is the service lookup's; nothing from pause_all is passed
// on.
Result<Unit> body(fn::getPauseAll, bool pause) {
    return on_service([&](DownloadsService& s) -> Result<Unit> {
        downloads::pause_all(s, pause);
        return Unit{};
    });
}

Result<Unit> body(fn::getMoveTask, Text id, uint32_t index) {
    return on_service([&](DownloadsService& s) -> Result<Unit> {
        if (auto moved = downloads::move_task(s, id, index); !moved) return fail(std::move(moved.error()));
        return Unit{};
    });
}

Result<std::vector<TaskInfo>> body(fn::getTasks) {
    return on_service([](DownloadsService& s) { return downloads::open_tasks(s); });
}

Result<std::vector<HistoryInfo>> body(fn::getHistory, uint32_t limit) {
    return on_service([&](DownloadsService& s) { return downloads::history(s, limit); });
}

Result<uint32_t> body(fn::getClearHistory) {
    return on_service([](DownloadsService& s) { return downloads::clear_history(s); });
}

}  // namespace kestova::app::api
