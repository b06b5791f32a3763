// The phone's own media: read access to its audio and video files, the listing of them handed to
// the library's indexer, and sharing or deleting one of its files through the system.
//
// Every request goes over the platform channel "org.kestova.media/device_media" (MethodChannel,
// one call by method name with values of the standard method encoding). The channel's other end
// belongs to the phone platform; a program whose platform registered no end for it (this desktop
// build) does not support device media: deviceMediaSupportedProvider is false, the controller's
// state is (no access, not asked) and nothing ever calls the channel.
//
// - DeviceAccess::fromMap: audio / video are granted exactly when the reply is a map whose "audio"
//   / "video" value is the text "granted"; any other reply grants nothing.
// - ChannelDeviceMediaApi: list, access, request, openSettings, share (no reply: false), remove
//   ("delete"; no reply: "failed"). A channel failure reaches the caller as an exception.
// - DeviceMediaController (deviceMediaProvider, kept for the life of the app): its state is an
//   AsyncValue<DeviceMediaState>: loading until the first build has read "deviceMediaAsked" and
//   the access; a failure there leaves it without a value. request() writes "deviceMediaAsked" =
//   true, asks the platform, sets (access, asked) and syncs when anything is granted; recheck()
//   (the app back in the foreground) asks the access again and syncs only when a grant is new or
//   changed; sync() lists the device's files and reconciles the library with exactly that list,
//   then refreshes the library views; its failures are only written to the debug log
//   ("phone media not indexed: …") and never change the state. request and recheck are not
//   serialised: each sets the state from its own reply.
// - gate_view: what the device-media gate shows instead of (or below) the content it wraps.
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

#include "kestova/state/container.hpp"

namespace kestova::library {
class Gate;
}

namespace kestova::device_media {

inline constexpr char kDeviceMediaChannel[] = "org.kestova.media/device_media";
inline constexpr char kDeviceMediaAskedKey[] = "deviceMediaAsked";
inline constexpr char kDeviceMediaBannerHiddenKey[] = "deviceMediaBannerHidden";

// The app's end of a platform channel. invoke answers the platform's reply (an invalid QVariant
// when it gave none) and fails with an exception when the call could not be made.
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    virtual QCoro::Task<QVariant> invoke(QString method, QVariant arguments) = 0;
};

// The platform side registers its end of a channel by name (null removes it); no end, no channel.
void set_platform_channel(const QString& name, std::shared_ptr<MethodChannel> channel);
std::shared_ptr<MethodChannel> platform_channel(const QString& name);

struct DeviceAccess {
    bool audio = false;
    bool video = false;
    bool any() const { return audio || video; }
    bool operator==(const DeviceAccess&) const = default;
    static DeviceAccess fromMap(const QVariant& reply);
};

struct DeviceMediaState {
    DeviceAccess access;
    bool asked = false;
    bool operator==(const DeviceMediaState&) const = default;
};

// The texts of a "list" reply's "paths" in their order; none when the reply is not a map or
// "paths" is not a list; entries that are not texts are dropped.
QStringList listed_paths(const QVariant& reply);

class DeviceMediaApi {
public:
    virtual ~DeviceMediaApi() = default;
    virtual QCoro::Task<std::pair<DeviceAccess, QStringList>> list() = 0;
    virtual QCoro::Task<DeviceAccess> access() = 0;
    virtual QCoro::Task<DeviceAccess> request() = 0;
    virtual QCoro::Task<void> openSettings() = 0;
    virtual QCoro::Task<bool> share(QString path, QString title) = 0;
    // The platform's "delete": "deleted", "canceled" (the user declined), any other text a failure.
    virtual QCoro::Task<QString> remove(QStringList paths) = 0;
};

class ChannelDeviceMediaApi final : public DeviceMediaApi {
public:
    explicit ChannelDeviceMediaApi(QString channel = QString::fromLatin1(kDeviceMediaChannel)) : channel_(std::move(channel)) {}
    QCoro::Task<std::pair<DeviceAccess, QStringList>> list() override;
    QCoro::Task<DeviceAccess> access() override;
    QCoro::Task<DeviceAccess> request() override;
    QCoro::Task<void> openSettings() override;
    QCoro::Task<bool> share(QString path, QString title) override;
    QCoro::Task<QString> remove(QStringList paths) override;

private:
    QCoro::Task<QVariant> call(QString method, QVariant arguments = {});
    QString channel_;
};

using DeviceMediaValue = state::AsyncValue<DeviceMediaState>;

class DeviceMediaController : public state::Notifier<DeviceMediaValue> {
public:
    DeviceMediaController();
    ~DeviceMediaController() override;
    DeviceMediaValue build(state::Ref ref) override;
    // Completes once the first build has its state (at once afterwards).
    QCoro::Task<void> built();
    QCoro::Task<void> request();
    QCoro::Task<void> recheck();
    QCoro::Task<void> sync();
    QCoro::Task<void> openSettings();

private:
    bool supported() const;
    std::shared_ptr<library::Gate> built_;
};

extern const state::Provider<std::shared_ptr<DeviceMediaApi>> deviceMediaApiProvider;
extern const state::Provider<bool> deviceMediaSupportedProvider;
extern const state::NotifierProvider<DeviceMediaController> deviceMediaProvider;

// Lets the library's indexing runs sync the device's media after their folder scans (once per
// program; nothing happens where device media is not supported).
void register_device_media_sync();

enum class GateView { content, ask, denied };
struct GateShown {
    GateView view = GateView::content;
    bool banner = false;
    bool operator==(const GateShown&) const = default;
};
// `state` and `presentItems` are none while they load.
GateShown gate_view(bool active, bool supported, const std::optional<DeviceMediaState>& state,
                    std::optional<int64_t> presentItems, bool bannerHidden);

}  // namespace kestova::device_media
