// The browser extension's registration as the app knows it: the core's three calls, the last
// status read or returned, and whether a browser is connected. The settings section draws and
// changes it; the Get home shows whether it is connected.
//
// - ExtensionApi: the three registration calls of the core; status and enabling are synchronous
//   (they block the UI loop for the short file work), the test is not. Failures reach the caller
//   unchanged (ui::CoreError with the core's text).
// - extensionApiProvider: the ExtensionApi over the core client once it is loaded, else none.
// - extensionProvider / ExtensionController: the last status read or returned and the last test.
//   build() reads the status for the data folder (empty state without data folder or core, or when
//   the read fails, which is logged); setEnabled() replaces the status and forgets the test;
//   test() records when it ended and its result. Nothing polls the registration.
// - extensionConnectedProvider: whether Chrome or Edge is connected to this installation.
//
// UI thread only.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::app {

class ExtensionApi {
public:
    virtual ~ExtensionApi() = default;
    virtual api::ExtensionStatus status(const QString& dataDir) = 0;
    virtual api::ExtensionStatus setEnabled(const QString& dataDir, bool enabled) = 0;
    virtual QCoro::Task<bool> test(QString dataDir) = 0;
};
extern const state::Provider<std::shared_ptr<ExtensionApi>> extensionApiProvider;

struct ExtensionState {
    std::optional<api::ExtensionStatus> status;
    std::optional<QDateTime> testedAt;
    bool testOk = false;

    bool connected() const { return status && (status->chrome || status->edge); }
    bool bridgePresent() const { return status && status->bridgeFound; }
    bool operator==(const ExtensionState&) const = default;
};

inline constexpr const char* kBridgeMissing = "bridge_missing";

class ExtensionController : public state::Notifier<ExtensionState> {
public:
    ExtensionState build(state::Ref ref) override;
    // None on success; "bridge_missing", or the core's error text after reading the status again.
    std::optional<QString> setEnabled(bool enabled);
    // The test's result; false at once without data folder or core.
    QCoro::Task<bool> test();

private:
    QString dataDir_;
    std::shared_ptr<ExtensionApi> api_;
};
extern const state::NotifierProvider<ExtensionController> extensionProvider;
extern const state::Provider<bool> extensionConnectedProvider;

}  // namespace kestova::app
