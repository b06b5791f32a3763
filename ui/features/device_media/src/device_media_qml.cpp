/*
 * Decides what the music pages show while the app may lack access to the device's media. A QObject
 * used from QML mirrors the access state, the library's item count and the stored banner flag, and
 * passes them to gate_view, which picks a page or the banner. start() watches the providers and
 * reads their present values; each later value is stored and announced by changed(). Requests go
 * the other way, as logged coroutines on the controller, whose new state returns through the
 * watch.
 */
#include "kestova/device_media/device_media_qml.hpp"

#include <QtCore/QJsonValue>
#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

#include "kestova/playback/stores.hpp"
#include "kestova/shell/shell_services.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvDeviceMedia)

namespace kestova::device_media {

namespace {
// Runs a controller call from a view, logging its failure: nothing reaches the event loop.
void run_logged(QPointer<state::Container> c, QCoro::Task<void> (DeviceMediaController::*call)(), const char* what) {
    if (!c) return;
    // The lambda captures nothing on purpose: a coroutine copies its parameters into its frame,
    // while captures would die with this temporary closure at the first suspension. `what` stays a
    // bare pointer, so callers must pass string literals.
    [](QPointer<state::Container> c, QCoro::Task<void> (DeviceMediaController::*call)(), const char* what) -> QCoro::Task<void> {
        try {
            co_await (c->notifier(deviceMediaProvider).*call)();
        } catch (const std::exception& e) {
            qCWarning(kvDeviceMedia).noquote() << what << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvDeviceMedia).noquote() << what << "failed";
        }
    }(c, call, what);
}
}  // namespace

bool gated_location(const QString& location) {
    // The slash that ends the prefix keeps siblings out: /listen/music/albums matches,
    // /listen/musical does not.
    return location == QLatin1String("/listen") || location == QLatin1String("/listen/music") ||
           location.startsWith(QLatin1String("/listen/music/"));
}

DeviceMediaGateModel::DeviceMediaGateModel(QObject* parent) : QObject(parent) {}

// The banner read begun in start() can finish after this object is gone. It shares alive_ and
// looks at it before using `self`.
DeviceMediaGateModel::~DeviceMediaGateModel() {
    *alive_ = false;
    QObject::disconnect(lifecycle_);
}

state::Container* DeviceMediaGateModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void DeviceMediaGateModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    // Before componentComplete() the container is only stored, so the first start happens there
    // and not once per property.
    if (started_ && c) start(*c);
    emit changed();
}

void DeviceMediaGateModel::setActive(bool a) {
    if (a == active_) return;
    active_ = a;
    emit changed();
}

void DeviceMediaGateModel::componentComplete() {
    if (state::Container* c = effective()) start(*c);
    started_ = true;
}

void DeviceMediaGateModel::start(state::Container& c) {
    // Old watches go first, or a former container could still write into the fields reset below.
    // bannerHidden_ is kept: a closed banner stays closed across containers.
    watches_.clear();
    state_.reset();
    present_.reset();
    supported_ = c.read(deviceMediaSupportedProvider);
    const auto take_state = [this](const DeviceMediaValue& v) {
        // A value that comes with an error counts as no state at all.
        state_ = v.value() && !v.hasError() ? std::optional(*v.value()) : std::nullopt;
        emit changed();
    };
    watches_.push_back(c.watch(deviceMediaProvider, take_state, false));
    take_state(c.read(deviceMediaProvider));
    // Only a program with device media needs to know whether the library is empty.
    if (supported_) {
        const auto take_summary = [this](const state::AsyncValue<api::LibrarySummary>& v) {
            // An empty optional means "not known yet", which gate_view must tell apart from a
            // library of 0 items.
            present_ = v.value() ? std::optional(static_cast<int64_t>(v.value()->mediaCount)) : std::nullopt;
            emit changed();
        };
        watches_.push_back(c.watch(shell::libraryStatsProvider, take_summary, false));
        take_summary(c.read(shell::libraryStatsProvider));
    }
    // The stored "closed for good"; the banner can show during the first frames before it arrives.
    if (const std::shared_ptr<playback::SettingsStore> store = c.read(playback::settingsStoreProvider)) {
        [](std::shared_ptr<playback::SettingsStore> store, std::shared_ptr<bool> alive, DeviceMediaGateModel* self) -> QCoro::Task<void> {
            try {
                const QJsonValue hidden = co_await store->read(QString::fromLatin1(kDeviceMediaBannerHiddenKey));
                if (!*alive) co_return;
                // Only a JSON true hides the banner; a missing key or another type leaves it as it
                // is.
                if (hidden.isBool() && hidden.toBool()) {
                    self->bannerHidden_ = true;
                    emit self->changed();
                }
            } catch (const std::exception& e) {
                qCDebug(kvDeviceMedia).noquote() << "banner flag not read:" << e.what();
            }
        }(store, alive_, this);
    }
    // start() can run again for a new container; a second connection would recheck twice on each
    // return to the app.
    if (!lifecycle_) {
        lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) resumed();
        });
    }
    emit changed();
}

GateShown DeviceMediaGateModel::shown() const { return gate_view(active_, supported_, state_, present_, bannerHidden_); }

QString DeviceMediaGateModel::view() const {
    switch (shown().view) {
        case GateView::ask: return QStringLiteral("ask");
        case GateView::denied: return QStringLiteral("denied");
        case GateView::content: break;
    }
    return QStringLiteral("content");
}

bool DeviceMediaGateModel::asked() const { return state_ && state_->asked; }

void DeviceMediaGateModel::request() { run_logged(effective(), &DeviceMediaController::request, "device media request"); }

void DeviceMediaGateModel::openSettings() {
    run_logged(effective(), &DeviceMediaController::openSettings, "opening the system settings");
}

void DeviceMediaGateModel::resumed() {
    state::Container* c = effective();
    if (!c || !c->read(deviceMediaSupportedProvider)) return;
    run_logged(c, &DeviceMediaController::recheck, "device media recheck");
}

void DeviceMediaGateModel::closeBanner() {
    if (bannerHidden_) return;
    // The flag changes before the write, so the banner goes at once and a failed write costs only
    // the memory of it.
    bannerHidden_ = true;
    emit changed();
    state::Container* c = effective();
    const std::shared_ptr<playback::SettingsStore> store = c ? c->read(playback::settingsStoreProvider) : nullptr;
    if (!store) return;
    // This coroutine owns the store and never touches the model, so it needs no alive flag.
    [](std::shared_ptr<playback::SettingsStore> store) -> QCoro::Task<void> {
        try {
            co_await store->write(QString::fromLatin1(kDeviceMediaBannerHiddenKey), QJsonValue(true));
        } catch (const std::exception& e) {
            qCWarning(kvDeviceMedia).noquote() << "banner flag not written:" << e.what();
        }
    }(store);
}

}  // namespace kestova::device_media
