/*
 * Runs the converter's queue on top of the core library: the controller keeps the state the screen
 * draws, and an API object forwards its calls to the core. Files become jobs through `addFiles` or
 * `add`, and the core's events then come back through `onJob`, which gathers them for one
 * `flushJobs` per turn of the event loop. State changes pass through `update`, which replaces the
 * whole state with a changed copy. A run begins in `start` and ends in `checkEnd`, which must
 * follow each step that can take away the last busy job. The rest schedules a system shutdown over
 * D-Bus and brings in paths from drops, portal dialogs and folders.
 */
#include "kestova/convert/convert_controller.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <qcoro/qcorosignal.h>

#include <algorithm>

#include "kestova/app_services/channels.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::convert {

namespace {

std::vector<std::string> std_paths(const QStringList& paths) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(paths.size()));
    for (const QString& p : paths) out.push_back(p.toStdString());
    return out;
}

// Forwards to the core's one shared API object and holds only a guarded pointer to the container.
// `add` and `start` first wait in `indexer` for the services the workers depend on; the other
// calls go straight through.
class CorvaConvertApi final : public ConvertApi {
public:
    explicit CorvaConvertApi(state::Container& c) : container_(&c) {}

    QCoro::Task<std::vector<api::ConvertJob>> add(QString category, QString target, QStringList inputs,
                                                 api::ConvertOptions options) override {
        co_await indexer();
        // The converted texts are locals of the coroutine, so they stay alive until the core's
        // call has finished.
        const std::string cat = category.toStdString();
        const std::string tgt = target.toStdString();
        const std::vector<std::string> files = std_paths(inputs);
        co_return co_await lib().converterAdd(cat, tgt, files, options);
    }
    QCoro::Task<void> remove(QString id) override { co_await lib().converterRemove(id.toStdString()); }
    QCoro::Task<void> clear() override { co_await lib().converterClear(); }
    QCoro::Task<void> start(bool parallel) override {
        co_await indexer();
        co_await lib().converterStart(parallel);
    }
    QCoro::Task<void> stop() override { co_await lib().converterStop(); }
    QCoro::Task<std::vector<api::ConvertJob>> jobs() override { co_return co_await lib().converterJobs(); }
    QString defaultDir() override { return QString::fromStdString(lib().converterDefaultDir()); }
    state::Stream<api::ConvertJob> events() override { return lib().converterEvents(); }

private:
    // The core's conversion workers run on the indexer's threads and find the media tools through
    // the downloads service: the app starts both once; this waits for them.
    QCoro::Task<void> indexer() {
        if (!container_) throw std::runtime_error("the state container is gone");
        std::shared_ptr<library::IndexingService> indexing = container_->read(library::indexingProvider);
        co_await indexing->indexerStarted();
        // The container can be destroyed during the wait above, so the guarded pointer is tested
        // again before its second use.
        if (!container_) throw std::runtime_error("the state container is gone");
        co_await container_->notifier(downloads::downloadsProvider).started();
    }
    static ui::CorvaLibApiImpl& lib() { return ui::CorvaLib::instance().api(); }
    QPointer<state::Container> container_;
};

constexpr const char* kDirKey = "convertDir";
constexpr auto kShutdownDelay = std::chrono::seconds(60);

}  // namespace

// Gives null while the core library is not initialized. The controller then starts with an empty
// queue, and its `addFiles`, `add`, `retarget`, `start` and `stop` return without doing anything.
const state::Provider<std::shared_ptr<ConvertApi>> convertApiProvider =
    state::Provider<std::shared_ptr<ConvertApi>>([](state::Ref ref) -> std::shared_ptr<ConvertApi> {
        if (!ui::CorvaLib::instance().initialized()) return nullptr;
        return std::make_shared<CorvaConvertApi>(ref.container());
    }).named("convertApi");

// The controller's outside dependencies as replaceable functions: settings store, system bus and
// clock. The store is looked up at each call through a guarded pointer, so a call made after the
// container is gone gives null and not a dangling access.
const state::Provider<ConvertServices> convertServicesProvider =
    state::Provider<ConvertServices>([](state::Ref ref) {
        ConvertServices s;
        QPointer<state::Container> c(&ref.container());
        s.store = [c]() -> std::shared_ptr<playback::SettingsStore> {
            return c ? c->read(playback::settingsStoreProvider) : nullptr;
        };
        s.logindBus = [] { return QDBusConnection::systemBus(); };
        s.now = [] { return std::chrono::steady_clock::now(); };
        return s;
    }).named("convertServices");

const state::NotifierProvider<ConvertController> convertProvider =
    state::NotifierProvider<ConvertController>().named("convert");
const state::NotifierProvider<ConvertToolNotifier> convertToolProvider =
    state::NotifierProvider<ConvertToolNotifier>().named("convertTool");
const state::NotifierProvider<ConvertPendingNotifier> convertPendingProvider =
    state::NotifierProvider<ConvertPendingNotifier>().named("convertPending");

// ---------------------------------------------------------------------------------------------
// State

bool ConvertState::hasWork() const {
    return std::any_of(jobs.begin(), jobs.end(), [](const api::ConvertJob& j) {
        return j.state == "waiting" || j.state == "stopped";
    });
}

// A default set through `applyAll` wins over the built-in one. Its own category may differ from
// `c`: video files can have an audio format as their default.
ConvertPick ConvertState::defaultFor(ConvertCategory c) const {
    auto it = defaults.find(c);
    return it != defaults.end() ? it->second : convert_default(c);
}

// The pointer leads into this state's `jobs` vector. It must not be used after the state has been
// replaced or the vector changed, which includes any `co_await` in between.
const api::ConvertJob* ConvertState::job(const QString& id) const {
    const std::string key = id.toStdString();
    for (const api::ConvertJob& j : jobs)
        if (j.id == key) return &j;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Controller

ConvertController::~ConvertController() { sub_.cancel(); }

// Subscribes to the events before the first load is queued, so changes during the load are not
// missed. The dispose hook cancels the subscription and the ticker, since both call back into this
// object.
ConvertState ConvertController::build(state::Ref ref) {
    api_ = ref.watch(convertApiProvider);
    services_ = ref.read(convertServicesProvider);
    ref.onDispose([this] {
        sub_.cancel();
        ticker_.reset();
    });
    ConvertState initial;
    if (!api_) {
        loaded_ = true;
        return initial;
    }
    sub_ = api_->events();
    sub_.listen([this](const api::ConvertJob& job) { onJob(job); });
    // A missing default folder is only logged: `outDir` stays empty and the converter still opens.
    try {
        initial.outDir = api_->defaultDir();
    } catch (const std::exception& e) {
        qWarning("converter: no default folder: %s", e.what());
    }
    // `load` changes the state through `update`, so it is queued to run after this function has
    // returned the initial state.
    QMetaObject::invokeMethod(this, [this] { load(); }, Qt::QueuedConnection);
    return initial;
}

// Copies the state, changes the copy and sets it as one step, so watchers see the finished change
// only. References and pointers taken from `state()` earlier must not be used afterwards.
void ConvertController::update(const std::function<void(ConvertState&)>& change) {
    ConvertState next = state();
    change(next);
    setState(std::move(next));
}

// Reads the stored folder and the core's job list, then shows both in one update. The controller
// may be destroyed during any wait: `life` is tested after each `co_await` before a member is
// touched, and the local `api` keeps the API object alive meanwhile. The other coroutines here
// follow the same pattern.
QCoro::Task<void> ConvertController::load() {
    const auto life = lifetime();
    const auto api = api_;
    std::optional<QString> stored;
    try {
        if (std::shared_ptr<playback::SettingsStore> store = services_.store ? services_.store() : nullptr) {
            const QJsonValue v = co_await store->read(QString::fromLatin1(kDirKey));
            if (life.expired()) co_return;
            if (v.isString() && !v.toString().isEmpty()) stored = v.toString();
        }
        std::vector<api::ConvertJob> jobs = co_await api->jobs();
        if (life.expired()) co_return;
        update([&](ConvertState& s) {
            s.jobs = std::move(jobs);
            if (stored) s.outDir = *stored;
        });
    } catch (const std::exception& e) {
        qWarning("converter: the first load failed: %s", e.what());
    }
    if (life.expired()) co_return;
    // Reached after a failed load too; otherwise whoever waits in `loaded` would wait forever.
    loaded_ = true;
    emit loadEnded();
}

QCoro::Task<void> ConvertController::loaded() {
    // `loadEnded` may have been emitted already, and waiting for it then would not end, so the
    // flag is tested first.
    if (loaded_) co_return;
    co_await qCoro(this, &ConvertController::loadEnded);
}

api::ConvertOptions ConvertController::optionsFor(uint32_t kbps, uint32_t height, QString quality, QString codec,
                                                  QString crop, uint32_t frameEvery, CutRange cut, uint32_t targetMb,
                                                  uint32_t width) const {
    api::ConvertOptions o;
    o.quality = quality.toStdString();
    o.height = height;
    o.kbps = kbps;
    // The core takes unsigned times, so negative ones become 0 first; a plain cast would turn -1
    // into a huge number.
    o.fromMs = static_cast<uint64_t>(std::max<int64_t>(0, cut.fromMs));
    o.toMs = static_cast<uint64_t>(std::max<int64_t>(0, cut.toMs));
    o.crop = crop.toStdString();
    o.frameEvery = frameEvery;
    o.width = width;
    o.codec = codec.toStdString();
    o.targetMb = targetMb;
    o.outDir = state().outDir.toStdString();
    return o;
}

// A preset without a bitrate has `kbps` 0 and is sent as 192; a preset with 320 keeps its 320.
api::ConvertOptions ConvertController::optionsOf(const ConvertPick& pick) const {
    return optionsFor(pick.preset.kbps == 0 ? 192 : pick.preset.kbps, pick.preset.height, pick.preset.quality);
}

// Sorts the paths into one group per category, in order of first appearance, and makes one core
// call per group with that category's default pick. Two videos with an audio file between them
// give two calls: both videos, then the audio file. The answer is the number of paths whose
// category is unknown, here 0.
QCoro::Task<int> ConvertController::addFiles(QStringList paths) {
    if (!api_ || paths.isEmpty()) co_return 0;
    const auto life = lifetime();
    const auto api = api_;
    std::vector<std::pair<ConvertCategory, QStringList>> groups;
    int skipped = 0;
    for (const QString& p : paths) {
        const std::optional<ConvertCategory> c = convert_kind_of(p);
        if (!c) {
            ++skipped;
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *c; });
        if (it == groups.end()) groups.push_back({*c, {p}});
        else it->second << p;
    }
    for (const auto& [category, files] : groups) {
        const ConvertPick pick = state().defaultFor(category);
        const api::ConvertOptions options = optionsOf(pick);
        std::vector<api::ConvertJob> added =
            co_await api->add(category_name(pick.choice.category), pick.choice.format, files, options);
        if (life.expired()) co_return skipped;
        update([&](ConvertState& s) {
            for (const api::ConvertJob& j : added) s.picks[QString::fromStdString(j.id)] = pick;
            // Each group moves the selection to its first new job, so after several groups the
            // first job of the last one that added anything stays selected.
            if (!added.empty()) s.selected = QString::fromStdString(added.front().id);
            s.jobs.insert(s.jobs.end(), added.begin(), added.end());
        });
    }
    co_return skipped;
}

// Adds one request with ready-made options. It records no entry in `picks`, so `applyAll` passes
// over these jobs. Unlike `addFiles`, it selects the last new job.
QCoro::Task<void> ConvertController::add(ConvertChoice choice, QStringList paths, api::ConvertOptions options) {
    if (!api_ || paths.isEmpty()) co_return;
    const auto life = lifetime();
    const auto api = api_;
    std::vector<api::ConvertJob> added =
        co_await api->add(category_name(choice.category), choice.format, paths, options);
    if (life.expired()) co_return;
    update([&](ConvertState& s) {
        s.jobs.insert(s.jobs.end(), added.begin(), added.end());
        s.last = choice;
        s.lastOptions = options;
        if (!added.empty()) s.selected = QString::fromStdString(added.back().id);
    });
}

// Changes a job's output by removing it in the core and adding its inputs again, so the job gets a
// new id. A converting job is left alone. Position, selection and pick are carried over to the
// replacement.
QCoro::Task<void> ConvertController::retarget(QString id, ConvertPick pick) {
    if (!api_) co_return;
    const auto life = lifetime();
    const auto api = api_;
    const api::ConvertJob* old = state().job(id);
    if (!old || old->state == "converting") co_return;
    // Id, position and inputs are copied before the first wait, because `old` points into the
    // state's vector, which an update during the wait would replace.
    const std::string key = id.toStdString();
    const auto pos = static_cast<size_t>(old - state().jobs.data());
    QStringList inputs;
    for (const std::string& in : old->inputs) inputs << QString::fromStdString(in);
    co_await api->remove(id);
    if (life.expired()) co_return;
    const api::ConvertOptions options = optionsOf(pick);
    std::vector<api::ConvertJob> added;
    try {
        added = co_await api->add(category_name(pick.choice.category), pick.choice.format, inputs, options);
    } catch (...) {
        // The core has dropped the old job already: a copy left in the list would never change
        // again and would keep a run from ending.
        if (!life.expired()) {
            update([&](ConvertState& s) {
                std::erase_if(s.jobs, [&](const api::ConvertJob& j) { return j.id == key; });
                s.picks.erase(id);
                if (s.selected == id) s.selected.reset();
            });
            checkEnd();
        }
        throw;
    }
    if (life.expired()) co_return;
    update([&](ConvertState& s) {
        std::erase_if(s.jobs, [&](const api::ConvertJob& j) { return j.id == key; });
        // The list may have become shorter during the waits: a job once at position 4 goes in at
        // the end when only 3 others are left.
        const size_t at = std::min(pos, s.jobs.size());
        s.jobs.insert(s.jobs.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        s.picks.erase(id);
        for (const api::ConvertJob& j : added) s.picks[QString::fromStdString(j.id)] = pick;
        if (s.selected == id && !added.empty()) s.selected = QString::fromStdString(added.front().id);
    });
    remember(pick);
}

QCoro::Task<void> ConvertController::applyAll(ConvertPick pick, std::vector<ConvertCategory> categories) {
    const auto life = lifetime();
    update([&](ConvertState& s) {
        // Set before the jobs are changed, so files added while the loop below is waiting already
        // get the new pick.
        for (ConvertCategory c : categories) s.defaults[c] = pick;
    });
    remember(pick);
    // The loop works on a copy, since `retarget` removes and inserts entries in the state's own
    // list. The pick is looked up in the current state each time, so a job removed and re-added
    // meanwhile is not found under its old id.
    const std::vector<api::ConvertJob> jobs = state().jobs;
    for (const api::ConvertJob& j : jobs) {
        if (life.expired()) co_return;
        if (j.state == "converting" || j.state == "done") continue;
        const QString id = QString::fromStdString(j.id);
        auto it = state().picks.find(id);
        if (it == state().picks.end()) continue;
        // A job belongs to the category of its first input, not of its output: a video being
        // converted to audio is still matched by the video category.
        const std::optional<ConvertCategory> c =
            j.inputs.empty() ? std::nullopt : convert_kind_of(QString::fromStdString(j.inputs.front()));
        if (!c || std::find(categories.begin(), categories.end(), *c) == categories.end()) continue;
        if (it->second == pick) continue;
        co_await retarget(id, pick);
    }
}

QCoro::Task<void> ConvertController::remove(QString id) {
    const auto life = lifetime();
    if (api_) {
        const auto api = api_;
        co_await api->remove(id);
        if (life.expired()) co_return;
    }
    const std::string key = id.toStdString();
    update([&](ConvertState& s) {
        std::erase_if(s.jobs, [&](const api::ConvertJob& j) { return j.id == key; });
        if (s.selected == id) s.selected.reset();
    });
    // When the removed job was the last busy one, no further event would come to end the run.
    checkEnd();
}

QCoro::Task<void> ConvertController::clear() {
    const auto life = lifetime();
    if (api_) {
        const auto api = api_;
        co_await api->clear();
        if (life.expired()) co_return;
    }
    // The clock stops first, because `stopClock` adds the current stretch to `acc_`, which the
    // next line sets to zero. With `running` cleared here directly, no `ended` signal follows.
    stopClock();
    acc_ = std::chrono::milliseconds(0);
    update([](ConvertState& s) {
        s.jobs.clear();
        s.selected.reset();
        s.running = false;
        s.elapsedMs = 0;
    });
}

QCoro::Task<void> ConvertController::start() {
    if (!api_ || !state().hasWork()) co_return;
    const auto life = lifetime();
    const auto api = api_;
    co_await api->start(state().multi);
    if (life.expired()) co_return;
    // Set only once the core has accepted the call, so a start that throws leaves `running` false
    // and the clock still.
    update([](ConvertState& s) { s.running = true; });
    startClock();
    // Events of a run that ended while the start call was under way found `running` still false.
    checkEnd();
}

// Only asks the core to stop. `running` stays true until the jobs' events arrive and `checkEnd`
// finds none of them busy.
QCoro::Task<void> ConvertController::stop() {
    if (!api_) co_return;
    const auto api = api_;
    co_await api->stop();
}

void ConvertController::select(std::optional<QString> id) {
    update([&](ConvertState& s) { s.selected = std::move(id); });
}

// The folder applies to requests built from now on, even when there is no store; options built
// earlier keep their own copy of the old folder.
QCoro::Task<void> ConvertController::setOutDir(QString dir) {
    const auto life = lifetime();
    update([&](ConvertState& s) { s.outDir = dir; });
    std::shared_ptr<playback::SettingsStore> store = services_.store ? services_.store() : nullptr;
    if (!store) co_return;
    co_await store->write(QString::fromLatin1(kDirKey), QJsonValue(dir));
    (void)life;
}

void ConvertController::setShutdown(bool on) {
    update([&](ConvertState& s) { s.shutdown = on; });
}
void ConvertController::setNotify(bool on) {
    update([&](ConvertState& s) { s.notify = on; });
}
void ConvertController::setMulti(bool on) {
    update([&](ConvertState& s) { s.multi = on; });
}

// Keeps only the newest record of each job until the queued flush. Three progress events of one
// job in the same turn thus cause a single state update, carrying the third.
void ConvertController::onJob(const api::ConvertJob& job) {
    auto it = std::find_if(arrived_.begin(), arrived_.end(), [&](const api::ConvertJob& j) { return j.id == job.id; });
    if (it != arrived_.end()) *it = job;
    else arrived_.push_back(job);
    if (flushQueued_) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { flushJobs(); }, Qt::QueuedConnection);
}

void ConvertController::flushJobs() {
    // Cleared before the update, so an event that arrives while the watchers react queues a new
    // flush.
    flushQueued_ = false;
    std::vector<api::ConvertJob> arrived = std::move(arrived_);
    arrived_.clear();
    // Events of jobs that are not in the list change nothing.
    bool any = false;
    for (const api::ConvertJob& e : arrived)
        if (state().job(QString::fromStdString(e.id))) any = true;
    if (!any) return;
    update([&](ConvertState& s) {
        for (const api::ConvertJob& e : arrived)
            for (api::ConvertJob& j : s.jobs)
                if (j.id == e.id) j = e;
    });
    checkEnd();
}

// Ends the run once no job is converting or waiting. A list of [done, stopped] ends as `finished`,
// one of only stopped jobs as `none`. Calling it too often is harmless: after the first end
// `running` is false and it returns at once.
void ConvertController::checkEnd() {
    const ConvertState& s = state();
    if (!s.running) return;
    const bool busy = std::any_of(s.jobs.begin(), s.jobs.end(), [](const api::ConvertJob& j) {
        return j.state == "converting" || j.state == "waiting";
    });
    if (busy) return;
    stopClock();
    // Worked out before the update, which replaces the state that `s` refers to.
    const bool done = std::any_of(s.jobs.begin(), s.jobs.end(), [](const api::ConvertJob& j) { return j.state == "done"; });
    update([](ConvertState& next) { next.running = false; });
    const ConvertEnd end = done ? ConvertEnd::finished : ConvertEnd::none;
    // Queued, so listeners run after the caller's own state changes are complete.
    QMetaObject::invokeMethod(this, [this, end] { emit ended(end); }, Qt::QueuedConnection);
}

// Moves the pick to the front without a duplicate and keeps at most six: using B with recents A,
// B, C gives B, A, C.
void ConvertController::remember(const ConvertPick& pick) {
    update([&](ConvertState& s) {
        std::vector<ConvertPick> next{pick};
        for (const ConvertPick& p : s.recents)
            if (!(p == pick) && next.size() < 6) next.push_back(p);
        s.recents = std::move(next);
    });
}

// Elapsed time is the sum of earlier stretches in `acc_` plus the time since `since_`. After a run
// of 40 s, a second run shows 45 s when it is 5 s old; `clear` is what sets the sum back to zero.
void ConvertController::startClock() {
    since_ = services_.now();
    ticker_ = std::make_unique<QTimer>();
    ticker_->setInterval(services_.tickMs);
    connect(ticker_.get(), &QTimer::timeout, this, [this] {
        if (!since_) return;
        const auto total = acc_ + std::chrono::duration_cast<std::chrono::milliseconds>(services_.now() - *since_);
        update([&](ConvertState& s) { s.elapsedMs = total.count(); });
    });
    ticker_->start();
}

void ConvertController::stopClock() {
    if (since_) acc_ += std::chrono::duration_cast<std::chrono::milliseconds>(services_.now() - *since_);
    since_.reset();
    ticker_.reset();
}

namespace {
// Sends the call without blocking the event loop and waits up to 10 seconds for the answer. An
// error reply or a timeout is logged and gives false.
QCoro::Task<bool> logind_call(QDBusConnection bus, QDBusMessage call) {
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 10000));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        qWarning("converter: logind refused: %s", qPrintable(watcher.error().message()));
        co_return false;
    }
    co_return true;
}
QDBusMessage logind_message(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
}
}  // namespace

// Schedules the power-off 60 seconds ahead, which leaves that long for `cancelShutdown`. logind
// expects an unsigned 64-bit time in microseconds since the epoch, hence the cast and the factor
// of 1000 on Qt's milliseconds.
QCoro::Task<bool> ConvertController::shutdownPc() {
    QDBusMessage call = logind_message("ScheduleShutdown");
    const auto at = QDateTime::currentDateTimeUtc().addSecs(kShutdownDelay.count());
    call << QStringLiteral("poweroff") << static_cast<qulonglong>(at.toMSecsSinceEpoch()) * 1000ULL;
    const QDBusConnection bus = services_.logindBus ? services_.logindBus() : QDBusConnection::systemBus();
    co_return co_await logind_call(bus, call);
}

QCoro::Task<bool> ConvertController::cancelShutdown() {
    const QDBusConnection bus = services_.logindBus ? services_.logindBus() : QDBusConnection::systemBus();
    co_return co_await logind_call(bus, logind_message("CancelScheduledShutdown"));
}

// ---------------------------------------------------------------------------------------------
// Intake

DroppedFiles::DroppedFiles() {
    // The messenger keeps the handler, so it captures a guarded pointer and not `this`. A reply is
    // sent whether or not the message was used.
    QPointer<DroppedFiles> self(this);
    app::Messenger::instance().setHandler(
        QString::fromLatin1(app::kDropChannel), [self](const QString& method, const QVariant& argument, app::ReplyFn reply) {
            if (self) self->take(method, argument);
            if (reply) reply(app::ChannelReply::ok());
        });
}

DroppedFiles::~DroppedFiles() { app::Messenger::instance().setHandler(QString::fromLatin1(app::kDropChannel), {}); }

void DroppedFiles::take(const QString& method, const QVariant& argument) {
    if (method != QLatin1String("files")) return;
    // Other argument types are ignored, and entries of a list that are not strings are left out
    // one by one.
    if (argument.typeId() != QMetaType::QVariantList && argument.typeId() != QMetaType::QStringList) return;
    QStringList paths;
    for (const QVariant& v : argument.toList())
        if (v.typeId() == QMetaType::QString) paths << v.toString();
    emit dropped(paths);
}

const state::Provider<std::shared_ptr<DroppedFiles>> droppedFilesProvider =
    state::Provider<std::shared_ptr<DroppedFiles>>([](state::Ref) { return std::make_shared<DroppedFiles>(); })
        .named("droppedFiles");

const state::Provider<ConvertFilePicker> convertFilePickerProvider =
    state::Provider<ConvertFilePicker>([](state::Ref) -> ConvertFilePicker {
        return [](QString label, QStringList extensions) -> QCoro::Task<QStringList> {
            QVariantMap options = views::portal_type_group(label, extensions);
            options.insert(QStringLiteral("multiple"), true);
            co_return co_await views::portal_open_file(label, options);
        };
    }).named("convertFilePicker");

const state::Provider<ConvertFolderPicker> convertFolderPickerProvider =
    state::Provider<ConvertFolderPicker>([](state::Ref) -> ConvertFolderPicker {
        return [](QString start) -> QCoro::Task<std::optional<QString>> {
            QVariantMap options;
            options.insert(QStringLiteral("directory"), true);
            // The portal takes the start folder as a byte array in the file system's encoding that
            // ends with a zero byte.
            if (!start.isEmpty()) options.insert(QStringLiteral("current_folder"), QFile::encodeName(start) + '\0');
            const QStringList picked = co_await views::portal_open_file(QString(), options);
            // An empty answer means no folder was chosen and becomes an empty optional, so callers
            // can keep the current folder.
            if (picked.isEmpty()) co_return std::nullopt;
            co_return picked.front();
        };
    }).named("convertFolderPicker");

// Lists the files directly in the folder, hidden ones included, without entering subfolders. The
// scan ends as soon as 501 paths are collected, which bounds the work in a huge folder; sorting
// comes afterwards, so the directory's own order decides which paths are in the result.
QStringList list_folder_files(const QString& folder, bool knownOnly) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile()) continue;  // links are followed: a link to a file counts
        if (knownOnly && !convert_kind_of(path)) continue;
        out << path;
        if (out.size() > 500) break;
    }
    // Compares by character code, independent of the language: "B" comes before "a", and "10"
    // before "9".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a < b; });
    return out;
}

}  // namespace kestova::convert
