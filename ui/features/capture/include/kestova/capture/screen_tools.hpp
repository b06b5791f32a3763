// The UI's client of the runner's screen tools (channel "org.kestova.media/screen_tools"): global
// hot keys, screen captures into BMP files, the monitors and windows of the desktop, the main
// window's overlay mode, pictures on the clipboard, the system sound and the exclusion from
// captures. The runner's side says what each call does (runner/src/screen_tools_channel.hpp).
//
// Each operation sends one call and completes with a typed result. Answers without a value read
// as the defaults (empty lists, true for exitOverlay, false for copyImage and excludeFromCapture,
// none for rectangles); malformed elements of the runner's lists are skipped. capture() reads an
// error answer of the runner ("capture_failed") as none; every other failure (no runner behind the
// channel, a method it does not know) and every failure of the other operations reaches the caller
// as app::ChannelError.
//
// Hot-key presses arrive as the runner's "hotkey" calls, which the client turns into the hotkeys()
// stream of slots: a broadcast, each listener getting the presses made while it listens (presses
// nobody listens to are lost). The client answers every call on its end without a value and
// ignores all but "hotkey" with an integer.
//
// hotkeyOf() and windowsVk() turn a key binding into the runner's hot keys (Windows virtual-key
// codes with the modifier bits 1 Alt, 2 Ctrl, 4 Shift).
//
// Threads: the UI thread; one client per process (it owns the UI's end of the channel), which
// screenToolsProvider creates on first read and keeps for the life of the app.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/shell/keymap.hpp"
#include "kestova/state/broadcast.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

// Physical pixels of the virtual screen, as the runner gives them; right and bottom exclusive.
struct ScreenRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const noexcept { return right - left; }
    double height() const noexcept { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

struct MonitorInfo {
    bool primary = false;
    ScreenRect rect;
    bool operator==(const MonitorInfo&) const = default;
};

struct WindowInfo {
    ScreenRect rect;
    QString title;
    bool operator==(const WindowInfo&) const = default;
};

// One global hot key: its slot (0 to 7), modifiers (1 Alt + 2 Ctrl + 4 Shift), virtual-key code.
struct Hotkey {
    int id = 0;
    int mods = 0;
    int vk = 0;
    bool operator==(const Hotkey&) const = default;
};

class ScreenTools {
public:
    virtual ~ScreenTools() = default;

    // Replaces the runner's whole set (an empty list removes every hot key); the slots it refused.
    virtual QCoro::Task<std::vector<int>> registerHotkeys(std::vector<Hotkey> keys) = 0;
    virtual state::Stream<int> hotkeys() = 0;
    // The monitor under the pointer, or the whole virtual screen with `all`, into a BMP file at
    // `path`; the captured rectangle, none when the capture failed.
    virtual QCoro::Task<std::optional<ScreenRect>> capture(QString path, bool all, bool cursor) = 0;
    // The rectangle of the monitor under the mouse pointer.
    virtual QCoro::Task<std::optional<ScreenRect>> cursorScreen() = 0;
    virtual QCoro::Task<std::vector<MonitorInfo>> monitors() = 0;
    virtual QCoro::Task<std::vector<WindowInfo>> windows() = 0;
    // The main window as a topmost borderless overlay over `rect` (rounded to whole pixels).
    virtual QCoro::Task<void> enterOverlay(ScreenRect rect, int radius = 0, bool activate = true) = 0;
    // Back from the overlay; whether the window was shown before it.
    virtual QCoro::Task<bool> exitOverlay() = 0;
    virtual QCoro::Task<bool> copyImage(QString path) = 0;
    virtual QCoro::Task<void> beep() = 0;
    virtual QCoro::Task<bool> excludeFromCapture(bool on) = 0;
};

class ChannelScreenTools final : public ScreenTools {
public:
    // Installs the handler of the UI's end of the channel.
    ChannelScreenTools();
    // Removes it.
    ~ChannelScreenTools() override;
    ChannelScreenTools(const ChannelScreenTools&) = delete;
    ChannelScreenTools& operator=(const ChannelScreenTools&) = delete;

    QCoro::Task<std::vector<int>> registerHotkeys(std::vector<Hotkey> keys) override;
    state::Stream<int> hotkeys() override { return presses_.stream(); }
    QCoro::Task<std::optional<ScreenRect>> capture(QString path, bool all, bool cursor) override;
    QCoro::Task<std::optional<ScreenRect>> cursorScreen() override;
    QCoro::Task<std::vector<MonitorInfo>> monitors() override;
    QCoro::Task<std::vector<WindowInfo>> windows() override;
    QCoro::Task<void> enterOverlay(ScreenRect rect, int radius = 0, bool activate = true) override;
    QCoro::Task<bool> exitOverlay() override;
    QCoro::Task<bool> copyImage(QString path) override;
    QCoro::Task<void> beep() override;
    QCoro::Task<bool> excludeFromCapture(bool on) override;

private:
    state::Broadcast<int> presses_;
};

// Possibly absent: readers treat a null value as having no screen tools and do nothing.
extern const state::Provider<std::shared_ptr<ScreenTools>> screenToolsProvider;

// The hot key of a binding in `slot`; none for a key without a virtual-key code or a binding
// without Ctrl, Alt or Shift (a hot key needs a modifier).
std::optional<Hotkey> hotkeyOf(int slot, const shell::KeySpec& binding);

// The Windows virtual-key code of a logical key id: letters, digits, F1-F12, Space, Print Screen,
// Insert, Delete, Home, End, Page Up, Page Down; none for any other key.
std::optional<int> windowsVk(int64_t key);

}  // namespace kestova::capture
