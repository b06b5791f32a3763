// The shared moving views stop when they leave the screen: a hidden one runs no animation (and so
// draws no frames), the same one shown runs again.
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "running_animations.hpp"

namespace {

using kestova::views::testing::running_animations;

TEST(MotionView, HiddenMotionRunsNoAnimationAndRunsAgainWhenShown) {
    struct Case {
        const char* name;
        const char* qml;  // one moving view inside `holder`
    };
    const Case cases[] = {
        {"a skeleton once shown", "DelayedSkeleton { width: 100; height: 20; shown: true; Rectangle { anchors.fill: parent } }"},
        {"a playing slider", "ExpressiveSlider { width: 200; height: 24; value: 0.5; playing: true }"},
        {"a waving progress line", "WavyProgress { width: 200; value: 0.5; waving: true }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(240, 60);
        QQmlComponent component(view.engine());
        component.setData(QStringLiteral("import QtQuick\nimport Kestova.Views\n"
                                         "Item { id: holder; anchors.fill: parent; visible: false; %1 }")
                              .arg(QString::fromLatin1(c.qml))
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QQuickItem> holder(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(holder) << component.errorString().toStdString();
        holder->setParentItem(view.contentItem());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

        EXPECT_EQ(running_animations(holder.get()).join(", ").toStdString(), "");
        holder->setVisible(true);
        EXPECT_FALSE(running_animations(holder.get()).isEmpty());
        holder->setVisible(false);  // a wave may first ease out
        EXPECT_TRUE(QTest::qWaitFor([&] { return running_animations(holder.get()).isEmpty(); }, 5000))
            << running_animations(holder.get()).join(", ").toStdString();
    }
}

}  // namespace
