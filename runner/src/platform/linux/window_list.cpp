// Top-level windows from EWMH: the window manager's _NET_CLIENT_LIST_STACKING (bottom to top; its
// _NET_CLIENT_LIST when it keeps no stacking list), each window's EWMH and ICCCM properties read
// into the facts that listed_windows() filters.
#include <QtGui/QWindow>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <vector>

#include "platform/linux/x11.hpp"
#include "platform/window_list.hpp"

namespace kestova::runner::platform {

namespace {

using x11::Reply;

// The _NET_WM_DESKTOP value of a window that shows on all desktops.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kIconicState = 3;  // ICCCM WM_STATE

// A missing property comes back with type None, so it gives an empty list just as a failed request
// does.
std::vector<xcb_atom_t> atoms_of(const xcb_get_property_reply_t* p) {
    if (!p || p->type != XCB_ATOM_ATOM || p->format != 32) return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
    // The length is in bytes and an atom takes four; the values are copied, so the reply may be
    // freed afterwards.
    return {data, data + xcb_get_property_value_length(p) / 4};
}

// The type is deliberately not compared: WM_STATE, whose type is WM_STATE and not CARDINAL, is
// read through here as well. Only the first value is returned.
std::optional<uint32_t> cardinal_of(const xcb_get_property_reply_t* p) {
    if (!p || p->format != 32 || xcb_get_property_value_length(p) < 4) return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(p));
}

QString utf8_of(const xcb_get_property_reply_t* p, xcb_atom_t utf8) {
    if (!p || p->format != 8 || p->type != utf8) return {};
    // Property data has no terminating zero, so the length must be passed along.
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
}

// WM_NAME: Latin-1 when its type is STRING, else taken as UTF-8 (COMPOUND_TEXT titles of plain
// text read the same).
QString icccm_name(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_icccm_get_text_property_reply_t name{};
    if (!xcb_icccm_get_wm_name_reply(c, cookie, &name, nullptr)) return {};
    // A format other than 8 gives an empty title, but still goes on to the wipe below.
    QString out = name.format != 8               ? QString()
                  : name.encoding == XCB_ATOM_STRING ? QString::fromLatin1(name.name, name.name_len)
                                                     : QString::fromUtf8(name.name, name.name_len);
    // The name points into the reply that this frees, so it must come after the text was copied
    // into the QString.
    xcb_icccm_get_text_property_reply_wipe(&name);
    return out;
}

// Normal, dialog and unknown types all answer false. A list of DOCK, NORMAL is a tool window;
// NORMAL, DOCK is not.
bool tool_type(xcb_ewmh_connection_t* e, const std::vector<xcb_atom_t>& types) {
    if (types.empty()) return false;  // no type: a normal window
    // The first type is the one the window prefers.
    const xcb_atom_t t = types.front();
    for (xcb_atom_t tool : {e->_NET_WM_WINDOW_TYPE_DESKTOP, e->_NET_WM_WINDOW_TYPE_DOCK, e->_NET_WM_WINDOW_TYPE_TOOLBAR,
                            e->_NET_WM_WINDOW_TYPE_MENU, e->_NET_WM_WINDOW_TYPE_UTILITY, e->_NET_WM_WINDOW_TYPE_SPLASH,
                            e->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, e->_NET_WM_WINDOW_TYPE_POPUP_MENU,
                            e->_NET_WM_WINDOW_TYPE_TOOLTIP, e->_NET_WM_WINDOW_TYPE_NOTIFICATION,
                            e->_NET_WM_WINDOW_TYPE_COMBO, e->_NET_WM_WINDOW_TYPE_DND})
        if (t == tool) return true;
    return false;
}

// The cookies of the requests sent for one window, held until the second loop of top_windows()
// collects the replies. That function fills it by position, so the order of the fields must match
// the order there.
struct Pending {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t netState, wmState, transient, type, desktop, netName, wmName, extents;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

// Sends the request without waiting. The limit counts 32-bit units, so the default of 1024 reads
// at most 4096 bytes and a longer value is cut.
xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                              uint32_t longs = 1024) {
    return xcb_get_property(c, 0, w, property, type, 0, longs);
}

// Takes ownership of a raw reply and deduces its type, which the explicit unique_ptr constructor
// would need spelled out.
template <class R>
Reply<R> take(R* raw) {
    return Reply<R>(raw);
}

}  // namespace

std::vector<WindowEntry> top_windows(const QWindow* own) {
    xcb_connection_t* c = x11::connection();
    xcb_screen_t* s = x11::screen();
    xcb_ewmh_connection_t* e = x11::ewmh();
    if (!c || !s || !e) return {};
    const xcb_window_t root = s->root;

    std::vector<xcb_window_t> stacking;
    // The first list that can be read wins, even an empty one; the second is asked for only when
    // the first is missing or has another type or format.
    for (xcb_atom_t list : {e->_NET_CLIENT_LIST_STACKING, e->_NET_CLIENT_LIST}) {
        auto reply = take(xcb_get_property_reply(c, ask(c, root, list, XCB_ATOM_WINDOW, 4096), nullptr));
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) continue;
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        stacking.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        break;
    }
    // The order matters beyond display: listed_windows() stops at its limit, so the windows
    // nearest the top are the ones kept.
    std::reverse(stacking.begin(), stacking.end());  // top first

    // Stays empty when the window manager does not publish it; then no window counts as being on
    // another desktop.
    std::optional<uint32_t> currentDesktop;
    {
        auto reply = take(xcb_get_property_reply(c, ask(c, root, e->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL), nullptr));
        currentDesktop = cardinal_of(reply.get());
    }
    // Looked up ahead of the loop, because a first lookup waits for the server and would break up
    // the batch of requests.
    const xcb_atom_t wmStateAtom = x11::atom("WM_STATE");
    const xcb_window_t ownWindow = x11::window_of(own);

    // Every question first, then the answers: one round trip for the whole list.
    std::vector<Pending> pending;
    pending.reserve(stacking.size());
    for (xcb_window_t w : stacking) {
        // WM_STATE is asked for with itself as the type, as ICCCM defines it. Translating the
        // window's (0, 0) to the root gives its screen position even when the window manager has
        // put it inside a frame window.
        pending.push_back(Pending{
            w, xcb_get_window_attributes(c, w), ask(c, w, e->_NET_WM_STATE, XCB_ATOM_ATOM),
            ask(c, w, wmStateAtom, wmStateAtom, 2), xcb_icccm_get_wm_transient_for(c, w),
            ask(c, w, e->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM), ask(c, w, e->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL),
            ask(c, w, e->_NET_WM_NAME, e->UTF8_STRING, 1024), xcb_icccm_get_wm_name(c, w),
            ask(c, w, e->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4), xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, root, 0, 0)});
    }

    std::vector<WindowFacts> facts;
    facts.reserve(pending.size());
    for (const Pending& p : pending) {
        WindowFacts f;
        // window_of() answers 0 for no window, which must not count as a match.
        f.own = ownWindow != 0 && p.window == ownWindow;
        auto attributes = take(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        // A window closed since the list was read gives a null reply here; it then counts as not
        // visible and is filtered out. Viewable also requires that its ancestors are mapped.
        f.visible = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        auto netState = take(xcb_get_property_reply(c, p.netState, nullptr));
        const std::vector<xcb_atom_t> states = atoms_of(netState.get());
        const auto has_state = [&](xcb_atom_t a) { return std::find(states.begin(), states.end(), a) != states.end(); };
        auto wmState = take(xcb_get_property_reply(c, p.wmState, nullptr));
        // Either sign is enough: the EWMH hidden state or the ICCCM iconic state.
        f.minimised = has_state(e->_NET_WM_STATE_HIDDEN) || cardinal_of(wmState.get()) == kIconicState;

        xcb_window_t owner = XCB_WINDOW_NONE;
        // The property may exist and still name no window, so the owner is checked as well as the
        // result.
        f.owned = xcb_icccm_get_wm_transient_for_reply(c, p.transient, &owner, nullptr) && owner != XCB_WINDOW_NONE;

        auto type = take(xcb_get_property_reply(c, p.type, nullptr));
        f.toolWindow = tool_type(e, atoms_of(type.get())) || has_state(e->_NET_WM_STATE_SKIP_TASKBAR);

        auto desktop = take(xcb_get_property_reply(c, p.desktop, nullptr));
        const std::optional<uint32_t> onDesktop = cardinal_of(desktop.get());
        // With desktop 1 current, a window on 0 is elsewhere, while one on 1 or on all desktops is
        // not. An unknown desktop on either side leaves the window in.
        f.otherDesktop = onDesktop && currentDesktop && *onDesktop != kAllDesktops && *onDesktop != *currentDesktop;

        auto netName = take(xcb_get_property_reply(c, p.netName, nullptr));
        f.title = utf8_of(netName.get(), e->UTF8_STRING);
        const QString wmName = icccm_name(c, p.wmName);  // always taken: every reply is read
        if (f.title.isEmpty()) f.title = wmName;

        // All three replies are collected before any is tested, so none stays queued in the
        // connection.
        auto extents = take(xcb_get_property_reply(c, p.extents, nullptr));
        auto geometry = take(xcb_get_geometry_reply(c, p.geometry, nullptr));
        auto origin = take(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        // Without both replies the rectangle stays empty and listed_window() drops the window.
        if (geometry && origin) {
            // Left, right, top, bottom: the frame the window manager draws around the window.
            uint32_t frame[4] = {0, 0, 0, 0};
            // Four values of 4 bytes make the 16; a missing or shorter property leaves the frame
            // at zero.
            if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16)
                std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(extents.get())), 4, frame);
            const int32_t border = geometry->border_width;
            // The translated origin lies inside the border, so border and frame are subtracted
            // here and added on the far sides. With dst_x 105, no border, width 800 and 5 pixels
            // of frame on each side, the window spans 100 to 910. The geometry's own x and y are
            // not used, being relative to the parent.
            const int32_t left = origin->dst_x - border - static_cast<int32_t>(frame[0]);
            const int32_t top = origin->dst_y - border - static_cast<int32_t>(frame[2]);
            const int32_t right = origin->dst_x + geometry->width + border + static_cast<int32_t>(frame[1]);
            const int32_t bottom = origin->dst_y + geometry->height + border + static_cast<int32_t>(frame[3]);
            f.rect = ScreenRect{left, top, right, bottom};
        }
        facts.push_back(std::move(f));
    }
    return listed_windows(facts);
}

}  // namespace kestova::runner::platform
