// The frame in a real (offscreen) Qt Quick scene: the search field's navigation, the shell
// content surviving a change of frame, the automatic collapse, and the after-frame recording.
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_qml.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/shell/global_shortcuts.hpp"
#include "kestova/shell/keymap.hpp"
#include "scripted_engine.hpp"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "shell_test_support.hpp"

// Tests the desktop frame from its parts up to the whole. The search controller, the navigation
// history and the shortcut arithmetic run without QML; the other tests put DesktopShell into an
// offscreen window through ShellScene, with a container whose providers can be overridden. The
// shell's uri and location start as fixed text there, so a test that wants the frame to follow
// sets them itself or copies them on each locationChanged. Location and history are recorded only
// after a frame, so tests of them wait for the recorded signal or a short time. Keys go to the
// window's focus item, which makes the focus part of each keyboard test's setup.
Q_IMPORT_QML_PLUGIN(Kestova_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

using namespace kestova;
using namespace kestova::shell;

namespace {

using kestova::shell::testing::wait_ms;

// Walks the visual children depth first, so content is found under whichever parent it currently
// has. Null means that no such item exists, which some tests expect; a hidden item is still found.
QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

// The screens these tests move between, framed by the desktop shell as the app frames them.
router::RouteTable shell_routes() {
    using router::Param;
    using router::RouteNode;
    router::Route search = router::screen_route("/listen/search", "SearchScreen", {Param::text("q")});
    // The page key is fixed, so it is the same for every value of q.
    search.pageKey = QStringLiteral("search");
    std::vector<RouteNode> screens{
        RouteNode::of(router::screen_route("/listen", "ListenHomeScreen")),
        RouteNode::of(router::screen_route("/listen/music/albums", "GroupsScreen")),
        RouteNode::of(router::screen_route("/listen/music/tracks", "TracksScreen", {Param::text("sort")})),
        RouteNode::of(router::screen_route("/listen/history", "HistoryScreen")),
        RouteNode::of(router::screen_route("/listen/dj", "DjScreen")),
        RouteNode::of(router::screen_route("/listen/library/duplicates", "DuplicatesScreen")),
        RouteNode::of(router::screen_route("/now", "NowPlayingScreen", {Param::text("tab")})),
        RouteNode::of(router::screen_route("/settings/appearance", "SettingsScreen")),
        RouteNode::of(router::screen_route("/listen/cinema/series", "SeriesScreen", {Param::text("name")})),
        RouteNode::of(std::move(search)),
    };
    std::vector<RouteNode> table;
    table.push_back(RouteNode::shellOf(QStringLiteral("DesktopShell"), std::move(screens)));
    return table;
}

// The mini player's state as the playback module will publish it.
class TestMini : public state::Notifier<QVariantMap> {
public:
    // Starts in the normal size, so a scene comes up with the standard frame until a test calls
    // set(true).
    QVariantMap build(state::Ref) override { return {{"compact", false}}; }
    void set(bool compact) { setState({{"compact", compact}}); }
};
// The name given here is testMini, but QML reads the provider as "miniPlayer", the name under
// which ShellScene exposes it.
const state::NotifierProvider<TestMini> testMiniProvider = state::NotifierProvider<TestMini>().named("testMini");

// Plays the shell's part for a search field without any QML: each change of location is counted
// and its path passed back to the field, which needs it to know whether the search screen is
// showing. The connection captures this, so the object must stay where it was constructed.
struct Search {
    router::Router router{shell_routes(), "/listen/music/albums"};
    SearchFieldController field;
    int navigations = 0;
    Search() {
        field.setRouter(&router);
        // No signal has fired for the initial route, so the field is told of it by hand.
        field.setLocation(router.path());
        QObject::connect(&router, &router::Router::locationChanged, [this] {
            ++navigations;
            field.setLocation(router.path());
        });
    }
};

}  // namespace

// Each key starts the delay afresh, so three edits give one navigation. The waits place the delay
// between 120 and 260 ms after the last key, which is why 260 ms is used wherever a search is
// expected to have happened.
TEST(SearchField, DebounceReturnsAndEscapes) {
    Search s;
    s.field.edited("a");
    s.field.edited("ab");
    wait_ms(120);
    s.field.edited("abc");
    wait_ms(120);  // 240 ms after the first key, 120 after the last: nothing yet
    EXPECT_EQ(s.navigations, 0);
    wait_ms(150);
    EXPECT_EQ(s.router.location(), "/listen/search?q=abc");
    EXPECT_EQ(s.field.returnLocation(), "/listen/music/albums");

    // A chain of searches keeps where it started; deleting the text returns there.
    s.field.edited("abcd");
    wait_ms(260);
    EXPECT_EQ(s.router.location(), "/listen/search?q=abcd");
    s.field.edited("");
    wait_ms(260);
    EXPECT_EQ(s.router.location(), "/listen/music/albums");
    EXPECT_EQ(s.field.returnLocation(), "");  // forgotten on leaving the search screen

    // Typing again, then Escape: back, text cleared, focus released.
    QSignalSpy released(&s.field, &SearchFieldController::focusReleased);
    s.field.edited("x");
    wait_ms(260);
    ASSERT_EQ(s.router.path(), "/listen/search");
    // No wait follows: Escape navigates within the call and does not go through the typing delay.
    s.field.escape();
    EXPECT_EQ(s.router.location(), "/listen/music/albums");
    EXPECT_EQ(s.field.text(), "");
    EXPECT_EQ(released.count(), 1);
}

TEST(SearchField, EnterSpacesAndUnknownReturn) {
    Search s;
    // Enter right after typing navigates at once, and no second navigation follows.
    s.field.edited("moon");
    s.field.submit();
    EXPECT_EQ(s.router.location(), "/listen/search?q=moon");
    EXPECT_EQ(s.navigations, 1);
    // Outlasts the typing delay, so a timer still running after submit would show as a second
    // navigation.
    wait_ms(260);
    EXPECT_EQ(s.navigations, 1);

    // Spaces on the search screen go back; away from it they do nothing.
    s.field.edited("   ");
    // Text made only of spaces counts as empty when it is submitted, although typed spaces are
    // otherwise kept in the query.
    s.field.submit();
    EXPECT_EQ(s.router.location(), "/listen/music/albums");
    const int before = s.navigations;
    s.field.edited("  ");
    s.field.submit();
    // Covers the delayed search as well as the submit: neither may navigate for the two spaces.
    wait_ms(260);
    EXPECT_EQ(s.navigations, before);

    // The search screen opened some other way: Escape goes to "/listen".
    s.router.go("/listen/search?q=z");
    // The router opened the search screen without any typing, so the field has no page to return
    // to and uses its fallback.
    s.field.escape();
    EXPECT_EQ(s.router.location(), "/listen");

    // Typed text is kept as typed in the query (not trimmed).
    s.field.edited(" a b");
    s.field.submit();
    // The expected text is made by the router's own function, so the test does not depend on how
    // spaces are encoded.
    EXPECT_EQ(s.router.location(), router::build_location("/listen/search", {{"q", " a b"}}));
}

// back() and forward() move the index and name the entry to open; visit() reports the page that
// then appears. That visit must add nothing when it equals the current entry, otherwise each step
// back would cut off the way forward.
TEST(NavHistory, VisitsMovesAndTheLimit) {
    state::Container c;
    auto& h = c.notifier(navHistoryProvider);
    EXPECT_EQ(h.back(), std::nullopt);  // empty: nothing
    for (const char* l : {"A", "B", "C"}) h.visit(l);
    h.visit("C");  // the current one again: no entry
    EXPECT_EQ(h.back(), std::optional<QString>("B"));
    h.visit("B");  // reached through back: already in the list
    EXPECT_EQ(h.back(), std::optional<QString>("A"));
    h.visit("A");
    // The list was A, B, C with the index back at A. D replaces B and C, so the index is 1 and
    // there is nothing ahead.
    h.visit("D");  // drops the forward entries
    EXPECT_EQ(c.read(navHistoryProvider).entries, QStringList({"A", "D"}));
    EXPECT_EQ(c.read(navHistoryProvider).index, 1);
    EXPECT_EQ(h.forward(), std::nullopt);

    // 62 entries have been visited by the end. The oldest 12 (A, D and 0 to 9) fall out, which
    // leaves "10" to "59", and the index still points at the newest.
    for (int i = 0; i < 60; ++i) h.visit(QString::number(i));
    const NavHistory now = c.read(navHistoryProvider);
    EXPECT_EQ(now.entries.size(), kNavHistoryLimit);
    EXPECT_EQ(now.entries.front(), "10");
    EXPECT_EQ(now.index, kNavHistoryLimit - 1);
}

namespace {

// The shortcuts' store: nothing stored, writes kept in memory.
std::shared_ptr<KeymapStore> memory_keymap_store() {
    auto store = std::make_shared<KeymapStore>();
    // A null JSON value stands for having nothing stored.
    store->read = []() -> QCoro::Task<QJsonValue> { co_return QJsonValue(); };
    // The object is dropped when the coroutine ends, so a later read still answers null and no
    // test leaves shortcuts behind for another.
    store->write = [](QJsonObject) -> QCoro::Task<void> { co_return; };
    return store;
}

// DesktopShell in a window with a long list as its page. The router is declared before the
// container because the container's overrides hold its address. A test may pass overrides of its
// own, which take part from the first build on.
struct ShellScene {
    QQuickView view;
    router::Router router{shell_routes(), "/listen/music/albums"};
    state::Container container;
    QQuickItem* root = nullptr;
    QQuickItem* shell = nullptr;

    static std::vector<state::Override> overrides(router::Router* r, std::vector<state::Override> more) {
        // An aliasing shared_ptr with an empty owner: it carries the address but never deletes it,
        // since the router is a member of the scene.
        more.push_back(state::overrideWithValue(router::routerProvider, std::shared_ptr<router::Router>(std::shared_ptr<router::Router>(), r)));
        more.push_back(state::overrideWithValue(keymapStoreProvider, memory_keymap_store()));
        return more;
    }

    explicit ShellScene(QSize size, std::vector<state::Override> more = {})
        : container(overrides(&router, std::move(more))) {
        // Names are exposed before the component is created, so they are there when the QML first
        // asks for them.
        expose_shell_providers();
        state::exposeToQml(QStringLiteral("miniPlayer"), testMiniProvider);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        container.attach(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        QQmlComponent component(view.engine());
        // The list is placed inside shell.content, so it travels with the content when the frame
        // changes. Its 500 rows of 40 px make 20000 px, far more than the window, which leaves
        // room for a scroll position to keep. Location and uri are plain text, not bindings, so
        // setProperty replaces them freely.
        component.setData(R"(
            import QtQuick
            import Kestova.Shell
            Item {
                property alias shell: shell
                property alias list: list
                DesktopShell {
                    id: shell
                    anchors.fill: parent
                    location: "/listen/music/albums"
                    uri: "/listen/music/albums"
                    ListView {
                        id: list
                        parent: shell.content
                        anchors.fill: parent
                        model: 500
                        delegate: Text { text: "row " + index; height: 40; textFormat: Text.PlainText }
                    }
                }
            })",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.createWithInitialProperties({}));
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        // Leaves shell null, which the tests assert first; EXPECT is used because a constructor
        // cannot hold an ASSERT.
        if (!root) return;
        shell = root->property("shell").value<QQuickItem*>();
        shell->setProperty("router", QVariant::fromValue<QObject*>(&router));
        view.setContent(QUrl(), &component, root);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        wait_ms(50);
    }
    // The object that publishes the frame's kind and sends recorded once a location has been
    // noted.
    QObject* frame() const { return shell->property("frame").value<QObject*>(); }
    QQuickItem* find(const char* name) const { return find_item(shell, QString::fromLatin1(name)); }
};

}  // namespace

// The content item is given a new parent when the frame changes. The checks compare item pointers
// and the scroll position, because a rebuilt list would be another object starting at 0.
TEST(DesktopShell, ContentSurvivesAFrameChangeWithItsScrollPosition) {
    ShellScene scene({1400, 900});
    ASSERT_TRUE(scene.shell);
    auto* list = scene.root->property("list").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    QQuickItem* content = scene.find("shellContent");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->parentItem(), scene.find("screenSlot"));
    // 1200 px puts row 30 at the top.
    list->setProperty("contentY", 1200);
    wait_ms(20);

    scene.container.notifier(testMiniProvider).set(true);
    wait_ms(50);
    EXPECT_EQ(scene.frame()->property("kind").toString(), "compact");
    EXPECT_EQ(content->parentItem(), scene.find("compactStage"));
    // The window is 1400 px wide, yet the content gets 1280. Its layout therefore does not depend
    // on the window while it is out of sight.
    EXPECT_DOUBLE_EQ(content->width(), 1280);  // laid out on the fixed stage
    EXPECT_FALSE(content->isVisible());

    scene.container.notifier(testMiniProvider).set(false);
    wait_ms(50);
    EXPECT_EQ(scene.frame()->property("kind").toString(), "standard");
    EXPECT_EQ(content->parentItem(), scene.find("screenSlot"));
    EXPECT_EQ(scene.root->property("list").value<QQuickItem*>(), list);  // the same list
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 1200);

    // Full-screen video and the DJ screen also move, never rebuild, the content.
    scene.shell->setProperty("uri", "/listen/dj");
    wait_ms(20);
    EXPECT_EQ(scene.frame()->property("kind").toString(), "dj");
    scene.shell->setProperty("uri", "/listen/music/albums");
    wait_ms(20);
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 1200);
}

// Without a choice by the user the window's width decides, with 1280 already counted as wide: 64
// px at 1279, 232 px at 1280.
TEST(DesktopShell, SidebarCollapsesBelow1280AndFollowsTheFlag) {
    ShellScene scene({1279, 800});
    ASSERT_TRUE(scene.shell);
    QQuickItem* sidebar = scene.find("sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_DOUBLE_EQ(sidebar->width(), 64);
    scene.view.resize(1280, 800);
    wait_ms(30);
    EXPECT_DOUBLE_EQ(sidebar->width(), 232);
    QQuickItem* titleBar = scene.find("titleBar");
    ASSERT_NE(titleBar, nullptr);
    // The title bar has its own copy of the sidebar's width, so both have to change together.
    EXPECT_DOUBLE_EQ(titleBar->property("sidebarWidth").toDouble(), 232);

    // An explicit choice wins over the width rule: the window is still 1280 wide, but the sidebar
    // closes.
    scene.container.notifier(sidebarCollapsedProvider).set(true);
    wait_ms(30);
    EXPECT_DOUBLE_EQ(sidebar->width(), 64);
    // No value means no choice, so the window's width decides again.
    scene.container.notifier(sidebarCollapsedProvider).set(std::nullopt);
    wait_ms(30);
    EXPECT_DOUBLE_EQ(sidebar->width(), 232);

    // Settings: no sidebar, the placeholder playback bar, the search field.
    scene.shell->setProperty("uri", "/settings/appearance");
    wait_ms(30);
    // On the settings page the sidebar is only hidden. On "/welcome" the search field and the
    // placeholder bar are gone from the scene altogether, hence the null checks there.
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_NE(scene.find("playbackBarPlaceholder"), nullptr);
    EXPECT_NE(scene.find("searchField"), nullptr);
    scene.shell->setProperty("uri", "/welcome");
    wait_ms(30);
    EXPECT_EQ(scene.find("searchField"), nullptr);
    EXPECT_EQ(scene.find("playbackBarPlaceholder"), nullptr);
}

TEST(DesktopShell, RecordsLastLocationAndHistoryAfterTheFrame) {
    ShellScene scene({1400, 900});
    ASSERT_TRUE(scene.shell);
    auto& history = scene.container.notifier(navHistoryProvider);
    // The spy is set up before the uri changes, so the signal cannot be missed. The method is
    // named as text because the frame is known here only as a QObject. A failed ASSERT leaves just
    // the lambda.
    auto settle = [&](const char* uri) {
        QSignalSpy recorded(scene.frame(), SIGNAL(recorded(QString)));
        scene.shell->setProperty("uri", uri);
        ASSERT_TRUE(recorded.wait(1000)) << uri;
    };
    // The location the shell starts with is recorded too, without any navigation.
    wait_ms(100);
    EXPECT_EQ(scene.container.read(lastLocationProvider), "/listen/music/albums");
    settle("/now?tab=queue");
    // "/now" and the settings do not become the last location, but they do enter the history, as
    // the five entries at the end show.
    EXPECT_EQ(scene.container.read(lastLocationProvider), "/listen/music/albums");
    settle("/settings/appearance");
    EXPECT_EQ(scene.container.read(lastLocationProvider), "/listen/music/albums");
    settle("/listen/music/tracks?sort=added");
    EXPECT_EQ(scene.container.read(lastLocationProvider), "/listen/music/tracks?sort=added");
    settle("/listen/cinema/series?name=Harbour%20Lights%20%26%20Co");  // the page is found again by its query
    // The query is kept in its encoded form; decoded, the "&" in the name would read as the start
    // of another parameter.
    EXPECT_EQ(scene.container.read(lastLocationProvider), "/listen/cinema/series?name=Harbour%20Lights%20%26%20Co");
    const NavHistory h = history.state();
    EXPECT_EQ(h.entries, QStringList({"/listen/music/albums", "/now?tab=queue", "/settings/appearance",
                                      "/listen/music/tracks?sort=added", "/listen/cinema/series?name=Harbour%20Lights%20%26%20Co"}));
    EXPECT_EQ(h.index, 4);
}

// The same search as above, but through the real text field and key events, which also shows which
// changes of the text count as typing.
TEST(SearchFieldView, TypingNavigatesAProgrammaticClearDoesNot) {
    ShellScene scene({1400, 900});
    ASSERT_TRUE(scene.shell);
    auto* input = scene.find("searchInput");
    ASSERT_NE(input, nullptr);
    int navigations = 0;
    // Carries each navigation back into the shell: the full location with its query as uri, the
    // bare path as location.
    QObject::connect(&scene.router, &router::Router::locationChanged, [&] {
        ++navigations;
        scene.shell->setProperty("uri", scene.router.location());
        scene.shell->setProperty("location", scene.router.path());
    });
    input->forceActiveFocus();
    // Two keys within one delay, so a single search for "ab" follows.
    QTest::keyClick(&scene.view, Qt::Key_A);
    QTest::keyClick(&scene.view, Qt::Key_B);
    wait_ms(260);
    EXPECT_EQ(scene.router.location(), "/listen/search?q=ab");
    EXPECT_EQ(navigations, 1);

    // The search screen stays open with its old query, and the page to return to is still
    // remembered. Escape further down depends on that to reach the albums page.
    input->setProperty("text", "");  // the program clears it: no search, no return
    wait_ms(260);
    EXPECT_EQ(navigations, 1);

    QTest::keyClick(&scene.view, Qt::Key_C);
    QTest::keyClick(&scene.view, Qt::Key_Return);
    // Return searches at once, so no wait is needed before the check.
    EXPECT_EQ(scene.router.location(), "/listen/search?q=c");
    QTest::keyClick(&scene.view, Qt::Key_Escape);
    EXPECT_EQ(scene.router.location(), "/listen/music/albums");
    EXPECT_FALSE(input->hasActiveFocus());
    EXPECT_EQ(input->property("text").toString(), "");

    // Ctrl+K, wherever the focus is inside the frame, brings the focus back to the field.
    QTest::keyClick(&scene.view, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(input->hasActiveFocus());
}

TEST(SidebarView, BadgesAndNavigation) {
    ShellScene scene({1400, 900});
    ASSERT_TRUE(scene.shell);
    // Entries are found by "nav:" followed by their route.
    QQuickItem* albums = scene.find("nav:/listen/music/albums");
    ASSERT_NE(albums, nullptr);
    EXPECT_TRUE(albums->property("isActive").toBool());
    EXPECT_FALSE(albums->property("actionable").toBool());  // the current entry does nothing
    QQuickItem* tracks = scene.find("nav:/listen/music/tracks");
    ASSERT_NE(tracks, nullptr);
    // Calls the entry's action directly, so this tests the navigation and not the mouse handling.
    QMetaObject::invokeMethod(tracks, "activate");
    EXPECT_EQ(scene.router.location(), "/listen/music/tracks");
    // This scene does not copy the router's location into the shell, so its uri is still the
    // albums page when the space entry is checked.
    QQuickItem* listen = scene.find("space:/listen/music/tracks");
    ASSERT_NE(listen, nullptr);
    EXPECT_FALSE(listen->property("actionable").toBool());
}

namespace {

// What the sidebar's count providers answer in the next test; the health counts count their asks.
uint64_t g_tracks = 5;
int g_healthAsks = 0;
const state::FutureProvider<api::LibrarySummary> testStats =
    state::FutureProvider<api::LibrarySummary>([](state::Ref) -> QCoro::Task<api::LibrarySummary> {
        api::LibrarySummary s;
        s.audioCount = g_tracks;
        co_return s;
    });
const state::FutureProvider<std::optional<api::HealthCounts>> testHealth =
    state::FutureProvider<std::optional<api::HealthCounts>>([](state::Ref) -> QCoro::Task<std::optional<api::HealthCounts>> {
        // Counting the calls lets the test prove that the duplicate search has not started, which
        // a missing row alone would not show.
        ++g_healthAsks;
        api::HealthCounts c;
        c.duplicateSets = 3;
        co_return c;
    });

// Runs the event loop until `done` answers true, for at most 5 s.
template <class F>
bool spin_until(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) wait_ms(5);
    // Asks once more after the loop, so a condition that came true during the last wait still
    // counts.
    return done();
}

}  // namespace

// A new count changes the badge in the row that is there; the duplicate search behind the health
// counts waits for the first frame, and its entry then comes as a new row.
TEST(SidebarView, CountsUpdateTheirRowsAndTheHealthWaitsForTheFirstFrame) {
    // The globals outlive a single test, so they are set again before the scene first reads them.
    g_tracks = 5;
    g_healthAsks = 0;
    // The overrides go in with the constructor because the shell asks for its counts as soon as it
    // is built.
    ShellScene scene({1400, 900}, {state::overrideWith(libraryStatsProvider, testStats),
                                   state::overrideWith(healthCountsProvider, testHealth)});
    ASSERT_TRUE(scene.shell);
    // A QPointer turns null when its item is deleted. A row that was rebuilt instead of updated
    // then fails the checks and leaves no dangling pointer.
    QPointer<QQuickItem> tracks = scene.find("nav:/listen/music/tracks");
    ASSERT_NE(tracks, nullptr);
    ASSERT_TRUE(spin_until([&] { return tracks && tracks->property("badgeText").toString() == "5"; }));

    g_tracks = 1234;
    scene.container.invalidate(libraryStatsProvider);
    // The thousands are separated by a narrow no-break space, U+202F, which looks like an ordinary
    // space in a failure message.
    ASSERT_TRUE(spin_until([&] { return tracks && tracks->property("badgeText").toString() == "1\u202F234"; }))
        << (tracks ? tracks->property("badgeText").toString().toStdString() : "the row went");
    EXPECT_EQ(scene.find("nav:/listen/music/tracks"), tracks.data());

    // Gives a search that starts too early the time to show itself, before the first frame is
    // announced by hand.
    wait_ms(50);
    EXPECT_EQ(g_healthAsks, 0);
    EXPECT_EQ(scene.find("nav:/listen/library/duplicates"), nullptr);
    scene.container.notifier(firstFrameProvider).set();
    ASSERT_TRUE(spin_until([&] { return scene.find("nav:/listen/library/duplicates") != nullptr; }));
    EXPECT_EQ(scene.find("nav:/listen/library/duplicates")->property("badgeText").toString(), "3");
    // Exactly one call: the new row reads the same answer and does not start the search again.
    EXPECT_EQ(g_healthAsks, 1);
    EXPECT_TRUE(tracks);  // the rows that stayed were kept
}

TEST(DesktopShell, ShortcutsMoveThroughHistoryAndToggleTheSidebar) {
    ShellScene scene({1400, 900});
    ASSERT_TRUE(scene.shell);
    // The frame records what its uri says, so router moves have to be passed on for the history to
    // grow.
    QObject::connect(&scene.router, &router::Router::locationChanged, [&] {
        scene.shell->setProperty("uri", scene.router.location());
        scene.shell->setProperty("location", scene.router.path());
    });
    // Waits until each page is recorded. Two navigations in quick succession could otherwise reach
    // the recording as one, and a history entry would be missing.
    auto visit = [&](const char* location) {
        QSignalSpy recorded(scene.frame(), SIGNAL(recorded(QString)));
        scene.router.go(location);
        ASSERT_TRUE(recorded.wait(1000)) << location;
    };
    wait_ms(100);
    visit("/listen/music/tracks");
    visit("/listen/history");
    // The shell is given the focus so that the arrow keys do not go to a text field.
    scene.shell->forceActiveFocus();
    // The history holds albums, tracks and history with the index at 2. Each Alt+Left lowers it by
    // one until it stands at 0.
    QTest::keyClick(&scene.view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(scene.router.location(), "/listen/music/tracks");
    // Lets the frame record the page just reached; it equals the current entry, so the list must
    // stay as it is.
    wait_ms(100);
    QTest::keyClick(&scene.view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(scene.router.location(), "/listen/music/albums");
    wait_ms(100);
    QTest::keyClick(&scene.view, Qt::Key_Left, Qt::AltModifier);  // the oldest: nothing happens
    EXPECT_EQ(scene.router.location(), "/listen/music/albums");
    QTest::keyClick(&scene.view, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(scene.router.location(), "/listen/music/tracks");
    wait_ms(100);
    EXPECT_EQ(scene.container.read(navHistoryProvider).entries.size(), 3);  // moves add no entries
    QTest::keyClick(&scene.view, Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier);  // not a binding
    EXPECT_EQ(scene.router.location(), "/listen/music/tracks");

    QQuickItem* sidebar = scene.find("sidebar");
    ASSERT_NE(sidebar, nullptr);
    // The sidebar was open through the width rule, without a stored choice. The shortcut turns
    // what is showing into its opposite and stores that as true.
    QTest::keyClick(&scene.view, Qt::Key_B, Qt::ControlModifier);
    wait_ms(20);
    EXPECT_EQ(scene.container.read(sidebarCollapsedProvider), std::optional<bool>(true));
    EXPECT_DOUBLE_EQ(sidebar->width(), 64);
    QTest::keyClick(&scene.view, Qt::Key_B, Qt::ControlModifier);
    wait_ms(20);
    // The second press stores false and not an empty value, so the choice stays explicit and the
    // width rule does not come back.
    EXPECT_EQ(scene.container.read(sidebarCollapsedProvider), std::optional<bool>(false));
    EXPECT_DOUBLE_EQ(sidebar->width(), 232);
}

// A rate between two steps goes to the nearest step in the asked direction: 1.1 gives 1.25 upward
// and 1.0 downward. Beyond the ends, 2.0 and 0.5, there is no answer.
TEST(GlobalShortcuts, SpeedStepsAndSeekTargets) {
    struct Case {
        double rate;
        bool up;
        std::optional<double> next;
    } steps[] = {{1.1, true, 1.25}, {1.1, false, 1.0}, {0.8, false, 0.75}, {0.75, true, 0.8},
                 {2.0, true, std::nullopt}, {0.5, false, std::nullopt}, {1.0005, true, 1.25}};
    for (const Case& c : steps) EXPECT_EQ(speed_step(c.rate, c.up), c.next) << c.rate << (c.up ? " up" : " down");
    using std::chrono::seconds;
    // 4 - 10 would be -6 s and is held at 0; 175 + 10 is held at the length of 180. A length of 0
    // sets no upper limit, so 185 passes.
    EXPECT_EQ(seek_target(seconds(4), -seconds(10), seconds(180)), seconds(0));
    EXPECT_EQ(seek_target(seconds(175), seconds(10), seconds(180)), seconds(180));
    EXPECT_EQ(seek_target(seconds(175), seconds(10), seconds(0)), seconds(185));  // length not known yet
}

// A shell over a scripted engine that plays at 30 s of a 180 s track.
struct PlayingShell {
    std::shared_ptr<playback::testing::ScriptedEngine> engine = std::make_shared<playback::testing::ScriptedEngine>();
    ShellScene scene{{1400, 900}, {state::overrideWithValue(playback::mediaEngineProvider,
                                                            std::shared_ptr<playback::MediaEngine>(engine))}};
    // The state is set once the scene is up. The figures serve the tests below: 30 s plus a step
    // of 10 gives 40, and 0.5 is the volume that unmuting has to bring back.
    PlayingShell() {
        playback::PlaybackSnapshot at;
        at.status = playback::PlaybackStatus::playing;
        at.position = std::chrono::seconds(30);
        at.duration = std::chrono::seconds(180);
        at.volume = 0.5;
        engine->set(at);
    }
};

// Covers both sides of one rule: while the field has the focus, plain keys belong to the text and
// reach neither seeking nor volume; once the shell has it, the same keys act on playback.
TEST(DesktopShell, PlainKeysTypeIntoTheFieldModifiedOnesStillAct) {
    PlayingShell playing;
    auto& engine = playing.engine;
    auto& scene = playing.scene;
    ASSERT_TRUE(scene.shell);

    auto* input = scene.find("searchInput");
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    QTest::keyClick(&scene.view, Qt::Key_Right);
    QTest::keyClick(&scene.view, Qt::Key_Up);
    QTest::keyClick(&scene.view, Qt::Key_Space);
    EXPECT_TRUE(engine->seeks.empty());
    EXPECT_TRUE(engine->volumes.empty());
    // The space went into the text and did not act on playback, and the arrows left no characters.
    EXPECT_EQ(input->property("text").toString(), " ");
    QTest::keyClick(&scene.view, Qt::Key_B, Qt::ControlModifier);  // Ctrl still acts while typing
    EXPECT_EQ(scene.container.read(sidebarCollapsedProvider), std::optional<bool>(true));

    // A focus scope remembers its focused child. Without this line, giving the focus to a scope
    // around the field could hand it straight back.
    input->setFocus(false);
    scene.shell->forceActiveFocus();
    ASSERT_FALSE(input->hasActiveFocus());
    QTest::keyClick(&scene.view, Qt::Key_Right);
    ASSERT_EQ(engine->seeks.size(), 1u);
    // From 30 s, one step of 10 s forward.
    EXPECT_EQ(engine->seeks.back(), std::chrono::seconds(40));
    // A held key repeats seeking; a held M mutes only once.
    QKeyEvent repeatRight(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&scene.view, &repeatRight);
    EXPECT_EQ(engine->seeks.size(), 2u);
    QTest::keyClick(&scene.view, Qt::Key_M);
    QKeyEvent repeatM(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"), true);
    QCoreApplication::sendEvent(&scene.view, &repeatM);
    // One entry for two M events shows that the repeat was ignored; if it had toggled again, the
    // sound would be back.
    ASSERT_EQ(engine->volumes.size(), 1u);
    EXPECT_DOUBLE_EQ(engine->volumes.back(), 0.0);
    QTest::keyClick(&scene.view, Qt::Key_Down);  // already silent: stays at 0
    EXPECT_DOUBLE_EQ(engine->volumes.back(), 0.0);
    QTest::keyClick(&scene.view, Qt::Key_M);     // unmute restores what was muted
    // The Down key pressed while muted did not overwrite the remembered volume.
    EXPECT_DOUBLE_EQ(engine->volumes.back(), 0.5);
}

// A click outside the focused field (on the list) takes the focus from it: plain keys act again.
TEST(DesktopShell, AClickOutsideTheFieldGivesTheKeysBack) {
    PlayingShell playing;
    auto& engine = playing.engine;
    auto& scene = playing.scene;
    ASSERT_TRUE(scene.shell);

    auto* input = scene.find("searchInput");
    ASSERT_NE(input, nullptr);
    // The click must hit the field in window coordinates, so its centre is mapped first.
    const QPointF field = input->mapToScene(QPointF(input->width() / 2, input->height() / 2));
    QTest::mouseClick(&scene.view, Qt::LeftButton, Qt::NoModifier, field.toPoint());
    ASSERT_TRUE(input->hasActiveFocus());
    // A click outside takes the focus away, so this second one shows that a click on the field
    // itself is told apart from that.
    QTest::mouseClick(&scene.view, Qt::LeftButton, Qt::NoModifier, field.toPoint());  // inside: stays
    EXPECT_TRUE(input->hasActiveFocus());

    auto* list = scene.root->property("list").value<QQuickItem*>();
    const QPointF row = list->mapToScene(QPointF(200, 100));
    QTest::mouseClick(&scene.view, Qt::LeftButton, Qt::NoModifier, row.toPoint());
    EXPECT_FALSE(input->hasActiveFocus());
    // With the focus gone, the key seeks from 30 to 40 s and leaves the text empty.
    QTest::keyClick(&scene.view, Qt::Key_Right);
    EXPECT_EQ(input->property("text").toString(), QString());
    ASSERT_EQ(engine->seeks.size(), 1u);
    EXPECT_EQ(engine->seeks.back(), std::chrono::seconds(40));

    // In a dialog, a click beside its field leaves the keys with the dialog: Escape still closes it.
    QQmlComponent dialogComponent(scene.view.engine());
    // The scope notes Escape only while it or something inside it has the active focus, which
    // makes the property a probe for where the keys go.
    dialogComponent.setData(R"(
        import QtQuick
        FocusScope {
            objectName: "dialogScope"
            property bool escaped: false
            x: 300; y: 100; width: 400; height: 300
            Keys.onEscapePressed: escaped = true
            TextInput { objectName: "dialogField"; width: 200; height: 30; focus: true }
        })",
                            QUrl());
    // Created in the shell's own QML context. The caller owns an object made this way;
    // setParentItem below sets only the visual parent, so the test deletes it at the end.
    auto* dialog = qobject_cast<QQuickItem*>(dialogComponent.create(qmlContext(scene.shell)));
    ASSERT_NE(dialog, nullptr) << dialogComponent.errorString().toStdString();
    dialog->setParentItem(scene.shell->property("content").value<QQuickItem*>());
    QQuickItem* dialogField = find_item(dialog, QStringLiteral("dialogField"));
    QTest::mouseClick(&scene.view, Qt::LeftButton, Qt::NoModifier, dialogField->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(dialogField->hasActiveFocus());
    // The point (200, 200) lies inside the 400 × 300 dialog but below its field, which is 30 px
    // high.
    QTest::mouseClick(&scene.view, Qt::LeftButton, Qt::NoModifier, dialog->mapToScene(QPointF(200, 200)).toPoint());
    EXPECT_FALSE(dialogField->hasActiveFocus());
    QTest::keyClick(&scene.view, Qt::Key_Escape);
    EXPECT_TRUE(dialog->property("escaped").toBool());
    delete dialog;
}

// At the default 1280 × 800 every entry of the Listen space fits whole in the sidebar.
TEST(SidebarView, EveryListenEntryFitsAt1280By800) {
    // The size matters on both axes: 1280 is the narrowest width with the open sidebar, and 800
    // the height into which the entries have to fit.
    ShellScene scene({1280, 800});
    ASSERT_TRUE(scene.shell);
    scene.shell->setProperty("uri", "/listen");
    scene.shell->setProperty("location", "/listen");
    wait_ms(50);
    QQuickItem* list = scene.find("sidebarSections");
    ASSERT_NE(list, nullptr);
    // Three entries stand for the whole list.
    for (const char* route : {"nav:/listen", "nav:/listen/music/favorites", "nav:/listen/focus/books"}) {
        QQuickItem* entry = scene.find(route);
        ASSERT_NE(entry, nullptr) << route;
        // The box is taken in the coordinates of the visible list, so it includes any scrolling.
        // Top and bottom must lie between 0 and the list's height for the entry to be fully in
        // view.
        const QRectF box = entry->mapRectToItem(list, QRectF(0, 0, entry->width(), entry->height()));
        EXPECT_GE(box.top(), 0) << route;
        EXPECT_LE(box.bottom(), list->height()) << route;
    }
    // The sign for further entries must agree with the measurement and stay hidden.
    EXPECT_FALSE(scene.find("sidebarMoreBelow")->isVisible());
}

// The scenes need a QGuiApplication for as long as the tests run, so the test has its own main.
// The platform is set first, because the application reads it when it is constructed, and a value
// given from outside is left alone.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
