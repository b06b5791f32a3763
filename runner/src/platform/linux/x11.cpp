/*
 * Gives the other X11 code its access to Qt's connection and caches what would otherwise be looked
 * up again. The screen, the atoms and the EWMH state all start from connection() and give their
 * null value when there is none. The screen and the EWMH state remember which connection they were
 * made for and are rebuilt if it changes. The caches are plain statics without a lock, so calls
 * must stay on one thread.
 */
#include "platform/linux/x11.hpp"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <map>
#include <string>

namespace kestova::runner::x11 {

xcb_connection_t* connection() {
    if (!qGuiApp) return nullptr;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_screen_t* screen() {
    xcb_connection_t* c = connection();
    if (!c) return nullptr;
    static xcb_connection_t* cachedFor = nullptr;
    static xcb_screen_t* cached = nullptr;
    if (cachedFor != c) {
        int number = 0;
        char* host = nullptr;
        int display = 0;
        // The screen number comes from DISPLAY, as in ":0.1" for screen 1; if it cannot be parsed,
        // screen 0 is used.
        if (xcb_parse_display(nullptr, &host, &display, &number) == 0) number = 0;
        std::free(host);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        xcb_screen_t* first = it.rem > 0 ? it.data : nullptr;
        for (int i = 0; i < number && it.rem > 0; ++i) xcb_screen_next(&it);
        // A number past the last screen falls back to the first.
        cached = it.rem > 0 ? it.data : first;
        cachedFor = c;
    }
    return cached;
}

xcb_atom_t atom(std::string_view name) {
    xcb_connection_t* c = connection();
    if (!c) return XCB_ATOM_NONE;
    static std::map<std::string, xcb_atom_t, std::less<>> atoms;
    if (auto it = atoms.find(name); it != atoms.end()) return it->second;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // A failure is not cached, so the next call asks the server again.
    if (a != XCB_ATOM_NONE) atoms.emplace(std::string(name), a);
    return a;
}

xcb_ewmh_connection_t* ewmh() {
    xcb_connection_t* c = connection();
    if (!c) return nullptr;
    // Kept for the life of the process: the connection is Qt's and outlives every caller.
    static xcb_ewmh_connection_t* state = nullptr;
    static xcb_connection_t* stateFor = nullptr;
    if (stateFor != c) {
        auto* fresh = new xcb_ewmh_connection_t{};
        // On failure the statics stay untouched and a later call tries again.
        if (!xcb_ewmh_init_atoms_replies(fresh, xcb_ewmh_init_atoms(c, fresh), nullptr)) {
            delete fresh;
            return nullptr;
        }
        state = fresh;
        stateFor = c;
    }
    return state;
}

xcb_window_t window_of(const QWindow* window) {
    // The handle is tested first because winId() would create the native window.
    if (!window || !window->handle()) return 0;
    return static_cast<xcb_window_t>(window->winId());
}

}  // namespace kestova::runner::x11
