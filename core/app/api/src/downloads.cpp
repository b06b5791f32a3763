// The downloads calls: the service's start, its settings, starting downloads, task control, the
// task list and the history (the stream registration is in app.cpp).
#include "kestova/app/api/bodies.hpp"
#include "kestova/downloads/download_settings.hpp"
#include "kestova/downloads/downloads_service.hpp"

namespace kestova::app::api {
namespace {

using downloads::DownloadsService;

// Runs `f` on the running service; its lookup error otherwise.
template <class F>
auto on_service(F&& f) -> decltype(f(std::declval<DownloadsService&>())) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    return f(**service);
}

}  // namespace

Result<Unit> body(fn::getStart, Text default_download_dir) {
    if (auto started = downloads::start_downloads_service(default_download_dir); !started)
        return fail(std::move(started.error()));
    return Unit{};
}

Result<GetSettings> body(fn::getSettings) { return downloads::load_download_settings(); }

Result<GetSettings> body(fn::getSetConcurrency, uint32_t count) {
    return on_service([&](DownloadsService& s) { return downloads::set_concurrency(s, count); });
}

Result<GetSettings> body(fn::getSetResourceMode, Text mode) {
    return on_service([&](DownloadsService& s) { return downloads::set_resource_mode(s, mode); });
}

Result<GetSettings> body(fn::getSetDownloadDir, Text folder) {
    return on_service([&](DownloadsService& s) { return downloads::set_download_dir(s, folder); });
}

Result<GetSettings> body(fn::getSetDownloadPrefs, uint32_t height, Text audio, uint64_t speed_limit, Text subtitles) {
    return on_service(
        [&](DownloadsService& s) { return downloads::set_download_prefs(s, height, audio, speed_limit, subtitles); });
}

}  // namespace kestova::app::api
