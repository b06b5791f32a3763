// The desktop now-playing screen's rules and view model.
//
// NowPlayingModel adds to the playback bar's model (title, artist, cover, snapshot) what the
// screen shows beyond the bar: album, favourite flag, quality, video and online flags, the
// turntable flag, the sleep timer and the place Back returns to. Its operations call the queue,
// the library, the sleep timer and audio-only mode; each catches and logs its failure.
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The tabs of the side panel, in this order; their names are the route's "tab" values.
enum class NowTab { lyrics, queue, sound };
QStringList now_tab_names();
// The tab of a route value: exact names only, anything else gives lyrics.
NowTab now_tab_of(const QString& value);

// The centre column inside the main area of `width` × `height`: the picture's side and the
// column's width.
struct NowLayout {
    double picture;
    double column;
    bool operator==(const NowLayout&) const = default;
};
NowLayout now_layout(double width, double height);

// The playback rate as a chip reads it: whole numbers without decimals, others in their shortest
// form, a decimal comma, then "×" (1.25 → "1,25×").
QString rate_label(double rate);
// "artist · album" of those that are present.
QString now_subtitle(const std::optional<QString>& artist, const std::optional<QString>& album);
// The sleep timer chip's text: the whole minutes left plus one and " min"; else `endOfTrack`
// while the timer waits for the end of the track; else `idle`.
QString sleep_chip_text(const SleepTimer& timer, const QDateTime& now, const QString& endOfTrack, const QString& idle);

// Whether the backdrop takes the neutral palette instead of the cover's: reduce transparency on, or
// cover backdrop off; before the preferences are loaded, the cover's.
bool neutral_backdrop(bool loaded, bool reduceTransparency, bool coverBackdrop);

// Flips the favourite flag of the current entry: the library first, then every queued copy and
// the favourites count. No entry, or one outside the library, does nothing; a failure of the
// library leaves everything as it was and is thrown.
QCoro::Task<void> toggleCurrentFavorite(state::Container& container);

// The layout rules above for the QML screen.
class NowPlayingRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {picture, column} of the main area.
    Q_INVOKABLE QVariantMap layout(double width, double height) const {
        const NowLayout l = now_layout(width, height);
        return {{QStringLiteral("picture"), l.picture}, {QStringLiteral("column"), l.column}};
    }
};

class NowPlayingModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)

    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY entryChanged)
    Q_PROPERTY(QString album READ album NOTIFY entryChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY entryChanged)
    Q_PROPERTY(bool inLibrary READ inLibrary NOTIFY entryChanged)
    Q_PROPERTY(bool favorite READ favorite NOTIFY entryChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY entryChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY entryChanged)
    Q_PROPERTY(bool online READ online NOTIFY entryChanged)
    // The online entry's video id, title and cover (for its "Get" chip); empty otherwise.
    Q_PROPERTY(QString onlineVideoId READ onlineVideoId NOTIFY entryChanged)
    Q_PROPERTY(QString entryTitle READ entryTitle NOTIFY entryChanged)
    Q_PROPERTY(QString entryCover READ entryCover NOTIFY entryChanged)

    Q_PROPERTY(bool vinyl READ vinyl NOTIFY vinylChanged)
    Q_PROPERTY(bool sleepActive READ sleepActive NOTIFY sleepChanged)
    Q_PROPERTY(bool sleepTimed READ sleepTimed NOTIFY sleepChanged)
    Q_PROPERTY(QString lastLocation READ lastLocation NOTIFY lastLocationChanged)
    Q_PROPERTY(bool neutralBackdrop READ neutralBackdrop NOTIFY lastLocationChanged)

public:
    explicit NowPlayingModel(QObject* parent = nullptr);
    ~NowPlayingModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);

    bool hasEntry() const noexcept { return entry_.has_value(); }
    QString album() const { return entry_ && entry_->album ? *entry_->album : QString(); }
    QString subtitle() const { return entry_ ? now_subtitle(entry_->artist, entry_->album) : QString(); }
    bool inLibrary() const { return entry_ && entry_->libraryId; }
    bool favorite() const { return entry_ && entry_->favorite; }
    QString qualityLabel() const { return entry_ && entry_->qualityLabel ? *entry_->qualityLabel : QString(); }
    bool isVideo() const { return entry_ && entry_->isVideo; }
    bool online() const { return entry_ && entry_->isOnline(); }
    QString onlineVideoId() const { return entry_ && entry_->onlineVideoId ? *entry_->onlineVideoId : QString(); }
    QString entryTitle() const { return entry_ ? entry_->title : QString(); }
    QString entryCover() const { return entry_ && entry_->cover ? *entry_->cover : QString(); }
    bool vinyl() const noexcept { return vinyl_; }
    bool sleepActive() const { return sleep_.endsAt.has_value() || sleep_.atEndOfTrack; }
    bool sleepTimed() const { return sleep_.endsAt.has_value(); }
    QString lastLocation() const { return last_location_; }
    bool neutralBackdrop() const noexcept { return neutral_backdrop_; }

    Q_INVOKABLE QString rateLabel(double rate) const { return rate_label(rate); }
    // The chip's text now, given the two texts of the current language.
    Q_INVOKABLE QString sleepText(const QString& endOfTrack, const QString& idle) const;

    // Where the cover flight starts (a global rectangle), taken once after a capture; an invalid
    // rectangle when there is none or motion is reduced (`reduced`).
    Q_INVOKABLE QRectF takeCoverOrigin(bool reduced);

    Q_INVOKABLE void back();  // replaces the location with the last one
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void toggleVinyl();
    Q_INVOKABLE void showVideo();
    Q_INVOKABLE void sleepAfter(int minutes);
    Q_INVOKABLE void sleepAtEndOfTrack();
    Q_INVOKABLE void sleepCancel();
    Q_INVOKABLE void watchClip();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void entryChanged();
    void vinylChanged();
    void sleepChanged();
    void lastLocationChanged();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void readAll();
    template <class F>
    void act(const char* what, F f);

    QPointer<state::Container> container_;
    bool complete_ = false;
    std::optional<QueueEntry> entry_;
    bool vinyl_ = false;
    SleepTimer sleep_;
    QString last_location_ = QStringLiteral("/listen/music/tracks");
    bool neutral_backdrop_ = false;
    state::Subscription queue_watch_, vinyl_watch_, sleep_watch_, location_watch_;
};

}  // namespace kestova::playback
