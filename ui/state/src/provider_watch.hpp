// QML's view of a named provider (see exposeToQml in container.hpp).
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "kestova/state/container.hpp"

namespace kestova::state {

// Watches the provider named `provider` (a family's member when `argument` is set) in `container`,
// or else in the container attached to this object's engine. An unknown name or a missing container
// shows as `error`; nothing throws into QML.
class ProviderWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY sourceChanged)
    Q_PROPERTY(QVariant argument READ argument WRITE setArgument NOTIFY sourceChanged)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY sourceChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QObject* notifier READ notifier NOTIFY changed)

public:
    explicit ProviderWatch(QObject* parent = nullptr);
    ~ProviderWatch() override;

    QString provider() const { return provider_; }
    void setProvider(const QString& name);
    QVariant argument() const { return argument_; }
    void setArgument(const QVariant& argument);
    Container* container() const { return container_; }
    void setContainer(Container* container);

    QVariant value() const { return snapshot_.value; }
    bool loading() const { return snapshot_.loading; }
    bool hasValue() const { return snapshot_.hasValue; }
    bool hasError() const { return !snapshot_.error.isEmpty(); }
    QString error() const { return snapshot_.error; }
    QObject* notifier() const { return snapshot_.notifier; }

    Q_INVOKABLE void invalidate();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sourceChanged();
    void changed();

private:
    Container* effectiveContainer() const;
    void resubscribe();
    void refresh();

    QString provider_;
    QVariant argument_;
    QPointer<Container> container_;
    Subscription subscription_;
    QmlSnapshot snapshot_;
    bool complete_ = false;
};

}  // namespace kestova::state
