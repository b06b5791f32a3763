// The desktop listen home's view models.
//
// ListenHomeModel: the layout by window width (home_layout), and, in the wide layout only, the
// home data (homeProvider): its state, the resume cards and the automatic lists as plain maps,
// and the welcome redirect. The redirect (sends_to_welcome) is checked whenever the home, the
// onboarding state, the launch flag or the queue's current entry changes; when it holds, the model
// goes to "/welcome" on the next turn of the event loop, only while its host is still shown and
// the route is still the home's, and at most once. In the narrow layout it reads nothing.
//
// NowPanelModel: the queue's current entry and its first three upcoming entries, the favourite
// heart of the current library entry, and the panel's navigation.
//
// LyricPeekModel: the now panel's two lines of the current entry's lyrics (lyric_peek) at the
// playback position. It shows nothing while the lyrics of the current entry are not known (no
// entry, loading, an error, or an answer computed for another entry) or when there are none. It
// follows the lyrics, the queue and the engine's snapshots, and announces `lineChanged` only when
// the line index or the lyrics change, so a position update that keeps the line costs nothing in
// the view.
//
// Both take the container set, else the one attached to their QML engine. UI thread only; every
// action catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <chrono>
#include <optional>

#include "kestova/home/home_data.hpp"
#include "kestova/playback/lyrics_model.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::home {

// What the lyric peek shows at `position`: nothing without lyrics; otherwise the line at
// i = Lyrics::indexAt(position), or "…" before the first line (i = -1), and below it the line
// i + 1 when there is one (before the first line, the first line).
struct LyricPeek {
    bool shown = false;
    int index = -1;
    QString line;
    QString next;  // empty when no line follows
    bool operator==(const LyricPeek&) const = default;
};
LyricPeek lyric_peek(const playback::Lyrics* lyrics, std::chrono::milliseconds position);

class ListenHomeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(bool nowPanel READ nowPanel NOTIFY layoutChanged)
    Q_PROPERTY(double nowPanelWidth READ nowPanelWidth CONSTANT)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantList resume READ resume NOTIFY changed)
    Q_PROPERTY(QVariantList lists READ lists NOTIFY changed)

public:
    explicit ListenHomeModel(QObject* parent = nullptr);
    ~ListenHomeModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    double windowWidth() const { return width_; }
    void setWindowWidth(double w);
    bool narrow() const;
    bool wide() const;
    bool nowPanel() const;
    double nowPanelWidth() const;
    bool hasData() const { return data_.has_value(); }
    QString error() const { return error_; }
    bool empty() const { return data_ && data_->empty; }
    QVariantList resume() const;
    QVariantList lists() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void resumeAt(int index);
    Q_INVOKABLE void openAlbum(int index);
    Q_INVOKABLE void playList(int index);
    Q_INVOKABLE void go(const QString& location);

    // Tests: whether the redirect was sent.
    bool redirected() const { return redirected_; }

signals:
    void changed();
    void layoutChanged();

private:
    void follow(bool on);
    void check();
    bool shown() const;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    double width_ = 0;
    bool complete_ = false;
    bool following_ = false;
    bool redirected_ = false;
    bool scheduled_ = false;
    std::optional<HomeData> data_;
    QString error_;
    std::vector<state::Subscription> watches_;
};

class NowPanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY changed)
    Q_PROPERTY(QVariantMap entry READ entry NOTIFY changed)
    Q_PROPERTY(QVariantList upcoming READ upcoming NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    explicit NowPanelModel(QObject* parent = nullptr);
    ~NowPanelModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool hasEntry() const { return !entry_.isEmpty(); }
    QVariantMap entry() const { return entry_; }
    QVariantList upcoming() const { return upcoming_; }
    bool playing() const { return playing_; }

    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void playUpcoming(int index);
    Q_INVOKABLE void go(const QString& location);

signals:
    void changed();
    void playingChanged();

private:
    void take(const playback::QueueState& s);

    QPointer<state::Container> container_;
    QVariantMap entry_;
    QVariantList upcoming_;
    std::optional<int64_t> libraryId_;
    bool favorite_ = false;
    bool playing_ = false;
    state::Subscription queueWatch_;
    state::Subscription playbackWatch_;
};

class LyricPeekModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY lineChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY lineChanged)
    Q_PROPERTY(int index READ index NOTIFY lineChanged)
    Q_PROPERTY(QString line READ line NOTIFY lineChanged)
    Q_PROPERTY(QString next READ next NOTIFY lineChanged)

public:
    explicit LyricPeekModel(QObject* parent = nullptr);
    ~LyricPeekModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool shown() const { return peek_.shown; }
    int index() const { return peek_.index; }
    QString line() const { return peek_.line; }
    QString next() const { return peek_.next; }

signals:
    void lineChanged();

private:
    void readLyrics();
    void readPosition();
    void show();

    QPointer<state::Container> container_;
    playback::LyricsRef lyrics_;
    std::chrono::milliseconds position_{0};
    LyricPeek peek_;
    state::Subscription lyricsWatch_, queueWatch_, positionWatch_;
};

}  // namespace kestova::home
