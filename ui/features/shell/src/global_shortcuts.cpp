/*
 * Turns a key press into a playback, navigation or window action. handle() looks the key up in the
 * current keymap, leaves plain keys to a focused text field, and passes the remaining actions to
 * run(). There an active DJ mix gets the first choice, and whatever it does not take goes on to
 * the queue, the engine, the router or the sidebar. The string handle() returns is the contract
 * with the caller: empty means the key was not used, "handled" means it was consumed, and "search"
 * leaves opening the search to the caller.
 */
#include "kestova/shell/global_shortcuts.hpp"
#include "kestova/shell/text_focus_guard.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <array>

#include "kestova/playback/playback_state.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_rules.hpp"
#include "kestova/shell/shell_services.hpp"

namespace kestova::shell {
namespace {

using std::chrono::microseconds;
using A = ShortcutAction;
constexpr microseconds kSeekStep = std::chrono::seconds(10);
constexpr double kVolumeStep = 0.05;
// Must stay in ascending order: speed_step() takes the first match from either end as the nearest
// speed.
constexpr std::array<double, 8> kSpeeds{0.5, 0.75, 0.8, 1.0, 1.25, 1.5, 1.75, 2.0};

// Null when the object does not belong to a QML engine; handle() and run() then do nothing.
state::Container* container_of(const QObject* object) {
    QQmlEngine* engine = qmlEngine(object);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void go(state::Container& c, const QString& location) {
    if (auto router = c.read(router::routerProvider)) router->go(location);
}

}  // namespace

// The nearest listed speed beyond `rate`, or none at the end of the list. A rate between two
// entries moves to its neighbour: 1.1 goes up to 1.25 and down to 1.0. The 0.001 tolerance keeps a
// rate such as 1.2499 from stepping to 1.25, which would be no audible change.
std::optional<double> speed_step(double rate, bool up) {
    if (up) {
        for (double s : kSpeeds)
            if (s > rate + 0.001) return s;
        return std::nullopt;
    }
    for (auto it = kSpeeds.rbegin(); it != kSpeeds.rend(); ++it)
        if (*it < rate - 0.001) return *it;
    return std::nullopt;
}

// Clamps the target to the track: from 4 s, a step of -10 s gives 0. A duration of zero or less
// sets no upper limit, so seeking forward still works while the length is not known.
microseconds seek_target(microseconds position, microseconds delta, microseconds duration) {
    microseconds target = position + delta;
    if (target < microseconds(0)) target = microseconds(0);
    if (duration > microseconds(0) && target > duration) target = duration;
    return target;
}

// Only stepwise actions may run again while a key is held; a held Space would otherwise keep
// switching between play and pause.
bool repeats(ShortcutAction action) {
    return action == A::seekBack || action == A::seekForward || action == A::volumeUp || action == A::volumeDown;
}

void GlobalShortcuts::setWindowWidth(double width) {
    if (width == windowWidth_) return;
    windowWidth_ = width;
    emit windowWidthChanged();
}

bool GlobalShortcuts::typing(QQuickItem* item) { return TextFocusGuard::textFieldOf(item) != nullptr; }

// Looks only at global actions, so keys of the video and focus scopes come back as empty and stay
// free for other handlers.
QString GlobalShortcuts::handle(int key, int modifiers, bool autoRepeat, QQuickItem* focusItem) {
    try {
        state::Container* c = container_of(this);
        if (!c) return {};
        const Keymap& keymap = c->notifier(keymapProvider).current();
        const auto action = keymap.actionFor(key, modifiers, {ShortcutScope::global});
        if (!action) return {};
        const auto binding = keymap.keyOf(*action);
        // Without Ctrl or Alt the key may be text input, so a focused field keeps it; Shift alone
        // does not change that. With the default keys, Space goes to the field while Ctrl+K still
        // opens the search.
        if (binding && !binding->ctrl && !binding->alt && typing(focusItem)) return {};
        if (autoRepeat && !repeats(*action)) return QStringLiteral("handled");  // consumed, not run again
        if (*action == A::search) return QStringLiteral("search");
        run(*action);
    } catch (...) {
        // An action that throws is logged and its key still counts as consumed, so no exception
        // reaches the QML caller.
        qWarning("shortcut failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    return QStringLiteral("handled");
}

namespace {
const state::Provider<std::shared_ptr<RememberedRate>> rememberedRateProvider =
    state::Provider<std::shared_ptr<RememberedRate>>([](state::Ref) { return std::make_shared<RememberedRate>(); })
        .named("rememberedRate");
}  // namespace

// Returns a reference to the container's own shared object, so a function assigned through it is
// the one run() calls for focus entries.
RememberedRate& rememberedRateHook(state::Container& container) { return *container.read(rememberedRateProvider); }

void GlobalShortcuts::run(ShortcutAction action) {
    using namespace kestova::playback;
    state::Container* c = container_of(this);
    if (!c) return;
    const auto dj = c->read(djAudioOwnerProvider);
    const QString what = action_name(action);
    // The queue and the engine are asked for only by the actions that use them.
    auto queue = [c]() -> QueueController& { return c->notifier(queueProvider); };
    // Stays null for actions outside the list below, and also when the provider has no engine; the
    // cases that use it therefore test it first.
    std::shared_ptr<MediaEngine> engine;
    PlaybackSnapshot now;
    if (action == A::seekBack || action == A::seekForward || action == A::volumeUp || action == A::volumeDown ||
        action == A::mute || action == A::speedDown || action == A::speedUp) {
        engine = c->read(mediaEngineProvider);
        if (engine) now = engine->current();
    }

    if (dj) {
        // The DJ mix takes the transport and the level, seek and tempo keys.
        using K = DjAudioOwner::Shortcut;
        // Actions without a case here, such as previous, back or lyrics, leave this switch and run
        // in the general one below.
        switch (action) {
        case A::playPause: run_logged(dj->toggleSession(), what); return;
        case A::next: run_logged(dj->next(), what); return;
        case A::nowPlaying:
        case A::miniPlayer: go(*c, QStringLiteral("/listen/dj")); return;
        case A::volumeUp: run_logged(dj->shortcut(K::louder), what); return;
        case A::volumeDown: run_logged(dj->shortcut(K::quieter), what); return;
        case A::mute: run_logged(dj->shortcut(K::mute), what); return;
        case A::seekBack: run_logged(dj->shortcut(K::seekBack), what); return;
        case A::seekForward: run_logged(dj->shortcut(K::seekForward), what); return;
        case A::speedDown: run_logged(dj->shortcut(K::slower), what); return;
        case A::speedUp: run_logged(dj->shortcut(K::faster), what); return;
        default: break;
        }
    }

    switch (action) {
    case A::playPause: run_logged(queue().togglePlay(), what); break;
    case A::previous: run_logged(queue().previous(), what); break;
    case A::next: run_logged(queue().next(), what); break;
    case A::seekBack:
    case A::seekForward:
        if (engine)
            run_logged(engine->seek(seek_target(now.position, action == A::seekBack ? -kSeekStep : kSeekStep, now.duration)),
                       what);
        break;
    case A::volumeUp:
    case A::volumeDown:
        // Clamped so that the last step lands on the limit: 0.98 plus 0.05 gives 1.0.
        if (engine)
            run_logged(engine->setVolume(std::clamp(now.volume + (action == A::volumeUp ? kVolumeStep : -kVolumeStep), 0.0, 1.0)),
                       what);
        break;
    case A::mute:
        if (engine) run_logged(engine->setVolume(c->read(muteProvider)->toggle(now.volume)), what);
        break;
    case A::back:
    case A::forward: {
        auto& history = c->notifier(navHistoryProvider);
        if (const auto to = action == A::back ? history.back() : history.forward()) go(*c, *to);
        break;
    }
    case A::toggleSidebar: {
        const std::optional<bool> flag = c->read(sidebarCollapsedProvider);
        // Stores the opposite of what is in effect now, which may come from the window width when
        // no flag is set. From then on the flag has an explicit value.
        c->notifier(sidebarCollapsedProvider).set(!sidebar_collapsed(flag, windowWidth_));
        break;
    }
    case A::nowPlaying: {
        // The entry is null when nothing is current, which leads to "/now". Video is tested before
        // the focus key, so an entry with both opens the cinema page.
        const QueueEntry* entry = c->read(queueProvider).current();
        go(*c, entry && entry->isVideo   ? QStringLiteral("/listen/cinema/watch")
               : entry && entry->focusKey ? QStringLiteral("/listen/focus/player")
                                          : QStringLiteral("/now"));
        break;
    }
    case A::lyrics: go(*c, QStringLiteral("/now?tab=lyrics")); break;
    case A::speedDown:
    case A::speedUp:
        // A focus entry's speed is remembered for its programme (which sets the engine too).
        if (engine)
            if (const auto next = speed_step(now.speed, action == A::speedUp)) {
                const QueueEntry* entry = c->read(queueProvider).current();
                RememberedRate& remember = rememberedRateHook(*c);
                if (entry && entry->focusKey && remember)
                    run_logged(remember(*entry->focusKey, *next), what);
                else
                    run_logged(engine->setSpeed(*next), what);
            }
        break;
    case A::miniPlayer: run_logged(c->notifier(miniPlayerProvider).toggle(), what); break;
    // handle() answers search itself, and the others belong to the video and focus scopes it never
    // asks for.
    case A::search:
    case A::fullscreen: case A::subtitles: case A::audioTrack: case A::frameStep: case A::bookmark:
        break;
    }
}

}  // namespace kestova::shell
