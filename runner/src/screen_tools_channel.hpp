// The runner's end of "org.kestova.media/screen_tools": the window-level services of the screenshot
// and recording features.
//
// Calls from the UI, each answered once (arguments read as in channel_args.hpp: a value of the
// wrong kind reads as the default, no call fails for a bad argument):
//   "registerHotkeys" {"keys": [{"id": slot 0-7, "mods": 1 Alt + 2 Ctrl + 4 Shift + 8 Windows key,
//       "key": virtual-key code > 0}, ...]}: replaces the whole set (an empty or missing list
//       removes every hot key); elements outside those ranges are skipped without a trace; answers
//       the list of slots the system refused, in the order of the elements.
//   "capture" {"path", "all", "cursor"}: the monitor under the pointer (the whole virtual screen
//       with "all") into a BMP file (screen_capture.hpp); answers its rectangle map, or the error
//       "capture_failed" with an empty message.
//   "monitor": the rectangle map of the monitor nearest to the pointer.
//   "monitors": [{rectangle map + "primary"}, ...] in the system's order.
//   "windows": [{rectangle map + "title"}, ...], at most 64, from the top down (window_list.hpp).
//   "enterOverlay" {"x", "y", "width", "height", "radius", "activate" (true when absent)}: the main
//       window as a topmost borderless overlay over that rectangle; the state before is saved by
//       the first "enterOverlay" only.
//   "exitOverlay": restores the saved state, minimising the window again when it was not shown
//       before; answers whether it was shown (the last such answer, initially true, when nothing
//       was saved).
//   "copyImage" {"path"}: whether the BMP file's picture is now on the clipboard.
//   "beep": the system's default sound.
//   "excludeFromCapture" {"on"}: whether the system hid the window from captures (never on X11).
//   anything else: not implemented.
// Rectangle maps are {"x", "y", "width", "height"} of 32-bit integers in physical pixels.
//
// Call to the UI (on its end of the channel, app::ui_end): "hotkey" with the slot of a pressed hot
// key; no answer is expected.
//
// Without a display the screen tools can reach (offscreen, Wayland without XWayland) every hot key
// is refused, "capture" fails, "monitor" answers no value, the lists are empty.
//
// Threads: the UI thread; "capture" and "copyImage" block it while the file is written or read.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QWindow>

#include "kestova/app_services/channels.hpp"
#include "platform/hotkeys.hpp"
#include "platform/screen_rect.hpp"
#include "platform/window_mode.hpp"

namespace kestova::runner {

inline constexpr int HOTKEY_ID_BASE = 0x4B56;
inline constexpr int kHotkeySlots = 8;

// The answer map of a rectangle.
QVariantMap RectToValueMap(const platform::ScreenRect& rect);

class ScreenToolsChannel {
public:
    struct OverlayState {
        bool saved = false;
        platform::SavedWindow window;
        bool wasShown = true;
    };

    // Opens the channel for `window` (the main window) and installs its handler.
    explicit ScreenToolsChannel(QWindow* window);
    // Releases every hot key and removes the handler.
    ~ScreenToolsChannel();
    ScreenToolsChannel(const ScreenToolsChannel&) = delete;
    ScreenToolsChannel& operator=(const ScreenToolsChannel&) = delete;

    void HandleScreenToolsCall(const QString& method, const QVariant& argument, const app::ReplyFn& reply);
    // A press of the hot key held under `id`: sends "hotkey" when it is one of the eight slots.
    bool HandleHotkeyMessage(int id);

    const QList<int>& registeredIds() const { return registered_; }

private:
    QVariantList registerHotkeys(const QVariant& argument);
    void enterOverlay(const QVariantMap& args);
    bool exitOverlay();

    QPointer<QWindow> window_;
    QList<int> registered_;  // HOTKEY_ID_BASE + slot, as the platform holds them
    OverlayState overlay_;
    platform::GlobalHotkeys hotkeys_;
};

}  // namespace kestova::runner
