// The overlay on X11: Qt's window flags carry the frame (Motif hints), the stacking above the
// others (_NET_WM_STATE_ABOVE) and the refusal of the focus (WM_HINTS input); the rounded corners
// are a SHAPE mask; the activation is asked of the window manager as a pager asks it, which
// window managers grant without their focus-stealing rules (the overlay answers the user's own
// hot key, so it may take the focus from the program in front).
#include "platform/window_mode.hpp"

#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QWindow>

#include <algorithm>
#include <cmath>

#include "platform/linux/x11.hpp"

namespace kestova::runner::platform {

namespace {

constexpr Qt::WindowFlags kOverlayFlags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

QRect logical(const QWindow* window, const ScreenRect& area) {
    const qreal ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    // X has no window of no width or height: the smallest is one pixel.
    return QRect(qRound(area.left / ratio), qRound(area.top / ratio), std::max(1, qRound(area.width() / ratio)),
                 std::max(1, qRound(area.height() / ratio)));
}

// _NET_WM_STATE_ABOVE on or off through the window manager (a mapped window's state belongs to it).
void ask_above(QWindow* window, bool above) {
    xcb_connection_t* c = x11::connection();
    xcb_ewmh_connection_t* e = x11::ewmh();
    const xcb_window_t w = x11::window_of(window);
    if (!c || !e || !w) return;
    xcb_ewmh_request_change_wm_state(e, 0, w, above ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                     e->_NET_WM_STATE_ABOVE, XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(c);
}

// Brings the window to the front with the keyboard focus (the engine's view inside it takes it
// from the window's activation).
void force_foreground(QWindow* window) {
    window->raise();
    xcb_connection_t* c = x11::connection();
    xcb_ewmh_connection_t* e = x11::ewmh();
    const xcb_window_t w = x11::window_of(window);
    if (c && e && w) {
        xcb_ewmh_request_change_active_window(e, 0, w, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                              XCB_WINDOW_NONE);
        xcb_flush(c);
    }
    window->requestActivate();
}

}  // namespace

SavedWindow save_window(const QWindow* window) {
    return SavedWindow{window->flags(), window->windowStates(), window->geometry(), window->isVisible(),
                       window->minimumSize()};
}

void show_as_overlay(QWindow* window, const ScreenRect& area, int radius, bool activate) {
    if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
    Qt::WindowFlags flags = (window->flags() & ~Qt::WindowDoesNotAcceptFocus) | kOverlayFlags;
    if (!activate) flags |= Qt::WindowDoesNotAcceptFocus;
    window->setFlags(flags);
    window->setWindowStates(Qt::WindowNoState);
    const QRect target = logical(window, area);
    // The overlay takes exactly its rectangle (the recorder's bar is far below the app's minimum
    // size, which X window managers would otherwise enforce).
    window->setMinimumSize(QSize(1, 1));
    window->setGeometry(target);
    if (!window->isVisible()) window->show();
    ask_above(window, true);
    if (radius > 0) {
        // The rectangle one pixel larger than the window, with corner ellipses of 2r × 2r.
        const qreal ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, target.width() + 1, target.height() + 1), radius / ratio, radius / ratio);
        window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        window->setMask(QRegion());
    }
    window->requestUpdate();
    if (activate) force_foreground(window);
}

void restore_window(QWindow* window, const SavedWindow& saved) {
    window->setMask(QRegion());
    if (!(saved.flags & Qt::WindowStaysOnTopHint)) ask_above(window, false);
    window->setFlags(saved.flags);
    window->setMinimumSize(saved.minimumSize);
    window->setGeometry(saved.geometry);
    window->setWindowStates(saved.states & ~Qt::WindowMinimized);
}

bool exclude_from_capture(QWindow*, bool) { return false; }

void beep() {
    if (xcb_connection_t* c = x11::connection()) {
        xcb_bell(c, 0);
        xcb_flush(c);
    }
}

}  // namespace kestova::runner::platform
