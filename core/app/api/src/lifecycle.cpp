// The core's start-up hook and its shutdown.
//
// initApp installs the crash report (fatal signals and std::terminate, see
// kestova/bridge/crash_report.hpp), which writes the crashing thread's back trace to standard error
// whatever else is chosen, and switches back traces of error values on only when the process asks
// for them: an error's text reaches screens and notices inside other texts and records (a
// recovery's error, a tool's failure), where a person would read a stack trace. The choice is
// read from KESTOVA_BACKTRACE once, while the library is being loaded (on the loading thread,
// before any worker exists), and kept in Error's flag: the environment is never written, so no
// worker thread races another thread's getenv.
//
// appShutdown stops what would be cut off half-way when the process ends: no queued download
// starts any more and every running one is told to shut down, which leaves its task's state for
// the next start's recovery, the torrent session is stopped (its store written) and none starts
// again, and a running recording is ended. The closing line
// reports whether the torrent session stopped, which needs the indexer's handle (no session with
// the indexer running counts as stopped).
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/bridge/crash_report.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/torrent_engine/torrent_engine.hpp"

namespace kestova::app::api {
namespace {

constexpr const char* kBacktraceVariable = "KESTOVA_BACKTRACE";

// Back traces of error values are on when the variable is set to anything but "" or "0" (a
// developer's choice); unset, they are off.
bool backtraces_chosen(const char* choice) {
    return choice && std::string_view(choice) != "" && std::string_view(choice) != "0";
}

// The process's choice as it stood when the core was loaded. A plain bool: a pool worker may read
// it while exit() destroys the statics, so it must have no destructor.
const bool g_backtracesChosen = backtraces_chosen(std::getenv(kBacktraceVariable));

void write_stderr_line(const std::string& line) {
    // One write so that the line never interleaves with another thread's.
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

Unit body(fn::initApp) {
    Error::set_backtraces_enabled(g_backtracesChosen);
    bridge::install_crash_report();
    return {};
}

Result<Unit> body(fn::appShutdown) {
    // 1. A running recording is ended (unless a recorder call holds it).
    end_recording_job();
    // 2. The torrent session; stopping it succeeds only while the indexer runs.
    const bool torrentStopped = torrent_engine::shutdown_torrent_engine().has_value();
    // 3. Downloads: no task starts from now on, and every running task is told to shut down.
    if (auto service = downloads::lookup_downloads_service()) (*service)->manager()->shut_down();
    write_stderr_line(std::string("kestova: closed cleanly (torrent session stopped: ") +
                      (torrentStopped ? "true" : "false") + ")\n");
    return Unit{};
}

}  // namespace kestova::app::api
