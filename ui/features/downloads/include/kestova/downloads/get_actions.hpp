// The small actions the downloads views share, for QML: navigation and the file manager.
// GetActions reads the container set, else the one attached to its QML engine. Failures are
// logged; nothing reaches the event loop. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "kestova/state/container.hpp"

namespace kestova::downloads {

// The container set, else the one attached to the object's QML engine.
state::Container* container_for(const QObject* object, state::Container* set);

class GetActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
public:
    explicit GetActions(QObject* parent = nullptr) : QObject(parent) {}
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);

    // The router's "go" (replaces the current location) and "push".
    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    // revealProvider: the file selected in its folder (select), or the folder opened.
    Q_INVOKABLE void reveal(const QString& path, bool select);

signals:
    void containerChanged();

private:
    QPointer<state::Container> container_;
};

}  // namespace kestova::downloads
