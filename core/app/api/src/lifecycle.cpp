// The core's start-up hook and its shutdown.
//
// initApp switches error back traces on unless the process chose otherwise, and installs the
// crash report (fatal signals and std::terminate, see kestova/bridge/crash_report.hpp). The
// choice is read from KESTOVA_BACKTRACE once, while the library is being loaded (on the loading
// thread, before any worker exists), and kept in Error's flag: the environment is never written,
// so no worker thread races another thread's getenv.
//
// appShutdown stops what would be cut off half-way when the process ends. The recorder, the
// torrent session and the downloads service have no slot in this build, so there is nothing of
// theirs to stop; the closing line still reports whether a torrent session could be stopped, which
// needs the indexer's handle (no session with the indexer running counts as stopped).
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kestova/app/api/bodies.hpp"
#include "kestova/bridge/crash_report.hpp"
#include "kestova/library/indexer.hpp"

namespace kestova::app::api {
namespace {

constexpr const char* kBacktraceVariable = "KESTOVA_BACKTRACE";

// The process's choice as it stood when the core was loaded; nullopt when the variable is unset.
std::optional<std::string> read_backtrace_choice() {
    const char* value = std::getenv(kBacktraceVariable);
    if (!value) return std::nullopt;
    return std::string(value);
}
const std::optional<std::string> g_backtraceChoice = read_backtrace_choice();

void write_stderr_line(const std::string& line) {
    // One write so that the line never interleaves with another thread's.
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
}

// Backtraces are on unless the variable is set to "0" (any other value, or none, means on).
bool backtraces_chosen(const std::optional<std::string>& choice) { return !choice || *choice != "0"; }

}  // namespace

Unit body(fn::initApp) {
    Error::set_backtraces_enabled(backtraces_chosen(g_backtraceChoice));
    bridge::install_crash_report();
    return {};
}

Result<Unit> body(fn::appShutdown) {
    // 1. A running recording: the recorder has no session slot yet, so none can run.
    // 2. The torrent session: none exists yet; stopping it succeeds only while the indexer runs.
    const bool torrentStopped = library::indexer_handle().has_value();
    // 3. Downloads: the downloads service has no slot yet, so no task runs.
    write_stderr_line(std::string("kestova: closed cleanly (torrent session stopped: ") +
                      (torrentStopped ? "true" : "false") + ")\n");
    return Unit{};
}

}  // namespace kestova::app::api
