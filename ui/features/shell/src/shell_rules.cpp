/*
 * Decides what the desktop shell shows, from plain values and without access to the container or
 * QML. choose_frame() turns path, window and playback flags into one frame description, and
 * sidebar_sections() turns location and counts into rows with badges. The other functions supply
 * names for QML, route tests and display texts. Routes are compared as text, so most of them
 * expect a path already cut by path_of().
 */
#include "kestova/shell/shell_rules.hpp"

#include <cmath>

namespace kestova::shell {

// The last value leaves the switch and shares the final return, so a number outside the enum also
// reads as "standard".
QString frame_kind_name(FrameKind kind) {
    switch (kind) {
    case FrameKind::compact: return QStringLiteral("compact");
    case FrameKind::fullscreenVideo: return QStringLiteral("fullscreenVideo");
    case FrameKind::dj: return QStringLiteral("dj");
    case FrameKind::tools: return QStringLiteral("tools");
    case FrameKind::standard: break;
    }
    return QStringLiteral("standard");
}

QString bottom_bar_name(BottomBar bar) {
    switch (bar) {
    case BottomBar::playback: return QStringLiteral("playback");
    case BottomBar::djSession: return QStringLiteral("djSession");
    case BottomBar::none: break;
    }
    return QStringLiteral("none");
}

// Cuts at whichever of "?" and "#" comes first: "/a?b#c" and "/a#b?c" both give "/a". Without
// either, the location comes back whole.
QString path_of(const QString& location) {
    qsizetype end = location.size();
    for (QChar stop : {QChar('?'), QChar('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end) end = at;
    }
    return location.left(end);
}

bool is_tools_route(const QString& path) {
    return path == QLatin1String("/get/convert") || path == QLatin1String("/get/recorder") ||
           path == QLatin1String("/get/screenshot");
}

// A stored choice beats the width. Without one, a width that is infinite or not a number counts as
// wide, so the sidebar stays expanded.
bool sidebar_collapsed(std::optional<bool> flag, double windowWidth) {
    if (flag) return *flag;
    return std::isfinite(windowWidth) && windowWidth < kCollapseBelowWidth;
}

// The branches are tried in order and the first match wins: compact beats each route, and the
// watch page gets its own frame just while in full screen, falling through to the standard one
// otherwise. Fields a branch leaves alone keep the defaults of FrameChoice, while the sidebar
// state and width are filled in for each kind.
FrameChoice choose_frame(const FrameInputs& in) {
    FrameChoice c;
    c.sidebarCollapsed = sidebar_collapsed(in.collapsedFlag, in.windowWidth);
    c.sidebarWidth = c.sidebarCollapsed ? kSidebarCollapsedWidth : kSidebarExpandedWidth;
    const QString& path = in.path;
    if (in.compact) {
        c.kind = FrameKind::compact;
    } else if (path == QLatin1String("/listen/cinema/watch") && in.videoFullscreen) {
        c.kind = FrameKind::fullscreenVideo;
    } else if (path == QLatin1String("/listen/dj")) {
        c.kind = FrameKind::dj;
    } else if (is_tools_route(path)) {
        c.kind = FrameKind::tools;
        c.toastBottom = 72;
    } else {
        c.kind = FrameKind::standard;
        const bool welcome = path == QLatin1String("/welcome");
        c.showSearch = !welcome;
        c.showSidebar = !welcome && !path.startsWith(QLatin1String("/settings"));
        // Tested before the route exceptions, so the session bar also appears on pages that hide
        // the playback bar, such as the watch page.
        if (in.djOwnsAudio) {
            c.bottomBar = BottomBar::djSession;
        } else if (!welcome && path != QLatin1String("/listen/cinema/watch") &&
                   path != QLatin1String("/listen/focus/player")) {
            c.bottomBar = BottomBar::playback;
        }
        // Has to come after the bar is chosen: 100 lifts toasts above a bottom bar, 16 is enough
        // without one.
        c.toastBottom = c.bottomBar == BottomBar::none ? 16 : 100;
    }
    return c;
}

bool records_last_location(const QString& path) {
    if (path == QLatin1String("/now")) return false;
    // The slash in the prefix limits the exclusion to "/settings" and the pages below it; a path
    // like "/settingsx" would still be recorded.
    return path != QLatin1String("/settings") && !path.startsWith(QLatin1String("/settings/"));
}

bool is_get_space(const QString& location) { return location.startsWith(QLatin1String("/get")); }

// Exact by default, because routes nest: with a prefix test "/listen" would light up on each
// listening page. The exceptions below name the subpages that belong to an entry, so
// "/listen/music/albums/7" lights the albums and "/get/batch" lights "/get". A query in the
// location would defeat the exact tests.
bool entry_active(const QString& route, const QString& location) {
    if (location == route) return true;
    if ((route == QLatin1String("/listen/music/albums") || route == QLatin1String("/listen/music/artists") ||
         route == QLatin1String("/listen/music/playlists")) &&
        location.startsWith(route + QLatin1Char('/')))
        return true;
    if (route == QLatin1String("/listen/cinema"))
        return location == QLatin1String("/listen/cinema/series") || location == QLatin1String("/listen/cinema/watch");
    if (route == QLatin1String("/listen/focus"))
        return location == QLatin1String("/listen/focus/player") || location == QLatin1String("/listen/focus/program");
    if (route == QLatin1String("/get"))
        return location == QLatin1String("/get/analysis") || location == QLatin1String("/get/batch");
    return false;
}

// Puts U+202F, a narrow no-break space, between groups of three digits, so a badge does not wrap
// inside a number.
QString group_digits(int64_t n) {
    const bool negative = n < 0;
    // The magnitude as unsigned, so that the lowest value does not overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const QString digits = QString::number(magnitude);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: for 1234567 a gap goes in before index 1 (six left) and
        // index 4 (three left), giving 1 234 567. The test i > 0 prevents a leading gap for
        // lengths such as 3 or 6.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QChar(0x202F);
        out += digits[i];
    }
    return negative ? QStringLiteral("-") + out : out;
}

// Minutes are not carried into hours: 3725000 ms gives 62:05. Negative input reads 00:00, and part
// seconds are dropped.
QString elapsed_text(int64_t elapsedMs) {
    const int64_t ms = elapsedMs < 0 ? 0 : elapsedMs;
    const int64_t minutes = ms / 60000;
    const int64_t seconds = (ms / 1000) % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QChar('0')).arg(seconds, 2, 10, QChar('0'));
}

namespace {

SidebarEntry entry(const char* key, const char* route, int codePoint, const QString& location) {
    SidebarEntry e;
    e.key = QString::fromLatin1(key);
    e.route = QString::fromLatin1(route);
    e.codePoint = codePoint;
    e.active = entry_active(e.route, location);
    return e;
}

// Works on its own copy of the entry, so the caller has to use the returned one.
SidebarEntry with_badge(SidebarEntry e, QString badge, BadgeStyle style) {
    e.badge = std::move(badge);
    e.style = style;
    return e;
}

}  // namespace

// Builds one of two lists: the "/get" space has its own sections and returns early, other
// locations get the listening sections. The order here is the order on screen, and the entry keys
// also serve as lookup keys for SidebarModel::rebuild().
std::vector<SidebarSection> sidebar_sections(const QString& location, const SidebarCounts& n) {
    std::vector<SidebarSection> sections;
    if (is_get_space(location)) {
        SidebarEntry downloads = entry("navDownloads", "/get/downloads", 0xE20C, location);
        // No badge while the count is unknown or zero.
        if (n.openDownloads && *n.openDownloads >= 1)
            downloads = with_badge(downloads, QString::number(*n.openDownloads), BadgeStyle::accent);
        sections.push_back({QString(),
                            {entry("navHome", "/get", 0xE2C2, location), downloads,
                             entry("navBrowser", "/get/browser", 0xE288, location),
                             entry("navTorrents", "/get/torrents", 0xE408, location),
                             entry("navHistory", "/get/history", 0xE1A0, location)}});
        SidebarEntry tools = entry("navPcTools", "/get/convert", 0xE464, location);
        tools.tourSpot = QStringLiteral("tools");
        // A recording, running or paused, takes the badge before a conversion, as the entry has
        // room for one. The badge then shows the elapsed time.
        if (n.recorder == RecPhase::recording || n.recorder == RecPhase::paused)
            tools = with_badge(tools, elapsed_text(n.recorderElapsedMs), BadgeStyle::live);
        else if (n.converting)
            tools = with_badge(tools, QString(QChar(0x25CF)), BadgeStyle::accent);
        sections.push_back({QStringLiteral("navPcTools"), {tools}});
        return sections;
    }

    // Unlike the downloads badge, a known count of zero is shown as "0"; just an unknown count
    // leaves the badge out.
    auto counted = [](SidebarEntry e, const std::optional<int64_t>& count) {
        return count ? with_badge(std::move(e), group_digits(*count), BadgeStyle::plain) : e;
    };
    sections.push_back({QString(),
                        {entry("navHome", "/listen", 0xE2C2, location),
                         entry("navHistory", "/listen/history", 0xE1A0, location)}});
    sections.push_back({QStringLiteral("navMusic"),
                        {entry("navOnline", "/listen/online", 0xE288, location),
                         entry("navAlbums", "/listen/music/albums", 0xECAC, location),
                         entry("navArtists", "/listen/music/artists", 0xE4C2, location),
                         counted(entry("navTracks", "/listen/music/tracks", 0xE33C, location), n.tracks),
                         counted(entry("navPlaylists", "/listen/music/playlists", 0xE6AC, location), n.playlists),
                         entry("navDj", "/listen/dj", 0xECAC, location),
                         counted(entry("navFavorites", "/listen/music/favorites", 0xE2A8, location), n.favorites)}});
    sections.push_back({QStringLiteral("navCinema"),
                        {entry("navMovies", "/listen/cinema", 0xE8C2, location),
                         entry("navPersonalVideos", "/listen/cinema/personal", 0xE58C, location)}});
    sections.push_back({QStringLiteral("navFocus"),
                        {entry("navPodcasts", "/listen/focus", 0xE62C, location),
                         entry("navAudiobooks", "/listen/focus/books", 0xE8F2, location)}});

    // An open page keeps its row even after its count has dropped to zero, so the active entry
    // does not vanish while the user is on it; the row then has no badge.
    const bool onMissing = location == QLatin1String("/listen/library/missing");
    const bool onDuplicates = location == QLatin1String("/listen/library/duplicates");
    SidebarSection library{QStringLiteral("navLibrary"), {}};
    if (n.missing > 0 || onMissing) {
        SidebarEntry e = entry("navMissing", "/listen/library/missing", 0xE2E4, location);
        library.entries.push_back(n.missing >= 1 ? with_badge(e, group_digits(n.missing), BadgeStyle::warning) : e);
    }
    if (n.duplicates > 0 || onDuplicates) {
        SidebarEntry e = entry("navDuplicates", "/listen/library/duplicates", 0xE1CA, location);
        library.entries.push_back(n.duplicates >= 1 ? with_badge(e, group_digits(n.duplicates), BadgeStyle::plain) : e);
    }
    // With no rows the section is left out, heading included.
    if (!library.entries.empty()) sections.push_back(std::move(library));
    return sections;
}

SidebarEntry settings_entry(const QString& location) {
    SidebarEntry e = entry("navSettings", "/settings", 0xE272, location);
    // Replaces the stricter answer from entry(), so the pages below "/settings" light this entry
    // too.
    e.active = location.startsWith(QLatin1String("/settings"));
    e.tourSpot = QStringLiteral("settings");
    return e;
}

// Order decides when several conditions hold: one running download gives "downloading" even with
// the offline flag set, and "allPaused" needs active downloads with none running, offline or
// retrying.
CardTitle downloads_card_title(const DownloadsSummary& summary) {
    if (summary.running > 0) return CardTitle::downloading;
    if (summary.offline) return CardTitle::pausedOffline;
    if (summary.retrying) return CardTitle::waitingRetry;
    if (summary.active > 0) return CardTitle::allPaused;
    return CardTitle::none;
}

QString format_speed(const QString& language, double bytesPerSecond) {
    // Zero, negative and non-finite speeds become 0.0. The unit is 1024 * 1024 bytes, so 1572864
    // gives "1.5 MB/s", or "1,5 Mo/s" for "fr" and "mg".
    const double mib = (std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond : 0) / (1024.0 * 1024.0);
    QString number = QString::number(mib, 'f', 1);
    // Compares the whole language code, so "fr_FR" would get the English form. QString::number()
    // writes a point whatever the locale, which is why the replacement works.
    if (language == QLatin1String("fr") || language == QLatin1String("mg")) {
        number.replace(QLatin1Char('.'), QLatin1Char(','));
        return number + QStringLiteral(" Mo/s");
    }
    return number + QStringLiteral(" MB/s");
}

}  // namespace kestova::shell
