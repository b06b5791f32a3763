/*
 * Connects the core's download service to the state that the screens watch. CorvaGetApi passes
 * calls on to the core library, and DownloadsController starts the service, listens to its events
 * and keeps a mirror of tasks and history. Events change the mirror one at a time; when one shows
 * that an earlier event was lost, or running tasks stay quiet for too long, the full lists are
 * read again and merged. State changes after the start go through publish, which also runs the
 * quiet timer. The summary and ready providers derive their values from that state.
 */
#include "kestova/downloads/downloads.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>
#include <stdexcept>

#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"

Q_LOGGING_CATEGORY(kvDownloads, "kestova.downloads")

namespace kestova::downloads {

// ---------------------------------------------------------------------------------------------
// Logging

QString log_safe(const QString& text) {
    static const QRegularExpression link(QStringLiteral(R"(https?://[^\s"'<>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        QString raw = m.captured();
        // Cut the query and fragment first, then the user part before the host.
        const qsizetype cut = raw.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        // Done before the search for the user part, so a slash or an @ inside the query cannot be
        // taken for part of the address.
        if (cut >= 0) raw.truncate(cut);
        const qsizetype scheme = raw.indexOf(QStringLiteral("://")) + 3;
        const qsizetype slash = raw.indexOf(QLatin1Char('/'), scheme);
        // Searches backwards from the first slash after the host, or from the end when there is
        // none. An @ further along in the path is therefore not treated as the end of a user part.
        const qsizetype at = raw.lastIndexOf(QLatin1Char('@'), slash < 0 ? -1 : slash);
        if (at >= scheme && (slash < 0 || at < slash)) raw.remove(scheme, at + 1 - scheme);
        out += raw;
        from = m.capturedEnd();
    }
    out += text.mid(from);
    return out;
}

namespace {

// Both arguments are taken by value, so the coroutine frame owns them while the task is pending.
// Catching here matters because nobody awaits the result, and a failure would otherwise pass
// without a trace.
QCoro::Task<void> logged(QCoro::Task<void> task, QString what) {
    try {
        co_await task;
    } catch (...) {
        qCWarning(kvDownloads).noquote() << what << "failed:" << log_safe(ui::failure_text(std::current_exception()));
    }
}
}  // namespace

// The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
// without being awaited.
void run_logged(QCoro::Task<void> task, const char* what) { logged(std::move(task), QString::fromUtf8(what)); }

// ---------------------------------------------------------------------------------------------
// The core's download functions

QString defaultDownloadDir(const std::function<QString(const char*)>& env) {
    std::function<QString(const char*)> read = env;
    // The reader can be passed in to look up folders in something other than the process
    // environment; an empty one falls back to the real variables.
    if (!read) read = [](const char* name) { return qEnvironmentVariable(name); };
    const QString folder = library::user_folder("XDG_DOWNLOAD_DIR", QStringLiteral("Downloads"), read);
    // Throws instead of falling back to a relative path. During the start, init catches this, and
    // the service stays not ready.
    if (folder.isEmpty()) throw std::runtime_error("no home folder to put downloads in");
    return QDir::cleanPath(folder + QStringLiteral("/Kestova"));
}

namespace {

class CorvaGetApi final : public GetApi {
public:
    explicit CorvaGetApi(state::Container& c) : container_(&c) {}

    QCoro::Task<void> start() override {
        // Reported as an exception in the returned task, so init handles it like any other failed
        // start.
        if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("core not loaded");
        if (!container_) throw std::runtime_error("the state container is gone");
        // The library's indexing service starts the indexer once for the app; the downloads
        // service needs it running.
        std::shared_ptr<library::IndexingService> indexing = container_->read(library::indexingProvider);
        co_await indexing->indexerStarted();
        const std::string folder = defaultDownloadDir().toStdString();
        co_await lib().getStart(folder);
    }
    ui::CoreStream<api::GetEvent> events() override { return lib().getEvents(); }
    QCoro::Task<std::vector<api::TaskInfo>> tasks() override { co_return co_await lib().getTasks(); }
    QCoro::Task<std::vector<api::HistoryInfo>> history() override { co_return co_await lib().getHistory(); }
    QCoro::Task<api::TaskInfo> startDownload(api::StartRequest request) override {
        co_return co_await lib().getStartDownload(request);
    }
    QCoro::Task<uint32_t> startPlaylist(api::WebPlaylistStart request) override {
        co_return co_await lib().getStartPlaylist(request);
    }
    QCoro::Task<void> taskAction(std::string id, std::string action) override {
        co_await lib().getTaskAction(id, action);
    }
    QCoro::Task<void> moveTask(std::string id, uint32_t position) override { co_await lib().getMoveTask(id, position); }
    QCoro::Task<void> pauseAll(bool pause) override { co_await lib().getPauseAll(pause); }
    QCoro::Task<uint32_t> clearHistory() override { co_return co_await lib().getClearHistory(); }
    QCoro::Task<api::LinkCheck> checkLink(std::string link) override { co_return co_await lib().getCheckLink(link); }
    QCoro::Task<api::Analysis> analyze(std::string link) override { co_return co_await lib().getAnalyze(link); }
    QCoro::Task<api::Analysis> analyzePlaylist(std::string link) override {
        co_return co_await lib().getAnalyzePlaylist(link);
    }
    QCoro::Task<api::GetSettings> settings() override { co_return co_await lib().getSettings(); }
    QCoro::Task<api::GetSettings> setDownloadDir(std::string folder) override {
        co_return co_await lib().getSetDownloadDir(folder);
    }
    QCoro::Task<api::GetSettings> setConcurrency(uint32_t count) override {
        co_return co_await lib().getSetConcurrency(count);
    }
    QCoro::Task<api::GetSettings> setResourceMode(std::string mode) override {
        co_return co_await lib().getSetResourceMode(mode);
    }
    QCoro::Task<api::GetSettings> setDownloadPrefs(uint32_t videoHeight, std::string audio, uint64_t speedLimit,
                                                   std::string subtitles) override {
        co_return co_await lib().getSetDownloadPrefs(videoHeight, audio, speedLimit, subtitles);
    }
    QCoro::Task<std::vector<api::ToolStatus>> tools() override { co_return co_await lib().getTools(); }
    QCoro::Task<void> installTools() override { co_await lib().getInstallTools(); }
    QCoro::Task<api::YtDlpUpdate> updateYtdlp() override { co_return co_await lib().getUpdateYtdlp(); }
    // The one call here that answers directly instead of through a task or stream, so it blocks
    // its caller and its errors are thrown straight at it.
    api::PresetOffers presetOffers() override { return lib().getPresetOffers(); }

private:
    static ui::CorvaLibApiImpl& lib() { return ui::CorvaLib::instance().api(); }
    // Guarded, because the API object is shared and may outlive the container that made it.
    QPointer<state::Container> container_;
};

}  // namespace

const state::Provider<std::shared_ptr<GetApi>> getApiProvider =
    state::Provider<std::shared_ptr<GetApi>>([](state::Ref ref) -> std::shared_ptr<GetApi> {
        return std::make_shared<CorvaGetApi>(ref.container());
    }).named("getApi");

// ---------------------------------------------------------------------------------------------
// Summary

DownloadsSummary DownloadsSummary::of(const DownloadsState& state) {
    DownloadsSummary s;
    double percents = 0;
    for (const TaskPtr& t : state.ordered()) {
        if (t->open()) ++s.openCount;
        if (t->offline) s.anyOffline = true;
        if (t->open() && t->retryInSecs) s.anyRetrying = true;
        if (t->queued()) {
            s.queued.push_back(t);
            continue;
        }
        if (!t->open()) continue;
        s.active.push_back(t);
        percents += t->percent();
        if (t->running()) {
            s.running.push_back(t);
            s.speed += t->bytesPerSec;
        }
    }
    // The mean covers active tasks only: two at 50 and 100 percent give 75, however many are
    // queued. With none active the division is skipped and percent keeps its initial value.
    if (!s.active.empty()) s.percent = percents / static_cast<double>(s.active.size());
    return s;
}

// ---------------------------------------------------------------------------------------------
// Controller

DownloadsController::DownloadsController()
    : started_(std::make_shared<library::Gate>()),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        // Each silent period doubles the next wait up to the longest one, so a stalled download
        // does not cause constant list reads. The next event sets the wait back to the first value
        // in apply.
        quietMs_ = std::min(quietMs_ * 2, kQuietLongestMs);
        refresh();
    });
}

DownloadsController::~DownloadsController() {
    *alive_ = false;
    events_.cancel();
}

DownloadsState DownloadsController::build(state::Ref ref) {
    ref_ = ref;
    ref.onDispose([this] { events_.cancel(); });
    // The start goes on in the background. Watchers first get an empty state that is not ready,
    // and the lists follow through publish.
    run_logged(init(), "downloads start");
    return DownloadsState{};
}

// Waits until the start attempt is over, not until it has succeeded. The gate opens after a
// failure too, so callers who need the service must look at the ready flag.
QCoro::Task<void> DownloadsController::started() {
    library::Gate::Awaiter wait{started_};
    co_await wait;
}

bool DownloadsController::hasStarted() const noexcept { return started_->isOpen(); }

std::shared_ptr<GetApi> DownloadsController::api() const {
    // Inside the coroutines this exception ends up in the task, where run_logged or the awaiting
    // caller receives it.
    if (!ref_ || !ref_->mounted()) throw std::runtime_error("the downloads controller is gone");
    return ref_->read(getApiProvider);
}

void DownloadsController::publish(DownloadsState next) {
    // Worked out before the state is moved away on the next step, after which next must not be
    // read.
    const bool running = std::any_of(next.mirror.tasks->begin(), next.mirror.tasks->end(),
                                     [](const auto& entry) { return entry.second->running(); });
    setState(std::move(next));
    // Starting an active timer again restarts its wait, so it fires only after a full period
    // without a published change. With nothing running, silence is normal and the timer stops.
    if (running) quiet_.start(quietMs_);
    else quiet_.stop();
    emit stateChanged();
}

QCoro::Task<void> DownloadsController::init() {
    auto alive = alive_;
    auto gate = started_;  // opened whatever happens, also when the controller went away
    try {
        std::shared_ptr<GetApi> get = api();
        co_await get->start();
        if (*alive) {
            events_ = get->events();
            // Listening begins before the first list read, so changes made during that read still
            // arrive as events and readLists can merge them.
            events_.listen([this, alive](const api::GetEvent& e) {
                if (*alive) apply(e);
            });
            // Inside the try on purpose: when the first read fails, ready stays false and later
            // refresh calls do nothing.
            co_await readLists(get, alive, true);
        }
    } catch (...) {
        qCDebug(kvDownloads).noquote() << "downloads not started:" << log_safe(ui::failure_text(std::current_exception()));
    }
    // Uses the local copy of the gate, as the controller may be destroyed by now. Without this
    // step, anyone waiting in started would hang after a failed start.
    gate->open();
}

QCoro::Task<void> DownloadsController::readLists(std::shared_ptr<GetApi> get, std::shared_ptr<bool> alive,
                                                 bool markReady) {
    // The state from before the reads is kept for the merge. Compared with the current state, it
    // shows what events changed while the lists were on their way.
    const DownloadsState before = state();
    std::vector<api::TaskInfo> tasks = co_await get->tasks();
    if (!*alive) co_return;
    std::vector<api::HistoryInfo> history = co_await get->history();
    if (!*alive) co_return;
    // Taken after both waits, so events that arrived during the reads are part of the state being
    // updated and are not overwritten by an older copy.
    DownloadsState next = state();
    next.mirror = next.mirror.withListed(tasks, std::move(history), before.mirror);
    // Set together with the lists, so watchers never see a ready state before the first lists are
    // in it.
    if (markReady) next.ready = true;
    publish(std::move(next));
}

bool events_were_lost(const DownloadsState& shown, const api::GetEvent& event) {
    switch (event.kind) {
        case api::GetEventKind::progress: {
            // Figures come only while a task downloads or post-processes, and its move there
            // comes first on the stream.
            const DownloadTask* t = shown.find(event.taskId);
            // A progress event for an unknown task, or for one still shown as queued, means that
            // the event which moved it there never arrived.
            return !t || !t->running();
        }
        case api::GetEventKind::retrying: return !shown.find(event.taskId);
        case api::GetEventKind::history: {
            // A task's last state is sent before its history entry: an entry for a task still
            // shown as downloading, waiting or queued means that last state was lost.
            if (!event.history) return false;
            const DownloadTask* t = shown.find(event.history->taskId);
            // A failed task still counts as open and may have a history entry, so that pair is no
            // sign of a loss.
            return t && t->open() && t->info.state != "failed";
        }
        default: return false;
    }
}

void DownloadsController::apply(const api::GetEvent& event) {
    quietMs_ = kQuietFirstMs;
    const DownloadsState& now = state();
    // Must be judged against the state before this event is applied, since applying it can hide
    // the gap.
    const bool lost = events_were_lost(now, event);
    std::optional<ui::DownloadsMirror> next = now.mirror.apply(event, clock_());
    // Copied now because now refers to the live state, which publish replaces further down.
    const bool ready = now.ready;
    if (next) {
        DownloadsState s{std::move(*next), ready};
        publish(std::move(s));
    } else if (event.kind == api::GetEventKind::removed) {
        // A removal that changes nothing in the mirror still publishes the same state, so
        // stateChanged is emitted for it.
        publish(DownloadsState(now));
    }
    // Before the first lists are in, no extra read is needed, as the one from init is still to
    // come.
    if (lost && ready) refresh();
}

void DownloadsController::refresh() {
    if (!state().ready) return;
    if (rereading_) {
        // Requests made during a read are folded together: three of them lead to one more read,
        // not three. That extra read is needed because the lists under way may be older than the
        // request.
        rereadAgain_ = true;
        return;
    }
    run_logged(reread(), "downloads list read");
}

QCoro::Task<void> DownloadsController::reread() {
    auto alive = alive_;
    rereading_ = true;
    // Clears the flag on each way out, including an exception from a read. If it stayed set, later
    // refresh calls would only leave a note and never read again.
    struct Done {
        DownloadsController* self;
        std::shared_ptr<bool> alive;
        ~Done() {
            if (*alive) self->rereading_ = false;
        }
    } done{this, alive};
    do {
        // Reset before the read and not after it, so that a request arriving during the read is
        // seen by the loop condition.
        rereadAgain_ = false;
        co_await readLists(api(), alive, false);
        if (!*alive) co_return;
    } while (rereadAgain_);
}

QCoro::Task<api::TaskInfo> DownloadsController::start(api::StartRequest request) {
    auto alive = alive_;
    std::shared_ptr<GetApi> get = api();
    api::TaskInfo task = co_await get->startDownload(std::move(request));
    // The reply's record shows the task before the events do; it goes through the mirror's own
    // merge, which keeps out a task whose end the events have told already.
    if (*alive && !state().find(task.id)) {
        DownloadsState next = state();
        api::GetEvent added;
        added.kind = api::GetEventKind::task;
        added.task = task;
        if (auto m = next.mirror.apply(added, clock_())) {
            next.mirror = std::move(*m);
            publish(std::move(next));
        }
    }
    co_return task;
}

QCoro::Task<void> DownloadsController::action(QString id, QString word) {
    std::shared_ptr<GetApi> get = api();
    // Nothing is published here; the effect shows once an event or a list read brings the new task
    // state.
    co_await get->taskAction(id.toStdString(), word.toStdString());
}

QCoro::Task<void> DownloadsController::move(QString id, uint32_t position) {
    auto alive = alive_;
    std::shared_ptr<GetApi> get = api();
    co_await get->moveTask(id.toStdString(), position);
    // The core renumbers the queue without an event: the new order is read from it.
    if (*alive) refresh();
}

QCoro::Task<void> DownloadsController::pauseAll(bool pause) {
    std::shared_ptr<GetApi> get = api();
    co_await get->pauseAll(pause);
}

QCoro::Task<void> DownloadsController::clearHistory() {
    auto alive = alive_;
    std::shared_ptr<GetApi> get = api();
    co_await get->clearHistory();
    if (!*alive) co_return;
    DownloadsState next = state();
    // A new empty list replaces the shared one instead of clearing it, so copies of the earlier
    // state keep the history they were made with.
    next.mirror.history = std::make_shared<const std::vector<api::HistoryInfo>>();
    publish(std::move(next));
}

const state::NotifierProvider<DownloadsController> downloadsProvider =
    state::NotifierProvider<DownloadsController>().named("downloads");

const state::Provider<DownloadsSummary> downloadsSummaryProvider =
    state::Provider<DownloadsSummary>([](state::Ref ref) { return DownloadsSummary::of(ref.watch(downloadsProvider)); })
        .named("downloadsSummaryFull");

bool DownloadsReadyNotifier::build(state::Ref ref) {
    // Passes on just the ready flag, so providers that only need to know whether the service runs
    // do not have to watch the whole task state. The value returned below covers the time before
    // the first change.
    follow_ = ref.container().watch(downloadsProvider, [this](const DownloadsState& s) { setState(s.ready); });
    return ref.read(downloadsProvider).ready;
}

const state::NotifierProvider<DownloadsReadyNotifier> downloadsReadyProvider =
    state::NotifierProvider<DownloadsReadyNotifier>().named("downloadsReady");

const state::Provider<shell::DownloadsSummary> sidebarDownloadsSummaryProvider =
    state::Provider<shell::DownloadsSummary>([](state::Ref ref) {
        // Straight from the task list that the downloads screen shows, with nothing between.
        const DownloadsSummary full = DownloadsSummary::of(ref.watch(downloadsProvider));
        shell::DownloadsSummary s;
        s.running = static_cast<int>(full.running.size());
        s.offline = full.anyOffline;
        s.retrying = full.anyRetrying;
        s.active = static_cast<int>(full.active.size());
        s.queued = static_cast<int>(full.queued.size());
        s.open = full.openCount;
        s.speedBps = full.speed;
        s.meanPercent = full.percent;
        return s;
    }).named("downloadsSummary");

const state::Provider<bool> downloadNotifierProvider =
    state::Provider<bool>([](state::Ref) { return true; }).named("downloadNotifier");

}  // namespace kestova::downloads
