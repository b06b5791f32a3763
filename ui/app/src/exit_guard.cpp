/*
 * Runs the app's exit in order: the added finishers one after another, then the core shutdown,
 * then the terminate step. handleExit starts the first two once and waits until they end or the
 * time limit passes, whichever comes first; both ways meet in settle, whose signal wakes the
 * waiting callers. Exceptions from the steps are logged and do not stop the exit.
 */
#include "kestova/app/exit_guard.hpp"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <qcoro/qcorosignal.h>

#include <exception>

#include "kestova/app_services/channels.hpp"
#include "kestova/core_client/corva_lib.hpp"

namespace kestova::app {

ExitGuard::ExitGuard(Action shutdown, Action terminate, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), shutdown_(std::move(shutdown)), terminate_(std::move(terminate)), limit_(limit) {}

ExitGuard::Action ExitGuard::coreShutdown() {
    return []() -> QCoro::Task<void> {
        auto& lib = ui::CorvaLib::instance();
        if (!lib.initialized()) co_return;
        co_await lib.api().appShutdown();
    };
}

ExitGuard::Action ExitGuard::runnerTerminate() {
    return []() -> QCoro::Task<void> {
        // The runner normally ends the process before the answer is seen here.
        const ChannelReply reply =
            co_await Messenger::instance().call(QString::fromLatin1(kAppChannel), QStringLiteral("terminate"));
        if (!reply.succeeded()) qWarning("exit guard: the runner did not take \"terminate\" (ignored)");
    };
}

void ExitGuard::settle() {
    // The limit and the end of the shutdown can both arrive here; only the first emits the signal.
    if (settled_) return;
    settled_ = true;
    emit shutdownSettled();
}

namespace {

// Runs one step of the exit; its failure is logged and goes no further.
QCoro::Task<void> run_ignoring_failure(const ExitGuard::Action& step, const char* what) {
    try {
        co_await step();
    } catch (const std::exception& e) {
        qWarning("exit guard: %s failed (ignored): %s", what, e.what());
    } catch (...) {
        qWarning("exit guard: %s failed (ignored)", what);
    }
}

}  // namespace

QCoro::Task<void> ExitGuard::runShutdown() {
    for (const Action& finish : finishers_) {
        co_await run_ignoring_failure(finish, "finishing before the exit");
        // A finisher that outlasts the limit is not cancelled; once it returns, the remaining
        // finishers and the core shutdown are skipped.
        if (settled_) co_return;  // the limit passed meanwhile
    }
    co_await run_ignoring_failure(shutdown_, "core shutdown");
    settle();
}

QCoro::Task<void> ExitGuard::handleExit() {
    if (!started_) {
        started_ = true;
        QTimer::singleShot(limit_, this, [this] {
            if (!settled_) qWarning("exit guard: core shutdown did not answer in time; going on");
            settle();
        });
        runShutdown();  // runs on its own; the limit or its end settles the wait
    }
    // With no finishers and a core that is not initialized, runShutdown can settle before it
    // returns; waiting then for a signal already emitted would never end.
    if (!settled_) co_await qCoro(this, &ExitGuard::shutdownSettled);
    try {
        co_await terminate_();
    } catch (...) {
        qWarning("exit guard: terminate failed (ignored)");
    }
}

}  // namespace kestova::app
