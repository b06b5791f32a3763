// The view models of the alarm's two screens. They hold no state of their own: everything comes
// from alarmProvider (and, for the ringing screen, the play queue's current entry); every change
// goes through the controller.
//
// Texts: times by the skeleton "Hm" and dates by "MMMMEEEEd" in the interface's formatting locale
// (Malagasy formats as French); alarm_when() puts the first letter of the date in upper case.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "kestova/alarm/alarm_settings.hpp"
#include "kestova/state/container.hpp"

namespace kestova::alarm {

// "Tuesday, December 1 · 07:00" in the given formatting locale ("en", "fr").
QString alarm_when(const QDateTime& at, const QString& intlLocale);
// The weekday pill labels Monday..Sunday by the skeleton "E", every "." removed.
QStringList alarm_day_labels(const QString& intlLocale);

class AlarmScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(bool gradual READ gradual NOTIFY stateChanged)
    Q_PROPERTY(int hour READ hour NOTIFY stateChanged)
    Q_PROPERTY(int minute READ minute NOTIFY stateChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString source READ source NOTIFY stateChanged)
    Q_PROPERTY(QVariantList days READ days NOTIFY stateChanged)
    // The settings' row: the next ring's time, or "Off" when none is due.
    Q_PROPERTY(QString nextRingShort READ nextRingShort NOTIFY stateChanged)
    // The ringing screen: the present time and date (every 10 s), what is playing.
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)
    Q_PROPERTY(QString playingTitle READ playingTitle NOTIFY playingChanged)
    Q_PROPERTY(QString playingArtist READ playingArtist NOTIFY playingChanged)
public:
    explicit AlarmScreenModel(QObject* parent = nullptr);
    ~AlarmScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);

    bool enabled() const { return state_.settings.enabled; }
    bool gradual() const { return state_.settings.gradual; }
    int hour() const { return state_.settings.hour; }
    int minute() const { return state_.settings.minute; }
    QString timeText() const;
    QString statusText() const;
    QString source() const { return alarm_source_name(state_.settings.source); }
    QVariantList days() const;
    QString nextRingShort() const;
    QString clockText() const;
    QString dateText() const;
    QString playingTitle() const { return playingTitle_; }
    QString playingArtist() const { return playingArtist_; }

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setGradual(bool on);
    Q_INVOKABLE void toggleDay(int day);
    Q_INVOKABLE void setSource(const QString& name);
    // Picking a time switches the alarm on.
    Q_INVOKABLE void pickTime(int hour, int minute);
    Q_INVOKABLE void refreshPermission();
    // Ends the ringing; `done` follows.
    Q_INVOKABLE void stop();
    // Ends the ringing and rings again in 10 minutes; `snoozed` follows with the snack-bar text
    // (empty when nothing is scheduled).
    Q_INVOKABLE void snooze();
    // Leaves the ringing screen: back when there is a page below, else to "/listen".
    Q_INVOKABLE void leave();

signals:
    void containerChanged();
    void stateChanged();
    void clockChanged();
    void playingChanged();
    void stopped();
    void snoozed(const QString& text);

private:
    state::Container* effective() const;
    void attach();
    void save(AlarmSettings settings);

    state::Container* container_ = nullptr;
    bool complete_ = false;
    AlarmState state_;
    state::Subscription alarmWatch_;
    state::Subscription queueWatch_;
    QTimer clock_;
    QDateTime now_;
    QString playingTitle_, playingArtist_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::alarm
