// Settings views in a real window: a menu's list opens over everything, even from a short card
// that clips its content and under rows drawn after it, so every choice can be picked by pointer;
// the about section shows the licence text of every component it lists.
#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "view_support.hpp"

namespace {

// Keeps the event loop turning for at least `ms`, in slices of up to 10 ms, so that bindings,
// timers and redraws go on while the test waits. A plain sleep would freeze the views under test.
void wait_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A card 50 px high that clips, with a row drawn after it, near the bottom of the window.
constexpr const char* kCard = R"(
    import QtQuick
    import Kestova.Settings
    Item {
        property string picked: ""
        Rectangle {
            x: 20; y: 320; width: 460; height: 50
            clip: true
            SettingsMenu {
                objectName: "languageMenu"
                x: 300; y: 8
                choices: [{ value: "system", text: "System" }, { value: "en", text: "English" },
                          { value: "fr", text: "Français" }, { value: "mg", text: "Malagasy" }]
                value: "system"
                onChosen: (value) => parent.parent.picked = value
            }
        }
        Rectangle { objectName: "laterRow"; x: 20; y: 370; width: 460; height: 120; color: "grey" }
    })";

// Builds the QML in a real 500 by 500 window. `root` stays null when the QML fails to load, so
// each test checks it before using the scene.
struct CardScene {
    QQuickView view;
    QQuickItem* root = nullptr;
    explicit CardScene(const char* qml = kCard) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The root item declares no size of its own; this mode gives it the size of the window.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(500, 500);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        // A constructor cannot use gtest's ASSERT macros, which return a value expression, so the
        // failure is recorded here and the tests stop on the null `root`.
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root) return;
        view.setContent(QUrl(), &component, root);
        view.show();
        // Simulated clicks are only meaningful once the window is on screen and laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Gives the item's centre in scene coordinates, which are the window's own and what
    // QTest::mouseClick expects. An item that is not found gives (0, 0), the window's corner.
    QPoint centreOf(const char* name) const {
        QQuickItem* item = find_item(root, QString::fromLatin1(name));
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
};

}  // namespace

TEST(SettingsMenu, EveryChoiceOpensOverTheCardAndCanBePicked) {
    // "mg" is the last choice and "en" the second; neither is the starting value "system". Each
    // gets a new scene, so `picked` starts empty both times.
    for (const char* wanted : {"mg", "en"}) {
        CardScene scene;
        ASSERT_NE(scene.root, nullptr);
        QQuickView& view = scene.view;
        QQuickItem* root = scene.root;
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, scene.centreOf("settingsMenuPill"));
        wait_ms(50);
        // The search starts at the window's content item, above `root`, so it also finds a list
        // that is parented outside the card's tree.
        QQuickItem* choice = find_item(view.contentItem(), QStringLiteral("settingsChoice:") + wanted);
        ASSERT_NE(choice, nullptr);
        ASSERT_TRUE(choice->isVisible());
        // The whole choice is inside the window, and a click on it reaches it.
        const QRectF box = choice->mapRectToScene(QRectF(0, 0, choice->width(), choice->height()));
        // The card ends at y 370 and the later row covers 370 to 490, but the only limit for a
        // choice is the window: one reaching from 480 to 510 would fail.
        EXPECT_TRUE(QRectF(0, 0, 500, 500).contains(box)) << box.y() << " " << box.height();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, box.center().toPoint());
        wait_ms(50);
        // `picked` changes only through the menu's `onChosen`, so a click swallowed by the later
        // row would leave it empty.
        EXPECT_EQ(root->property("picked").toString().toStdString(), wanted);
        EXPECT_FALSE(choice->isVisible());  // the list closed
    }
}

TEST(SettingsMenu, EscapeAndAPressOutsideCloseTheList) {
    CardScene scene;
    ASSERT_NE(scene.root, nullptr);
    QQuickView& view = scene.view;
    QQuickItem* root = scene.root;
    QQuickItem* menu = find_item(root, "languageMenu");
    // Taken once while the list is closed and used for both openings, as the pill does not move
    // between them.
    const QPoint onPill = scene.centreOf("settingsMenuPill");

    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, onPill);
    ASSERT_TRUE(menu->property("open").toBool());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(menu->property("open").toBool());

    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, onPill);
    ASSERT_TRUE(menu->property("open").toBool());
    // (30, 30) lies far above the card, whose top is at y 320, so the press hits neither the pill
    // nor a choice.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_FALSE(menu->property("open").toBool());
    // Neither way of closing may count as a choice.
    EXPECT_EQ(root->property("picked").toString(), QString());
}

TEST(AboutSection, ShowListsEveryLicenceWithItsText) {
    CardScene scene(R"(
        import QtQuick
        import Kestova.Settings
        Flickable {
            contentHeight: about.height
            AboutSection { id: about; width: 460; model: SettingsModel {} }
        })");
    ASSERT_NE(scene.root, nullptr);
    QQuickItem* show = find_item(scene.root, "licencesAction");
    ASSERT_NE(show, nullptr);
    // Calls the action by name instead of clicking, so the test does not depend on where it lies
    // in the scrolled content.
    QMetaObject::invokeMethod(show, "activate");
    wait_ms(50);
    for (const char* name : {"licence:Manrope (font)", "licence:JetBrains Mono (font)", "licence:Phosphor Icons"}) {
        QQuickItem* entry = find_item(scene.root, QString::fromUtf8(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(entry->isVisible()) << name;
        // Searching inside the entry ties the text to its own licence; from the root, the first
        // `licenceText` would answer for all three.
        QQuickItem* text = find_item(entry, "licenceText");
        ASSERT_NE(text, nullptr) << name;
        // More than 100 characters means real licence text: a bare name or title would fail.
        EXPECT_GT(text->property("text").toString().size(), 100) << name;
    }
}
