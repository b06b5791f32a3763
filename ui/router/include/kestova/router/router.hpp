// The UI's router: a table of locations (paths with query parameters), nested shell routes that
// frame their pages, and a stack of pages with go, push, pop and replace.
//
// A location is a path and an optional query ("/get/analysis?url=...&tab=video"). match() maps a
// location to its route and the parameters the route reads: each query parameter has a kind (text,
// integer, enumeration) and a default used when it is missing or invalid (an integer that does not
// parse as a decimal integer, an enumeration value that names no member, compared case-sensitively);
// a path segment ":name" takes a path parameter with the same rules. Texts arrive decoded (percent
// escapes, "+" as space). A location that matches no route gives a match without a route and an
// error text; the host shows the standard "Page not found" page for it.
//
// The stack: go(location) replaces the whole stack with one page; push(location) lays a page on
// top; pop() removes the top page when there is one below it (canPop); replace(location) swaps the
// top page for the location's page, keeping the replaced page's key. Every change emits
// locationChanged and pagesChanged once, after the stack changed.
//
// Page keys decide when a change keeps a screen's state: a route's fixed key (for example "search")
// or else the matched location (the path with its path parameters filled in, without the query);
// a pushed page adds "-p<n>" so that two pushes of one location are two pages. A route marked
// keyedByLocation also keys its screen state by the whole location (screenKey), so another query
// builds a new screen.
//
// Shells: a shell route frames the pages of its routes (the desktop shell around every ordinary
// screen). Shells nest; Match::shells lists them from the outside in. Pages outside every shell
// ("/alarm", "/player") stack above the shell pages.
//
// The table comes from whoever owns the screens: the app hands its own at start (routeTableProvider),
// tests hand theirs. A route without a component shows a plain page with the route's path.
//
// QML: module Kestova.Router, type RouterHost { router: ...; reducedMotion: ... } shows the stack
// of pages (the top page and, below a page that is not opaque, the ones beneath), keeps a page's
// screen while its page key stays, plays the page kinds' entry and exit transitions, and wraps
// shell pages in the shell components given through RouterHost.shells. The Router object is visible to
// QML (go, push, pop, replace, canPop, location, path, pages). The module is a static
// plugin: link kv_routerplugin and write Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin) once.
//
// Threads: the router lives on the UI thread. Failures: navigation never throws; an unknown
// location becomes a "Page not found" page. match() and the location helpers are pure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/state/container.hpp"

namespace kestova::router {

// How a page enters and leaves, and whether the page below stays painted.
enum class PageKind {
    screen,  // every route inside the shell: fade and a short slide, 200 ms in / 120 ms out, opaque
    player,  // "/player": slides up from below, 380 ms in / 260 ms out, not opaque
    plain,   // "/alarm": no transition, opaque
};
QString page_kind_name(PageKind kind);  // "screen", "player", "plain"

// One query or path parameter and its default.
struct Param {
    enum class Kind { text, integer, enumeration };
    QString name;
    Kind kind = Kind::text;
    QStringList members;  // enumeration: the member names
    QVariant fallback;    // used when missing or invalid; an invalid QVariant means "none" (absent)

    static Param text(QString name, QString fallback = QString()) {
        return Param{std::move(name), Kind::text, {}, QVariant(fallback.isNull() ? QString("") : fallback)};
    }
    static Param integer(QString name, std::optional<qint64> fallback) {
        return Param{std::move(name), Kind::integer, {}, fallback ? QVariant(*fallback) : QVariant()};
    }
    static Param enumeration(QString name, QStringList members, std::optional<QString> fallback) {
        return Param{std::move(name), Kind::enumeration, std::move(members), fallback ? QVariant(*fallback) : QVariant()};
    }
};

// A route: a path that shows one screen on one kind of page.
struct Route {
    QString path;                 // absolute; segments ":name" take path parameters
    QString screen;               // the screen's name ("SearchScreen")
    QUrl component;               // the screen's QML file; empty while the screen is not built
    std::vector<Param> query;     // the query parameters it reads
    std::vector<Param> pathParams;// rules of its ":name" segments (missing rule: text without default)
    QVariantMap fixed;            // arguments fixed by the route (a group kind, a focus filter)
    PageKind page = PageKind::screen;
    QString pageKey;              // a fixed page key; empty: the matched location
    bool keyedByLocation = false; // the screen state is keyed by the whole location
    bool darkPlayer = false;      // the screen is shown with the dark player theme
};

// A node of the table: a route, or a shell framing the nodes below it.
struct RouteNode {
    std::optional<Route> route;
    QString shell;                // shell name when this node is a shell
    std::vector<RouteNode> children;

    static RouteNode of(Route r) { return RouteNode{std::move(r), {}, {}}; }
    static RouteNode shellOf(QString name, std::vector<RouteNode> nodes) {
        return RouteNode{std::nullopt, std::move(name), std::move(nodes)};
    }
};
using RouteTable = std::vector<RouteNode>;

// A screen route: `screen` at `path`, reading `query`, with `fixed` arguments; its component, page
// kind and keys stay for the table's owner to set.
inline Route screen_route(QString path, QString screen, std::vector<Param> query = {}, QVariantMap fixed = {}) {
    Route r;
    r.path = std::move(path);
    r.screen = std::move(screen);
    r.query = std::move(query);
    r.fixed = std::move(fixed);
    return r;
}

// The result of matching one location.
struct Match {
    const Route* route = nullptr; // nullptr: no route matched (see error)
    QString location;             // the location as given, normalised (see normalize_location)
    QString path;                 // its decoded path
    QString matchedLocation;      // the route path with path parameters filled in
    QVariantMap params;           // query and path parameters after defaults; "none" is absent
    QStringList shells;           // shells around the page, outside first
    QString error;                // why nothing matched
};

// Matches in table order, depth first; the first route whose path matches wins.
Match match(const RouteTable& table, const QString& location);

// "/a/b/?x=1#f" -> "/a/b?x=1": no fragment, no trailing slash (except the root), query kept.
QString normalize_location(const QString& location);
// A location from a path and query pairs, every value percent-encoded (UTF-8, space as %20).
QString build_location(const QString& path, const std::vector<std::pair<QString, QString>>& query = {});

// Every location that shows a page of the table, each once, in table order: a route's path with
// its parameters at their defaults, then once for each member of each enumeration query parameter
// it reads; a path with a ":name" segment once for each member of that enumeration (a route whose
// path takes a free value is left out). Whoever must see every screen (the route-visiting test)
// walks this list, so that a new route is visited without being named anywhere else.
QStringList visit_locations(const RouteTable& table);

// One page of the stack.
struct Page {
    Match match;
    QString pageKey;
    QString screenKey;  // the page key, or the whole location for keyedByLocation routes
};

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the router comes from routerProvider")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    Q_PROPERTY(QVariantList pages READ pagesForQml NOTIFY pagesChanged)

public:
    Router(RouteTable table, const QString& initialLocation, QObject* parent = nullptr);

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    // Removes the top page; false (and nothing changes) when it is the only one.
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void replace(const QString& location);

    bool canPop() const noexcept { return pages_.size() > 1; }
    QString location() const { return current().location; }
    QString path() const { return current().path; }
    const Match& current() const { return pages_.back().match; }
    const std::vector<Page>& pages() const noexcept { return pages_; }
    const RouteTable& table() const noexcept { return table_; }

    // Each page as a map: location, path, matchedLocation, params, fixed, shells, pageKey,
    // screenKey, screen, component (empty for a pending screen), kind, opaque, darkPlayer,
    // found, error.
    QVariantList pagesForQml() const;

signals:
    void locationChanged();
    void pagesChanged();

private:
    Page makePage(const QString& location, bool pushed);
    void setPages(std::vector<Page> pages);

    RouteTable table_;
    std::vector<Page> pages_;
    quint64 pushes_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The router's providers

// The table the app's router is built from. The app overrides it at start with its own table, as
// it registers its other services; tests override it with theirs. Left alone it is empty, and
// every location shows "Page not found".
inline const state::Provider<RouteTable> routeTableProvider =
    state::Provider<RouteTable>([](state::Ref) { return RouteTable{}; }).named("routeTable");
inline const state::Provider<QString> initialRouteProvider =
    state::Provider<QString>([](state::Ref) { return QStringLiteral("/listen"); }).named("initialRoute");
inline const state::Provider<bool> desktopShellProvider =
    state::Provider<bool>([](state::Ref) { return true; }).named("desktopShell");
// Start-up overrides it with true when the program was started with a file or a link.
inline const state::Provider<bool> launchedWithMediaProvider =
    state::Provider<bool>([](state::Ref) { return false; }).named("launchedWithMedia");
// The app's router, built once from the table and the initial route; lives as long as the container.
extern const state::Provider<std::shared_ptr<Router>> routerProvider;

}  // namespace kestova::router
