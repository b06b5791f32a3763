// The guided tour: the card placement rule, the flag in the real core's settings store, and the
// overlay over the desktop shell in an offscreen scene (keys, the hole, clicks that stop).
#include "kestova/shell/tour.hpp"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_services.hpp"
#include "shell_test_support.hpp"
#include "support.hpp"

// Statically linked QML modules are registered only when something refers to their plugin class.
// These macros do that, so the imports in the scenes below can be resolved.
Q_IMPORT_QML_PLUGIN(Kestova_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

using namespace kestova;
using namespace kestova::shell;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;
using kestova::shell::testing::wait_ms;

TEST(TourCard, Placement) {
    // An empty spot stands for a step with nothing to mark, which is a different case from a spot
    // of zero width.
    struct Case {
        const char* what;
        std::optional<QRectF> spot;
        double w, h;
        QPointF want;
    };
    // The numbers follow from a card of 340 x 210, a hole 6 larger than the spot on each side, a
    // gap of 16 to the right or 12 above and below, and a window margin of 12. Centred: (1280 -
    // 340) / 2 = 470 and (800 - 210) / 2 = 295. Right of a hole ending at 306: 306 + 16 = 322,
    // with the hole's top at 294.
    const Case cases[] = {
        {"no spot: centred", std::nullopt, 1280, 800, {470, 295}},
        {"middle of a wide window: right of the hole, top-aligned", QRectF(100, 300, 200, 40), 1280, 800, {322, 294}},
        // hole 994..1206 x 34..76; right: 1222 + 340 >= 1268
        {"near the right edge: below, right edges aligned", QRectF(1000, 40, 200, 30), 1280, 800, {866, 88}},
        // hole bottom 756: 768 + 210 >= 788, so above: 694 - 12 - 210
        {"right edge, no room below: above", QRectF(1000, 700, 200, 50), 1280, 800, {866, 472}},
        // hole 0..12: exactly at the limit (28 + 340 = W - 12) is not "<", so below
        {"right side is exactly too narrow", QRectF(6, 300, 0, 40), 380, 800, {12, 358}},
        {"right side just fits", QRectF(6, 300, 0, 40), 380.5, 800, {28, 294}},
        // above would start at -128 and left at 1616: both clamped into the window
        {"clamped into the window", QRectF(-50, 100, 2000, 690), 1280, 800, {928, 12}},
    };
    for (const Case& c : cases) {
        // The empty spot goes through tour_hole as well, so the centred case is tested along the
        // same path as the others.
        const QPointF got = tour_card_origin(tour_hole(c.spot), c.w, c.h);
        EXPECT_DOUBLE_EQ(got.x(), c.want.x()) << c.what;
        EXPECT_DOUBLE_EQ(got.y(), c.want.y()) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Gives each test its own database in a temporary folder, while the core library is loaded once
// and shared by the whole process.
class RealStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The library instance outlives a single test, so a second test using this fixture must
        // find it ready and skip the initialisation.
        if (!ui::CorvaLib::instance().initialized()) {
            auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
            // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
            // a loaded core and an open database.
            ASSERT_FALSE(s.error) << s.error_text<std::exception>();
        }
        ASSERT_TRUE(dir.isValid());
        auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
        ASSERT_TRUE(open.value) << open.error_text<std::exception>();
        // The path is taken from the core's answer, not put together from the folder, so the test
        // does not depend on the file name.
        db = open.value->databasePath;
    }
    // A new container begins with fresh provider state but uses the same database, which is how
    // the tests imitate restarting the program. Passing false selects the phone layout.
    std::unique_ptr<state::Container> makeContainer(bool desktop = true) {
        std::vector<state::Override> o;
        o.push_back(state::overrideWithValue(app::databasePathProvider, db));
        o.push_back(state::overrideWithValue(router::desktopShellProvider, desktop));
        return std::make_unique<state::Container>(std::move(o));
    }
    // Reads through a store of its own instead of a container, so it sees what was written and not
    // a provider's state. A failed read gives JSON null, which does not equal true.
    QJsonValue stored() {
        ui::CorvaSettingsStore store(ui::CorvaLib::instance(), db);
        auto v = settle(store.read(QStringLiteral("tourDone")));
        return v.value ? *v.value : QJsonValue();
    }
    // The assertion leaves only this helper; a failed write is recorded, but the calling test
    // carries on.
    void store(const QJsonValue& value) {
        ui::CorvaSettingsStore s(ui::CorvaLib::instance(), db);
        ASSERT_FALSE(settle(s.write(QStringLiteral("tourDone"), value)).error);
    }
    QTemporaryDir dir;
    std::string db;
};

}  // namespace

TEST_F(RealStore, FinishedTourIsRememberedAndNotShownAgain) {
    // Never run: the welcome screen's completion starts it at step 0.
    auto c = makeContainer();
    ASSERT_FALSE(settle(c->notifier(tourProvider).startIfNew()).error);
    EXPECT_EQ(c->read(tourProvider).step, std::optional<int>(0));
    // Right arrow on the last step finishes; the flag is written.
    auto& tour = c->notifier(tourProvider);
    // Steps run from 0 to 7, so seven calls reach the last one and the eighth, below, ends the
    // tour.
    for (int i = 0; i < 7; ++i) tour.next();
    EXPECT_EQ(c->read(tourProvider).step, std::optional<int>(7));
    EXPECT_EQ(c->read(router::routerProvider)->path(), "/listen");
    tour.next();
    EXPECT_EQ(c->read(tourProvider).step, std::nullopt);
    // Nothing here waits for next() to finish its write, so the flag may arrive after the step is
    // cleared. Reading it just once could fail by timing.
    ASSERT_TRUE(spin_until([&] { return stored() == QJsonValue(true); }));

    // A later run (a new container on the same database) does not start it again ...
    auto later = makeContainer();
    ASSERT_FALSE(settle(later->notifier(tourProvider).startIfNew()).error);
    EXPECT_EQ(later->read(tourProvider).step, std::nullopt);
    // ... but Settings' Start replays it regardless.
    later->notifier(tourProvider).start();
    EXPECT_EQ(later->read(tourProvider).step, std::optional<int>(0));

    // Only the JSON true counts as done; the phone layout never starts it.
    store(QJsonValue(false));
    auto again = makeContainer();
    ASSERT_FALSE(settle(again->notifier(tourProvider).startIfNew()).error);
    EXPECT_EQ(again->read(tourProvider).step, std::optional<int>(0));
    // Null is not true either, so the flag would not hold the tour back; only the phone layout can
    // explain the empty step below.
    store(QJsonValue());
    auto phone = makeContainer(false);
    ASSERT_FALSE(settle(phone->notifier(tourProvider).startIfNew()).error);
    EXPECT_EQ(phone->read(tourProvider).step, std::nullopt);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Stands in for the settings store. The map is shared between this object and the functions it
// hands out, so a test can look at or remove the flag while the container uses it.
struct MemoryStore {
    std::shared_ptr<QJsonObject> values = std::make_shared<QJsonObject>();
    TourStore store() const {
        // The functions capture this copy of the shared pointer rather than the struct, so the map
        // lives as long as either needs it.
        auto v = values;
        TourStore s;
        // The key is taken by value so that the coroutine owns it. A key that is absent reads as
        // an undefined value, not as an error.
        s.read = [v](QString key) -> QCoro::Task<QJsonValue> { co_return v->value(key); };
        // Never suspends, so the value is in the map as soon as the call returns and the overlay
        // tests can check the flag without polling.
        s.write = [v](QString key, QJsonValue value) -> QCoro::Task<void> {
            v->insert(key, value);
            co_return;
        };
        return s;
    }
};

// Members are built in the order declared, and it matters: the container's override calls
// memory.store(), and the router is then read from the container.
struct TourScene {
    QQuickView view;
    MemoryStore memory;
    state::Container container{{state::overrideWithValue(tourStoreProvider, memory.store())}};
    std::shared_ptr<router::Router> router = container.read(router::routerProvider);
    QQuickItem* root = nullptr;
    QQuickItem* shell = nullptr;

    TourScene() {
        expose_shell_providers();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Attached before the component is created, so the QML finds this container, with the
        // memory store, from its first bindings on.
        container.attach(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Wider than 1280, so the sidebar starts expanded and the first Ctrl+B turns the unset
        // flag into true.
        view.resize(1400, 900);
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Kestova.Shell
            TourHost {
                property alias shell: shell
                DesktopShell {
                    id: shell
                    anchors.fill: parent
                    location: "/listen"
                    uri: "/listen"
                }
            })",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.createWithInitialProperties({}));
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        // A constructor cannot use the fatal assertions. Returning early leaves the shell null,
        // which the overlay tests check before anything else.
        if (!root) return;
        shell = root->property("shell").value<QQuickItem*>();
        shell->setProperty("router", QVariant::fromValue<QObject*>(router.get()));
        // Carries the router's moves into the shell. It does not fire for the starting place, so
        // the QML above sets "/listen" itself. With the shell as context, the connection ends when
        // the shell is destroyed.
        QObject::connect(router.get(), &router::Router::locationChanged, shell, [this] {
            shell->setProperty("location", router->path());
            shell->setProperty("uri", router->location());
        });
        view.setContent(QUrl(), &component, root);
        view.show();
        // Input is sent to the window, so the tests wait until it is exposed before the first key
        // or click.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        wait_ms(50);
    }
    TourController& tour() { return container.notifier(tourProvider); }
    std::optional<int> step() { return container.read(tourProvider).step; }
    QQuickItem* overlay() const { return root->property("overlay").value<QQuickItem*>(); }
    // The wait lets the scene react and also runs deferred deletions, so an overlay closed by the
    // key is gone by the next check.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&view, k, mods);
        wait_ms(30);
    }
};

}  // namespace

TEST(TourOverlay, KeysMoveFinishAndNeverReachTheShell) {
    TourScene s;
    ASSERT_TRUE(s.shell);
    EXPECT_EQ(s.overlay(), nullptr);
    s.tour().start();
    wait_ms(50);
    ASSERT_NE(s.overlay(), nullptr);
    EXPECT_EQ(s.router->path(), "/listen");  // step 0 stays where it is

    s.key(Qt::Key_Left);  // nothing before step 0
    EXPECT_EQ(s.step(), std::optional<int>(0));
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.step(), std::optional<int>(1));
    EXPECT_EQ(s.router->path(), "/get");
    s.key(Qt::Key_Return);
    EXPECT_EQ(s.step(), std::optional<int>(2));
    s.key(Qt::Key_Left);
    EXPECT_EQ(s.step(), std::optional<int>(1));

    // A shell shortcut (Ctrl+B toggles the sidebar) does nothing while the tour is shown.
    s.key(Qt::Key_B, Qt::ControlModifier);
    // Still unset, not merely false: the shortcut never got as far as the shell.
    EXPECT_EQ(s.container.read(sidebarCollapsedProvider), std::nullopt);

    s.key(Qt::Key_Escape);
    EXPECT_EQ(s.step(), std::nullopt);
    EXPECT_EQ(s.overlay(), nullptr);
    // Leaving with Escape counts as having done the tour, the same as reaching its end.
    EXPECT_EQ(s.memory.values->value("tourDone"), QJsonValue(true));
    s.key(Qt::Key_B, Qt::ControlModifier);  // the shortcut works again
    EXPECT_EQ(s.container.read(sidebarCollapsedProvider), std::optional<bool>(true));

    // Enter on the last step finishes too.
    s.memory.values->remove("tourDone");
    s.tour().start();
    for (int i = 0; i < 7; ++i) s.tour().next();
    wait_ms(50);
    // Key_Enter is the keypad key, which Qt reports separately from the Key_Return used above, so
    // both need handling.
    s.key(Qt::Key_Enter);
    EXPECT_EQ(s.step(), std::nullopt);
    EXPECT_EQ(s.memory.values->value("tourDone"), QJsonValue(true));
}

TEST(TourOverlay, HoleFollowsTheSpotAndClicksThroughItStop) {
    TourScene s;
    ASSERT_TRUE(s.shell);
    // Starts away from "/listen", so the path checked after the click shows that the tour itself
    // moved there.
    s.router->go("/listen/music/albums");
    wait_ms(50);
    s.tour().start();
    for (int i = 0; i < 7; ++i) s.tour().next();  // step 7: the sidebar's Settings entry
    auto* settings = qobject_cast<QQuickItem*>(TourTarget::registered(TourSpot::settings));
    ASSERT_NE(settings, nullptr);
    QObject* model = nullptr;
    // The overlay and its hole appear only after some frames, so both are polled; the pointer is
    // fetched anew each time because the overlay may not exist yet.
    ASSERT_TRUE(spin_until([&] {
        model = s.overlay() ? s.overlay()->property("model").value<QObject*>() : nullptr;
        return model && model->property("hasHole").toBool();
    }, std::chrono::seconds(5)));
    const QRectF spot(settings->mapToScene(QPointF(0, 0)), QSizeF(settings->width(), settings->height()));
    EXPECT_EQ(model->property("hole").toRectF(), spot.adjusted(-6, -6, 6, 6));
    // The card: right of the hole, top-aligned; the measurement stops after 21 frames.
    EXPECT_EQ(model->property("cardOrigin").toPointF(),
              tour_card_origin(spot.adjusted(-6, -6, 6, 6), s.view.width(), s.view.height()));
    ASSERT_TRUE(spin_until([&] { return model->property("measurements").toInt() == 21; }, std::chrono::seconds(5)));
    // Reaching 21 does not show that the count stops there; the extra wait gives further frames a
    // chance to raise it.
    wait_ms(100);
    EXPECT_EQ(model->property("measurements").toInt(), 21);

    // Clicking the marked entry through the hole does nothing; once the tour is over it works.
    const QPoint centre = spot.center().toPoint();
    QTest::mouseClick(&s.view, Qt::LeftButton, Qt::NoModifier, centre);
    wait_ms(50);
    EXPECT_EQ(s.router->path(), "/listen");
    EXPECT_EQ(s.step(), std::optional<int>(7));
    s.tour().finish();
    wait_ms(50);
    QTest::mouseClick(&s.view, Qt::LeftButton, Qt::NoModifier, centre);
    wait_ms(50);
    EXPECT_EQ(s.router->path(), "/settings");
}

TEST(TourTarget, LastActiveRegistrationWinsAndLeavingKeepsAnother) {
    QQuickView view;
    QQmlComponent component(view.engine());
    // The inactive item is declared last on purpose: if inactive ones were registered, it would be
    // a candidate to replace b. The view only supplies the engine, and its window never holds
    // these items.
    component.setData(R"(
        import QtQuick
        import Kestova.Shell
        Item {
            property alias a: a
            property alias b: b
            Item { id: a; objectName: "a"; TourTarget.spot: "search" }
            Item { id: b; objectName: "b"; TourTarget.spot: "search" }
            Item { objectName: "inactive"; TourTarget.spot: "search"; TourTarget.active: false }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* a = root->property("a").value<QQuickItem*>();
    auto* b = root->property("b").value<QQuickItem*>();
    EXPECT_EQ(TourTarget::registered(TourSpot::search), b);
    delete a;  // the earlier one leaves: the later registration stays
    EXPECT_EQ(TourTarget::registered(TourSpot::search), b);
    EXPECT_EQ(TourTarget::rectOf(TourSpot::search), std::nullopt);  // not in a window
    // Changing the spot moves the registration. Since a is already deleted and the third item is
    // inactive, nothing is left for "search".
    qmlAttachedPropertiesObject<TourTarget>(b)->setProperty("spot", "playbar");
    EXPECT_EQ(TourTarget::registered(TourSpot::search), nullptr);
    EXPECT_EQ(TourTarget::registered(TourSpot::playbar), b);
    qmlAttachedPropertiesObject<TourTarget>(b)->setProperty("active", false);
    EXPECT_EQ(TourTarget::registered(TourSpot::playbar), nullptr);
}

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set is kept, so the tests can also run on a visible screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Lives on the stack of main so that it exists before the first view and outlasts all the
    // tests.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
