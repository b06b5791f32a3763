// Turning the Qt event loop in benchmarks until a condition holds. Header-only; the program links Qt Core.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace kestova::bench {

// Processes events until done() answers true (true) or limitMs passed (false).
template <class Pred>
bool spin(Pred done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace kestova::bench
