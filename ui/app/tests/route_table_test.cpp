/*
 * Checks the way from a location string to a page, without drawing a scene. match() looks a
 * location up in a route table and gives the route, the shells around it and the parsed
 * parameters. Router builds its stack of pages on such matches, and the last test reads a router
 * from a state container with different inputs overridden. Small hand-made tables pin down the
 * general rules, while the tables from appRoutes(), for desktop and phone, show that the app's own
 * routes keep them.
 */
#include "kestova/app/app_routes.hpp"

#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <functional>

#include "pending_routes.hpp"

using namespace kestova::router;
namespace state = kestova::state;

namespace {

// Prints each value with its type name, for example "id=42(qlonglong)", so a failure also shows a
// value of the wrong type. The keys come out sorted, as the map keeps them.
std::string dump(const QVariantMap& m) {
    std::string out;
    for (auto it = m.begin(); it != m.end(); ++it)
        out += it.key().toStdString() + "=" + it.value().toString().toStdString() + "(" + it.value().typeName() + ") ";
    return out;
}

TEST(RouteTable, ParametersTakeTheirDefaultsWhenMissingOrInvalid) {
    const RouteTable table = appRoutes(true);
    struct Case {
        const char* location;
        const char* screen;
        QVariantMap params;
    };
    // The rows fix the parsing rules. Enumeration values are case-sensitive, so "Discover" falls
    // back to "moment". Integers are decimal and must fit 64 bits: "0x10" and the twenty-digit
    // number both give the default -1. A parameter without a default is left out, which is why
    // "playlists?id=abc" gives an empty map. In a query "+" is a space and "%2B" a plus sign, and
    // the last of two equal keys wins. A trailing slash and a "#" fragment do not affect the
    // match.
    const Case cases[] = {
        {"/listen/mix?kind=Discover", "MixScreen", {{"kind", "moment"}}},
        {"/listen/mix?kind=discover", "MixScreen", {{"kind", "discover"}}},
        {"/listen/mix", "MixScreen", {{"kind", "moment"}}},
        {"/now", "NowPlayingScreen", {{"tab", "lyrics"}}},
        {"/now?tab=queue", "NowPlayingScreen", {{"tab", "queue"}}},
        {"/listen/music/playlists/playlist?id=abc", "PlaylistPage", {{"id", qint64(-1)}}},
        {"/listen/music/playlists/playlist?id=42", "PlaylistPage", {{"id", qint64(42)}}},
        {"/listen/music/playlists/playlist?id=0x10", "PlaylistPage", {{"id", qint64(-1)}}},
        {"/listen/music/playlists/playlist?id=99999999999999999999", "PlaylistPage", {{"id", qint64(-1)}}},
        {"/listen/music/playlists?id=abc", "PlaylistsScreen", {}},
        {"/listen/music/playlists?id=7", "PlaylistsScreen", {{"id", qint64(7)}}},
        {"/settings", "SettingsScreen", {}},
        {"/settings/nope", "SettingsScreen", {}},
        {"/settings/shortcuts", "SettingsScreen", {{"section", "shortcuts"}}},
        {"/get/analysis", "GetAnalysisScreen", {{"url", ""}, {"tab", "video"}}},
        {"/get/analysis?url=a+b%2Bc&tab=audio&url=last", "GetAnalysisScreen", {{"url", "last"}, {"tab", "audio"}}},
        {"/get/analysis?url=a+b%2Bc", "GetAnalysisScreen", {{"url", "a b+c"}, {"tab", "video"}}},
        {"/get/downloads", "DownloadsScreen", {{"tab", "active"}}},
        {"/listen/search/?q=caf%C3%A9#top", "SearchScreen", {{"q", QString::fromUtf8("café")}}},
        {"/listen/music/albums/album", "GroupScreen", {{"name", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const Match m = match(table, c.location);
        ASSERT_NE(m.route, nullptr) << m.error.toStdString();
        EXPECT_EQ(m.route->screen.toStdString(), c.screen);
        // The whole map is compared, so a parameter that should be absent fails the row as surely
        // as a wrong value does.
        EXPECT_EQ(m.params, c.params) << dump(m.params);
    }

    // Routes that share a screen tell it apart by fixed arguments.
    EXPECT_EQ(match(table, "/listen/focus/books").route->fixed.value("filter"), "books");
    EXPECT_EQ(match(table, "/listen/music/favorites").route->fixed.value("favoritesOnly"), true);
}

TEST(RouteTable, LinksSurviveTheTripThroughALocation) {
    const RouteTable table = appRoutes(true);
    // Each link holds characters that have a meaning in a location. Left unescaped, "&b=2" would
    // become a parameter of its own and "#t" would be cut off as a fragment. The "%20" in the
    // second link is literal text and must come back as three characters, not as a space.
    for (const QString& link : {QStringLiteral("https://example.org/v?a=1&b=2#t"), QStringLiteral("a b+c=d%20"),
                               QString::fromUtf8("https://例え.jp/ü?x=é")}) {
        const QString location = build_location("/get/analysis", {{"url", link}});
        const Match m = match(table, location);
        ASSERT_NE(m.route, nullptr);
        EXPECT_EQ(m.params.value("url").toString(), link) << location.toStdString();
        // The match keeps the location exactly as it was given, still escaped; only the parameters
        // are decoded.
        EXPECT_EQ(m.location, location);
    }
}

TEST(RouteTable, ShellsNestAndUnknownLocationsFindNothing) {
    RouteTable table;
    Route c{"/c", "C"};
    Route a{"/a", "A"};
    Route b{"/b/:id", "B"};
    // No default is given, so a value that is not an integer leaves the parameter out while the
    // route still matches.
    b.pathParams = {Param::integer("id", std::nullopt)};
    table.push_back(RouteNode::of(c));
    // The shells of a match are listed from the outside in. "/b/5" passes through both and yields
    // Outer, Inner; "/a" yields Outer alone; "/c" stands beside the shells and yields none.
    table.push_back(RouteNode::shellOf("Outer", {RouteNode::of(a), RouteNode::shellOf("Inner", {RouteNode::of(b)})}));

    const Match inner = match(table, "/b/5");
    ASSERT_NE(inner.route, nullptr);
    EXPECT_EQ(inner.shells, QStringList({"Outer", "Inner"}));
    EXPECT_EQ(inner.params.value("id"), QVariant(qint64(5)));
    EXPECT_EQ(inner.matchedLocation, "/b/5");
    EXPECT_EQ(match(table, "/a").shells, QStringList({"Outer"}));
    EXPECT_TRUE(match(table, "/c").shells.isEmpty());
    EXPECT_TRUE(match(table, "/b/x").params.isEmpty());  // an invalid path parameter is missing

    // A route matches the whole path and its case: "/a/extra" is not "/a", "/A" is not "/a", and
    // "/b" lacks the segment that "/b/:id" needs.
    for (const char* unknown : {"/zzz", "/a/extra", "/A", "/b"}) {
        SCOPED_TRACE(unknown);
        const Match m = match(table, unknown);
        EXPECT_EQ(m.route, nullptr);
        EXPECT_EQ(m.error.toStdString(), std::string("no route for ") + unknown);
    }

    // The app's table: the ringing alarm and the player lie outside the shell; the tool screens and
    // the players inside it exist only with the desktop shell.
    const RouteTable desktop = appRoutes(true);
    const RouteTable phone = appRoutes(false);
    EXPECT_TRUE(match(desktop, "/alarm").shells.isEmpty());
    EXPECT_EQ(match(desktop, "/alarm").route->page, PageKind::plain);
    EXPECT_EQ(match(desktop, "/player").route->page, PageKind::player);
    EXPECT_EQ(match(desktop, "/listen").shells, QStringList({"DesktopShell"}));
    // These paths are looked up in both tables, so a tool screen that slips into the phone table
    // fails as well as one lost from the desktop table.
    for (const char* path : {"/get/convert", "/get/recorder", "/get/screenshot"}) {
        EXPECT_NE(match(desktop, path).route, nullptr) << path;
        EXPECT_EQ(match(phone, path).route, nullptr) << path;
    }
    EXPECT_EQ(match(desktop, "/listen/cinema/watch").shells, QStringList({"DesktopShell"}));
    EXPECT_TRUE(match(phone, "/listen/cinema/watch").shells.isEmpty());
    // Built screens that play are dark player pages.
    EXPECT_TRUE(match(desktop, "/listen/cinema/watch").route->darkPlayer);
    EXPECT_TRUE(match(desktop, "/now").route->darkPlayer);
}

TEST(RouteTable, PendingScreensAreExactlyThoseWithoutAComponent) {
    for (bool desktop : {true, false}) {
        // The walk calls itself for nested shells, which a lambda held in an `auto` variable
        // cannot do by name; std::function gives it a name to capture by reference.
        std::function<void(const std::vector<RouteNode>&)> walk = [&](const std::vector<RouteNode>& nodes) {
            for (const RouteNode& n : nodes) {
                if (n.route) {
                    // Comparing the two booleans checks both directions. A route without a
                    // component must be on the pending list, and a screen that gains a component
                    // must be taken off it.
                    EXPECT_EQ(is_pending_screen(n.route->screen), n.route->component.isEmpty())
                        << n.route->path.toStdString();
                } else {
                    walk(n.children);
                }
            }
        };
        walk(appRoutes(desktop));
    }
}

// The visiting list reaches every route of a table (but one whose path takes a free value), each
// enumeration member once, and nothing that does not match a route.
TEST(RouteTable, VisitLocationsCoverEveryRouteAndEnumerationMember) {
    RouteTable table;
    Route plain{"/a", "A"};
    Route tabs{"/b", "B"};
    // Only the enumeration adds locations. "q" takes free text, so there is no set of values to go
    // through.
    tabs.query = {Param::enumeration("tab", {"one", "two"}, QStringLiteral("one")), Param::text("q")};
    Route section{"/c/:part", "C"};
    section.pathParams = {Param::enumeration("part", {"x", "y"}, std::nullopt)};
    Route free{"/d/:id", "D"};
    table.push_back(RouteNode::of(plain));
    table.push_back(RouteNode::shellOf("S", {RouteNode::of(tabs), RouteNode::of(section), RouteNode::of(free),
                                             RouteNode::of(plain)}));
    // "/b" appears bare and once for each tab, the default "one" included. A path enumeration has
    // no bare form, so "/c/:part" gives only "/c/x" and "/c/y". "/d/:id" is left out because its
    // value is free, and "/a" is listed once although two nodes carry it.
    EXPECT_EQ(visit_locations(table),
              QStringList({"/a", "/b", "/b?tab=one", "/b?tab=two", "/c/x", "/c/y"}));

    for (bool desktop : {true, false}) {
        const RouteTable app = appRoutes(desktop);
        const QStringList visits = visit_locations(app);
        // Coverage is counted by screen, not by route. A route with a free path value is never
        // visited itself, so its screen has to be reached through another route.
        QSet<QString> screens;
        for (const QString& location : visits) {
            const Match m = match(app, location);
            ASSERT_NE(m.route, nullptr) << location.toStdString();
            screens.insert(m.route->screen);
        }
        std::function<void(const std::vector<RouteNode>&)> walk = [&](const std::vector<RouteNode>& nodes) {
            for (const RouteNode& n : nodes) {
                if (n.route) EXPECT_TRUE(screens.contains(n.route->screen)) << n.route->screen.toStdString();
                else walk(n.children);
            }
        };
        walk(app);
        if (desktop) {
            // Samples of both kinds of expansion: path members such as a settings section, and
            // query members such as a tab.
            for (const char* l : {"/settings/downloads", "/settings/about", "/now?tab=queue", "/listen/mix?kind=discover"})
                EXPECT_TRUE(visits.contains(QString::fromLatin1(l))) << l;
        }
    }
}

TEST(Router, StackOperationsAndPageKeys) {
    Router r(appRoutes(true), "/listen");
    int changes = 0;
    QObject::connect(&r, &Router::locationChanged, [&] { ++changes; });

    EXPECT_FALSE(r.canPop());
    // The last page cannot be popped: pop() returns false and sends no signal, so the count stays
    // at 0.
    EXPECT_FALSE(r.pop());
    EXPECT_EQ(changes, 0);

    r.push("/player");
    r.push("/player");
    ASSERT_EQ(r.pages().size(), 3u);
    EXPECT_NE(r.pages()[1].pageKey, r.pages()[2].pageKey);  // two pushes, two pages
    EXPECT_TRUE(r.pop());
    EXPECT_TRUE(r.pop());
    EXPECT_EQ(r.location(), "/listen");
    // Two pushes and two pops make four signals. The second push counts although it leads to the
    // location already shown.
    EXPECT_EQ(changes, 4);

    struct Step {
        const char* location;
        bool samePage;    // the page key stays
        bool sameScreen;  // the screen state stays
    };
    // Each row is compared with the page left by the row before. A new search text keeps both page
    // and screen state. A new link to analyse keeps the page but gives the screen a new key. Two
    // settings sections differ in their path, so even the page changes.
    const Step steps[] = {
        {"/listen/search?q=a", false, false}, {"/listen/search?q=b", true, true},
        {"/get/analysis?url=1", false, false}, {"/get/analysis?url=2", true, false},
        {"/listen/mix?kind=moment", false, false}, {"/listen/mix?kind=discover", true, true},
        {"/settings/general", false, false}, {"/settings/about", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.location);
        // A copy, because go() replaces the stack that this page belongs to.
        const Page before = r.pages().back();
        r.go(s.location);
        ASSERT_EQ(r.pages().size(), 1u);
        EXPECT_EQ(r.location(), s.location);
        EXPECT_EQ(r.pages().back().pageKey == before.pageKey, s.samePage);
        EXPECT_EQ(r.pages().back().screenKey == before.screenKey, s.sameScreen);
    }
    // The key of a page reached by go() is its path, without any query.
    EXPECT_EQ(r.pages().back().pageKey, "/settings/about");

    // Replace swaps the top page in its place.
    r.push("/now");
    const QString pushedKey = r.pages().back().pageKey;
    r.replace("/listen/history");
    ASSERT_EQ(r.pages().size(), 2u);
    EXPECT_EQ(r.location(), "/listen/history");
    // The new page takes over the key of the one it replaces, and the page below is left as it
    // was.
    EXPECT_EQ(r.pages().back().pageKey, pushedKey);
    EXPECT_EQ(r.pages().front().match.location, "/settings/about");

    // go clears what was pushed; an unknown location is a page of its own.
    r.go("/nowhere?x=1");
    EXPECT_FALSE(r.canPop());
    EXPECT_EQ(r.current().route, nullptr);
    // path() drops the query: "/nowhere?x=1" gives "/nowhere".
    EXPECT_EQ(r.path(), "/nowhere");
}

TEST(RouterProvider, BuiltOnceFromItsInputs) {
    {
        state::Container alone;  // no table handed over: every location is a page of its own
        auto router = alone.read(routerProvider);
        EXPECT_EQ(router->location(), "/listen");
        EXPECT_EQ(router->current().route, nullptr);
    }
    // Puts the app's own table in place of the default one. Both containers below use this
    // override but share no state.
    const auto appTable = state::overrideWith(routeTableProvider, appRouteTableProvider);
    {
        state::Container c({appTable});
        auto router = c.read(routerProvider);
        EXPECT_EQ(router->location(), "/listen");
        EXPECT_EQ(router->current().shells, QStringList({"DesktopShell"}));
        // A second read must return the same router; with one router per reader, navigation in one
        // place would not show in another.
        EXPECT_EQ(c.read(routerProvider), router);
        EXPECT_FALSE(c.read(launchedWithMediaProvider));
    }
    // Both overrides are in place before the router is first read, because the router takes its
    // table and first location when it is built. "/get" then lies in the phone's shell.
    state::Container phone({appTable, state::overrideWithValue(desktopShellProvider, false),
                            state::overrideWithValue(initialRouteProvider, QStringLiteral("/get"))});
    auto router = phone.read(routerProvider);
    EXPECT_EQ(router->location(), "/get");
    EXPECT_EQ(router->current().shells, QStringList({"MobileShell"}));
}

}  // namespace
