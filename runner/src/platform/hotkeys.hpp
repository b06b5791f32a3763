// Global hot keys: key combinations that reach the runner while another program has the focus.
//
// A hot key is a Windows virtual-key code (the UI's key bindings are translated into them) with
// modifier bits 1 Alt, 2 Ctrl, 4 Shift, 8 Windows key, and kModNoRepeat for one press per hold.
// On X11 each one is a passive grab of the key on the root window for every state of Num Lock
// and Caps Lock, so the combination works whatever the lock keys are; a grab that another client
// holds, or a key the keyboard map lacks, refuses the whole hot key. Presses are read from Qt's
// own connection by a native event filter; with kModNoRepeat a key held down reports one press
// (the server's auto-repeat is made detectable: a held key repeats as presses alone; on a server
// without XKB a release and a press at the same instant are taken as one repeat).
//
// Threads: the UI thread; `pressed` runs there, from the event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestova::runner::platform {

inline constexpr uint32_t kModAlt = 1, kModCtrl = 2, kModShift = 4, kModWin = 8;
inline constexpr uint32_t kModNoRepeat = 0x4000;

// The X key symbol of a virtual-key code among those the UI can bind (letters, digits, F1-F12,
// Space, Print Screen, Insert, Delete, Home, End, Page Up, Page Down); none for any other code.
std::optional<uint32_t> keysym_of_vk(int vk);

class GlobalHotkeys {
public:
    using Pressed = std::function<void(int id)>;
    explicit GlobalHotkeys(Pressed pressed);
    ~GlobalHotkeys();  // releases every hot key
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    // Holds the combination under `id`; false when the system refused it (taken by another
    // program, unknown key, no display). An id already held is replaced.
    bool add(int id, uint32_t mods, int vk);
    void remove(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestova::runner::platform
