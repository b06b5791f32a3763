// The desktop shell's keyboard handler: key presses that no focused view inside the shell handled
// reach it; it looks them up in the keymap for the global scope and runs the action on the play
// queue, the engine, the mute memory, the navigation history, the sidebar or the router.
//
// Plain keys (no Ctrl, no Alt) never act while a text field has the focus, so typing a space or an
// arrow in the search field stays typing. A held key repeats only seeking and volume.
//
// While the DJ mixer owns the audio, play/pause and next go to the mix, now playing and the mini
// player open the DJ screen.
//
// Threads: UI thread. Failures: an action that fails is logged; nothing reaches the event loop.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

#include "kestova/shell/keymap.hpp"
#include "kestova/state/container.hpp"

#include <qcoro/qcorotask.h>

#include <QtQuick/QQuickItem>

namespace kestova::shell {

// The playback speed one step down or up from `rate` among 0.5, 0.75, 0.8, 1, 1.25, 1.5, 1.75, 2;
// none past either end.
std::optional<double> speed_step(double rate, bool up);

// How a speed step of an entry with a programme key is remembered for its programme; the focus
// feature fills it while its speed watcher lives. Empty: the engine's speed alone changes.
using RememberedRate = std::function<QCoro::Task<void>(QString key, double rate)>;
RememberedRate& rememberedRateHook(state::Container& container);
// Where a relative seek lands: not before 0, not past a known duration (0 = unknown).
std::chrono::microseconds seek_target(std::chrono::microseconds position, std::chrono::microseconds delta,
                                      std::chrono::microseconds duration);
// Whether an action runs again while its key is held.
bool repeats(ShortcutAction action);

class GlobalShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)

public:
    explicit GlobalShortcuts(QObject* parent = nullptr) : QObject(parent) {}

    double windowWidth() const noexcept { return windowWidth_; }
    void setWindowWidth(double width);

    // Handles one key press: "" when it is not a shortcut here (the event goes on), "handled", or
    // "search" when the view must give the title bar's search field the focus.
    Q_INVOKABLE QString handle(int key, int modifiers, bool autoRepeat, QQuickItem* focusItem);
    // True when `item` is a text field or lies inside one.
    Q_INVOKABLE static bool typing(QQuickItem* item);

signals:
    void windowWidthChanged();

private:
    void run(ShortcutAction action);
    double windowWidth_ = 0;
};

}  // namespace kestova::shell
