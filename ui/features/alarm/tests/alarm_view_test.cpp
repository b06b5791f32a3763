// What only the time picker's view does: the mouse wheel turns a wheel one number per notch (a
// touchpad's small turns added up) and a click on a number brings it to the middle.
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Kestova_AlarmPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)

namespace {

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

void wheel(QQuickView& view, QQuickItem* over, int angle) {
    const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QWheelEvent e(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &e);
}

}  // namespace

TEST(AlarmTimeDialog, TheMouseWheelAndAClickOnANumberTurnTheWheels) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(600, 500);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Kestova.Alarm
        Item {
            property int hour: -1
            property int minute: -1
            AlarmTimeDialog { id: dialog; onAccepted: (h, m) => { parent.hour = h; parent.minute = m } }
            function start() { dialog.openAt(7, 0) }
        })", QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QMetaObject::invokeMethod(root, "start");
    QQuickItem* hours = nullptr;
    QQuickItem* minutes = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        hours = find_item(view.contentItem(), QStringLiteral("alarmHours"));
        minutes = find_item(view.contentItem(), QStringLiteral("alarmMinutes"));
        return hours && minutes && hours->isVisible() && hours->width() > 0;
    }, 3000));
    QTest::qWait(400);  // the dialog's opening transition
    EXPECT_EQ(hours->property("currentIndex").toInt(), 7);

    // Two notches down: two hours on; two notches up from 00 wrap to 22.
    wheel(view, hours, -120);
    wheel(view, hours, -120);
    EXPECT_EQ(hours->property("currentIndex").toInt(), 9);
    wheel(view, minutes, 120);
    wheel(view, minutes, 120);
    EXPECT_EQ(minutes->property("currentIndex").toInt(), 58);
    // A touchpad's half notches count once two of them make one.
    wheel(view, minutes, -60);
    EXPECT_EQ(minutes->property("currentIndex").toInt(), 58);
    wheel(view, minutes, -60);
    EXPECT_EQ(minutes->property("currentIndex").toInt(), 59);

    // A click on the number two places below the middle brings it there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_item(hours, QStringLiteral("number11")) != nullptr; }, 2000));
    QTest::qWait(500);  // the wheel settles on 9
    QQuickItem* eleven = find_item(hours, QStringLiteral("number11"));
    const QPointF at = eleven->mapToScene(QPointF(eleven->width() / 2, eleven->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hours->property("currentIndex").toInt() == 11; }, 2000))
        << hours->property("currentIndex").toInt();
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
