// The playback bar's view model: what PlaybackBar.qml shows and what its controls call.
//
// It watches the queue, the snapshot stream and the engine in the state container (the one set,
// else the one attached to its QML engine) and never plays anything itself: each control calls
// the queue controller, the engine, the mute memory, the mini player or a navigation. The left
// block's values change only with the current entry (entryChanged), the transport's with the
// queue (queueChanged), the seek row and volume with the snapshot (snapshotChanged).
//
// Layout: compact below 1024 px of window width (side blocks 240 px and a 70 px volume slider;
// 320 and 96 otherwise).
//
// UI thread only. Every control catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "kestova/playback/online_problem.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

inline constexpr double kCompactBelow = 1024;

struct BarLayout {
    bool compact;
    int sideWidth;
    int volumeWidth;
};
BarLayout bar_layout(double windowWidth);

// The seek target of a slider value: value × duration in milliseconds, halves away from zero.
long long seek_target_ms(double fraction, long long durationMs);
// One key step of the seek slider: 5 s of the length, or 0.05 without a length.
double seek_step(long long durationMs);

class PlaybackBarModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(int sideWidth READ sideWidth NOTIFY layoutChanged)
    Q_PROPERTY(int volumeWidth READ volumeWidth NOTIFY layoutChanged)

    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY entryChanged)
    Q_PROPERTY(QString title READ title NOTIFY entryChanged)  // empty without an entry
    Q_PROPERTY(QString artist READ artist NOTIFY entryChanged)
    Q_PROPERTY(QString address READ address NOTIFY entryChanged)
    Q_PROPERTY(QString coverKey READ coverKey NOTIFY entryChanged)
    Q_PROPERTY(QString coverViewKey READ coverViewKey NOTIFY entryChanged)
    Q_PROPERTY(double seed READ seed NOTIFY entryChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY entryChanged)
    // The current track's tempo in beats per minute; 0 while it is not known (or no entry).
    Q_PROPERTY(double bpm READ bpm NOTIFY bpmChanged)

    Q_PROPERTY(bool shuffle READ shuffle NOTIFY queueChanged)
    Q_PROPERTY(QString repeat READ repeat NOTIFY queueChanged)  // "off", "all", "one"
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
    Q_PROPERTY(bool resolving READ resolving NOTIFY queueChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY snapshotChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY snapshotChanged)  // playing and not buffering
    Q_PROPERTY(double positionMs READ positionMs NOTIFY snapshotChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY snapshotChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMs NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasLength READ hasLength NOTIFY snapshotChanged)
    Q_PROPERTY(double rate READ rate NOTIFY snapshotChanged)
    Q_PROPERTY(double seekStep READ seekStepValue NOTIFY snapshotChanged)
    Q_PROPERTY(double volume READ volume NOTIFY snapshotChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY snapshotChanged)

public:
    explicit PlaybackBarModel(QObject* parent = nullptr);
    ~PlaybackBarModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    double windowWidth() const noexcept { return width_; }
    void setWindowWidth(double width);
    bool compact() const { return bar_layout(width_).compact; }
    int sideWidth() const { return bar_layout(width_).sideWidth; }
    int volumeWidth() const { return bar_layout(width_).volumeWidth; }

    bool hasEntry() const noexcept { return entry_.has_value(); }
    QString title() const { return entry_ ? entry_->title : QString(); }
    QString artist() const { return entry_ && entry_->artist ? *entry_->artist : QString(); }
    QString address() const { return entry_ ? entry_->source.uri.toString() : QString(); }
    QString coverKey() const { return entry_ && entry_->cover ? *entry_->cover : QString(); }
    QString coverViewKey() const { return QStringLiteral("playback-bar-cover-%1").arg(cover_generation_); }
    double seed() const { return entry_ ? static_cast<double>(entry_->seed()) : 0; }
    // The problem title of the current online entry's failure in the current language; empty
    // without a failure.
    QString failureTitle() const;
    double bpm() const noexcept { return bpm_; }

    bool shuffle() const noexcept { return queue_.shuffle; }
    QString repeat() const { return repeat_name(queue_.repeat); }
    bool hasNext() const { return queue_.hasNext(); }
    bool resolving() const noexcept { return resolving_; }

    bool playing() const noexcept { return snapshot_.status == PlaybackStatus::playing; }
    bool moving() const noexcept { return playing() && !snapshot_.buffering; }
    double positionMs() const;
    double durationMs() const { return static_cast<double>(durationWholeMs()); }
    double bufferedMs() const;
    bool hasLength() const { return durationWholeMs() > 0; }
    double rate() const noexcept { return snapshot_.speed; }
    double seekStepValue() const { return seek_step(durationWholeMs()); }
    double volume() const noexcept { return snapshot_.volume; }
    bool muted() const noexcept { return MuteController::muted(snapshot_.volume); }

    // The left block; `coverRect` is where the bar's cover stands on screen (for the cover flight).
    Q_INVOKABLE void openNowPlaying(const QRectF& coverRect);
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void next();
    Q_INVOKABLE void cycleRepeat();
    Q_INVOKABLE void seek(double fraction);  // on release of the seek slider
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void openLyrics();
    Q_INVOKABLE void openQueue();
    Q_INVOKABLE void enterMiniPlayer();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void layoutChanged();
    void entryChanged();
    void queueChanged();
    void snapshotChanged();
    void bpmChanged();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void readQueue();
    void readSnapshot();
    void watchBpm();
    void setBpm(double bpm);
    long long durationWholeMs() const;
    std::shared_ptr<MediaEngine> engine() const;
    void go(const QString& location);
    template <class F>
    void act(const char* what, F f);

    QPointer<state::Container> container_;
    bool complete_ = false;
    double width_ = 1280;
    std::optional<QueueEntry> entry_;
    QString last_address_;
    int cover_generation_ = 0;
    QueueState queue_;
    PlaybackSnapshot snapshot_;
    bool resolving_ = false;
    std::optional<OnlineFailureInfo> failure_;
    double bpm_ = 0;
    QString bpm_address_;
    state::Subscription queue_watch_, snapshot_watch_, engine_watch_, resolving_watch_, failure_watch_, bpm_watch_;
};

}  // namespace kestova::playback
