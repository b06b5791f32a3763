/*
 * Puts a row with its own named actions into the accessibility tree. Constructing the first
 * DjAccessibleRow installs rowFactory, through which Qt obtains a RowInterface for such an item.
 * The interface keeps no copy of anything: name, state, geometry and actions are read from the row
 * on each call. A requested action travels from doAction to run, which finds its entry by text and
 * emits the entry's value.
 */
#include "dj_row_actions.hpp"

#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>

namespace kestova::dj {

namespace {

class RowInterface final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit RowInterface(DjAccessibleRow* row) : QAccessibleObject(row) {}
    // The unchecked cast holds because rowFactory builds this interface only from a row it has
    // already cast with qobject_cast.
    DjAccessibleRow* row() const { return static_cast<DjAccessibleRow*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The static_cast moves the pointer to the action base; a bare `this` passed through void*
        // would point at the wrong subobject.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QWindow* window() const override { return row()->window(); }
    QAccessibleInterface* parent() const override {
        // The nearest ancestor that is a node of its own (Qt Quick answers only for those).
        for (QQuickItem* p = row()->parentItem(); p; p = p->parentItem())
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(p)) return i;
        // Without an answering ancestor the window's node is the parent; a row outside a window
        // has none.
        return row()->window() ? QAccessible::queryAccessibleInterface(row()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? row()->name() : QString(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!row()->isVisible()) s.invisible = true;
        if (row()->activeFocusOnTab()) s.focusable = true;
        if (row()->hasActiveFocus()) s.focused = true;
        return s;
    }
    QRect rect() const override {
        // Scene coordinates are relative to the window, so its global origin is added.
        // toAlignedRect grows outwards to whole pixels: x 10.4 with width 20.2 covers 10 to 31.
        const QRectF r = row()->mapRectToScene(QRectF(0, 0, row()->width(), row()->height()));
        QWindow* w = row()->window();
        const QPoint origin = w ? w->mapToGlobal(QPoint(0, 0)) : QPoint();
        return r.toAlignedRect().translated(origin);
    }

    QStringList actionNames() const override { return row()->actionTexts(); }
    void doAction(const QString& name) override { row()->run(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* rowFactory(const QString& className, QObject* object) {
    // Qt also asks with the names of base classes, so rows extended in QML match too. Null leaves
    // the object to other factories.
    if (className == QLatin1String(DjAccessibleRow::staticMetaObject.className()))
        if (auto* row = qobject_cast<DjAccessibleRow*>(object)) return new RowInterface(row);
    return nullptr;
}

}  // namespace

DjAccessibleRow::DjAccessibleRow(QQuickItem* parent) : QQuickItem(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    (void)installed;
}

void DjAccessibleRow::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void DjAccessibleRow::setActions(const QVariantList& actions) {
    if (actions == actions_) return;
    actions_ = actions;
    emit actionsChanged();
}

QStringList DjAccessibleRow::actionTexts() const {
    QStringList out;
    // An entry without a text yields an empty string, which keeps the indices in step with
    // actions_.
    for (const QVariant& a : actions_) out << a.toMap().value(QStringLiteral("text")).toString();
    return out;
}

bool DjAccessibleRow::run(const QString& text) {
    for (const QVariant& a : actions_) {
        const QVariantMap m = a.toMap();
        if (m.value(QStringLiteral("text")).toString() == text) {
            // The first entry wins when texts repeat. Returning right after the emit matters,
            // since a handler may replace actions_ while it is being iterated.
            emit triggered(m.value(QStringLiteral("value")).toString());
            return true;
        }
    }
    return false;
}

}  // namespace kestova::dj
