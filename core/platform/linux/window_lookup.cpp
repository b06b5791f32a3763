/*
 * Finds an X11 window by its exact title, over a connection that lives for one call.
 * find_window_by_title takes the root window of the first screen, asks client_list for candidates
 * and reads each title through property. Failed requests come back as empty values, so a window
 * that vanishes during the search is simply passed over.
 */
#include "kestova/platform/window_lookup.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace kestova::platform {

namespace {

// Closes the connection on every return path. xcb_connect hands back an object even when
// connecting failed, and that one has to be disconnected too.
struct Connection {
    xcb_connection_t* c = nullptr;
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 1 means "only if it exists": the server creates no new atom, and a name it does not know
    // gives XCB_ATOM_NONE, which property answers without a request.
    auto cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's bytes (at most 64 KiB of them); nothing when it is absent or of another type.
std::optional<std::string> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_ATOM_NONE) return std::nullopt;
    // The length is counted in units of four bytes: 16384 * 4 = 65536.
    auto cookie = xcb_get_property(c, 0, w, name, type, 0, 16384);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                          &std::free);
    // When the types differ, the server still replies, with the actual type and no value, so a
    // reply alone does not prove a match.
    if (!reply || reply->type != type) return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(length));
}

std::vector<xcb_window_t> client_list(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> out;
    if (auto list = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        // The division drops an incomplete id at the end: 14 bytes give 3 windows. Copying the
        // bytes avoids reading ids through a char pointer.
        out.resize(list->size() / sizeof(xcb_window_t));
        std::memcpy(out.data(), list->data(), out.size() * sizeof(xcb_window_t));
        if (!out.empty()) return out;
    }
    // Reached when the window list is absent or empty. Only direct children of the root are
    // returned, not windows nested deeper.
    auto cookie = xcb_query_tree(c, root);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(xcb_query_tree_reply(c, cookie, nullptr),
                                                                       &std::free);
    if (!tree) return out;
    const auto* children = xcb_query_tree_children(tree.get());
    out.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return out;
}

}  // namespace

std::string current_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d ? std::string(d) : std::string(":0");
}

std::optional<uint32_t> find_window_by_title(std::string_view title) {
    Connection conn;
    const std::string display = current_display();
    conn.c = xcb_connect(display.c_str(), nullptr);
    if (!conn.c || xcb_connection_has_error(conn.c)) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(conn.c);
    const auto screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) return std::nullopt;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t net_name = atom(conn.c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(conn.c, "UTF8_STRING");
    for (const xcb_window_t w : client_list(conn.c, root)) {
        auto name = property(conn.c, w, net_name, utf8);
        // The older property is a fallback for windows without a UTF-8 name; a UTF-8 name that
        // merely differs from the title is not given a second try.
        if (!name) name = property(conn.c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (name && *name == title) return w;
    }
    return std::nullopt;
}

}  // namespace kestova::platform
