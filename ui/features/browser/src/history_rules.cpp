/*
 * Groups browser visits under local calendar days, words the heading of such a day, and filters
 * favorites by a typed query. The functions keep no state and leave their inputs unchanged; the
 * day that visitsByDay stores in a group is the kind of value dayLabel takes, with today passed in
 * by the caller.
 */
#include "kestova/browser/history_rules.hpp"

#include <QtCore/QDateTime>

#include <algorithm>

namespace kestova::browser {

namespace {
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// Days come out in the order of their first visit in the input, and visits keep their input order
// within a day; nothing is sorted here.
std::vector<VisitDay> visitsByDay(const std::vector<api::BrowserVisit>& visits) {
    std::vector<VisitDay> days;
    for (const auto& v : visits) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(v.visitedAt).toLocalTime().date();
        auto it = std::find_if(days.begin(), days.end(), [&](const VisitDay& d) { return d.day == day; });
        if (it == days.end()) {
            days.push_back(VisitDay{day, {}});
            // The push may have moved the vector's storage, so the iterator is taken again.
            it = days.end() - 1;
        }
        it->visits.push_back(v);
    }
    return days;
}

QString dayLabel(const l10n::L10n& texts, const QDate& day, const QDate& today) {
    // Positive for past days: the day before today gives 1. A day after today gives a negative
    // number and is written as a date.
    const qint64 days = day.daysTo(today);
    if (days == 0) return text(texts.browserToday());
    if (days == 1) return text(texts.browserYesterday());
    // Noon of that day stands for the whole day, whatever the clock changes of the zone.
    const qint64 noon = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
    const std::string locale = l10n::intl_locale(texts.localeName());
    return QString::fromStdString(l10n::format_date(locale, noon, "MMMMEEEEd"));
}

std::vector<api::BrowserFavorite> matchingFavorites(const std::vector<api::BrowserFavorite>& favorites,
                                                    const QString& query) {
    // A blank query becomes empty after trimming and lets all favorites through.
    const QString q = query.trimmed().toLower();
    std::vector<api::BrowserFavorite> out;
    for (const auto& f : favorites) {
        if (q.isEmpty() || QString::fromStdString(f.title).toLower().contains(q) ||
            QString::fromStdString(f.url).toLower().contains(q))
            out.push_back(f);
    }
    return out;
}

}  // namespace kestova::browser
