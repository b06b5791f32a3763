// The app's route table and the providers around the router.
#include <algorithm>
#include <map>

#include "kestova/app/app_routes.hpp"
#include "pending_routes.hpp"

namespace kestova::router {

namespace {

// The QML file of every screen that is built, by screen name ("qrc:/Kestova/<Module>/<Screen>.qml").
const std::map<QString, QUrl>& screen_components() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. A key has to equal, letter for letter, the screen name given to screen() below; a
    // misspelt one raises no error, the route just ends up with an empty component.
    static const std::map<QString, QUrl> components = {
        {QStringLiteral("TracksScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/TracksScreen.qml"))},
        {QStringLiteral("WelcomeScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/WelcomeScreen.qml"))},
        {QStringLiteral("PlaylistsScreen"), QUrl(QStringLiteral("qrc:/Kestova/Playlists/PlaylistsScreen.qml"))},
        {QStringLiteral("PlaylistPage"), QUrl(QStringLiteral("qrc:/Kestova/Playlists/PlaylistPage.qml"))},
        {QStringLiteral("SettingsScreen"), QUrl(QStringLiteral("qrc:/Kestova/Settings/SettingsScreen.qml"))},
        {QStringLiteral("MissingScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/MissingScreen.qml"))},
        {QStringLiteral("DuplicatesScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/DuplicatesScreen.qml"))},
        {QStringLiteral("SearchScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/SearchScreen.qml"))},
        {QStringLiteral("HistoryScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/HistoryScreen.qml"))},
        {QStringLiteral("GroupsScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/GroupsScreen.qml"))},
        {QStringLiteral("GroupScreen"), QUrl(QStringLiteral("qrc:/Kestova/Library/GroupScreen.qml"))},
        {QStringLiteral("MonthRecapScreen"), QUrl(QStringLiteral("qrc:/Kestova/Home/MonthRecapScreen.qml"))},
        {QStringLiteral("MixScreen"), QUrl(QStringLiteral("qrc:/Kestova/Home/MixScreen.qml"))},
        {QStringLiteral("ListenHomeScreen"), QUrl(QStringLiteral("qrc:/Kestova/Home/ListenHomeScreen.qml"))},
        {QStringLiteral("OnlineScreen"), QUrl(QStringLiteral("qrc:/Kestova/Online/OnlineScreen.qml"))},
        {QStringLiteral("NowPlayingScreen"), QUrl(QStringLiteral("qrc:/Kestova/Playback/NowPlayingScreen.qml"))},
        {QStringLiteral("MobilePlayer"), QUrl(QStringLiteral("qrc:/Kestova/Playback/MobilePlayer.qml"))},
        {QStringLiteral("GetBatchScreen"), QUrl(QStringLiteral("qrc:/Kestova/Downloads/GetBatchScreen.qml"))},
        {QStringLiteral("GetHistoryScreen"), QUrl(QStringLiteral("qrc:/Kestova/Downloads/GetHistoryScreen.qml"))},
        {QStringLiteral("BrowserScreen"), QUrl(QStringLiteral("qrc:/Kestova/Browser/BrowserScreen.qml"))},
        {QStringLiteral("DownloadsScreen"), QUrl(QStringLiteral("qrc:/Kestova/Downloads/DownloadsScreen.qml"))},
        {QStringLiteral("TorrentsScreen"), QUrl(QStringLiteral("qrc:/Kestova/Torrents/TorrentsScreen.qml"))},
        {QStringLiteral("AlarmScreen"), QUrl(QStringLiteral("qrc:/Kestova/Alarm/AlarmScreen.qml"))},
        {QStringLiteral("AlarmRingingScreen"), QUrl(QStringLiteral("qrc:/Kestova/Alarm/AlarmRingingScreen.qml"))},
        {QStringLiteral("DjScreen"), QUrl(QStringLiteral("qrc:/Kestova/Dj/DjScreen.qml"))},
        {QStringLiteral("FocusScreen"), QUrl(QStringLiteral("qrc:/Kestova/Focus/FocusScreen.qml"))},
        {QStringLiteral("FocusProgramScreen"), QUrl(QStringLiteral("qrc:/Kestova/Focus/FocusProgramScreen.qml"))},
        {QStringLiteral("FocusPlayerScreen"), QUrl(QStringLiteral("qrc:/Kestova/Focus/FocusPlayerScreen.qml"))},
        {QStringLiteral("GetHomeScreen"), QUrl(QStringLiteral("qrc:/Kestova/Downloads/GetHomeScreen.qml"))},
        {QStringLiteral("GetAnalysisScreen"), QUrl(QStringLiteral("qrc:/Kestova/Downloads/GetAnalysisScreen.qml"))},
        {QStringLiteral("CinemaScreen"), QUrl(QStringLiteral("qrc:/Kestova/Cinema/CinemaScreen.qml"))},
        {QStringLiteral("SeriesScreen"), QUrl(QStringLiteral("qrc:/Kestova/Cinema/SeriesScreen.qml"))},
        {QStringLiteral("PersonalVideosScreen"), QUrl(QStringLiteral("qrc:/Kestova/Cinema/PersonalVideosScreen.qml"))},
        {QStringLiteral("ConvertScreen"), QUrl(QStringLiteral("qrc:/Kestova/Convert/ConvertScreen.qml"))},
        {QStringLiteral("RecorderScreen"), QUrl(QStringLiteral("qrc:/Kestova/Recorder/RecorderScreen.qml"))},
        {QStringLiteral("ScreenshotToolScreen"), QUrl(QStringLiteral("qrc:/Kestova/Capture/ScreenshotToolScreen.qml"))},
        {QStringLiteral("WatchScreen"), QUrl(QStringLiteral("qrc:/Kestova/Cinema/WatchScreen.qml"))},
    };
    return components;
}

// An unlisted name gives an empty QUrl, not a failure. That empty value is what dark() tests for.
QUrl component_of(const QString& screen) {
    const auto& components = screen_components();
    auto it = components.find(screen);
    return it == components.end() ? QUrl() : it->second;
}

// Looks the component up by r.screen, because name has already been moved into screen_route by
// then. Every route in appRoutes starts here, so no path sets its QML file by hand.
Route screen(QString path, QString name, std::vector<Param> query = {}, QVariantMap fixed = {}) {
    Route r = screen_route(std::move(path), std::move(name), std::move(query), std::move(fixed));
    r.component = component_of(r.screen);
    return r;
}

// The key is a constant, the same whatever the query holds: "/listen/search" has the key "search"
// for each value of q. Like the helpers below, it takes and returns the route by value so that
// calls can be nested around screen().
Route with_key(Route r, QString key) {
    r.pageKey = std::move(key);
    return r;
}

Route keyed_by_location(Route r) {
    r.keyedByLocation = true;
    return r;
}

// A dark player page hides the shell; a screen not built yet keeps it, so its placeholder page
// stays inside the frame with the sidebar and its back action.
Route dark(Route r) {
    // Reads the component, so this must wrap a route that screen() has already filled in; on a
    // bare route the flag would always come out false.
    r.darkPlayer = !r.component.isEmpty();
    return r;
}

// Makes a one-entry map, for example {kind: "album"}. Such fixed values let one screen serve
// several paths, as GroupsScreen does for albums and artists.
QVariantMap fixed(const char* key, QVariant value) { return QVariantMap{{QString::fromLatin1(key), std::move(value)}}; }

}  // namespace

QStringList mix_kind_names() { return {"moment", "discover", "mostPlayed"}; }
QStringList now_tab_names() { return {"lyrics", "queue", "sound"}; }
QStringList settings_section_names() {
    return {"general", "appearance", "playback", "capture", "library", "downloads",
            "extension", "shortcuts", "data",     "updates", "about"};
}

bool is_pending_screen(const QString& name) {
    const std::string utf8 = name.toStdString();
    return std::find(std::begin(kPendingScreens), std::end(kPendingScreens), utf8) != std::end(kPendingScreens);
}

// Collects the shell's screens first, then fills the outer table and puts the finished shell in as
// its last node. The outer table has three nodes on the desktop (alarm, player, shell) and five on
// the phone, where the focus player and the watch screen join them.
RouteTable appRoutes(bool desktopShell) {
    using P = Param;
    std::vector<RouteNode> shell;
    // Captures the shell vector by reference, so it must not be called once that vector has been
    // moved into the table at the end.
    auto add = [&shell](Route r) { shell.push_back(RouteNode::of(std::move(r))); };

    add(screen("/listen", "ListenHomeScreen"));
    add(screen("/listen/dj", "DjScreen"));
    add(screen("/listen/music/albums", "GroupsScreen", {}, fixed("kind", "album")));
    add(screen("/listen/music/artists", "GroupsScreen", {}, fixed("kind", "artist")));
    // The default has to be spelt as in mix_kind_names(), since nothing here ties the two
    // together; the tab of "/now" depends on now_tab_names() in the same way.
    add(screen("/listen/mix", "MixScreen", {P::enumeration("kind", mix_kind_names(), QStringLiteral("moment"))}));
    add(screen("/listen/music/albums/album", "GroupScreen", {P::text("name")}, fixed("kind", "album")));
    add(screen("/listen/music/artists/artist", "GroupScreen", {P::text("name")}, fixed("kind", "artist")));
    add(screen("/listen/music/tracks", "TracksScreen", {}, fixed("favoritesOnly", false)));
    add(dark(screen("/now", "NowPlayingScreen", {P::enumeration("tab", now_tab_names(), QStringLiteral("lyrics"))})));
    // The id has no default here, so a location without one can be told from a location with one,
    // whereas the playlist page below falls back to -1.
    add(with_key(screen("/listen/music/playlists", "PlaylistsScreen", {P::integer("id", std::nullopt)}), "playlists"));
    add(screen("/listen/music/playlists/playlist", "PlaylistPage", {P::integer("id", -1)}));
    // The same screen as "/listen/music/tracks", told apart only by favoritesOnly.
    add(screen("/listen/music/favorites", "TracksScreen", {}, fixed("favoritesOnly", true)));
    add(screen("/listen/history", "HistoryScreen"));
    add(screen("/listen/recap", "MonthRecapScreen"));
    add(screen("/listen/alarm", "AlarmScreen"));
    add(screen("/listen/library/missing", "MissingScreen"));
    add(screen("/listen/library/duplicates", "DuplicatesScreen"));
    add(screen("/welcome", "WelcomeScreen"));
    add(with_key(screen("/listen/search", "SearchScreen", {P::text("q")}), "search"));
    add(with_key(screen("/listen/online", "OnlineScreen", {P::text("q")}), "online"));
    add(screen("/listen/cinema", "CinemaScreen"));
    add(screen("/listen/cinema/series", "SeriesScreen", {P::text("name")}));
    // The phone gets this path from the outer table further down. The two conditions are
    // opposites, so the path is registered exactly once for either shell; the focus player below
    // follows the same pattern, and a change to one place needs its counterpart changed too.
    if (desktopShell) add(dark(screen("/listen/cinema/watch", "WatchScreen")));
    add(screen("/listen/cinema/personal", "PersonalVideosScreen"));
    add(screen("/listen/focus", "FocusScreen", {}, fixed("filter", "all")));
    add(screen("/listen/focus/books", "FocusScreen", {}, fixed("filter", "books")));
    add(screen("/listen/focus/program", "FocusProgramScreen", {P::text("name")}));
    if (desktopShell) add(screen("/listen/focus/player", "FocusPlayerScreen"));
    add(screen("/get", "GetHomeScreen"));
    // The tab is declared as free text, unlike the tab of "/now", so no list of allowed names
    // accompanies it.
    add(keyed_by_location(
        screen("/get/analysis", "GetAnalysisScreen", {P::text("url"), P::text("tab", QStringLiteral("video"))})));
    add(screen("/get/batch", "GetBatchScreen"));
    // These three have no counterpart in the outer table, so with the phone shell their paths do
    // not exist at all.
    if (desktopShell) {
        add(screen("/get/convert", "ConvertScreen"));
        add(screen("/get/recorder", "RecorderScreen"));
        add(screen("/get/screenshot", "ScreenshotToolScreen"));
    }
    add(keyed_by_location(screen("/get/downloads", "DownloadsScreen", {P::text("tab", QStringLiteral("active"))})));
    add(screen("/get/browser", "BrowserScreen"));
    add(screen("/get/torrents", "TorrentsScreen"));
    add(screen("/get/history", "GetHistoryScreen"));
    add(screen("/settings", "SettingsScreen"));
    // Shares its screen with "/settings". The section is part of the path and screen() takes only
    // query parameters, so it is set on the route afterwards: "/settings/playback" carries the
    // section "playback". The allowed values are those of settings_section_names(), with no
    // default.
    Route section = screen("/settings/:section", "SettingsScreen");
    section.pathParams = {P::enumeration("section", settings_section_names(), std::nullopt)};
    add(std::move(section));

    RouteTable table;
    // Stands outside the shell for both values of desktopShell, and differs from the shell's
    // screens in its page kind, which is set by hand before the route is moved into the table.
    Route alarm = screen("/alarm", "AlarmRingingScreen");
    alarm.page = PageKind::plain;
    table.push_back(RouteNode::of(std::move(alarm)));
    Route player = screen("/player", "MobilePlayer");
    player.page = PageKind::player;
    table.push_back(RouteNode::of(std::move(player)));
    // Only the watch screen goes through dark(), just as in the desktop branches above; keep the
    // two variants of each route alike when editing one.
    if (!desktopShell) {
        table.push_back(RouteNode::of(screen("/listen/focus/player", "FocusPlayerScreen")));
        table.push_back(RouteNode::of(dark(screen("/listen/cinema/watch", "WatchScreen"))));
    }
    // Moves the collected screens out, so this has to stay after the last add().
    table.push_back(RouteNode::shellOf(desktopShell ? QStringLiteral("DesktopShell") : QStringLiteral("MobileShell"),
                                       std::move(shell)));
    return table;
}

// The lambda captures nothing and takes the shell choice through ref.watch, which makes
// desktopShellProvider the table's only input.
const state::Provider<RouteTable> appRouteTableProvider =
    state::Provider<RouteTable>([](state::Ref ref) { return appRoutes(ref.watch(desktopShellProvider)); })
        .named("appRouteTable");

}  // namespace kestova::router
