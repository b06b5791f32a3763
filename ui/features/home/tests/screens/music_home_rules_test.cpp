// The listen home's and music home's rules: layout by width, the welcome redirect, counted and
// timed texts, the page's item order, the mix collage and the week bars.
#include <gtest/gtest.h>

#include "kestova/home/music_home_rules.hpp"
#include "kestova/home/listen_home_model.hpp"

using namespace kestova;
using namespace kestova::home;
using l10n::Language;
using l10n::lookup_l10n;

namespace {
// Turns a QString into a std::string, so the expected values below can be plain UTF-8 literals and
// a failed comparison prints readable text.
std::string s(const QString& q) { return q.toStdString(); }
// Without a cover or a duration the fields stay unset, which is how the tests below stand for
// media that lacks them. The duration is in seconds: mix_line turns 180 and 240 into 7 min.
api::LibraryItem item(int64_t id, std::optional<std::string> cover = std::nullopt, std::optional<double> duration = {}) {
    api::LibraryItem i;
    i.id = id;
    i.title = "t" + std::to_string(id);
    i.thumbnail = std::move(cover);
    i.duration = duration;
    return i;
}
}  // namespace

// A width of zero or less belongs to no layout, so all three flags are false. Narrow turns into
// wide at exactly 720, and the panel joins at 1280 while wide stays true. The fractional widths
// 719.9 and 1279.5 pin that nothing is rounded up to the next limit.
TEST(HomeLayoutTest, WidthPicksNarrowWideAndPanel) {
    struct Case {
        double width;
        bool narrow, wide, panel;
    } cases[] = {{-64, false, false, false},  {0, false, false, false},     {1, true, false, false},
                 {719, true, false, false},   {719.9, true, false, false},  {720, false, true, false},
                 {1279, false, true, false},  {1279.5, false, true, false}, {1280, false, true, true},
                 {1600, false, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(home_layout(c.width), (HomeLayout{c.narrow, c.wide, c.panel})) << c.width;
    }
}

// Each row after the first changes one field of the row that redirects, so every condition is
// shown to block on its own. An unset onboarding flag must not count as "not done", or the
// redirect would fire while the flag is still loading.
TEST(HomeLayoutTest, WelcomeOnlyForAnEmptyHomeBeforeOnboarding) {
    struct Case {
        WelcomeCheck check;
        bool sends;
    } cases[] = {
        {{true, false, false, false}, true},
        {{true, std::nullopt, false, false}, false},  // onboarding still loading
        {{true, true, false, false}, false},          // onboarding done
        {{true, false, true, false}, false},          // started with a media file
        {{true, false, false, true}, false},          // something is current
        {{false, false, false, false}, false},        // the home has content
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sends_to_welcome(cases[i].check), cases[i].sends) << i;
}

// Zero has its own wording for tracks, but minutes and never-played titles keep the digit. French
// uses the singular for 0 as well as 1, English only for 1, and the Malagasy forms put the number
// after an unchanging noun. 1500 pins that no thousands separator is inserted.
TEST(HomeTextsTest, CountedTextsFollowTheProjectRule) {
    const auto& en = lookup_l10n(Language::en);
    const auto& fr = lookup_l10n(Language::fr);
    const auto& mg = lookup_l10n(Language::mg);
    struct Case {
        int64_t n;
        const char *enTracks, *frTracks, *mgTracks, *enMinutes, *frMinutes, *mgMinutes, *enNever, *frNever;
    } cases[] = {
        {0, "no tracks", "aucun titre", "tsy misy hira", "0 minutes", "0 minute", "minitra 0",
         "0 titles never played", "0 titre jamais écouté"},
        {1, "1 track", "1 titre", "hira 1", "1 minute", "1 minute", "minitra 1", "1 title never played",
         "1 titre jamais écouté"},
        {2, "2 tracks", "2 titres", "hira 2", "2 minutes", "2 minutes", "minitra 2", "2 titles never played",
         "2 titres jamais écoutés"},
        {1500, "1500 tracks", "1500 titres", "hira 1500", "1500 minutes", "1500 minutes", "minitra 1500",
         "1500 titles never played", "1500 titres jamais écoutés"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(tracks_text(en, c.n)), c.enTracks);
        EXPECT_EQ(s(tracks_text(fr, c.n)), c.frTracks);
        EXPECT_EQ(s(tracks_text(mg, c.n)), c.mgTracks);
        EXPECT_EQ(s(minutes_text(en, c.n)), c.enMinutes);
        EXPECT_EQ(s(minutes_text(fr, c.n)), c.frMinutes);
        EXPECT_EQ(s(minutes_text(mg, c.n)), c.mgMinutes);
        EXPECT_EQ(s(never_played_text(en, c.n)), c.enNever);
        EXPECT_EQ(s(never_played_text(fr, c.n)), c.frNever);
    }
    EXPECT_EQ(s(plays_text(en, 0)), "no plays");
    EXPECT_EQ(s(plays_text(mg, 3)), "fihainoana 3");
}

TEST(HomeTextsTest, RemainingTimeSinceAndDurations) {
    const auto& en = lookup_l10n(Language::en);
    const auto& fr = lookup_l10n(Language::fr);
    using std::chrono::milliseconds;
    // An unknown remaining time gives an empty text, not a zero.
    EXPECT_EQ(s(remaining_text(en, std::nullopt)), "");
    EXPECT_EQ(s(remaining_text(en, milliseconds(59'000))), "less than a minute left");
    EXPECT_EQ(s(remaining_text(en, milliseconds(61'000))), "1 min left");
    // Minutes are cut, not rounded: 150 s is 2.5 minutes and reads as 2.
    EXPECT_EQ(s(remaining_text(en, milliseconds(150'000))), "2 min left");
    EXPECT_EQ(s(remaining_text(fr, milliseconds(150'000))), "2 min restantes");

    // The ages below count back from this fixed instant, which is passed in as now, so the texts
    // do not depend on the clock of the machine.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    struct Case {
        int64_t ago;
        const char *en, *fr;
    } since[] = {{30, "just now", "à l'instant"},
                 {59 * 60, "59 min ago", "il y a 59 min"},
                 {3 * 3600, "3 h ago", "il y a 3 h"},
                 {25 * 3600, "yesterday", "hier"},
                 {49 * 3600, "2 days ago", "il y a 2 jours"}};
    for (const auto& c : since) {
        EXPECT_EQ(s(time_since_text(en, now, now.addSecs(-c.ago))), c.en);
        EXPECT_EQ(s(time_since_text(fr, now, now.addSecs(-c.ago))), c.fr);
    }
    // 180 s and 240 s add up to 420 s, which is 7 minutes.
    EXPECT_EQ(s(mix_line(en, {item(1, {}, 180), item(2, {}, 240)})), "2 tracks · 7 min");
    // A track of unknown length still counts as a track and adds nothing to the minutes.
    EXPECT_EQ(s(mix_line(en, {item(1, {}, std::nullopt)})), "1 track · 0 min");
}

TEST(HomeTextsTest, MostPlayedArtistsLine) {
    const auto& en = lookup_l10n(Language::en);
    const auto& fr = lookup_l10n(Language::fr);
    using A = std::vector<std::optional<std::string>>;
    // Missing names are skipped and a repeated name counts once, leaving A, B, C and D. The first
    // two are named and the other two are only counted.
    EXPECT_EQ(s(artists_line(en, A{"A", std::nullopt, "B", "A", "C", "D"})), "A, B and 2 more");
    EXPECT_EQ(s(artists_line(fr, A{"A", "B", "C", "D"})), "A, B et 2 autres");
    EXPECT_EQ(s(artists_line(en, A{"A", "B", "B"})), "A, B");
    EXPECT_EQ(s(artists_line(en, A{std::nullopt})), "");
}

TEST(HomeDashboardTest, CollageSlots) {
    // Distinct covers first; then items by position; placeholders for a short mix.
    EXPECT_EQ(collage_slots({item(1, "a"), item(2, "a")}), (std::vector<int>{0, 1, -1}));
    // The results are indexes into the given items, so with no cover at all the three slots take
    // the first three items.
    EXPECT_EQ(collage_slots({item(1), item(2), item(3), item(4)}), (std::vector<int>{0, 1, 2}));
    // Index 1 repeats cover "a" and is passed over in favour of the new covers at 2 and 3.
    EXPECT_EQ(collage_slots({item(1, "a"), item(2, "a"), item(3, "b"), item(4, "c")}), (std::vector<int>{0, 2, 3}));
    // The only cover, at index 1, takes slot 0. The remaining slots then take the item at their
    // own position, not the next unused one, so index 1 appears twice and index 0 not at all.
    EXPECT_EQ(collage_slots({item(1), item(2, "x"), item(3)}), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(collage_slots({}), (std::vector<int>{-1, -1, -1}));
}

TEST(HomeDashboardTest, WeekBars) {
    // A day with nothing keeps a 6 high stub, lower than the 12 that the smallest non-zero day
    // gets, so the two stay distinguishable.
    EXPECT_EQ(week_bar_height(0, 100, 1), 6);
    EXPECT_EQ(week_bar_height(10, 10, 1), 130);
    EXPECT_EQ(week_bar_height(1, 100, 1), 12);      // 1 % of the most: 12, not 1.3
    EXPECT_EQ(week_bar_height(1, 10'800, 1), 12);
    EXPECT_EQ(week_bar_height(10'800, 10'800, 1), 130);
    // Half of the most gives 65 of the full 130, and the scale of 0.5 halves that to 32.5.
    EXPECT_EQ(week_bar_height(50, 100, 0.5), 32.5);
    // An empty week answers 1, not 0, so the result can still serve as the divisor for bar
    // heights.
    EXPECT_EQ(week_max({}), 1);
    // This date is a Monday; the short French label is expected without a trailing dot.
    EXPECT_EQ(s(weekday_label("fr", QDateTime(QDate(2026, 12, 14), QTime(0, 0)))), "lun");
}

TEST(HomeDashboardTest, PageItemsInOrder) {
    PhoneHome h;
    // Folds the size of a gap into its name, so one list comparison checks both the order and the
    // spacing.
    auto kinds = [](const std::vector<PageItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.kind == "gap" ? "gap" + std::to_string(i.gap) : s(i.kind));
        return out;
    };
    h.isEmpty = true;
    EXPECT_EQ(kinds(page_items(h, false, 0)), (std::vector<std::string>{"header", "title", "chips", "gap48", "empty"}));
    // The wide page drops the header and chips and gets one "leading" entry per leading view, here
    // two.
    EXPECT_EQ(kinds(page_items(h, true, 2)), (std::vector<std::string>{"title", "leading", "leading", "gap48", "empty"}));

    // Gives the optional sections data, so the lists below show the page at its fullest.
    h.isEmpty = false;
    ResumeItem r;
    r.item = item(1);
    h.resume = {r};
    h.recentAlbums = {api::LibraryGroup{}};
    h.mostPlayed = {item(2)};
    h.artists = {api::LibraryGroup{}};
    h.dailyMix = {item(3)};
    h.discover = {item(4)};
    h.topArtist = ArtistSeconds{QStringLiteral("A"), 60};
    h.recentPlays = {RecentPlay{item(1), QDateTime()}};
    // Gaps count as items too, so adding or removing one ahead of the mix shifts its index 12.
    const std::vector<std::string> narrow{"header", "title", "chips", "gap20", "hero", "gap16", "tiles",
                                          "recentlyPlayed", "recentlyAdded", "mostPlayed", "artists", "gap28",
                                          "mix",  // index 12: the last item that rises in
                                          "gap12", "counters", "gap28", "discover", "gap12", "dashTiles", "gap12",
                                          "topArtist", "gap12", "week", "history"};
    EXPECT_EQ(kinds(page_items(h, false, 0)), narrow);
    // On the wide page the two leading views stand where the hero would be, and the dashboard
    // sections are gathered into two rows.
    const std::vector<std::string> wide{"title", "leading", "leading", "gap16", "tiles", "recentlyPlayed",
                                        "recentlyAdded", "mostPlayed", "artists", "gap28", "dashRow1", "gap12",
                                        "dashRow2", "history"};
    const auto wideItems = page_items(h, true, 2);
    EXPECT_EQ(kinds(wideItems), wide);
    // Leading entries are numbered from zero, so the second one, at position 2, carries 1.
    EXPECT_EQ(wideItems[2].leading, 1);
    // Without leading views the wide page shows the hero.
    EXPECT_EQ(kinds(page_items(h, true, 0))[2], "hero");

    // Each section that empties must take the gap before it along, or two gaps would meet. The 28
    // gaps of the mix and discover go with them, so the dashboard now starts with the 12 gap of
    // the counters.
    h.dailyMix.clear();
    h.discover.clear();
    h.topArtist.reset();
    EXPECT_EQ(kinds(dashboard_items(h, false)),
              (std::vector<std::string>{"gap12", "counters", "gap12", "dashTiles", "gap12", "week"}));
    EXPECT_EQ(quick_tiles(h), (QStringList{"online", "favorites", "recent", "mostPlayed"}));
}

TEST(HomeDashboardTest, TileColourBlendsTowardText) {
    const QColor bg(255, 255, 255), text(0, 0, 0), surface(20, 20, 20);
    EXPECT_EQ(tile_color(true, surface, bg, text), surface);
    const QColor light = tile_color(false, surface, bg, text);
    // With the flag false the background moves 7 % toward the text colour: from white (1.0) toward
    // black (0.0) that gives 0.93. The tolerance leaves room for rounding to 8-bit channels, where
    // 237/255 is about 0.9294.
    EXPECT_NEAR(light.redF(), 0.93, 0.002);
    EXPECT_NEAR(light.blueF(), 0.93, 0.002);
}

// The now panel's lyric peek at positions before, on, between and after the lines; lines that
// share a start show the last of them; no lyrics show nothing.
TEST(LyricPeekTest, LineAndNextByPosition) {
    using std::chrono::milliseconds;
    const playback::LyricsRef synced =
        playback::parseLrc(QStringLiteral("[00:05.00]First\n[00:10.00]Second\n[00:10.00]Second bis\n[00:20.00]Last\n"));
    // Stops the test here when parsing gave nothing, since a null pointer is itself a valid input
    // to lyric_peek and would make every row below fail misleadingly.
    ASSERT_TRUE(synced);
    const QString dots = QString::fromUtf8("\u2026");
    struct Case {
        int ms;
        // Index of the current line in parsed order, -1 before the first one starts. A line
        // becomes current at its exact start: 4999 ms is still -1 and 5000 ms is 0. At 9999 ms the
        // next line is "Second", yet at 10000 ms the index jumps from 0 to 2 because the last line
        // of a shared start wins.
        int index;
        QString line, next;
    } cases[] = {{0, -1, dots, "First"},           {4999, -1, dots, "First"},        {5000, 0, "First", "Second"},
                 {9999, 0, "First", "Second"},     {10000, 2, "Second bis", "Last"}, {19999, 2, "Second bis", "Last"},
                 {20000, 3, "Last", ""},           {600000, 3, "Last", ""}};
    for (const Case& c : cases) {
        const LyricPeek p = lyric_peek(synced.get(), milliseconds(c.ms));
        EXPECT_TRUE(p.shown) << c.ms;
        EXPECT_EQ(p.index, c.index) << c.ms;
        EXPECT_EQ(s(p.line), s(c.line)) << c.ms;
        EXPECT_EQ(s(p.next), s(c.next)) << c.ms;
    }
    // Null lyrics are an accepted input and give the default LyricPeek, which is not shown.
    EXPECT_FALSE(lyric_peek(nullptr, milliseconds(5000)).shown);
    EXPECT_EQ(lyric_peek(nullptr, milliseconds(5000)), LyricPeek{});
    // One line only: "…" over it before it starts, then the line alone.
    const playback::LyricsRef one = playback::parseLrc(QStringLiteral("[00:01.00]Only\n"));
    ASSERT_TRUE(one);
    EXPECT_EQ(s(lyric_peek(one.get(), milliseconds(0)).next), "Only");
    EXPECT_EQ(s(lyric_peek(one.get(), milliseconds(1000)).line), "Only");
    EXPECT_EQ(s(lyric_peek(one.get(), milliseconds(1000)).next), "");
}
