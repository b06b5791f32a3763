// Steps the screen benchmarks share: spinning the event loop until a condition holds, and finding
// an item by its object name.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>

namespace kestova::bench {

// Processes events until `done()` holds; false after `limitMs`.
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

inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

}  // namespace kestova::bench
