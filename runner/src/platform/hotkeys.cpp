#include "platform/hotkeys.hpp"

namespace kestova::runner::platform {

std::optional<uint32_t> keysym_of_vk(int vk) {
    if (vk >= 0x41 && vk <= 0x5A) return static_cast<uint32_t>(vk + 0x20);  // XK_a .. XK_z
    if (vk >= 0x30 && vk <= 0x39) return static_cast<uint32_t>(vk);         // XK_0 .. XK_9
    if (vk >= 0x70 && vk <= 0x7B) return static_cast<uint32_t>(0xFFBE + (vk - 0x70));  // XK_F1 .. XK_F12
    switch (vk) {
    case 0x20: return 0x0020;  // XK_space
    case 0x2C: return 0xFF61;  // XK_Print
    case 0x2D: return 0xFF63;  // XK_Insert
    case 0x2E: return 0xFFFF;  // XK_Delete
    case 0x24: return 0xFF50;  // XK_Home
    case 0x23: return 0xFF57;  // XK_End
    case 0x21: return 0xFF55;  // XK_Prior (Page Up)
    case 0x22: return 0xFF56;  // XK_Next (Page Down)
    default: return std::nullopt;
    }
}

}  // namespace kestova::runner::platform
