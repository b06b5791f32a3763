/*
 * Takes a screen recording from request to saved file through the phases idle, countdown,
 * recording, paused, finalizing and back to idle. build() connects the controller to the capture
 * controller's callbacks and the recorder's status stream, whose first status also starts the
 * search for recordings left unfinished. start() settles the options and the rectangle, turns the
 * window into the bar and hands a request to RecorderApi; stop() ends it, gives the window back
 * and announces the result as an event. start() and stop() mark themselves under way before their
 * first wait, so a second call returns at once. After a wait, the weak lifetime() token is tested
 * before members are used, since the controller may be gone by then.
 */
#include "kestova/recorder/recorder_controller.hpp"

#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kestova/capture/capture_controller.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/core_client/corva_lib.hpp"

Q_LOGGING_CATEGORY(kvRecorder, "kestova.recorder")

namespace kestova::recorder {

namespace {

ui::CorvaLibApiImpl& lib() { return ui::CorvaLib::instance().api(); }

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the edge
// shared by two screens is in one of them: with screens 0 to 1920 and 1920 to 3840, x = 1920 is in
// the second.
bool holds(const ScreenRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because converting a double
// outside the int32_t range is undefined behaviour.
int32_t rounded(double v) {
    const double r = std::round(v);  // halves away from zero
    return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

double app_pixel_ratio() {
    const auto windows = QGuiApplication::topLevelWindows();
    return windows.isEmpty() ? 1.0 : windows.first()->devicePixelRatio();
}

// The app's window has drawn what it shows now: the frame under way when the state changed may
// still hold the earlier one, so two whole frames are waited for (a quarter second each at most:
// a window that draws nothing new shows the same).
QCoro::Task<void> app_window_shown() {
    // A QPointer turns null if the window is destroyed during a wait, which ends the loop below.
    QPointer<QQuickWindow> window;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // A window that is not exposed may swap no frames, so waiting on it would just run into
        // the timeout.
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isExposed()) {
            window = quick;
            break;
        }
    }
    for (int frame = 0; frame < 2 && window; ++frame) {
        // Asks for a frame; with nothing changed in the scene the window might not draw, and no
        // swap would come.
        window->update();
        co_await qCoro(window.data(), &QQuickWindow::frameSwapped, std::chrono::milliseconds(250));
    }
}

}  // namespace

// The names that the bar's phase property hands to the views. There is no default case, so a
// compiler can warn when a new phase is left out.
QString rec_phase_name(RecPhase phase) {
    switch (phase) {
    case RecPhase::countdown: return QStringLiteral("countdown");
    case RecPhase::recording: return QStringLiteral("recording");
    case RecPhase::paused: return QStringLiteral("paused");
    case RecPhase::finalizing: return QStringLiteral("finalizing");
    case RecPhase::idle: break;
    }
    return QStringLiteral("idle");
}

QString CorvaRecorderApi::defaultDir() { return QString::fromStdString(lib().recorderDefaultDir()); }
QCoro::Task<void> CorvaRecorderApi::start(api::RecordOptions options) { co_await lib().recorderStart(options); }
QCoro::Task<api::Recording> CorvaRecorderApi::stop(QString stem) {
    // Kept in the coroutine's frame, so the text lives until the awaited call has ended, even if
    // that call holds a reference to it.
    const std::string s = stem.toStdString();
    co_return co_await lib().recorderStop(s);
}
QCoro::Task<void> CorvaRecorderApi::pause() { co_await lib().recorderPause(); }
QCoro::Task<void> CorvaRecorderApi::resume() { co_await lib().recorderResume(); }
void CorvaRecorderApi::setMicMuted(bool muted) { lib().recorderSetMicMuted(muted); }
state::Stream<api::RecorderStatus> CorvaRecorderApi::events() { return lib().recorderEvents(); }
QCoro::Task<std::vector<api::RecoveredRecording>> CorvaRecorderApi::recover(QString folder, QString word, QStringList toldLost) {
    const std::string f = folder.toStdString(), s = word.toStdString();
    std::vector<std::string> told;
    for (const QString& t : toldLost) told.push_back(t.toStdString());
    co_return co_await lib().recorderRecover(f, s, told);
}

// Null while the library is not initialized. start(), stop() and recoverLeftovers() test for that
// and return without doing anything.
const state::Provider<std::shared_ptr<RecorderApi>> recorderApiProvider =
    state::Provider<std::shared_ptr<RecorderApi>>([](state::Ref) -> std::shared_ptr<RecorderApi> {
        if (!ui::CorvaLib::instance().initialized()) return nullptr;
        return std::make_shared<CorvaRecorderApi>();
    }).named("recorderApi");

// The window-dependent helpers that start() needs. It accepts either one unset: the ratio is then
// 1.0, and the wait for drawn frames is skipped.
const state::Provider<RecorderServices> recorderServicesProvider =
    state::Provider<RecorderServices>([](state::Ref) {
        RecorderServices s;
        s.pixelRatio = app_pixel_ratio;
        s.shown = app_window_shown;
        return s;
    }).named("recorderServices");

// With the word "Clip" on 5 March 2024 at 09:07 this gives "Clip 2024-03-05 09-07". Hour and
// minute are joined by a hyphen because Windows does not allow a colon in a file name.
QString recordingStem(const QString& word, const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1 %2-%3-%4 %5-%6")
        .arg(word)
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Reduces an error text to one of three codes. The first code in the list that occurs anywhere in
// the text wins, so a text with both "ffmpeg_missing" and "record_failed" gives "ffmpeg_missing";
// a text with none of them counts as "record_failed".
QString recordingReason(const QString& error) {
    for (const char* code : {"ffmpeg_missing", "finish_failed", "record_failed"}) {
        if (error.contains(QLatin1String(code))) return QString::fromLatin1(code);
    }
    return QStringLiteral("record_failed");
}

// The screen that holds the zone's centre: a zone from 1800 to 2200 across screens 0 to 1920 and
// 1920 to 3840 has its centre at 2000, so the second is taken. A centre outside every screen gives
// the first one, and an empty list gives the zone itself, so the bar still has a place.
ScreenRect screenOf(const std::vector<capture::MonitorInfo>& monitors, const ScreenRect& zone) {
    const double cx = zone.left + zone.width() / 2, cy = zone.top + zone.height() / 2;
    for (const capture::MonitorInfo& m : monitors) {
        if (holds(m.rect, cx, cy)) return m.rect;
    }
    return monitors.empty() ? zone : monitors.front().rect;
}

// The bar is 400 by 48 units scaled by the ratio, centred across the screen and 14 units below its
// top. On a 1920 wide screen at 0,0 with ratio 1.5: left 960 - 300 = 660, top 21, right 660 + 600
// = 1260, bottom 21 + 72 = 93.
ScreenRect barRect(const ScreenRect& screen, double ratio) {
    const double left = std::round(screen.left + screen.width() / 2 - 400 * ratio / 2);
    const double top = std::round(screen.top + 14 * ratio);
    return ScreenRect{left, top, left + std::round(400 * ratio), top + std::round(48 * ratio)};
}

RecorderController::~RecorderController() = default;

// Runs a task that nobody awaits. The task is moved into the inner coroutine's parameter and so
// lives in that frame until it ends; the lambda captures nothing, so it may go earlier. Exceptions
// are logged here, as no caller is left to receive them.
void RecorderController::detach(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            qCWarning(kvRecorder) << "recorder:" << state::error_text(std::current_exception());
        }
    }(std::move(task));
}

RecorderState RecorderController::build(state::Ref ref) {
    container_ = &ref.container();
    api_ = ref.watch(recorderApiProvider);
    tools_ = ref.read(capture::screenToolsProvider);
    services_ = ref.read(recorderServicesProvider);
    ref.onDispose([this] {
        if (status_) status_->cancel();
        status_.reset();
        if (countdownTimer_) countdownTimer_->stop();
    });
    capture::CaptureController& cap = container_->notifier(capture::captureProvider);
    // The callbacks below are stored outside this controller and may be called after it is gone,
    // so each one tests this token before using "this".
    std::weak_ptr<const void> alive = lifetime();
    cap.onRecordToggle = [this, alive] {
        if (!alive.expired()) detach(toggle());
    };
    cap.onFilm = [this, alive](ScreenRect zone) {
        if (!alive.expired()) detach(start(zone));
    };
    // preparing_ counts as busy because the phase is still idle while start() waits for settings,
    // monitors and the overlay.
    cap.recorderBusy = [this, alive] { return !alive.expired() && (state().phase != RecPhase::idle || preparing_); };
    if (api_) {
        status_ = api_->events();
        status_->listen([this, alive](const api::RecorderStatus& s) {
            if (alive.expired()) return;
            apply(s);
            // Set before the search starts, so later statuses do not start a second one.
            if (!recoveryAsked_) {
                recoveryAsked_ = true;
                detach(recoverLeftovers());
            }
        });
    }
    return RecorderState{};
}

// Changes a copy and sets it as a whole, so several fields changed together reach the listeners as
// one new state.
void RecorderController::publish(std::function<void(RecorderState&)> change) {
    RecorderState s = state();
    change(s);
    setState(s);
}

// Copies the recorder's own status into the state. An unlisted state text leaves the phase as it
// is and still updates time and mute; the return to idle belongs to toIdle(), once the window has
// been given back.
void RecorderController::apply(const api::RecorderStatus& status) {
    // The countdown is run by this controller, and a status arriving meanwhile would replace its
    // phase.
    if (state().phase == RecPhase::countdown) return;
    publish([&](RecorderState& s) {
        if (status.state == "recording") s.phase = RecPhase::recording;
        else if (status.state == "paused") s.phase = RecPhase::paused;
        else if (status.state == "finalizing") s.phase = RecPhase::finalizing;
        // Capped before the cast, as a larger unsigned value would turn negative.
        s.elapsedMs = int64_t(std::min<uint64_t>(status.elapsedMs, uint64_t(std::numeric_limits<int64_t>::max())));
        s.micMuted = status.micMuted;
    });
}

// The fresh state also clears time, mute, countdown and bar. It is set before the signal, so
// finishForExit(), which waits for that signal, resumes with the phase already idle.
void RecorderController::toIdle() {
    setState(RecorderState{});
    emit becameIdle();
}

// Publishes the reason and leaves the state alone; a caller that has left the idle phase goes back
// through toIdle() first.
void RecorderController::fail(const QString& reason) {
    RecorderEvent e;
    e.reason = reason;
    events_.publish(e);
}

// Undoes what start() did to the window. Each step has its own try, so a failed overlay exit does
// not keep the window excluded from capture. Failures are logged and not thrown, so callers can go
// on to idle. The local pointer keeps the tools alive through the waits, and no member is used
// after them.
QCoro::Task<void> RecorderController::leaveBar() {
    std::shared_ptr<capture::ScreenTools> tools = tools_;
    if (!tools) co_return;
    try {
        co_await tools->exitOverlay();
    } catch (...) {
        qCWarning(kvRecorder) << "bar not left:" << state::error_text(std::current_exception());
    }
    try {
        co_await tools->excludeFromCapture(false);
    } catch (...) {
        qCWarning(kvRecorder) << "capture exclusion not ended:" << state::error_text(std::current_exception());
    }
}

// Gives true when the count runs out and false when cancelCountdown() ends it. From 3, the first
// tick shows 2, the second shows 1, and the third ends it: three intervals of secondMs in all.
QCoro::Task<bool> RecorderController::runCountdown() {
    countdownPending_ = true;
    countdownTimer_ = std::make_unique<QTimer>();
    countdownTimer_->setInterval(services_.secondMs);
    QObject::connect(countdownTimer_.get(), &QTimer::timeout, this, [this] {
        if (state().countdown - 1 > 0) {
            publish([](RecorderState& s) { s.countdown -= 1; });
            return;
        }
        countdownTimer_->stop();
        // Whoever clears this flag first, the timer or cancelCountdown(), emits the signal, so one
        // countdown ends once.
        if (countdownPending_) {
            countdownPending_ = false;
            emit countdownEnded(true);
        }
    });
    // The timer fires from the event loop, so the wait on the next line is in place before the
    // first tick.
    countdownTimer_->start();
    const bool go = co_await qCoro(this, &RecorderController::countdownEnded);
    co_return go;
}

// Records the given zone, or what the stored settings name when there is none. Until the bar is
// placed the phase stays idle and preparing_ holds off a second start; from then on the phase
// does.
QCoro::Task<void> RecorderController::start(std::optional<ScreenRect> zone) {
    std::shared_ptr<RecorderApi> api = api_;
    std::shared_ptr<capture::ScreenTools> tools = tools_;
    if (!api || !tools || state().phase != RecPhase::idle || preparing_) co_return;
    std::weak_ptr<const void> alive = lifetime();
    preparing_ = true;
    // Clears preparing_ on every way out, early returns and exceptions included. The coroutine may
    // outlast the controller, hence the token.
    struct Done {
        RecorderController* self;
        std::weak_ptr<const void> alive;
        ~Done() {
            if (!alive.expired()) self->preparing_ = false;
        }
    } done{this, alive};

    state::Container* c = container_;
    RecorderSettingsController& settingsCtl = c->notifier(recorderSettingsProvider);
    // Without this wait a start soon after launch could use values from before the stored options
    // were read.
    if (!c->read(recorderSettingsProvider).loaded) co_await settingsCtl.loaded();
    if (alive.expired()) co_return;
    if (const auto& error = c->read(recorderSettingsProvider).error) throw std::runtime_error(error->toStdString());
    RecorderSettings options = c->read(recorderSettingsProvider).value;
    if (!zone) {
        if (options.source == QLatin1String("region") && !options.region) {
            // Cleared before the region is drawn: while it is set, recorderBusy answers true and a
            // start(zone) coming through onFilm returns at once.
            preparing_ = false;
            co_await c->notifier(capture::captureProvider).region();
            co_return;
        }
    } else {
        // The zone goes into the stored settings too, so the next start without a zone records the
        // same region again.
        options.source = QStringLiteral("region");
        options.region = *zone;
        const RecorderSettings chosen = options;
        // Named first: g++ 12 destroys a capturing lambda in a co_await's full-expression twice.
        std::function<RecorderSettings(const RecorderSettings&)> replace = [chosen](const RecorderSettings&) { return chosen; };
        co_await settingsCtl.change(std::move(replace));
        if (alive.expired()) co_return;
    }

    const std::vector<capture::MonitorInfo> monitors = co_await tools->monitors();
    if (alive.expired()) co_return;
    ScreenRect rect;
    QString title;
    if (options.source == QLatin1String("window")) {
        const std::vector<capture::WindowInfo> windows = co_await tools->windows();
        if (alive.expired()) co_return;
        // Windows are matched by exact title and the first match is taken. With no window chosen
        // nothing matches, which ends as "window_gone".
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [&](const capture::WindowInfo& w) { return options.window && w.title == *options.window; });
        if (it == windows.end()) {
            fail(QStringLiteral("window_gone"));
            co_return;
        }
        rect = it->rect;
        title = it->title;
    } else if (options.source == QLatin1String("region")) {
        rect = options.region.value_or(ScreenRect{});
    } else {
        if (monitors.empty()) {
            fail(QStringLiteral("no_screen"));
            co_return;
        }
        // The stored index may be from a time with more monitors: index 2 with two monitors gives
        // the second, and -1 gives the first.
        rect = monitors[size_t(std::clamp(options.monitor, 0, int(monitors.size()) - 1))].rect;
    }

    api::RecordOptions request;
    request.mode = options.source.toStdString();
    request.x = rounded(rect.left);
    request.y = rounded(rect.top);
    // Negative sizes become 0 before the unsigned cast, where -5 would turn into 4294967291.
    request.width = uint32_t(std::max<int64_t>(0, rounded(rect.right - rect.left)));
    request.height = uint32_t(std::max<int64_t>(0, rounded(rect.bottom - rect.top)));
    request.window = title.toStdString();
    request.format = options.format.toStdString();
    request.fps = uint32_t(options.fps);
    request.quality = options.quality.toStdString();
    request.systemAudio = options.systemAudio;
    request.mic = options.mic;
    request.cursor = options.cursor;
    request.folder = (options.folder ? *options.folder : api->defaultDir()).toStdString();

    const double ratio = services_.pixelRatio ? services_.pixelRatio() : 1.0;
    // A catch block cannot contain co_await, so the exception is kept and the window given back
    // after the block.
    std::exception_ptr placing;
    try {
        co_await tools->excludeFromCapture(true);
        const ScreenRect bar = barRect(screenOf(monitors, rect), ratio);
        co_await tools->enterOverlay(bar, int(std::lround(48 * ratio / 2)), false);
    } catch (...) {
        placing = std::current_exception();
    }
    if (placing) {
        // The window may already be excluded or in overlay mode: give it back before failing.
        if (!alive.expired()) co_await leaveBar();
        std::rethrow_exception(placing);
    }
    if (alive.expired()) co_return;
    const bool countdown = options.countdown;
    // The new phase is set before preparing_ is cleared, so a listener that asks recorderBusy
    // during the change still gets true.
    setState(RecorderState{countdown ? RecPhase::countdown : RecPhase::recording, 0, false, countdown ? 3 : 0, true});
    preparing_ = false;
    if (countdown) {
        const bool go = co_await runCountdown();
        // When cancelled, cancelCountdown() gives the window back and returns to idle itself, so
        // nothing is left to do here.
        if (alive.expired() || !go) co_return;
        // The bar leaves "Starting in 1" for the recording's look before the grab begins: the
        // window is filmed where capture exclusion is not available.
        publish([](RecorderState& s) {
            s.phase = RecPhase::recording;
            s.countdown = 0;
            s.elapsedMs = 0;
        });
        if (services_.shown) {
            // The copy keeps the function and what it captured alive while its task is suspended,
            // even if the controller goes.
            std::function<QCoro::Task<void>()> shown = services_.shown;
            co_await shown();
            if (alive.expired()) co_return;
        }
        // Stopped or cancelled meanwhile: the stop has given the window back.
        if (state().phase != RecPhase::recording || !state().barShown) co_return;
    }
    std::optional<QString> error;
    try {
        api->setMicMuted(false);
        co_await api->start(request);
    } catch (...) {
        error = state::error_text(std::current_exception());
    }
    if (alive.expired()) co_return;
    if (!error) {
        publish([](RecorderState& s) {
            s.phase = RecPhase::recording;
            s.elapsedMs = 0;
        });
        co_return;
    }
    qCWarning(kvRecorder) << "recording not started:" << *error;
    // The window is given back first, then the state goes idle, then the failure is told, so
    // whoever shows the notice finds the app out of bar mode.
    co_await leaveBar();
    if (alive.expired()) co_return;
    toIdle();
    fail(recordingReason(*error));
}

// Ends the countdown before anything is recorded. The phase stays at countdown until the window is
// given back, so start() refuses a new recording until then.
QCoro::Task<void> RecorderController::cancelCountdown() {
    if (state().phase != RecPhase::countdown) co_return;
    std::weak_ptr<const void> alive = lifetime();
    if (countdownTimer_) countdownTimer_->stop();
    if (countdownPending_) {
        countdownPending_ = false;
        // Resumes start() at its countdown wait with false, and it returns there. Other code may
        // run during the signal, so the token is tested again after it.
        emit countdownEnded(false);
    }
    if (alive.expired()) co_return;
    co_await leaveBar();
    if (alive.expired()) co_return;
    toIdle();
}

QCoro::Task<void> RecorderController::stop() {
    std::shared_ptr<RecorderApi> api = api_;
    if (!api) co_return;
    // No recording has begun yet, so stopping here means cancelling, with no file and no saved
    // event.
    if (state().phase == RecPhase::countdown) {
        co_await cancelCountdown();
        co_return;
    }
    if (state().phase != RecPhase::recording && state().phase != RecPhase::paused) co_return;
    std::weak_ptr<const void> alive = lifetime();
    // Set before the first wait: another stop() or toggle() now does nothing, and the page's
    // launch button is disabled.
    publish([](RecorderState& s) { s.phase = RecPhase::finalizing; });
    // Taken when stopping, so the file name carries the time the recording ended.
    const QString stem = stemNow();
    state::Container* c = container_;
    std::optional<QString> error;
    RecentRecording recording;
    try {
        const api::Recording done = co_await api->stop(stem);
        if (alive.expired()) co_return;
        recording = RecentRecording{QString::fromStdString(done.path), done.duration, int64_t(done.sizeBytes),
                                    QString::fromStdString(done.format)};
        co_await c->notifier(recentRecordingsProvider).add(recording);
    } catch (...) {
        // Held until the window is back and the phase idle; the outcome is announced after that,
        // whether saved or failed.
        error = state::error_text(std::current_exception());
    }
    if (alive.expired()) co_return;
    if (error) qCWarning(kvRecorder) << "recording not finished:" << *error;
    co_await leaveBar();
    if (alive.expired()) co_return;
    toIdle();
    if (error) {
        fail(recordingReason(*error));
        co_return;
    }
    RecorderEvent e;
    e.saved = true;
    e.recording = recording;
    events_.publish(e);
}

// Built with an explicit size because a string_view need not end in a null character.
QString RecorderController::stemWord() const {
    const std::string_view word = l10n::L10nQml::instance()->current().text(l10n::Text::recStemWord);
    return QString::fromUtf8(word.data(), qsizetype(word.size()));
}

QString RecorderController::stemNow() const { return recordingStem(stemWord(), services_.now()); }

// Publishes one event for each recording found and returns the folders of the lost ones, which
// recoverLeftovers() passes back to recover(). The list is taken by value so it stays in this
// coroutine's frame across the waits.
QCoro::Task<QStringList> RecorderController::announceRecovered(std::vector<api::RecoveredRecording> found) {
    std::weak_ptr<const void> alive = lifetime();
    state::Container* c = container_;
    QStringList lost;
    for (const api::RecoveredRecording& r : found) {
        RecorderEvent e;
        e.recovery = QString::fromStdString(r.outcome);
        if (r.outcome == "saved" && r.recording) {
            e.saved = true;
            e.recording = RecentRecording{QString::fromStdString(r.recording->path), r.recording->duration,
                                          int64_t(r.recording->sizeBytes), QString::fromStdString(r.recording->format)};
            // Stored before the event is published, so the recent list already holds the recording
            // when its notice appears.
            co_await c->notifier(recentRecordingsProvider).add(e.recording);
            if (alive.expired()) co_return lost;
        } else if (r.outcome == "lost") {
            // The lost event carries its outcome in "recovery" and has no reason set.
            lost << QString::fromStdString(r.folder);
        } else {
            e.reason = QStringLiteral("finish_failed");
            qCWarning(kvRecorder) << "left recording not finished:" << QString::fromStdString(r.error.value_or(""));
        }
        events_.publish(e);
    }
    co_return lost;
}

// Looks for recordings that an earlier run left unfinished, one folder after another. Each folder
// gets a first pass that finishes or reports them and, if some are lost, a second pass with their
// names.
QCoro::Task<void> RecorderController::recoverLeftovers() {
    std::shared_ptr<RecorderApi> api = api_;
    if (!api) co_return;
    std::weak_ptr<const void> alive = lifetime();
    state::Container* c = container_;
    RecorderSettingsController& settingsCtl = c->notifier(recorderSettingsProvider);
    if (!c->read(recorderSettingsProvider).loaded) co_await settingsCtl.loaded();
    if (alive.expired()) co_return;
    // The user's folder is searched first, then the default one, and once if both are the same
    // text. If the settings could not be read, the default folder remains.
    QStringList folders{api->defaultDir()};
    if (const auto& s = c->read(recorderSettingsProvider); !s.error && s.value.folder && !folders.contains(*s.value.folder))
        folders.prepend(*s.value.folder);
    const QString word = stemWord();
    for (const QString& folder : folders) {
        std::vector<api::RecoveredRecording> found;
        // The downloads service that gives FFmpeg starts beside the recorder: waited for a while.
        for (int attempt = 0;; ++attempt) {
            std::optional<QString> error;
            try {
                found = co_await api->recover(folder, word, {});
            } catch (...) {
                error = state::error_text(std::current_exception());
            }
            if (alive.expired()) co_return;
            if (!error) break;
            // Attempts 0 to 15 make 16 tries with 15 pauses of two seconds, about 30 seconds of
            // waiting. Any other error, or the last try failing, ends the whole search, the next
            // folder included.
            if (!error->contains(QLatin1String("ffmpeg_missing")) || attempt >= 15) {
                qCWarning(kvRecorder) << "left recordings not looked for in" << folder << ":" << *error;
                co_return;
            }
            co_await QCoro::sleepFor(std::chrono::seconds(2));
            if (alive.expired()) co_return;
        }
        const QStringList lost = co_await announceRecovered(std::move(found));
        if (alive.expired()) co_return;
        if (lost.isEmpty()) continue;
        // The lost folders go now that they were told; only they are looked at again.
        std::optional<QString> error;
        try {
            found = co_await api->recover(folder, word, lost);
        } catch (...) {
            error = state::error_text(std::current_exception());
        }
        if (alive.expired()) co_return;
        if (error) {
            qCWarning(kvRecorder) << "lost recordings not removed from" << folder << ":" << *error;
            // A failed second pass costs this folder alone; the search goes on with the next.
            continue;
        }
        (void)co_await announceRecovered(std::move(found));
        if (alive.expired()) co_return;
    }
}

// Brings a countdown, recording or pause to its end before the app exits.
QCoro::Task<void> RecorderController::finishForExit() {
    std::weak_ptr<const void> alive = lifetime();
    switch (state().phase) {
    case RecPhase::idle: co_return;
    case RecPhase::countdown: co_await cancelCountdown(); co_return;
    case RecPhase::recording:
    case RecPhase::paused: co_await stop(); co_return;
    case RecPhase::finalizing: break;
    }
    qCInfo(kvRecorder) << "exit: waiting for the recording being finished";
    // A stop() is already under way in this phase, so this waits for the signal that its toIdle()
    // emits.
    co_await qCoro(this, &RecorderController::becameIdle);
}

// One key for starting, stopping and cancelling. A press while finalizing is dropped and not kept
// for later.
QCoro::Task<void> RecorderController::toggle() {
    switch (state().phase) {
    case RecPhase::idle: co_await start(); break;
    case RecPhase::recording:
    case RecPhase::paused: co_await stop(); break;
    case RecPhase::countdown: co_await cancelCountdown(); break;
    case RecPhase::finalizing: break;
    }
}

// The phase changes after the recorder has accepted the pause; if the call throws, the phase stays
// at recording and the exception goes to the caller. resume() works the same way.
QCoro::Task<void> RecorderController::pause() {
    if (state().phase != RecPhase::recording) co_return;
    std::weak_ptr<const void> alive = lifetime();
    if (std::shared_ptr<RecorderApi> api = api_) co_await api->pause();
    if (!alive.expired()) publish([](RecorderState& s) { s.phase = RecPhase::paused; });
}

QCoro::Task<void> RecorderController::resume() {
    if (state().phase != RecPhase::paused) co_return;
    std::weak_ptr<const void> alive = lifetime();
    if (std::shared_ptr<RecorderApi> api = api_) co_await api->resume();
    if (!alive.expired()) publish([](RecorderState& s) { s.phase = RecPhase::recording; });
}

// The shown mute flips at once, even if the call fails or there is no recorder. Outside the
// countdown, the next status sets it to the recorder's own value through apply().
void RecorderController::toggleMic() {
    const bool muted = !state().micMuted;
    if (api_) {
        try {
            api_->setMicMuted(muted);
        } catch (...) {
            qCWarning(kvRecorder) << "microphone not switched:" << state::error_text(std::current_exception());
        }
    }
    publish([muted](RecorderState& s) { s.micMuted = muted; });
}

const state::NotifierProvider<RecorderController> recorderProvider =
    state::NotifierProvider<RecorderController>().named("recorder");

}  // namespace kestova::recorder
