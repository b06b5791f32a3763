/*
 * Talks to the native runner over the screen tools channel and translates key bindings into
 * Windows hot key codes. Outgoing calls await a loosely typed reply and check its types before
 * building results; malformed list entries are dropped. Messages from the runner come in through
 * the handler that the constructor installs and the destructor removes, and a "hotkey" message is
 * published to presses_ as a number. hotkeyOf() makes the id, modifier and key triples that
 * registerHotkeys() sends.
 */
#include "kestova/capture/screen_tools.hpp"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <cmath>

#include "kestova/app_services/channels.hpp"

namespace kestova::capture {

namespace {

using app::ChannelError;
using app::ChannelReply;
using app::Messenger;

QString channel() { return QString::fromLatin1(app::kScreenToolsChannel); }

// The arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<QVariant> send(QString method, QVariant argument = {}) {
    const ChannelReply reply = co_await Messenger::instance().call(channel(), std::move(method), std::move(argument));
    co_return app::answer_value(reply);
}

// Checks the stored type and not whether a conversion would work, because QVariant would also turn
// true or "12" into a number.
bool is_number(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

bool is_map(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash; }

QVariantMap map_of(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
    QVariantMap out;
    const QVariantHash hash = v.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) out.insert(it.key(), it.value());
    return out;
}

// A rectangle the runner sent: a map whose "x", "y", "width" and "height" are numbers (truncated
// to integers) or absent (0); anything else gives none.
std::optional<ScreenRect> rect_of(const QVariant& value) {
    if (!is_map(value)) return std::nullopt;
    const QVariantMap m = map_of(value);
    double parts[4] = {0, 0, 0, 0};
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = m.constFind(QLatin1String(keys[i]));
        if (it == m.constEnd()) continue;
        if (!is_number(*it)) return std::nullopt;
        parts[i] = std::trunc(it->toDouble());
    }
    // Origin and size become edges: x 100, y 50, width 800, height 600 gives 100, 50, 900, 650.
    return ScreenRect{parts[0], parts[1], parts[0] + parts[2], parts[1] + parts[3]};
}

// A reply that isn't a list reads as an empty one, so the loops over it simply do nothing.
QVariantList list_of(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

}  // namespace

ChannelScreenTools::ChannelScreenTools() {
    // The broadcast's posts die with this object, so the handler may keep a plain pointer to it.
    state::Broadcast<int>* presses = &presses_;
    Messenger::instance().setHandler(app::ui_end(app::kScreenToolsChannel),
                                     [presses](const QString& method, const QVariant& argument, app::ReplyFn reply) {
                                         // Answered before the message is looked at, so the runner
                                         // gets its reply for unknown methods and bad arguments
                                         // too.
                                         reply(ChannelReply::ok());
                                         if (method != QLatin1String("hotkey")) return;
                                         // toInt() would turn a wrong type into 0, which is the
                                         // slot of the region shortcut, so other types are dropped
                                         // instead.
                                         if (argument.typeId() != QMetaType::Int && argument.typeId() != QMetaType::LongLong)
                                             return;
                                         presses->publish(argument.toInt());
                                     });
}

// The handler holds a plain pointer to presses_, so it has to be replaced before that member is
// destroyed.
ChannelScreenTools::~ChannelScreenTools() { Messenger::instance().setHandler(app::ui_end(app::kScreenToolsChannel), {}); }

// Resolves to the ids the runner reports back, the same ones the caller put into the Hotkey
// entries. An answer that isn't a list counts as no failures.
QCoro::Task<std::vector<int>> ChannelScreenTools::registerHotkeys(std::vector<Hotkey> keys) {
    QVariantList list;
    for (const Hotkey& k : keys)
        list.append(QVariantMap{{QStringLiteral("id"), k.id}, {QStringLiteral("mods"), k.mods}, {QStringLiteral("key"), k.vk}});
    const QVariantMap argument{{QStringLiteral("keys"), list}};
    const QVariant answer = co_await send(QStringLiteral("registerHotkeys"), argument);
    std::vector<int> failed;
    for (const QVariant& v : list_of(answer))
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) failed.push_back(v.toInt());
    co_return failed;
}

QCoro::Task<std::optional<ScreenRect>> ChannelScreenTools::capture(QString path, bool all, bool cursor) {
    const QVariantMap argument{{QStringLiteral("path"), path}, {QStringLiteral("cursor"), cursor}, {QStringLiteral("all"), all}};
    // Calls the messenger directly and not through send(), because the reply's kind has to be seen
    // before answer_value() unpacks it. A reply without a proper rectangle also ends as none.
    const ChannelReply reply = co_await Messenger::instance().call(channel(), QStringLiteral("capture"), argument);
    if (reply.kind == ChannelReply::Kind::error) co_return std::nullopt;  // the runner could not capture
    co_return rect_of(app::answer_value(reply));
}

QCoro::Task<std::optional<ScreenRect>> ChannelScreenTools::cursorScreen() {
    co_return rect_of(co_await send(QStringLiteral("monitor")));
}

QCoro::Task<std::vector<MonitorInfo>> ChannelScreenTools::monitors() {
    std::vector<MonitorInfo> out;
    for (const QVariant& element : list_of(co_await send(QStringLiteral("monitors")))) {
        const std::optional<ScreenRect> rect = rect_of(element);
        if (!rect) continue;
        const QVariant primary = map_of(element).value(QStringLiteral("primary"));
        // A missing or non-boolean "primary" makes the monitor a secondary one; it is still
        // listed.
        out.push_back(MonitorInfo{primary.typeId() == QMetaType::Bool && primary.toBool(), *rect});
    }
    co_return out;
}

QCoro::Task<std::vector<WindowInfo>> ChannelScreenTools::windows() {
    std::vector<WindowInfo> out;
    for (const QVariant& element : list_of(co_await send(QStringLiteral("windows")))) {
        const std::optional<ScreenRect> rect = rect_of(element);
        const QVariant title = rect ? map_of(element).value(QStringLiteral("title")) : QVariant();
        // Windows need both a rectangle and a string title to be listed. An empty title is still a
        // string and stays in.
        if (!rect || title.typeId() != QMetaType::QString) continue;
        out.push_back(WindowInfo{*rect, title.toString()});
    }
    co_return out;
}

QCoro::Task<void> ChannelScreenTools::enterOverlay(ScreenRect rect, int radius, bool activate) {
    // std::lround: halves away from zero.
    const QVariantMap argument{{QStringLiteral("x"), int(std::lround(rect.left))},
                               {QStringLiteral("y"), int(std::lround(rect.top))},
                               {QStringLiteral("width"), int(std::lround(rect.right - rect.left))},
                               {QStringLiteral("height"), int(std::lround(rect.bottom - rect.top))},
                               {QStringLiteral("radius"), radius},
                               {QStringLiteral("activate"), activate}};
    co_await send(QStringLiteral("enterOverlay"), argument);
}

QCoro::Task<bool> ChannelScreenTools::exitOverlay() {
    const QVariant answer = co_await send(QStringLiteral("exitOverlay"));
    // An answer that isn't a bool counts as true here, whereas copyImage() and
    // excludeFromCapture() count it as false.
    co_return answer.typeId() == QMetaType::Bool ? answer.toBool() : true;
}

QCoro::Task<bool> ChannelScreenTools::copyImage(QString path) {
    const QVariantMap argument{{QStringLiteral("path"), path}};
    const QVariant answer = co_await send(QStringLiteral("copyImage"), argument);
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<void> ChannelScreenTools::beep() { co_await send(QStringLiteral("beep")); }

QCoro::Task<bool> ChannelScreenTools::excludeFromCapture(bool on) {
    const QVariantMap argument{{QStringLiteral("on"), on}};
    const QVariant answer = co_await send(QStringLiteral("excludeFromCapture"), argument);
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

const state::Provider<std::shared_ptr<ScreenTools>> screenToolsProvider =
    state::Provider<std::shared_ptr<ScreenTools>>([](state::Ref) -> std::shared_ptr<ScreenTools> {
        return std::make_shared<ChannelScreenTools>();
    }).named("screenTools");

// Gives none when the key has no virtual key code or no modifier is held. A global hot key takes
// its key away from other programs, so a bare letter would stop being typable.
std::optional<Hotkey> hotkeyOf(int slot, const shell::KeySpec& binding) {
    const std::optional<int> vk = windowsVk(binding.key);
    if (!vk) return std::nullopt;
    if (!binding.ctrl && !binding.alt && !binding.shift) return std::nullopt;
    // The bits are those of the Win32 MOD_ALT, MOD_CONTROL and MOD_SHIFT flags: Ctrl+Alt gives 3,
    // Ctrl+Shift gives 6.
    const int mods = (binding.alt ? 1 : 0) + (binding.ctrl ? 2 : 0) + (binding.shift ? 4 : 0);
    return Hotkey{slot, mods, *vk};
}

// Maps a key id to a Windows virtual key code, or none if it isn't supported. Letters are expected
// in lower case: 'c' is 0x63 and becomes 0x43. Digits share their code with ASCII, and other
// printable ASCII keys apart from space give none.
std::optional<int> windowsVk(int64_t key) {
    if (key >= 0x61 && key <= 0x7A) return static_cast<int>(key - 32);  // the upper-case letter
    if (key >= 0x30 && key <= 0x39) return static_cast<int>(key);
    if (key == shell::kKeySpace) return 0x20;
    // Ids above ASCII stand for special keys and go through their Qt key; the ASCII rest stops
    // here.
    const std::optional<int> qt = key > 0x7F ? shell::qt_key_of(key) : std::nullopt;
    if (!qt) return std::nullopt;
    // F1 to F12 are consecutive in both numberings, so the offset carries over: F5 gives 0x70 + 4
    // = 0x74.
    if (*qt >= Qt::Key_F1 && *qt <= Qt::Key_F12) return 0x70 + (*qt - Qt::Key_F1);
    switch (*qt) {
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    default: return std::nullopt;
    }
}

}  // namespace kestova::capture
