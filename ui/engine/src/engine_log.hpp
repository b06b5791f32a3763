// The engines' logging category. Stream addresses and header values are never logged.
#pragma once

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(kvEngine)
