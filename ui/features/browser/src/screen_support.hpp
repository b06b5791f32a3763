// Small helpers the browser's view models share.
#pragma once

#include <QtQml/QQmlEngine>

#include <string_view>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/state/container.hpp"

namespace kestova::browser::support {

inline const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The container set on the model, else the one attached to its QML engine.
inline state::Container* container_of(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

}  // namespace kestova::browser::support
