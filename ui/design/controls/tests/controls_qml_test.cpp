// Pressable, the play button and the overlay pop-up in a real (offscreen) window: keyboard
// activation with key repeats, the disabled form with a long press, reduced motion, the play
// button's disabled look, and the pop-up's hold of the keyboard.
#include "kestova/design/design_qml.hpp"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

// Refers to the statically linked plugin so that it is registered; the scenes' import of
// Kestova.Controls depends on such registration.
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)

namespace {

// Keeps the event loop turning instead of sleeping, so that animations and press timers advance
// during the wait. It lasts at least `ms`; the 10 bounds a single pass.
void wait_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One window per test, filled from QML text. `root` stays null when the text fails to load, and
// item() and count() dereference it, so a test asserts `root` before using them.
struct Scene {
    QQuickView view;
    QQuickItem* root = nullptr;

    explicit Scene(const QByteArray& qml) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The root takes the window's 300 × 200, so positions in the root's coordinates are also
        // the window positions the mouse calls use.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(300, 200);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        // A constructor cannot use the ASSERT macros, which return from the function; the failure
        // is recorded here and the test stops at its own check of `root`.
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root) return;
        view.setContent(QUrl(), &component, root);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem* item(const char* name) const { return root->findChild<QQuickItem*>(name); }
    // A property that does not exist also reads as 0, so a misspelt counter name looks like one
    // that never moved.
    int count(const char* name) const { return root->property(name).toInt(); }
};

// The first item covers x 20 to 120 and y 20 to 60, the second the same x and y 100 to 140; clicks
// at (70, 40) and (70, 120) hit their centres. Both add to the same `taps`.
constexpr const char* kTwoPressables = R"(
    import QtQuick
    import Kestova.Controls
    Item {
        property int taps: 0
        property int doubleTaps: 0
        property int longPresses: 0
        Pressable {
            objectName: "button"
            x: 20; y: 20; width: 100; height: 40
            semanticLabel: "Play all"
            onTapped: parent.taps++
            onDoubleTapped: parent.doubleTaps++
        }
        Pressable {
            objectName: "holdOnly"
            x: 20; y: 100; width: 100; height: 40
            actionable: false
            onTapped: parent.taps++
            onLongPressed: parent.longPresses++
        }
    })";

// Delivers the event synchronously, so counters can be read right after the call. The window
// passes it to the item with the active focus, which a test must set first. `repeat` marks the
// event as an auto-repeat.
void key(QQuickView& view, QEvent::Type type, int code, bool repeat = false) {
    QKeyEvent event(type, code, Qt::NoModifier, code == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QCoreApplication::sendEvent(&view, &event);
}

}  // namespace

TEST(Pressable, EnterAndSpaceTapOncePerPressAndRepeatNeverDoubleTap) {
    Scene scene(kTwoPressables);
    ASSERT_TRUE(scene.root);
    QQuickItem* button = scene.item("button");
    ASSERT_NE(button, nullptr);
    button->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(button->property("focused").toBool());

    key(scene.view, QEvent::KeyPress, Qt::Key_Space);
    key(scene.view, QEvent::KeyPress, Qt::Key_Space, true);   // auto-repeat
    key(scene.view, QEvent::KeyPress, Qt::Key_Space, true);
    key(scene.view, QEvent::KeyRelease, Qt::Key_Space);
    // One press and two repeats give three taps; the release adds none.
    EXPECT_EQ(scene.count("taps"), 3);
    key(scene.view, QEvent::KeyPress, Qt::Key_Return);
    key(scene.view, QEvent::KeyPress, Qt::Key_Enter);
    EXPECT_EQ(scene.count("taps"), 5);
    key(scene.view, QEvent::KeyPress, Qt::Key_A);  // other keys pass through
    EXPECT_EQ(scene.count("taps"), 5);
    // Five activations came with no pause between them, and still none were paired into a double
    // tap.
    EXPECT_EQ(scene.count("doubleTaps"), 0);

    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(scene.count("taps"), 6);
}

TEST(Pressable, WithoutTapItIsDisabledYetTheLongPressFires) {
    Scene scene(kTwoPressables);
    ASSERT_TRUE(scene.root);
    QQuickItem* hold = scene.item("holdOnly");
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(hold->property("active").toBool());
    EXPECT_FALSE(hold->activeFocusOnTab());

    // Tab skips this item, so the focus is requested by code before the keys are sent.
    hold->forceActiveFocus();
    EXPECT_FALSE(hold->property("focused").toBool());  // no focus ring
    key(scene.view, QEvent::KeyPress, Qt::Key_Return);
    key(scene.view, QEvent::KeyPress, Qt::Key_Space);
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(70, 120));
    EXPECT_EQ(scene.count("taps"), 0);

    // The button stays down across both waits, 50 + 550 = 600 ms, which has to outlast the
    // long-press delay. The scale is read in between, while the press is still held.
    QTest::mousePress(&scene.view, Qt::LeftButton, {}, QPoint(70, 120));
    EXPECT_FALSE(hold->property("pressed").toBool());
    wait_ms(50);
    EXPECT_DOUBLE_EQ(hold->scale(), 1.0);  // no shrink
    wait_ms(550);
    QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, QPoint(70, 120));
    EXPECT_EQ(scene.count("longPresses"), 1);
    // The release that ends a long press must not count as a tap as well.
    EXPECT_EQ(scene.count("taps"), 0);
}

TEST(Pressable, ShrinksWhilePressedUnlessMotionIsReduced) {
    Scene scene(kTwoPressables);
    ASSERT_TRUE(scene.root);
    QQuickItem* button = scene.item("button");
    ASSERT_NE(button, nullptr);
    struct Case { bool reduced; double scale; };
    for (const Case c : {Case{false, 0.97}, Case{true, 1.0}}) {
        // The motion setting belongs to one object shared by the whole process, so it outlives
        // this scene.
        kestova::design::KvMotion::instance()->setReduced(c.reduced);
        QTest::mousePress(&scene.view, Qt::LeftButton, {}, QPoint(70, 40));
        // Both waits must outlast the scale animation, since the tolerance of 1e-6 accepts only
        // its end value.
        wait_ms(150);
        EXPECT_NEAR(button->scale(), c.scale, 1e-6) << "reduced=" << c.reduced;
        QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, QPoint(70, 40));
        wait_ms(150);
        EXPECT_NEAR(button->scale(), 1.0, 1e-6);
    }
    // Put back for the tests that run later in this process, which would otherwise see reduced
    // motion.
    kestova::design::KvMotion::instance()->setReduced(false);
}

TEST(PlayPauseButton, DisabledDiscIsFadedWithoutGlowAndIgnoresThePointer) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Controls
        Item {
            property int presses: 0
            PlayPauseButton {
                objectName: "play"
                x: 20; y: 20
                actionable: false
                glow: true
                playLabel: "Play"; pauseLabel: "Pause"
                onPressed: parent.presses++
            }
        })");
    ASSERT_TRUE(scene.root);
    QQuickItem* play = scene.item("play");
    ASSERT_NE(play, nullptr);
    // `glow` is true in the scene, so only `actionable` being false can hide it.
    EXPECT_FALSE(scene.item("playGlow")->isVisible());
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(scene.count("presses"), 0);

    // The same button is switched on in place, which shows that glow and pointer handling follow
    // the property after creation too.
    play->setProperty("actionable", true);
    EXPECT_TRUE(scene.item("playGlow")->isVisible());
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(scene.count("presses"), 1);
    // The click raised the signal but left the label alone: the button does not flip `playing`
    // itself, its owner does.
    EXPECT_EQ(play->property("label").toString(), "Play");
    play->setProperty("playing", true);
    EXPECT_EQ(play->property("label").toString(), "Pause");
    // Gives the change of glyphs time to finish before the end opacities are compared.
    wait_ms(200);
    EXPECT_NEAR(scene.item("pauseGlyph")->opacity(), 1.0, 1e-6);
    EXPECT_NEAR(scene.item("playGlyph")->opacity(), 0.0, 1e-6);
}


TEST(OverlayPopup, TakesTheKeyboardWhenOpenAndEscapeClosesItAndGivesTheFocusBack) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Controls
        Item {
            id: scene
            property int otherTaps: 0
            property int dismissals: 0
            property bool menuOpen: false
            // As on a page: the menu sits in a focus scope (a Loader), out of which the pop-up's
            // layer moves into the window when it opens.
            FocusScope {
            anchors.fill: parent
            focus: true
            // As the menus hold it: the owner's flag opens the pop-up, which tells it to close.
            Pressable {
                objectName: "opener"
                x: 20; y: 20; width: 100; height: 40
                semanticLabel: "Sort"
                onTapped: scene.menuOpen = !scene.menuOpen
                OverlayPopup {
                    id: popup
                    objectName: "popup"
                    open: scene.menuOpen
                    onDismissed: { scene.dismissals++; scene.menuOpen = false }
                    Pressable { objectName: "entry"; width: 180; height: 36; semanticLabel: "By title" }
                }
            }
            }
            Pressable {
                objectName: "other"
                x: 180; y: 150; width: 100; height: 40
                semanticLabel: "Other"
                onTapped: parent.otherTaps++
            }
        })");
    ASSERT_TRUE(scene.root);
    QQuickItem* opener = scene.item("opener");
    QQuickItem* popup = scene.item("popup");
    ASSERT_TRUE(opener && popup);
    opener->forceActiveFocus(Qt::TabFocusReason);
    // The focus may sit on an entry inside the panel, so this climbs the visual parents from the
    // focused item. Without a focused item the loop does not run and the answer is false.
    auto panelHasKeyboard = [&] {
        QQuickItem* panel = qvariant_cast<QQuickItem*>(popup->property("panel"));
        for (QQuickItem* i = scene.view.activeFocusItem(); i; i = i->parentItem())
            if (i == panel) return true;
        return false;
    };
    // The second round opens the menu with Return, which reaches the opener only because the first
    // round gave the focus back.
    for (int round = 0; round < 2; ++round) {
        // Opened by a click as a hand makes it, then by the keyboard.
        if (round == 0) QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(70, 40));
        else key(scene.view, QEvent::KeyPress, Qt::Key_Return);
        ASSERT_TRUE(popup->property("open").toBool()) << round;
        // The focus may arrive in a later pass of the event loop, so this polls for up to two
        // seconds. Escape sent earlier could miss the panel.
        ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 2000)) << round;
        key(scene.view, QEvent::KeyPress, Qt::Key_Escape);
        // Escape does not clear `open` directly: the dismissed handler resets menuOpen, and the
        // binding on `open` follows it.
        EXPECT_FALSE(popup->property("open").toBool()) << round;
        // One dismissal per round, so 1 and then 2; a second signal for the same Escape would show
        // here.
        EXPECT_EQ(scene.count("dismissals"), round + 1);
        EXPECT_TRUE(opener->hasActiveFocus()) << round;
    }
    // Closed by the keyboard, the next click goes where it points.
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(230, 170));
    // (230, 170) is the centre of the other button. A pop-up layer left over the window would have
    // swallowed this click.
    EXPECT_EQ(scene.count("otherTaps"), 1);
}

int main(int argc, char** argv) {
    // QGuiApplication picks its platform when constructed, so the default must be set before that.
    // A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Lives until the tests have run, as their windows and event loops need it.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
