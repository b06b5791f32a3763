/*
 * Turns the core's update calls into one published UpdatesState. A check that finds a release
 * leads to available, a download to ready and an installation to installing; a failure steps back
 * to a phase from which the user can go on. Those three steps set their phase before awaiting the
 * core, so a second call of the same step finds the wrong phase and returns. After an await the
 * controller's life is tested before its state is touched, and the state is read anew because
 * other calls may have changed it.
 */
#include "kestova/updates/updates.hpp"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>

#include <exception>
#include <limits>
#include <string>

#include "kestova/core_client/corva_lib.hpp"

Q_LOGGING_CATEGORY(kvUpdates, "kestova.updates")

namespace kestova::updates {
namespace {

QString message_of(const std::exception_ptr& error) { return ui::failure_text(error); }

// A core built without updates answers this code: a state of the build, not a failure.
bool unavailable_code(const QString& code) { return code == QLatin1String("update_unavailable"); }

// Keeps the installed version and the preferences but drops what belongs to a release. While the
// flag stands, check returns at once.
UpdatesState without_updates(UpdatesState s) {
    s.unavailable = true;
    s.phase = UpdatePhase::idle;
    s.release.reset();
    s.downloaded = 0;
    s.error.clear();
    return s;
}

// The coroutine calls keep an exception in their task, so it surfaces at the caller's co_await.
// progress and cancel are plain calls that throw straight at the caller, so they too are called
// inside a try or guarded.
class CorvaUpdatesApi final : public UpdatesApi {
public:
    bool enabled() const override { return ui::CorvaLib::instance().initialized(); }
    QCoro::Task<api::UpdateStatusInfo> status() override { co_return co_await core().updatesStatus(); }
    QCoro::Task<api::UpdatePrefsInfo> prefs() override { co_return co_await core().updatesPrefs(); }
    QCoro::Task<api::UpdatePrefsInfo> setPrefs(QString channel, bool autoDownload) override {
        const std::string text = channel.toStdString();
        co_return co_await core().updatesSetPrefs(text, autoDownload);
    }
    QCoro::Task<std::optional<api::UpdateRelease>> check() override { co_return co_await core().updatesCheck(); }
    QCoro::Task<bool> autoAllowed() override { co_return co_await core().updatesAutoAllowed(); }
    QCoro::Task<api::UpdateRelease> download() override { co_return co_await core().updatesDownload(); }
    int64_t progress() override { return to_signed(core().updatesProgress()); }
    QCoro::Task<void> install() override { co_await core().updatesInstall(); }
    void cancel() override { core().updatesCancel(); }

private:
    static ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }
};

}  // namespace

const state::Provider<std::shared_ptr<UpdatesApi>> updatesApiProvider =
    state::Provider<std::shared_ptr<UpdatesApi>>([](state::Ref) -> std::shared_ptr<UpdatesApi> {
        return std::make_shared<CorvaUpdatesApi>();
    }).named("updatesApi");

// The limit is compared as unsigned, so the cast sees only values that fit: 5 stays 5, and
// 9223372036854775808 becomes 9223372036854775807.
int64_t to_signed(uint64_t value) {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return value > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
}

// A code counts wherever it stands: "core: update_network: timeout" gives "update_network".
// Without a code, "failed: update: disk full" gives "disk full".
QString update_error_code(const QString& message) {
    for (const char* code :
         {"update_converting", "update_network", "update_canceled", "update_permission", "update_unavailable"}) {
        if (message.contains(QLatin1String(code))) return QString::fromLatin1(code);
    }
    const QString lead = QStringLiteral("update: ");
    const qsizetype at = message.indexOf(lead);
    if (at >= 0) return message.mid(at + lead.size());
    return message;
}

UpdatesState UpdatesController::build(state::Ref ref) {
    api_ = ref.watch(updatesApiProvider);
    return UpdatesState{};
}

// Waits for both answers and publishes once, so watchers see one change; if either call fails, the
// state stays as it was.
QCoro::Task<void> UpdatesController::restore() {
    if (!api_ || !api_->enabled()) co_return;
    const auto life = lifetime();
    const auto api = api_;
    try {
        const api::UpdateStatusInfo status = co_await api->status();
        if (life.expired()) co_return;
        const api::UpdatePrefsInfo prefs = co_await api->prefs();
        if (life.expired()) co_return;
        UpdatesState next = state();
        next.installed = QString::fromStdString(status.currentVersion);
        next.channel = QString::fromStdString(prefs.channel);
        next.autoDownload = prefs.autoDownload;
        // A check may have begun while the two calls ran; its phase and release are then left
        // alone, and only the version and the preferences are taken over.
        if (status.release && next.phase == UpdatePhase::idle) {
            next.release = status.release;
            next.downloaded = to_signed(status.downloadedBytes);
            next.phase = status.ready ? UpdatePhase::ready : status.busy ? UpdatePhase::downloading : UpdatePhase::available;
        }
        setState(next);
    } catch (...) {
        qCDebug(kvUpdates).noquote() << "restore: " + message_of(std::current_exception());
    }
}

QCoro::Task<std::optional<api::UpdateRelease>> UpdatesController::check() {
    if (!api_ || !api_->enabled() || state().unavailable) co_return std::nullopt;
    const UpdatePhase phase = state().phase;
    // Other phases are refused, so a periodic check does not replace a running download or a ready
    // installer.
    if (phase != UpdatePhase::idle && phase != UpdatePhase::available) co_return std::nullopt;
    const auto life = lifetime();
    const auto api = api_;
    {
        UpdatesState next = state();
        next.phase = UpdatePhase::checking;
        next.error.clear();
        setState(next);
    }
    std::optional<api::UpdateRelease> found;
    try {
        found = co_await api->check();
    } catch (...) {
        const QString code = update_error_code(message_of(std::current_exception()));
        if (life.expired()) co_return std::nullopt;
        UpdatesState next = state();
        next.phase = next.release ? UpdatePhase::available : UpdatePhase::idle;
        next.error = code;
        setState(unavailable_code(code) ? without_updates(next) : next);
        co_return std::nullopt;
    }
    if (life.expired()) co_return std::nullopt;
    UpdatesState next = state();
    // Bytes on disk belong to one version: with 3000000 bytes of 2.1.0 stored, finding 2.1.0 again
    // keeps the count, while finding 2.2.0 or nothing sets it to 0.
    const int64_t kept = next.release && found && next.release->version == found->version ? next.downloaded : 0;
    next.release = found;
    next.phase = found ? UpdatePhase::available : UpdatePhase::idle;
    next.checked = true;
    next.downloaded = kept;
    setState(next);
    if (!found) co_return std::nullopt;
    bool allowed = false;
    // The release is already published as available, so a failure here costs only the automatic
    // download, and the release is returned to be announced.
    try {
        allowed = co_await api->autoAllowed();
    } catch (...) {
        allowed = false;
    }
    if (life.expired() || !allowed) co_return found;
    // A release that downloads by itself is not announced.
    [](QCoro::Task<void> running) -> QCoro::Task<void> { co_await std::move(running); }(download());
    co_return std::nullopt;
}

QCoro::Task<void> UpdatesController::download() {
    if (!api_ || state().phase != UpdatePhase::available) co_return;
    const auto life = lifetime();
    const auto api = api_;
    {
        UpdatesState next = state();
        next.phase = UpdatePhase::downloading;
        next.error.clear();
        setState(next);
    }
    try {
        const api::UpdateRelease release = co_await api->download();
        if (life.expired()) co_return;
        UpdatesState next = state();
        next.release = release;
        next.phase = UpdatePhase::ready;
        next.downloaded = to_signed(release.sizeBytes);
        setState(next);
    } catch (...) {
        const QString code = update_error_code(message_of(std::current_exception()));
        if (life.expired()) co_return;
        // Asks the core how much arrived before the failure, so that the view can offer to resume;
        // if that call fails too, the last known count stays. A download cancelled at 3145728
        // bytes ends as available with that count and no error.
        int64_t onDisk = state().downloaded;
        try {
            onDisk = api->progress();
        } catch (...) {
        }
        UpdatesState next = state();
        next.phase = UpdatePhase::available;
        next.downloaded = onDisk;
        next.error = code == QLatin1String("update_canceled") ? QString() : code;
        setState(unavailable_code(code) ? without_updates(next) : next);
    }
}

QCoro::Task<bool> UpdatesController::install() {
    if (!api_ || state().phase != UpdatePhase::ready) co_return false;
    const auto life = lifetime();
    const auto api = api_;
    {
        UpdatesState next = state();
        next.phase = UpdatePhase::installing;
        next.error.clear();
        setState(next);
    }
    QString code;
    try {
        co_await api->install();
        // The phase stays installing, since the caller closes the app now; no state is touched, so
        // the controller's life is not tested.
        co_return true;
    } catch (...) {
        code = update_error_code(message_of(std::current_exception()));
    }
    if (life.expired()) co_return false;
    // After a failure the core is asked whether the installer is still ready. If not, the phase
    // follows the core's release; if so, or if this call fails too, the phase is ready again and
    // the user can retry.
    std::optional<api::UpdateStatusInfo> status;
    try {
        status = co_await api->status();
    } catch (...) {
        status.reset();
    }
    if (life.expired()) co_return false;
    UpdatesState next = state();
    if (status && !status->ready) {
        next.phase = status->release ? UpdatePhase::available : UpdatePhase::idle;
    } else {
        next.phase = UpdatePhase::ready;
    }
    next.error = code;
    setState(next);
    co_return false;
}

// The state is not changed here; when the pending core call ends with update_canceled, download()
// moves the phase back to available.
void UpdatesController::cancel() {
    if (!api_ || state().phase != UpdatePhase::downloading) return;
    try {
        api_->cancel();
    } catch (...) {
        qCDebug(kvUpdates).noquote() << "cancel: " + message_of(std::current_exception());
    }
}

QCoro::Task<void> UpdatesController::setPrefs(std::optional<QString> channel, std::optional<bool> autoDownload) {
    {
        // The wanted values show at once, before the core has stored them; its answer then
        // replaces them.
        UpdatesState next = state();
        if (channel) next.channel = *channel;
        if (autoDownload) next.autoDownload = *autoDownload;
        setState(next);
    }
    if (!api_ || !api_->enabled()) co_return;
    const auto life = lifetime();
    const auto api = api_;
    // The core takes both preferences together, so the one not given is sent as it stands:
    // setPrefs("beta", nullopt) with automatic download on sends "beta" and true.
    const QString wantedChannel = state().channel;
    const bool wantedAuto = state().autoDownload;
    try {
        const api::UpdatePrefsInfo stored = co_await api->setPrefs(wantedChannel, wantedAuto);
        if (life.expired()) co_return;
        UpdatesState next = state();
        next.channel = QString::fromStdString(stored.channel);
        next.autoDownload = stored.autoDownload;
        setState(next);
    } catch (...) {
        const QString code = update_error_code(message_of(std::current_exception()));
        if (life.expired()) co_return;
        UpdatesState next = state();
        next.error = code;
        setState(next);
    }
}

const state::NotifierProvider<UpdatesController> updatesProvider =
    state::NotifierProvider<UpdatesController>().named("updates");

QString local_app_dir(const std::function<QString(const char*)>& env) {
    auto get = env ? env : [](const char* name) { return qEnvironmentVariable(name); };
    QString base = get("LOCALAPPDATA");
    if (base.isEmpty()) {
        base = get("XDG_CACHE_HOME");
        // A relative XDG_CACHE_HOME is passed over like an empty one, and a relative HOME gives no
        // folder at all. With only HOME=/home/u set, the result is
        // /home/u/.cache/org.kestova.media.
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
            const QString home = get("HOME");
            if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
            base = home + QStringLiteral("/.cache");
        }
    }
    return QDir::cleanPath(base + QStringLiteral("/org.kestova.media"));
}

// The core has to be loaded before this runs: otherwise it returns without trying again later.
QCoro::Task<void> startUpdates(QString databasePath) {
    const QString folder = local_app_dir();
    if (folder.isEmpty() || !ui::CorvaLib::instance().initialized()) co_return;
    try {
        const std::string dir = folder.toStdString();
        const std::string db = databasePath.toStdString();
        co_await ui::CorvaLib::instance().api().updatesStart(dir, db);
    } catch (...) {
        qCDebug(kvUpdates).noquote() << "start: " + message_of(std::current_exception());
    }
}

}  // namespace kestova::updates
