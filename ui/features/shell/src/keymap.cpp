/*
 * Translates keys into shortcut actions and keeps the user's changes to them. A fixed table holds
 * the defaults, while a Keymap holds only the differences, so each lookup tries the differences
 * first and the table second. Keys are compared and stored as ids of their own, converted from and
 * to Qt's codes. KeymapController reads the stored JSON, publishes every change before it is
 * written, and lets one writer at a time save the newest keymap. Changing one key waits for the
 * load, since the change is built on the stored keymap.
 */
#include "kestova/shell/keymap.hpp"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>
#include <QtGui/QKeySequence>
#include <qcoro/qcorosignal.h>

#include <utility>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"

namespace kestova::shell {
namespace {

using A = ShortcutAction;
using l10n::Text;

// The name doubles as the member name in the stored JSON, so renaming one makes existing stored
// bindings for that action unreadable.
struct ActionInfo {
    A action;
    const char* name;
    ShortcutScope scope;
    KeySpec key;
    Text label;
};

// The flags come in the order ctrl, alt, shift: key('p', true, false, true) is Ctrl+Shift+P.
// Letters are given in lower case because logical_key_of() yields lower-case ids.
constexpr KeySpec key(int64_t id, bool ctrl = false, bool alt = false, bool shift = false) {
    return KeySpec{id, ctrl, alt, shift};
}

// The rows must follow the order of the enum, because info() uses the action's value as the index.
// The order also decides which action wins when several match in actionFor() or conflictFor().
const std::array<ActionInfo, kShortcutActionCount>& actions() {
    using S = ShortcutScope;
    static const std::array<ActionInfo, kShortcutActionCount> table = {{
        {A::playPause, "playPause", S::global, key(kKeySpace), Text::shortcutPlayPause},
        {A::previous, "previous", S::global, key(kKeyArrowLeft, true), Text::shortcutPrevious},
        {A::next, "next", S::global, key(kKeyArrowRight, true), Text::shortcutNext},
        {A::seekBack, "seekBack", S::global, key(kKeyArrowLeft), Text::shortcutSeekBack},
        {A::seekForward, "seekForward", S::global, key(kKeyArrowRight), Text::shortcutSeekForward},
        {A::volumeUp, "volumeUp", S::global, key(kKeyArrowUp), Text::shortcutVolumeUp},
        {A::volumeDown, "volumeDown", S::global, key(kKeyArrowDown), Text::shortcutVolumeDown},
        {A::mute, "mute", S::global, key('m'), Text::shortcutMute},
        {A::search, "search", S::global, key('k', true), Text::shortcutSearch},
        {A::back, "back", S::global, key(kKeyArrowLeft, false, true), Text::shortcutBack},
        {A::forward, "forward", S::global, key(kKeyArrowRight, false, true), Text::shortcutForward},
        {A::toggleSidebar, "toggleSidebar", S::global, key('b', true), Text::shortcutToggleSidebar},
        {A::nowPlaying, "nowPlaying", S::global, key('p', true, false, true), Text::shortcutNowPlaying},
        {A::fullscreen, "fullscreen", S::video, key('f'), Text::shortcutFullscreen},
        {A::subtitles, "subtitles", S::video, key('c'), Text::shortcutSubtitles},
        {A::audioTrack, "audioTrack", S::video, key('a'), Text::shortcutAudioTrack},
        {A::frameStep, "frameStep", S::video, key('.'), Text::shortcutFrameStep},
        {A::bookmark, "bookmark", S::focus, key('b'), Text::shortcutBookmark},
        {A::lyrics, "lyrics", S::global, key('l', true), Text::shortcutLyrics},
        {A::miniPlayer, "miniPlayer", S::global, key('m', true), Text::shortcutMiniPlayer},
        {A::speedDown, "speedDown", S::global, key('['), Text::shortcutSpeedDown},
        {A::speedUp, "speedUp", S::global, key(']'), Text::shortcutSpeedUp},
    }};
    return table;
}

const ActionInfo& info(A action) { return actions()[static_cast<size_t>(action)]; }

// Named keys above 2^32: the ids every stored keymap keeps, whatever the toolkit's key codes.
constexpr int64_t kNamed = 0x100000000LL;
struct NamedKey {
    int qt;
    int64_t id;
};
// Searched in both directions. The keypad's Enter and Backtab are left out on purpose:
// logical_key_of() folds them into Return and Tab, and qt_key_of() then gives back those two.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Down, kKeyArrowDown},      {Qt::Key_Left, kKeyArrowLeft},       {Qt::Key_Right, kKeyArrowRight},
    {Qt::Key_Up, kKeyArrowUp},          {Qt::Key_End, kNamed + 0x305},       {Qt::Key_Home, kNamed + 0x306},
    {Qt::Key_PageDown, kNamed + 0x307}, {Qt::Key_PageUp, kNamed + 0x308},    {Qt::Key_Backspace, kNamed + 0x08},
    {Qt::Key_Tab, kNamed + 0x09},       {Qt::Key_Return, kNamed + 0x0d},     {Qt::Key_Escape, kNamed + 0x1b},
    {Qt::Key_Delete, kNamed + 0x7f},    {Qt::Key_Insert, kNamed + 0x407},    {Qt::Key_Print, kNamed + 0x608},
    {Qt::Key_Pause, kNamed + 0x509},    {Qt::Key_Menu, kNamed + 0x505},      {Qt::Key_CapsLock, kNamed + 0x104},
    {Qt::Key_NumLock, kNamed + 0x10a},  {Qt::Key_ScrollLock, kNamed + 0x10c},
};
constexpr int kFunctionKeys = 24;  // F1 .. F24
// Function keys have consecutive ids, so F5 is kF1 + 4; the range ends before kF1 + 24.
constexpr int64_t kF1 = kNamed + 0x801;

// Qt's codes for special keys start at 0x01000000, so the upper bound keeps them from being taken
// for characters. Space is excluded here and handled by name.
bool printable(int qtKey) { return qtKey > 0x20 && qtKey < 0x01000000 && QChar::isPrint(static_cast<char32_t>(qtKey)); }

}  // namespace

std::array<ShortcutAction, kShortcutActionCount> all_shortcut_actions() {
    std::array<ShortcutAction, kShortcutActionCount> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = actions()[i].action;
    return all;
}

ShortcutScope scope_of(ShortcutAction action) { return info(action).scope; }
QString action_name(ShortcutAction action) { return QString::fromLatin1(info(action).name); }

std::optional<ShortcutAction> action_named(const QString& name) {
    for (const ActionInfo& a : actions())
        if (name == QLatin1String(a.name)) return a.action;
    return std::nullopt;
}

// A modifier pressed alone is no binding; fromEvent() returns none for it, so a caller can go on
// waiting for the real key.
bool is_modifier_key(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Shift: case Qt::Key_Meta: case Qt::Key_AltGr:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Gives a letter the same id whatever its case: Qt reports M as 0x4d, and the id is 0x6d, the 'm'
// of the table. Keys that are neither named, function keys nor printable have no id and cannot be
// bound.
std::optional<int64_t> logical_key_of(int qtKey) {
    if (qtKey == Qt::Key_Space) return kKeySpace;
    if (qtKey == Qt::Key_Enter) return kNamed + 0x0d;  // the keypad's Enter is Enter
    if (qtKey == Qt::Key_Backtab) return kNamed + 0x09;  // Shift + Tab arrives as Backtab
    for (const NamedKey& k : kNamedKeys)
        if (k.qt == qtKey) return k.id;
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys) return kF1 + (qtKey - Qt::Key_F1);
    if (printable(qtKey)) {
        const QString lower = QString::fromUcs4(std::array<char32_t, 1>{static_cast<char32_t>(qtKey)}.data(), 1).toLower();
        return lower.isEmpty() ? std::nullopt : std::optional<int64_t>(lower.toUcs4().value(0));
    }
    return std::nullopt;
}

// The reverse of logical_key_of(), which confirms each character by a round trip. For 'm' the
// upper-case code 0x4d maps back to 0x6d and is returned. An id of 0x4d itself fails both checks,
// since no key press produces it.
std::optional<int> qt_key_of(int64_t id) {
    if (id == kKeySpace) return Qt::Key_Space;
    for (const NamedKey& k : kNamedKeys)
        if (k.id == id) return k.qt;
    if (id >= kF1 && id < kF1 + kFunctionKeys) return Qt::Key_F1 + static_cast<int>(id - kF1);
    if (id > 0x20 && id < 0x110000 && QChar::isPrint(static_cast<char32_t>(id))) {
        // Qt names a letter key by its upper-case character.
        const QString upper = QString::fromUcs4(std::array<char32_t, 1>{static_cast<char32_t>(id)}.data(), 1).toUpper();
        const auto code = upper.toUcs4();
        if (code.size() == 1 && logical_key_of(static_cast<int>(code[0])) == id) return static_cast<int>(code[0]);
        // Reached by characters whose upper-case form is not one matching character: "ß" becomes
        // "SS", so its own code is tried instead.
        if (logical_key_of(static_cast<int>(id)) == id) return static_cast<int>(id);
    }
    return std::nullopt;
}

// Only Ctrl, Alt and Shift are recorded; other modifier bits, such as Meta or the keypad bit, are
// dropped.
std::optional<KeySpec> KeySpec::fromEvent(int qtKey, int modifiers) {
    if (is_modifier_key(qtKey)) return std::nullopt;
    const auto id = logical_key_of(qtKey);
    if (!id) return std::nullopt;
    return KeySpec{*id, (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0,
                   (modifiers & Qt::ShiftModifier) != 0};
}

// All three flags must agree exactly, so Ctrl+Left never triggers the action bound to plain Left.
bool KeySpec::matches(int qtKey, int modifiers) const {
    const auto id = logical_key_of(qtKey);
    return id && *id == key && ctrl == ((modifiers & Qt::ControlModifier) != 0) &&
           alt == ((modifiers & Qt::AltModifier) != 0) && shift == ((modifiers & Qt::ShiftModifier) != 0);
}

// Flags first, then the id in decimal: Ctrl+K becomes "ctrl+107". Since the key is a number,
// binding the plus key cannot clash with the separator.
QString KeySpec::encode() const {
    QStringList parts;
    if (ctrl) parts << QStringLiteral("ctrl");
    if (alt) parts << QStringLiteral("alt");
    if (shift) parts << QStringLiteral("shift");
    parts << QString::number(key);
    return parts.join(QLatin1Char('+'));
}

// The last part must be the id, and it must belong to a Qt key, so a damaged text gives none
// instead of a binding nobody can press. Flags may stand in any order, and unknown ones are
// ignored.
std::optional<KeySpec> KeySpec::decode(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('+'));
    bool ok = false;
    const qlonglong id = parts.last().toLongLong(&ok);
    if (!ok || !qt_key_of(id)) return std::nullopt;
    const QStringList flags = parts.mid(0, parts.size() - 1);
    return KeySpec{id, flags.contains(QStringLiteral("ctrl")), flags.contains(QStringLiteral("alt")),
                   flags.contains(QStringLiteral("shift"))};
}

QString KeySpec::label(const QString& shiftWord, const QString& spaceWord) const {
    QStringList words;
    if (ctrl) words << QStringLiteral("Ctrl");
    if (alt) words << QStringLiteral("Alt");
    if (shift) words << shiftWord;
    QString text;
    switch (key) {
    case kKeyArrowLeft: text = QStringLiteral("←"); break;
    case kKeyArrowRight: text = QStringLiteral("→"); break;
    case kKeyArrowUp: text = QStringLiteral("↑"); break;
    case kKeyArrowDown: text = QStringLiteral("↓"); break;
    case kKeySpace: text = spaceWord; break;
    default:
        if (const auto qt = qt_key_of(key)) text = QKeySequence(*qt).toString(QKeySequence::NativeText);
        // A key Qt has no text for still gets a visible label.
        if (text.isEmpty()) text = QStringLiteral("?");
        if (text.size() == 1) text = text.toUpper();
    }
    words << text;
    return words.join(QLatin1Char(' '));
}

size_t hash_of(const KeySpec& spec) noexcept {
    size_t h = std::hash<int64_t>()(spec.key);
    // Each flag has its own bit, so the eight combinations on one key give eight different values:
    // Ctrl+Alt is 3, Alt+Shift is 6.
    const size_t flags = (spec.ctrl ? 1u : 0u) | (spec.alt ? 2u : 0u) | (spec.shift ? 4u : 0u);
    return h ^ (flags + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::optional<KeySpec> default_binding(ShortcutAction action) { return info(action).key; }

QString key_label(const l10n::L10n& texts, const std::optional<KeySpec>& binding) {
    auto qs = [](std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); };
    if (!binding) return qs(texts.text(Text::shortcutNone));
    return binding->label(qs(texts.text(Text::shortcutShiftWord)), qs(texts.text(Text::shortcutSpaceWord)));
}

QString action_label(const l10n::L10n& texts, ShortcutAction action) {
    const std::string_view v = texts.text(info(action).label);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// ---------------------------------------------------------------------------------------------
// Keymap

std::optional<KeySpec> Keymap::keyOf(ShortcutAction action) const {
    // An entry with an empty binding counts as found and is returned as none. That is how an
    // action whose key was taken away stays without one instead of falling back to its default.
    for (const Entry& e : bindings_)
        if (e.action == action) return e.binding;
    return default_binding(action);
}

// An action of the video or focus scope wins over a global one on the same key, even if the global
// row comes first. The global match is therefore only remembered until the whole table has been
// searched.
std::optional<ShortcutAction> Keymap::actionFor(int qtKey, int modifiers, const std::set<ShortcutScope>& scopes) const {
    std::optional<ShortcutAction> global;
    for (const ActionInfo& a : actions()) {
        if (!scopes.contains(a.scope)) continue;
        const auto binding = keyOf(a.action);
        if (!binding || !binding->matches(qtKey, modifiers)) continue;
        if (a.scope != ShortcutScope::global) return a.action;
        if (!global) global = a.action;
    }
    return global;
}

std::optional<ShortcutAction> Keymap::conflictFor(ShortcutAction action, const KeySpec& binding) const {
    const ShortcutScope scope = scope_of(action);
    for (const ActionInfo& a : actions()) {
        if (a.action == action) continue;
        // Two different scopes clash only if one of them is global. A video action and a focus
        // action may share a key, for example F.
        if (a.scope != scope && a.scope != ShortcutScope::global && scope != ShortcutScope::global) continue;
        if (keyOf(a.action) == binding) return a.action;
    }
    return std::nullopt;
}

// Returns a changed copy and leaves this keymap as it was. A binding equal to the default removes
// the entry, so only real differences are kept and stored. Every action has a default, so none is
// always a difference and is kept as an entry of its own.
Keymap Keymap::withKey(ShortcutAction action, std::optional<KeySpec> binding) const {
    std::vector<Entry> next = bindings_;
    auto it = std::find_if(next.begin(), next.end(), [&](const Entry& e) { return e.action == action; });
    if (binding == default_binding(action)) {
        if (it != next.end()) next.erase(it);
    } else if (it != next.end()) {
        it->binding = binding;
    } else {
        next.push_back({action, binding});
    }
    return Keymap(std::move(next));
}

// A missing member means the default key, and null means no key at all. Moving mute to Ctrl+U
// stores only {"mute": "ctrl+117"}.
QJsonObject Keymap::toJson() const {
    // QJsonObject keeps its members sorted; the order of the map is not kept by the stored text,
    // which the reading side does not rely on (one member per action).
    QJsonObject o;
    for (const Entry& e : bindings_)
        o.insert(action_name(e.action), e.binding ? QJsonValue(e.binding->encode()) : QJsonValue(QJsonValue::Null));
    return o;
}

// Lenient on purpose of loading: anything but an object gives the defaults, and a member of the
// wrong type or with an undecodable text leaves just that action at its default.
Keymap Keymap::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return {};
    const QJsonObject o = value.toObject();
    std::vector<Entry> entries;
    // Members are taken in the order of the actions, so one stored text always gives one keymap.
    for (const ActionInfo& a : actions()) {
        const auto it = o.constFind(QLatin1String(a.name));
        if (it == o.constEnd()) continue;
        if (it->isNull()) {
            entries.push_back({a.action, std::nullopt});
        } else if (it->isString()) {
            if (const auto spec = KeySpec::decode(it->toString())) entries.push_back({a.action, *spec});
        }
    }
    return Keymap(std::move(entries));
}

// ---------------------------------------------------------------------------------------------
// The controller

const state::Provider<std::shared_ptr<KeymapStore>> keymapStoreProvider =
    state::Provider<std::shared_ptr<KeymapStore>>([](state::Ref ref) {
        // Both functions below hold this pointer, so the settings store lives as long as either of
        // them.
        auto settings = std::make_shared<ui::CorvaSettingsStore>(ui::CorvaLib::instance(),
                                                                 ref.watch(app::databasePathProvider));
        auto store = std::make_shared<KeymapStore>();
        store->read = [settings]() { return settings->read(QStringLiteral("shortcuts")); };
        store->write = [settings](QJsonObject o) { return settings->write(QStringLiteral("shortcuts"), QJsonValue(o)); };
        return store;
    }).named("keymapStore");

const state::NotifierProvider<KeymapController> keymapProvider =
    state::NotifierProvider<KeymapController>().named("keymap");

// May run again on the same controller. The new generation makes a load still under way from an
// earlier run drop its result, and loading_ is set before load() starts because load() is what
// clears it.
KeymapState KeymapController::build(state::Ref ref) {
    store_ = ref.watch(keymapStoreProvider);
    loadError_ = nullptr;
    ++generation_;
    loading_ = true;
    load(store_);
    return {};
}

// The store is taken by value so that the coroutine keeps it alive while it waits, even if store_
// is replaced meanwhile.
QCoro::Task<void> KeymapController::load(std::shared_ptr<KeymapStore> store) {
    const std::weak_ptr<int> alive = alive_;
    const uint64_t generation = generation_;
    QJsonValue stored;
    std::exception_ptr error;
    try {
        stored = co_await store->read();
    } catch (...) {
        error = std::current_exception();
    }
    // The alive test must come first, since generation_ belongs to the controller and may be gone.
    // An outdated load also leaves without loadEnded; those waiting are woken by the newer one.
    if (alive.expired() || generation != generation_) co_return;  // disposed or rebuilt meanwhile
    loading_ = false;
    if (error) {
        loadError_ = error;
        qWarning("keymap: the shortcuts could not be read: %s", qPrintable(state::error_text(error)));
        setState({KeymapState::Status::failed, {}});
    } else if (state().status == KeymapState::Status::loading) {
        setState({KeymapState::Status::loaded, Keymap::fromJson(stored)});
    }
    emit loadEnded();
}

// Returns at once when no load is running. It does not report a failed read; assign() checks
// loadError_ for that.
QCoro::Task<void> KeymapController::loaded() {
    if (loading_) co_await qCoro(this, &KeymapController::loadEnded);
}

QCoro::Task<void> KeymapController::assign(ShortcutAction action, std::optional<KeySpec> binding) {
    co_await loaded();
    // After a failed read the current keymap is only the defaults; saving a change on top of it
    // would overwrite the user's stored keys.
    if (loadError_) std::rethrow_exception(loadError_);
    Keymap keymap = current();
    // The key moves to the new action: giving Space to mute leaves play/pause with no key, stored
    // as null. Both changes go into one save.
    if (binding)
        if (const auto other = keymap.conflictFor(action, *binding)) keymap = keymap.withKey(*other, std::nullopt);
    co_await save(keymap.withKey(action, binding));
}

// Does not wait for the load, because nothing of the stored keymap is kept.
QCoro::Task<void> KeymapController::reset() { co_await save(Keymap{}); }

QCoro::Task<void> KeymapController::save(Keymap keymap) {
    // Publish at once so that every reader sees the change before the write completes.
    const QJsonObject stored = keymap.toJson();
    setState({KeymapState::Status::loaded, std::move(keymap)});
    // Replaces a keymap still waiting to be written. If A is being written when B and then C
    // arrive, only A and C reach the store.
    queued_ = stored;
    if (saving_) {
        // The running writer writes the newest keymap after its current write.
        co_await qCoro(this, &KeymapController::writesEnded);
        co_return;
    }
    saving_ = true;
    const std::weak_ptr<int> alive = alive_;
    const std::shared_ptr<KeymapStore> store = store_;
    while (queued_) {
        QJsonObject next = std::move(*queued_);
        // Emptied before the write starts, so that a value found here afterwards is a change made
        // during the write and the loop runs again.
        queued_.reset();
        try {
            co_await store->write(next);
        } catch (...) {
            // A failed write is logged and not passed on: the caller's save() ends normally and
            // the published keymap stays in use for this session.
            qWarning("keymap: the shortcuts could not be saved: %s",
                     qPrintable(state::error_text(std::current_exception())));
        }
        // Tested before the loop reads queued_ again, because the controller may have been
        // destroyed during the write.
        if (alive.expired()) co_return;
    }
    // Cleared before the signal, so that code resumed by it can save again as the writer instead
    // of waiting for a signal that has already passed.
    saving_ = false;
    emit writesEnded();
}

}  // namespace kestova::shell
