// The "Online listening" settings group's view model: nothing until the online settings are
// loaded, then the automatic obtain, Wi-Fi only (shown off the desktop shell, enabled while the
// automatic obtain is on), online lyrics and the Get format ("ask" followed by the core's offers;
// a saved format that no offer has shows as "ask"). Each change saves a copy of the settings with
// its one field changed. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "kestova/state/container.hpp"

namespace kestova::online {

class OnlineSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool autoObtain READ autoObtain NOTIFY changed)
    Q_PROPERTY(bool wifiOnly READ wifiOnly NOTIFY changed)
    Q_PROPERTY(bool wifiShown READ wifiShown NOTIFY changed)
    Q_PROPERTY(bool onlineLyrics READ onlineLyrics NOTIFY changed)
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(QVariantList formatChoices READ formatChoices NOTIFY changed)  // [{value, text}]

public:
    explicit OnlineSettingsModel(QObject* parent = nullptr);
    ~OnlineSettingsModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool loaded() const;
    bool autoObtain() const;
    bool wifiOnly() const;
    bool wifiShown() const;
    bool onlineLyrics() const;
    QString format() const;
    QVariantList formatChoices() const;

    // field: "autoObtain", "wifiOnly", "onlineLyrics" (bool) or "format" (an offer id or "ask").
    Q_INVOKABLE void set(const QString& field, const QVariant& value);

signals:
    void changed();

private:
    state::Container* effective() const;
    void watch();
    QPointer<state::Container> container_;
    bool complete_ = false;
    state::Subscription settings_;
};

}  // namespace kestova::online
