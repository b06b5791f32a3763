// RecorderController (recorderProvider) drives one screen recording at a time.
//
// start(zone): from the saved options (a zone from the screenshot overlay replaces the saved
// region first), finds what to film (a monitor, the window with the saved title, the saved
// region; without a region the zone overlay opens instead), leaves the app window out of
// captures and turns it into the 400 × 48 bar at the top of the filmed screen, counts 3, 2, 1 when
// asked, then asks the core to start. stop() finishes the file, adds it to the recent list and
// gives the window back; pause(), resume() and toggleMic() follow the core. The outcome of a start
// or a stop is one event on `events` (RecordingSaved, RecordingFailed with its reason).
//
// The window is given back (exitOverlay, then the exclusion off) on every path that took it: a
// cancelled countdown, a failed start, a finished or failed stop, and also a screen-tools failure
// while the bar was being placed, so the window never stays excluded or half in overlay mode. A
// start asked for while another is being prepared is ignored.
//
// A recording's file is named after the word of the language current at its stop, whichever way
// it was started (the page, the hot key, the screenshot overlay).
//
// With the countdown, the core is asked to start only once the bar shows the recording instead of
// "Starting in 1" on the screen (RecorderServices::shown): the first frame filmed never holds the
// countdown.
//
// Recording folders an earlier run left (the app ended while recording, a crash) are looked for
// once, at the first status from the core (its services run then), in the recording folder and
// the default one, and named after the word of the language in use and when each was recorded:
// each saved recording joins the recent list with an event (recovery "saved"), each lost or
// unfinished one gives an event too, and a lost folder is removed only after its event was given,
// by a second call that looks at those folders only (anything it saves is announced as well).
//
// Statuses from the core set the phase (recording, paused, finalizing), the elapsed time and the
// microphone flag; they never end a recording and are ignored during the countdown.
//
// Threads: the UI thread; entry points never throw into the event loop (see detach).
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/capture/screen_tools.hpp"
#include "kestova/recorder/recorder_settings.hpp"
#include "kestova/state/broadcast.hpp"
#include "kestova/state/container.hpp"

namespace kestova::recorder {

enum class RecPhase { idle, countdown, recording, paused, finalizing };
QString rec_phase_name(RecPhase phase);

struct RecorderState {
    RecPhase phase = RecPhase::idle;
    int64_t elapsedMs = 0;
    bool micMuted = false;
    int countdown = 0;
    bool barShown = false;
    bool operator==(const RecorderState&) const = default;
};

struct RecorderEvent {
    bool saved = false;                 // RecordingSaved, else RecordingFailed
    RecentRecording recording;          // saved
    QString reason;                     // failed: window_gone, no_screen, ffmpeg_missing, finish_failed, record_failed
    QString recovery;                   // left by an earlier run: "saved", "lost" or "failed"; else empty
};

// The core's recorder calls.
class RecorderApi {
public:
    virtual ~RecorderApi() = default;
    virtual QString defaultDir() = 0;
    virtual QCoro::Task<void> start(api::RecordOptions options) = 0;
    virtual QCoro::Task<api::Recording> stop(QString stem) = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual void setMicMuted(bool muted) = 0;
    virtual state::Stream<api::RecorderStatus> events() = 0;
    // The recording folders an earlier run left in `folder`, joined into files named after `word`
    // and when each was recorded, or found lost. With `toldLost`, only those folders are looked at
    // again, and the lost ones are removed.
    virtual QCoro::Task<std::vector<api::RecoveredRecording>> recover(QString folder, QString word, QStringList toldLost) = 0;
};

class CorvaRecorderApi final : public RecorderApi {
public:
    QString defaultDir() override;
    QCoro::Task<void> start(api::RecordOptions options) override;
    QCoro::Task<api::Recording> stop(QString stem) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    void setMicMuted(bool muted) override;
    state::Stream<api::RecorderStatus> events() override;
    QCoro::Task<std::vector<api::RecoveredRecording>> recover(QString folder, QString word, QStringList toldLost) override;
};

// Null while the core client is not initialised.
extern const state::Provider<std::shared_ptr<RecorderApi>> recorderApiProvider;

struct RecorderServices {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<double()> pixelRatio;  // of the app's window; 1 without one
    int secondMs = 1000;                 // the countdown's second
    // Completes once what the app's window shows now is on the screen (its next whole frames;
    // at once without a shown window); none: nothing is waited for.
    std::function<QCoro::Task<void>()> shown;
};
extern const state::Provider<RecorderServices> recorderServicesProvider;

QString recordingStem(const QString& word, const QDateTime& time);
QString recordingReason(const QString& error);
ScreenRect screenOf(const std::vector<capture::MonitorInfo>& monitors, const ScreenRect& zone);
ScreenRect barRect(const ScreenRect& screen, double ratio);

class RecorderController : public QObject, public state::Notifier<RecorderState> {
    Q_OBJECT
public:
    ~RecorderController() override;
    RecorderState build(state::Ref ref) override;

    QCoro::Task<void> start(std::optional<ScreenRect> zone = std::nullopt);
    QCoro::Task<void> stop();
    QCoro::Task<void> toggle();
    QCoro::Task<void> pause();
    QCoro::Task<void> resume();
    QCoro::Task<void> cancelCountdown();
    void toggleMic();
    // Before the app exits: a countdown is cancelled, a running or paused recording is stopped and
    // saved like a stop, a stop under way is waited for. Completes at once when idle.
    QCoro::Task<void> finishForExit();

    state::Stream<RecorderEvent> events() { return events_.stream(); }
    bool preparing() const noexcept { return preparing_; }

    static void detach(QCoro::Task<void> task);

signals:
    void countdownEnded(bool go);
    void becameIdle();

private:
    void publish(std::function<void(RecorderState&)> change);
    void apply(const api::RecorderStatus& status);
    QCoro::Task<bool> runCountdown();
    QCoro::Task<void> leaveBar();
    void toIdle();
    void fail(const QString& reason);
    QString stemWord() const;
    QString stemNow() const;
    QCoro::Task<void> recoverLeftovers();
    // Announces what a recovery call answered (saved ones join the recent list first); the lost
    // folders among them.
    QCoro::Task<QStringList> announceRecovered(std::vector<api::RecoveredRecording> found);

    state::Container* container_ = nullptr;
    std::shared_ptr<RecorderApi> api_;
    std::shared_ptr<capture::ScreenTools> tools_;
    RecorderServices services_;
    state::Broadcast<RecorderEvent> events_;
    std::optional<state::Stream<api::RecorderStatus>> status_;
    std::unique_ptr<QTimer> countdownTimer_;
    bool countdownPending_ = false;
    bool preparing_ = false;
    bool recoveryAsked_ = false;
};

extern const state::NotifierProvider<RecorderController> recorderProvider;

}  // namespace kestova::recorder
