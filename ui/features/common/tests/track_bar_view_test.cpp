// What only the view of the track bar does: arrow keys step it, a mouse drag reports changes and
// one end, a click reports a change and an end.
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// A statically linked QML plugin is only registered when something refers to it; without these
// lines the imports in the QML text below could not be resolved.
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)

namespace {
QString log_of(QQuickItem* bar) { return bar->property("log").toStringList().join(QLatin1Char(' ')); }
}  // namespace

TEST(TrackBarView, KeysDragsAndClicks) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(220, 40);
    QQmlComponent component(view.engine());
    // The bar spans x 10 to 210 in the window, so a pointer at x stands for (x - 10) / 200. Its
    // handlers only log and never write `value`, which therefore stays 0.5 throughout.
    component.setData(R"(
        import QtQuick
        import Kestova.Views
        TrackBar {
            x: 10; y: 10; width: 200; height: 20
            value: 0.5; step: 0.1
            property var log: []
            onMoved: (f) => log = log.concat(["c" + f.toFixed(2)])
            onMoveEnded: (f) => log = log.concat(["e" + f.toFixed(2)])
        })",
                      QUrl());
    auto* bar = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(bar) << component.errorString().toStdString();
    // This sets the visual parent only. The object made by create() still belongs to the test,
    // hence the delete at the end.
    bar->setParentItem(view.contentItem());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.requestActivate();
    bar->forceActiveFocus();
    // Key events go to the item with active focus, so without this check a missing focus would
    // look like a fault in the key handling.
    ASSERT_TRUE(bar->hasActiveFocus());

    // Both keys step from the unchanged 0.5: Right gives 0.60 and Down 0.40, each as a change
    // followed by an end.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(log_of(bar), QStringLiteral("c0.60 e0.60 c0.40 e0.40"));

    bar->setProperty("log", QStringList());
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(30, 20));  // 10 % of the bar
    // The press at 0.10 logs nothing; the moves give (60 - 10) / 200 = 0.25, then 0.40 and 0.70,
    // and the release repeats the last as the end.
    for (int x : {60, 90, 150}) QTest::mouseMove(&view, QPoint(x, 20));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(log_of(bar), QStringLiteral("c0.25 c0.40 c0.70 e0.70"));

    bar->setProperty("log", QStringList());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(log_of(bar), QStringLiteral("c0.25 e0.25"));
    delete bar;
}
