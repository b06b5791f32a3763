// The other programs' windows a recording or a screenshot can aim at: top-level windows from the
// top of the stacking order down, at most kMaxListedWindows, each with its outer rectangle (frame
// included) and its title.
//
// A window is left out when it is the runner's own window, not visible, minimised, owned by another
// window (a dialog's transient), a tool window (on X11: a window type other than normal or dialog,
// or one that skips the taskbar), on another virtual desktop, untitled, without a readable
// rectangle, or narrower or lower than kMinListedSide pixels. Titles are cut to kMaxTitleUnits
// UTF-16 units (never inside a surrogate pair).
//
// Threads: the UI thread. Without a display the list is empty.
#pragma once

#include <QtCore/QString>

#include <optional>
#include <vector>

#include "platform/screen_rect.hpp"

class QWindow;

namespace kestova::runner::platform {

inline constexpr int kMaxListedWindows = 64;
inline constexpr int kMinListedSide = 64;
inline constexpr int kMaxTitleUnits = 511;

struct WindowEntry {
    ScreenRect rect;
    QString title;
    bool operator==(const WindowEntry&) const = default;
};

// What the system says of one top-level window.
struct WindowFacts {
    bool own = false;          // the runner's main window
    bool visible = true;
    bool minimised = false;
    bool owned = false;        // has an owner window
    bool toolWindow = false;
    bool otherDesktop = false;
    QString title;
    std::optional<ScreenRect> rect;  // outer rectangle; none when it cannot be read
};

// The entry of a window that is listed, none for one that is left out.
std::optional<WindowEntry> listed_window(const WindowFacts& facts);

// The entries of windows given from the top down, stopping at kMaxListedWindows.
std::vector<WindowEntry> listed_windows(const std::vector<WindowFacts>& topDown);

// The system's windows from the top down, as listed_windows() keeps them. `own` is the runner's
// main window (may be null).
std::vector<WindowEntry> top_windows(const QWindow* own);

}  // namespace kestova::runner::platform
