// The UI's one mirror of the core's download manager and its one way to the core's download
// functions.
//
// - GetApi: one operation per core download function (named after it without "get"); each
//   forwards its arguments and answers the core's result, or fails with ui::CoreError. `start`
//   waits for the library's indexer start (the app starts the indexer once, in the library's
//   indexing service) and then starts the downloads service with defaultDownloadDir().
//   CorvaGetApi is the implementation over the core client (getApiProvider).
// - DownloadsController (downloadsProvider): created at the first read, lives as long as the
//   container. Its start sequence runs in the background: GetApi.start, the event stream (folded
//   by apply), the unfinished tasks and the history, then `ready`. started() completes when that
//   sequence has ended, whatever its outcome, and never fails; a failure is logged as
//   "downloads not started: <error>" and leaves the state not ready for good.
//   When an event shows that earlier ones were lost (events_were_lost), or a screen asks for it
//   (refresh), the tasks and the history are read again: the core drops events while its channel
//   is full, so a mirror that only follows events could stay wrong.
//   A mirror that shows a download running while no event came for a while (2 s, then twice as
//   long after each such read, up to 30 s, until the next event) reads the lists again too: a
//   finished download whose last events were lost then leaves the cards and badges, with no
//   later event needed to tell.
//   Commands (action, pauseAll) change nothing here: the core's events bring the change. A move
//   is followed by a read of the lists, since the core renumbers its queue without an event.
//   start() adds the returned task unless an event brought it first.
// - DownloadsSummary (downloadsSummaryProvider): counts and lists in queue order for badges,
//   cards and the list screen.
//
// UI thread only. No exception leaves a slot or a stream handler; every background task logs.
#pragma once

#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/shell/shell_rules.hpp"
#include "kestova/state/container.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvDownloads)

namespace kestova::library {
class Gate;
}

namespace kestova::downloads {

namespace api = kestova::api;
using ui::DownloadTask;
using TaskPtr = ui::DownloadsMirror::TaskPtr;

// ---------------------------------------------------------------------------------------------
// The core's download functions

class GetApi {
public:
    virtual ~GetApi() = default;
    virtual QCoro::Task<void> start() = 0;
    virtual ui::CoreStream<api::GetEvent> events() = 0;
    virtual QCoro::Task<std::vector<api::TaskInfo>> tasks() = 0;
    virtual QCoro::Task<std::vector<api::HistoryInfo>> history() = 0;
    virtual QCoro::Task<api::TaskInfo> startDownload(api::StartRequest request) = 0;
    virtual QCoro::Task<uint32_t> startPlaylist(api::WebPlaylistStart request) = 0;
    virtual QCoro::Task<void> taskAction(std::string id, std::string action) = 0;
    virtual QCoro::Task<void> moveTask(std::string id, uint32_t position) = 0;
    virtual QCoro::Task<void> pauseAll(bool pause) = 0;
    virtual QCoro::Task<uint32_t> clearHistory() = 0;
    virtual QCoro::Task<api::LinkCheck> checkLink(std::string link) = 0;
    virtual QCoro::Task<api::Analysis> analyze(std::string link) = 0;
    virtual QCoro::Task<api::Analysis> analyzePlaylist(std::string link) = 0;
    virtual QCoro::Task<api::GetSettings> settings() = 0;
    virtual QCoro::Task<api::GetSettings> setDownloadDir(std::string folder) = 0;
    virtual QCoro::Task<api::GetSettings> setConcurrency(uint32_t count) = 0;
    virtual QCoro::Task<api::GetSettings> setResourceMode(std::string mode) = 0;
    virtual QCoro::Task<api::GetSettings> setDownloadPrefs(uint32_t videoHeight, std::string audio,
                                                           uint64_t speedLimit, std::string subtitles) = 0;
    virtual QCoro::Task<std::vector<api::ToolStatus>> tools() = 0;
    virtual QCoro::Task<void> installTools() = 0;
    virtual QCoro::Task<api::YtDlpUpdate> updateYtdlp() = 0;
    virtual api::PresetOffers presetOffers() = 0;  // synchronous
};

// The default download folder: %USERPROFILE%/Downloads when USERPROFILE is set, else the XDG
// download folder (XDG_DOWNLOAD_DIR of user-dirs.dirs), else $HOME/Downloads; then "Kestova".
// Nothing is checked or created. Throws std::runtime_error when there is no home folder at all
// (never a path relative to the root). `env` reads the environment (tests replace it).
QString defaultDownloadDir(const std::function<QString(const char*)>& env = {});

extern const state::Provider<std::shared_ptr<GetApi>> getApiProvider;

// ---------------------------------------------------------------------------------------------
// State

struct DownloadsState {
    ui::DownloadsMirror mirror;  // tasks, history (newest first), tool progress
    bool ready = false;          // the service started and the first lists arrived

    const ui::DownloadsMirror::Tasks& tasks() const { return *mirror.tasks; }
    const std::vector<api::HistoryInfo>& history() const { return *mirror.history; }
    const ui::DownloadsMirror::Tools& toolProgress() const { return *mirror.tools; }
    std::vector<TaskPtr> ordered() const { return mirror.ordered(); }
    const DownloadTask* find(const std::string& id) const { return mirror.find(id); }
};

struct DownloadsSummary {
    std::vector<TaskPtr> active;   // open and not queued, in queue order
    std::vector<TaskPtr> running;  // the active ones that run
    std::vector<TaskPtr> queued;
    int openCount = 0;
    bool anyOffline = false;
    bool anyRetrying = false;  // a task waits for its next attempt (a retry timer runs)
    double speed = 0;    // bytes per second over the running ones
    double percent = 0;  // mean over the active ones, 0 when none
    static DownloadsSummary of(const DownloadsState& state);
};

// True when `event`, arriving while `shown` is the state, tells that events before it were lost:
// progress for a task not shown as downloading or processing (or not shown at all), a retry
// notice for a task not shown, a history entry for a task still shown as neither finished nor
// failed (its completion was lost).
bool events_were_lost(const DownloadsState& shown, const api::GetEvent& event);

class DownloadsController : public QObject, public state::Notifier<DownloadsState> {
    Q_OBJECT
public:
    DownloadsController();
    ~DownloadsController() override;
    DownloadsState build(state::Ref ref) override;

    // Completes once the start sequence has ended (successfully or not); never fails.
    QCoro::Task<void> started();
    bool hasStarted() const noexcept;

    // Folds one event into the state (the stream's handler; public for tests and benches).
    void apply(const api::GetEvent& event);

    // getStartDownload; adds the returned task unless an event brought it first. Fails with the
    // core's error and leaves the state as it was.
    QCoro::Task<api::TaskInfo> start(api::StartRequest request);
    QCoro::Task<void> action(QString id, QString action);  // "pause", "resume", "retry", "restart", "start_now", "cancel"
    QCoro::Task<void> move(QString id, uint32_t position);
    QCoro::Task<void> pauseAll(bool pause);
    // Clears the history once the core did; a core error fails and keeps it.
    QCoro::Task<void> clearHistory();
    // Reads the tasks and the history again (the list screen asks when it opens). Several asks
    // while a read runs give one more read after it. Failures are logged.
    void refresh();

    // The clock of retry announcements (ms since 1970); tests replace it.
    void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }

signals:
    void stateChanged();

private:
    QCoro::Task<void> init();
    QCoro::Task<void> reread();
    QCoro::Task<void> readLists(std::shared_ptr<GetApi> get, std::shared_ptr<bool> alive, bool markReady);
    void publish(DownloadsState next);
    std::shared_ptr<GetApi> api() const;

    std::optional<state::Ref> ref_;
    std::shared_ptr<library::Gate> started_;
    ui::CoreStream<api::GetEvent> events_;
    std::function<int64_t()> clock_;
    QTimer quiet_;  // no event while a download shows running: read the lists again
    int quietMs_ = kQuietFirstMs;
    static constexpr int kQuietFirstMs = 2000;
    static constexpr int kQuietLongestMs = 30000;
    bool rereading_ = false;
    bool rereadAgain_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Never disposed while the container lives.
extern const state::NotifierProvider<DownloadsController> downloadsProvider;
extern const state::Provider<DownloadsSummary> downloadsSummaryProvider;
// Only the ready flag, so that its watchers do not rebuild on every progress tick (a notifier:
// an equal state tells nobody).
class DownloadsReadyNotifier : public state::Notifier<bool> {
public:
    bool build(state::Ref ref) override;

private:
    // A watch, not a dependency: a dependency would rebuild (and tell) on every state change.
    std::optional<state::Subscription> follow_;
};
extern const state::NotifierProvider<DownloadsReadyNotifier> downloadsReadyProvider;
// The sidebar card's figures from the downloads state; start-up puts it in place of the frame's
// idle shell::downloadsSummaryProvider.
extern const state::Provider<shell::DownloadsSummary> sidebarDownloadsSummaryProvider;
// Watched by the root view; a finished download raises no notification.
extern const state::Provider<bool> downloadNotifierProvider;

// Runs a fire-and-forget task; its failure is logged under `what` (links in the text redacted).
void run_logged(QCoro::Task<void> task, const char* what);
// A text for the log: every http(s) link in it loses its user part, query and fragment.
QString log_safe(const QString& text);

}  // namespace kestova::downloads
