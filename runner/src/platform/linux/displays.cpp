// Monitors from RandR 1.5 (the display's monitors, which `xrandr --setmonitor` can split a screen
// into), the pointer from the core protocol, the virtual screen as the root window.
#include "platform/displays.hpp"

#include <xcb/randr.h>

#include "platform/linux/x11.hpp"

namespace kestova::runner::platform {

namespace {
ScreenRect root_rect(const xcb_screen_t* s) { return ScreenRect{0, 0, s->width_in_pixels, s->height_in_pixels}; }

// The extension being present is not enough, since the monitor requests came with version 1.5: a
// server answering 1.4 fails the test, 1.5 or 2.0 passes.
bool randr_monitors_known(xcb_connection_t* c) {
    // This reply belongs to xcb's cache and must not be freed, unlike those held in x11::Reply.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    x11::Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
}
}  // namespace

bool screen_tools_available() { return x11::screen() != nullptr; }

std::vector<MonitorEntry> monitors() {
    xcb_connection_t* c = x11::connection();
    xcb_screen_t* s = x11::screen();
    if (!c || !s) return {};
    // An older server still gets one entry, the whole root window marked primary.
    if (!randr_monitors_known(c)) return {MonitorEntry{root_rect(s), true}};
    // The last argument, 1, asks for active monitors only.
    x11::Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, s->root, 1), nullptr));
    if (!reply) return {};
    std::vector<MonitorEntry> out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        if (m->width == 0 || m->height == 0) continue;  // an inactive monitor: nothing to read
        // Right and bottom are exclusive: a monitor 1920 wide at x = 1920 spans 1920 to 3840.
        out.push_back(MonitorEntry{ScreenRect{m->x, m->y, m->x + m->width, m->y + m->height}, m->primary != 0});
    }
    return out;
}

std::optional<ScreenRect> virtual_screen() {
    xcb_screen_t* s = x11::screen();
    if (!s) return std::nullopt;
    return root_rect(s);
}

std::optional<ScreenRect> MonitorRectAtCursor() {
    xcb_connection_t* c = x11::connection();
    xcb_screen_t* s = x11::screen();
    if (!c || !s) return std::nullopt;
    x11::Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, s->root), nullptr));
    // Root coordinates, the same space as the monitor rectangles. If the query fails, the origin
    // stands in for the pointer.
    const Point at = pointer ? Point{pointer->root_x, pointer->root_y} : Point{};
    // Yields nothing only when the list is empty, and then the root window answers.
    if (auto nearest = nearest_monitor(monitors(), at)) return nearest;
    return root_rect(s);
}

}  // namespace kestova::runner::platform
