/*
 * Turns home page data into layout flags, colours, localized strings and ordered lists of page
 * sections. The functions keep no state between calls, and even the current time is passed in, so
 * a result follows from the arguments. page_items lays out the whole page and splices in what
 * dashboard_items returns, with sections named by plain strings and gaps given in pixels.
 */
#include "kestova/home/music_home_rules.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "kestova/home/home_screens.hpp"
#include "kestova/library/library_rules.hpp"

namespace kestova::home {

using l10n::Text;
using library::counted;
using library::filled;
using library::qtext;

// A width of zero or less does not count as narrow, so the first flag is not simply the opposite
// of the second.
HomeLayout home_layout(double windowWidth) {
    return HomeLayout{windowWidth > 0 && windowWidth < kWideFrom, windowWidth >= kWideFrom, windowWidth >= kNowPanelFrom};
}

// onboardingDone must hold a value that is false; while it is still unset the answer is no, so an
// unknown state does not lead to the welcome page.
bool sends_to_welcome(const WelcomeCheck& c) {
    return c.empty && c.onboardingDone.has_value() && !*c.onboardingDone && !c.launchedWithMedia &&
           !c.somethingCurrent;
}

// Linear in each channel, alpha included: f = 0 gives from, f = 1 gives to.
QColor blend(const QColor& from, const QColor& to, double f) {
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())),
                            static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

QColor tile_color(bool dark, const QColor& surface, const QColor& background, const QColor& text) {
    // A light theme gets a tile 7% of the way from the background to the text colour; surface is
    // used only when dark.
    return dark ? surface : blend(background, text, 0.07);
}

QString tracks_text(const l10n::L10n& t, int64_t n) {
    return counted(t, Text::homeTracksZero, Text::homeTracksOne, Text::homeTracksOther, n);
}
QString never_played_text(const l10n::L10n& t, int64_t n) {
    return counted(t, std::nullopt, Text::homeNeverPlayedOne, Text::homeNeverPlayedOther, n);
}
QString minutes_text(const l10n::L10n& t, int64_t n) {
    return counted(t, std::nullopt, Text::homeMinutesOne, Text::homeMinutesOther, n);
}
QString plays_text(const l10n::L10n& t, int64_t n) {
    return counted(t, Text::playsZero, Text::playsOne, Text::playsOther, n);
}

QString remaining_text(const l10n::L10n& t, std::optional<std::chrono::milliseconds> remaining) {
    if (!remaining) return {};
    // Negative time is clamped to zero and partial minutes are dropped, so 119,999 ms reads as one
    // minute and 59,999 ms takes the zero text.
    const int64_t minutes = std::max<int64_t>(0, remaining->count()) / 60000;
    if (minutes == 0) return qtext(t.text(Text::homeRemainingZero));
    if (minutes == 1) return qtext(t.text(Text::homeRemainingOne));
    return filled(t.text(Text::homeRemainingOther), {{"n", QString::number(minutes)}});
}

QString time_since_text(const l10n::L10n& t, const QDateTime& now, const QDateTime& at) {
    // A time later than now makes this negative, which ends in the "just now" text below.
    const int64_t us = (now.toMSecsSinceEpoch() - at.toMSecsSinceEpoch()) * 1000;
    const int64_t minutes = us / 60'000'000;
    if (minutes < 1) return qtext(t.text(Text::homeJustNow));
    const int64_t hours = minutes / 60;
    if (hours < 1) return filled(t.text(Text::homeMinutesAgo), {{"n", QString::number(minutes)}});
    // Whole units only: 47 hours come out as 1 day.
    const int64_t days = hours / 24;
    if (days < 1) return filled(t.text(Text::homeHoursAgo), {{"n", QString::number(hours)}});
    return counted(t, std::nullopt, Text::homeDaysAgoOne, Text::homeDaysAgoOther, days);
}

QString kind_label(const l10n::L10n& t, bool video, bool focus) {
    // Video is tested first, so an item that is both video and focus gets the cinema label.
    if (video) return qtext(t.text(Text::homeKindCinema));
    if (focus) return qtext(t.text(Text::homeKindFocus));
    return qtext(t.text(Text::homeKindMusic));
}

QString artists_line(const l10n::L10n& t, const std::vector<std::optional<std::string>>& artists) {
    QStringList names;
    std::set<std::string> seen;
    // Unset artists are skipped and repeats keep their first position; an empty string still
    // counts as a name.
    for (const auto& a : artists)
        if (a && seen.insert(*a).second) names.push_back(QString::fromStdString(*a));
    if (names.size() <= 2) return names.join(QStringLiteral(", "));
    // Four distinct artists A, B, C, D give "A, B" as names and 2 as n.
    return filled(t.text(Text::homeArtistsMore),
                  {{"names", names[0] + QStringLiteral(", ") + names[1]}, {"n", QString::number(names.size() - 2)}});
}

// The result has exactly three entries, with -1 marking a slot that has no track. The first pass
// prefers tracks whose covers differ: a single track without a cover gives 0, -1, -1.
std::vector<int> collage_slots(const std::vector<api::LibraryItem>& mix) {
    std::vector<int> taken;
    std::set<std::string> covers;
    for (int i = 0; i < static_cast<int>(mix.size()) && taken.size() < 3; ++i) {
        const auto& cover = mix[static_cast<size_t>(i)].thumbnail;
        if (cover && !cover->empty() && covers.insert(*cover).second) taken.push_back(i);
    }
    while (taken.size() < 3 && taken.size() < mix.size()) taken.push_back(static_cast<int>(taken.size()));
    while (taken.size() < 3) taken.push_back(-1);
    return taken;
}

QString mix_line(const l10n::L10n& t, const std::vector<api::LibraryItem>& mix) {
    double seconds = 0;
    // A track of unknown length adds nothing to the time but is still counted in the number of
    // tracks.
    for (const auto& item : mix) seconds += item.duration.value_or(0);
    return tracks_text(t, static_cast<int64_t>(mix.size())) + QStringLiteral(" · ") + duration_words(seconds);
}

double week_bar_height(int64_t seconds, int64_t maxSeconds, double t) {
    // A day without listening gets 6, lower than the 12 that any listened day has at least, so the
    // two stay distinguishable.
    if (seconds <= 0) return 6;
    const double m = static_cast<double>(std::max<int64_t>(1, maxSeconds));
    // With t = 1, 1800 of 3600 seconds gives 65, while 60 of 3600 gives about 2.2 and is raised to
    // 12.
    return std::max(12.0, static_cast<double>(seconds) * 130.0 / m * t);
}

int64_t week_max(const std::vector<DaySeconds>& days) {
    // Starting at 1 keeps the result usable as a divisor for an empty or silent week.
    int64_t m = 1;
    for (const auto& d : days) m = std::max(m, d.seconds);
    return m;
}

QString weekday_label(const std::string& intlLocale, const QDateTime& day) {
    QString text = QString::fromStdString(l10n::format_date(intlLocale, day.toMSecsSinceEpoch(), "E"));
    return text.remove(QLatin1Char('.'));
}

std::vector<PageItem> dashboard_items(const PhoneHome& h, bool wide) {
    std::vector<PageItem> out;
    auto gap = [&out](int px) { out.push_back(PageItem{QStringLiteral("gap"), px}); };
    auto item = [&out](const char* kind) { out.push_back(PageItem{QString::fromLatin1(kind)}); };
    // The wide form is two fixed rows whatever the data holds; only the narrow form drops sections
    // that have nothing to show.
    if (wide) {
        gap(28);
        item("dashRow1");
        gap(12);
        item("dashRow2");
        return out;
    }
    if (!h.dailyMix.empty()) {
        gap(28);
        item("mix");
    }
    gap(12);
    item("counters");
    if (!h.discover.empty()) {
        gap(28);
        item("discover");
    }
    gap(12);
    item("dashTiles");
    if (h.topArtist) {
        gap(12);
        item("topArtist");
    }
    gap(12);
    item("week");
    return out;
}

std::vector<PageItem> page_items(const PhoneHome& h, bool wide, int leadingCount) {
    std::vector<PageItem> out;
    auto gap = [&out](int px) { out.push_back(PageItem{QStringLiteral("gap"), px}); };
    auto item = [&out](const char* kind) { out.push_back(PageItem{QString::fromLatin1(kind)}); };
    if (!wide) item("header");
    item("title");
    if (!wide) item("chips");
    // Each leading entry carries its index, which tells apart entries of the same kind.
    for (int i = 0; i < leadingCount; ++i) out.push_back(PageItem{QStringLiteral("leading"), 0, i});
    // The empty page still keeps its title and leading entries, but ends before the tiles and
    // dashboard.
    if (h.isEmpty) {
        gap(48);
        item("empty");
        return out;
    }
    // Any leading entry suppresses the hero, yet recentlyPlayed below still appears, as it depends
    // on resume alone.
    if (!h.resume.empty() && leadingCount == 0) {
        gap(20);
        item("hero");
    }
    gap(16);
    item("tiles");
    if (!h.resume.empty()) item("recentlyPlayed");
    if (!h.recentAlbums.empty()) item("recentlyAdded");
    if (!h.mostPlayed.empty()) item("mostPlayed");
    if (!h.artists.empty()) item("artists");
    for (auto& d : dashboard_items(h, wide)) out.push_back(std::move(d));
    if (!h.recentPlays.empty()) item("history");
    return out;
}

QStringList quick_tiles(const PhoneHome& h) {
    // These three are present even when the library is empty; the others need tracks behind them.
    QStringList out{QStringLiteral("online"), QStringLiteral("favorites"), QStringLiteral("recent")};
    if (!h.mostPlayed.empty()) out.push_back(QStringLiteral("mostPlayed"));
    if (!h.dailyMix.empty()) out.push_back(QStringLiteral("mix"));
    return out;
}

}  // namespace kestova::home
