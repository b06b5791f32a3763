// DeviceMediaGateModel: the state of the device-media gate of the phone frame (QML module
// Kestova.DeviceMedia). It watches whether device media is supported, the controller's state and
// (where supported) the library summary, and answers what the gate shows: `view` "content",
// "ask" or "denied", and `banner` below the content (see gate_view). It reads
// "deviceMediaBannerHidden" once when it starts; closeBanner() hides the banner at once and
// stores the flag without waiting. Each time the application comes back to the foreground it
// rechecks the access. Its invokables catch and log every failure. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/device_media/device_media.hpp"
#include "kestova/state/container.hpp"

namespace kestova::device_media {

// Whether the phone frame gates `location`: "/listen" and every location under "/listen/music".
bool gated_location(const QString& location);

class DeviceMediaGateModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool banner READ banner NOTIFY changed)
    Q_PROPERTY(bool asked READ asked NOTIFY changed)

public:
    explicit DeviceMediaGateModel(QObject* parent = nullptr);
    ~DeviceMediaGateModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool active() const { return active_; }
    void setActive(bool a);
    QString view() const;
    bool banner() const { return shown().banner; }
    bool asked() const;

    Q_INVOKABLE bool gates(const QString& location) const { return gated_location(location); }
    Q_INVOKABLE void request();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void closeBanner();
    // The application came back to the foreground (the lifecycle listener calls it).
    Q_INVOKABLE void resumed();

signals:
    void changed();

private:
    state::Container* effective() const;
    GateShown shown() const;
    void start(state::Container& c);

    QPointer<state::Container> container_;
    bool active_ = false;
    bool started_ = false;
    bool supported_ = false;
    std::optional<DeviceMediaState> state_;
    std::optional<int64_t> present_;
    bool bannerHidden_ = false;
    std::vector<state::Subscription> watches_;
    QMetaObject::Connection lifecycle_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::device_media
