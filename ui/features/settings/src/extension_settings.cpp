/*
 * Puts the browser extension's state into words and lets QML connect and test it. The free
 * functions choose a text from an ExtensionState they are given; the model reads that state afresh
 * from the container for each text and keeps no copy. Once the component is complete it watches
 * the provider and emits changed() on each new state. Connecting answers at once with a text,
 * whereas a test answers later through testEnded().
 */
#include "kestova/settings/extension_settings.hpp"

#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

#include <exception>
#include <string>

#include "kestova/l10n/l10n_qml.hpp"

#include "guarded.hpp"

namespace kestova::settings {

using l10n::Text;

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString text_of(const l10n::L10n& texts, Text t) {
    const std::string_view s = texts.text(t);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The order matters: a working connection wins over the notice about another install, which is
// shown only when not connected.
QString connect_step_text(const l10n::L10n& texts, const ExtensionState& state) {
    if (state.connected()) return text_of(texts, Text::extensionConnected);
    if (state.status && state.status->otherInstall) return text_of(texts, Text::extensionOtherInstall);
    return text_of(texts, Text::extensionNotConnected);
}

// The time is appended as it is, and only once a test has been recorded; before that it is
// ignored.
QString test_step_text(const l10n::L10n& texts, const ExtensionState& state, const QString& time) {
    if (!state.testedAt) return text_of(texts, Text::extensionNotTested);
    return text_of(texts, state.testOk ? Text::extensionTestSucceeded : Text::extensionTestFailed) + time;
}

// Compares the whole error with kBridgeMissing, the same constant connect() uses when there is no
// container.
QString connect_failure_text(const l10n::L10n& texts, const QString& error) {
    return text_of(texts, error == QLatin1String(kBridgeMissing) ? Text::extensionNoBridge : Text::extensionChangeFailed);
}

// ---- the section's view model -------------------------------------------------------------------

namespace {

const l10n::L10n& current_texts() { return l10n::L10nQml::instance()->current(); }

void guarded(const char* what, const std::function<void()>& f) { run_guarded("extension settings", what, f); }

}  // namespace

ExtensionSettingsModel::ExtensionSettingsModel(QObject* parent) : QObject(parent) {}
ExtensionSettingsModel::~ExtensionSettingsModel() = default;

// Null when no QML engine owns this object, so callers check the result before use.
state::Container* ExtensionSettingsModel::container() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void ExtensionSettingsModel::componentComplete() {
    guarded("watching", [this] {
        state::Container* c = container();
        if (!c) return;
        // The callback holds a QPointer, which turns null when the model is destroyed, so a late
        // notification does nothing.
        QPointer<ExtensionSettingsModel> self(this);
        subscriptions_.push_back(c->watch(extensionProvider, [self](const ExtensionState&) {
            if (self) emit self->changed();
        }));
        // Bindings read before the watch began are told to read again.
        emit changed();
    });
}

// Without a container, or when the read throws, the result is a default ExtensionState.
ExtensionState ExtensionSettingsModel::current() const {
    ExtensionState out;
    guarded("reading", [&] {
        if (state::Container* c = container()) out = c->read(extensionProvider);
    });
    return out;
}

QString ExtensionSettingsModel::extensionFolder() const {
    const ExtensionState s = current();
    return s.status && s.status->extensionFolder ? QString::fromStdString(*s.status->extensionFolder) : QString();
}

QString ExtensionSettingsModel::connectText() const { return connect_step_text(current_texts(), current()); }

QString ExtensionSettingsModel::testText() const {
    const ExtensionState s = current();
    const QString time = s.testedAt ? l10n::L10nQml::instance()->formatDate(double(s.testedAt->toMSecsSinceEpoch()),
                                                                          QStringLiteral("Hm"))
                                    : QString();
    return test_step_text(current_texts(), s, time);
}

// Returns the text to show when setEnabled reports an error, and an empty string when it reports
// none. Inside this class the name hides QObject::connect, which must be written with its class
// name.
QString ExtensionSettingsModel::connect(bool enabled) {
    QString toast;
    guarded("connecting", [&] {
        state::Container* c = container();
        const auto error = c ? c->notifier(extensionProvider).setEnabled(enabled)
                             : std::optional<QString>(QString::fromLatin1(kBridgeMissing));
        if (error) toast = connect_failure_text(current_texts(), *error);
    });
    return toast;
}

void ExtensionSettingsModel::test() {
    state::Container* c = container();
    if (!c) return;
    guarded("testing", [&] {
        // The controller's test starts here and records its result even when the section is gone.
        QCoro::Task<bool> running = c->notifier(extensionProvider).test();
        // The lambda captures nothing: its parameters are copied into the coroutine frame and stay
        // valid after the lambda itself is gone.
        [](QCoro::Task<bool> running, std::weak_ptr<int> alive, QPointer<ExtensionSettingsModel> self) -> QCoro::Task<void> {
            // Stays false when the test throws, so an exception ends in the same "no answer" text
            // as a failed test.
            bool ok = false;
            try {
                ok = co_await std::move(running);
            } catch (...) {
                qWarning("extension settings: test failed: %s", qPrintable(state::error_text(std::current_exception())));
            }
            // The model may have been destroyed during the wait, so this check must come before
            // self is used.
            if (alive.expired() || !self) co_return;
            emit self->testEnded(text_of(current_texts(), ok ? Text::extensionWorks : Text::extensionNoAnswer));
        }(std::move(running), alive_, QPointer<ExtensionSettingsModel>(this));
    });
}

}  // namespace kestova::settings
