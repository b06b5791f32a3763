/*
 * Keeps the stack of pages and publishes it to QML as a list of maps. Each navigation builds a new
 * stack from pages made by makePage and hands it to setPages, which stores it before telling
 * anyone. The stack never becomes empty, which current() relies on.
 */
#include "kestova/router/router.hpp"

#include <QtQml/QQmlEngine>

namespace kestova::router {

namespace {

// A page without a route still fills every key: it counts as an opaque screen with empty `fixed`,
// `screen` and `component`, and `found` is false.
QVariantMap page_map(const Page& page) {
    const Match& m = page.match;
    const Route* r = m.route;
    QVariantMap out;
    out.insert(QStringLiteral("location"), m.location);
    out.insert(QStringLiteral("path"), m.path);
    out.insert(QStringLiteral("matchedLocation"), m.matchedLocation);
    out.insert(QStringLiteral("params"), m.params);
    out.insert(QStringLiteral("fixed"), r ? r->fixed : QVariantMap());
    out.insert(QStringLiteral("shells"), m.shells);
    out.insert(QStringLiteral("pageKey"), page.pageKey);
    out.insert(QStringLiteral("screenKey"), page.screenKey);
    out.insert(QStringLiteral("screen"), r ? r->screen : QString());
    out.insert(QStringLiteral("component"), r ? r->component.toString() : QString());
    const PageKind kind = r ? r->page : PageKind::screen;
    out.insert(QStringLiteral("kind"), page_kind_name(kind));
    out.insert(QStringLiteral("opaque"), kind != PageKind::player);
    out.insert(QStringLiteral("darkPlayer"), r ? r->darkPlayer : false);
    out.insert(QStringLiteral("found"), r != nullptr);
    out.insert(QStringLiteral("error"), m.error);
    return out;
}

}  // namespace

Router::Router(RouteTable table, const QString& initialLocation, QObject* parent)
    : QObject(parent), table_(std::move(table)) {
    // The matches in the pages point into table_, so it has to be in place before the first page
    // is made and must not change afterwards.
    pages_.push_back(makePage(initialLocation, false));
}

Page Router::makePage(const QString& location, bool pushed) {
    Page page;
    page.match = match(table_, location);
    const Route* r = page.match.route;
    // The query is not part of the key, so going from "/b?x=1" to "/b?x=2" keeps the key "/b".
    page.pageKey = r && !r->pageKey.isEmpty() ? r->pageKey : page.match.matchedLocation;
    // The counter only grows, even after a pop, so a suffix is not reused: pushing "/a", popping
    // it and pushing it again gives "/a-p1" and then "/a-p2".
    if (pushed) page.pageKey += QStringLiteral("-p%1").arg(++pushes_);
    page.screenKey = r && r->keyedByLocation ? page.match.location : page.pageKey;
    return page;
}

void Router::setPages(std::vector<Page> pages) {
    // Stored before the signals, so a slot that reads the router sees the new stack.
    pages_ = std::move(pages);
    emit pagesChanged();
    emit locationChanged();
}

void Router::go(const QString& location) {
    std::vector<Page> next;
    next.push_back(makePage(location, false));
    setPages(std::move(next));
}

void Router::push(const QString& location) {
    std::vector<Page> next = pages_;
    next.push_back(makePage(location, true));
    setPages(std::move(next));
}

bool Router::pop() {
    if (!canPop()) return false;
    std::vector<Page> next = pages_;
    next.pop_back();
    setPages(std::move(next));
    return true;
}

void Router::replace(const QString& location) {
    std::vector<Page> next = pages_;
    Page page = makePage(location, false);
    // Replacing a page with key "/a-p1" by "/b" leaves the key "/a-p1", whatever fixed key the new
    // route has.
    page.pageKey = next.back().pageKey;  // the replaced page's place and key
    const Route* r = page.match.route;
    // Derived again because makePage based the screen key on the page key that was just
    // overwritten.
    page.screenKey = r && r->keyedByLocation ? page.match.location : page.pageKey;
    next.back() = std::move(page);
    setPages(std::move(next));
}

QVariantList Router::pagesForQml() const {
    QVariantList out;
    for (const Page& p : pages_) out.push_back(page_map(p));
    return out;
}

const state::Provider<std::shared_ptr<Router>> routerProvider =
    state::Provider<std::shared_ptr<Router>>([](state::Ref ref) {
        const QString initial = ref.watch(initialRouteProvider);
        std::shared_ptr<Router> router(new Router(ref.watch(routeTableProvider), initial),
                                       [](Router* r) { r->deleteLater(); });
        // Keeps the QML engine's garbage collector from deleting an object that the shared pointer
        // owns.
        QQmlEngine::setObjectOwnership(router.get(), QQmlEngine::CppOwnership);
        return router;
    }).named("router");

}  // namespace kestova::router
