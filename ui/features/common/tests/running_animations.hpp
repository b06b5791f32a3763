// The animations of a view that advance now (running and not paused): each one asks the window
// for a new frame on every vsync, so a view at rest must have none. Found through both object and
// visual children, so that delegates and animations held in properties are seen as well.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQuick/QQuickItem>

#include <vector>

namespace kestova::views::testing {

// "<objectName or class> in <the nearest item's objectName or class>" for every advancing animation.
inline QStringList running_animations(QObject* root) {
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
        if (o->inherits("QQuickAbstractAnimation") && o->property("running").toBool() && !o->property("paused").toBool()) {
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

}  // namespace kestova::views::testing
