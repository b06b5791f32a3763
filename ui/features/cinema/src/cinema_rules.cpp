/*
 * Turns library items and watch state into what the cinema screens show: text lines, grid sizes,
 * filtered and sorted lists, episode status and menu entries. The functions keep no state of their
 * own; each result is built from the arguments, and lists come back as new vectors. Wording comes
 * from the l10n table passed in as tx, with placeholders such as n or clock filled in afterwards.
 * The series page functions build on one another: one rule assigns an episode to a season, and the
 * season list, the default season and the episode list all rely on it.
 */
#include "kestova/cinema/cinema_rules.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "kestova/library/library_rules.hpp"

namespace kestova::cinema {

using l10n::Text;
using library::counted;
using library::filled;
using library::qtext;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString clock(milliseconds ms) { return library::formatClock(ms.count()); }
}  // namespace

// ------------------------------------------------------------------------------------ texts

QString resumeTitle(const l10n::L10n& tx, const api::CinemaItem& item) { return library::resume_title(tx, item); }

QString resumeLine(const l10n::L10n& tx, const api::CinemaItem& item, milliseconds position) {
    const QString resume = filled(tx.text(Text::cinResumeAt), {{"clock", clock(position)}});
    switch (item.kind) {
        case api::CinemaKind::personal: return qtext(tx.text(Text::cinPersonalVideo)) + QStringLiteral(" · ") + resume;
        case api::CinemaKind::episode:
            // An episode without a title, or with an empty one, shows only the resume text, so no
            // separator is left dangling in front.
            if (item.episodeTitle && !item.episodeTitle->empty()) return q(*item.episodeTitle) + QStringLiteral(" · ") + resume;
            return resume;
        case api::CinemaKind::film: return qtext(tx.text(Text::cinFilm)) + QStringLiteral(" · ") + resume;
    }
    // Reached only if kind holds a value outside the cases above; the resume text still stands on
    // its own.
    return resume;
}

QString episodeTitle(const l10n::L10n& tx, const api::CinemaItem& item) {
    const bool named = item.episodeTitle && !item.episodeTitle->empty();
    // Without an episode number the numbered pattern cannot be filled, so the bare title is used,
    // falling back to the item's own title.
    if (!item.episode) return named ? q(*item.episodeTitle) : q(item.item.title);
    const QString n = QString::number(*item.episode);
    // An unnamed episode gets a generic name built from its number, so the number goes into both
    // the name and the surrounding pattern.
    const QString name = named ? q(*item.episodeTitle) : filled(tx.text(Text::cinEpisodeN), {{"n", n}});
    return filled(tx.text(Text::cinEpisodeTitle), {{"n", n}, {"name", name}});
}

QString seasonCount(const l10n::L10n& tx, int64_t seasons) {
    // Clamped to at least 1, which is why no text for zero is passed here, unlike in the counts
    // below.
    return counted(tx, std::nullopt, Text::cinSeasonsOne, Text::cinSeasonsOther, std::max<int64_t>(1, seasons));
}
QString filmsCount(const l10n::L10n& tx, int64_t n) {
    return counted(tx, Text::cinFilmsZero, Text::cinFilmsOne, Text::cinFilmsOther, n);
}
QString seriesCount(const l10n::L10n& tx, int64_t n) {
    return counted(tx, Text::cinSeriesZero, Text::cinSeriesOne, Text::cinSeriesOther, n);
}
QString videosCount(const l10n::L10n& tx, int64_t n) {
    return counted(tx, Text::cinVideosZero, Text::cinVideosOne, Text::cinVideosOther, n);
}

QString filmSubtitle(const l10n::L10n& tx, const api::CinemaItem& item) {
    QStringList parts;
    if (item.year) parts << QString::number(*item.year);
    // Whole minutes, rounded down: 5,999,000 ms gives 99. An unknown year or length is left out,
    // and with neither the result is an empty string.
    if (auto length = focusDuration(item.item))
        parts << filled(tx.text(Text::cinMinutes), {{"n", QString::number(length->count() / 60000)}});
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> remainingBadge(const l10n::L10n& tx, const api::CinemaItem& item, milliseconds position) {
    const std::optional<milliseconds> length = focusDuration(item.item);
    // No badge when the length is unknown or the position lies past the end, which would make the
    // remainder negative.
    if (!length || *length < position) return std::nullopt;
    // Rounds down but never below 1: 150 s left gives 2, while 20 s left, or a position exactly at
    // the end, gives 1.
    const int64_t minutes = std::max<int64_t>(1, (*length - position).count() / 60000);
    return filled(tx.text(Text::cinMinutes), {{"n", QString::number(minutes)}});
}

// ---------------------------------------------------------------------------- cinema screen

GridMeasure cinema_grid(double inner, bool phone) {
    GridMeasure g;
    // n tiles have only n - 1 gaps, so adding one gap of 16 to the width lets each column count as
    // 128 + 16 = 144. A width of 1000 gives 1016 / 144 = 7.05, so 7 columns. The limits mean tiles
    // can shrink below 128 when narrow and keep growing once 8 columns are reached.
    g.columns = phone ? 3 : std::clamp(static_cast<int>(std::floor((inner + 16) / 144)), 3, 8);
    g.gap = phone ? 12 : 16;
    g.tile = (inner - g.gap * (g.columns - 1)) / g.columns;
    // The picture is one and a half times as high as wide; the fixed 46 is added whatever the tile
    // size.
    g.rowHeight = g.tile * 1.5 + 8 + 20 + 18;
    return g;
}

GridMeasure personal_grid(double inner, bool phone) {
    GridMeasure g;
    // Same reckoning as in cinema_grid with a 240 minimum tile: a width of 1000 gives 3.97, so 3
    // columns of about 322.7. There is no upper limit here.
    g.columns = phone ? 2 : std::max(2, static_cast<int>(std::floor((inner + 16) / 256)));
    g.gap = 16;
    g.tile = (inner - g.gap * (g.columns - 1)) / g.columns;
    g.rowHeight = g.tile * 9 / 16 + 8 + 20 + 18;
    return g;
}

std::vector<api::CinemaItem> resume_for(const std::vector<api::CinemaItem>& resume, CinemaFilter filter) {
    std::vector<api::CinemaItem> out;
    for (const api::CinemaItem& c : resume) {
        // Personal videos are dropped under every filter, including all. Any filter other than all
        // or films keeps episodes only.
        const bool keep = filter == CinemaFilter::all      ? c.kind != api::CinemaKind::personal
                          : filter == CinemaFilter::films ? c.kind == api::CinemaKind::film
                                                          : c.kind == api::CinemaKind::episode;
        if (keep) out.push_back(c);
    }
    return out;
}

std::vector<api::CinemaItem> sorted_films(const std::vector<api::CinemaItem>& films, CinemaSort sort) {
    std::vector<api::CinemaItem> out = films;
    // Other sort values keep the incoming order. The sort is stable, so films with equal addedAt
    // also stay in that order.
    if (sort == CinemaSort::added)
        std::stable_sort(out.begin(), out.end(),
                         [](const api::CinemaItem& a, const api::CinemaItem& b) { return a.addedAt > b.addedAt; });
    return out;
}

std::vector<api::SeriesSummary> sorted_series(const std::vector<api::SeriesSummary>& series, CinemaSort sort) {
    std::vector<api::SeriesSummary> out = series;
    if (sort == CinemaSort::added)
        std::stable_sort(out.begin(), out.end(), [](const api::SeriesSummary& a, const api::SeriesSummary& b) {
            return a.lastAdded > b.lastAdded;
        });
    return out;
}

int placeholder_seed(const QString& name) {
    uint32_t h = 2166136261u;  // FNV-1a over the UTF-16 units: the same name, the same colour
    for (QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    // Clearing the top bit keeps the result non-negative as an int, so a caller can take a
    // remainder without getting a negative index.
    return static_cast<int>(h & 0x7fffffff);
}

// ------------------------------------------------------------------------------ series page

int season_of(const api::CinemaItem& episode) { return episode.season ? static_cast<int>(*episode.season) : 1; }

std::vector<int> seasons_of(const api::SeriesDetail& detail) {
    // The set removes duplicates and sorts, so the seasons come out in ascending order.
    std::set<int> seasons;
    for (const api::CinemaItem& e : detail.episodes) seasons.insert(season_of(e));
    return {seasons.begin(), seasons.end()};
}

// Order of preference: the explicit choice, the season of the next episode, the lowest season
// present, then 1 for a series without episodes. The choice is returned without checking that the
// season exists.
int shown_season(const api::SeriesDetail& detail, std::optional<int> chosen, const std::optional<NextEpisode>& next) {
    if (chosen) return *chosen;
    if (next && next->episode.season) return static_cast<int>(*next->episode.season);
    const std::vector<int> seasons = seasons_of(detail);
    return seasons.empty() ? 1 : seasons.front();
}

std::vector<api::CinemaItem> season_episodes(const api::SeriesDetail& detail, int season) {
    std::vector<api::CinemaItem> out;
    for (const api::CinemaItem& e : detail.episodes)
        if (season_of(e) == season) out.push_back(e);
    return out;
}

// The first matching state wins: missing file, saved position, watched, subtitle languages, then
// an empty status. A saved position therefore hides the watched mark. The flag is true only for a
// missing file.
EpisodeStatus episode_status(const l10n::L10n& tx, const api::CinemaItem& episode, const WatchState& state) {
    if (episode.item.missing) return {qtext(tx.text(Text::serFileNotFound)), true};
    const std::optional<milliseconds> at = state.resumeOf(episode.item.id);
    if (!at) {
        if (state.isSeen(episode.item.id)) return {qtext(tx.text(Text::serWatched)), false};
        if (!episode.subtitleLanguages.empty()) {
            QStringList langs;
            for (const auto& l : episode.subtitleLanguages) langs << q(l);
            return {filled(tx.text(Text::serSubtitles), {{"list", langs.join(QStringLiteral(", "))}}), false};
        }
        return {};
    }
    QString text = filled(tx.text(Text::serResumeAt), {{"clock", clock(*at)}});
    const std::optional<milliseconds> length = focusDuration(episode.item);
    if (length && *length >= *at) {
        // Rounds down and may reach 0, for example with 40 s left, which is why a text for zero is
        // passed along.
        const int64_t left = (*length - *at).count() / 60000;
        text += QStringLiteral(" · ") + counted(tx, Text::serLeftZero, Text::serLeftOne, Text::serLeftOther, left);
    }
    return {text, false};
}

QString play_button_label(const l10n::L10n& tx, const NextEpisode& next) {
    const api::CinemaItem& e = next.episode;
    // The numbered label needs both values; a missing season is not replaced by 1 here, the plain
    // label is used instead.
    if (e.season && e.episode) {
        const QString s = QString::number(*e.season), n = QString::number(*e.episode);
        if (next.resumeAt) return filled(tx.text(Text::serResumeSE), {{"s", s}, {"e", n}, {"clock", clock(*next.resumeAt)}});
        return filled(tx.text(Text::serPlaySE), {{"s", s}, {"e", n}});
    }
    if (next.resumeAt) return filled(tx.text(Text::serResumeAt), {{"clock", clock(*next.resumeAt)}});
    return qtext(tx.text(Text::serPlay));
}

QString series_overline(const l10n::L10n& tx, const api::SeriesDetail& detail, int seasons) {
    QStringList parts{qtext(tx.text(Text::serOverline))};
    if (detail.year) parts << QString::number(*detail.year);
    if (detail.genre && !detail.genre->empty()) parts << q(*detail.genre);
    parts << seasonCount(tx, seasons);
    // Upper-casing comes last so that it covers the genre and the translated words alike.
    return parts.join(QStringLiteral(" · ")).toUpper();
}

QString subtitles_chip(const api::SeriesDetail& detail) {
    if (detail.subtitleLanguages.empty()) return {};
    QStringList langs, formats;
    for (const auto& l : detail.subtitleLanguages) langs << q(l);
    for (const auto& f : detail.subtitleFormats) formats << q(f);
    return langs.join(QStringLiteral(" · ")) + QStringLiteral(" (") + formats.join(QStringLiteral(", ")) +
           QStringLiteral(")");
}

int episode_columns(double available, bool phone) { return !phone && available >= 900 ? 2 : 1; }

// ------------------------------------------------------------------------------- video menu

std::vector<MenuEntry> video_menu_entries(const l10n::L10n& tx, const api::CinemaItem& item, bool seen) {
    std::vector<MenuEntry> out;
    const bool present = !item.item.missing;
    if (present) out.push_back({0, qtext(tx.text(Text::serPlay))});
    out.push_back({1, qtext(tx.text(seen ? Text::vmMarkNotWatched : Text::vmMarkWatched))});
    if (present) {
        // An entry with id -1 and no label divides the play and watched entries from the rest.
        out.push_back({-1, {}});
        out.push_back({2, qtext(tx.text(Text::vmEditTags))});
        out.push_back({3, qtext(tx.text(Text::cinShowInExplorer))});
    }
    return out;
}

milliseconds frame_time(const api::CinemaItem& item, bool isCurrent, std::optional<milliseconds> playing,
                        std::optional<milliseconds> saved) {
    // A playback position of zero does not count, so the saved position can still be used.
    if (isCurrent && playing && playing->count() > 0) return *playing;
    if (saved) return *saved;
    if (!item.item.duration) return milliseconds(0);
    // Last resort, a point scaled from the duration: 3600 gives 360000 ms, six minutes in.
    return milliseconds(std::llround(*item.item.duration * 100.0));
}

}  // namespace kestova::cinema
