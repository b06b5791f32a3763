// Hot keys as passive key grabs on the root window, read by a native event filter on Qt's
// connection (see hotkeys.hpp).
#include "platform/hotkeys.hpp"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>

#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <vector>

#include "platform/linux/x11.hpp"

namespace kestova::runner::platform {

namespace {

constexpr uint32_t kNumLockSym = 0xFF7F;  // XK_Num_Lock
constexpr uint16_t kBoundMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

uint16_t x_mods(uint32_t mods) {
    uint16_t out = 0;
    if (mods & kModAlt) out |= XCB_MOD_MASK_1;
    if (mods & kModCtrl) out |= XCB_MOD_MASK_CONTROL;
    if (mods & kModShift) out |= XCB_MOD_MASK_SHIFT;
    if (mods & kModWin) out |= XCB_MOD_MASK_4;
    return out;
}

// The modifier bit Num Lock sets (Mod2 on nearly every keyboard map).
uint16_t num_lock_mask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    uint16_t mask = XCB_MOD_MASK_2;
    x11::Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    x11::Reply<xcb_keycode_t> numLock(xcb_key_symbols_get_keycode(symbols, kNumLockSym));
    if (!map || !numLock || numLock.get()[0] == XCB_NO_SYMBOL) return mask;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < perModifier; ++k)
            for (const xcb_keycode_t* n = numLock.get(); *n != XCB_NO_SYMBOL; ++n)
                if (codes[modifier * perModifier + k] == *n) return static_cast<uint16_t>(1u << modifier);
    return mask;
}

}  // namespace

struct GlobalHotkeys::Impl final : QAbstractNativeEventFilter {
    struct Binding {
        int id = 0;
        uint16_t mods = 0;  // X modifier bits
        std::vector<xcb_keycode_t> codes;
        bool noRepeat = true;
        bool down = false;
        xcb_timestamp_t releasedAt = 0;  // of the last release while held; 0: none
    };

    Pressed pressed;
    std::vector<Binding> bindings;
    xcb_key_symbols_t* symbols = nullptr;
    xcb_connection_t* connection = nullptr;
    bool filtering = false;
    // The server sends held keys as presses alone; else each repeat is a release and a press at
    // the same instant, which a quick release and press of a program's synthetic keys can also be.
    bool detectableRepeat = false;

    explicit Impl(Pressed p) : pressed(std::move(p)) {}
    ~Impl() override {
        for (const Binding& b : bindings) ungrab(b);
        if (connection) xcb_flush(connection);
        if (symbols) xcb_key_symbols_free(symbols);
        if (filtering && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool ready() {
        xcb_connection_t* c = x11::connection();
        if (!c || !x11::screen()) return false;
        if (connection == c) return true;
        if (symbols) xcb_key_symbols_free(symbols);
        connection = c;
        symbols = xcb_key_symbols_alloc(c);
        // Held keys then repeat as presses alone, without a release before each one.
        detectableRepeat = false;
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
        if (xkb && xkb->present) {
            std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
            x11::Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
                c,
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                nullptr));
            detectableRepeat = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
        }
        if (!filtering && QCoreApplication::instance()) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filtering = true;
        }
        return true;
    }

    std::vector<uint16_t> lock_variants() const {
        const uint16_t num = num_lock_mask(connection, symbols);
        return {0, XCB_MOD_MASK_LOCK, num, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | num)};
    }

    void ungrab(const Binding& b) const {
        if (!connection || connection != x11::connection()) return;
        const xcb_window_t root = x11::screen()->root;
        for (uint16_t lock : lock_variants())
            for (xcb_keycode_t code : b.codes)
                xcb_ungrab_key(connection, code, root, static_cast<uint16_t>(b.mods | lock));
    }

    bool add(int id, uint32_t mods, int vk) {
        remove(id);
        if (!ready()) return false;
        const std::optional<uint32_t> sym = keysym_of_vk(vk);
        if (!sym) return false;
        Binding b{id, x_mods(mods), {}, (mods & kModNoRepeat) != 0};
        if (x11::Reply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols, *sym)})
            for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k) b.codes.push_back(*k);
        if (b.codes.empty()) return false;  // the keyboard map has no such key
        const xcb_window_t root = x11::screen()->root;
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t lock : lock_variants())
            for (xcb_keycode_t code : b.codes)
                cookies.push_back(xcb_grab_key_checked(connection, 0, root, static_cast<uint16_t>(b.mods | lock), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool granted = true;
        for (xcb_void_cookie_t cookie : cookies) {
            // BadAccess: another client holds this combination.
            if (x11::Reply<xcb_generic_error_t> error{xcb_request_check(connection, cookie)}) granted = false;
        }
        if (!granted) {
            ungrab(b);  // the variants that were granted
            xcb_flush(connection);
            return false;
        }
        bindings.push_back(std::move(b));
        return true;
    }

    void remove(int id) {
        auto it = std::find_if(bindings.begin(), bindings.end(), [id](const Binding& b) { return b.id == id; });
        if (it == bindings.end()) return;
        ungrab(*it);
        if (connection) xcb_flush(connection);
        bindings.erase(it);
    }

    // The binding of a key pressed with `state` (the lock keys left out).
    Binding* find(xcb_keycode_t code, uint16_t state) {
        for (Binding& b : bindings) {
            if (std::find(b.codes.begin(), b.codes.end(), code) == b.codes.end()) continue;
            if ((state & kBoundMods) == b.mods) return &b;
        }
        return nullptr;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || bindings.empty()) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        xcb_screen_t* s = x11::screen();
        if (!s || key->event != s->root) return false;
        if (type == XCB_KEY_RELEASE) {
            // Released modifiers first leave other states: any binding of this key is let go.
            bool ours = false;
            for (Binding& b : bindings) {
                if (std::find(b.codes.begin(), b.codes.end(), key->detail) == b.codes.end()) continue;
                if (b.down) b.releasedAt = key->time;
                b.down = false;
                ours = true;
            }
            return ours;
        }
        Binding* b = find(key->detail, key->state);
        if (!b) return false;
        // A repeat: the key is still down, or (without detectable auto-repeat) its release came at
        // the very same instant as this press.
        const bool repeat = b->down || (!detectableRepeat && b->releasedAt != 0 && b->releasedAt == key->time);
        b->down = true;
        b->releasedAt = 0;
        if (repeat && b->noRepeat) return true;
        if (pressed) pressed(b->id);
        return true;
    }
};

GlobalHotkeys::GlobalHotkeys(Pressed pressed) : impl_(std::make_unique<Impl>(std::move(pressed))) {}
GlobalHotkeys::~GlobalHotkeys() = default;

bool GlobalHotkeys::add(int id, uint32_t mods, int vk) { return impl_->add(id, mods, vk); }
void GlobalHotkeys::remove(int id) { impl_->remove(id); }

}  // namespace kestova::runner::platform
