// The shared moving views stop when they leave the screen: a hidden one runs no animation and no
// steps (and so draws no frames), the same one shown moves again. While they play, they move at
// the player's pace: a few steps a second, no animation once the wave has eased in.
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "running_animations.hpp"

namespace {

using kestova::views::testing::moving_parts;
using kestova::views::testing::running_animations;
using kestova::views::testing::running_timers;

TEST(MotionView, HiddenMotionStopsAndPlayingMotionStepsAtThePlayersPace) {
    struct Case {
        const char* name;
        const char* qml;  // one moving view inside `holder`
        bool playing;     // it moves for playing media
        const char* holder = "";  // the item that holds its wave
    };
    const Case cases[] = {
        {"a skeleton once shown", "DelayedSkeleton { width: 100; height: 20; shown: true; Rectangle { anchors.fill: parent } }", false},
        {"a playing slider", "ExpressiveSlider { objectName: 'sliderView'; width: 200; height: 24; value: 0.5; playing: true }", true, "sliderView"},
        {"a waving progress line", "WavyProgress { objectName: 'progressView'; width: 200; value: 0.5; waving: true }", true, "progressView"},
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

        EXPECT_EQ(moving_parts(holder.get()).join(", ").toStdString(), "");
        holder->setVisible(true);
        EXPECT_FALSE(moving_parts(holder.get()).isEmpty());
        holder->setVisible(false);  // a wave may first ease out
        EXPECT_TRUE(QTest::qWaitFor([&] { return moving_parts(holder.get()).isEmpty(); }, 5000))
            << moving_parts(holder.get()).join(", ").toStdString();
        if (c.playing) {
            // Shown while playing: once eased in, the wave steps and no animation runs.
            holder->setVisible(true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return running_animations(holder.get()).isEmpty(); }, 5000))
                << running_animations(holder.get()).join(", ").toStdString();
            EXPECT_EQ(running_timers(holder.get()).join(", ").toStdString(), "waveCycle in " + std::string(c.holder));
            EXPECT_EQ(running_timers(holder.get(), 200).join(", ").toStdString(), "");
        }
    }
}

// A skeleton shows 300 ms after it is made: its placeholders are made only then, so a screen whose
// data comes sooner (the first frame of every start) never makes them; its height stays.
TEST(SkeletonViews, PlaceholdersAreMadeOnlyOnceTheSkeletonShows) {
    struct Case {
        const char* name;
        const char* qml;
    };
    const Case cases[] = {
        {"grid", "SkeletonGrid { width: 600; tileWidth: 120; inset: 0 }"},
        {"list", "SkeletonList { width: 600; count: 5; rowHeight: 60; inset: 0 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(640, 480);
        QQmlComponent component(view.engine());
        component.setData(QStringLiteral("import QtQuick\nimport Kestova.Views\n%1").arg(QString::fromLatin1(c.qml)).toUtf8(),
                          QUrl());
        std::unique_ptr<QQuickItem> skeleton(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(skeleton) << component.errorString().toStdString();
        skeleton->setParentItem(view.contentItem());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const std::function<int(QQuickItem*)> boxes = [&](QQuickItem* item) {
            int n = item->inherits("QQuickRectangle") ? 1 : 0;
            for (QQuickItem* child : item->childItems()) n += boxes(child);
            return n;
        };
        const double height = skeleton->implicitHeight();
        EXPECT_EQ(boxes(skeleton.get()), 0);
        EXPECT_GT(height, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return skeleton->property("shown").toBool(); }, 5000));
        EXPECT_GT(boxes(skeleton.get()), 0);
        // Laid out, the placeholders keep the height the skeleton had.
        EXPECT_TRUE(QTest::qWaitFor([&] { return skeleton->implicitHeight() == height; }, 5000))
            << skeleton->implicitHeight() << " after " << height;
    }
}

}  // namespace
