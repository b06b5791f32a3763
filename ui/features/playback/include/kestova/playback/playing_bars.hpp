// What the live playing bars read: whether the sound is actually playing now (LivePlayback, for
// LivePlayingBars.qml).
//
// UI thread only. LivePlayback catches and logs every failure; without a container it reads false.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// Whether a snapshot is sound that plays: status playing and not buffering.
bool sounds_now(const PlaybackSnapshot& s);

class LivePlayback : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    explicit LivePlayback(QObject* parent = nullptr);
    ~LivePlayback() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    bool playing() const noexcept { return playing_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void playingChanged();

private:
    void subscribe();
    void read();
    QPointer<state::Container> container_;
    bool complete_ = false;
    bool playing_ = false;
    state::Subscription watch_;
};

}  // namespace kestova::playback
