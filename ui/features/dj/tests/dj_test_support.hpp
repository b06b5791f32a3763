// What the mixer's controller tests share: waits on the event loop, a settings store in memory
// and a scripted library.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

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

}  // namespace
}  // namespace kestova::dj
