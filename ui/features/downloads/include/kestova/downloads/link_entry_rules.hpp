// The rules of the Get home ("/get"): the note under the link field, the corrected link it may
// offer, the location of the analysis, the layout by width and the texts of its two sections.
//
// All pure and UI-thread free; the view model (GetHomeModel) asks the core and applies them.
#pragma once

#include <QtCore/QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

// The note under the link field: a link error (blocking, red) or a hint (accent).
struct LinkIssue {
    QString message;
    bool blocking = false;
    std::optional<QString> fix;  // a corrected link the user can apply with one tap
    bool operator==(const LinkIssue&) const = default;
};

// The link worth checking as a fix for a typed text: "https://" and the trimmed text without its
// leading slashes; none when the text is empty, has "://", white space or no ".".
std::optional<QString> fix_candidate(const QString& typed);

// Whether the core's refusal code is one a missing scheme can explain.
bool fix_may_help(const std::optional<std::string>& code);

// The note for a refused link, given the core's code and the fix that checked out (if any).
LinkIssue link_issue(const l10n::L10n& texts, const std::optional<std::string>& code,
                     const std::optional<QString>& fix);

// The hint of a paste with nothing on the clipboard.
LinkIssue empty_clipboard_issue(const l10n::L10n& texts);

// "/get/analysis?url=…&tab=…" through the router's one encoder.
QString analysis_location(const QString& url, const QString& tab);

// Layout by the width the screen has.
inline constexpr double kGetCompactBelow = 600;
inline constexpr double kSectionsSideBySideFrom = 1332;
inline constexpr double kTileGap = 14;
int tiles_per_row(double available);
double tile_width(double available);

// "N min left" of a resume card: the remaining whole seconds / 60, rounded, held to 1..9999.
int minutes_left(double remaining_seconds);

// The "Recently downloaded" entries: the completed ones in list order, at most four.
std::vector<api::HistoryInfo> recent_downloads(const std::vector<api::HistoryInfo>& history);

}  // namespace kestova::downloads
