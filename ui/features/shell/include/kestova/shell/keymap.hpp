// The keyboard shortcuts: 22 actions in three scopes, their default keys, and the user's changes.
//
// Keys are named by logical key ids that stay the same across keyboard layouts and platforms (they
// are what the settings store keeps): a printable key is the code of its lower-case character,
// Space is 32, the arrows are 4294968065 (down) to 4294968068 (up), other named keys (Escape,
// Enter, F1 ...) have ids above 2^32. `logical_key_of` and `qt_key_of` translate between these
// ids and Qt's key codes; a key without an id (media keys, bare modifiers) cannot be bound.
//
// `Keymap` is an immutable value: an action absent from `bindings` has its default key, an action
// present with none is unbound. `KeymapController` (keymapProvider) loads the settings key
// "shortcuts" once and saves every change; readers use the defaults while it loads or after a
// failed load.
//
// Threads: UI thread only. Failures: decoding never throws (bad stored members are skipped);
// `assign` fails with a failed load's error; a failed save is logged and the change stays in memory.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::shell {

enum class ShortcutScope { global, video, focus };

enum class ShortcutAction {
    playPause, previous, next, seekBack, seekForward, volumeUp, volumeDown, mute, search, back, forward,
    toggleSidebar, nowPlaying, fullscreen, subtitles, audioTrack, frameStep, bookmark, lyrics, miniPlayer,
    speedDown, speedUp,
};
inline constexpr int kShortcutActionCount = 22;
std::array<ShortcutAction, kShortcutActionCount> all_shortcut_actions();
ShortcutScope scope_of(ShortcutAction action);
QString action_name(ShortcutAction action);  // "playPause", "seekBack" ...
std::optional<ShortcutAction> action_named(const QString& name);

inline constexpr int64_t kKeyArrowDown = 4294968065;
inline constexpr int64_t kKeyArrowLeft = 4294968066;
inline constexpr int64_t kKeyArrowRight = 4294968067;
inline constexpr int64_t kKeyArrowUp = 4294968068;
inline constexpr int64_t kKeySpace = 32;

// The logical id of a Qt key, none for keys without one (bare modifiers, unknown keys).
std::optional<int64_t> logical_key_of(int qtKey);
// The Qt key of a logical id, none when no key has that id.
std::optional<int> qt_key_of(int64_t logicalKey);
// Ctrl, Alt, Shift or Meta (also AltGr, Super, Hyper): never bound on its own.
bool is_modifier_key(int qtKey);

struct KeySpec {
    int64_t key = 0;  // logical key id
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const KeySpec&) const = default;

    // The binding a key press gives: none for a bare modifier or a key without an id. `modifiers`
    // is a Qt::KeyboardModifiers value; Meta is ignored.
    static std::optional<KeySpec> fromEvent(int qtKey, int modifiers);
    // Exact match: the same key and the same Ctrl, Alt and Shift state (Meta not looked at).
    bool matches(int qtKey, int modifiers) const;
    // "ctrl+shift+112": the flags in this order, then the key id.
    QString encode() const;
    static std::optional<KeySpec> decode(const QString& text);
    // "Ctrl Shift P", "Alt ←", "Space": Ctrl, Alt, the Shift word, then the key text.
    QString label(const QString& shiftWord, const QString& spaceWord) const;
};
size_t hash_of(const KeySpec& spec) noexcept;

std::optional<KeySpec> default_binding(ShortcutAction action);
// The binding as the user reads it in the current language ("None" for none).
QString key_label(const l10n::L10n& texts, const std::optional<KeySpec>& binding);
QString action_label(const l10n::L10n& texts, ShortcutAction action);

class Keymap {
public:
    struct Entry {
        ShortcutAction action;
        std::optional<KeySpec> binding;  // none: unbound
        bool operator==(const Entry&) const = default;
    };

    Keymap() = default;
    explicit Keymap(std::vector<Entry> bindings) : bindings_(std::move(bindings)) {}

    const std::vector<Entry>& bindings() const noexcept { return bindings_; }
    std::optional<KeySpec> keyOf(ShortcutAction action) const;
    // The action a key press means in the given scopes; a match outside the global scope wins.
    std::optional<ShortcutAction> actionFor(int qtKey, int modifiers, const std::set<ShortcutScope>& scopes) const;
    // Another action that already holds `binding` where the two can meet (same scope, or either global).
    std::optional<ShortcutAction> conflictFor(ShortcutAction action, const KeySpec& binding) const;
    Keymap withKey(ShortcutAction action, std::optional<KeySpec> binding) const;

    QJsonObject toJson() const;
    static Keymap fromJson(const QJsonValue& value);

    bool operator==(const Keymap&) const = default;

private:
    std::vector<Entry> bindings_;  // insertion order
};

struct KeymapState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    Keymap keymap;  // the empty keymap unless loaded
    bool operator==(const KeymapState&) const = default;
};

// The store of "shortcuts" as the controller uses it: the core's settings store in the app, fakes
// in tests. `read` answers Null when the key is absent.
struct KeymapStore {
    std::function<QCoro::Task<QJsonValue>()> read;
    std::function<QCoro::Task<void>(QJsonObject)> write;
};

class KeymapController : public QObject, public state::Notifier<KeymapState> {
    Q_OBJECT
public:
    KeymapState build(state::Ref ref) override;

    // The loaded keymap, or the defaults while loading or after a failed load.
    const Keymap& current() const { return state().keymap; }
    // Gives the action `binding` (none: unbound); another action holding that key loses it.
    QCoro::Task<void> assign(ShortcutAction action, std::optional<KeySpec> binding);
    // Every action back to its default key.
    QCoro::Task<void> reset();
    // Completes when the first load has ended, whatever its outcome.
    QCoro::Task<void> loaded();

signals:
    void loadEnded();
    void writesEnded();

private:
    QCoro::Task<void> load(std::shared_ptr<KeymapStore> store);
    QCoro::Task<void> save(Keymap keymap);

    std::shared_ptr<KeymapStore> store_;
    std::exception_ptr loadError_;
    bool loading_ = false;
    // Saves run one at a time; while one runs only the newest waiting keymap is kept.
    std::optional<QJsonObject> queued_;
    bool saving_ = false;
    uint64_t generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // gone with the controller
};
extern const state::NotifierProvider<KeymapController> keymapProvider;
// The store the controller reads and writes; the core's settings store for the opened database.
extern const state::Provider<std::shared_ptr<KeymapStore>> keymapStoreProvider;

}  // namespace kestova::shell
