// The QML host over a two-route table: a pending screen, a built one, a shell around both.
#include "kestova/router/router.hpp"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>

#include <fstream>
#include <memory>

Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)

using namespace kestova::router;

namespace {

void find_items(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) find_items(child, name, out);
}

QQuickItem* find_one(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> found;
    find_items(root, name, found);
    return found.size() == 1 ? found.front() : nullptr;
}

// Runs the loop until the transitions (at most 380 ms) are over and the pages that left are gone.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 450) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::size_t count(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> found;
    find_items(root, name, found);
    return found.size();
}

// A RouterHost with one shell, "Frame"; `content` is added to the shell's content item.
std::unique_ptr<QObject> make_host(QQmlEngine& engine, Router& router, const QByteArray& content = {}) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(QByteArray(R"(
        import QtQuick
        import Kestova.Router
        RouterHost {
            width: 400; height: 300
            shells: ({ Frame: frame })
            Component {
                id: frame
                Item {
                    objectName: "frameShell"
                    property string location
                    property string uri
                    property Item content: inner
                    Item { id: inner; anchors.fill: parent; )") + content + " }\n}\n}\n}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"router", QVariant::fromValue(static_cast<QObject*>(&router))}}));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

TEST(RouterHost, ShowsTheStackOfATwoRouteTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString screenFile = dir.filePath("BScreen.qml");
    std::ofstream(screenFile.toStdString()) << R"(
        import QtQuick
        Item {
            objectName: "bScreen"
            property var params: ({})
            property string location
            property bool current: false
        })";

    Route a{"/a", "AScreen"};
    Route b{"/b", "BScreen", QUrl::fromLocalFile(screenFile), {Param::text("x")}};
    RouteTable table{RouteNode::shellOf("Frame", {RouteNode::of(a), RouteNode::of(b)})};
    Router router(table, "/a");

    QQmlEngine engine;
    std::unique_ptr<QObject> object = make_host(engine, router);
    ASSERT_TRUE(object);
    auto* host = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(host, nullptr);
    settle();

    QQuickItem* pending = find_one(host, "pendingPage");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->property("path").toString(), "/a");
    QQuickItem* shell = find_one(host, "frameShell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->property("location").toString(), "/a");

    router.go("/b?x=1");
    settle();
    EXPECT_EQ(count(host, "pendingPage"), 0u);
    QQuickItem* screen = find_one(host, "bScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->property("params").toMap().value("x"), "1");
    EXPECT_TRUE(screen->property("current").toBool());
    EXPECT_EQ(shell->property("uri").toString(), "/b?x=1");
    EXPECT_EQ(find_one(host, "frameShell"), shell);  // one shell frames every page

    // Same page key: the screen stays and receives the new query.
    router.go("/b?x=2");
    settle();
    EXPECT_EQ(find_one(host, "bScreen"), screen);
    EXPECT_EQ(screen->property("params").toMap().value("x"), "2");
    EXPECT_EQ(screen->property("location").toString(), "/b?x=2");

    // A pushed opaque page hides the one below, which keeps its state.
    router.push("/a");
    settle();
    ASSERT_NE(find_one(host, "pendingPage"), nullptr);
    EXPECT_TRUE(find_one(host, "pendingPage")->isVisible());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->property("current").toBool());
    ASSERT_TRUE(router.pop());
    QCoreApplication::processEvents();
    EXPECT_EQ(count(host, "pendingPage"), 1u);  // the popped page plays its exit first
    settle();
    EXPECT_EQ(count(host, "pendingPage"), 0u);
    EXPECT_EQ(find_one(host, "bScreen"), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->property("current").toBool());

    // A page that leaves stops being current at once, while its exit still draws it.
    router.go("/missing");
    QCoreApplication::processEvents();
    ASSERT_EQ(find_one(host, "bScreen"), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->property("current").toBool());
    settle();
    QQuickItem* notFound = find_one(host, "notFoundPage");
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->property("location").toString(), "/missing");
    EXPECT_EQ(count(host, "bScreen"), 0u);
    EXPECT_EQ(count(host, "frameShell"), 0u);  // nothing framed: the shell went
}

// A page alone on a backdrop of the host's background paints no background of its own; one that
// comes or goes paints it (else the page beneath would show through it), and so does every page
// on a backdrop of another colour or of none.
TEST(RouterHost, APageAloneOnItsBackdropPaintsNoBackground) {
    Route a{"/a", "AScreen"};
    Route b{"/b", "BScreen"};
    RouteTable table{RouteNode::shellOf("Frame", {RouteNode::of(a), RouteNode::of(b)})};
    struct Case {
        const char* backdrop;  // the shell content's declaration
        bool alonePaints;
    };
    for (const Case& c : {Case{"property color backdrop: \"#0E0E12\"", false}, Case{"property color backdrop: \"red\"", true},
                          Case{"", true}}) {
        Router router(table, "/a");
        QQmlEngine engine;
        std::unique_ptr<QObject> object = make_host(engine, router, c.backdrop);
        ASSERT_TRUE(object);
        auto* host = qobject_cast<QQuickItem*>(object.get());
        auto painted = [&] {
            std::vector<QQuickItem*> found;
            find_items(host, "pageBackground", found);
            std::size_t n = 0;
            for (QQuickItem* item : found) n += item->isVisible() ? 1 : 0;
            return n;
        };
        settle();
        EXPECT_EQ(painted(), c.alonePaints ? 1u : 0u) << c.backdrop;

        router.push("/b");  // comes in over the first, which hides
        QCoreApplication::processEvents();
        EXPECT_EQ(painted(), 1u) << c.backdrop;
        settle();
        EXPECT_EQ(painted(), c.alonePaints ? 1u : 0u) << c.backdrop;

        ASSERT_TRUE(router.pop());  // the second goes, over the first, alone again
        QCoreApplication::processEvents();
        EXPECT_EQ(painted(), c.alonePaints ? 2u : 1u) << c.backdrop;
        settle();
        EXPECT_EQ(painted(), c.alonePaints ? 1u : 0u) << c.backdrop;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Also for the test listing at build time, which runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
