// The browser-extension section of the settings: its texts and the section's view model, over the
// app's extension state (kestova/app_services/extension_state.hpp).
//
// - ExtensionSettingsModel: what the section draws and its actions, read from the container of
//   the view it lives in. Its texts are the section's own; toasts are the view's to show.
//
// UI thread only. No slot lets an exception out.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

#include "kestova/app_services/extension_state.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::settings {

using app::ExtensionApi;
using app::extensionApiProvider;
using app::ExtensionState;
using app::kBridgeMissing;
using app::ExtensionController;
using app::extensionProvider;
using app::extensionConnectedProvider;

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
