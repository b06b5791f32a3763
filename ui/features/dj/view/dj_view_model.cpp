/*
 * Binds a view to the mixer's controller: completing the component, or changing its container
 * after that, runs start(), which drops the old connection, looks the controller up again and
 * refreshes once by hand, since connecting alone reports no present state.
 */
#include "dj_view_model.hpp"

#include <QtQml/QQmlEngine>

namespace kestova::dj {

DjViewModel::DjViewModel(QObject* parent) : QObject(parent) {}

DjViewModel::~DjViewModel() { QObject::disconnect(watch_); }

state::Container* DjViewModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void DjViewModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    if (complete_) start();
    emit changed();
}

void DjViewModel::componentComplete() {
    complete_ = true;
    start();
}

void DjViewModel::start() {
    QObject::disconnect(watch_);
    controller_ = nullptr;
    if (state::Container* c = effective()) {
        controller_ = &c->notifier(djProvider);
        watch_ = connect(controller_, &DjController::stateChanged, this, [this] {
            refresh();
            emit changed();
        });
    }
    refresh();
    emit changed();
}

// The empty state is one static object, so the returned reference stays valid without a
// controller.
const DjState& DjViewModel::djState() const {
    static const DjState empty{};
    return controller_ ? controller_->state() : empty;
}

}  // namespace kestova::dj
