/*
 * Keeps the list of watched folders in the settings, hands it to the indexer and refreshes the
 * library views when the index changes. LibraryFoldersController and OnboardingController each
 * load a stored value as the first task of a SerialQueue, so later readers and edits wait for the
 * load. IndexingService starts the indexer, opens a gate for those waiting on it, launches a first
 * scan and then polls a generation number; a changed number leads to refreshLibrary, which also
 * runs hooks registered by other code. A coroutine here can outlive the controller or container it
 * began with, which is why weak pointers and flags are tested after a wait.
 */
#include "kestova/library/folders.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <filesystem>
#include <map>
#include <system_error>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/shell/tour.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvIndexing, "kestova.library.indexing")

namespace kestova::library {

// These names are what toJson stores. Renaming one makes folder_kind_of miss entries saved
// earlier, and fromJson then reads them as music.
QString folder_kind_name(FolderKind kind) {
    switch (kind) {
        case FolderKind::music: return QStringLiteral("music");
        case FolderKind::video: return QStringLiteral("video");
        case FolderKind::focus: return QStringLiteral("focus");
    }
    // Reached only when kind holds a value outside the enum. Without a default case the compiler
    // can warn about a kind that was added but not named here.
    return QStringLiteral("music");
}

// Searches by asking folder_kind_name for each kind, so both directions share one spelling. The
// match is exact: "Video" or an empty name gives nullopt. A new kind has to be added to this list
// as well.
std::optional<FolderKind> folder_kind_of(const QString& name) {
    for (FolderKind k : {FolderKind::music, FolderKind::video, FolderKind::focus})
        if (folder_kind_name(k) == name) return k;
    return std::nullopt;
}

QJsonValue WatchedFolder::toJson() const {
    return QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("kind"), folder_kind_name(kind)}};
}

// Only the path is mandatory; a missing, non-string or unknown kind falls back to music.
// {"path":"/m","kind":"x"} becomes /m as music, while {"kind":"video"} gives nullopt.
std::optional<WatchedFolder> WatchedFolder::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue path = o.value(QStringLiteral("path"));
    if (!path.isString()) return std::nullopt;
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    return WatchedFolder{path.toString(),
                         kind.isString() ? folder_kind_of(kind.toString()).value_or(FolderKind::music) : FolderKind::music};
}

// Tolerates damaged settings: a value that is not an array, such as the undefined one of a missing
// key, gives an empty list, and a bad entry is dropped without losing its neighbours. From
// [{"path":"/a"}, 7, {"path":"/b"}] the folders /a and /b remain, in that order.
std::vector<WatchedFolder> folders_from_json(const QJsonValue& value) {
    std::vector<WatchedFolder> out;
    if (!value.isArray()) return out;
    for (const QJsonValue& v : value.toArray())
        if (auto f = WatchedFolder::fromJson(v)) out.push_back(std::move(*f));
    return out;
}

QJsonValue folders_to_json(const std::vector<WatchedFolder>& folders) {
    QJsonArray a;
    for (const auto& f : folders) a.append(f.toJson());
    return a;
}

// Gives the subset that goes to setFocusFolders. Scans use all_paths instead, so focus folders are
// scanned along with the others.
QStringList focus_paths(const std::vector<WatchedFolder>& folders) {
    QStringList out;
    for (const auto& f : folders)
        if (f.kind == FolderKind::focus) out << f.path;
    return out;
}

QStringList all_paths(const std::vector<WatchedFolder>& folders) {
    QStringList out;
    for (const auto& f : folders) out << f.path;
    return out;
}

// Located next to the executable, not in the working directory. applicationDirPath needs an
// existing QCoreApplication, so this must not be called during static initialisation.
QString toolsDir() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tools")); }

// ---------------------------------------------------------------------------------------------

namespace {

std::vector<std::string> texts_of(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// Adapter from the Qt types of IndexerApi to the standard types of the core library. Running
// coroutines can hold this object longer than the container lives, hence the QPointer. Only start
// and status read paths from the container, so only these two throw once it is gone.
class CorvaIndexerApi final : public IndexerApi {
public:
    explicit CorvaIndexerApi(state::Container& c) : container_(&c) {}

    QCoro::Task<void> start() override {
        // The arguments are named locals so that they stay in the coroutine frame until the core
        // has answered; the methods below keep theirs the same way.
        const std::string db = path(dbPathProvider);
        const std::string data = path(dataDirProvider);
        const std::optional<std::string> tools = toolsDir().toStdString();
        co_await api().indexerStart(db, data, tools);
    }
    QCoro::Task<api::ScanTotals> scan(QStringList folders) override {
        const std::vector<std::string> list = texts_of(folders);
        co_return co_await api().indexerScan(list);
    }
    QCoro::Task<api::ScanTotals> syncListed(QStringList files) override {
        const std::vector<std::string> list = texts_of(files);
        co_return co_await api().indexerSyncListed(list);
    }
    QCoro::Task<api::IndexStatus> status() override {
        const std::string db = path(dbPathProvider);
        co_return co_await api().indexerStatus(db);
    }
    QCoro::Task<uint32_t> count(QString folder) override {
        const std::string f = folder.toStdString();
        co_return co_await api().indexerCount(f);
    }
    QCoro::Task<uint64_t> generation() override { co_return co_await api().indexerGeneration(); }
    QCoro::Task<void> setFocusFolders(QStringList folders) override {
        const std::vector<std::string> list = texts_of(folders);
        co_await api().indexerSetFocusFolders(list);
    }

private:
    static ui::CorvaLibApiImpl& api() { return ui::CorvaLib::instance().api(); }
    std::string path(const state::Provider<QString>& p) const {
        // Thrown inside a coroutine, so the error reaches whoever awaits start or status.
        if (!container_) throw std::runtime_error("the state container is gone");
        return container_->read(p).toStdString();
    }
    QPointer<state::Container> container_;
};

}  // namespace

const state::Provider<std::shared_ptr<IndexerApi>> indexerApiProvider =
    state::Provider<std::shared_ptr<IndexerApi>>([](state::Ref ref) -> std::shared_ptr<IndexerApi> {
        return std::make_shared<CorvaIndexerApi>(ref.container());
    }).named("indexerApi");

const state::Provider<SettingsAccess> settingsAccessProvider = state::Provider<SettingsAccess>([](state::Ref ref) {
    // The accessors can be kept and called long after this provider ran, so they hold the
    // container weakly. store builds a settings store for each call and reads the database path at
    // that moment, not once up front.
    QPointer<state::Container> c(&ref.container());
    auto store = [c] {
        if (!c) throw std::runtime_error("the state container is gone");
        return ui::CorvaSettingsStore(ui::CorvaLib::instance(), c->read(dbPathProvider).toStdString());
    };
    SettingsAccess a;
    // store() runs before the first co_await, while the closure is still alive. Afterwards only
    // the parameters and the local s are used, and these belong to the coroutine frame.
    a.read = [store](QString key) -> QCoro::Task<QJsonValue> {
        ui::CorvaSettingsStore s = store();
        co_return co_await s.read(key);
    };
    a.write = [store](QString key, QJsonValue value) -> QCoro::Task<void> {
        ui::CorvaSettingsStore s = store();
        co_await s.write(key, value);
    };
    return a;
}).named("settingsAccess");

// ---------------------------------------------------------------------------------------------

void Gate::open(std::exception_ptr error) {
    // A gate opens once: later calls are ignored, and the error given by the first call stays.
    if (open_) return;
    open_ = true;
    error_ = std::move(error);
    // The list is emptied before anyone is resumed, and each waiter is resumed from the event loop
    // instead of inside this call. The code that opens the gate thus finishes its own step first,
    // and no waiter runs in the middle of it.
    for (auto h : std::exchange(waiters_, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

// Runs tasks one after another in the order of the calls. Each call leaves its own gate in tail_
// and waits for the gate it found there: with A running, B waits for A and C waits for B. There is
// no lock, so the calls have to come from one thread.
QCoro::Task<void> SerialQueue::run(std::function<QCoro::Task<void>()> work) {
    std::shared_ptr<Gate> before = tail_;
    auto mine = std::make_shared<Gate>();
    // Must happen before the first co_await. Otherwise two calls made while a task runs would both
    // wait for the same gate and then overlap.
    tail_ = mine;
    // With no predecessor, or a finished one, work starts at once within the caller's own call.
    if (before && !before->isOpen()) {
        Gate::Awaiter wait{before};
        try {
            co_await wait;
        } catch (...) {
            // the earlier task failed its own caller; this one runs all the same
        }
    }
    try {
        // work is a by-value parameter and so lives in this frame, which keeps the captures of a
        // coroutine lambda alive until its task has ended.
        QCoro::Task<void> task = work();
        co_await task;
    } catch (...) {
        // The gate opens on failure too, or the next task would wait for ever. It opens without
        // the error, so the exception goes only to the caller of this run.
        mine->open();
        throw;
    }
    mine->open();
}

// ---------------------------------------------------------------------------------------------

FoldersState LibraryFoldersController::build(state::Ref ref) {
    ref_ = ref;
    // A rebuild starts a fresh queue. The load of an earlier build may still be under way; by the
    // queue it captured it can tell that its result is outdated.
    queue_ = std::make_shared<SerialQueue>();
    auto queue = queue_;
    const SettingsAccess settings = ref.read(settingsAccessProvider);
    // The load is the queue's first task: every change waits for it.
    queue->run([this, alive = lifetime(), queue, settings]() -> QCoro::Task<void> {
        // loaded becomes true even when the read fails. The failure then shows in error, next to
        // an empty folder list.
        FoldersState next;
        next.loaded = true;
        try {
            const QJsonValue stored = co_await settings.read(QStringLiteral("libraryFolders"));
            next.folders = folders_from_json(stored);
        } catch (...) {
            next.error = state::error_text(std::current_exception());
        }
        // The lifetime is tested first, because reading queue_ already needs a living controller.
        if (!alive.expired() && queue == queue_) setState(std::move(next));
    });
    return FoldersState{};
}

// An empty task serves as a barrier: it gets its turn only after the load and the edits queued
// before it, so state() then includes them. If the controller is gone by that time, the answer is
// an empty list.
QCoro::Task<std::vector<WatchedFolder>> LibraryFoldersController::current() {
    const std::weak_ptr<const void> alive = lifetime();
    auto queue = queue_;
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await queue->run(std::move(nothing));
    if (alive.expired()) co_return std::vector<WatchedFolder>{};
    co_return state().folders;
}

// edit is applied when its turn comes, to the list as it is then and not as it was at the call.
// Two quick adds of /a and /b therefore keep both folders, since the second edit already sees /a.
// An exception from edit or save reaches the caller and does not block the queue.
QCoro::Task<void> LibraryFoldersController::change(
    std::function<std::vector<WatchedFolder>(std::vector<WatchedFolder>)> edit) {
    auto queue = queue_;
    std::function<QCoro::Task<void>()> work = [this, alive = lifetime(), edit]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;  // the earlier tasks of the queue outlived the controller
        std::vector<WatchedFolder> next = edit(state().folders);
        co_await save(std::move(next));
    };
    co_await queue->run(std::move(work));
}

// Removing the path first keeps it unique: adding a known folder again moves it to the end with
// the new kind. Paths are compared as plain text, so /m and /m/ count as two folders.
QCoro::Task<void> LibraryFoldersController::add(QString path, FolderKind kind) {
    return change([path, kind](std::vector<WatchedFolder> list) {
        std::erase_if(list, [&](const WatchedFolder& f) { return f.path == path; });
        list.push_back(WatchedFolder{path, kind});
        return list;
    });
}

// An unknown path leaves the list as it is, yet the list is still saved and its focus folders are
// sent to the indexer.
QCoro::Task<void> LibraryFoldersController::remove(QString path) {
    return change([path](std::vector<WatchedFolder> list) {
        std::erase_if(list, [&](const WatchedFolder& f) { return f.path == path; });
        return list;
    });
}

// Keeps the folder's place in the list, whereas add would move it to the end.
QCoro::Task<void> LibraryFoldersController::setKind(QString path, FolderKind kind) {
    return change([path, kind](std::vector<WatchedFolder> list) {
        for (auto& f : list)
            if (f.path == path) f.kind = kind;
        return list;
    });
}

// Called by change inside a queued task, so its saves do not overlap. The new list is shown before
// it is written; if the write throws, the state keeps the list, the indexer is not told and the
// caller receives the error.
QCoro::Task<void> LibraryFoldersController::save(std::vector<WatchedFolder> list) {
    FoldersState next{list, true, {}};
    setState(next);
    // The ref is copied and both services are read here, so that nothing of the controller is
    // needed after the first co_await. ref_ is filled by build, which has to have run before.
    const state::Ref ref = *ref_;
    const SettingsAccess settings = ref.read(settingsAccessProvider);
    std::shared_ptr<IndexerApi> indexer = ref.read(indexerApiProvider);
    co_await settings.write(QStringLiteral("libraryFolders"), folders_to_json(list));
    co_await indexer->setFocusFolders(focus_paths(list));
}

const state::NotifierProvider<LibraryFoldersController> libraryFoldersProvider =
    state::NotifierProvider<LibraryFoldersController>().named("libraryFolders");

// ---------------------------------------------------------------------------------------------

OnboardingState OnboardingController::build(state::Ref ref) {
    ref_ = ref;
    queue_ = std::make_shared<SerialQueue>();
    auto queue = queue_;
    const SettingsAccess settings = ref.read(settingsAccessProvider);
    queue->run([this, alive = lifetime(), queue, settings]() -> QCoro::Task<void> {
        OnboardingState next{false, true};
        try {
            const QJsonValue stored = co_await settings.read(QStringLiteral("onboardingDone"));
            // A stored value that is not a JSON boolean, such as the text "true", counts as not
            // done, and so does a read that fails.
            next.done = stored.isBool() && stored.toBool();
        } catch (const std::exception& e) {
            qCWarning(kvIndexing) << "onboarding flag not read:" << e.what();
        }
        // Same guard as for the folders: a destroyed controller or a newer build discards this
        // result.
        if (!alive.expired() && queue == queue_) setState(next);
    });
    return OnboardingState{};
}

// Waits its turn behind the load, so the answer is not the initial state taken too early. A
// controller destroyed in the meantime gives false.
QCoro::Task<bool> OnboardingController::loadedFlag() {
    const std::weak_ptr<const void> alive = lifetime();
    auto queue = queue_;
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await queue->run(std::move(nothing));
    if (alive.expired()) co_return false;
    co_return state().done;
}

// The state switches first, the flag is stored next and the tour comes last. A write that fails
// throws before the tour is reached; the state stays done and the caller receives the error.
QCoro::Task<void> OnboardingController::finish() {
    auto queue = queue_;
    std::function<QCoro::Task<void>()> work = [this, alive = lifetime()]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;  // the earlier tasks of the queue outlived the controller
        setState(OnboardingState{true, true});
        const state::Ref ref = *ref_;
        const SettingsAccess settings = ref.read(settingsAccessProvider);
        // Fetched before the write is awaited, so that the steps after it depend on locals alone.
        const std::function<void()> tour = ref.read(tourStartIfNewProvider);
        co_await settings.write(QStringLiteral("onboardingDone"), QJsonValue(true));
        if (tour) tour();
    };
    co_await queue->run(std::move(work));
}

const state::NotifierProvider<OnboardingController> onboardingProvider =
    state::NotifierProvider<OnboardingController>().named("onboarding");

// The tour is a side matter for finish: without a container the call does nothing, and a
// std::exception is logged instead of thrown, so it does not make finishing the onboarding fail.
const state::Provider<std::function<void()>> tourStartIfNewProvider =
    state::Provider<std::function<void()>>([](state::Ref ref) {
        QPointer<state::Container> c(&ref.container());
        return std::function<void()>([c] {
            try {
                if (c) c->notifier(shell::tourProvider).startIfNew();
            } catch (const std::exception& e) {
                qCWarning(kvIndexing) << "the guided tour did not start:" << e.what();
            }
        });
    }).named("tourStartIfNew");

// ---------------------------------------------------------------------------------------------

namespace {
// Hooks can be registered during static initialisation, as the groups code does. A function-local
// static is created at its first use, so the map exists whatever the order in which source files
// are initialised.
std::multimap<int, std::function<void(state::Container&)>>& refresh_hooks() {
    static std::multimap<int, std::function<void(state::Container&)>> hooks;
    return hooks;
}
}  // namespace

// Lower ranks run earlier, and equal ranks run in the order they were added. A hook is not tied to
// one container: it receives the one being refreshed.
void add_library_refresh_hook(int rank, std::function<void(state::Container&)> invalidate) {
    refresh_hooks().emplace(rank, std::move(invalidate));
}

// The hooks run after the stats and the favourites count and before the playlists, health counts
// and revision. A hook should not throw, since that would keep the later providers from being
// invalidated.
void refreshLibrary(state::Container& container) {
    container.invalidate(libraryStatsProvider);
    container.invalidate(favoritesCountProvider);
    for (const auto& [rank, hook] : refresh_hooks()) hook(container);
    container.invalidate(shell::playlistsProvider);
    container.invalidate(shell::healthCountsProvider);
    container.invalidate(views::libraryRevisionProvider);
}

namespace {
// Allocated once and not deleted, so it stays usable while static objects are destroyed at exit.
// It starts out empty, and callers test it before use.
DeviceMediaSync& device_media_sync() {
    static auto* sync = new DeviceMediaSync();
    return *sync;
}
}  // namespace

void set_device_media_sync(DeviceMediaSync sync) { device_media_sync() = std::move(sync); }

// current() waits for pending folder edits, so a folder added just before is scanned too. Without
// folders the scan and the refresh are skipped but the device sync still runs; a scan that fails
// throws before the sync.
QCoro::Task<void> scanFolders(state::Container& container) {
    // The container may be destroyed during a wait. After the first co_await the reference
    // parameter is no longer used and c, which becomes null then, takes its place.
    QPointer<state::Container> c(&container);
    const std::vector<WatchedFolder> folders = co_await container.notifier(libraryFoldersProvider).current();
    if (!c) co_return;
    if (!folders.empty()) {
        std::shared_ptr<IndexerApi> indexer = c->read(indexerApiProvider);
        co_await indexer->scan(all_paths(folders));
        if (c) refreshLibrary(*c);
    }
    const DeviceMediaSync sync = device_media_sync();
    if (c && sync) co_await sync(*c);
}

// ---------------------------------------------------------------------------------------------

IndexingService::~IndexingService() { *alive_ = false; }

// Start-up in a fixed order: indexer, generation, folder list, focus folders, launch scan, timer.
// An error ends it with a debug message instead of reaching the caller, and no polling follows.
QCoro::Task<void> IndexingService::run() {
    // The flag is shared with the destructor and outlives the object, so it can be read even if
    // the service was destroyed during a wait.
    auto alive = alive_;
    try {
        if (!container_) {
            // Those waiting in indexerStarted must be released even though nothing will start; the
            // gate carries the reason.
            indexerStarted_->open(std::make_exception_ptr(std::runtime_error("the state container is gone")));
            co_return;
        }
        std::shared_ptr<IndexerApi> indexer = container_->read(indexerApiProvider);
        try {
            co_await indexer->start();
        } catch (...) {
            // The waiters get the error through the gate, and the rethrow takes it to the outer
            // handler, which ends the start-up.
            indexerStarted_->open(std::current_exception());
            throw;
        }
        indexerStarted_->open();
        const uint64_t generation = co_await indexer->generation();
        if (!*alive || !container_) co_return;
        // Taken before the launch scan begins, so that what the scan adds shows up as a difference
        // later: with 41 here and 42 at a poll, tick refreshes the library.
        last_ = generation;
        const std::vector<WatchedFolder> folders = co_await container_->notifier(libraryFoldersProvider).current();
        if (!*alive || !container_) co_return;
        co_await indexer->setFocusFolders(focus_paths(folders));
        if (!*alive) co_return;
        // The launch scan, then the device's own media (where the platform offers them).
        const DeviceMediaSync sync = device_media_sync();
        // The scan is not awaited, so polling begins while it is still going on. The lambda
        // captures nothing and gets its data as parameters, because parameters are kept in the
        // coroutine frame, whereas the closure is gone after this statement.
        if (!folders.empty() || sync) playback::run_logged(
            [](std::shared_ptr<IndexerApi> api, QStringList paths, DeviceMediaSync sync,
               QPointer<state::Container> c) -> QCoro::Task<void> {
                if (!paths.isEmpty()) co_await api->scan(paths);
                if (sync && c) co_await sync(*c);
            }(indexer, all_paths(folders), sync, QPointer<state::Container>(container_)),
            QStringLiteral("launch scan"));
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(static_cast<int>(kPollEvery.count()));
        QObject::connect(timer_.get(), &QTimer::timeout, [this, alive] {
            if (*alive) playback::run_logged(tick(), QStringLiteral("generation poll"));
        });
        timer_->start();
    } catch (const std::exception& e) {
        qCDebug(kvIndexing).noquote() << "indexing not started:" << e.what();
    } catch (...) {
        qCDebug(kvIndexing) << "indexing not started: unknown error";
    }
}

// May be called before or after run has got that far, since an opened gate stays open. A failed
// start releases it as well.
QCoro::Task<void> IndexingService::indexerStarted() {
    Gate::Awaiter wait{indexerStarted_};
    co_await wait;
}

QCoro::Task<void> IndexingService::tick() {
    auto alive = alive_;
    if (!container_) co_return;
    std::shared_ptr<IndexerApi> indexer = container_->read(indexerApiProvider);
    const uint64_t generation = co_await indexer->generation();  // a failure keeps the last one
    if (!*alive || !container_) co_return;
    // Any difference counts, a smaller number included. last_ moves on before the refresh, so a
    // refresh that throws is not repeated at the next tick for the same number.
    const bool changed = last_ != generation;
    last_ = generation;
    if (changed) {
        ++refreshes_;
        refreshLibrary(*container_);
    }
}

const state::Provider<std::shared_ptr<IndexingService>> indexingProvider =
    state::Provider<std::shared_ptr<IndexingService>>([](state::Ref ref) {
        // run goes on in the background. Whoever reads this provider gets the service at once and
        // uses indexerStarted to wait for the indexer.
        auto service = std::make_shared<IndexingService>(ref.container());
        playback::run_logged(service->run(), QStringLiteral("indexing"));
        return service;
    }).named("indexing");

const state::StreamProvider<api::IndexStatus> indexStatusProvider =
    state::StreamProvider<api::IndexStatus>([](state::Ref ref) {
        auto [stream, pipe] = state::Stream<api::IndexStatus>::pipe();
        std::shared_ptr<IndexerApi> indexer = ref.read(indexerApiProvider);
        auto timer = std::make_shared<QTimer>();
        // Holds the pipe weakly: an answer that arrives after the pipe was released is dropped,
        // and a slow request does not prolong the pipe's life.
        auto read = [indexer, weak = std::weak_ptr<state::Pipe<api::IndexStatus>>(pipe)]() {
            playback::run_logged(
                [](std::shared_ptr<IndexerApi> api, std::weak_ptr<state::Pipe<api::IndexStatus>> w) -> QCoro::Task<void> {
                    try {
                        const api::IndexStatus s = co_await api->status();
                        if (auto p = w.lock()) p->push(s);
                    } catch (const std::exception& e) {
                        // The stream stays open: the next tick tries again.
                        qCWarning(kvIndexing) << "index status not read:" << e.what();
                    }
                }(indexer, weak),
                QStringLiteral("index status"));
        };
        timer->setInterval(1000);
        QObject::connect(timer.get(), &QTimer::timeout, read);
        timer->start();
        // Asks once right away; with the timer alone a listener would have no status for the first
        // second.
        read();
        // The callback also owns the timer once this function has returned; without that capture
        // the timer would be destroyed here and no poll would follow.
        ref.onDispose([timer, pipe = pipe] {
            timer->stop();
            pipe->close();
        });
        return stream;
    })
        .autoDispose()
        .named("indexStatus");

// ---------------------------------------------------------------------------------------------

namespace {
// XDG_<NAME>_DIR of a user-dirs.dirs text: "$HOME/…" or an absolute path, in double quotes.
QString user_dir(const QString& dirs, const QString& key, const QString& home) {
    // The first line with the key decides, whatever it holds. With home /home/u,
    // XDG_MUSIC_DIR="$HOME/Songs" gives /home/u/Songs. A relative value gives an empty string, and
    // user_folder then takes the fallback name.
    for (const QString& raw : dirs.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // The equals sign is part of the comparison, so a longer key with the same beginning does
        // not match, and neither does a line that starts with #.
        if (!line.startsWith(key + QLatin1Char('='))) continue;
        QString value = line.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith(QLatin1String("$HOME"))) value = home + value.mid(5);
        if (!value.startsWith(QLatin1Char('/'))) return {};
        // A folder set to the home folder itself means "none" to the XDG tools.
        return QDir::cleanPath(value) == QDir::cleanPath(home) ? QString() : QDir::cleanPath(value);
    }
    return {};
}
}  // namespace

// A set USERPROFILE decides alone, and no user-dirs file is read. Otherwise HOME must be an
// absolute path, or the result is empty. Whether the folder exists is not checked here but in
// suggestedFolders.
QString user_folder(const char* xdgKey, const QString& fallbackName, const std::function<QString(const char*)>& env) {
    const QString profile = env("USERPROFILE");
    if (!profile.isEmpty()) return profile + QLatin1Char('/') + fallbackName;
    const QString home = env("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
    QString config = env("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = home + QStringLiteral("/.config");
    QString dirs;
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    // A missing or unreadable file leaves dirs empty, which leads to the fallback name. At most 64
    // KiB are read, so a huge file cannot fill the memory.
    if (file.open(QIODevice::ReadOnly)) dirs = QString::fromUtf8(file.read(64 * 1024));
    const QString named = user_dir(dirs, QString::fromLatin1(xdgKey), home);
    return named.isEmpty() ? home + QLatin1Char('/') + fallbackName : named;
}

std::vector<WatchedFolder> suggestion_candidates(const std::function<QString(const char*)>& env) {
    const QString music = user_folder("XDG_MUSIC_DIR", QStringLiteral("Music"), env);
    const QString videos = user_folder("XDG_VIDEOS_DIR", QStringLiteral("Videos"), env);
    // One test covers both folders: user_folder gives an empty string only when there is no usable
    // home, and that does not depend on the key.
    if (music.isEmpty()) return {};
    return {WatchedFolder{music, FolderKind::music}, WatchedFolder{videos, FolderKind::video}};
}

// Offers only folders that exist and for which the indexer counts at least one item. With 12
// tracks in Music and no Videos folder, only Music comes back.
QCoro::Task<std::vector<WatchedFolder>> suggestedFolders(std::shared_ptr<IndexerApi> api,
                                                         std::function<QString(const char*)> env) {
    if (!env) env = [](const char* name) { return qEnvironmentVariable(name); };
    std::vector<WatchedFolder> out;
    for (const WatchedFolder& candidate : suggestion_candidates(env)) {
        std::error_code ec;
        const bool isDir = std::filesystem::is_directory(candidate.path.toStdString(), ec);
        // A folder that does not exist is a normal case and is skipped below. Other errors, such
        // as denied access, end the whole task with an exception.
        if (ec && ec != std::errc::no_such_file_or_directory) throw std::filesystem::filesystem_error("folder check", ec);
        if (!isDir) continue;
        if (co_await api->count(candidate.path) > 0) out.push_back(candidate);
    }
    co_return out;
}

namespace {
// Created at first use with the portal picker as the default. An empty picker set through
// setFolderPicker makes pickFolder answer nullopt.
FolderPicker& folder_picker() {
    static FolderPicker picker = pick_folder_portal;
    return picker;
}
}  // namespace

void setFolderPicker(FolderPicker picker) { folder_picker() = std::move(picker); }

// nullopt stands for no picker, a cancelled or empty choice and a vanished container alike. The
// add is awaited, so a returned path has already been stored; a failed store throws instead.
QCoro::Task<std::optional<QString>> pickFolder(state::Container& container, FolderKind kind) {
    QPointer<state::Container> c(&container);
    // A copy, so that setting another picker while the dialog is open does not destroy the
    // function object in use.
    FolderPicker picker = folder_picker();
    if (!picker) co_return std::nullopt;
    const std::optional<QString> chosen = co_await picker();
    if (!chosen || chosen->isEmpty() || !c) co_return std::nullopt;
    co_await c->notifier(libraryFoldersProvider).add(*chosen, kind);
    co_return chosen;
}

}  // namespace kestova::library
