/*
 * Switches the main window between its normal and a compact form, and keeps that mode as state
 * which QML can read. MiniController owns the mode and the on-top wish and asks an AppWindow,
 * obtained from a provider, to carry them out; NativeAppWindow does so on the real QWindow. It
 * saves size limits and geometry on entering and puts them back on leaving. Window errors are
 * logged and do not undo the mode. Code that resumes after a wait checks that the window or the
 * controller still exists.
 */
#include "kestova/playback/mini_player.hpp"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace kestova::playback {

namespace {
using namespace std::chrono_literals;

// Window states change asynchronously on X11: waits (at most 1 s) until `states` are gone, then a
// moment for the geometry that comes with it.
QCoro::Task<void> until_left(QPointer<QWindow> w, Qt::WindowStates states) {
    // 50 rounds of 20 ms make up the one-second limit. Reaching it is not an error: the caller
    // carries on with whatever state the window has then. The loop also ends if the window is
    // destroyed, so callers must test their pointer again.
    for (int i = 0; i < 50 && w && (w->windowStates() & states); ++i) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await timer;
    }
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(100ms);
    co_await settle;
}
}  // namespace

// Stores a function instead of a window, so each operation finds the window that exists at that
// moment. An empty function or a null result turns the operation into a no-op.
NativeAppWindow::NativeAppWindow(std::function<QWindow*()> current) : current_(std::move(current)) {}

QWindow* NativeAppWindow::mainWindow() {
    // Dialogs and popups with a transient parent are passed over, as are hidden windows; the
    // result is null while no main window is visible.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->inherits("QQuickWindow") && !w->transientParent()) return w;
    return nullptr;
}

QCoro::Task<void> NativeAppWindow::enterCompact(bool onTop) {
    QPointer<QWindow> w = current_ ? current_() : nullptr;
    if (!w) co_return;
    if (w->windowStates() & Qt::WindowFullScreen) {
        w->setWindowStates(w->windowStates() & ~Qt::WindowFullScreen);
        co_await until_left(w, Qt::WindowFullScreen);
        if (!w) co_return;
    }
    // Read after full screen has been left, since a window can return from full screen to being
    // maximised.
    wasMaximised_ = (w->windowStates() & Qt::WindowMaximized) != 0;
    if (wasMaximised_) {
        w->setWindowStates(w->windowStates() & ~Qt::WindowMaximized);
        co_await until_left(w, Qt::WindowMaximized);
        if (!w) co_return;
    }
    // Saved once both states are gone. Taken earlier, it would be the full-screen or maximised
    // size, and leaveCompact would restore that as the normal size.
    bounds_ = w->geometry();
    minimum_ = w->minimumSize();
    // The old minimum has to be lowered before the resize, or it could hold the window above the
    // compact size.
    w->setMinimumSize(kCompactSize);
    w->setMaximumSize(kCompactMaximum);
    w->setFlag(Qt::WindowMaximizeButtonHint, false);
    w->resize(kCompactSize);
    w->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QCoro::Task<void> NativeAppWindow::leaveCompact() {
    QPointer<QWindow> w = current_ ? current_() : nullptr;
    if (!w) co_return;
    w->setFlag(Qt::WindowStaysOnTopHint, false);
    // The compact maximum must be lifted before setGeometry, or the restored size would be cut
    // down to it.
    w->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));  // Qt's "no maximum" (QWINDOWSIZE_MAX)
    w->setFlag(Qt::WindowMaximizeButtonHint, true);
    // Both are optional and stay empty if enterCompact has not got as far as saving them; the
    // window then keeps what it has.
    if (minimum_) w->setMinimumSize(*minimum_);
    if (bounds_) w->setGeometry(*bounds_);
    // Comes after setGeometry, so that un-maximising later returns to the saved bounds.
    if (wasMaximised_) w->showMaximized();
    co_return;
}

QCoro::Task<void> NativeAppWindow::setOnTop(bool onTop) {
    if (QWindow* w = current_ ? current_() : nullptr) w->setFlag(Qt::WindowStaysOnTopHint, onTop);
    co_return;
}

void NativeAppWindow::startMove() {
    if (QWindow* w = current_ ? current_() : nullptr) {
        if (!w->startSystemMove()) qInfo("window: the window manager refused the move");
    }
}

// ---------------------------------------------------------------------------------------------

MiniState MiniController::build(state::Ref) { return MiniState{}; }

// Turns a failing window step into a log line, so enter and leave continue and the mode still
// changes.
QCoro::Task<void> MiniController::guard(QCoro::Task<void> step) {
    try {
        co_await std::move(step);
    } catch (...) {
        qWarning("window: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

QCoro::Task<void> MiniController::enter() {
    if (state().compact) co_return;
    MiniState s = state();
    s.compact = true;
    // The mode changes before the window is touched, so a second enter during the wait returns at
    // once.
    setState(s);
    std::shared_ptr<AppWindow> window = ref().read(appWindowProvider);
    if (window) co_await guard(window->enterCompact(s.onTop));
}

QCoro::Task<void> MiniController::leave() {
    if (!state().compact) co_return;
    // The controller may be disposed of while the window is restored; this expires then, and
    // state() must not be used any more.
    const std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AppWindow> window = ref().read(appWindowProvider);
    if (window) co_await guard(window->leaveCompact());
    if (alive.expired()) co_return;
    // Read again after the wait, so a change to onTop made meanwhile is kept.
    MiniState s = state();
    s.compact = false;
    setState(s);
}

QCoro::Task<void> MiniController::toggle() {
    if (!state().compact) {
        co_await enter();
    } else {
        co_await leave();
    }
}

QCoro::Task<void> MiniController::setOnTop(bool onTop) {
    MiniState s = state();
    s.onTop = onTop;
    setState(s);
    // Outside compact mode the wish is just remembered; the next enter passes it to the window.
    if (!s.compact) co_return;
    std::shared_ptr<AppWindow> window = ref().read(appWindowProvider);
    if (window) co_await guard(window->setOnTop(onTop));
}

// Has its own try block because guard takes a task, and this call is synchronous.
void MiniController::startMove() {
    try {
        if (std::shared_ptr<AppWindow> window = ref().read(appWindowProvider)) window->startMove();
    } catch (...) {
        qWarning("window: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

const state::Provider<std::shared_ptr<AppWindow>> appWindowProvider =
    state::Provider<std::shared_ptr<AppWindow>>([](state::Ref) -> std::shared_ptr<AppWindow> {
        return std::make_shared<NativeAppWindow>(&NativeAppWindow::mainWindow);
    }).named("appWindow");

const state::NotifierProvider<MiniController> miniPlayerProvider =
    state::NotifierProvider<MiniController>().named("miniPlayer");

namespace {
// The frame reads the mode by name. Published here, after the provider in this file is made:
// another file's initialiser could run before it.
const bool kExposed = [] {
    // alwaysOnTop and onTop carry the same value under two names; change them together, as QML
    // looks them up by string.
    state::exposeToQml(QStringLiteral("miniPlayer"), miniPlayerProvider, [](const MiniState& s) {
        return QVariant(QVariantMap{{QStringLiteral("compact"), s.compact},
                                    {QStringLiteral("alwaysOnTop"), s.onTop},
                                    {QStringLiteral("onTop"), s.onTop}});
    });
    return true;
}();
}  // namespace

}  // namespace kestova::playback
