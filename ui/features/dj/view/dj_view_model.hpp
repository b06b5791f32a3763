// What every view model of the DJ screen shares: the container of the view's engine (the one the
// QML engine is attached to unless set), the mixer's controller from djProvider (made on first
// need and kept for the life of the app) and a refresh on every change of the mixer's state.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "kestova/dj/dj_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::dj {

class DjViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(kestova::dj::DjController* controller READ controller NOTIFY changed)

public:
    explicit DjViewModel(QObject* parent = nullptr);
    ~DjViewModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    // Null until the view is complete and a container is known.
    DjController* controller() const { return controller_; }

signals:
    // Every property of a view model notifies with this one signal.
    void changed();

protected:
    state::Container* effective() const;
    // The mixer's state; an empty state before the controller is known.
    const DjState& djState() const;
    // Called once the controller is known and again on each of its state changes, before changed().
    virtual void refresh() {}

private:
    void start();
    QPointer<state::Container> container_;
    QPointer<DjController> controller_;
    QMetaObject::Connection watch_;
    bool complete_ = false;
};

}  // namespace kestova::dj
