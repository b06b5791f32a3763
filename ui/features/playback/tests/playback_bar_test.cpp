// The playback bar's view model against the playback state and a scripted engine.
#include "kestova/playback/playback_bar_model.hpp"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include "scripted_engine.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/online_problem.hpp"
#include "kestova/router/router.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
std::vector<state::Override> no_engine() {
    return {state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>())};
}
}  // namespace

TEST(PlaybackBar, CompactBelow1024) {
    struct Case {
        double width;
        bool compact;
        int side, volume;
    };
    for (const Case& c : {Case{1023, true, 240, 70}, Case{1024, false, 320, 96}, Case{800, true, 240, 70},
                          Case{1920, false, 320, 96}}) {
        const BarLayout l = bar_layout(c.width);
        EXPECT_EQ(l.compact, c.compact) << c.width;
        EXPECT_EQ(l.sideWidth, c.side) << c.width;
        EXPECT_EQ(l.volumeWidth, c.volume) << c.width;
    }
}

TEST(PlaybackBar, SeekTargetAndStep) {
    EXPECT_EQ(seek_target_ms(0.5, 1001), 501);   // 500.5: halves away from zero
    EXPECT_EQ(seek_target_ms(0.25, 240'000), 60'000);
    EXPECT_DOUBLE_EQ(seek_step(100'000), 0.05);  // 5 s of 100 s
    EXPECT_DOUBLE_EQ(seek_step(0), 0.05);        // no length
    EXPECT_DOUBLE_EQ(seek_step(240'000), 5000.0 / 240'000);
}

TEST(PlaybackBar, EmptyQueueShowsTheEmptyState) {
    state::Container c(no_engine());
    PlaybackBarModel bar;
    bar.setContainer(&c);
    EXPECT_FALSE(bar.hasEntry());
    EXPECT_FALSE(bar.hasNext());
    EXPECT_FALSE(bar.hasLength());
    EXPECT_FALSE(bar.playing());
    EXPECT_DOUBLE_EQ(bar.volume(), 1.0);
    EXPECT_EQ(bar.repeat(), QStringLiteral("off"));
    // Shuffle and Repeat still work; Previous, Play and Next do nothing.
    bar.toggleShuffle();
    bar.cycleRepeat();
    bar.togglePlay();
    bar.next();
    settle();
    EXPECT_TRUE(bar.shuffle());
    EXPECT_EQ(bar.repeat(), QStringLiteral("all"));
    EXPECT_FALSE(bar.hasNext());  // repeat all with an empty order: still nothing next
}

TEST(PlaybackBar, FollowsTheQueueAndTheSnapshots) {
    auto engine = std::make_shared<ScriptedEngine>();
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine))});
    PlaybackBarModel bar;
    bar.setContainer(&c);
    int entryChanges = 0;
    QObject::connect(&bar, &PlaybackBarModel::entryChanged, [&] { ++entryChanges; });

    run(c.notifier(queueProvider).playAll({entry("One"), entry("Two")}, 1));
    settle();
    EXPECT_TRUE(bar.hasEntry());
    EXPECT_EQ(bar.title(), QStringLiteral("Two"));
    EXPECT_EQ(bar.artist(), QStringLiteral("Artist"));
    EXPECT_FALSE(bar.hasNext());  // the last entry, repeat off
    const QString firstKey = bar.coverViewKey();
    bar.cycleRepeat();
    settle();
    EXPECT_TRUE(bar.hasNext());  // repeat all: the last entry has a next one
    EXPECT_EQ(entryChanges, 1);  // the repeat change left the left block alone

    PlaybackSnapshot s;
    s.status = PlaybackStatus::playing;
    s.position = 61'500ms;
    s.duration = 240'000'400us;
    s.buffered = 90s;
    s.volume = 0.6;
    engine->send(s);
    settle();
    EXPECT_TRUE(bar.playing());
    EXPECT_TRUE(bar.moving());
    EXPECT_DOUBLE_EQ(bar.positionMs(), 61'500);
    EXPECT_DOUBLE_EQ(bar.durationMs(), 240'000);  // whole milliseconds
    EXPECT_DOUBLE_EQ(bar.seekStepValue(), 5000.0 / 240'000);

    bar.seek(0.5);
    bar.toggleMute();
    settle();
    EXPECT_EQ(engine->seeks, (std::vector<microseconds>{120'000ms}));
    EXPECT_EQ(engine->volumes, (std::vector<double>{0.0}));
    EXPECT_TRUE(bar.muted());
    bar.toggleMute();
    settle();
    EXPECT_EQ(engine->volumes, (std::vector<double>{0.0, 0.6}));
    EXPECT_FALSE(bar.muted());

    run(c.notifier(queueProvider).next());  // to "One": another media, another cover key
    settle();
    EXPECT_EQ(bar.title(), QStringLiteral("One"));
    EXPECT_NE(bar.coverViewKey(), firstKey);

    s.duration = 0us;  // a live stream: no length, the slider is disabled and seeks nothing
    s.buffering = true;
    engine->send(s);
    settle();
    EXPECT_FALSE(bar.hasLength());
    EXPECT_FALSE(bar.moving());
    bar.seek(0.5);
    settle();
    EXPECT_EQ(engine->seeks.size(), 1u);
}

TEST(PlaybackBar, LeftBlockOpensThePlayerOfTheEntry) {
    struct Case {
        QueueEntry e;
        const char* location;
    };
    QueueEntry book = entry("Book");
    book.focusKey = QStringLiteral("audiobook:1");
    for (const Case& k : {Case{entry("Song"), "/now"}, Case{entry("Film", true), "/listen/cinema/watch"},
                          Case{book, "/listen/focus/player"}}) {
        state::Container c(no_engine());
        PlaybackBarModel bar;
        bar.setContainer(&c);
        run(c.notifier(queueProvider).playAll({k.e}));
        settle();
        bar.openNowPlaying(QRectF(10, 700, 56, 56));
        EXPECT_EQ(c.read(router::routerProvider)->location().toStdString(), k.location);
        if (std::string(k.location) == "/now") {
            EXPECT_EQ(c.read(coverOriginProvider)->rectOf(bar.coverViewKey()), QRectF(10, 700, 56, 56));
        }
    }
}

TEST(PlaybackBar, TempoFollowsTheCurrentEntry) {
    // "One" has a tempo, "Two" none.
    const BpmLoader loader = [](QString path) -> QCoro::Task<std::optional<double>> {
        if (path.endsWith(QStringLiteral("One.mp3"))) co_return 128.0;
        co_return std::nullopt;
    };
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>()),
                        state::overrideWithValue(bpmLoaderProvider, loader)});
    PlaybackBarModel bar;
    bar.setContainer(&c);
    EXPECT_DOUBLE_EQ(bar.bpm(), 0);  // no entry

    run(c.notifier(queueProvider).playAll({entry("One"), entry("Two"), entry("One")}, 0));
    settle();
    EXPECT_DOUBLE_EQ(bar.bpm(), 128);
    run(c.notifier(queueProvider).next());
    settle();
    EXPECT_DOUBLE_EQ(bar.bpm(), 0);  // "Two": not known
    run(c.notifier(queueProvider).next());
    settle();
    EXPECT_DOUBLE_EQ(bar.bpm(), 128);
}

// While the current online entry's stream is resolved the play button shows the ring; a failed
// resolution replaces the artist line with the problem's title, for that entry only.
TEST(PlaybackBar, ResolvingRingAndFailureLineFollowTheCurrentEntry) {
    auto engine = std::make_shared<ScriptedEngine>();
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine))});
    PlaybackBarModel bar;
    bar.setContainer(&c);
    run(c.notifier(queueProvider).playAll({entry("One"), entry("Two")}, 0));
    settle();
    ASSERT_TRUE(bar.hasEntry());
    EXPECT_FALSE(bar.resolving());
    EXPECT_EQ(bar.failureTitle(), QString());
    const EntryRef first = c.read(queueProvider).currentRef();

    auto& online = c.notifier(onlinePlaybackProvider);
    online.resolving(first);
    settle();
    EXPECT_TRUE(bar.resolving());
    EXPECT_EQ(bar.failureTitle(), QString());

    online.failed(first, OnlineFailure(OnlineFailureKind::slow, QStringLiteral("timed out")));
    settle();
    EXPECT_FALSE(bar.resolving());
    const QString title = onlineProblemText(l10n::L10nQml::instance()->current(), OnlineFailureKind::slow).title;
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(bar.failureTitle(), title);
    EXPECT_EQ(bar.artist(), QStringLiteral("Artist"));  // the view shows the failure in its place

    run(c.notifier(queueProvider).next());  // another entry: its own line again
    settle();
    EXPECT_EQ(bar.title(), QStringLiteral("Two"));
    EXPECT_EQ(bar.failureTitle(), QString());
    online.resolving(first);  // an entry that is no longer current shows no ring
    settle();
    EXPECT_FALSE(bar.resolving());
}
