// The X11 side of the screen tools: Qt's own connection to the X server and what they share on it.
//
// Everything goes through the connection Qt's xcb platform opened, so grabs deliver their key
// events into Qt's event queue (where the hot keys' native event filter reads them) and the
// requests are ordered with Qt's own. Without the xcb platform (offscreen, Wayland without
// XWayland) connection() is null and every screen tool answers its failure value.
//
// Threads: the UI thread.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <string_view>

class QWindow;

namespace kestova::runner::x11 {

// Null unless the application runs on X11.
xcb_connection_t* connection();
// The screen of the display the application runs on (its root window); null without a connection.
xcb_screen_t* screen();
// The interned atom of `name` (cached); XCB_ATOM_NONE when it cannot be had.
xcb_atom_t atom(std::string_view name);
// The EWMH atoms and helpers on the connection; null without a connection.
xcb_ewmh_connection_t* ewmh();
// The X window of a Qt window (0 when it has none yet).
xcb_window_t window_of(const QWindow* window);

// Replies and errors are malloc'ed by xcb.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace kestova::runner::x11
