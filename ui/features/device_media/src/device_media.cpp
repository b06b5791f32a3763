/*
 * Connects the phone's media to the library: a registry of platform channels, an api that turns
 * calls and replies into typed values, a controller holding access and asked, and the rule for
 * what the gate shows. Everything hangs on whether a channel is registered under the media name;
 * without one the controller settles at once and does not call the api. Otherwise its build reads
 * the stored flag and the access in the background, and request() waits for that build before it
 * asks. A grant leads to sync(), which passes the listed paths to the indexer. Coroutines may
 * outlive the controller, so its lifetime is checked before its state is set after a wait.
 */
#include "kestova/device_media/device_media.hpp"

#include <QtCore/QJsonValue>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <map>
#include <stdexcept>

#include "kestova/library/folders.hpp"
#include "kestova/playback/stores.hpp"

Q_LOGGING_CATEGORY(kvDeviceMedia, "kestova.device_media")

namespace kestova::device_media {

namespace {
// The map is created on first use and deliberately not deleted, so it is usable during static
// initialisation and still there while other static objects are destroyed at exit.
std::map<QString, std::shared_ptr<MethodChannel>>& channels() {
    static auto* all = new std::map<QString, std::shared_ptr<MethodChannel>>();
    return *all;
}

// Only the text "granted" counts. A missing key, another text or a boolean true is no grant.
bool granted(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("granted");
}

bool is_map(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }
}  // namespace

// Registering a name again replaces its channel, and removing an unknown name does nothing.
void set_platform_channel(const QString& name, std::shared_ptr<MethodChannel> channel) {
    if (channel) {
        channels()[name] = std::move(channel);
    } else {
        channels().erase(name);
    }
}

// The caller shares ownership, so a channel removed during a call lives until that call lets go of
// it. The lookup uses find because operator[] would add an empty entry for an unknown name.
std::shared_ptr<MethodChannel> platform_channel(const QString& name) {
    const auto it = channels().find(name);
    return it == channels().end() ? nullptr : it->second;
}

DeviceAccess DeviceAccess::fromMap(const QVariant& reply) {
    if (!is_map(reply)) return {};
    const QVariantMap map = reply.toMap();
    return {granted(map, QStringLiteral("audio")), granted(map, QStringLiteral("video"))};
}

QStringList listed_paths(const QVariant& reply) {
    if (!is_map(reply)) return {};
    const QVariant paths = reply.toMap().value(QStringLiteral("paths"));
    // The type must be a QVariantList exactly; a QStringList stored in the variant has another
    // type id and gives no paths.
    if (paths.typeId() != QMetaType::QVariantList) return {};
    QStringList out;
    for (const QVariant& p : paths.toList())
        if (p.typeId() == QMetaType::QString) out.push_back(p.toString());
    return out;
}

// ----------------------------------------------------------------------------- the channel api

QCoro::Task<QVariant> ChannelDeviceMediaApi::call(QString method, QVariant arguments) {
    // The channel is looked up anew for each call, and the local pointer keeps it alive across the
    // wait.
    const std::shared_ptr<MethodChannel> channel = platform_channel(channel_);
    // Thrown inside a coroutine, this reaches the caller at its co_await, like a failure of the
    // call itself.
    if (!channel) throw std::runtime_error("no platform side for the channel " + channel_.toStdString());
    co_return co_await channel->invoke(std::move(method), std::move(arguments));
}

QCoro::Task<std::pair<DeviceAccess, QStringList>> ChannelDeviceMediaApi::list() {
    const QVariant reply = co_await call(QStringLiteral("list"));
    // Access and paths come from the same reply, so sync() can tell an empty device from a refused
    // one.
    co_return std::pair<DeviceAccess, QStringList>(DeviceAccess::fromMap(reply), listed_paths(reply));
}

QCoro::Task<DeviceAccess> ChannelDeviceMediaApi::access() {
    co_return DeviceAccess::fromMap(co_await call(QStringLiteral("access")));
}

QCoro::Task<DeviceAccess> ChannelDeviceMediaApi::request() {
    co_return DeviceAccess::fromMap(co_await call(QStringLiteral("request")));
}

QCoro::Task<void> ChannelDeviceMediaApi::openSettings() { (void)co_await call(QStringLiteral("openSettings")); }

QCoro::Task<bool> ChannelDeviceMediaApi::share(QString path, QString title) {
    const QVariantMap arguments{{QStringLiteral("path"), path}, {QStringLiteral("title"), title}};
    const QVariant reply = co_await call(QStringLiteral("share"), arguments);
    // Any reply but a boolean true means not shared; a text "true" does not count either.
    co_return reply.typeId() == QMetaType::Bool && reply.toBool();
}

QCoro::Task<QString> ChannelDeviceMediaApi::remove(QStringList paths) {
    const QVariantMap arguments{{QStringLiteral("paths"), QVariant(paths)}};
    const QVariant reply = co_await call(QStringLiteral("delete"), arguments);
    co_return reply.typeId() == QMetaType::QString ? reply.toString() : QStringLiteral("failed");
}

// ------------------------------------------------------------------------------ the controller

DeviceMediaController::DeviceMediaController() = default;
DeviceMediaController::~DeviceMediaController() = default;

bool DeviceMediaController::supported() const { return ref().read(deviceMediaSupportedProvider); }

// Returns the loading value at once while the task below reads the real one and sets it later.
DeviceMediaValue DeviceMediaController::build(state::Ref ref) {
    // Each build gets a gate of its own, which both releases the waiters in built() and identifies
    // the build.
    auto gate = std::make_shared<library::Gate>();
    built_ = gate;
    if (!ref.read(deviceMediaSupportedProvider)) {
        // Nothing will be read here, so the gate must be opened now or built() would wait for
        // ever.
        gate->open();
        return DeviceMediaValue::data(DeviceMediaState{});
    }
    const std::shared_ptr<DeviceMediaApi> api = ref.read(deviceMediaApiProvider);
    const std::shared_ptr<playback::SettingsStore> store = ref.read(playback::settingsStoreProvider);
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    [](DeviceMediaController* self, std::weak_ptr<const void> alive, std::shared_ptr<library::Gate> gate,
       std::shared_ptr<DeviceMediaApi> api, std::shared_ptr<playback::SettingsStore> store) -> QCoro::Task<void> {
        DeviceMediaValue next;
        try {
            if (!store) throw std::runtime_error("no settings store");
            // A missing flag or one that is not a boolean counts as not asked.
            const QJsonValue asked = co_await store->read(QString::fromLatin1(kDeviceMediaAskedKey));
            const DeviceAccess access = co_await api->access();
            next = DeviceMediaValue::data(DeviceMediaState{access, asked.isBool() && asked.toBool()});
        } catch (...) {
            qCDebug(kvDeviceMedia) << "device media state not read:" << state::error_text(std::current_exception());
            next = DeviceMediaValue::failure(std::current_exception());
        }
        // The lifetime is tested first because self may already be destroyed. The gate comparison
        // then drops the result of an older build, which must not overwrite that of a newer one.
        if (!alive.expired() && self->built_ == gate) self->setState(std::move(next));
        // Opened after the state is set and also after a failure, so whoever waits in built()
        // continues either way and finds the outcome in place.
        gate->open();
    }(this, lifetime(), gate, api, store);
    return DeviceMediaValue{};
}

QCoro::Task<void> DeviceMediaController::built() {
    // A copy, so that a rebuild during the wait cannot replace the gate being waited on. Before
    // the first build there is none and the call returns at once.
    std::shared_ptr<library::Gate> gate = built_;
    if (!gate) co_return;
    library::Gate::Awaiter wait{gate};
    try {
        co_await wait;
    } catch (...) {
    }
}

QCoro::Task<void> DeviceMediaController::request() {
    const std::weak_ptr<const void> alive = lifetime();
    // Without this wait the first build could finish later and overwrite the user's answer with
    // the access it had read before.
    co_await built();
    if (alive.expired()) co_return;
    // Store and api are held in locals, so the two waits below need nothing from the controller,
    // which may be gone by then.
    const std::shared_ptr<playback::SettingsStore> store = ref().read(playback::settingsStoreProvider);
    const std::shared_ptr<DeviceMediaApi> api = ref().read(deviceMediaApiProvider);
    if (!store) throw std::runtime_error("no settings store");
    // Written before the platform is asked, so the flag holds even if the app ends while the
    // question is open. If writing fails, the exception leaves here and nothing is asked.
    co_await store->write(QString::fromLatin1(kDeviceMediaAskedKey), QJsonValue(true));
    const DeviceAccess access = co_await api->request();
    if (alive.expired()) co_return;
    setState(DeviceMediaValue::data(DeviceMediaState{access, true}));
    if (access.any()) co_await sync();
}

QCoro::Task<void> DeviceMediaController::recheck() {
    const std::weak_ptr<const void> alive = lifetime();
    if (!supported()) co_return;
    const DeviceMediaState* current = state().value();
    // The pointer leads into the current state, which may be replaced during the wait, so the
    // value is copied first.
    const std::optional<DeviceMediaState> remembered = current ? std::optional(*current) : std::nullopt;
    const std::shared_ptr<DeviceMediaApi> api = ref().read(deviceMediaApiProvider);
    const DeviceAccess access = co_await api->access();
    if (alive.expired()) co_return;
    // Going from video alone to audio and video syncs below, the same grant again does not, and
    // losing both only changes the state. If the access call fails, this line is not reached and
    // the old state stays.
    setState(DeviceMediaValue::data(DeviceMediaState{access, remembered ? remembered->asked : false}));
    // An unchanged grant was synced when it was first seen.
    if (access.any() && (!remembered || remembered->access != access)) co_await sync();
}

QCoro::Task<void> DeviceMediaController::sync() {
    const std::weak_ptr<const void> alive = lifetime();
    if (!supported()) co_return;
    // After the waits the container is reached through this pointer, which turns null when the
    // container is destroyed, and no longer through the controller.
    QPointer<state::Container> container(&ref().container());
    try {
        const std::shared_ptr<DeviceMediaApi> api = ref().read(deviceMediaApiProvider);
        const std::pair<DeviceAccess, QStringList> listed = co_await api->list();
        // Without any access the list says nothing about the device, and reconciling the library
        // with it would treat the phone's files as gone.
        if (!listed.first.any() || !container) co_return;
        const std::shared_ptr<library::IndexerApi> indexer = container->read(library::indexerApiProvider);
        (void)co_await indexer->syncListed(listed.second);
        // Checked again because the container may have been destroyed while the indexer worked.
        if (container) library::refreshLibrary(*container);
    } catch (const std::exception& e) {
        qCDebug(kvDeviceMedia).noquote() << "phone media not indexed:" << e.what();
    } catch (...) {
        qCDebug(kvDeviceMedia) << "phone media not indexed: unknown error";
    }
}

// Nothing is caught here, so a failed call reaches the caller, unlike in sync().
QCoro::Task<void> DeviceMediaController::openSettings() {
    const std::shared_ptr<DeviceMediaApi> api = ref().read(deviceMediaApiProvider);
    co_await api->openSettings();
}

const state::Provider<std::shared_ptr<DeviceMediaApi>> deviceMediaApiProvider =
    state::Provider<std::shared_ptr<DeviceMediaApi>>([](state::Ref) -> std::shared_ptr<DeviceMediaApi> {
        return std::make_shared<ChannelDeviceMediaApi>();
    }).named("deviceMediaApi");

// Supported exactly where the platform registered its end of the channel; this desktop program
// registers none.
const state::Provider<bool> deviceMediaSupportedProvider =
    state::Provider<bool>([](state::Ref) {
        // Only the presence of a channel is tested; the platform is not called.
        return platform_channel(QString::fromLatin1(kDeviceMediaChannel)) != nullptr;
    }).named("deviceMediaSupported");

const state::NotifierProvider<DeviceMediaController> deviceMediaProvider =
    state::NotifierProvider<DeviceMediaController>().named("deviceMedia");

void register_device_media_sync() {
    library::set_device_media_sync([](state::Container& c) -> QCoro::Task<void> {
        // Tested before the notifier is fetched, so an unsupported platform does not create the
        // controller just for this.
        if (!c.read(deviceMediaSupportedProvider)) co_return;
        co_await c.notifier(deviceMediaProvider).sync();
    });
}

// ------------------------------------------------------------------------------------ the gate

GateShown gate_view(bool active, bool supported, const std::optional<DeviceMediaState>& state,
                    std::optional<int64_t> presentItems, bool bannerHidden) {
    // While the state or the item count still loads, the plain content is shown, so the question
    // does not flash up before the answer is known.
    if (!active || !supported || !state || !presentItems) return {};
    // The full page replaces the content only when there is no access and the library is empty.
    // With no access but 12 items present the content stays and the banner appears below it,
    // unless it was hidden.
    if (!state->access.any() && *presentItems == 0) return {state->asked ? GateView::denied : GateView::ask, false};
    // Video access alone leaves the music hidden: the banner stays.
    return {GateView::content, !state->access.audio && !bannerHidden};
}

}  // namespace kestova::device_media
