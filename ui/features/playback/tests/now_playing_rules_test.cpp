// The turntable's arm rule and the now-playing screen's layout and labels.
#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include "kestova/playback/now_playing.hpp"
#include "kestova/playback/vinyl.hpp"

using namespace kestova::playback;

// From -10 to 80 in steps of 0.1 makes 901 entries. The radius falls from 232.3 to 24.8 at angle
// 48.2, then grows again to 132.2, so past that point one radius can belong to two angles.
TEST(VinylArm, TableSpansTheRecord) {
    const auto& t = arm_table();
    ASSERT_EQ(t.size(), 901u);
    EXPECT_DOUBLE_EQ(t.front().angle, -10);
    EXPECT_NEAR(t.back().angle, 80, 1e-9);
    EXPECT_NEAR(t.front().radius, 232.3, 0.05);
    EXPECT_NEAR(t.back().radius, 132.2, 0.05);
    const auto closest = std::min_element(t.begin(), t.end(), [](auto a, auto b) { return a.radius < b.radius; });
    EXPECT_NEAR(closest->radius, 24.8, 0.05);
    EXPECT_NEAR(closest->angle, 48.2, 1e-9);
}

TEST(VinylArm, AngleForRadius) {
    struct Case {
        double radius, angle;
    };
    // 300 is beyond the largest radius in the table and gives the first angle, -10. 20 is below
    // the smallest, 24.8, and gives the last angle, 80, not the 48.2 of the closest point.
    for (const Case& c : {Case{156.24, 10.4}, Case{300, -10}, Case{20, 80}})
        EXPECT_NEAR(arm_angle_for(c.radius), c.angle, 1e-9) << c.radius;
}

TEST(VinylArm, TargetFollowsProgressAndRestsWhenStopped) {
    struct Case {
        bool playing;
        double progress, angle;
    };
    // Playing runs from 10.4 at the start to 31.4 at the end. Progress outside 0 to 1 is clamped,
    // so 1.7 acts as 1 and -0.3 as 0, and NaN counts as 0. When stopped the arm rests at -6,
    // whatever the progress.
    for (const Case& c : {Case{true, 0, 10.4}, Case{true, 0.25, 15.6}, Case{true, 0.5, 20.9}, Case{true, 0.75, 26.1},
                          Case{true, 1, 31.4}, Case{true, 1.7, 31.4}, Case{true, -0.3, 10.4},
                          Case{true, std::nan(""), 10.4}, Case{false, 0.5, -6}})
        EXPECT_NEAR(arm_target_angle(c.playing, c.progress), c.angle, 1e-9) << c.playing << " " << c.progress;
}

TEST(VinylArm, RecordInsideTheTurntable) {
    EXPECT_EQ(record_in(QRectF(0, 0, 372, 372)), QRectF(QPointF(4, 18), QPointF(340, 354)));
    // Half the size of the first case: the offsets 4 and 18 become 2 and 9, and the side 336
    // becomes 168. Adding the origin 100, 50 gives 102, 59 to 270, 227.
    EXPECT_EQ(record_in(QRectF(100, 50, 186, 186)), QRectF(QPointF(102, 59), QPointF(270, 227)));
}

TEST(NowPlayingLayout, PictureAndColumn) {
    struct Case {
        double w, h, picture, column;
    };
    // These cases fit a picture of height minus 250, held between 0 and 360: 560 gives 310, 700
    // stops at 360, 200 gives 0. The column fits width minus 40, at most 430: 420 gives 380.
    for (const Case& c : {Case{800, 700, 360, 430}, Case{800, 560, 310, 430}, Case{420, 700, 360, 380},
                          Case{200, 200, 0, 160}})
        EXPECT_EQ(now_layout(c.w, c.h), (NowLayout{c.picture, c.column})) << c.w << "x" << c.h;
}

TEST(NowPlayingLabels, TabsRatesSubtitlesSleep) {
    struct TabCase {
        const char* value;
        NowTab tab;
    };
    // Matching is case-sensitive, and unknown or empty values fall back to lyrics.
    for (const TabCase& c : {TabCase{"sound", NowTab::sound}, TabCase{"queue", NowTab::queue},
                             TabCase{"Sound", NowTab::lyrics}, TabCase{"video", NowTab::lyrics},
                             TabCase{"", NowTab::lyrics}})
        EXPECT_EQ(now_tab_of(QString::fromLatin1(c.value)), c.tab) << c.value;

    // The decimal sign is a comma, and whole rates carry no decimals.
    EXPECT_EQ(rate_label(0.75), QStringLiteral("0,75×"));
    EXPECT_EQ(rate_label(1.0), QStringLiteral("1×"));
    EXPECT_EQ(rate_label(1.25), QStringLiteral("1,25×"));
    EXPECT_EQ(rate_label(2.0), QStringLiteral("2×"));

    EXPECT_EQ(now_subtitle(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A · B"));
    EXPECT_EQ(now_subtitle(QStringLiteral("A"), std::nullopt), QStringLiteral("A"));
    EXPECT_EQ(now_subtitle(std::nullopt, QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(now_subtitle(QStringLiteral("Blue Coast"), QStringLiteral("Blue Coast")), QStringLiteral("Blue Coast"));  // an episode

    // A fixed time in UTC keeps the results independent of the clock and time zone of the machine.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    const QString end = QStringLiteral("End"), idle = QStringLiteral("Idle");
    // Set a moment ago: 14 whole minutes and some seconds are left.
    EXPECT_EQ(sleep_chip_text({now.addMSecs(15 * 60'000 - 20), false}, now, end, idle), QStringLiteral("15 min"));
    // Minutes round up: 14:59 left reads as 15, and 30 seconds as 1, so a running timer doesn't
    // show 0.
    EXPECT_EQ(sleep_chip_text({now.addSecs(14 * 60 + 59), false}, now, end, idle), QStringLiteral("15 min"));
    EXPECT_EQ(sleep_chip_text({now.addSecs(30), false}, now, end, idle), QStringLiteral("1 min"));
    EXPECT_EQ(sleep_chip_text({now.addMSecs(15 * 60'000 - 20), false}, now.addSecs(5 * 60), end, idle),
              QStringLiteral("10 min"));
    // The second field means the end of the track and needs no deadline; with neither set, the
    // idle text appears.
    EXPECT_EQ(sleep_chip_text({std::nullopt, true}, now, end, idle), end);
    EXPECT_EQ(sleep_chip_text({}, now, end, idle), idle);
}

// The four cases fit one rule: once loaded, the backdrop is neutral if transparency is reduced or
// the cover backdrop is off. Before loading it is never neutral, even with both of those true for
// it, as the first case shows.
TEST(NowPlayingLayout, BackdropPalette) {
    EXPECT_FALSE(neutral_backdrop(false, true, false));  // not loaded: the cover's
    EXPECT_FALSE(neutral_backdrop(true, false, true));
    EXPECT_TRUE(neutral_backdrop(true, true, true));  // reduce transparency wins over cover backdrop
    EXPECT_TRUE(neutral_backdrop(true, false, false));
}
