// The runner's end of the taskbar channel: what an "update" does to the state, what the three
// buttons show for a state, and the answers of the channel.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantMap>

#include "kestova/app_services/channels.hpp"
#include "taskbar_buttons.hpp"

using namespace kestova::runner;
using Shown = ThumbButton::Shown;

TEST(TaskbarButtons, StateToButtons) {
    // One row holds the input flags, then what each button must show.
    struct Case {
        bool enabled, playing, hasPrevious, hasNext;
        Shown previous, middle, next;
        char16_t middleGlyph;
        const char* middleTip;
    };
    TaskbarButtonState s;
    // The order is previous, play, pause, next: the middle button takes its tip from the second or
    // third place, depending on playing.
    s.tips = {"Previous", "Play", "Pause", "Next"};
    // The first row has a track on both sides, yet everything is hidden: enabled outranks the
    // other flags. Glyph and tip of the middle button still follow playing there.
    for (const Case& c : {Case{false, true, true, true, Shown::hidden, Shown::hidden, Shown::hidden, u'\uE769', "Pause"},
                          Case{true, false, false, true, Shown::disabled, Shown::enabled, Shown::enabled, u'\uE768', "Play"},
                          Case{true, true, true, false, Shown::enabled, Shown::enabled, Shown::disabled, u'\uE769', "Pause"}}) {
        s.enabled = c.enabled;
        s.playing = c.playing;
        s.hasPrevious = c.hasPrevious;
        s.hasNext = c.hasNext;
        const auto b = thumb_buttons(s);
        EXPECT_EQ(b[0], (ThumbButton{1, u'\uE892', "Previous", c.previous}));
        EXPECT_EQ(b[1], (ThumbButton{2, c.middleGlyph, c.middleTip, c.middle}));
        EXPECT_EQ(b[2], (ThumbButton{3, u'\uE893', "Next", c.next}));
    }
    // Button 2 is the middle one; 4 is past the last button and has no argument.
    EXPECT_EQ(press_argument(2), QStringLiteral("toggle"));
    EXPECT_EQ(press_argument(4), std::nullopt);
}

TEST(TaskbarButtons, UpdateReadsStrictFlagsAndTipsByPlace) {
    TaskbarButtonState s;
    s.tips = {"a", "b", "c", "d"};
    ASSERT_TRUE(apply_taskbar_update(s, QVariantMap{{"enabled", true}, {"playing", 1}, {"hasNext", "true"},
                                                    {"tips", QVariantList{"P", 5, QString()}}}));
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.playing);  // a number is not the boolean true
    EXPECT_FALSE(s.hasNext);
    EXPECT_FALSE(s.hasPrevious);  // absent
    // Tips are replaced by place: "P" is taken, 5 is not a string and leaves "b", an empty string
    // does replace "c", and the missing fourth entry leaves "d".
    EXPECT_EQ(s.tips, (std::array<QString, 4>{"P", "b", "", "d"}));
    const TaskbarButtonState before = s;
    // A list is not a map, so the update is refused as a whole and the state stays as it was.
    EXPECT_FALSE(apply_taskbar_update(s, QVariantList{true}));
    EXPECT_EQ(s, before);
}

TEST(TaskbarButtons, ChannelAnswers) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    install_taskbar_channel();
    std::vector<kestova::app::ChannelReply> replies;
    auto& m = kestova::app::Messenger::instance();
    const QString channel = QString::fromLatin1(kestova::app::kTaskbarChannel);
    const auto keep = [&](const kestova::app::ChannelReply& r) { replies.push_back(r); };
    m.invoke(channel, "update", QVariantMap{{"enabled", true}, {"hasNext", true}}, keep);
    m.invoke(channel, "update", QVariantList{}, keep);
    m.invoke(channel, "show", {}, keep);
    // Turns the event loop so that answers waiting in it reach keep.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Stops the test here when an answer is missing, since the lines below index replies.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_TRUE(replies[0].succeeded());
    EXPECT_TRUE(replies[0].value.isNull());
    EXPECT_EQ(replies[1].code, QStringLiteral("bad-arguments"));
    EXPECT_TRUE(replies[1].message.isEmpty());
    EXPECT_EQ(replies[2].kind, kestova::app::ChannelReply::Kind::notImplemented);
    // The first update still stands after the refused one and the unknown method.
    EXPECT_TRUE(taskbar_state().enabled && taskbar_state().hasNext);
}
