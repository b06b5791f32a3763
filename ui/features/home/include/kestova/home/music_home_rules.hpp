// The rules of the listen home and the music home page, as plain functions of their inputs: the
// layout by window width, the welcome redirect, the tile colour, the counted and timed texts, the
// order of the page's items, the mix collage and the week chart's bars.
//
// Counted texts follow the project's plural rule (l10n::plural_form): exactly 0 takes the zero
// form where the text has one, exactly 1 the one form, any other count the other form; in French
// and Malagasy 0 takes the one form when no zero form is given ("0 minute", "minitra 0").
//
// Any thread; nothing here reads state.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::home {

// Window widths in logical pixels: the narrow music home below 720, the desktop listen home from
// 720 and its now-playing panel (340 wide) from 1280. A width of 0 or less (a page not laid out
// yet) is neither narrow nor wide: nothing is made for it.
inline constexpr double kWideFrom = 720;
inline constexpr double kNowPanelFrom = 1280;
inline constexpr double kNowPanelWidth = 340;

struct HomeLayout {
    bool narrow = false;
    bool wide = false;
    bool nowPanel = false;
    bool operator==(const HomeLayout&) const = default;
};
HomeLayout home_layout(double windowWidth);

// The listen home sends the user to the welcome screen only when the home is empty, the
// onboarding state is known and not done, the app was not started with media, and nothing is
// current in the queue. `onboardingDone` is none while it loads.
struct WelcomeCheck {
    bool empty = false;
    std::optional<bool> onboardingDone;
    bool launchedWithMedia = false;
    bool somethingCurrent = false;
};
bool sends_to_welcome(const WelcomeCheck& check);

// `from` moved linearly toward `to` by `f` on each channel (alpha included).
QColor blend(const QColor& from, const QColor& to, double f);
// Tiles, cards and pills of the music home: the surface in the dark theme, else the background
// blended 7 % toward the primary text colour.
QColor tile_color(bool dark, const QColor& surface, const QColor& background, const QColor& text);

// "{n} tracks", "{n} titles never played", "{n} minutes", "{n} plays" by the plural rule.
QString tracks_text(const l10n::L10n& texts, int64_t count);
QString never_played_text(const l10n::L10n& texts, int64_t count);
QString minutes_text(const l10n::L10n& texts, int64_t minutes);
QString plays_text(const l10n::L10n& texts, int64_t count);

// The remaining time of a resume item in whole minutes (truncated); empty without one.
QString remaining_text(const l10n::L10n& texts, std::optional<std::chrono::milliseconds> remaining);
// The time since a play: "just now", minutes, hours, then days ("yesterday", "N days ago").
QString time_since_text(const l10n::L10n& texts, const QDateTime& now, const QDateTime& at);
// The kind word of a resume item: "Cinema", "Focus" or "Music".
QString kind_label(const l10n::L10n& texts, bool video, bool focus);

// The most-played list's subtitle from its tracks' artists in order (none: skipped): distinct
// names in order of first appearance; one or two joined by ", ", three or more as the first two,
// " and ", the number of the others and " more".
QString artists_line(const l10n::L10n& texts, const std::vector<std::optional<std::string>>& artists);

// The mix card's three cover slots as indexes into the mix (-1: the placeholder of seed 0): first
// the items whose cover path differs from those taken, then the item at the position equal to the
// number taken while the mix holds more.
std::vector<int> collage_slots(const std::vector<api::LibraryItem>& mix);
// The mix card's second line: the tracks text, " · " and the summed duration (none counts 0).
QString mix_line(const l10n::L10n& texts, const std::vector<api::LibraryItem>& mix);

// A week chart bar: 6 px for a day without listening, else max(12, s × 130 / max × t).
double week_bar_height(int64_t seconds, int64_t maxSeconds, double t);
// The largest seconds of the days, at least 1.
int64_t week_max(const std::vector<DaySeconds>& days);
// The abbreviated weekday of a day in the formatting locale, without any ".".
QString weekday_label(const std::string& intlLocale, const QDateTime& day);

// The items of the music home page's list, in order. A gap item has `gap` > 0.
struct PageItem {
    QString kind;  // "header", "title", "chips", "leading", "empty", "hero", "tiles", "recentlyPlayed",
                   // "recentlyAdded", "mostPlayed", "artists", "mix", "counters", "discover",
                   // "dashTiles", "topArtist", "week", "dashRow1", "dashRow2", "history", "gap"
    int gap = 0;
    int leading = -1;  // the index of a leading view
    bool operator==(const PageItem&) const = default;
};
std::vector<PageItem> page_items(const PhoneHome& home, bool wide, int leadingCount);
// The dashboard block's items (a part of page_items).
std::vector<PageItem> dashboard_items(const PhoneHome& home, bool wide);
// Items from this index on show at once instead of rising in.
inline constexpr int kRevealUpTo = 13;

// The quick tiles, in order: "online", "favorites", "recent", then "mostPlayed" and "mix" when
// their lists are not empty.
QStringList quick_tiles(const PhoneHome& home);

}  // namespace kestova::home
