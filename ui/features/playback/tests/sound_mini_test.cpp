// The sound panel's helpers, the mini player's mode against a recording window, and the taskbar
// synchronisation over the in-process channel.
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

#include "kestova/app_services/channels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/sound_view_model.hpp"
#include "kestova/playback/taskbar_sync.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;

TEST(SoundHelpers, LabelsAndTheBandUnderThePointer) {
    // The label takes no language: the decimal sign is a comma in all five cases, and a whole
    // speed drops its fraction, so 1.0 gives "1×" and not "1,0×".
    for (auto [speed, text] : std::vector<std::pair<double, const char*>>{
             {0.75, "0,75×"}, {1.0, "1×"}, {1.25, "1,25×"}, {2.0, "2×"}, {0.5, "0,5×"}})
        EXPECT_EQ(speed_label(speed), QString::fromUtf8(text)) << speed;
    // A positive gain carries an explicit plus sign and zero carries none. A gain that is not a
    // number reads as "0", so the panel never shows "nan". Unlike the speed labels, the decimal
    // sign here is a point.
    for (auto [gain, text] : std::vector<std::pair<double, const char*>>{
             {0, "0"}, {6.5, "+6.5"}, {-3, "-3"}, {0.5, "+0.5"}, {-12, "-12"}, {std::nan(""), "0"}})
        EXPECT_EQ(db_text(gain), QString::fromUtf8(text)) << gain;
    // The scale is linear from +12 at the top to -12 at the bottom: y = 42.5 of 170 is a quarter
    // of the way down, so 12 - 24 * 0.25 = 6. A pointer above the band (-40) is held at +12, and a
    // height of 0 gives 0 instead of a division by zero.
    for (auto [y, h, gain] : std::vector<std::tuple<double, double, double>>{
             {0, 170, 12}, {85, 170, 0}, {170, 170, -12}, {-40, 170, 12}, {42.5, 170, 6}, {10, 0, 0}})
        EXPECT_DOUBLE_EQ(gain_at(y, h), gain) << y << "/" << h;

    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const std::vector<engine::AudioOutput> devices{{"auto", ""}, {"pulse/speakers", "Built-in speakers"}};
    struct Case {
        AudioRoute route;
        // Absent means that no device list is at hand, which is different from a list that lacks
        // the device; both cases appear below.
        std::optional<std::vector<engine::AudioOutput>> outputs;
        const char* name;
    };
    // The keys "auto" and "" both name the system default, with or without a list. Another output
    // key is looked up in the list for its description, and the raw key is shown when the device
    // is gone or there is no list. Bluetooth and wired routes have an empty key here and take
    // their name from the language alone.
    for (const Case& c : std::vector<Case>{
             {{AudioRouteKind::output, "auto"}, devices, "System default"},
             {{AudioRouteKind::output, ""}, std::nullopt, "System default"},
             {{AudioRouteKind::output, "pulse/speakers"}, devices, "Built-in speakers"},
             {{AudioRouteKind::output, "pulse/gone"}, devices, "pulse/gone"},
             {{AudioRouteKind::output, "pulse/speakers"}, std::nullopt, "pulse/speakers"},
             {{AudioRouteKind::bluetooth, ""}, std::nullopt, "Bluetooth device"},
             {{AudioRouteKind::wired, ""}, std::nullopt, "wired headphones"}})
        EXPECT_EQ(output_name(en, c.route, c.outputs), QString::fromUtf8(c.name)) << qPrintable(c.route.key());
    EXPECT_EQ(preset_label(l10n::lookup_l10n(l10n::Language::fr), EqPreset::classic), QStringLiteral("Classique"));
}

namespace {
// Records the window steps it is asked for; can be made to fail.
class RecordingWindow final : public AppWindow {
public:
    std::vector<QString> steps;
    bool fail = false;
    QCoro::Task<void> enterCompact(bool onTop) override {
        // Recorded before the failure below, so an attempt that throws still appears in the steps.
        // The flag is printed as a number: "enter 0" or "enter 1".
        steps.push_back(QStringLiteral("enter %1").arg(onTop));
        // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller
        // when the task is awaited, not at the call itself.
        if (fail) throw std::runtime_error("no window manager");
        co_return;
    }
    QCoro::Task<void> leaveCompact() override {
        steps.push_back(QStringLiteral("leave"));
        co_return;
    }
    QCoro::Task<void> setOnTop(bool onTop) override {
        steps.push_back(QStringLiteral("onTop %1").arg(onTop));
        co_return;
    }
    void startMove() override { steps.push_back(QStringLiteral("move")); }
};
}  // namespace

TEST(MiniPlayerMode, EntersOnceKeepsOnTopAndSurvivesAFailingWindow) {
    auto window = std::make_shared<RecordingWindow>();
    // The container gets the pointer as the interface type, while the test keeps its own typed
    // pointer to read the steps and to switch on the failure.
    state::Container c({state::overrideWithValue(appWindowProvider, std::shared_ptr<AppWindow>(window))});
    MiniController& mini = c.notifier(miniPlayerProvider);
    run(mini.leave());  // not compact: nothing
    run(mini.setOnTop(false));  // only the state
    run(mini.enter());
    // Entering while already compact must not reach the window; a second "enter 0" in the steps
    // below would show it.
    run(mini.enter());
    EXPECT_TRUE(c.read(miniPlayerProvider).compact);
    run(mini.setOnTop(true));
    // Compact at this point, so the toggle leaves. The on-top choice outlives the compact mode, as
    // the two checks below show.
    run(mini.toggle());
    EXPECT_FALSE(c.read(miniPlayerProvider).compact);
    EXPECT_TRUE(c.read(miniPlayerProvider).onTop);
    // Six calls leave three steps: leaving and setting on-top outside the compact mode, and the
    // repeated enter, add nothing. The enter carries 0 because on-top was still false then.
    EXPECT_EQ(window->steps, (std::vector<QString>{"enter 0", "onTop 1", "leave"}));

    window->fail = true;
    run(mini.enter());  // logged; the mode keeps its new value
    EXPECT_TRUE(c.read(miniPlayerProvider).compact);
}

TEST(TaskbarSync, StateTableAndSendingOnlyWhatChanged) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    QueueState empty;
    QueueState two;
    for (const char* t : {"a", "b"}) {
        two.entries.push_back(std::make_shared<const QueueEntry>(entry(t)));
        // The size is read before the push, so the order becomes 0, 1: the entries in the sequence
        // in which they were added.
        two.order.push_back(static_cast<int>(two.order.size()));
    }
    // Position 1 is the last of two entries, so this queue has no next one; the copy below stands
    // on the first entry and has one.
    two.position = 1;
    QueueState first = two;
    first.position = 0;
    struct Case {
        const QueueState* queue;
        bool playing;
        const char* text;
    };
    // Each text is the start of the expected JSON, left open after a comma; the tips, equal in all
    // cases, complete it. The comparison is by exact text, so key order and spacing count.
    // Previous stays available on the first entry too, and an empty queue disables everything.
    for (const Case& c : {Case{&empty, false, R"({"enabled":false,"hasNext":false,"hasPrevious":false,"playing":false,)"},
                          Case{&first, true, R"({"enabled":true,"hasNext":true,"hasPrevious":true,"playing":true,)"},
                          Case{&two, false, R"({"enabled":true,"hasNext":false,"hasPrevious":true,"playing":false,)"}})
        EXPECT_EQ(taskbar_text(taskbar_state(*c.queue, c.playing, en)),
                  QString::fromUtf8(c.text) + R"("tips":["Previous","Play","Pause","Next"]})");

    // The runner's end: answers as told and counts the updates.
    app::Messenger& m = app::Messenger::instance();
    const QString channel = QString::fromLatin1(app::kTaskbarChannel);
    std::vector<QVariantMap> got;
    bool answer = false;
    // The lambda holds references to the locals above, so changing `answer` later changes the
    // replies without a new handler.
    m.setHandler(channel, [&](const QString&, const QVariant& arg, app::ReplyFn reply) {
        got.push_back(arg.toMap());
        reply(answer ? app::ChannelReply::ok() : app::ChannelReply::failure(QStringLiteral("busy")));
    });
    Rig rig;
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    // Creating the object is enough to send a first update, before anything plays.
    auto sync = std::make_unique<TaskbarSync>(*rig.container);
    settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(sync->lastSent().isEmpty());  // refused: not recorded
    answer = true;
    run(rig.queue().playAll({entry("a"), entry("b")}, 0, true));
    settle(30);
    // The refused update plus at least one for the playing queue. The exact number is left open,
    // since starting playback may pass through several states; the later checks count from here.
    const size_t afterPlay = got.size();
    EXPECT_GE(afterPlay, 2u);
    EXPECT_TRUE(got.back().value("enabled").toBool());
    EXPECT_FALSE(sync->lastSent().isEmpty());
    // Positions change nothing that the buttons show.
    rig.engine->at(std::chrono::seconds(3));
    settle(30);
    EXPECT_EQ(got.size(), afterPlay);
    // A language change sends the new tips.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    settle(30);
    // Exactly one more update: the queue and the playing state are as before, so the tips alone
    // make the difference.
    ASSERT_EQ(got.size(), afterPlay + 1);
    EXPECT_EQ(got.back().value("tips").toList().value(0).toString(), QStringLiteral("Précédent"));
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    sync.reset();
    // The messenger outlives this test, and the handler refers to its locals, so it must be
    // removed before they go. The synchronisation is destroyed first and so cannot send to a
    // channel without a handler.
    m.setHandler(channel, {});
}

TEST(TaskbarSync, PressesReachTheQueue) {
    Rig rig;
    run(rig.queue().playAll({entry("a"), entry("b")}, 0, true));
    // The result is dropped; the read is there to create the provider, and must come before the
    // presses.
    rig.container->read(taskbarButtonsProvider);
    app::Messenger::instance().invoke(app::ui_end(app::kTaskbarChannel), QStringLiteral("pressed"), QStringLiteral("next"));
    // An unknown word right after "next" must not undo it or keep it from taking effect.
    app::Messenger::instance().invoke(app::ui_end(app::kTaskbarChannel), QStringLiteral("pressed"), QStringLiteral("bogus"));
    ASSERT_TRUE(wait_until([&] { return rig.currentTitle() == QStringLiteral("b"); }));
}

TEST(MiniPlayerMode, TheFrameSeesTheModeByName) {
    // Published where the provider is made: a copy taken before the provider exists is empty.
    auto window = std::make_shared<RecordingWindow>();
    state::Container c({state::overrideWithValue(appWindowProvider, std::shared_ptr<AppWindow>(window))});
    const state::QmlEntry* entry = state::findQmlEntry(QStringLiteral("miniPlayer"));
    ASSERT_NE(entry, nullptr);
    run(c.notifier(miniPlayerProvider).enter());
    const state::QmlSnapshot s = entry->snapshot(c, {});
    EXPECT_TRUE(s.value.toMap().value(QStringLiteral("compact")).toBool());
    const state::QmlEntry* dj = state::findQmlEntry(QStringLiteral("djAudioOwner"));
    ASSERT_NE(dj, nullptr);
    // With no owner the value is an invalid variant, not an empty map, so the frame can tell that
    // nobody holds the DJ audio.
    EXPECT_FALSE(dj->snapshot(c, {}).value.isValid());
}
