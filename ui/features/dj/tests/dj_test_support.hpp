// What the mixer's controller tests share: waits on the event loop, a settings store in memory
// and a scripted library.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QDateTime>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "dj_fakes.hpp"

namespace kestova::dj {
namespace {

// Waits on the event loop until `done` holds (a generous bound only guards against a hang).
bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs a task to its end on the event loop; its failure is rethrown.
void finish(QCoro::Task<void> task) {
    bool done = false;
    std::exception_ptr error;
    auto runner = [](QCoro::Task<void> t, bool& d, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), done, error);
    ASSERT_TRUE(waitFor([&] { return done; }));
    if (error) std::rethrow_exception(error);
}

// The system clock moved on by `offset` milliseconds (timers are real).
class SkewClock final : public playback::Clock {
public:
    std::int64_t offset = 0;
    std::optional<QDateTime> frozen;
    QDateTime now() const override {
        return frozen ? *frozen : QDateTime::currentDateTime().addMSecs(offset);
    }
    int64_t monotonicMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count() +
               offset;
    }
    std::unique_ptr<playback::ClockTimer> start(std::chrono::milliseconds after, bool periodic, std::function<void()> fire) override {
        struct Timer final : playback::ClockTimer {
            QTimer timer;
        };
        auto t = std::make_unique<Timer>();
        t->timer.setSingleShot(!periodic);
        t->timer.setInterval(static_cast<int>(after.count()));
        QObject::connect(&t->timer, &QTimer::timeout, &t->timer, std::move(fire));
        t->timer.start();
        return t;
    }
};

}  // namespace
}  // namespace kestova::dj
