// What only the wavy slider's view does: a drag reports a change at its start, one per move and
// exactly one end; a cancelled drag reports nothing and the thumb returns; keys step and clamp; a
// slider without a change callback ignores everything.
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Joins the entries with blanks, so one comparison checks their number, order and values together.
// An empty log gives an empty string.
QString log_of(QQuickItem* s) { return s->property("log").toStringList().join(QLatin1Char(' ')); }

// A window holding one slider that writes its own log: "c" and the fraction for each moved, "e"
// and the fraction for each moveEnded.
struct SliderScene {
    QQuickView view;
    QQuickItem* slider = nullptr;
    explicit SliderScene(bool interactive) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(224, 44);
        QQmlComponent component(view.engine());
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Kestova.Views
            ExpressiveSlider {
                x: 10; y: 10; width: 204; height: 24
                value: 0.5; step: 0.05; playing: true; interactive: %1
                property var log: []
                onMoved: (f) => log = log.concat(["c" + f.toFixed(2)])
                onMoveEnded: (f) => log = log.concat(["e" + f.toFixed(2)])
            })").arg(interactive ? "true" : "false").toUtf8(),
                          QUrl());
        slider = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(slider) << component.errorString().toStdString();
        // EXPECT_TRUE does not stop the constructor, so it leaves here, and the tests check the
        // pointer again before they use it.
        if (!slider) return;
        slider->setParentItem(view.contentItem());
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Key events need an active window to reach the item that has the focus.
        view.requestActivate();
    }
    // create() leaves the slider to its caller, and setParentItem sets only the visual parent.
    // This body runs before the view member is destroyed, so the slider goes while its engine
    // still exists.
    ~SliderScene() { delete slider; }
};

}  // namespace

TEST(ExpressiveSliderView, DragIsManyChangesAndOneEnd) {
    SliderScene s(true);
    ASSERT_TRUE(s.slider);
    // The fraction leaves 2 px out at each end: x = 10 + 2 + 200 f.
    QTest::mousePress(&s.view, Qt::LeftButton, {}, QPoint(52, 20));
    // These give (72 - 12) / 200 = 0.30, then 0.50 and 0.70. The press at 52, which would be 0.20,
    // has no entry in the expected log.
    for (int x : {72, 112, 152}) QTest::mouseMove(&s.view, QPoint(x, 20));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, QPoint(152, 20));
    EXPECT_EQ(log_of(s.slider), QStringLiteral("c0.30 c0.50 c0.70 e0.70"));

    s.slider->setProperty("log", QStringList());
    // A click without a move is a change and its end at the same place: (62 - 12) / 200 = 0.25.
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, QPoint(62, 20));
    EXPECT_EQ(log_of(s.slider), QStringLiteral("c0.25 e0.25"));

    s.slider->setProperty("log", QStringList());
    // One step from here would be 0.98 + 0.05 = 1.03, so the key must stop at 1.00.
    s.slider->setProperty("value", 0.98);
    s.slider->forceActiveFocus();
    QTest::keyClick(&s.view, Qt::Key_Right);
    EXPECT_EQ(log_of(s.slider), QStringLiteral("c1.00 e1.00"));
}

TEST(ExpressiveSliderView, CancelledDragReportsNothing) {
    SliderScene s(true);
    ASSERT_TRUE(s.slider);
    QTest::mousePress(&s.view, Qt::LeftButton, {}, QPoint(52, 20));
    QTest::mouseMove(&s.view, QPoint(92, 20));
    s.slider->setProperty("log", QStringList());
    // Makes sure that a drag is running, as the cancel below would otherwise prove nothing.
    EXPECT_TRUE(s.slider->property("dragging").toBool());
    // Another item takes the pointer: the mouse area is cancelled.
    QTest::mouseMove(&s.view, QPoint(112, 20));
    // Clears what the moves logged, so that anything found at the end came from the cancel or the
    // release.
    s.slider->setProperty("log", QStringList());
    for (QQuickItem* child : s.slider->childItems())
        if (child->inherits("QQuickMouseArea")) child->ungrabMouse();
    EXPECT_FALSE(s.slider->property("dragging").toBool());
    EXPECT_DOUBLE_EQ(s.slider->property("shown").toDouble(), 0.5);
    // The button comes up after the cancel, and this late release must not report an end.
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, QPoint(112, 20));
    EXPECT_EQ(log_of(s.slider), QString());
}

// Uses the click and the key that do report in the interactive slider, so the empty log here is
// due to interactive being false.
TEST(ExpressiveSliderView, DisabledIgnoresInput) {
    SliderScene s(false);
    ASSERT_TRUE(s.slider);
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, QPoint(62, 20));
    s.slider->forceActiveFocus();
    QTest::keyClick(&s.view, Qt::Key_Right);
    EXPECT_EQ(log_of(s.slider), QString());
    EXPECT_DOUBLE_EQ(s.slider->property("shown").toDouble(), 0.5);
}
