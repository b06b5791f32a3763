// The shown text of a download's failure reason as the core writes it: its three disk and folder
// reasons get a sentence of their own, any other reason shows unchanged; none without a reason.
#pragma once

#include <QtCore/QString>

#include <optional>

#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

std::optional<QString> failureReason(const std::optional<QString>& reason, const l10n::L10n& texts);

}  // namespace kestova::downloads
