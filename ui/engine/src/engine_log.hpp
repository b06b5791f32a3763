// The engines' logging category. Stream addresses and header values are never logged.
#pragma once

#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(kvEngine)

namespace kestova::engine {
// Lets a step run on by itself; its failure is logged under `what`, never thrown into the loop.
void detach_logged(QCoro::Task<void> task, const char* what);
}  // namespace kestova::engine
