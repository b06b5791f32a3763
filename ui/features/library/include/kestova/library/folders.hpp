// Watched folders, the indexer and the onboarding flag.
//
// - IndexerApi: the indexer calls of the core (start with the database path, the data folder and
//   toolsDir(); scan; a listed sync; status; count; generation; focus folders).
// - LibraryFoldersController (libraryFoldersProvider): the watched folders under the settings key
//   "libraryFolders" (a JSON array of {"path", "kind"}). Every change runs in one queue behind the
//   load and the changes before it, so each works on the list the previous one left and two quick
//   changes never lose a folder. A change sets the state, writes the setting, then pushes the focus
//   folders; a failed write leaves the new state and fails the change.
// - OnboardingController (onboardingProvider): "onboardingDone", true only for the JSON value true.
// - IndexingService (indexingProvider): at its first read starts the indexer, reads the generation,
//   pushes the focus folders, scans every watched folder without waiting, then polls the
//   generation every 2 s and refreshes the library providers when it changed. Any failure before
//   the poll ends the sequence with the log line "indexing not started: <error>".
// - indexStatusProvider: the indexer status now and every second while watched.
// - scanFolders: scans every watched folder (nothing when there is none), then refreshes; the
//   launch scan and scanFolders then run the device-media sync when one is registered.
// - refreshLibrary: invalidates the library-derived providers in their fixed order.
//
// Paths are compared as exact texts. UI thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

enum class FolderKind { music, video, focus };
QString folder_kind_name(FolderKind kind);
std::optional<FolderKind> folder_kind_of(const QString& name);

struct WatchedFolder {
    QString path;
    FolderKind kind = FolderKind::music;
    bool operator==(const WatchedFolder&) const = default;
    QJsonValue toJson() const;
    // None unless `value` is an object whose "path" is a text; an unknown kind is music.
    static std::optional<WatchedFolder> fromJson(const QJsonValue& value);
};
std::vector<WatchedFolder> folders_from_json(const QJsonValue& value);
QJsonValue folders_to_json(const std::vector<WatchedFolder>& folders);
QStringList focus_paths(const std::vector<WatchedFolder>& folders);
QStringList all_paths(const std::vector<WatchedFolder>& folders);

// The folder "tools" beside the running program.
QString toolsDir();

class IndexerApi {
public:
    virtual ~IndexerApi() = default;
    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<api::ScanTotals> scan(QStringList folders) = 0;
    // Reconciles the library with exactly these files: listed ones are added, known ones missing
    // from the list are marked missing.
    virtual QCoro::Task<api::ScanTotals> syncListed(QStringList files) = 0;
    virtual QCoro::Task<api::IndexStatus> status() = 0;
    virtual QCoro::Task<uint32_t> count(QString folder) = 0;
    virtual QCoro::Task<uint64_t> generation() = 0;
    virtual QCoro::Task<void> setFocusFolders(QStringList folders) = 0;
};
extern const state::Provider<std::shared_ptr<IndexerApi>> indexerApiProvider;

// Settings as the controllers read and write them (the core's settings store in the app).
struct SettingsAccess {
    std::function<QCoro::Task<QJsonValue>(QString key)> read;  // Null when absent
    std::function<QCoro::Task<void>(QString key, QJsonValue value)> write;
};
extern const state::Provider<SettingsAccess> settingsAccessProvider;

// A one-shot gate that coroutines wait on; opening it resumes every waiter (queued on the event
// loop, so the opener's stack is never re-entered).
class Gate {
public:
    void open(std::exception_ptr error = nullptr);
    bool isOpen() const noexcept { return open_; }
    struct Awaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->open_; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters_.push_back(h); }
        void await_resume() const {
            if (gate->error_) std::rethrow_exception(gate->error_);
        }
    };

private:
    bool open_ = false;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> waiters_;
};

// Waits while `p` is loading in `c`, and no longer than `c` lives: a container that goes first
// never answers, so the wait ends with it (the caller looks whether it is still there).
template <class T>
QCoro::Task<void> untilSettled(state::Container& c, state::FutureProvider<T> p) {
    if (!c.read(p).isLoading()) co_return;
    auto gate = std::make_shared<Gate>();
    auto open = [gate] {
        if (!gate->isOpen()) gate->open();
    };
    state::Subscription watch = c.watch(p, [open](const state::AsyncValue<T>& v) {
        if (!v.isLoading()) open();
    });
    const QMetaObject::Connection gone = QObject::connect(&c, &QObject::destroyed, open);
    if (c.read(p).isLoading()) {
        Gate::Awaiter wait{gate};  // named: this compiler mishandles a temporary awaited
        co_await wait;
    }
    QObject::disconnect(gone);
}

// Runs tasks one after another in the order they were queued; a failed task fails its own
// caller only.
class SerialQueue {
public:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> work);
    bool idle() const noexcept { return !tail_ || tail_->isOpen(); }

private:
    std::shared_ptr<Gate> tail_;
};

struct FoldersState {
    std::vector<WatchedFolder> folders;
    bool loaded = false;
    QString error;  // the failed read; the list is then empty
    bool operator==(const FoldersState&) const = default;
};

class LibraryFoldersController : public state::Notifier<FoldersState> {
public:
    FoldersState build(state::Ref ref) override;
    // Each waits for the load and every change queued before it.
    QCoro::Task<std::vector<WatchedFolder>> current();
    QCoro::Task<void> add(QString path, FolderKind kind);
    QCoro::Task<void> remove(QString path);
    QCoro::Task<void> setKind(QString path, FolderKind kind);

private:
    QCoro::Task<void> change(std::function<std::vector<WatchedFolder>(std::vector<WatchedFolder>)> edit);
    QCoro::Task<void> save(std::vector<WatchedFolder> list);
    std::shared_ptr<SerialQueue> queue_;
    std::optional<state::Ref> ref_;
};
extern const state::NotifierProvider<LibraryFoldersController> libraryFoldersProvider;

struct OnboardingState {
    bool done = false;
    bool loaded = false;
    bool operator==(const OnboardingState&) const = default;
};
class OnboardingController : public state::Notifier<OnboardingState> {
public:
    OnboardingState build(state::Ref ref) override;
    QCoro::Task<bool> loadedFlag();
    // Sets the flag, writes it, then asks the tour to start if it never ran (without waiting).
    QCoro::Task<void> finish();

private:
    std::shared_ptr<SerialQueue> queue_;
    std::optional<state::Ref> ref_;
};
extern const state::NotifierProvider<OnboardingController> onboardingProvider;
// The guided tour's "start if it never ran" (TourController::startIfNew, not awaited).
extern const state::Provider<std::function<void()>> tourStartIfNewProvider;

// Invalidates, in order: libraryStats, favoritesCount, then the hooks other subsystems registered
// (by rank: groups 30, cinema 40, focus 50, home 60, playlists 70, missing 80, duplicates 90,
// health counts 100), then the shared views' library revision.
void refreshLibrary(state::Container& container);
void add_library_refresh_hook(int rank, std::function<void(state::Container&)> invalidate);

QCoro::Task<void> scanFolders(state::Container& container);

// The listing of the device's own media that follows the folder scans (the phone's media access
// registers it; it decides itself whether the platform offers any). None by default.
using DeviceMediaSync = std::function<QCoro::Task<void>(state::Container&)>;
void set_device_media_sync(DeviceMediaSync sync);

class IndexingService {
public:
    static constexpr std::chrono::milliseconds kPollEvery{2000};
    explicit IndexingService(state::Container& container) : container_(&container) {}
    ~IndexingService();
    // Runs the launch sequence once; completes when the poll started or the sequence ended.
    QCoro::Task<void> run();
    bool polling() const noexcept { return timer_ != nullptr; }
    std::optional<uint64_t> lastGeneration() const noexcept { return last_; }
    int refreshes() const noexcept { return refreshes_; }
    // One poll tick (the timer calls it).
    QCoro::Task<void> tick();
    // Completes once the indexer has started; fails with the start's error. Users of the core
    // that need the indexer (the downloads service) wait here instead of starting it again.
    QCoro::Task<void> indexerStarted();

private:
    QPointer<state::Container> container_;
    std::unique_ptr<QTimer> timer_;
    std::optional<uint64_t> last_;
    int refreshes_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<Gate> indexerStarted_ = std::make_shared<Gate>();
};
extern const state::Provider<std::shared_ptr<IndexingService>> indexingProvider;

extern const state::StreamProvider<api::IndexStatus> indexStatusProvider;

// Where a first run looks for media: %USERPROFILE%/Music (music) and %USERPROFILE%/Videos (video)
// when USERPROFILE is set; else the XDG user folders for music and videos (XDG_MUSIC_DIR and
// XDG_VIDEOS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs), each
// $HOME/Music or $HOME/Videos when not named there; none without a home folder. `env` reads the
// environment (tests replace it).
std::vector<WatchedFolder> suggestion_candidates(const std::function<QString(const char*)>& env);
// One user folder by the same rule: %USERPROFILE%/<fallbackName>; else the XDG entry `xdgKey`
// ("XDG_DOWNLOAD_DIR"); else $HOME/<fallbackName>; empty without an absolute home folder.
QString user_folder(const char* xdgKey, const QString& fallbackName, const std::function<QString(const char*)>& env);
// The candidates that exist as folders and hold media, to propose on a first run.
QCoro::Task<std::vector<WatchedFolder>> suggestedFolders(std::shared_ptr<IndexerApi> api,
                                                         std::function<QString(const char*)> env = {});

// The folder dialog: answers one folder path, none when cancelled. Replaceable (tests); by
// default the desktop portal's folder chooser (none when no portal answers).
QCoro::Task<std::optional<QString>> pick_folder_portal();
using FolderPicker = std::function<QCoro::Task<std::optional<QString>>()>;
void setFolderPicker(FolderPicker picker);
// Opens the picker; adds the chosen folder with `kind` and waits for the save; answers its path.
QCoro::Task<std::optional<QString>> pickFolder(state::Container& container, FolderKind kind);

}  // namespace kestova::library
