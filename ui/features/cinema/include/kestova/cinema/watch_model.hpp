// The watch screen's view model ("/listen/cinema/watch"): whatever entry is current in the play
// queue, its controls, the menu panel's pages, the chapters side panel, the gestures, keys, full
// screen and leaving.
//
// State: the open menu, whether the controls are shown, the phone lock, the flash bubble and the
// running skip total. In the windowed layout (desktop, not full screen) the controls never hide;
// in the overlay layout wake() arms a 3 s timer (on the container's clock) that hides them only
// while nothing is open and the engine plays. Only a pointer that really moved wakes them
// (pointerMoved): the scene repeats hover events at the same point while the picture changes.
// Leaving the overlay layout shows them again, and with them the pointer. The flash bubble lasts 700 ms after the last flash, and the skip total returns to
// 0 with it.
//
// Menu rows are built here as plain maps ({kind: "row"/"line"/"divider"/"caption", label, detail,
// selected, action, value, less, more, lessLabel, moreLabel, ...}); a view hands a row's action
// back to act(). Engine commands from rows are not awaited by the view; their failures are
// logged, and the next snapshot shows the engine's real state.
//
// When the view goes away, full screen ends and the video watched state is rebuilt (on the next
// turn of the event loop through the container, which may be gone by then: nothing happens).
// Opening the screen while audio-only is on brings the picture back.
//
// Every invokable catches and logs its failures. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

#include "kestova/cinema/cinema_models.hpp"
#include "kestova/cinema/video_adjust.hpp"
#include "kestova/cinema/watch_rules.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::cinema {

// The subtitle file picker: a chosen file's path, none when cancelled. Replaceable for tests.
using SubtitlePicker = std::function<QCoro::Task<std::optional<QString>>()>;
extern const state::Provider<SubtitlePicker> subtitlePickerProvider;

class WatchModel : public kestova::cinema::CinemaViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool overlay READ overlay NOTIFY changed)
    Q_PROPERTY(bool sidePanel READ sidePanel NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool gestures READ gestures NOTIFY changed)
    Q_PROPERTY(QString menu READ menu NOTIFY changed)
    Q_PROPERTY(QString flashText READ flashText NOTIFY changed)
    Q_PROPERTY(double flashX READ flashX NOTIFY changed)
    // The overlay's controls bar height (set by the view); while it shows over the picture the
    // subtitles stand above it (subtitleInset, in item pixels, 0 otherwise).
    Q_PROPERTY(double controlsHeight READ controlsHeight WRITE setControlsHeight NOTIFY subtitleInsetChanged)
    Q_PROPERTY(double subtitleInset READ subtitleInset NOTIFY subtitleInsetChanged)

    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY entryChanged)
    Q_PROPERTY(QString title READ title NOTIFY entryChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY entryChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY entryChanged)  // empty: no next-episode card

    Q_PROPERTY(QObject* engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool hasEngine READ hasEngine NOTIFY engineChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY adjustChanged)  // 0: the video's own
    Q_PROPERTY(bool fill READ fill NOTIFY adjustChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY snapshotChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY snapshotChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY snapshotChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY snapshotChanged)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY snapshotChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY snapshotChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMs NOTIFY snapshotChanged)
    Q_PROPERTY(double speed READ speed NOTIFY snapshotChanged)
    Q_PROPERTY(QString subtitleCode READ subtitleCode NOTIFY snapshotChanged)
    Q_PROPERTY(QString techLine READ techLine NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY chaptersChanged)
    Q_PROPERTY(int currentChapter READ currentChapter NOTIFY snapshotChanged)

    Q_PROPERTY(QString menuTitle READ menuTitle NOTIFY menuChanged)
    Q_PROPERTY(QVariantList menuRows READ menuRows NOTIFY menuChanged)

public:
    explicit WatchModel(QObject* parent = nullptr);
    ~WatchModel() override;

    bool desktop() const noexcept { return desktop_; }
    bool fullscreen() const noexcept { return fullscreen_; }
    bool overlay() const { return overlay_layout(desktop_, fullscreen_); }
    bool sidePanel() const { return side_panel_shown(desktop_, fullscreen_, width()); }
    bool shown() const noexcept { return shown_; }
    bool locked() const noexcept { return locked_; }
    bool gestures() const;
    QString menu() const { return menu_ ? watch_menu_name(*menu_) : QString(); }
    QString flashText() const { return flashText_.value_or(QString()); }
    double flashX() const noexcept { return flashX_; }
    double controlsHeight() const noexcept { return controlsHeight_; }
    void setControlsHeight(double h);
    double subtitleInset() const { return overlay() && shown_ && !locked_ ? controlsHeight_ : 0; }

    bool hasEntry() const noexcept { return entry_.has_value(); }
    QString title() const;
    bool hasNext() const noexcept { return hasNext_; }
    QString nextTitle() const { return nextTitle_; }

    QObject* engine() const;
    bool hasEngine() const { return engine_ != nullptr; }
    double aspectRatio() const { return adjust_.aspectRatio().value_or(0.0); }
    bool fill() const { return adjust_.fill; }

    bool playing() const { return snapshot_.status == playback::PlaybackStatus::playing; }
    bool moving() const { return playing() && !snapshot_.buffering; }
    bool opening() const { return snapshot_.status == playback::PlaybackStatus::loading || snapshot_.buffering; }
    bool failed() const { return snapshot_.status == playback::PlaybackStatus::error && snapshot_.error.has_value(); }
    double positionMs() const { return snapshot_.position.count() / 1000.0; }
    double durationMs() const { return snapshot_.duration.count() / 1000.0; }
    double bufferedMs() const { return snapshot_.buffered.count() / 1000.0; }
    double speed() const { return snapshot_.speed; }
    QString subtitleCode() const { return subtitle_code(snapshot_); }
    QString techLine() const;
    QVariantList chapters() const { return chapters_; }
    int currentChapter() const { return snapshot_.chapterAt(); }

    QString menuTitle() const;
    QVariantList menuRows() const { return menuRows_; }

    // "0:42 / 1:38:00" of a shown position.
    Q_INVOKABLE QString timeText(double positionMs) const;
    Q_INVOKABLE QString speedText(double speed) const { return speedLabel(speed); }

    Q_INVOKABLE void wake();
    // The pointer is at (x, y) over the screen: wakes the controls of the overlay layout when it
    // moved since the last call.
    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void toggleMenu(const QString& menu);
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void setLocked(bool locked);
    Q_INVOKABLE void skip(int seconds);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void listenOnly();
    Q_INVOKABLE void seekFraction(double fraction);
    Q_INVOKABLE void seekChapter(int index);
    // A key-down (or its repeat) that reached the screen; true when handled.
    Q_INVOKABLE bool key(int qtKey, int modifiers, bool repeat);
    // Gestures on the video area.
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void doubleTapDown(double x);
    Q_INVOKABLE void doubleTapVideo(double width);
    Q_INVOKABLE void pinchStart();
    Q_INVOKABLE void pinchUpdate(double scale, int points);
    // A row's action from the menu panel.
    Q_INVOKABLE void act(const QString& action);
    // Shows the engine's video output view inside `holder`, filling it, from now on.
    Q_INVOKABLE void showVideoIn(QQuickItem* holder);

    // For tests: the timers' intervals (the hide timer runs on the container's clock).
    void setIntervals(std::chrono::milliseconds hide, std::chrono::milliseconds flash);

signals:
    void entryChanged();
    void engineChanged();
    void adjustChanged();
    void snapshotChanged();
    void chaptersChanged();
    void menuChanged();
    void focusRequested();
    void subtitleInsetChanged();

protected:
    void watch(state::Container& c) override;

private:
    void readQueue();
    void readSnapshot();
    void readEngine();
    void rebuildMenu();
    void askDecoder();
    void flash(const QString& text, double x);
    void setShown(bool shown);
    void setMenu(std::optional<WatchMenu> menu);
    void onHide();
    void placeVideo();
    void placeSubtitles();
    template <class F>
    void act(const char* what, F f);

    bool desktop_ = true;
    bool fullscreen_ = false;
    bool shown_ = true;
    bool locked_ = false;
    bool zoomed_ = false;
    std::optional<double> tapX_;
    int skipSum_ = 0;
    std::optional<WatchMenu> menu_;
    std::optional<QString> flashText_;
    double flashX_ = 0;
    double controlsHeight_ = 0;
    std::unique_ptr<playback::ClockTimer> hideTimer_;
    std::chrono::milliseconds hideAfter_{3000};
    std::optional<QPointF> pointer_;
    QTimer flashTimer_;

    std::optional<playback::QueueEntry> entry_;
    bool hasNext_ = false;
    QString nextTitle_;
    std::shared_ptr<playback::MediaEngine> engine_;
    playback::PlaybackSnapshot snapshot_ = engine::idle_snapshot();
    VideoAdjust adjust_;
    QVariantList chapters_;
    QVariantList menuRows_;
    std::optional<QString> decoder_;
    QPointer<state::Container> container_;
    QPointer<QQuickItem> holder_, video_;
    playback::MediaEngine* videoEngine_ = nullptr;  // the engine `video_` shows
};

}  // namespace kestova::cinema
