// The animations of a view that advance now (running and not paused): each one asks the window
// for a new frame on every vsync, so a view at rest must have none. The running timers and cycles of a
// view: what a playing view moves in steps with, each drawing one frame per interval. Both are found
// through object and visual children, so that delegates and objects held in properties are seen
// as well.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQuick/QQuickItem>

#include <vector>

namespace kestova::views::testing {

namespace detail {
// "<objectName or class> in <the nearest item's objectName or class>" for every object `pick` takes.
template <class Pick>
QStringList objects_in(QObject* root, Pick pick) {
    QStringList found;
    QSet<QObject*> seen;
    std::vector<QObject*> todo{root};
    auto name_of = [](const QObject* o) {
        return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    };
    while (!todo.empty()) {
        QObject* o = todo.back();
        todo.pop_back();
        if (!o || seen.contains(o)) continue;
        seen.insert(o);
        if (pick(o)) {
            const QObject* owner = o->parent();
            while (owner && !qobject_cast<const QQuickItem*>(owner)) owner = owner->parent();
            found << name_of(o) + QStringLiteral(" in ") + (owner ? name_of(owner) : QStringLiteral("?"));
        }
        for (QObject* child : o->children()) todo.push_back(child);
        if (auto* item = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : item->childItems()) todo.push_back(child);
    }
    return found;
}
}  // namespace detail

inline QStringList running_animations(QObject* root) {
    return detail::objects_in(root, [](const QObject* o) {
        return o->inherits("QQuickAbstractAnimation") && o->property("running").toBool() && !o->property("paused").toBool();
    });
}

// The running timers and cycles (KvCycle) whose interval is shorter than `under_ms` (all of them
// by default).
inline QStringList running_timers(QObject* root, int under_ms = 1 << 30) {
    return detail::objects_in(root, [under_ms](const QObject* o) {
        return (o->inherits("QQmlTimer") || o->inherits("kestova::design::KvCycle")) && o->property("running").toBool() &&
               o->property("interval").toInt() < under_ms;
    });
}

// Whatever moves in a view: its running animations and its running timers.
inline QStringList moving_parts(QObject* root) { return running_animations(root) + running_timers(root); }

}  // namespace kestova::views::testing
