// The settings views' guard for work that may throw inside a slot or a property read.
#pragma once

#include <QtCore/QDebug>

#include <exception>
#include <functional>

#include "kestova/state/container.hpp"

namespace kestova::settings {

// Runs `f`; an exception goes no further and is logged as "<area>: <what> failed: <error>".
inline void run_guarded(const char* area, const char* what, const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        qWarning("%s: %s failed: %s", area, what, qPrintable(state::error_text(std::current_exception())));
    }
}

}  // namespace kestova::settings
