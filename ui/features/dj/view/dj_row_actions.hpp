// An accessibility node with named actions of its own, for rows that offer more than a press to
// assistive technology (Qt Quick's Accessible attached type has no custom actions).
//
// DjAccessibleRow is a QQuickItem that stands for its row in the accessibility tree: a list item
// named `name`, without children (the row's buttons keep their own nodes beside it), whose
// actions are `actions` ({value, text} in their order); running one emits `triggered(value)`.
// The interface comes from a factory installed when the first such item is made. UI thread only.
#pragma once

#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace kestova::dj {

class DjAccessibleRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QVariantList actions READ actions WRITE setActions NOTIFY actionsChanged)

public:
    explicit DjAccessibleRow(QQuickItem* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& name);
    QVariantList actions() const { return actions_; }
    void setActions(const QVariantList& actions);
    // The actions' texts in their order.
    QStringList actionTexts() const;
    // Runs the action with this text; false when there is none.
    bool run(const QString& text);

signals:
    void nameChanged();
    void actionsChanged();
    void triggered(const QString& value);

private:
    QString name_;
    QVariantList actions_;
};

}  // namespace kestova::dj
