// The music home page's view model and the play actions the home pages share.
//
// play_items keeps the items that are not missing (nothing when none is left), sets the queue's
// shuffle flag to `shuffle` (toggling it when it differs), and plays them from `start` (clamped).
// enqueue_items appends the items that are not missing at the end of the queue's order (playing
// them when nothing is current). play_group plays the tracks of an album or artist (at most 500).
// open_group opens the album or artist page ("go" in the desktop shell, else "push"); open_mix
// pushes "/listen/mix" with the kind's name.
//
// MusicHomeModel watches phoneHomeProvider in the container set (else the one attached to its QML
// engine) and hands the page its items (page_items) and each section's values as plain maps; the
// last snapshot stays while a reload runs or after a reload failed. Its actions catch and log
// their failures; no exception reaches the event loop. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/home/music_home_rules.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/state/container.hpp"

namespace kestova::home {

QCoro::Task<void> play_items(state::Container& container, std::vector<api::LibraryItem> items, bool shuffle = false,
                             int start = 0);
QCoro::Task<void> enqueue_items(state::Container& container, std::vector<api::LibraryItem> items);
QCoro::Task<void> play_group(state::Container& container, QString kind, QString name, bool shuffle, int start);
void open_group(state::Container& container, const QString& kind, const QString& name);
void open_mix(state::Container& container, MixKind kind);

// A colour seed for a placeholder from a name (stable across runs), within QML's int range.
int name_seed(const QString& name);
int id_seed(int64_t id);

// The container set, else the one attached to the object's QML engine.
state::Container* container_of(const QObject* object, state::Container* set);
// Runs a task and logs its failure under `what`.
void run_logged(QCoro::Task<void> task, const char* what);

// The music home's tile colours for the current theme: `tile` (tile_color of the theme's tokens)
// and `tileRaised` (the tile blended 8 % toward the primary text colour).
class HomeStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor tile READ tile NOTIFY changed)
    Q_PROPERTY(QColor tileRaised READ tileRaised NOTIFY changed)

public:
    explicit HomeStyle(QObject* parent = nullptr);
    QColor tile() const;
    QColor tileRaised() const;
    Q_INVOKABLE QColor blend(const QColor& from, const QColor& to, double f) const;

signals:
    void changed();
};

class MusicHomeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(int leadingCount READ leadingCount WRITE setLeadingCount NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)  // only while there is no data
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

public:
    explicit MusicHomeModel(QObject* parent = nullptr);
    ~MusicHomeModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    bool wide() const { return wide_; }
    void setWide(bool on);
    int leadingCount() const { return leadingCount_; }
    void setLeadingCount(int n);
    bool hasData() const { return home_.has_value(); }
    QString error() const { return home_ ? QString() : error_; }
    bool isEmpty() const { return home_ && home_->isEmpty; }
    QVariantList items() const;
    QVariantMap view() const { return view_; }

    // The locale's grouped digits of a number ("1,234", "1 234").
    Q_INVOKABLE QString formatCount(double value) const;
    // A week bar's height (week_bar_height) at animation value t.
    Q_INVOKABLE double barHeight(double seconds, double maxSeconds, double t) const {
        return week_bar_height(static_cast<int64_t>(seconds), static_cast<int64_t>(maxSeconds), t);
    }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE void resume(int index);
    Q_INVOKABLE void enqueueResume();
    Q_INVOKABLE void openAlbum(int index);
    Q_INVOKABLE void openArtist(int index);
    Q_INVOKABLE void playMostPlayed(int start);
    Q_INVOKABLE void enqueueMostPlayed();
    Q_INVOKABLE void openMix(const QString& kind);
    Q_INVOKABLE void playMix(bool shuffle);
    Q_INVOKABLE void playDiscover();
    Q_INVOKABLE void playRandomAlbum();
    Q_INVOKABLE void openTopArtist();
    Q_INVOKABLE void playHistory(int index);
    Q_INVOKABLE void shuffleAll();

    const std::optional<PhoneHome>& snapshot() const { return home_; }

signals:
    void changed();

private:
    void rebuild();
    bool shown() const;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    bool wide_ = false;
    int leadingCount_ = 0;
    bool complete_ = false;
    std::optional<PhoneHome> home_;
    QString error_;
    QVariantMap view_;
    state::Subscription watch_;
};

}  // namespace kestova::home
