// The ordering tools of the playback memory and the taste profile: a latch that waiting tasks
// resume from, and a serial queue that runs one job after the other. Internal. UI thread only.
#pragma once

#include <QtCore/QCoreApplication>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestova::playback::detail {

// Closed until open(); wait() completes once it is open (at once when it already is). Copies
// share one latch. Waiters resume on a later turn of the event loop, in the order they came, so
// that open() never runs their continuations inside its caller's frame.
class Latch {
public:
    Latch() : s_(std::make_shared<State>()) {}
    static Latch opened() {
        Latch l;
        l.s_->open = true;
        return l;
    }
    bool isOpen() const noexcept { return s_->open; }
    void open() {
        if (s_->open) return;
        s_->open = true;
        std::vector<std::coroutine_handle<>> waiters = std::move(s_->waiters);
        for (std::coroutine_handle<> h : waiters)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    QCoro::Task<void> wait() const {
        Awaiter awaiter{s_};  // named: g++ 12 destroys a braced temporary of a co_await twice
        if (!awaiter.s->open) co_await awaiter;
    }

private:
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Keeps its state behind a pointer: g++ 12 may copy an awaiter inside a QCoro task.
    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->open; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<State> s_;
};

// Jobs run one at a time in the order they were given, each after the previous one ended
// (whatever its outcome). A job's failure fails its own task only.
class SerialQueue {
public:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> job) {
        auto step = std::make_shared<Step>(Step{std::exchange(tail_, Latch()), Latch(), std::move(job)});
        step->mine = tail_;
        return runAfter(std::move(step));
    }
    // Completes when every job given so far has ended.
    QCoro::Task<void> idle() const { return tail_.wait(); }

private:
    struct Step {
        Latch before, mine;
        std::function<QCoro::Task<void>()> job;
    };
    static QCoro::Task<void> runAfter(std::shared_ptr<Step> step) {
        co_await step->before.wait();
        std::exception_ptr error;
        try {
            co_await step->job();
        } catch (...) {
            error = std::current_exception();
        }
        step->mine.open();
        if (error) std::rethrow_exception(error);
    }
    Latch tail_ = Latch::opened();
};

}  // namespace kestova::playback::detail
