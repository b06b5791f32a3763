/*
 * Translates failure reasons that begin with a known English phrase, ignoring what follows it; a
 * missing reason stays missing.
 */
#include "kestova/downloads/failure_reason.hpp"

#include "kestova/library/library_rules.hpp"

namespace kestova::downloads {

std::optional<QString> failureReason(const std::optional<QString>& reason, const l10n::L10n& t) {
    if (!reason) return std::nullopt;
    if (reason->startsWith(QLatin1String("the disk is full"))) return library::qtext(t.dlDiskFull());
    if (reason->startsWith(QLatin1String("not enough free space"))) return library::qtext(t.dlNoSpace());
    if (reason->startsWith(QLatin1String("the destination folder cannot be written to"))) return library::qtext(t.dlNotWritable());
    // An unknown reason is shown as it came, which tells more than a general message.
    return *reason;
}

}  // namespace kestova::downloads
