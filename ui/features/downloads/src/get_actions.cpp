/*
 * Turns calls from QML into router navigation or a reveal of a path, each through the state
 * container that container_for() picks, and does nothing when there is none.
 */
#include "kestova/downloads/get_actions.hpp"

#include <QtQml/QQmlEngine>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/router/router.hpp"

namespace kestova::downloads {

// A container set explicitly wins over the one attached to the object's QML engine. An object
// without an engine yields null, so callers have to check the result.
state::Container* container_for(const QObject* object, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(object);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void GetActions::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit containerChanged();
}

void GetActions::go(const QString& location) {
    if (state::Container* c = container_for(this, container_)) c->read(router::routerProvider)->go(location);
}

void GetActions::push(const QString& location) {
    if (state::Container* c = container_for(this, container_)) c->read(router::routerProvider)->push(location);
}

void GetActions::reveal(const QString& path, bool select) {
    state::Container* c = container_for(this, container_);
    if (!c) return;
    revealOrSay(*c, this, path, select);
}

}  // namespace kestova::downloads
