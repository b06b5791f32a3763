// CaptureController (captureProvider) runs every screenshot of the app.
//
// region(): all screens are shot into one frozen picture (after the settings' timer), the main
// window becomes a borderless overlay over them (the runner's overlay mode) and the state holds the
// session until the overlay's finish(), cancel() or film() clears it. full(): the screen under the
// mouse is shot and delivered whole at once. The two are exclusive: a request that arrives while a
// capture is being prepared (timer included) or while the overlay shows is dropped; region() is
// also dropped while the recorder is busy (its hook), full() is not.
//
// Delivery: the rectangle is cut out and encoded as PNG once; it goes to the clipboard when asked,
// is saved when asked (capture_delivery.hpp), the shutter sound follows when the settings ask; the
// outcome is one event: CaptureDone with the result, or CaptureFailed. A failure while shooting
// (the runner's, an unreadable or undecodable bitmap) is CaptureFailed too; the temporary folder
// is gone on every path. An error while entering the overlay ends region() with that error.
//
// Hooks: the recorder fills onRecordToggle (third hot key), onFilm (the overlay's Record button;
// zone in virtual-screen pixels) and recorderBusy when it is created.
//
// captureHotkeysProvider, kept alive by the root view: whenever the screen tools, the settings or
// the editing flag change it listens to the runner's hot keys and registers the three bindings
// (none while the settings page records a combination); the refused ones become the failure set.
//
// Threads: the UI thread. Entry points never throw into the event loop.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtGui/QImage>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/capture/capture_delivery.hpp"
#include "kestova/capture/capture_settings.hpp"
#include "kestova/capture/screen_tools.hpp"
#include "kestova/state/broadcast.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

struct CaptureSession {
    QImage image;                              // the frozen picture, physical pixels
    ScreenRect origin;                         // the captured rectangle, virtual-screen pixels
    std::vector<ScreenRect> screens;           // monitors in picture coordinates
    std::optional<ScreenRect> mouseScreen;     // the monitor under the mouse, when one of screens

    ScreenRect whole() const { return ScreenRect{0, 0, double(image.width()), double(image.height())}; }
    // The first screen holding the zone's centre; else the mouse's screen; else the whole picture.
    ScreenRect screenFor(std::optional<ScreenRect> zone = std::nullopt) const;
};

// `screens` and `mouseScreen` of a session from the runner's answers.
void place_screens(CaptureSession& session, const std::vector<MonitorInfo>& monitors,
                   const std::optional<ScreenRect>& mouse);

struct CaptureEvent {
    bool done = false;  // false: CaptureFailed
    CaptureResult result;
};

// What the controller takes from the app; tests give their own.
struct CaptureServices {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QByteArray(const QString&)> readBytes;  // empty when unreadable
    int secondMs = 1000;                                   // the timer's second
};
extern const state::Provider<CaptureServices> captureServicesProvider;

using CaptureState = std::shared_ptr<const CaptureSession>;  // null: no overlay

class CaptureController : public QObject, public state::Notifier<CaptureState> {
    Q_OBJECT
public:
    CaptureState build(state::Ref ref) override;

    QCoro::Task<void> region();
    QCoro::Task<void> full();
    QCoro::Task<void> finish(ScreenRect rect, bool save);
    QCoro::Task<void> cancel();
    QCoro::Task<void> film(ScreenRect rect);
    void onHotkey(int slot);
    QCoro::Task<CaptureResult> saveCapture(CaptureSettings settings, QByteArray png);

    state::Stream<CaptureEvent> events() { return events_.stream(); }
    bool busy() const noexcept { return busy_; }

    std::function<void()> onRecordToggle;
    std::function<void(ScreenRect)> onFilm;
    std::function<bool()> recorderBusy;

    // Runs a task of the controller without letting its error reach the event loop.
    static void detach(QCoro::Task<void> task);

private:
    QCoro::Task<CaptureSettings> settings();
    QCoro::Task<std::shared_ptr<CaptureSession>> shoot(CaptureSettings settings, bool all);
    QCoro::Task<void> deliver(CaptureSettings settings, QImage picture, ScreenRect rect, bool copy, bool save);
    QCoro::Task<void> leaveOverlay();

    state::Container* container_ = nullptr;
    std::shared_ptr<ScreenTools> tools_;
    std::shared_ptr<CaptureApi> api_;
    CaptureServices services_;
    state::Broadcast<CaptureEvent> events_;
    bool busy_ = false;
};

extern const state::NotifierProvider<CaptureController> captureProvider;
extern const state::Provider<bool> captureHotkeysProvider;

}  // namespace kestova::capture
