// The monitors of the desktop and the pointer, for the screen tools.
//
// Monitors are the display's monitors in the system's order with their full rectangles (not the
// work areas); on X11 they are RandR 1.5's monitors, so a screen split with `xrandr --setmonitor`
// lists its parts. Without a display these tools can reach (no X server, a Wayland session without
// XWayland, the offscreen platform) every answer is empty.
//
// Threads: the UI thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/screen_rect.hpp"

namespace kestova::runner::platform {

struct MonitorEntry {
    ScreenRect rect;
    bool primary = false;
    bool operator==(const MonitorEntry&) const = default;
};

struct Point {
    int32_t x = 0, y = 0;
};

// Whether the screen tools have a display to work on.
bool screen_tools_available();

// The monitors in the system's order; empty without a display.
std::vector<MonitorEntry> monitors();

// The rectangle of the monitor nearest to the pointer (the one under it when there is one); the
// whole virtual screen when the system lists no monitor; none without a display.
std::optional<ScreenRect> MonitorRectAtCursor();

// The bounding rectangle of every monitor (on X11 the root window); none without a display.
std::optional<ScreenRect> virtual_screen();

// The monitor that holds `point`, else the one nearest to it (the smallest distance from the point
// to its rectangle; the first of equals); none for an empty list.
std::optional<ScreenRect> nearest_monitor(const std::vector<MonitorEntry>& monitors, Point point);

}  // namespace kestova::runner::platform
