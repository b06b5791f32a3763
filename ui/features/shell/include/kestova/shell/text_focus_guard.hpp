// Takes the keyboard focus from a text field when a press lands outside it (on a list, a
// button, an empty part of the window), so that plain keys such as Space reach the shortcuts
// again instead of typing into a field nobody looks at any more. The focus goes to the focus scope
// around the field (so a dialog still has its keys), else to `home`.
//
// It watches the window of `home`; a press inside the focused field (or one that no longer
// exists) changes nothing, and the press itself goes on to its target as usual.
//
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace kestova::shell {

class TextFocusGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* home READ home WRITE setHome NOTIFY homeChanged)
public:
    explicit TextFocusGuard(QObject* parent = nullptr);
    ~TextFocusGuard() override;

    QQuickItem* home() const { return home_; }
    void setHome(QQuickItem* home);

    // The text field (TextInput or TextEdit, or an item inside one) that holds `item`, if any.
    static QQuickItem* textFieldOf(QQuickItem* item);

signals:
    void homeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickItem> home_;
    QPointer<QQuickWindow> window_;
};

}  // namespace kestova::shell
