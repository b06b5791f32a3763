// The browser-extension section of the settings: its core calls, its state and the section's view
// model.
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
// - ExtensionSettingsModel: what the section draws and its actions, read from the container of
//   the view it lives in. Its texts are the section's own; toasts are the view's to show.
//
// UI thread only. No slot lets an exception out.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::settings {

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

// The texts of the section's rows that follow the state.
QString connect_step_text(const l10n::L10n& texts, const ExtensionState& state);
QString test_step_text(const l10n::L10n& texts, const ExtensionState& state, const QString& time);
// The toast after connecting or disconnecting answered an error.
QString connect_failure_text(const l10n::L10n& texts, const QString& error);

class ExtensionSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool bridgePresent READ bridgePresent NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString extensionFolder READ extensionFolder NOTIFY changed)  // "" when absent
    Q_PROPERTY(QString connectText READ connectText NOTIFY changed)
    Q_PROPERTY(QString testText READ testText NOTIFY changed)
    Q_PROPERTY(bool testPassed READ testPassed NOTIFY changed)
public:
    explicit ExtensionSettingsModel(QObject* parent = nullptr);
    ~ExtensionSettingsModel() override;
    void classBegin() override {}
    void componentComplete() override;

    bool bridgePresent() const { return current().bridgePresent(); }
    bool connected() const { return current().connected(); }
    QString extensionFolder() const;
    QString connectText() const;
    QString testText() const;
    bool testPassed() const { return current().testedAt && current().testOk; }

    // The toast to show, or "" when the change was made.
    Q_INVOKABLE QString connect(bool enabled);
    // Runs the test; testEnded carries the toast unless this model is gone by then.
    Q_INVOKABLE void test();

signals:
    void changed();
    void testEnded(const QString& toast);

private:
    state::Container* container() const;
    ExtensionState current() const;
    std::vector<state::Subscription> subscriptions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kestova::settings
