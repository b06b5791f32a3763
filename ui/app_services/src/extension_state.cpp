/*
 * Connects the interface to the core's browser-extension calls and keeps their last result as
 * observable state. extensionApiProvider supplies the API, ExtensionController::build() takes it
 * together with the data folder and reads the first status, and setEnabled() and test() then
 * replace the state. The connected flag is derived from that state. Failures of the core end in
 * the controller, as a log line or a returned text, and do not reach the views as exceptions.
 */
#include "kestova/app_services/extension_state.hpp"

#include <QtCore/QLoggingCategory>

#include <exception>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"

Q_LOGGING_CATEGORY(kvExtensionState, "kestova.extension")

namespace kestova::app {

namespace {

// A CoreError gives the core's own message; any other exception gives its what() text.
QString error_of(const std::exception& e) {
    if (const auto* core = dynamic_cast<const ui::CoreError*>(&e)) return QString::fromStdString(core->message());
    return QString::fromUtf8(e.what());
}

class CorvaExtensionApi final : public ExtensionApi {
public:
    api::ExtensionStatus status(const QString& dataDir) override {
        return ui::CorvaLib::instance().api().extensionStatus(dataDir.toStdString());
    }
    api::ExtensionStatus setEnabled(const QString& dataDir, bool enabled) override {
        return ui::CorvaLib::instance().api().extensionSetEnabled(dataDir.toStdString(), enabled);
    }
    QCoro::Task<bool> test(QString dataDir) override {
        // The converted path is a local of the coroutine, so it stays valid for the whole wait.
        const std::string dir = dataDir.toStdString();
        co_return co_await ui::CorvaLib::instance().api().extensionTest(dir);
    }
};

}  // namespace

const state::Provider<std::shared_ptr<ExtensionApi>> extensionApiProvider =
    state::Provider<std::shared_ptr<ExtensionApi>>([](state::Ref) -> std::shared_ptr<ExtensionApi> {
        if (!ui::CorvaLib::instance().initialized()) return nullptr;
        return std::make_shared<CorvaExtensionApi>();
    }).named("extensionApi");

ExtensionState ExtensionController::build(state::Ref ref) {
    // Both values are watched, so a new API or data folder runs build() again and replaces the
    // members that setEnabled() and test() use.
    api_ = ref.watch(extensionApiProvider);
    dataDir_ = ref.watch(dataDirProvider);
    if (!api_ || dataDir_.isEmpty()) return {};
    try {
        return ExtensionState{api_->status(dataDir_), std::nullopt, false};
    } catch (const std::exception& e) {
        qCDebug(kvExtensionState).noquote() << "extension status: " + error_of(e);
        return {};
    }
}

std::optional<QString> ExtensionController::setEnabled(bool enabled) {
    if (!api_ || dataDir_.isEmpty()) return QString::fromLatin1(kBridgeMissing);
    try {
        setState(ExtensionState{api_->setEnabled(dataDir_, enabled), std::nullopt, false});
        return std::nullopt;
    } catch (const std::exception& e) {
        const QString error = error_of(e);
        // The failed call may have left the registration changed, so the status is read again. If
        // that fails too, the state becomes empty, and the first error is still the one returned.
        ExtensionState again;
        try {
            again.status = api_->status(dataDir_);
        } catch (const std::exception& second) {
            qCDebug(kvExtensionState).noquote() << "extension status: " + error_of(second);
        }
        setState(again);
        // A longer text that contains the code is reduced to it, so callers can compare with
        // kBridgeMissing exactly.
        return error.contains(QLatin1String(kBridgeMissing)) ? QString::fromLatin1(kBridgeMissing) : error;
    }
}

QCoro::Task<bool> ExtensionController::test() {
    if (!api_ || dataDir_.isEmpty()) co_return false;
    // Taken before the wait: the controller may be gone when the test ends, and the copies of the
    // API and folder keep the call independent of its members.
    const auto life = lifetime();
    const auto api = api_;
    const QString dir = dataDir_;
    bool ok = false;
    try {
        ok = co_await api->test(dir);
    } catch (const std::exception& e) {
        qCDebug(kvExtensionState).noquote() << "extension test: " + error_of(e);
    }
    if (life.expired()) co_return ok;
    // The state is read after the wait, so a status set while the test ran is kept.
    ExtensionState next = state();
    next.testedAt = QDateTime::currentDateTime();
    next.testOk = ok;
    setState(next);
    co_return ok;
}

const state::NotifierProvider<ExtensionController> extensionProvider =
    state::NotifierProvider<ExtensionController>().named("extension");

const state::Provider<bool> extensionConnectedProvider =
    state::Provider<bool>([](state::Ref ref) { return ref.watch(extensionProvider).connected(); })
        .named("extensionConnected");

}  // namespace kestova::app
