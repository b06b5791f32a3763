/*
 * Serves the UI's calls for screen capture, window lists, overlay mode and global hot keys, and
 * reports hot key presses back. HandleScreenToolsCall() picks the branch by method name, hands the
 * work to the platform functions and turns their results into variant maps and lists. Two pieces
 * of state last between calls: the hot key ids now held, and the window state saved while the
 * overlay is up. A press travels the other way, from hotkeys_ through HandleHotkeyMessage() to the
 * UI's end of the channel.
 */
#include "screen_tools_channel.hpp"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <cmath>

#include "channel_args.hpp"
#include "platform/clipboard_image.hpp"
#include "platform/displays.hpp"
#include "platform/screen_capture.hpp"
#include "platform/window_list.hpp"

namespace kestova::runner {

using app::ChannelReply;
using app::Messenger;

QVariantMap RectToValueMap(const platform::ScreenRect& r) {
    return QVariantMap{{QStringLiteral("x"), r.left},
                       {QStringLiteral("y"), r.top},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}};
}

// Both callbacks capture `this`, so the object must stay at one address, and its destructor has to
// take the handler out again.
ScreenToolsChannel::ScreenToolsChannel(QWindow* window)
    : window_(window), hotkeys_([this](int id) { HandleHotkeyMessage(id); }) {
    Messenger::instance().setHandler(
        QString::fromLatin1(app::kScreenToolsChannel),
        [this](const QString& method, const QVariant& argument, app::ReplyFn reply) {
            HandleScreenToolsCall(method, argument, reply);
        });
}

ScreenToolsChannel::~ScreenToolsChannel() {
    for (int id : registered_) hotkeys_.remove(id);
    registered_.clear();
    // An empty handler replaces the one holding `this`; a later call would otherwise reach a
    // destroyed object.
    Messenger::instance().setHandler(QString::fromLatin1(app::kScreenToolsChannel), {});
}

bool ScreenToolsChannel::HandleHotkeyMessage(int id) {
    // The base is 19286 in decimal, so id 19289 is slot 3, while 19294 gives 8 and is turned away.
    const int slot = id - HOTKEY_ID_BASE;
    if (slot < 0 || slot >= kHotkeySlots) return false;
    Messenger::instance().invoke(app::ui_end(app::kScreenToolsChannel), QStringLiteral("hotkey"), slot);
    return true;
}

QVariantList ScreenToolsChannel::registerHotkeys(const QVariant& argument) {
    // The old set goes before the new list is even looked at. That is why a call without a usable
    // "keys" list clears everything, and why an id is free again when the same slot returns with
    // another key.
    for (int id : registered_) hotkeys_.remove(id);
    registered_.clear();
    QVariantList failed;
    const QVariant keys = ArgumentMap(argument).value(QStringLiteral("keys"));
    if (keys.typeId() != QMetaType::QVariantList) return failed;
    for (const QVariant& element : keys.toList()) {
        if (element.typeId() != QMetaType::QVariantMap && element.typeId() != QMetaType::QVariantHash) continue;
        const QVariantMap key = ArgumentMap(element);
        // The defaults are chosen to fail the range check: a missing "id" reads as -1 and a
        // missing "key" as 0, so such an element is skipped rather than bound to slot 0.
        const int32_t slot = MapInt(key, "id", -1);
        const int32_t mods = MapInt(key, "mods", 0);
        const int32_t vk = MapInt(key, "key", 0);
        if (slot < 0 || slot >= kHotkeySlots || vk <= 0) continue;
        const int id = HOTKEY_ID_BASE + slot;
        // Only ids the platform accepted enter registered_, so later removals touch nothing that
        // was refused. The UI gets back the slot it sent, not the internal id.
        if (hotkeys_.add(id, static_cast<uint32_t>(mods) | platform::kModNoRepeat, vk)) {
            registered_.append(id);
        } else {
            failed.append(slot);
        }
    }
    return failed;
}

void ScreenToolsChannel::enterOverlay(const QVariantMap& args) {
    if (!window_) return;
    // A second call, for instance to move the overlay, must not save again: it would record the
    // overlay itself as the state to return to.
    if (!overlay_.saved) {
        overlay_.window = platform::save_window(window_);
        // A minimised QWindow can still report itself visible, so both conditions are needed to
        // tell whether the user could see it.
        overlay_.wasShown = window_->isVisible() && !(window_->windowStates() & Qt::WindowMinimized);
        overlay_.saved = true;
    }
    // The key is looked up first because MapBool() alone would read an absent "activate" as false.
    const bool activate = !args.contains(QStringLiteral("activate")) || MapBool(args, "activate");
    const int32_t x = MapInt(args, "x", 0), y = MapInt(args, "y", 0);
    const int32_t width = MapInt(args, "width", 0), height = MapInt(args, "height", 0);
    const int32_t radius = MapInt(args, "radius", 0);
    // Edges are added in 64 bits because signed 32-bit overflow is undefined. With x 100 and width
    // 300 the right edge is 400; a sum beyond the 32-bit range wraps in the cast instead.
    const platform::ScreenRect area{x, y, static_cast<int32_t>(int64_t{x} + width), static_cast<int32_t>(int64_t{y} + height)};
    platform::show_as_overlay(window_, area, radius, activate);
}

bool ScreenToolsChannel::exitOverlay() {
    const bool shown = overlay_.wasShown;
    if (overlay_.saved && window_) {
        platform::restore_window(window_, overlay_.window);
        // Minimising comes after the restore, so that it is the last state applied to a window
        // that was not shown before.
        if (!overlay_.wasShown) window_->showMinimized();
    }
    // Only the flag is cleared. wasShown keeps its value, which a repeated "exitOverlay" answers
    // again without touching the window.
    overlay_.saved = false;
    return shown;
}

void ScreenToolsChannel::HandleScreenToolsCall(const QString& method, const QVariant& argument,
                                               const app::ReplyFn& reply) {
    const QVariantMap args = ArgumentMap(argument);
    if (method == QLatin1String("registerHotkeys")) {
        reply(ChannelReply::ok(registerHotkeys(argument)));
    } else if (method == QLatin1String("capture")) {
        std::optional<platform::ScreenRect> area =
            MapBool(args, "all") ? platform::virtual_screen() : platform::MonitorRectAtCursor();
        const QString path = MapString(args, "path");
        // The tests run left to right, so no capture is attempted without a rectangle or with an
        // empty path; these cases and a failed capture share one error.
        if (area && !path.isEmpty() && platform::CaptureRectToBmp(*area, MapBool(args, "cursor"), path)) {
            reply(ChannelReply::ok(RectToValueMap(*area)));
        } else {
            reply(ChannelReply::failure(QStringLiteral("capture_failed")));
        }
    } else if (method == QLatin1String("monitor")) {
        const std::optional<platform::ScreenRect> rect = platform::MonitorRectAtCursor();
        // No monitor is a success with an empty value, not an error.
        reply(ChannelReply::ok(rect ? QVariant(RectToValueMap(*rect)) : QVariant()));
    } else if (method == QLatin1String("monitors")) {
        QVariantList list;
        for (const platform::MonitorEntry& m : platform::monitors()) {
            QVariantMap entry = RectToValueMap(m.rect);
            entry.insert(QStringLiteral("primary"), m.primary);
            list.append(entry);
        }
        reply(ChannelReply::ok(list));
    } else if (method == QLatin1String("windows")) {
        QVariantList list;
        for (const platform::WindowEntry& w : platform::top_windows(window_)) {
            QVariantMap entry = RectToValueMap(w.rect);
            entry.insert(QStringLiteral("title"), w.title);
            list.append(entry);
        }
        reply(ChannelReply::ok(list));
    } else if (method == QLatin1String("enterOverlay")) {
        enterOverlay(args);
        reply(ChannelReply::ok());
    } else if (method == QLatin1String("exitOverlay")) {
        reply(ChannelReply::ok(exitOverlay()));
    } else if (method == QLatin1String("copyImage")) {
        reply(ChannelReply::ok(platform::CopyBmpFileToClipboard(MapString(args, "path"))));
    } else if (method == QLatin1String("beep")) {
        platform::beep();
        reply(ChannelReply::ok());
    } else if (method == QLatin1String("excludeFromCapture")) {
        // window_ is a QPointer and turns null when the window is destroyed; the answer is then
        // false.
        reply(ChannelReply::ok(window_ ? platform::exclude_from_capture(window_, MapBool(args, "on")) : false));
    } else {
        reply(ChannelReply::notImplemented());
    }
}

}  // namespace kestova::runner
