// The least playback state: the queue's rules and the mute memory.
#include "kestova/playback/playback_state.hpp"

#include <gtest/gtest.h>

#include "fake_engine.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;

namespace {
// Blocks until the task has finished, turning the event loop meanwhile, so the expectations after
// a call see its final state.
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
}  // namespace

TEST(QueueState, HasNext) {
    struct Case {
        int size, position;
        RepeatSetting repeat;
        bool hasNext;
    };
    // An empty queue has position -1 and no next entry, even with repeat all. At the last of three
    // entries (position 2) only repeat all gives a next one; repeat one does not.
    for (const Case& c : {Case{0, -1, RepeatSetting::off, false}, Case{0, -1, RepeatSetting::all, false},
                          Case{3, 1, RepeatSetting::off, true}, Case{3, 2, RepeatSetting::off, false},
                          Case{3, 2, RepeatSetting::one, false}, Case{3, 2, RepeatSetting::all, true}}) {
        QueueState s;
        for (int i = 0; i < c.size; ++i) {
            s.entries.push_back(entry("t"));
            // Unshuffled order: each entry's own index, so three entries give 0, 1, 2.
            s.order.push_back(i);
        }
        s.position = c.position;
        s.repeat = c.repeat;
        EXPECT_EQ(s.hasNext(), c.hasNext) << c.size << " " << c.position;
        EXPECT_EQ(s.current() != nullptr, c.position >= 0);
    }
}

TEST(QueueController, RepeatCyclesAndShuffleKeepsTheCurrentEntry) {
    state::Container c;
    QueueController& q = c.notifier(queueProvider);
    // Three steps from the initial off go through all and one and end at off again, which leaves
    // repeat off for the rest of the test.
    std::vector<RepeatSetting> seen;
    for (int i = 0; i < 3; ++i) {
        run(q.cycleRepeat());
        seen.push_back(c.read(queueProvider).repeat);
    }
    EXPECT_EQ(seen, (std::vector<RepeatSetting>{RepeatSetting::all, RepeatSetting::one, RepeatSetting::off}));

    std::vector<QueueEntry> entries;
    for (const char* t : {"a", "b", "c", "d", "e"}) entries.push_back(entry(t));
    run(q.playAll(entries, 9));  // clamped to the last
    EXPECT_EQ(c.read(queueProvider).current()->title, QStringLiteral("e"));
    run(q.toggleShuffle());
    const QueueState& s = c.read(queueProvider);
    EXPECT_TRUE(s.shuffle);
    EXPECT_EQ(s.current()->title, QStringLiteral("e"));
    // The shuffled order itself is not fixed, so a sorted copy is compared: each of the five
    // indexes must occur exactly once, none lost or doubled.
    std::vector<int> sorted = s.order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
    run(q.playAll({}));  // an empty list does nothing
    EXPECT_EQ(c.read(queueProvider).entries.size(), 5u);
}

TEST(QueueController, NextWrapsOnlyWithRepeatAllAndLoadsIntoTheEngine) {
    auto engine = std::make_shared<FakeEngine>();
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine))});
    QueueController& q = c.notifier(queueProvider);
    run(q.playAll({entry("a"), entry("b")}, 1));
    run(q.next());
    EXPECT_EQ(c.read(queueProvider).position, 1);  // last entry, repeat off: stays
    run(q.cycleRepeat());                          // all
    run(q.next());
    EXPECT_EQ(c.read(queueProvider).position, 0);
    // Exactly two loads: the refused next at the end of the queue did not load b again.
    EXPECT_EQ(engine->loads, (std::vector<QString>{QStringLiteral("/music/b.mp3"), QStringLiteral("/music/a.mp3")}));

    run(q.togglePlay());  // loaded and not playing: plays
    EXPECT_EQ(engine->plays, 1);
    // The status is set by hand here; the same toggle call now has to pause.
    engine->current.status = PlaybackStatus::playing;
    run(q.togglePlay());
    EXPECT_EQ(engine->pauses, 1);

    engine->current.position = std::chrono::seconds(5);
    run(q.previous());  // past 3 s: back to the start
    EXPECT_EQ(engine->seeks, (std::vector<microseconds>{microseconds(0)}));
}

TEST(MuteController, RemembersTheVolumeToRestore) {
    MuteController m;
    // The argument is the present volume, the result the one to set: 0.6 is remembered and gives
    // 0, then 0 gives 0.6 back.
    EXPECT_DOUBLE_EQ(m.toggle(0.6), 0.0);
    EXPECT_DOUBLE_EQ(m.toggle(0.0), 0.6);
    MuteController fresh;
    // 0.0005 is not exactly zero but still counts as muted, and a fresh controller has no volume
    // to restore.
    EXPECT_DOUBLE_EQ(fresh.toggle(0.0005), 1.0);  // muted from the start: back to full
}
