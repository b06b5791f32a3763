/*
 * Turns a registered name, an argument and a container into a snapshot that QML can bind to. A
 * change of any of the three goes through resubscribe(), which replaces the subscription and
 * refreshes; later changes of the provider reach refresh() alone. Failures to watch or read become
 * error text in the snapshot.
 */
#include "provider_watch.hpp"

#include <QtQml/QQmlEngine>

namespace kestova::state {

ProviderWatch::ProviderWatch(QObject* parent) : QObject(parent) {}
ProviderWatch::~ProviderWatch() = default;

void ProviderWatch::setProvider(const QString& name) {
    if (name == provider_) return;
    provider_ = name;
    emit sourceChanged();
    resubscribe();
}

void ProviderWatch::setArgument(const QVariant& argument) {
    if (argument == argument_) return;
    argument_ = argument;
    emit sourceChanged();
    resubscribe();
}

void ProviderWatch::setContainer(Container* container) {
    if (container == container_) return;
    container_ = container;
    emit sourceChanged();
    resubscribe();
}

void ProviderWatch::componentComplete() {
    complete_ = true;
    resubscribe();
}

Container* ProviderWatch::effectiveContainer() const {
    // A container set explicitly wins; when it is destroyed the QPointer turns null and the
    // engine's container takes over.
    if (container_) return container_;
    return Container::attachedTo(qmlEngine(this));
}

void ProviderWatch::resubscribe() {
    // QML sets properties one by one during creation. Waiting for completion avoids watching a
    // half-set source, such as a family without its argument.
    if (!complete_) return;
    subscription_.cancel();
    Container* c = effectiveContainer();
    const QmlEntry* entry = findQmlEntry(provider_);
    if (!c || !entry) {
        snapshot_ = QmlSnapshot{};
        snapshot_.error = !c ? QStringLiteral("no state container for %1").arg(provider_)
                             : QStringLiteral("no provider named %1").arg(provider_);
        emit changed();
        return;
    }
    try {
        subscription_ = entry->watch(*c, argument_, [this] { refresh(); });
    } catch (...) {
        snapshot_ = QmlSnapshot{};
        snapshot_.error = error_text(std::current_exception());
        emit changed();
        return;
    }
    // Fills the snapshot for the new source now, without waiting for its first change.
    refresh();
}

void ProviderWatch::refresh() {
    Container* c = effectiveContainer();
    const QmlEntry* entry = findQmlEntry(provider_);
    if (!c || !entry) return;
    try {
        snapshot_ = entry->snapshot(*c, argument_);
    } catch (...) {
        snapshot_ = QmlSnapshot{};
        snapshot_.error = error_text(std::current_exception());
    }
    emit changed();
}

void ProviderWatch::invalidate() {
    Container* c = effectiveContainer();
    const QmlEntry* entry = findQmlEntry(provider_);
    if (!c || !entry) return;
    try {
        entry->invalidate(*c, argument_);
    } catch (...) {
        // The snapshot stays as it was; the failure is only logged.
        qCWarning(kvState) << "invalidate" << provider_ << "failed:" << error_text(std::current_exception());
    }
}

}  // namespace kestova::state
