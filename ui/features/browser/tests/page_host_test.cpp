// The page host in a real window at a device pixel ratio of 1.5: the rectangle it hands over
// (logical × 1.5, halves away from zero), one report per change and none for a frame that moved
// nothing, the new host after a replacement, and hiding only by the host that showed the page.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <array>
#include <string>
#include <vector>

#include "kestova/browser/browser_screen.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_BrowserPlugin)

using namespace kestova;
using namespace kestova::browser;

namespace {

struct RecordingApi final : BrowserApi {
    std::vector<std::string> calls;
    QCoro::Task<bool> init() override { co_return false; }
    std::string navigate(const std::string&) override { return {}; }
    void tabNew(const std::optional<std::string>&) override {}
    void nav(const std::string&) override {}
    void cycle(int32_t) override {}
    void tabClose(uint32_t) override {}
    void tabSelect(uint32_t) override {}
    void tabHistory() override {}
    api::BrowserSnapshot snapshot() override { return {}; }
    state::Stream<api::BrowserEvent> events() override { return {}; }
    std::vector<BrowserFavorite> favorites() override { return {}; }
    std::vector<BrowserFavorite> favoriteToggle(const std::string&, const std::string&) override { return {}; }
    std::vector<api::BrowserVisit> history(const std::string&, uint32_t) override { return {}; }
    void historyDelete(int64_t) override {}
    uint32_t historyClear() override { return 0; }
    void show(int32_t x, int32_t y, int32_t w, int32_t h) override {
        calls.push_back("show " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                        std::to_string(h));
    }
    void hide() override { calls.push_back("hide"); }
    void scan() override {}
};

}  // namespace

TEST(PageHost, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(PageHost::physical(QRectF(0.5, 1.5, 101, 33), 1.5), (std::array<int32_t, 4>{1, 2, 152, 50}));
    EXPECT_EQ(PageHost::physical(QRectF(-1, 0, 1.0 / 3, 2), 1.5), (std::array<int32_t, 4>{-2, 0, 1, 3}));
}

TEST(PageHost, ReportsWhatMovedAndHidesOnlyItsOwn) {
    ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), 1.5);
    auto api = std::make_shared<RecordingApi>();
    state::Container container{{state::overrideWithValue(browserApiProvider, std::shared_ptr<BrowserApi>(api))}};
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    container.attach(view.engine());
    view.resize(400, 300);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Kestova.Browser
        Item {
            anchors.fill: parent
            property bool beside: false
            property alias area: area
            Item {
                id: area
                x: 11; y: 7.5; width: 201; height: 100
                Loader { anchors.fill: parent; sourceComponent: parent.parent.beside ? b : a }
                Component { id: a; PageHost { objectName: "host-a" } }
                Component { id: b; PageHost { objectName: "host-b" } }
            }
        })",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    root->setParentItem(view.contentItem());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api->calls.empty(); }, 5000));
    EXPECT_EQ(api->calls, (std::vector<std::string>{"show 17 11 302 150"}));

    // Frames that move nothing send nothing.
    auto* area = root->property("area").value<QQuickItem*>();
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::afterAnimating, [&] { ++frames; });
    area->setOpacity(0.99);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 5000));
    EXPECT_EQ(api->calls.size(), 1u);

    // A move of the area: one show with the new rectangle after the frame.
    area->setX(21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() == 2; }, 5000));
    EXPECT_EQ(api->calls.back(), "show 32 11 302 150");

    // A replacement (the panel opening): the old host hides, the new one shows.
    area->setWidth(141);
    root->setProperty("beside", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() >= 4; }, 5000));
    EXPECT_EQ(api->calls[2], "hide");
    EXPECT_EQ(api->calls[3], "show 32 11 212 150");
    EXPECT_EQ(PageHost::owner()->objectName(), QStringLiteral("host-b"));

    // Hidden: the owner hides the page once.
    area->setVisible(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() == 5; }, 5000));
    EXPECT_EQ(api->calls.back(), "hide");
    EXPECT_EQ(PageHost::owner(), nullptr);

    // A host destroyed after another one showed the page does not hide it.
    area->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() == 6; }, 5000));
    {
        PageHost other;
        other.setContainer(&container);
        other.setParentItem(view.contentItem());
        other.setSize(QSizeF(10, 10));
        view.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return PageHost::owner() == &other; }, 5000));
        const auto before = api->calls.size();
        root->setProperty("beside", false);  // host-b goes while `other` owns the page
        // host-a comes and shows the page over its rectangle; host-b's end hid nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return PageHost::owner() != &other; }, 5000));
        EXPECT_EQ(std::vector<std::string>(api->calls.begin() + static_cast<long>(before), api->calls.end()),
                  std::vector<std::string>{"show 32 11 212 150"});
    }
}

// A screen that starts to leave makes its host inactive: the page goes at once and its exit
// slide (the host still moving on screen) shows nothing. Its teardown still reaches the page
// after the QML engine that gave it its container went.
TEST(PageHost, AnInactiveHostHidesAndStaysHiddenWhileItMoves) {
    auto api = std::make_shared<RecordingApi>();
    state::Container container{{state::overrideWithValue(browserApiProvider, std::shared_ptr<BrowserApi>(api))}};
    QQuickView view;
    view.resize(400, 300);
    std::unique_ptr<PageHost> host;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        container.attach(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestova.Browser\nPageHost { width: 100; height: 50 }", QUrl());
        host.reset(qobject_cast<PageHost*>(component.create()));
        ASSERT_TRUE(host) << component.errorString().toStdString();
        host->setParentItem(view.contentItem());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() == 1; }, 5000));
        EXPECT_EQ(api->calls.back(), "show 0 0 150 75");

        host->setActive(false);
        EXPECT_EQ(api->calls.back(), "hide");
        int frames = 0;
        QObject::connect(&view, &QQuickWindow::afterAnimating, [&] { ++frames; });
        host->setY(7);
        view.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 5000));
        EXPECT_EQ(api->calls.size(), 2u);

        host->setActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return api->calls.size() == 3; }, 5000));
        EXPECT_EQ(api->calls.back(), "show 0 11 150 75");
    }
    api->calls.clear();
    host.reset();  // no engine, no context: the host hides through the seam it read at first
    EXPECT_EQ(api->calls, (std::vector<std::string>{"hide"}));
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "1.5");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
