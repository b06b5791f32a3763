// A change of the container on a later turn of its thread: for destructors and handlers that run
// while the container may be in the middle of a change. Nothing happens when the container has
// gone by then, or is being torn down (its providers answer StateError).
#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <utility>

#include "kestova/state/container.hpp"

namespace kestova::state {

template <class Change>
void change_later(QPointer<Container> container, Change change) {
    if (!container) return;
    QMetaObject::invokeMethod(
        container.data(),
        [container, change = std::move(change)] {
            if (!container) return;
            try {
                change(*container);
            } catch (const StateError&) {
                // The container is being torn down.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace kestova::state
