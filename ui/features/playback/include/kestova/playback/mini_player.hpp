// The mini player: the main window shrinks to a compact, optionally always-on-top player.
//
// MiniController (miniPlayerProvider) holds the mode. enter() sets the state first (the shell
// shows the mini player at once) and then shrinks the window; leave() restores the window first
// and then the state. `onTop` outlives the mode within a run (it is not stored). Window work goes
// through AppWindow (appWindowProvider); every window step that fails is logged ("window: ...")
// and the mode keeps its new value.
//
// NativeAppWindow works on a Qt window. Sizes are content sizes, as Qt's window sizes are: 340 ×
// 120 on entry and as the minimum, 340 × 340 at most, so the window can grow taller, not wider.
// Entering leaves full screen, remembers and leaves the maximised state, and remembers the
// window's bounds and minimum size; leaving turns always-on-top off, removes the maximum, restores
// the minimum size and the bounds, and maximises again when the window was maximised (full screen
// is not restored). Without a current window every step is skipped.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "kestova/state/container.hpp"

class QWindow;

namespace kestova::playback {

inline constexpr QSize kCompactSize{340, 120};
inline constexpr QSize kCompactMaximum{340, 340};

struct MiniState {
    bool compact = false;
    bool onTop = true;
    bool operator==(const MiniState&) const = default;
};

class AppWindow {
public:
    virtual ~AppWindow() = default;
    virtual QCoro::Task<void> enterCompact(bool onTop) = 0;
    virtual QCoro::Task<void> leaveCompact() = 0;
    virtual QCoro::Task<void> setOnTop(bool onTop) = 0;
    // Moves the window with the pointer (called while a button is held down).
    virtual void startMove() = 0;
};

class NativeAppWindow final : public AppWindow {
public:
    // `current` gives the window to work on, or none.
    explicit NativeAppWindow(std::function<QWindow*()> current);
    QCoro::Task<void> enterCompact(bool onTop) override;
    QCoro::Task<void> leaveCompact() override;
    QCoro::Task<void> setOnTop(bool onTop) override;
    void startMove() override;

    // The application's main window: the first visible top-level Qt Quick window.
    static QWindow* mainWindow();

private:
    std::function<QWindow*()> current_;
    std::optional<QRect> bounds_;
    std::optional<QSize> minimum_;
    bool wasMaximised_ = false;
};

class MiniController : public state::Notifier<MiniState> {
public:
    MiniState build(state::Ref ref) override;
    QCoro::Task<void> enter();
    QCoro::Task<void> leave();
    QCoro::Task<void> toggle();
    QCoro::Task<void> setOnTop(bool onTop);
    void startMove();

private:
    QCoro::Task<void> guard(QCoro::Task<void> step);
};

extern const state::Provider<std::shared_ptr<AppWindow>> appWindowProvider;
extern const state::NotifierProvider<MiniController> miniPlayerProvider;

}  // namespace kestova::playback
