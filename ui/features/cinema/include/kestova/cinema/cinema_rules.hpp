// The rules of the cinema screens, without views: titles and lines of videos, the filters and
// sorts of the cinema screen, the grids' measures, the series page's seasons, status lines and
// buttons, and the video menu's entries and cover frame.
//
// All functions of their inputs; texts in the language of `texts`.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/cinema/cinema_data.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::cinema {

// Below this window width the cinema screens take their phone layout.
inline constexpr double kPhoneBelow = 720;

// ------------------------------------------------------------------------------------ texts

// "Series · S1 E4" (French "É", Malagasy "F"/"T") for an episode with season and number, else the
// library title.
QString resumeTitle(const l10n::L10n& texts, const api::CinemaItem& item);
// "Personal video · resume at 1:02", "<episode name> · resume at …", "Film · resume at …".
QString resumeLine(const l10n::L10n& texts, const api::CinemaItem& item, milliseconds position);
// "E4 · <name or Episode 4>", or the episode name / library title without a number.
QString episodeTitle(const l10n::L10n& texts, const api::CinemaItem& item);
QString seasonCount(const l10n::L10n& texts, int64_t seasons);  // at least 1
QString filmsCount(const l10n::L10n& texts, int64_t n);
QString seriesCount(const l10n::L10n& texts, int64_t n);
QString videosCount(const l10n::L10n& texts, int64_t n);
// Year and whole minutes of the length ("1998 · 95 min"), absent parts left out.
QString filmSubtitle(const l10n::L10n& texts, const api::CinemaItem& item);
// The minutes left of a video to continue ("4 min", at least 1), none when the length is unknown
// or shorter than the position.
std::optional<QString> remainingBadge(const l10n::L10n& texts, const api::CinemaItem& item, milliseconds position);

// ---------------------------------------------------------------------------- cinema screen

enum class CinemaFilter { all, films, series };
enum class CinemaSort { title, added };

struct GridMeasure {
    int columns = 3;
    double gap = 16;
    double tile = 0;
    double rowHeight = 0;
};
// The film and series grid at inner width `inner`.
GridMeasure cinema_grid(double inner, bool phone);
// The personal videos grid at inner width `inner`.
GridMeasure personal_grid(double inner, bool phone);

// The videos to continue that the filter keeps (all: films and episodes; films; series: episodes).
std::vector<api::CinemaItem> resume_for(const std::vector<api::CinemaItem>& resume, CinemaFilter filter);
// The catalogue's lists in the chosen order: title keeps the core's, added is newest first.
std::vector<api::CinemaItem> sorted_films(const std::vector<api::CinemaItem>& films, CinemaSort sort);
std::vector<api::SeriesSummary> sorted_series(const std::vector<api::SeriesSummary>& series, CinemaSort sort);
// A stable seed for placeholder colours of a name.
int placeholder_seed(const QString& name);

// ------------------------------------------------------------------------------ series page

int season_of(const api::CinemaItem& episode);  // a missing season number counts as 1
std::vector<int> seasons_of(const api::SeriesDetail& detail);
// The chosen season, else the next episode's, else the first.
int shown_season(const api::SeriesDetail& detail, std::optional<int> chosen, const std::optional<NextEpisode>& next);
std::vector<api::CinemaItem> season_episodes(const api::SeriesDetail& detail, int season);
// The first status that applies (file missing, watched, subtitles, resume) or empty.
struct EpisodeStatus {
    QString text;
    bool warning = false;
};
EpisodeStatus episode_status(const l10n::L10n& texts, const api::CinemaItem& episode, const WatchState& state);
// The primary header button for the next episode.
QString play_button_label(const l10n::L10n& texts, const NextEpisode& next);
// "Series · 2019 · Drama · 2 seasons".
QString series_overline(const l10n::L10n& texts, const api::SeriesDetail& detail, int seasons);
// "fr · en (srt, ass)", empty without languages.
QString subtitles_chip(const api::SeriesDetail& detail);
// Episodes grid columns: 2 outside the phone layout from 900 wide.
int episode_columns(double available, bool phone);

// ------------------------------------------------------------------------------- video menu

struct MenuEntry {
    int value = 0;  // 0 play, 1 watched mark, 2 edit tags, 3 reveal; -1 a divider
    QString label;
};
std::vector<MenuEntry> video_menu_entries(const l10n::L10n& texts, const api::CinemaItem& item, bool seen);
// The frame offered as a cover: the playing position of this item, else its resume point, else a
// tenth of its length (0 without one).
milliseconds frame_time(const api::CinemaItem& item, bool isCurrent, std::optional<milliseconds> playing,
                        std::optional<milliseconds> saved);

}  // namespace kestova::cinema
