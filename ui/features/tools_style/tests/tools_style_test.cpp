// The tools' look: the button's colour rules, the format icon's text sizes, the document shape,
// and in an offscreen window the inert forms, the stateless check box and the painter's repaints.
#include "kestova/tools_style/tools_style.hpp"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// Links the static QML modules into the test binary, so that the `import` lines of the scenes
// below can resolve.
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ToolsStylePlugin)

using namespace kestova::tools_style;

namespace {

QRgb rgba(const QColor& c) { return c.rgba(); }

// The inputs of one button and the look expected for them. Padding and label size have no columns
// because both follow from `large`.
struct LookCase {
    bool primary, ghost, danger;
    double height;
    QRgb fill, border, label, icon, hover;
    int weight;
    bool large;
};

TEST(TkButtonLook, FollowsTheTableOfLooks) {
    constexpr QRgb none = 0x00000000;
    // The heights lie on both sides of the limit of 36: 35.9 is still small, 36 itself is large.
    // The second row also shows that danger changes nothing on a primary button.
    const LookCase cases[] = {
        // primary wins over ghost for the fill and the label; ghost still drops the border
        {true, true, false, 32, 0xFF35C9BD, none, 0xFF062320, 0xFF062320, none, 600, false},
        {true, false, true, 36, 0xFF35C9BD, 0xFF35C9BD, 0xFF062320, 0xFF062320, none, 600, true},
        {false, false, false, 35.9, 0xFF242528, 0xFF333438, 0xFFECEDEE, 0xFFB4B6BB, 0xFF242528, 500, false},
        {false, true, true, 40, none, none, 0xFFF07070, 0xFFF07070, 0xFF242528, 500, true},
        {false, false, true, 30, 0xFF242528, 0xFF333438, 0xFFF07070, 0xFFF07070, 0xFF242528, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.primary << c.ghost << c.danger << " h=" << c.height);
        const TkButtonLook look = tk_button_look(c.primary, c.ghost, c.danger, c.height);
        // Any colour with zero alpha counts as `none`, whatever its red, green and blue are, since
        // the look uses full transparency for "not drawn".
        EXPECT_EQ(look.fill.alpha() ? rgba(look.fill) : none, c.fill);
        EXPECT_EQ(look.border.alpha() ? rgba(look.border) : none, c.border);
        EXPECT_EQ(rgba(look.labelColor), c.label);
        EXPECT_EQ(rgba(look.iconColor), c.icon);
        EXPECT_EQ(look.hover.alpha() ? rgba(look.hover) : none, c.hover);
        EXPECT_EQ(look.weight, c.weight);
        EXPECT_EQ(look.large, c.large);
        EXPECT_EQ(look.padding, c.large ? 18 : 12);
        EXPECT_EQ(look.labelSize, c.large ? 13.5 : 13);
    }
}

// The limit is four characters: "mp3" has three and gets the larger text, "flac" has four and gets
// the smaller, in both icon sizes.
TEST(TkFormatIcon, ShortExtensionsGetTheLargerText) {
    EXPECT_EQ(tk_format_text_size("mp3", false), 7.5);
    EXPECT_EQ(tk_format_text_size("flac", false), 6.5);
    EXPECT_EQ(tk_format_text_size("mp3", true), 8.5);
    EXPECT_EQ(tk_format_text_size("flac", true), 7.5);
    EXPECT_EQ(tk_kind_name(TkKind::Audio), "TkKind.audio");
}

// Checks the bounds for two box sizes. The half-unit inset leaves room for the outline's stroke;
// for 26 × 32 the page spans 0.5 to 25.5 across and 0.5 to 31.5 down, and the fold starts at x =
// 18.2 and ends at y = 7.8.
TEST(DocPainter, PageAndFoldStayInsideTheBox) {
    for (const auto& [w, h] : {std::pair{26.0, 32.0}, std::pair{32.0, 40.0}}) {
        const QRectF page = doc_page_path(w, h).boundingRect();
        EXPECT_NEAR(page.left(), 0.5, 1e-9);
        EXPECT_NEAR(page.top(), 0.5, 1e-9);
        EXPECT_NEAR(page.right(), w - 0.5, 1e-9);
        EXPECT_NEAR(page.bottom(), h - 0.5, 1e-9);
        // The cut corner: the page's top-right point is not inside it, the fold's own corner is.
        EXPECT_FALSE(doc_page_path(w, h).contains(QPointF(w - 1, 1)));
        const QRectF fold = doc_fold_path(w, h).boundingRect();
        EXPECT_NEAR(fold.left(), w - 0.3 * w, 1e-9);
        EXPECT_NEAR(fold.bottom(), 0.3 * w, 1e-9);
    }
}

// Builds a QML text into a shown window and sends input to its items by `objectName`. `item`
// searches the descendants of the root, so the root itself is reached through `root`. Every test
// must check `root` before using the helpers, because they dereference it.
struct Scene {
    QQuickView view;
    QQuickItem* root = nullptr;
    explicit Scene(const QByteArray& qml) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(400, 200);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        // An EXPECT, since GoogleTest's fatal assertions cannot be used in a constructor; the
        // early return leaves `root` null for the test's own ASSERT to stop on.
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root) return;
        view.setContent(QUrl(), &component, root);
        view.show();
        // Input and painting depend on an exposed window, so the constructor waits here before any
        // test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem* item(const char* name) const { return root->findChild<QQuickItem*>(name); }
    void clickOn(const char* name) {
        QQuickItem* it = item(name);
        // Mouse events take window coordinates, so the item's centre is mapped to the scene first.
        QTest::mouseClick(&view, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    void keyOn(const char* name, Qt::Key key) {
        // Key events go to the item with active focus, so focus is forced even on a control that
        // is not actionable; the test then shows that the control itself ignores the key.
        item(name)->forceActiveFocus();
        QTest::keyClick(&view, key);
    }
};

TEST(ToolControls, InertFormsIgnoreClicksAndKeys) {
    // All three controls raise the same counter, so a single number shows whether any inert one
    // reacted.
    Scene scene(R"(
        import QtQuick
        import Kestova.ToolsStyle
        Item {
            property int taps: 0
            TkButton { objectName: "off"; x: 10; y: 10; label: "Start"; actionable: false; onTapped: parent.taps++ }
            TkButton { objectName: "on"; x: 10; y: 60; label: "Stop"; onTapped: parent.taps++ }
            TkSelectBox { objectName: "box"; x: 10; y: 110; width: 160; label: "MP4"; actionable: false; onTapped: parent.taps++ }
        })");
    ASSERT_NE(scene.root, nullptr);
    EXPECT_NEAR(scene.item("off")->opacity(), 0.45, 1e-6);
    // Unlike the button, the inert select box is not dimmed.
    EXPECT_NEAR(scene.item("box")->opacity(), 1.0, 1e-6);
    scene.clickOn("off");
    scene.keyOn("off", Qt::Key_Return);
    scene.clickOn("box");
    scene.keyOn("box", Qt::Key_Space);
    EXPECT_EQ(scene.root->property("taps").toInt(), 0);
    scene.clickOn("on");
    scene.keyOn("on", Qt::Key_Space);
    // One tap from the click and one from the Space key; the four inputs to the inert controls
    // added none.
    EXPECT_EQ(scene.root->property("taps").toInt(), 2);
    // As wide as its content: a longer label gives a wider button.
    EXPECT_GT(scene.item("on")->width(), 2 * 12);
}

TEST(ToolControls, CheckAsksForTheNegationAndKeepsNoStateOfItsOwn) {
    // `value` is bound to `owned`, which the handler leaves alone; it only records each requested
    // value. The test can therefore tell a request from a change of state.
    Scene scene(R"(
        import QtQuick
        import Kestova.ToolsStyle
        Item {
            property var asked: []
            property bool owned: true
            TkCheck { objectName: "check"; x: 10; y: 10; label: "Same folder"; value: parent.owned
                      onToggled: (v) => parent.asked = parent.asked.concat([v]) }
        })");
    ASSERT_NE(scene.root, nullptr);
    QQuickItem* tick = scene.item("tkCheckTick");
    scene.clickOn("check");
    // The box shows true, so the click asks for false.
    EXPECT_EQ(scene.root->property("asked").toList(), QVariantList{false});
    EXPECT_TRUE(tick->isVisible());  // still ticked until the owner passes the new value
    scene.root->setProperty("owned", false);
    EXPECT_FALSE(tick->isVisible());
    scene.keyOn("check", Qt::Key_Space);
    // With `owned` now false, Space asks for the opposite, true, which shows that the request
    // follows the owner's value and not the earlier click.
    EXPECT_EQ(scene.root->property("asked").toList(), (QVariantList{false, true}));
}

TEST(ToolControls, FormatIconUpperCasesAndRepaintsOnlyOnANewColour) {
    Scene scene(R"(
        import QtQuick
        import Kestova.ToolsStyle
        TkFormatIcon { ext: "flac"; kind: TkKind.Audio }
        )");
    ASSERT_NE(scene.root, nullptr);
    EXPECT_EQ(scene.item("tkFormatExt")->property("text").toString(), "FLAC");
    auto* painter = scene.root->findChild<DocPainter*>();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->color().rgba(), 0xFFFF8A5Bu);
    // Painting happens when the window renders, not when the item is created, so the count is
    // polled.
    QTRY_VERIFY(painter->paints() >= 1);
    const int before = painter->paints();
    // Setting the same colour must return early in `setColor`. The wait that follows gives a
    // wrongly scheduled repaint time to happen before the counts are compared.
    painter->setColor(painter->color());
    QTest::qWait(50);
    EXPECT_EQ(painter->paints(), before);
    // Audio and image have different colours, so the new kind reaches the painter as a new colour
    // and raises the count.
    scene.root->setProperty("kind", static_cast<int>(TkKind::Image));
    QTRY_VERIFY(painter->paints() > before);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before the application object is built, as Qt picks its platform plugin there. A
    // value already set in the environment is kept, so the tests can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Must exist before the tests create windows, and lives until they have all run.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
