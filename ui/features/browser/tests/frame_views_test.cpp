// The desktop browser frame's views in a real (offscreen) window, for what only a view has: the
// address field selects the address when editing starts and keeps what the user types while the
// page changes its own address, and the tab strip scrolls with the wheel and keeps the active tab
// in view.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(Kestova_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace {

QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

struct Scene {
    QQuickView view;
    std::unique_ptr<QQuickItem> root;

    explicit Scene(const QByteArray& qml, QSize size = {800, 120}) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(size);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root) return;
        root->setParentItem(view.contentItem());
        view.show();
        view.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

}  // namespace

TEST(AddressField, WhatTheUserTypesSurvivesThePageChangingItsAddress) {
    Scene s(R"(
        import QtQuick
        import Kestova.Browser
        Item {
            width: 800; height: 60
            property alias field: field
            property alias model: model
            QtObject {
                id: model
                property string addressUrl: "https://a.example/one"
                property string addressHost: "a.example"
                property string addressRest: "/one"
                property bool addressSecure: true
                property int mediaCount: 0
                function submit(text) { return false }
                function togglePanel() {}
            }
            AddressField { id: field; width: 600; model: model }
        })");
    ASSERT_TRUE(s.root);
    auto* field = s.root->property("field").value<QQuickItem*>();
    QObject* model = s.root->property("model").value<QObject*>();
    QQuickItem* input = find(field, QStringLiteral("browser-address"));
    ASSERT_NE(input, nullptr);

    // A click on the shown address starts editing with the whole address selected, so that what
    // the user types replaces it.
    QQuickItem* shown = find(field, QStringLiteral("addressText"));
    ASSERT_NE(shown, nullptr);
    QTest::mouseClick(&s.view, Qt::LeftButton, Qt::NoModifier,
                      shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 2000));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("https://a.example/one"));  // set as editing starts
    EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("https://a.example/one"));
    for (char c : std::string("kestova")) QTest::keyClick(&s.view, c);
    model->setProperty("addressUrl", QStringLiteral("https://a.example/two"));  // the page moves on
    QCoreApplication::processEvents();
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("kestova"));
    EXPECT_TRUE(field->property("editing").toBool());

    // Editing again starts from the page's address; outside editing the field follows it.
    QTest::keyClick(&s.view, Qt::Key_Escape);
    model->setProperty("addressUrl", QStringLiteral("https://a.example/three"));
    QMetaObject::invokeMethod(field, "edit");
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("https://a.example/three"));
    EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("https://a.example/three"));
}

TEST(TabStrip, TheWheelScrollsTheTabsAndTheActiveTabStaysInView) {
    Scene s(R"(
        import QtQuick
        import Kestova.Browser
        TabStrip {
            width: 800
            activeIndex: 9
            tabs: {
                const out = []
                for (let i = 0; i < 10; ++i)
                    out.push({ id: i + 1, kind: "web", label: "Tab " + i, url: "", mediaCount: 0, loading: false,
                               active: i === 9, closeLabel: "Close tab " + i })
                return out
            }
        })");
    ASSERT_TRUE(s.root);
    QQuickItem* list = find(s.root.get(), QStringLiteral("tabList"));
    ASSERT_NE(list, nullptr);
    const double end = list->property("contentWidth").toDouble() - list->width();
    ASSERT_GT(end, 0);
    // The last tab is active: the strip shows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(list->property("contentX").toDouble() - end) < 1; }, 2000))
        << list->property("contentX").toDouble() << " of " << end;

    // A wheel turn (vertical, as mouse wheels give) moves the tabs back, within their bounds.
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    auto wheel = [&](int dy) {
        QWheelEvent e(at, s.view.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s.view, &e);
    };
    wheel(120);
    EXPECT_NEAR(list->property("contentX").toDouble(), end - 120, 1);
    for (int i = 0; i < 30; ++i) wheel(120);
    EXPECT_NEAR(list->property("contentX").toDouble(), 0, 1);
    wheel(-240);
    EXPECT_NEAR(list->property("contentX").toDouble(), 240, 1);

    // Another tab becomes active: it comes into view.
    s.root->setProperty("activeIndex", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("contentX").toDouble() < 1; }, 2000));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
