// The exit guard: every request to leave the app first finishes the work that must be saved (the
// finishers, such as a running recording, one after the other), then shuts the core down — both
// within one time limit; errors and lateness are ignored — then asks the runner to end the process
// ("terminate" on "org.kestova.media/app"), then allows the exit.
//
// The first request starts the shutdown; later requests wait for that same shutdown and each sends
// its own "terminate". The core's shutdown is not cancelled when the limit passes: the guard only
// stops waiting for it. handleExit() always completes normally.
//
// Threads: the UI thread; the guard waits asynchronously, so the window keeps painting.
#pragma once

#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <vector>

namespace kestova::app {

inline constexpr std::chrono::milliseconds kShutdownLimit{8000};

class ExitGuard : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    // `shutdown` asks the core to stop; `terminate` asks the runner to end the process.
    ExitGuard(Action shutdown, Action terminate, std::chrono::milliseconds limit = kShutdownLimit,
              QObject* parent = nullptr);

    // The default actions: appShutdown when the core client is initialised (else nothing), and
    // "terminate" on the application channel (a failed or missing answer is ignored).
    static Action coreShutdown();
    static Action runnerTerminate();

    // Work to finish before the core stops, run in the order added (an error ends only that one).
    void addFinisher(Action finish) { finishers_.push_back(std::move(finish)); }

    // Answers one exit request; completes when the exit may go on.
    QCoro::Task<void> handleExit();

    bool shutdownStarted() const noexcept { return started_; }

signals:
    void shutdownSettled();

private:
    QCoro::Task<void> runShutdown();
    void settle();

    std::vector<Action> finishers_;
    Action shutdown_;
    Action terminate_;
    std::chrono::milliseconds limit_;
    bool started_ = false;
    bool settled_ = false;
};

}  // namespace kestova::app
