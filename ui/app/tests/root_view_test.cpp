// The root view with the app's own routes in a real (offscreen) Qt Quick scene: the appearance
// record reaches the text styles, the list density, the motion setting and the page transitions,
// and the standard page of an unknown location speaks the interface language.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>

#include <memory>

#include "kestova/app/start_up.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/app/app_routes.hpp"
#include "kestova/router/router.hpp"

// The QML modules are linked in as static plugins. Each macro refers to one plugin by name, so the
// linker keeps it and the engine can find its types. Without the line for a module that
// KestovaApp.qml needs, the build still passes and the import fails only when the component is
// created.
Q_IMPORT_QML_PLUGIN(Kestova_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)  // the root view's file dialogs
Q_IMPORT_QML_PLUGIN(Kestova_UpdatesPlugin)  // the update monitor
Q_IMPORT_QML_PLUGIN(Kestova_CapturePlugin)  // the screenshot host
Q_IMPORT_QML_PLUGIN(Kestova_RecorderPlugin)  // the recorder host

using namespace kestova;

namespace {

// Depth-first search that tests the item itself before its children, so the first match in visual
// order wins. It follows childItems(), the visual tree, which also reaches items whose QObject
// parent is something else. `item` must not be null.
QQuickItem* find_named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_named(child, name)) return found;
    return nullptr;
}

// The body of the page whose key is `pageKey` (it carries the entry's slide).
QQuickItem* page_body(QQuickItem* root, const QString& pageKey) {
    // The search has two steps because several pages can carry a "pageBody". Finding the frame
    // first, "page:/missing/1" for the key "/missing/1", ties the result to that page. Null means
    // that the frame or its body is not there.
    QQuickItem* frame = find_named(root, "page:" + pageKey);
    return frame ? find_named(frame, "pageBody") : nullptr;
}

// Keeps the scene alive for at least `ms` milliseconds, so that timers, animations and bindings
// advance.
void run_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves deleteLater() requests alone when no event loop is running, so
        // they are delivered by hand. Otherwise items that were let go would stay around and could
        // still be found by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The member order matters: destruction runs backwards, so the scene goes first, then the engine,
// then the router that the scene points to. `root` is a plain view into `object` and owns nothing.
struct RootView {
    router::Router router{router::appRoutes(true), QStringLiteral("/listen")};
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    QQuickItem* root = nullptr;

    RootView() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestova/App/KestovaApp.qml")));
        // The router is handed over as an initial property, so it is set before the component
        // completes and its bindings can use it from the start. The caller owns the created
        // object, hence the unique_ptr.
        object.reset(component.createWithInitialProperties(
            {{"router", QVariant::fromValue(static_cast<QObject*>(&router))}}));
        // A constructor cannot use the ASSERT macros, which return from the function. A failed
        // load is therefore only recorded here, and each test checks `root` before going on.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(object.get());
        if (root) {
            // The slide is a share of the height, so the scene needs a real size before a page
            // offset can be measured.
            root->setSize({1280, 800});
            run_for(50);
        }
    }
};

TEST(RootView, AppearanceReachesTextMotionDensityAndPageTransitions) {
    struct Case {
        const char* name;
        app::AppearancePrefs prefs;
        double titleSize;
        int rowHeight;
        bool reduced;
    };
    app::AppearancePrefs big, compactStill, defaults;
    big.textScale = 1.3;
    compactStill.density = app::Density::compact;
    compactStill.reduceMotion = true;
    // Each row starts from a fresh record, so a row also shows that nothing of the one before
    // remains: the large title of 18 * 1.3 = 23.4 must be back at 18 in the compact row.
    const std::vector<Case> cases = {
        {"defaults", defaults, 18, 44, false},
        {"large text", big, 18 * 1.3, 44, false},
        {"compact, reduced motion", compactStill, 18, 40, true},
    };
    RootView view;
    ASSERT_NE(view.root, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        app::apply_appearance(c.prefs);
        EXPECT_DOUBLE_EQ(design::KvType::instance()->title().size, c.titleSize) << c.name;
        EXPECT_EQ(design::KvTheme::instance()->listRowHeight(), c.rowHeight) << c.name;
        EXPECT_EQ(design::KvMotion::instance()->album(), c.reduced ? 120 : 240) << c.name;

        // A new shell page slides in from 1 % of its height below unless motion is reduced.
        const QString location = QStringLiteral("/missing/%1").arg(++n);
        // The counter gives each round a location of its own, "/missing/1" and so on. A repeated
        // location would keep its page and start no new slide.
        view.router.go(location);
        run_for(20);
        QQuickItem* body = page_body(view.root, location);
        ASSERT_NE(body, nullptr) << c.name;
        if (c.reduced)
            EXPECT_EQ(body->y(), 0) << c.name;
        else
            EXPECT_GT(body->y(), 0) << c.name;
        // The first look, after 20 ms, falls early in the slide; this wait lets it finish, so the
        // body must now rest at 0.
        run_for(250);
        EXPECT_EQ(body->y(), 0) << c.name;

        QQuickItem* title = find_named(view.root, "notFoundTitle");
        ASSERT_NE(title, nullptr) << c.name;
        EXPECT_EQ(title->property("font").value<QFont>(), design::KvType::instance()->title().font) << c.name;
    }
    // The styles are process-wide singletons, so the defaults are put back for the tests that
    // follow.
    app::apply_appearance({});
}

TEST(RootView, PageNotFoundSpeaksTheInterfaceLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"en", "Page not found", "No screen has the location /nowhere?x=1."},
        {"fr", "Page introuvable", "Aucun écran ne correspond à l’adresse /nowhere?x=1."},
        {"mg", "Tsy hita ny pejy", "Tsy misy efijery mifanaraka amin'ny toerana /nowhere?x=1."},
    };
    RootView view;
    ASSERT_NE(view.root, nullptr);
    // The page is opened once, before the loop. The language then changes under the open page, so
    // its texts must follow without a new navigation.
    view.router.go(QStringLiteral("/nowhere?x=1"));
    run_for(250);
    for (const Case& c : cases) {
        app::AppearancePrefs prefs;
        prefs.language = QString::fromLatin1(c.language);
        app::apply_appearance(prefs);
        // Both items are looked up again in each round, so the test does not depend on them
        // surviving a change of language.
        QQuickItem* title = find_named(view.root, "notFoundTitle");
        QQuickItem* text = find_named(view.root, "notFoundText");
        ASSERT_TRUE(title && text) << c.language;
        EXPECT_EQ(title->property("text").toString(), QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text)) << c.language;
    }
    app::apply_appearance({});
}

}  // namespace

int main(int argc, char** argv) {
    // Also for the test listing at build time, which runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object reads the platform name in its constructor, so the variable has to be
    // set before this line.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
