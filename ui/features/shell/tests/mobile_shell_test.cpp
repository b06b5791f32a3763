// The phone frame: its rules as tables, then the frame in a real (offscreen) scene with the
// desktop-shell flag forced off, against the real queue and a scripted media engine.
#include "kestova/router/router.hpp"
#include "kestova/shell/mobile_shell.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/playback_state.hpp"
#include "scripted_engine.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "shell_test_support.hpp"

// Checks the phone frame on two levels. The first tests call plain functions for frame kind, tabs,
// measures, gestures and open targets, with inputs and expected answers side by side and no scene.
// The later ones build a PhoneScene, where a state container supplies routes, router and a
// scripted media engine, and the QML shell takes its path and location from that router. Clicks,
// router calls and model calls go in; the answers are read back from the router, the queue
// provider and item properties. Short waits run the event loop in between, because bindings and
// animations settle only there.
Q_IMPORT_QML_PLUGIN(Kestova_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::shell;
using namespace kestova::playback::testing;

namespace {

using kestova::shell::testing::wait_ms;
// waitFor runs an event loop until the coroutine has ended, so the lines after a call can rely on
// its effect.
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// Looks the tab up by route in the shell's own list, so the cases test the real entries and not
// copies. The reference points into what mobile_tabs() returns and must not outlive it.
const MobileTab& tab(const char* route) {
    for (const MobileTab& t : mobile_tabs())
        if (QLatin1String(t.route) == QLatin1String(route)) return t;
    // A route that is not in the list ends the test with an exception, which GoogleTest reports as
    // a failure.
    throw std::logic_error("no such tab");
}

}  // namespace

// A prefix counts only up to a whole path segment: "/get/browser/tab" is still the browser, but
// "/listen/djx" is not the DJ screen and keeps the tabs.
TEST(MobileShellRules, FrameByLocation) {
    struct Case {
        const char* path;
        MobileFrameKind kind;
    };
    for (const Case& c : {Case{"/listen/dj", MobileFrameKind::bare}, Case{"/get/browser", MobileFrameKind::browser},
                          Case{"/get/browser/tab", MobileFrameKind::browser}, Case{"/get", MobileFrameKind::tabbed},
                          Case{"/listen", MobileFrameKind::tabbed}, Case{"/listen/djx", MobileFrameKind::tabbed}})
        EXPECT_EQ(mobile_frame_of(QString::fromLatin1(c.path)), c.kind) << c.path;
}

// Being active and having a tap action are separate answers. On "/listen/music/albums" the
// "/listen" tab is active and still leads to its root; only on exactly "/listen" is there nothing
// to do. The "/listen" tab also does not claim every page below it: cinema has its own tab, and
// history leaves it inactive.
TEST(MobileShellRules, TabsActiveAndTheirTaps) {
    struct Case {
        const char* tab;
        const char* path;
        bool active;
        const char* target;  // nullptr: no tap action
    };
    for (const Case& c : {
             Case{"/listen", "/listen", true, nullptr},
             Case{"/listen", "/listen/music/albums", true, "/listen"},
             Case{"/listen", "/listen/cinema", false, "/listen"},
             Case{"/listen", "/listen/history", false, "/listen"},
             Case{"/listen/cinema", "/listen/cinema", true, nullptr},
             Case{"/listen/cinema", "/listen/cinema/series", true, "/listen/cinema"},
             Case{"/listen/focus", "/listen/focus/books", true, "/listen/focus"},
             Case{"/get", "/get/downloads", true, "/get"},
             Case{"/get", "/get", true, nullptr},
             Case{"/get", "/listen", false, "/get"},
         }) {
        const MobileTab& t = tab(c.tab);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(tab_active(t, path), c.active) << c.tab << " on " << c.path;
        const std::optional<QString> target = tab_tap_target(t, path);
        // The two cases need separate checks: a QString made from a null pointer is a null string,
        // but wrapped in an optional it still counts as a value and would not equal nullopt.
        if (c.target) {
            EXPECT_EQ(target, std::optional<QString>(QString::fromLatin1(c.target))) << c.tab << " on " << c.path;
        } else {
            EXPECT_EQ(target, std::nullopt) << c.tab << " on " << c.path;
        }
    }
}

// The inset raises the bar (72 + 24 = 96), and the player adds 80 to the screen's bottom (96 + 80
// = 176). Shown, the player sits 1 px into the bar (95); hidden, 80 px below the bar's top (16, or
// -8 without an inset). The toast's distance ignores the inset: 160 with the player, 80 without.
TEST(MobileShellRules, MeasuresWithAndWithoutTheMiniPlayer) {
    struct Case {
        double inset;
        bool mini;
        double bar, screen, miniBottom, toast;
    };
    for (const Case& c : {Case{0, true, 72, 152, 71, 160}, Case{0, false, 72, 72, -8, 80},
                          Case{24, true, 96, 176, 95, 160}, Case{24, false, 96, 96, 16, 80}}) {
        const MobileLayout l = mobile_layout(c.inset, c.mini);
        EXPECT_DOUBLE_EQ(l.bar, c.bar) << c.inset << c.mini;
        EXPECT_DOUBLE_EQ(l.screenBottom, c.screen) << c.inset << c.mini;
        EXPECT_DOUBLE_EQ(l.miniBottom, c.miniBottom) << c.inset << c.mini;
        EXPECT_DOUBLE_EQ(l.toastBottom, c.toast) << c.inset << c.mini;
        // Hidden, the player's top edge sits 1 px below the bar's top: 79 px lower than shown.
        EXPECT_DOUBLE_EQ(mobile_layout(c.inset, true).miniBottom - mobile_layout(c.inset, false).miniBottom, 79);
    }
}

// Negative offsets and speeds point left and mean next. Either limit is enough on its own, 80 px
// of distance or a speed of 700, and both are exclusive. Distance is judged first, which settles
// the case where the two disagree.
TEST(MobileShellRules, SwipeAndFlingThresholds) {
    struct Case {
        double offset, velocity;
        MiniSwipe swipe;
    };
    for (const Case& c : {
             Case{-100, 0, MiniSwipe::next},       // slow, far enough
             Case{-80, 0, MiniSwipe::none},        // exactly at the distance: not beyond it
             Case{-80.5, 0, MiniSwipe::next},
             Case{50, 800, MiniSwipe::previous},   // short but flung
             Case{50, 700, MiniSwipe::none},       // exactly at the speed
             Case{50, 0, MiniSwipe::none},         // short and slow: springs back
             Case{-30, -701, MiniSwipe::next},
             Case{81, 0, MiniSwipe::previous},
             Case{-100, 900, MiniSwipe::next},     // far left wins over a rightward fling
             Case{0, 0, MiniSwipe::none},
         })
        EXPECT_EQ(mini_swipe(c.offset, c.velocity), c.swipe) << c.offset << " at " << c.velocity;

    // Upward is negative here, and the limit of 300 is exclusive as well.
    EXPECT_TRUE(mini_fling_opens(-301));
    EXPECT_FALSE(mini_fling_opens(-300));
    EXPECT_FALSE(mini_fling_opens(500));  // downward never opens
}

TEST(MobileShellRules, SpringConstantsAndOpenTargets) {
    EXPECT_DOUBLE_EQ(kMiniMotion.dragDivisor, 1200);
    EXPECT_EQ(kMiniMotion.springCurve, (std::array<double, 4>{0.34, 1.32, 0.64, 1.0}));
    EXPECT_EQ(kMiniMotion.slideMs, 240);
    EXPECT_EQ(kMiniMotion.reducedSlideMs, 120);
    EXPECT_EQ(kMiniMotion.fadeMs, 160);
    // The shift is drag / dragDivisor * width: 120 / 1200 * 400 = 40. The sign of the drag is
    // kept.
    EXPECT_DOUBLE_EQ(mini_drag_shift(120, 400), 40);  // a tenth of the width for 120 px
    EXPECT_DOUBLE_EQ(mini_drag_shift(-60, 400), -20);

    // The second flag leads to the cinema page and the third to the focus player. With both off
    // the answer is "/player", whatever the first flag says.
    EXPECT_EQ(mini_open_target(true, true, false), "/listen/cinema/watch");
    EXPECT_EQ(mini_open_target(true, false, false), "/player");
    EXPECT_EQ(mini_open_target(false, false, false), "/player");
    EXPECT_EQ(mini_open_target(true, false, true), "/listen/focus/player");
}

namespace {

// The phone screens these tests move between: the player page above the phone shell.
router::RouteTable phone_routes() {
    using router::RouteNode;
    router::Route player = router::screen_route("/player", "MobilePlayer");
    player.page = router::PageKind::player;
    std::vector<RouteNode> screens;
    for (const char* path : {"/listen", "/listen/music/albums", "/listen/cinema", "/listen/focus", "/get",
                             "/get/browser", "/get/downloads"})
        screens.push_back(RouteNode::of(router::screen_route(QString::fromUtf8(path), QStringLiteral("Screen"))));
    std::vector<RouteNode> table;
    // The player stands beside the shell node, not inside it, so a match on "/player" carries no
    // shell names. The tap test below relies on this.
    table.push_back(RouteNode::of(std::move(player)));
    table.push_back(RouteNode::shellOf(QStringLiteral("MobileShell"), std::move(screens)));
    return table;
}

// The phone frame as the app builds it with the flag off: the router comes from the container.
struct PhoneScene {
    // Kept here as well as in the container, so that the scene holds the same engine that the
    // providers hand out. It must be declared before the container, whose initializer uses it.
    std::shared_ptr<ScriptedEngine> media = std::make_shared<ScriptedEngine>();
    state::Container container{{
        state::overrideWithValue(router::desktopShellProvider, false),
        state::overrideWithValue(router::routeTableProvider, phone_routes()),
        state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/listen/music/albums")),
        state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>(media)),
    }};
    // Members are initialized in order of declaration, so the overrides above are in place when
    // the router is first read.
    std::shared_ptr<router::Router> router = container.read(router::routerProvider);
    QQuickView view;
    QQuickItem* root = nullptr;
    // Stays null when the scene could not be built; each test asserts it before doing anything
    // else.
    QQuickItem* shell = nullptr;

    PhoneScene() {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        container.attach(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(400, 800);
        QQmlComponent component(view.engine());
        // Path and location are bound to the router, with empty text while there is none, so a
        // plain router call in a test is enough to move the frame.
        component.setData(R"(
            import QtQuick
            import Kestova.Shell
            Item {
                property alias shell: shell
                property QtObject router
                MobileShell {
                    id: shell
                    anchors.fill: parent
                    router: parent.router
                    location: parent.router ? parent.router.path : ""
                    uri: parent.router ? parent.router.location : ""
                }
            })",
                          QUrl());
        // GoogleTest's ASSERT macros cannot be used in a constructor, because they return a value
        // expression. EXPECT reports the error and the early return leaves shell null.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        if (!component.isReady()) return;
        // The router is passed as an initial property so that it is already set when the bindings
        // are first evaluated.
        root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"router", QVariant::fromValue<QObject*>(router.get())}}));
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root) return;
        shell = root->property("shell").value<QQuickItem*>();
        view.setContent(QUrl(), &component, root);
        view.show();
        // Clicks are delivered to a window, so the scene is handed over only once the window is
        // exposed and has had 50 ms to lay itself out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        wait_ms(50);
    }
    // Searches depth first through the visual children, the item itself included, and gives the
    // first match or null.
    static QQuickItem* find_in(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find_in(child, name)) return found;
        return nullptr;
    }
    QQuickItem* find(const char* name) const { return find_in(shell, QString::fromLatin1(name)); }
    // Sends a real click through the window, so anything lying over the item would catch it. The
    // position is mapped first, since mouseClick expects window coordinates. A failed ASSERT
    // leaves only this function; the calling test goes on.
    void tap(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        wait_ms(30);
    }
};

}  // namespace

// One scene runs through all the steps, so their order matters: each tap starts where the last one
// ended, and the queue filled halfway changes the measures from there on.
TEST(MobileShell, TabsNavigateAndTheMiniPlayerOpensThePlayerAndBack) {
    PhoneScene s;
    ASSERT_TRUE(s.shell);
    ASSERT_EQ(s.router->current().shells, QStringList({"MobileShell"}));
    QQuickItem* content = s.find("shellContent");
    QQuickItem* mini = s.find("mobileMiniPlayer");
    ASSERT_TRUE(content && mini);
    EXPECT_DOUBLE_EQ(content->height(), 800 - 72);  // nothing queued: only the bar below the screen
    EXPECT_DOUBLE_EQ(mini->opacity(), 0);

    // Music is active on the albums page and returns to "/listen"; there it has no tap action.
    s.tap("tab:/listen");
    // The first tap leaves the albums page for the tab's root. The second finds no target and
    // changes nothing.
    EXPECT_EQ(s.router->location(), "/listen");
    s.tap("tab:/listen");
    EXPECT_EQ(s.router->location(), "/listen");
    s.tap("tab:/get");
    EXPECT_EQ(s.router->location(), "/get");
    EXPECT_FALSE(s.router->canPop());  // tabs replace, never stack

    // Something queued: the mini player shows and the screen ends above it.
    run(s.container.notifier(playback::queueProvider).playAll({entry("One"), entry("Two")}, 0, true));
    // Longer than the 240 ms slide and the 160 ms fade, so opacity and height are read at their
    // final values.
    wait_ms(400);
    EXPECT_DOUBLE_EQ(mini->opacity(), 1);
    // 152 is the 72 px bar plus 80 px for the player.
    EXPECT_DOUBLE_EQ(content->height(), 800 - 152);
    QQuickItem* title = s.find("miniTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "One");

    // A tap opens the player on top of the current page, outside the frame; back returns.
    s.tap("miniGesture");
    EXPECT_EQ(s.router->path(), "/player");
    EXPECT_TRUE(s.router->current().shells.isEmpty());
    // Opening the player also records the rectangle of the mini cover under its key.
    EXPECT_TRUE(s.container.read(playback::coverOriginProvider)->rectOf(QString::fromLatin1(kMiniCoverKey)));
    // Unlike a tab, the player was put on top of "/get", so there is something to pop.
    ASSERT_TRUE(s.router->pop());
    EXPECT_EQ(s.router->location(), "/get");

    // The browser hides bar and player; the DJ screen stands alone.
    s.router->go("/get/browser");
    wait_ms(30);
    // The bar and the player are hidden but still exist in the scene, so they can be found here.
    // The queue is still filled, yet the content takes the full 800 px.
    EXPECT_FALSE(s.find("mobileTabBar")->isVisible());
    EXPECT_FALSE(mini->isVisible());
    EXPECT_DOUBLE_EQ(content->height(), 800);
}

// Calls the model's swipeEnd directly with distance and speed, so the result does not hang on the
// timing of a simulated drag. The answer tells which swipe was recognised, the queue position
// whether it had an effect.
TEST(MobileShell, SwipesSkipOnlyWhereTheQueueAllows) {
    PhoneScene s;
    ASSERT_TRUE(s.shell);
    auto* model = s.shell->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    auto swipe = [&](double offset, double velocity) {
        QString answer;
        // The method is looked up by name and argument types at run time. If nothing matches, the
        // answer stays empty and the checks for "next" fail.
        QMetaObject::invokeMethod(model, "swipeEnd", Q_RETURN_ARG(QString, answer), Q_ARG(double, offset),
                                  Q_ARG(double, velocity));
        wait_ms(30);
        return answer;
    };
    auto position = [&] { return s.container.read(playback::queueProvider).position; };
    run(s.container.notifier(playback::queueProvider).playAll({entry("One"), entry("Two")}, 0, true));
    wait_ms(30);
    EXPECT_EQ(swipe(-50, 0), "");  // short and slow: nothing
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(swipe(-100, 0), "next");
    EXPECT_EQ(position(), 1);
    // The last entry with repeat off: the swipe is recognised but does not skip, and the next
    // button is inert.
    EXPECT_EQ(swipe(-100, 0), "next");
    EXPECT_EQ(position(), 1);
    EXPECT_FALSE(s.find("miniNext")->property("actionable").toBool());
    // 50 px alone would not be enough; the speed of 800 makes it a swipe.
    EXPECT_EQ(swipe(50, 800), "previous");
    EXPECT_EQ(position(), 0);
}

// The test has its own main because the scenes need a QGuiApplication that lives as long as the
// tests run. The platform must be chosen before it is constructed; a value already set in the
// environment is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
