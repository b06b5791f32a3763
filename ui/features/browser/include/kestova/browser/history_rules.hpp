// The history tab's rules: visits grouped by their local calendar day, the heading of a day, and
// the favourites a search keeps.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::browser {

struct VisitDay {
    QDate day;
    std::vector<api::BrowserVisit> visits;
};
// In the order each day's first visit comes (the core answers newest first); visits keep theirs.
std::vector<VisitDay> visitsByDay(const std::vector<api::BrowserVisit>& visits);

// "Today", "Yesterday", else the weekday, month and day in the language's date format. Days are
// counted between calendar dates, so the day after a clock change still reads "Yesterday".
QString dayLabel(const l10n::L10n& texts, const QDate& day, const QDate& today);

// The favourites whose title or address contains the trimmed, lower-cased query (all for none).
std::vector<api::BrowserFavorite> matchingFavorites(const std::vector<api::BrowserFavorite>& favorites,
                                                    const QString& query);

}  // namespace kestova::browser
