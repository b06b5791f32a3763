#pragma once
// The converter's state on the UI side (convertProvider): a copy of the core's queue kept from
// the core's job events, and what only the UI knows: the output each job was made for, the output
// new files of a category get, the recent outputs, the output folder, the run flags and the
// elapsed run time. Every decision of the converter screens goes through one operation here,
// which calls the core and then replaces the state as a whole.
//
// Without the core (convertApiProvider answers none) the state stays constant and the operations
// that need the core do nothing (remove and clear still update the list).
//
// Errors: a failing core call ends the operation with the core's error text (CoreError) and
// leaves the state as it was before that call; earlier steps stay. Mended here:
// - a retarget whose new request fails after the old job was removed takes the old job out of the
//   list, so no job without events keeps the Stop button and the clock on;
// - the end of a run is checked again once `running` is set, so a run whose jobs all end before the
//   start call returns still ends.
//
// End of a run: `ended(end)` with ConvertEnd::finished when a job of the list is done, else none.
// The PC's shutdown goes through logind (ScheduleShutdown "poweroff" in 60 s,
// CancelScheduledShutdown) on the bus that `ConvertServices::logindBus` gives.
//
// Job events are folded: those that arrive in one turn of the event loop make one state change on
// the next turn (a queue of 200 converting jobs sends up to 200 events a second).
//
// Threads: the UI thread.
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/convert/convert_data.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"

namespace kestova::convert {

// The core's converter calls.
class ConvertApi {
public:
    virtual ~ConvertApi() = default;
    virtual QCoro::Task<std::vector<api::ConvertJob>> add(QString category, QString target, QStringList inputs,
                                                         api::ConvertOptions options) = 0;
    virtual QCoro::Task<void> remove(QString id) = 0;
    virtual QCoro::Task<void> clear() = 0;
    virtual QCoro::Task<void> start(bool parallel) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<std::vector<api::ConvertJob>> jobs() = 0;
    virtual QString defaultDir() = 0;
    virtual state::Stream<api::ConvertJob> events() = 0;
};
// None while the core is not loaded.
extern const state::Provider<std::shared_ptr<ConvertApi>> convertApiProvider;

enum class ConvertEnd { none, finished };

struct ConvertState {
    std::vector<api::ConvertJob> jobs;
    std::optional<QString> selected;
    bool running = false;
    bool multi = true;
    bool shutdown = false;
    bool notify = true;
    int64_t elapsedMs = 0;
    QString outDir;
    std::optional<ConvertChoice> last;
    std::optional<api::ConvertOptions> lastOptions;
    std::map<QString, ConvertPick> picks;
    std::map<ConvertCategory, ConvertPick> defaults;
    std::vector<ConvertPick> recents;

    bool hasWork() const;
    ConvertPick defaultFor(ConvertCategory c) const;
    const api::ConvertJob* job(const QString& id) const;
};

struct ConvertServices {
    std::function<std::shared_ptr<playback::SettingsStore>()> store;  // none: nothing is stored
    std::function<QDBusConnection()> logindBus;                       // the system bus by default
    std::function<std::chrono::steady_clock::time_point()> now;
    int tickMs = 1000;
};
extern const state::Provider<ConvertServices> convertServicesProvider;

struct CutRange {
    int64_t fromMs = 0;
    int64_t toMs = 0;
};

class ConvertController : public QObject, public state::Notifier<ConvertState> {
    Q_OBJECT
public:
    ~ConvertController() override;
    ConvertState build(state::Ref ref) override;

    // Answers the number of paths without a category (skipped).
    QCoro::Task<int> addFiles(QStringList paths);
    QCoro::Task<void> add(ConvertChoice choice, QStringList paths, api::ConvertOptions options);
    QCoro::Task<void> retarget(QString id, ConvertPick pick);
    QCoro::Task<void> applyAll(ConvertPick pick, std::vector<ConvertCategory> categories);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> clear();
    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    void select(std::optional<QString> id);
    QCoro::Task<void> setOutDir(QString dir);
    void setShutdown(bool on);
    void setNotify(bool on);
    void setMulti(bool on);
    api::ConvertOptions optionsFor(uint32_t kbps, uint32_t height, QString quality, QString codec = QStringLiteral("av1"),
                                   QString crop = {}, uint32_t frameEvery = 0, CutRange cut = {},
                                   uint32_t targetMb = 0, uint32_t width = 0) const;
    api::ConvertOptions optionsOf(const ConvertPick& pick) const;

    // logind: a poweroff in 60 s, and its cancel. False when the call failed.
    QCoro::Task<bool> shutdownPc();
    QCoro::Task<bool> cancelShutdown();

    // Completes once the first load of the stored folder and the core's jobs has ended.
    QCoro::Task<void> loaded();

signals:
    void ended(kestova::convert::ConvertEnd end);
    void loadEnded();

private:
    QCoro::Task<void> load();
    void onJob(const api::ConvertJob& job);
    void flushJobs();
    void checkEnd();
    void remember(const ConvertPick& pick);
    void startClock();
    void stopClock();
    void update(const std::function<void(ConvertState&)>& change);

    std::shared_ptr<ConvertApi> api_;
    ConvertServices services_;
    state::Stream<api::ConvertJob> sub_;
    std::unique_ptr<QTimer> ticker_;
    std::optional<std::chrono::steady_clock::time_point> since_;
    std::chrono::milliseconds acc_{0};
    bool loaded_ = false;
    // Job events that arrived in this turn of the event loop, folded into one state change.
    std::vector<api::ConvertJob> arrived_;
    bool flushQueued_ = false;
};
extern const state::NotifierProvider<ConvertController> convertProvider;

// The active tool (a tool choice) or none for plain conversion.
class ConvertToolNotifier : public state::Notifier<std::optional<ConvertChoice>> {
public:
    std::optional<ConvertChoice> build(state::Ref) override { return std::nullopt; }
    void set(std::optional<ConvertChoice> tool) { setState(std::move(tool)); }
};
extern const state::NotifierProvider<ConvertToolNotifier> convertToolProvider;

// Files waiting for the converter (handed over by another screen, or for a tool's dialog).
class ConvertPendingNotifier : public state::Notifier<QStringList> {
public:
    QStringList build(state::Ref) override { return {}; }
    void set(QStringList paths) { setState(std::move(paths)); }
};
extern const state::NotifierProvider<ConvertPendingNotifier> convertPendingProvider;

// Lists of paths dropped on the window ("files" on the drop channel). Each call gives one event;
// elements that are not texts are left out; another method or argument changes nothing.
class DroppedFiles : public QObject {
    Q_OBJECT
public:
    DroppedFiles();
    ~DroppedFiles() override;
    // The channel handler's body, for tests.
    void take(const QString& method, const QVariant& argument);
signals:
    void dropped(const QStringList& paths);
};
extern const state::Provider<std::shared_ptr<DroppedFiles>> droppedFilesProvider;

// The file-open dialog of the converter: several files of one labelled type group.
using ConvertFilePicker = std::function<QCoro::Task<QStringList>(QString label, QStringList extensions)>;
extern const state::Provider<ConvertFilePicker> convertFilePickerProvider;
// The folder dialog, opened at `start` (may be empty); none when cancelled.
using ConvertFolderPicker = std::function<QCoro::Task<std::optional<QString>>(QString start)>;
extern const state::Provider<ConvertFolderPicker> convertFolderPickerProvider;

// The direct file entries of `folder` (subfolders not entered, links followed), with `knownOnly`
// only those whose category is known; the listing stops once more than 500 are gathered, so at
// most 501; sorted by code units. A listing error keeps what was gathered.
QStringList list_folder_files(const QString& folder, bool knownOnly);

}  // namespace kestova::convert
