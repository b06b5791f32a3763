// Small helpers of the frame's scene tests.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace kestova::shell::testing {

// Runs the event loop for `ms`, deferred deletions included.
inline void wait_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace kestova::shell::testing
