// Top-level windows of the desktop by title, for recording one window.
//
// On Linux the X server of $DISPLAY is asked for the window manager's client list
// (_NET_CLIENT_LIST; the root's children when no window manager keeps one) and each window's
// title (_NET_WM_NAME in UTF-8, else WM_NAME). The first window whose title equals the given text
// exactly is answered. No display, no match or a title of no window all answer nothing.
//
// Threads: any; each call opens and closes its own connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::platform {

// The X window id of the first top-level window titled exactly `title`.
std::optional<uint32_t> find_window_by_title(std::string_view title);

// The display the grab reads: $DISPLAY, else ":0".
std::string current_display();

}  // namespace kestova::platform
