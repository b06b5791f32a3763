/*
 * Takes screenshots through the runner's screen tools and carries them to the clipboard, a file or
 * the recorder. A hot-key slot starts region() or full(), and both get their picture from shoot().
 * region() makes the shot the controller's state once the overlay is up, and finish(), cancel() or
 * film() takes it out again; full() goes straight to deliver(), which ends in one CaptureEvent.
 * The controller may go away during a wait, so the coroutines keep a weak lifetime token and test
 * it before they publish or set the state afterwards. busy_ bars a second shot while one is being
 * taken, a non-null state while the overlay is open.
 */
#include "kestova/capture/capture_controller.hpp"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <chrono>

Q_LOGGING_CATEGORY(kvCapture, "kestova.capture")

namespace kestova::capture {

namespace {

// Right and bottom are exclusive, so a point on the edge shared by two monitors belongs to one of
// them: x = 1920 is outside 0..1920 and inside 1920..3840.
bool holds(const ScreenRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ScreenRect moved(const ScreenRect& r, double dx, double dy) {
    return ScreenRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// An unreadable file gives empty bytes, which shoot() then sees as a null image and reports as no
// shot.
QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

// The centre of the zone decides: a zone from 1800 to 2200 has its centre at 2000 and so belongs
// to the second of two monitors 1920 wide. Without a zone, or with a centre on no screen, the
// mouse's screen answers, and failing that the whole picture.
ScreenRect CaptureSession::screenFor(std::optional<ScreenRect> zone) const {
    if (zone) {
        const double cx = zone->left + zone->width() / 2, cy = zone->top + zone->height() / 2;
        for (const ScreenRect& s : screens) {
            if (holds(s, cx, cy)) return s;
        }
    }
    return mouseScreen ? *mouseScreen : whole();
}

// Shifts desktop coordinates to picture coordinates, whose zero is the top left corner of the
// shot. With origin.left = -1920, a monitor at 0..1920 lands at 1920..3840. Monitors wholly off
// the picture are dropped.
void place_screens(CaptureSession& session, const std::vector<MonitorInfo>& monitors,
                   const std::optional<ScreenRect>& mouse) {
    const ScreenRect picture{0, 0, session.origin.width(), session.origin.height()};
    session.screens.clear();
    for (const MonitorInfo& m : monitors) {
        const ScreenRect r = moved(m.rect, -session.origin.left, -session.origin.top);
        if (overlaps(r, picture)) session.screens.push_back(r);
    }
    session.mouseScreen.reset();
    if (mouse) {
        const ScreenRect r = moved(*mouse, -session.origin.left, -session.origin.top);
        // The mouse's screen counts only if it equals a kept one exactly. Both went through the
        // same subtraction, so equal inputs stay equal; a monitor that was dropped or has changed
        // between the two calls leaves mouseScreen empty.
        for (const ScreenRect& s : session.screens) {
            if (s == r) session.mouseScreen = r;
        }
    }
}

const state::Provider<CaptureServices> captureServicesProvider =
    state::Provider<CaptureServices>([](state::Ref) {
        CaptureServices s;
        s.readBytes = read_file;
        return s;
    }).named("captureServices");

CaptureState CaptureController::build(state::Ref ref) {
    container_ = &ref.container();
    tools_ = ref.read(screenToolsProvider);
    api_ = ref.read(captureApiProvider);
    services_ = ref.read(captureServicesProvider);
    return nullptr;
}

// Runs a task nobody awaits and logs its failure. The task is a parameter, not a capture, because
// the closure dies at the end of this statement while the coroutine's frame, which owns its
// parameters, lives on.
void CaptureController::detach(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            qCWarning(kvCapture) << "capture:" << state::error_text(std::current_exception());
        }
    }(std::move(task));
}

QCoro::Task<CaptureSettings> CaptureController::settings() {
    CaptureSettingsController& s = container_->notifier(captureSettingsProvider);
    // The state is read again after the wait, since before it holds only the default. A failed
    // first read also ends the wait, and the default is then used.
    if (!container_->read(captureSettingsProvider).loaded) co_await s.loaded();
    co_return container_->read(captureSettingsProvider).value;
}

// Answers null for each way a shot can fail, thrown errors of the tools included, so callers have
// one case to handle. Tools and services are copied before the delay because the controller may be
// gone after it.
QCoro::Task<std::shared_ptr<CaptureSession>> CaptureController::shoot(CaptureSettings settings, bool all) {
    std::shared_ptr<ScreenTools> tools = tools_;
    if (!tools) co_return std::shared_ptr<CaptureSession>();
    CaptureServices services = services_;
    std::weak_ptr<const void> alive = lifetime();
    // Widened before the product, so that a long delay cannot overflow an int: a delay of 3 with
    // secondMs at 1000 waits 3000 ms.
    if (settings.delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(settings.delay) * services.secondMs));
    if (alive.expired()) co_return std::shared_ptr<CaptureSession>();
    try {
        // The folder and the BMP in it go when this block is left, on whichever path; the image is
        // decoded into memory before that.
        PrivateTempDir dir(QStringLiteral("kv-capture-"));
        if (!dir.ok()) co_return std::shared_ptr<CaptureSession>();
        const QString path = dir.file(QStringLiteral("screen.bmp"));
        const std::optional<ScreenRect> origin = co_await tools->capture(path, all, settings.cursor);
        if (!origin) co_return std::shared_ptr<CaptureSession>();
        const QByteArray bytes = services.readBytes ? services.readBytes(path) : QByteArray();
        auto session = std::make_shared<CaptureSession>();
        session->image = QImage::fromData(bytes, "BMP");
        if (session->image.isNull()) co_return std::shared_ptr<CaptureSession>();
        session->origin = *origin;
        // Only a shot of the whole desktop needs the layout of its monitors; for a single monitor
        // the list stays empty.
        if (all) {
            const std::vector<MonitorInfo> monitors = co_await tools->monitors();
            const std::optional<ScreenRect> mouse = co_await tools->cursorScreen();
            place_screens(*session, monitors, mouse);
        }
        co_return session;
    } catch (...) {
        qCWarning(kvCapture) << "shot failed:" << state::error_text(std::current_exception());
        co_return std::shared_ptr<CaptureSession>();
    }
}

QCoro::Task<void> CaptureController::region() {
    if (busy_ || state() || (recorderBusy && recorderBusy())) co_return;
    std::weak_ptr<const void> alive = lifetime();
    // Set before the first wait, so a second press during the delay or the capture is turned away.
    busy_ = true;
    try {
        const CaptureSettings s = co_await settings();
        std::shared_ptr<CaptureSession> session = co_await shoot(s, true);
        if (alive.expired()) co_return;
        if (!session) {
            events_.publish(CaptureEvent{});
            busy_ = false;
            co_return;
        }
        std::shared_ptr<ScreenTools> tools = tools_;
        co_await tools->enterOverlay(session->origin, 0, true);
        if (alive.expired()) co_return;
        // The session is published only after the overlay is entered, and before busy_ is cleared,
        // so one of the two guards holds throughout.
        setState(std::move(session));
        busy_ = false;
    } catch (...) {
        if (!alive.expired()) busy_ = false;
        throw;
    }
}

// Unlike region(), this does not ask recorderBusy, so a full shot can be taken during a recording.
// busy_ stays set until the delivery is over.
QCoro::Task<void> CaptureController::full() {
    if (busy_ || state()) co_return;
    std::weak_ptr<const void> alive = lifetime();
    busy_ = true;
    try {
        const CaptureSettings s = co_await settings();
        std::shared_ptr<CaptureSession> session = co_await shoot(s, false);
        if (alive.expired()) co_return;
        if (!session) {
            events_.publish(CaptureEvent{});
        } else {
            // Read first, because the session is given up before deliver() needs the rectangle.
            const ScreenRect whole = session->whole();
            QImage picture = std::move(session->image);
            session.reset();
            co_await deliver(s, std::move(picture), whole, s.copy, true);
        }
    } catch (...) {
        if (!alive.expired()) busy_ = false;
        throw;
    }
    if (!alive.expired()) busy_ = false;
}

// A failure is only logged, so finish() and film() go on with the picture or the zone they already
// hold.
QCoro::Task<void> CaptureController::leaveOverlay() {
    std::shared_ptr<ScreenTools> tools = tools_;
    if (!tools) co_return;
    try {
        co_await tools->exitOverlay();
    } catch (...) {
        qCWarning(kvCapture) << "overlay not left:" << state::error_text(std::current_exception());
    }
}

// Clearing the state before the first wait claims the session: a second finish(), cancel() or
// film() finds null and returns. busy_ is not set here, so a new shot may start while this one is
// still being saved.
QCoro::Task<void> CaptureController::finish(ScreenRect rect, bool save) {
    CaptureState session = state();
    if (!session) co_return;
    std::weak_ptr<const void> alive = lifetime();
    setState(nullptr);
    co_await leaveOverlay();
    if (alive.expired()) co_return;
    const CaptureSettings s = co_await settings();
    if (alive.expired()) co_return;
    QImage picture = session->image;
    session.reset();
    // Without saving, the clipboard is the only place the picture goes, so it is copied whatever
    // the setting says.
    co_await deliver(s, std::move(picture), rect, save ? s.copy : true, save);
}

QCoro::Task<void> CaptureController::cancel() {
    if (!state()) co_return;
    setState(nullptr);
    co_await leaveOverlay();
}

QCoro::Task<void> CaptureController::film(ScreenRect rect) {
    CaptureState session = state();
    if (!session) co_return;
    std::weak_ptr<const void> alive = lifetime();
    setState(nullptr);
    // Back from picture to desktop coordinates, while the session still gives the origin: with
    // origin.left = -1920, a left edge of 100 becomes -1820.
    const ScreenRect zone = moved(rect, session->origin.left, session->origin.top);
    session.reset();
    co_await leaveOverlay();
    if (alive.expired()) co_return;
    if (onFilm) onFilm(zone);
}

// The slots are the CaptureShortcut values that captureHotkeysProvider registers, so the two
// numberings must stay in step.
void CaptureController::onHotkey(int slot) {
    switch (slot) {
    case 0: detach(region()); break;
    case 1: detach(full()); break;
    case 2:
        if (onRecordToggle) onRecordToggle();
        break;
    default: break;
    }
}

QCoro::Task<CaptureResult> CaptureController::saveCapture(CaptureSettings settings, QByteArray png) {
    std::shared_ptr<CaptureApi> api = api_;
    // Taken once per save, so each name tried for this capture carries the same minute.
    const QDateTime now = services_.now();
    co_return co_await capture::saveCapture(std::move(settings), std::move(png), api, now);
}

// The copy comes before the save, and an exception in either ends the delivery with a default
// event, without partial results.
QCoro::Task<void> CaptureController::deliver(CaptureSettings settings, QImage picture, ScreenRect rect, bool copy,
                                             bool save) {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<ScreenTools> tools = tools_;
    CaptureEvent event;
    try {
        QImage cut = cropImage(picture, rect);
        picture = QImage();
        QByteArray png = encodePng(cut);
        if (copy) {
            // This format gives bytes in R, G, B, A order and rows without padding, as
            // bmpFromRgba() expects.
            const QImage rgba = cut.convertToFormat(QImage::Format_RGBA8888);
            cut = QImage();
            QByteArray bmp = bmpFromRgba(rgba.width(), rgba.height(), rgba.constBits());
            co_await copyBitmap(tools, std::move(bmp));
        }
        cut = QImage();
        event.result.png = png;
        if (save) {
            // saveCapture() reads members, so it must not be called once the controller is gone.
            if (alive.expired()) co_return;
            event.result = co_await saveCapture(settings, png);
        }
        if (settings.sound && tools) {
            // Not awaited: the event does not wait for the sound, and a failed beep does not spoil
            // the delivery.
            [](std::shared_ptr<ScreenTools> t) -> QCoro::Task<void> {
                try {
                    co_await t->beep();
                } catch (...) {
                }
            }(tools);
        }
        event.done = true;
    } catch (...) {
        qCWarning(kvCapture) << "delivery failed:" << state::error_text(std::current_exception());
        event = CaptureEvent{};
    }
    if (!alive.expired()) events_.publish(event);
}

const state::NotifierProvider<CaptureController> captureProvider =
    state::NotifierProvider<CaptureController>().named("capture");

// Runs again when the tools, the settings or the editing flag change. Disposing the earlier run
// cancels its listener and clears `live`, so a late answer to an outdated registration is dropped.
const state::Provider<bool> captureHotkeysProvider = state::Provider<bool>([](state::Ref ref) {
    std::shared_ptr<ScreenTools> tools = ref.watch(screenToolsProvider);
    const auto& settings = ref.watch(captureSettingsProvider);
    const bool editing = ref.watch(captureKeyEditingProvider);
    if (!tools || !settings.loaded) return false;
    state::Container* container = &ref.container();
    auto live = std::make_shared<bool>(true);
    ref.onDispose([live] { *live = false; });
    state::Stream<int> presses = tools->hotkeys();
    // Listening starts before the keys are registered, as presses without a listener are lost.
    presses.listen([container](const int& slot) { container->notifier(captureProvider).onHotkey(slot); });
    ref.onDispose([presses]() mutable { presses.cancel(); });
    std::vector<Hotkey> keys;
    // During editing the list stays empty, which removes the registered hot keys from the runner.
    if (!editing) {
        for (CaptureShortcut s : kCaptureShortcuts) {
            if (auto spec = settings.value.keyOf(s)) {
                if (auto key = hotkeyOf(int(s), *spec)) keys.push_back(*key);
            }
        }
    }
    [](std::shared_ptr<ScreenTools> t, std::vector<Hotkey> list, bool editing, state::Container* c,
       std::shared_ptr<bool> live) -> QCoro::Task<void> {
        try {
            const std::vector<int> refused = co_await t->registerHotkeys(std::move(list));
            if (!*live) co_return;
            c->notifier(captureKeyRegistrationsProvider).answered();
            // The answer to an empty list says nothing about the keys, so the failures found
            // earlier stay.
            if (editing) co_return;
            std::set<CaptureShortcut> failed;
            for (int id : refused) {
                if (id >= 0 && id <= 2) failed.insert(CaptureShortcut(id));
            }
            c->notifier(captureKeyFailuresProvider).set(std::move(failed));
        } catch (...) {
            qCWarning(kvCapture) << "hot keys not registered:" << state::error_text(std::current_exception());
        }
    }(tools, std::move(keys), editing, container, live);
    return true;
}).named("captureHotkeys");

}  // namespace kestova::capture
