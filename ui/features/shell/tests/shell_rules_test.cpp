// The frame's decisions: frame choice by location, width and flags; sidebar entries, badges and
// the downloads card.
#include "kestova/shell/shell_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestova::shell;

namespace {

// One table row: location, width, flag and the three switches go in, the remaining fields are what
// must come out. There is no column for the collapsed state, because the loop derives it from a
// sidebar width of 64.
struct FrameCase {
    const char* location;
    double width;
    // Empty means the user has not chosen, so the width decides; a stored false is a choice and
    // keeps the sidebar expanded even at 1000.
    std::optional<bool> flag;
    bool compact, fullscreen, dj;
    FrameKind kind;
    // Expected even where the sidebar is hidden: the DJ row has no sidebar but still wants 232.
    int sidebarWidth;
    bool sidebar, search;
    BottomBar bar;
    // In these rows it is 100 above a bottom bar of either kind, 72 in the tools frame and 16 in
    // the others without a bar.
    int toastBottom;
};

}  // namespace

TEST(ShellRules, FrameChoiceByLocationWidthAndFlags) {
    using B = BottomBar;
    using K = FrameKind;
    // Ordered comparisons with a not-a-number are false. A test of the form width < 1280 therefore
    // leaves the sidebar expanded, while !(width >= 1280) would collapse it and fail that row.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FrameCase cases[] = {
        // automatic collapse: 1279 collapses, exactly 1280 stays expanded, not-a-number is wide
        {"/listen/music/tracks", 1279, {}, false, false, false, K::standard, 64, true, true, B::playback, 100},
        {"/listen/music/tracks", 1280, {}, false, false, false, K::standard, 232, true, true, B::playback, 100},
        {"/listen/music/tracks", nan, {}, false, false, false, K::standard, 232, true, true, B::playback, 100},
        // the user's flag wins over the width either way
        {"/listen", 1000, false, false, false, false, K::standard, 232, true, true, B::playback, 100},
        {"/listen", 1600, true, false, false, false, K::standard, 64, true, true, B::playback, 100},
        // welcome: no sidebar, no search, no playback bar; the DJ session bar still shows
        {"/welcome", 1400, {}, false, false, false, K::standard, 232, false, false, B::none, 16},
        {"/welcome", 1400, {}, false, false, true, K::standard, 232, false, false, B::djSession, 100},
        // settings: search and playback bar, no sidebar; the left block keeps the sidebar width
        {"/settings/appearance", 1100, {}, false, false, false, K::standard, 64, false, true, B::playback, 100},
        {"/settings", 1400, {}, false, false, false, K::standard, 232, false, true, B::playback, 100},
        // the watch screen: framed without a playback bar, bare in full screen
        {"/listen/cinema/watch", 1400, {}, false, false, false, K::standard, 232, true, true, B::none, 16},
        {"/listen/cinema/watch", 1400, {}, false, true, false, K::fullscreenVideo, 232, false, false, B::none, 16},
        {"/listen/music/tracks", 1400, {}, false, true, false, K::standard, 232, true, true, B::playback, 100},
        {"/listen/focus/player", 1400, {}, false, false, true, K::standard, 232, true, true, B::djSession, 100},
        {"/listen/dj", 1400, {}, false, false, false, K::dj, 232, false, false, B::none, 16},
        // tools by path only (the query is not part of it)
        {"/get/convert", 1400, {}, false, false, false, K::tools, 232, false, false, B::none, 72},
        {"/get/recorder", 1400, {}, false, false, true, K::tools, 232, false, false, B::none, 72},
        // compact wins over everything
        {"/listen/dj", 1400, {}, true, false, false, K::compact, 232, false, false, B::none, 16},
        {"/listen/cinema/watch", 1400, {}, true, true, true, K::compact, 232, false, false, B::none, 16},
    };
    for (const FrameCase& c : cases) {
        FrameInputs in;
        in.path = path_of(QString::fromLatin1(c.location));
        in.windowWidth = c.width;
        in.collapsedFlag = c.flag;
        in.compact = c.compact;
        in.videoFullscreen = c.fullscreen;
        in.djOwnsAudio = c.dj;
        const FrameChoice got = choose_frame(in);
        // Names the row in a failure, for instance "/welcome @1400.000000". Rows that differ only
        // in their switches print the same text, so tell them apart by the expected values.
        const std::string where = std::string(c.location) + " @" + std::to_string(c.width);
        EXPECT_EQ(got.kind, c.kind) << where;
        EXPECT_EQ(got.sidebarWidth, c.sidebarWidth) << where;
        // Ties the two results together: 64 must come with collapsed set and 232 with it clear,
        // also in frames that show no sidebar.
        EXPECT_EQ(got.sidebarCollapsed, c.sidebarWidth == 64) << where;
        EXPECT_EQ(got.showSidebar, c.sidebar) << where;
        EXPECT_EQ(got.showSearch, c.search) << where;
        EXPECT_EQ(got.bottomBar, c.bar) << where;
        EXPECT_EQ(got.toastBottom, c.toastBottom) << where;
        EXPECT_EQ(got.toastWidth, 400) << where;
    }
    EXPECT_EQ(path_of("/get/convert?x"), "/get/convert");
    // Both the query and the fragment behind it go: the path ends before the first question mark,
    // leaving "/now".
    EXPECT_EQ(path_of("/now?tab=queue#top"), "/now");
    EXPECT_TRUE(is_tools_route(path_of("/get/convert?x")));
    // A bare prefix test would accept this, since "/get/convert" begins "/get/converter"; the
    // route has to match as a whole.
    EXPECT_FALSE(is_tools_route("/get/converter"));
}

TEST(ShellRules, LastLocationSkipsNowAndSettings) {
    // "/settingsx" guards the segment boundary: it shares its first letters with "/settings" but
    // is another page, so it is recorded.
    for (const char* yes : {"/listen", "/listen/music/tracks", "/get/convert", "/settingsx", "/welcome"})
        EXPECT_TRUE(records_last_location(yes)) << yes;
    for (const char* no : {"/now", "/settings", "/settings/appearance"})
        EXPECT_FALSE(records_last_location(no)) << no;
}

TEST(ShellRules, ActiveEntries) {
    struct Case { const char* route; const char* location; bool active; };
    // No single prefix rule satisfies this table. Albums stays active on its subpages while tracks
    // needs an exact match, and cinema, focus and "/get" cover some children but not others.
    // Change the matching per route, and keep the rows that expect false.
    const Case cases[] = {
        {"/listen/music/albums", "/listen/music/albums/album", true},
        {"/listen/music/albums", "/listen/music/albumsx", false},
        {"/listen/music/tracks", "/listen/music/tracks", true},
        {"/listen/music/tracks", "/listen/music/tracks/x", false},
        {"/listen/music/playlists", "/listen/music/playlists/7", true},
        {"/listen/cinema", "/listen/cinema/series", true},
        {"/listen/cinema", "/listen/cinema/watch", true},
        {"/listen/cinema", "/listen/cinema/personal", false},
        {"/listen/focus", "/listen/focus/program", true},
        {"/listen/focus", "/listen/focus/books", false},
        {"/get", "/get/analysis", true},
        {"/get", "/get/downloads", false},
        {"/listen", "/listen/history", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_active(c.route, c.location), c.active) << c.route << " on " << c.location;
    EXPECT_TRUE(settings_entry("/settings/about").active);
    EXPECT_FALSE(settings_entry("/listen").active);

    // On the tracks page only Tracks is active.
    int active = 0;
    // Adds up over all sections, so two lit entries fail the test even when they sit in different
    // sections. The empty counts leave the badges unknown, which must not affect what is active.
    for (const auto& s : sidebar_sections("/listen/music/tracks", {}))
        for (const auto& e : s.entries) active += e.active ? 1 : 0;
    EXPECT_EQ(active, 1);
}

TEST(ShellRules, BadgeTexts) {
    // The group separator is the narrow no-break space, U+202F. An ordinary space in the expected
    // text would look nearly the same in a failure message and still not match.
    const QString nnbsp(QChar(0x202F));
    EXPECT_EQ(group_digits(0), "0");
    EXPECT_EQ(group_digits(999), "999");
    EXPECT_EQ(group_digits(1234), "1" + nnbsp + "234");
    EXPECT_EQ(group_digits(1234567), "1" + nnbsp + "234" + nnbsp + "567");
    // The smallest value has 19 digits, so 6 separators and the minus sign make 26 characters.
    // Negating it in int64_t would overflow, so the digits must be obtained another way.
    EXPECT_EQ(group_digits(std::numeric_limits<int64_t>::min()).size(), 26);  // no overflow
    // 61500 ms is 61 whole seconds; the remaining half second is dropped, not rounded up, giving
    // 01:01.
    EXPECT_EQ(elapsed_text(61500), "01:01");
    EXPECT_EQ(elapsed_text(7 * 60000 + 5000), "07:05");
    // There is no hours field: minutes run on past 59, so two hours and three minutes stay 123.
    EXPECT_EQ(elapsed_text(123 * 60000 + 40000), "123:40");
    // Units are steps of 1024: 1572864 bytes divided by 1048576 is 1.5, whereas steps of 1000
    // would round to 1.6. The language changes both the decimal mark and the unit name.
    EXPECT_EQ(format_speed("en", 1.5 * 1024 * 1024), "1.5 MB/s");
    EXPECT_EQ(format_speed("fr", 1.5 * 1024 * 1024), "1,5 Mo/s");
}

namespace {

// The result points into the vector passed in, so it is valid only while that vector lives. Calls
// on a temporary must read the entry within the same expression, as the later checks do. The first
// entry with the key wins.
const SidebarEntry* find(const std::vector<SidebarSection>& sections, const char* key) {
    for (const auto& s : sections)
        for (const auto& e : s.entries)
            if (e.key == QLatin1String(key)) return &e;
    // Null means no section has the entry; tests assert on this before dereferencing where absence
    // is a likely failure.
    return nullptr;
}

// Looks at the title key, not at the entries, so a section left in place with nothing in it would
// still be found.
bool has_section(const std::vector<SidebarSection>& sections, const char* title) {
    for (const auto& s : sections)
        if (s.titleKey == QLatin1String(title)) return true;
    return false;
}

}  // namespace

TEST(ShellRules, SidebarSectionsAndBadges) {
    SidebarCounts n;
    // A known zero, as opposed to a count that was never set: the first gives the badge "0", the
    // second gives none.
    n.tracks = 0;
    n.playlists = 1234;
    auto listen = sidebar_sections("/listen", n);
    ASSERT_NE(find(listen, "navTracks"), nullptr);
    EXPECT_EQ(find(listen, "navTracks")->badge, "0");  // zero tracks still shows
    EXPECT_EQ(find(listen, "navPlaylists")->badge, QString("1") + QChar(0x202F) + "234");
    EXPECT_EQ(find(listen, "navFavorites")->badge, "");  // not known yet: no badge
    EXPECT_FALSE(has_section(listen, "navLibrary"));     // no missing, no duplicates

    // On one of the library pages only that page's entry stays, without a badge.
    auto onMissing = sidebar_sections("/listen/library/missing", n);
    ASSERT_TRUE(has_section(onMissing, "navLibrary"));
    ASSERT_NE(find(onMissing, "navMissing"), nullptr);
    EXPECT_EQ(find(onMissing, "navMissing")->badge, "");
    EXPECT_EQ(find(onMissing, "navDuplicates"), nullptr);

    // The duplicates count stays unset, so the section comes back for the missing files alone.
    n.missing = 3;
    auto withMissing = sidebar_sections("/listen", n);
    ASSERT_NE(find(withMissing, "navMissing"), nullptr);
    EXPECT_EQ(find(withMissing, "navMissing")->style, BadgeStyle::warning);
    EXPECT_EQ(find(withMissing, "navDuplicates"), nullptr);

    // Get space: PC tools shows the recording time (live) over a running conversion.
    SidebarCounts g;
    // Zero is treated differently here than for tracks: a known count of 0 open downloads leaves
    // the badge empty.
    g.openDownloads = 0;
    g.converting = true;
    auto get = sidebar_sections("/get/downloads", g);
    EXPECT_EQ(find(get, "navDownloads")->badge, "");  // below 1: none
    EXPECT_EQ(find(get, "navPcTools")->style, BadgeStyle::accent);
    // A running conversion has no number to show, so its badge is a single filled circle, U+25CF.
    EXPECT_EQ(find(get, "navPcTools")->badge, QString(QChar(0x25CF)));
    // Converting stays set through the loop, so each pass also proves that the recorder takes
    // precedence, and that a paused recording keeps its time and live style.
    for (RecPhase phase : {RecPhase::recording, RecPhase::paused}) {
        g.recorder = phase;
        g.recorderElapsedMs = 61500;
        auto rec = sidebar_sections("/get", g);
        EXPECT_EQ(find(rec, "navPcTools")->style, BadgeStyle::live);
        EXPECT_EQ(find(rec, "navPcTools")->badge, "01:01");
        EXPECT_TRUE(find(rec, "navHome")->active);  // "/get" itself
    }
    // The elapsed time of 61500 is still set from the loop. Accent here shows that the phase
    // decides, not a leftover time: a countdown is not yet a recording, and the conversion shows
    // through.
    g.recorder = RecPhase::countdown;
    EXPECT_EQ(find(sidebar_sections("/get", g), "navPcTools")->style, BadgeStyle::accent);
    g.openDownloads = 2;
    EXPECT_EQ(find(sidebar_sections("/get", g), "navDownloads")->badge, "2");
    EXPECT_EQ(find(sidebar_sections("/get", g), "navDownloads")->style, BadgeStyle::accent);
}

TEST(ShellRules, DownloadsCardTitle) {
    // The same summary is filled step by step and nothing is reset, so each check also proves
    // precedence over the states before it: downloading, then offline, then waiting for a retry,
    // then all paused, then none.
    DownloadsSummary s;
    s.queued = 2;
    EXPECT_EQ(downloads_card_title(s), CardTitle::none);  // two queued only: "No downloads"
    // Active but with none running is what reads as paused; the two queued downloads do not count
    // towards it.
    s.active = 1;
    EXPECT_EQ(downloads_card_title(s), CardTitle::allPaused);
    s.retrying = true;  // a download waits for its next attempt: it is not paused
    EXPECT_EQ(downloads_card_title(s), CardTitle::waitingRetry);
    s.offline = true;
    EXPECT_EQ(downloads_card_title(s), CardTitle::pausedOffline);
    // One running download outweighs the offline and retrying marks, which are both still set.
    s.running = 1;
    EXPECT_EQ(downloads_card_title(s), CardTitle::downloading);
}
