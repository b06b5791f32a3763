// The link and tool calls of the downloads family: the check of a typed link, the analyses of a
// link and of its playlist, the preset download choices, the tools' statuses, their installation
// and registration by a host, and the extractor's update.
//
// The asynchronous work runs on the downloads service's runtime; the bridge worker waits for it.
// Installation and update hold the service's tool-work lock, so they never overlap.
#include <filesystem>
#include <future>
#include <system_error>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>

#include "kestova/app/api/bodies.hpp"
#include "kestova/app/link_analysis.hpp"
#include "kestova/app/tool_work.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/downloads/download_events.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/downloads/extractor_update_check.hpp"
#include "kestova/library/indexer.hpp"

namespace kestova::app::api {
namespace {

namespace dl = kestova::download;
using downloads::DownloadsService;

constexpr std::string_view kToolsIncomplete = "Android media tools are incomplete; reinstall the APK";

// Blocks the calling thread until the coroutine is done. Never call it from a thread of the same
// executor: if all its threads waited here, none would be left to run the work. The strand keeps
// the coroutine's own steps from overlapping, and get() rethrows an exception from the coroutine,
// which run_body treats as fatal.
template <class T>
T wait_on(const asio::any_io_executor& executor, asio::awaitable<T> work) {
    return asio::co_spawn(asio::make_strand(executor), std::move(work), asio::use_future).get();
}

// Collects what the analysis needs from the service, so analyze_link does not have to know the
// service itself.
AnalysisContext analysis_context(const DownloadsService& service) {
    AnalysisContext context;
    context.client = service.http();
    context.roots = service.components().roots();
    context.thumbnails = service.sources_folder();
    context.blocking = service.blocking_executor();
    return context;
}

// The coroutine owns its inputs: the bridge worker only waits.
asio::awaitable<tl::expected<Analysis, std::string>> analyze_owned(AnalysisContext context, std::string link,
                                                                   bool playlist) {
    co_return co_await analyze_link(context, std::move(link), playlist);
}

// The local service pointer is held until the wait ends, so the service and its executor outlive
// the analysis. The flag is the only difference between the two analysis calls.
Result<Analysis> analyze(Text link, bool playlist) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    auto analysis = wait_on((*service)->executor(), analyze_owned(analysis_context(**service), std::move(link), playlist));
    if (!analysis) return fail(std::move(analysis.error()));
    return std::move(*analysis);
}

// Takes the shared pointer by value: it lives in the coroutine's frame and keeps the service alive
// across every suspension.
asio::awaitable<tl::expected<void, std::string>> install_holding_lock(std::shared_ptr<DownloadsService> service) {
    // The permit needs a name. As an unnamed temporary it would release the lock at the end of
    // this line, and an extractor update could run during the installation.
    auto permit = co_await downloads::ToolWorkLock::acquire(service->tool_work());
    ToolWorkContext context;
    context.client = service->http();
    context.roots = service->components().roots();
    context.blocking = service->blocking_executor();
    // Captures nothing, so it stays valid however long the installer keeps it; each report goes
    // out as a download event.
    context.progress = [](const std::string& name, uint64_t received, uint64_t expected) {
        downloads::post_download_event(tool_progress_event(name, received, expected));
    };
    auto installed = co_await install_tools(context);
    // Every tool is there now: the indexer may probe with FFmpeg.
    if (installed) library::raise_wake(*service->library());
    // A failed installation returns its error without waking the indexer, and the permit is
    // released only when the coroutine ends.
    co_return installed;
}

// The text must equal its own resolved form. For "/data/app/../bin/ffmpeg" the resolved path is
// "/data/bin/ffmpeg", which differs, so the answer is false even if the file exists.
bool absolute_existing(const std::string& text, bool folder) {
    const std::filesystem::path path(text);
    std::error_code ec;
    // Only canonical absolute paths: no "..", no ".", no link standing in for the real place.
    if (!path.is_absolute() || std::filesystem::weakly_canonical(path, ec) != path || ec) return false;
    // weakly_canonical accepts a path whose last parts do not exist, so existence is settled here:
    // a missing entry, or a file where a folder is wanted, answers false.
    return folder ? std::filesystem::is_directory(path, ec) : std::filesystem::is_regular_file(path, ec);
}

}  // namespace

LinkCheck body(fn::getCheckLink, Text text) { return check_link(text); }

Result<Analysis> body(fn::getAnalyze, Text link) { return analyze(std::move(link), false); }

Result<Analysis> body(fn::getAnalyzePlaylist, Text link) { return analyze(std::move(link), true); }

Result<PresetOffers> body(fn::getPresetOffers) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    // Whether FFmpeg is present is checked on each call, so the offers can change once the tools
    // are installed.
    return preset_offers(dl::has_ffmpeg((*service)->components().roots()));
}

Result<std::vector<ToolStatus>> body(fn::getTools) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    return tool_statuses((*service)->components().roots());
}

Result<Unit> body(fn::getInstallTools) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    // Copied out before the service pointer is moved into the coroutine. Written inside the call
    // below, it could be evaluated after the move and go through an empty pointer, because the
    // order of arguments is not fixed.
    const auto executor = (*service)->executor();
    auto installed = wait_on(executor, install_holding_lock(std::move(*service)));
    if (!installed) return fail(std::move(installed.error()));
    return Unit{};
}

Result<YtDlpUpdate> body(fn::getUpdateYtdlp) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    // Taken first for the same reason as in getInstallTools: the next line gives the service
    // pointer away.
    const auto executor = (*service)->executor();
    auto updated = wait_on(executor, downloads::update_service_extractor(std::move(*service)));
    // The updater's error is an object of its own, so it is turned into text for the reply.
    if (!updated) return fail(updated.error().text());
    return YtDlpUpdate{updated->updated, updated->version};
}

Result<Unit> body(fn::getRegisterTools, Text t1, Text t2, Text t3, Text t4, Text t5, Text t6, Text t7, Text t8,
                  Text t9, OptText download_folder, OptText manager_folder) {
    auto service = downloads::lookup_downloads_service();
    if (!service) return fail(std::move(service.error()));
    const bool complete = absolute_existing(t1, false) && absolute_existing(t2, false) && absolute_existing(t3, false) &&
                          absolute_existing(t4, false) && absolute_existing(t7, false) && absolute_existing(t5, true) &&
                          absolute_existing(t8, true) && absolute_existing(t9, true);
    // Returns before anything is stored, so a rejected set leaves the earlier registration as it
    // was. The answer is the same whichever path failed.
    if (!complete) return fail(std::string(kToolsIncomplete));
    (*service)->components().store_mobile_tools(
        downloads::MobileToolPaths{{std::move(t1), std::move(t2), std::move(t3), std::move(t4), std::move(t5),
                                    std::move(t6), std::move(t7), std::move(t8), std::move(t9)}});
    (*service)->set_download_folder_override(download_folder ? std::optional<std::filesystem::path>(*download_folder)
                                                             : std::nullopt);
    // Without a manager folder the staging folder stays as it is, unlike the download folder
    // above, where a missing value clears the override. The tool paths are already stored by now
    // and remain so if creating this folder fails.
    if (manager_folder) {
        std::error_code ec;
        // A folder that already exists is not an error, so a host can register the same paths
        // again at each start.
        std::filesystem::create_directories(*manager_folder, ec);
        if (ec) return fail(ec.message());
        (*service)->manager()->set_staging_folder(std::filesystem::path(*manager_folder));
    }
    return Unit{};
}

}  // namespace kestova::app::api
