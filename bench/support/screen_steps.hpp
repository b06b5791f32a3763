// Steps the screen benchmarks share: spinning the event loop (event_loop.hpp) and finding an item
// by its object name.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>

#include "event_loop.hpp"

namespace kestova::bench {

inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

}  // namespace kestova::bench
