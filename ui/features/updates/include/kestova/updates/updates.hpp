// The UI side of the application's self-update: when each core update call runs, the state the
// updates section shows, and the short error codes it shows them by.
//
// - startUpdates: configures the core's update engine once, right after the database opened;
//   without a local folder it does nothing; every failure is ignored.
// - UpdatesApi / updatesApiProvider: the core's update calls (CorvaUpdatesApi over the core client).
//   `enabled` is false while the core is not loaded; every other call then fails.
// - UpdatesController / updatesProvider: the flow's state machine over UpdatePhase (check,
//   download, install, cancel, preferences, restore after a restart). Nothing is stored on this
//   side: `restore` rebuilds the state from the core.
// - update_error_code: a failed call's message reduced to an error code or its detail.
//
// UI thread only. No coroutine lets an exception out: failures become the state's `error`.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/state/container.hpp"

namespace kestova::updates {

namespace api = kestova::api;

// The running version, as the core is told it.
using ui::kAppVersion;

class UpdatesApi {
public:
    virtual ~UpdatesApi() = default;
    virtual bool enabled() const = 0;
    virtual QCoro::Task<api::UpdateStatusInfo> status() = 0;
    virtual QCoro::Task<api::UpdatePrefsInfo> prefs() = 0;
    virtual QCoro::Task<api::UpdatePrefsInfo> setPrefs(QString channel, bool autoDownload) = 0;
    virtual QCoro::Task<std::optional<api::UpdateRelease>> check() = 0;
    virtual QCoro::Task<bool> autoAllowed() = 0;
    virtual QCoro::Task<api::UpdateRelease> download() = 0;
    virtual int64_t progress() = 0;
    virtual QCoro::Task<void> install() = 0;
    virtual void cancel() = 0;
};
extern const state::Provider<std::shared_ptr<UpdatesApi>> updatesApiProvider;

enum class UpdatePhase { idle, checking, available, downloading, ready, installing };

struct UpdatesState {
    UpdatePhase phase = UpdatePhase::idle;
    std::optional<api::UpdateRelease> release;
    QString error;  // "" for none; else an error code or a detail text
    bool checked = false;
    QString installed = QString::fromLatin1(kAppVersion);
    int64_t downloaded = 0;
    QString channel = QStringLiteral("stable");
    bool autoDownload = false;
    // The core was built without updates (no release key): nothing is checked or downloaded.
    bool unavailable = false;
    bool operator==(const UpdatesState&) const = default;
};

// An unsigned count as a signed one; past the signed range, the largest signed value.
int64_t to_signed(uint64_t value);

// "update_converting", "update_network", "update_canceled", "update_permission",
// "update_unavailable" when the message holds one (in that order); else what follows the first
// "update: "; else the whole message.
QString update_error_code(const QString& message);

class UpdatesController : public state::Notifier<UpdatesState> {
public:
    UpdatesState build(state::Ref ref) override;

    QCoro::Task<void> restore();
    // The newer release when the user should be told about it.
    QCoro::Task<std::optional<api::UpdateRelease>> check();
    QCoro::Task<void> download();
    // True when the installer was started (the caller then closes the app).
    QCoro::Task<bool> install();
    void cancel();
    QCoro::Task<void> setPrefs(std::optional<QString> channel, std::optional<bool> autoDownload);

private:
    std::shared_ptr<UpdatesApi> api_;
};
extern const state::NotifierProvider<UpdatesController> updatesProvider;

// The local folder: $LOCALAPPDATA when set and not empty, else $XDG_CACHE_HOME when absolute, else
// ~/.cache; empty when none of them is known. `env` reads a variable (tests pass their own).
QString local_app_dir(const std::function<QString(const char*)>& env = {});

// Configures the core's update engine for the database at `databasePath`.
QCoro::Task<void> startUpdates(QString databasePath);

}  // namespace kestova::updates
