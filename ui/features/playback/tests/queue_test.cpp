// The play queue against a scripted engine: the pure rules as tables, loads, hand-overs, the end
// of entries, missing files, the DJ mixer's claim, the continuation, online entries, the sleep
// timer and audio-only mode.
#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/engine_preferences.hpp"
#include "kestova/playback/online_problem.hpp"
#include "kestova/playback/playback_bar_model.hpp"
#include "kestova/views/playback_error.hpp"
#include "kestova/router/router.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {

QueueState state_of(int size, int position, RepeatSetting repeat) {
    QueueState s;
    for (int i = 0; i < size; ++i) {
        s.entries.push_back(std::make_shared<const QueueEntry>(entry("t")));
        s.order.push_back(i);
    }
    s.position = position;
    s.repeat = repeat;
    return s;
}

std::vector<QueueEntry> entries(std::initializer_list<const char*> titles) {
    std::vector<QueueEntry> out;
    for (const char* t : titles) out.push_back(entry(t));
    return out;
}

std::vector<QString> names(std::initializer_list<const char*> files) {
    std::vector<QString> out;
    for (const char* f : files) out.push_back(QString::fromUtf8(f));
    return out;
}

}  // namespace

TEST(QueueRules, DerivedValuesAndTheNextPlace) {
    struct Case {
        int size, position;
        RepeatSetting repeat;
        bool hasNext, hasPrevious;
        std::optional<int> next;
    };
    const auto off = RepeatSetting::off, one = RepeatSetting::one, all = RepeatSetting::all;
    for (const Case& c : {Case{0, -1, off, false, false, {}}, Case{0, -1, all, false, false, {}},
                          Case{3, 0, off, true, false, 1}, Case{3, 1, off, true, true, 2},
                          Case{3, 2, off, false, true, {}}, Case{3, 2, one, false, true, {}},
                          Case{3, 1, one, true, true, {}}, Case{3, 2, all, true, true, 0},
                          Case{1, 0, all, true, true, {}}}) {
        const QueueState s = state_of(c.size, c.position, c.repeat);
        EXPECT_EQ(s.hasNext(), c.hasNext) << c.size << "/" << c.position;
        EXPECT_EQ(s.hasPrevious(), c.hasPrevious) << c.size << "/" << c.position;
        EXPECT_EQ(next_place(s), c.next) << c.size << "/" << c.position;
        EXPECT_EQ(s.current() != nullptr, c.position >= 0);
    }
}

TEST(QueueRules, EntrySeedAndLibraryEntry) {
    QueueEntry a = entry("Same"), b = entry("Same");
    EXPECT_EQ(a.seed(), b.seed());
    a.libraryId = 42;
    EXPECT_EQ(a.seed(), 42);
    api::LibraryItem item = library_item(7, "");
    item.artist.reset();
    item.duration = 61.2345;
    item.thumbnail = "/c/7.jpg";
    const QueueEntry e = queue_entry_of(item, std::nullopt);
    EXPECT_EQ(e.artist, std::nullopt);
    EXPECT_EQ(e.duration, microseconds(61'235'000));  // whole milliseconds
    EXPECT_EQ(e.source.uri, QUrl::fromLocalFile(QStringLiteral("/music/7.mp3")));
    EXPECT_EQ(e.cover, QStringLiteral("/c/7.jpg"));
    EXPECT_EQ(queue_entry_of(item, QStringLiteral("?")).artist, QStringLiteral("?"));
}

TEST(QueueController, PlayAllClampsAndEnqueueNextGoesAfterTheCurrent) {
    Rig rig;
    run(rig.queue().playAll(entries({"a", "b", "c", "d", "e"}), 99));
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("e"));
    run(rig.queue().toggleShuffle());
    run(rig.queue().playAll(entries({"a", "b", "c", "d", "e"}), 2, true));  // in order despite shuffle
    EXPECT_EQ(rig.state().order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(rig.state().shuffle);
    run(rig.queue().enqueue(entries({"f", "g"}), true));
    EXPECT_EQ(rig.state().order, (std::vector<int>{0, 1, 2, 5, 6, 3, 4}));
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("c"));
    run(rig.queue().toggleShuffle());  // off: the order of adding, the current entry at its own index
    EXPECT_EQ(rig.state().order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rig.state().position, 2);

    rig.queue().moveUpcoming(0, 99);
    EXPECT_EQ(rig.state().order, (std::vector<int>{0, 1, 2, 4, 5, 6, 3}));
    rig.queue().removeUpcoming(0);
    EXPECT_EQ(rig.state().upcoming().size(), 3u);
    run(rig.queue().cycleRepeat());  // all
    rig.queue().clearUpcoming();
    EXPECT_TRUE(rig.state().hasNext());  // repeat all: the first of the order follows
    settle();
}

TEST(QueueController, PreviousRestartsAfterThreeSeconds) {
    struct Case {
        int start;
        microseconds at;
        RepeatSetting repeat;
        const char* expected;
        bool seeked;
    };
    for (const Case& c : {Case{1, 2900ms, RepeatSetting::off, "a", false}, Case{1, 3100ms, RepeatSetting::off, "b", true},
                          Case{0, 1s, RepeatSetting::off, "a", true}, Case{0, 1s, RepeatSetting::all, "c", false}}) {
        Rig rig;
        run(rig.queue().playAll(entries({"a", "b", "c"}), c.start));
        while (rig.state().repeat != c.repeat) run(rig.queue().cycleRepeat());
        rig.engine->at(c.at);
        settle();
        run(rig.queue().previous());
        EXPECT_EQ(rig.currentTitle(), QString::fromUtf8(c.expected)) << c.at.count();
        EXPECT_EQ(!rig.engine->seeks.empty(), c.seeked) << c.at.count();
    }
}

TEST(QueueController, FollowsGaplessAndCrossfadedHandOvers) {
    for (const int crossfade : {0, 6}) {
        Rig rig(QJsonObject{{"gapless", true}, {"crossfadeSecs", crossfade}});
        rig.engine->crossfade = crossfade > 0;
        run(rig.queue().playAll(entries({"a", "b", "c"})));
        const microseconds fade = std::chrono::seconds(crossfade);
        ASSERT_EQ(rig.engine->prepared.back(), std::make_pair(QStringLiteral("b.mp3"), fade));
        rig.engine->finish();  // the engine moves on by itself
        settle();
        EXPECT_EQ(rig.currentTitle(), QStringLiteral("b"));
        EXPECT_EQ(rig.engine->prepared.back(), std::make_pair(QStringLiteral("c.mp3"), fade));
        rig.engine->finish();
        settle();
        EXPECT_EQ(rig.currentTitle(), QStringLiteral("c"));
        EXPECT_EQ(rig.engine->prepared.back().first, QString());  // nothing follows the last
        rig.engine->finish();  // ended
        settle();
        EXPECT_EQ(rig.currentTitle(), QStringLiteral("c"));
        EXPECT_EQ(rig.engine->opens, names({"a.mp3"}));  // one open, two hand-overs
    }
}

TEST(QueueController, PreparationFollowsThePreferences) {
    // Gapless off, crossfade 0: every load withdraws the successor.
    Rig plain(QJsonObject{{"gapless", false}, {"crossfadeSecs", 0}});
    run(plain.queue().playAll(entries({"a", "b"})));
    EXPECT_EQ(plain.engine->prepared, (std::vector<std::pair<QString, microseconds>>{{QString(), 0us}}));
    plain.engine->finish();  // ended: the queue advances and opens b
    settle();
    EXPECT_EQ(plain.engine->opens, names({"a.mp3", "b.mp3"}));

    // A preference change prepares at once; a video after audio is never crossfaded.
    Rig rig(QJsonObject{{"gapless", true}, {"crossfadeSecs", 0}});
    rig.engine->crossfade = true;
    std::vector<QueueEntry> list = entries({"a"});
    list.push_back(entry("film", true));
    run(rig.queue().playAll(list));
    EXPECT_EQ(rig.engine->prepared.back(), std::make_pair(QStringLiteral("film.mkv"), 0us));
    app::PlaybackPrefs p = rig.prefs->value();
    p.gapless = false;
    p.crossfadeSecs = 6;
    QCoro::waitFor(rig.prefs->save(p));
    settle();
    EXPECT_EQ(rig.engine->prepared.back(), std::make_pair(QString(), 0us));  // not prepared at all

    // Repeat one: the end does not advance and nothing is prepared.
    Rig once(QJsonObject{{"gapless", true}});
    run(once.queue().playAll(entries({"a", "b"})));
    run(once.queue().cycleRepeat());
    run(once.queue().cycleRepeat());
    EXPECT_EQ(once.engine->repeats.back(), RepeatSetting::one);
    EXPECT_EQ(once.engine->prepared.back().first, QString());
    once.engine->finish();
    settle();
    EXPECT_EQ(once.currentTitle(), QStringLiteral("a"));
    EXPECT_EQ(once.engine->opens.size(), 1u);
}

TEST(EnginePreferences, ReachTheEngineOnceLoadedAndOnEachChangeOfTheirOwn) {
    auto engine = std::make_shared<ScriptedEngine>();
    auto prefs = prefs_controller(QJsonObject{{"audioOutput", "pulse/headphones"}, {"normalize", true}}, false);
    state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine)),
                        state::overrideWithValue(app::playbackPrefsProvider, prefs)});
    auto keeper = c.watch(enginePreferencesProvider, [](const bool&) {});
    EXPECT_TRUE(engine->preferences.empty());  // nothing before the preferences have loaded
    QCoro::waitFor(prefs->load());
    ASSERT_EQ(engine->preferences.size(), 1u);
    EXPECT_EQ(engine->preferences[0].audioOutput, QStringLiteral("pulse/headphones"));
    EXPECT_TRUE(engine->preferences[0].normalize);

    // A change of another preference does not reach the engine; one of the engine's own does.
    app::PlaybackPrefs p = prefs->value();
    p.crossfadeSecs = 4;
    QCoro::waitFor(prefs->save(p));
    EXPECT_EQ(engine->preferences.size(), 1u);
    p.engine.subtitleLanguage = QStringLiteral("de");
    p.subtitleChosen = true;  // as a choice in Settings does
    QCoro::waitFor(prefs->save(p));
    ASSERT_EQ(engine->preferences.size(), 2u);
    EXPECT_EQ(engine->preferences[1], p.engine);

    // Watched after the load, it hands the current preferences over at once.
    auto later = std::make_shared<ScriptedEngine>();
    state::Container d({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(later)),
                        state::overrideWithValue(app::playbackPrefsProvider, prefs)});
    auto keeperD = d.watch(enginePreferencesProvider, [](const bool&) {});
    EXPECT_EQ(later->preferences, std::vector<engine::EnginePreferences>{p.engine});
}

// Subtitles the user has not chosen follow the interface language, as it changes; a stored
// choice (a language or none) stays.
TEST(EnginePreferences, SubtitlesFollowTheInterfaceLanguageUntilChosen) {
    struct Case {
        const char* name;
        QJsonObject stored;
        const char* language;
        std::optional<QString> applied;          // the subtitle language handed to the engine
        std::optional<QString> afterFrench;       // ... once the interface turns French
    };
    const std::vector<Case> cases = {
        {"not chosen, English", {}, "en", QStringLiteral("en"), QStringLiteral("fr")},
        {"not chosen, Malagasy", {{"gapless", false}}, "mg", QStringLiteral("mg"), QStringLiteral("fr")},
        {"chosen French", {{"subtitleLanguage", "fr"}}, "en", QStringLiteral("fr"), QStringLiteral("fr")},
        {"chosen German", {{"subtitleLanguage", "de"}}, "en", QStringLiteral("de"), QStringLiteral("de")},
        {"chosen none", {{"subtitleLanguage", QJsonValue::Null}}, "en", std::nullopt, std::nullopt},
        {"malformed: not chosen", {{"subtitleLanguage", 7}}, "en", QStringLiteral("en"), QStringLiteral("fr")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(k.language));
        auto engine = std::make_shared<ScriptedEngine>();
        state::Container c({state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(engine)),
                            state::overrideWithValue(app::playbackPrefsProvider, prefs_controller(k.stored))});
        auto keeper = c.watch(enginePreferencesProvider, [](const bool&) {});
        ASSERT_FALSE(engine->preferences.empty());
        EXPECT_EQ(engine->preferences.back().subtitleLanguage, k.applied);
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
        EXPECT_EQ(engine->preferences.back().subtitleLanguage, k.afterFrench);
    }
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

TEST(QueueController, ANewerLoadEndsOneUnderWayEvenOfTheSameEntry) {
    Rig rig({}, {slow_presence_check()});
    run(rig.queue().playAll({library_entry("a", 1)}));
    run(rig.queue().cycleRepeat());  // all: a queue of one goes on with the same entry
    QCoro::Task<void> first = rig.queue().next();
    QCoro::Task<void> second = rig.queue().next();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(rig.engine->opens, names({"a.mp3", "a.mp3"}));  // one open for the two skips
}

// A pause while the queue moves on at the end of an entry (its load still waiting) keeps the next
// entry paused when it opens; a play asked for afterwards plays as usual.
TEST(QueueController, APauseDuringTheMoveOnAtAnEndKeepsTheNextEntryPaused) {
    Rig rig(QJsonObject{{"gapless", false}, {"crossfadeSecs", 0}}, {slow_presence_check()});
    run(rig.queue().playAll({library_entry("a", 1), library_entry("b", 2), library_entry("c", 3)}));
    ASSERT_TRUE(wait_until([&] { return rig.engine->current().status == PlaybackStatus::playing; }));
    rig.engine->finish();  // a ended: the load of b waits in its presence check
    settle(2);
    run(rig.queue().pause());
    ASSERT_TRUE(wait_until([&] { return rig.engine->opens.size() == 2; }));
    settle();
    EXPECT_EQ(rig.engine->opens.back(), QStringLiteral("b.mp3"));
    EXPECT_EQ(rig.engine->current().status, PlaybackStatus::paused);
    run(rig.queue().next());
    ASSERT_TRUE(wait_until([&] { return rig.engine->opens.size() == 3; }));
    settle();
    EXPECT_EQ(rig.engine->current().status, PlaybackStatus::playing);
}

TEST(QueueController, MissingFilesAreSkippedInAChain) {
    Rig rig;
    *rig.missing = {1, 2, 3, 5};
    std::vector<SkippedMissing> notices;
    auto watch = rig.container->watch(skippedMissingProvider, [&](const std::optional<SkippedMissing>& n) {
        if (n) notices.push_back(*n);
    });
    run(rig.queue().playAll({library_entry("m1", 1), library_entry("m2", 2), library_entry("m3", 3),
                             library_entry("here", 4), library_entry("last", 5)}));
    ASSERT_EQ(notices.size(), 3u);
    for (const auto& n : notices) EXPECT_TRUE(n.skipped);
    EXPECT_EQ(rig.engine->opens, names({"here.mp3"}));
    run(rig.queue().next());  // the missing last entry: one notice, and the engine is asked to open it
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_FALSE(notices.back().skipped);
    EXPECT_EQ(rig.engine->opens.back(), QStringLiteral("last.mp3"));
}

TEST(QueueController, EveryLoadChainStartsWithNoSkipsCounted) {
    // A chain that skipped two missing files is overtaken while it checks the third; the next
    // queue's chain must still be able to skip its own missing first entry.
    Rig rig({}, {state::overrideWithValue(presenceCheckProvider, PresenceCheck([](int64_t id) -> QCoro::Task<bool> {
        if (id == 3) co_await QCoro::sleepFor(200ms);
        co_return id >= 10;
    }))});
    auto first = rig.queue().playAll(
        {library_entry("m1", 1), library_entry("m2", 2), library_entry("m3", 3), library_entry("p", 10)});
    settle();
    run(rig.queue().playAll({library_entry("m4", 4), library_entry("q", 11)}));
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("q"));
    EXPECT_EQ(rig.engine->opens, names({"q.mp3"}));
    QCoro::waitFor(std::move(first));  // the overtaken chain ends without opening anything
    EXPECT_EQ(rig.engine->opens, names({"q.mp3"}));
}

TEST(QueueController, ALoadThatOutlivesItsContainerEndsWithoutTouchingIt) {
    // Loads are started and dropped (taps, snapshots): the container, and the controller with it,
    // may go while one waits for the file check. AddressSanitizer reports it if the load goes on.
    QPromise<void> gate;
    gate.start();
    const QFuture<void> opened = gate.future();
    Rig rig({}, {state::overrideWithValue(presenceCheckProvider, PresenceCheck([opened](int64_t) -> QCoro::Task<bool> {
        QFuture<void> f = opened;
        co_await f;
        co_return true;
    }))});
    auto load = rig.queue().playAll({library_entry("a", 1), library_entry("b", 2)});
    settle();
    rig.container.reset();
    gate.finish();
    QCoro::waitFor(std::move(load));
    EXPECT_TRUE(rig.engine->opens.empty());
}

TEST(QueueController, TheDjMixerGetsTheTransportAndHandsTheAudioBack) {
    Rig rig;
    auto dj = std::make_shared<FakeDj>();
    DjOwnerNotifier& owner = rig.container->notifier(djAudioOwnerProvider);
    owner.claim(dj);
    run(rig.queue().next());
    run(rig.queue().togglePlay());
    run(rig.queue().previous());
    EXPECT_EQ(dj->calls, names({"next", "toggleSession"}));
    run(rig.queue().playAll(entries({"a"})));  // a load hands the audio back first
    EXPECT_EQ(dj->calls.back(), QStringLiteral("release"));
    EXPECT_EQ(rig.container->read(djAudioOwnerProvider), nullptr);
    EXPECT_EQ(rig.engine->opens, names({"a.mp3"}));
}

TEST(QueueController, ContinuesAMusicQueueThatRunsOut) {
    Rig rig;
    for (int id = 1; id <= 30; ++id) rig.library->items.push_back(library_item(id, id % 2 ? "Odd" : "Even"));
    run(rig.queue().playAll({library_entry("one", 1), library_entry("two", 2), library_entry("three", 3)}));
    EXPECT_EQ(rig.state().entries.size(), 3u);  // two entries follow: nothing added
    run(rig.queue().next());
    ASSERT_EQ(rig.state().entries.size(), 13u);  // one follows: ten picks appended after the third
    std::set<int64_t> ids;
    for (const EntryRef& e : rig.state().entries) ids.insert(*e->libraryId);
    EXPECT_EQ(ids.size(), 13u);  // none of them already queued
    EXPECT_EQ(rig.state().order.size(), 13u);

    Rig repeating;
    repeating.library->items = rig.library->items;
    run(repeating.queue().cycleRepeat());
    run(repeating.queue().playAll({library_entry("one", 1)}));
    EXPECT_EQ(repeating.state().entries.size(), 1u);

    Rig radio;
    radio.library->items = rig.library->items;
    run(radio.queue().playAll({library_entry("seed", 1), library_entry("other", 2)}));
    QueueEntry seed = *radio.state().current();
    const int picks = QCoro::waitFor(radio.queue().startRadio(seed, QStringLiteral("?")));
    settle();
    EXPECT_EQ(picks, 25);
    EXPECT_EQ(radio.state().entries.size(), 26u);
    EXPECT_EQ(radio.engine->opens.size(), 1u);  // the seed goes on playing
    radio.library->items = {library_item(1, "Odd")};
    EXPECT_EQ(QCoro::waitFor(radio.queue().startRadio(seed, QStringLiteral("?"))), 0);
}

TEST(QueueController, MusicIsContinuedWithMusicOnly) {
    // The library holds four more songs and, closer by artist, a course, an audiobook and a
    // podcast: the continuation and the radio take the songs alone.
    Rig rig;
    for (int id = 1; id <= 6; ++id) rig.library->items.push_back(library_item(id, "Vera"));
    for (int id = 7; id <= 30; ++id) {
        api::LibraryItem spoken = library_item(id, "Vera");
        spoken.focusKind = id % 3 == 0 ? api::FocusKind::course : id % 3 == 1 ? api::FocusKind::audiobook
                                                                               : api::FocusKind::podcast;
        rig.library->items.push_back(spoken);
    }
    run(rig.queue().playAll({library_entry("one", 1), library_entry("two", 2)}));
    ASSERT_EQ(rig.state().entries.size(), 6u);
    for (const EntryRef& e : rig.state().entries) EXPECT_LE(*e->libraryId, 6) << e->title.toStdString();

    QueueEntry seed = *rig.state().current();
    EXPECT_EQ(QCoro::waitFor(rig.queue().startRadio(seed, QStringLiteral("?"))), 5);
    settle();
    for (const EntryRef& e : rig.state().entries) EXPECT_LE(*e->libraryId, 6) << e->title.toStdString();
}

namespace {
// Online resolution scripted per call: each call takes the next outcome.
class ScriptedStreams final : public OnlineStreams {
public:
    std::vector<std::optional<OnlineFailureKind>> outcomes;  // none: success
    std::vector<bool> fresh;
    QCoro::Task<MediaSource> resolve(MediaSource source, QString, bool f, bool, bool) override {
        fresh.push_back(f);
        const std::optional<OnlineFailureKind> o = outcomes.empty() ? std::nullopt : outcomes.front();
        if (!outcomes.empty()) outcomes.erase(outcomes.begin());
        if (o) throw OnlineFailure(*o, QStringLiteral("scripted"));
        co_return source.withStream(QUrl(QStringLiteral("https://stream.example/") + source.uri.path()));
    }
};

QueueEntry online(const char* id, microseconds duration = 180s) {
    QueueEntry e;
    e.title = QString::fromUtf8(id);
    e.source = MediaSource(QUrl(QStringLiteral("kestova-online:") + e.title));
    e.onlineVideoId = e.title;
    e.duration = duration;
    return e;
}
}  // namespace

TEST(QueueController, ResolvesRetriesAndReopensOnlineStreams) {
    auto streams = std::make_shared<ScriptedStreams>();
    Rig rig({}, {state::overrideWithValue(onlineStreamsProvider, std::shared_ptr<OnlineStreams>(streams))});
    streams->outcomes = {OnlineFailureKind::slow, std::nullopt};
    run(rig.queue().playAll({online("v1")}));
    EXPECT_EQ(streams->fresh.size(), 2u);  // a time-out is tried once more
    EXPECT_EQ(rig.engine->opens, names({"kestova-online:v1"}));
    EXPECT_FALSE(rig.container->read(onlineResolvingProvider));

    Rig failing({}, {state::overrideWithValue(onlineStreamsProvider, std::shared_ptr<OnlineStreams>(streams))});
    streams->fresh.clear();
    streams->outcomes = {OnlineFailureKind::network};
    run(failing.queue().playAll({online("v2")}));
    EXPECT_EQ(streams->fresh.size(), 1u);  // not retried
    EXPECT_TRUE(failing.engine->opens.empty());
    EXPECT_EQ(failing.container->read(onlinePlaybackProvider).failureKind, OnlineFailureKind::network);

    // An error near the end is the end; in the middle the stream reopens once, fresh, where it was.
    rig.engine->at(178s);
    rig.engine->at(178s, PlaybackStatus::error);
    settle();
    EXPECT_EQ(rig.engine->opens.size(), 1u);
    rig.engine->at(90s);
    rig.engine->at(90s, PlaybackStatus::error);
    settle();
    ASSERT_EQ(rig.engine->opens.size(), 2u);
    EXPECT_EQ(rig.engine->openedAt.back(), microseconds(90s));
    EXPECT_TRUE(streams->fresh.back());
    rig.engine->at(105s);
    rig.engine->at(105s, PlaybackStatus::error);
    settle();
    EXPECT_EQ(rig.engine->opens.size(), 2u);

    // The clip of the playing track continues where the track was.
    rig.engine->at(42s);
    settle();
    QueueEntry clip = online("v1");
    clip.isVideo = true;
    run(rig.queue().replaceCurrent(clip));
    EXPECT_EQ(rig.engine->openedAt.back(), microseconds(42s));
    EXPECT_TRUE(rig.state().current()->isVideo);
}

// A failed online entry says why wherever the player shows it, only while it is the current
// entry, and "Retry" resolves it again.
TEST(QueueController, OnlineFailureReachesTheBarAndTheErrorCard) {
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    auto streams = std::make_shared<ScriptedStreams>();
    // The text the core sends for an extractor that cannot reach the site.
    const QString offline = QStringLiteral(
        "network: ERROR: [youtube] v1: Unable to download API page: <urlopen error [Errno -2] Name or service "
        "not known>\nsecond line");
    struct FailingOnce final : OnlineStreams {
        std::shared_ptr<ScriptedStreams> then;
        QString text;
        QCoro::Task<MediaSource> resolve(MediaSource s, QString id, bool f, bool a, bool c) override {
            if (!text.isEmpty()) {
                const QString t = std::exchange(text, QString());
                throw std::runtime_error(t.toStdString());
            }
            co_return co_await then->resolve(std::move(s), std::move(id), f, a, c);
        }
    };
    auto failing = std::make_shared<FailingOnce>();
    failing->then = streams;
    failing->text = offline;
    Rig net({}, {state::overrideWithValue(onlineStreamsProvider, std::shared_ptr<OnlineStreams>(failing))});
    PlaybackBarModel bar;
    bar.setContainer(net.container.get());
    views::PlaybackErrorState card;
    card.setContainer(net.container.get());
    run(net.queue().playAll({online("v1"), online("v2")}, 0, true));
    settle();
    const std::optional<OnlineFailureInfo> failure = net.container->read(onlineFailureProvider);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, OnlineFailureKind::network);
    EXPECT_EQ(bar.failureTitle(), QStringLiteral("No connection"));
    EXPECT_FALSE(bar.resolving());
    EXPECT_TRUE(card.onlineFailed());
    EXPECT_EQ(card.onlineTitle(), QStringLiteral("No connection"));
    EXPECT_EQ(card.onlineMessage(), QString());
    EXPECT_EQ(card.onlineDetail(),
              QStringLiteral("v1\nnetwork: ERROR: [youtube] v1: Unable to download API page: <urlopen error [Errno "
                             "-2] Name or service not known>"));
    EXPECT_TRUE(card.hasNext());
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    EXPECT_EQ(bar.failureTitle(), QStringLiteral("Pas de connexion"));
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));

    // Retry resolves the same entry again; its success clears the failure.
    card.retry();
    settle();
    EXPECT_EQ(net.engine->opens, names({"kestova-online:v1"}));
    EXPECT_FALSE(net.container->read(onlineFailureProvider));
    EXPECT_FALSE(card.onlineFailed());
    EXPECT_EQ(bar.failureTitle(), QString());

    // A failure that belongs to another entry than the current one shows nowhere.
    streams->outcomes = {OnlineFailureKind::blocked};
    run(net.queue().next());
    settle();
    EXPECT_EQ(bar.failureTitle(), QStringLiteral("YouTube is limiting requests"));
    EXPECT_EQ(card.onlineMessage(), QStringLiteral("Try again in a few minutes."));
    EXPECT_FALSE(card.hasNext());
    run(net.queue().playAll({library_entry("Local", 7)}));
    settle();
    EXPECT_FALSE(net.container->read(onlineFailureProvider));
    EXPECT_EQ(bar.failureTitle(), QString());
    EXPECT_FALSE(card.onlineFailed());
}

// The playback error's detail names a file by its path, not by its file: address.
TEST(QueueController, PlaybackErrorDetailShowsThePath) {
    Rig rig;
    views::PlaybackErrorState card;
    card.setContainer(rig.container.get());
    QueueEntry e = entry("Song");
    e.source = MediaSource(QUrl::fromLocalFile(QStringLiteral("/music/Été/song one.mp3")));
    run(rig.queue().playAll({e}));
    settle();
    EXPECT_EQ(card.source(), QStringLiteral("/music/Été/song one.mp3"));
    EXPECT_TRUE(card.detail().startsWith(QStringLiteral("/music/Été/song one.mp3\n")));
    QueueEntry web = entry("Stream");
    web.source = MediaSource(QUrl(QStringLiteral("https://radio.example/live")));
    run(rig.queue().playAll({web}));
    settle();
    EXPECT_EQ(card.source(), QStringLiteral("https://radio.example/live"));
}

TEST(SleepTimer, TimedStopEndOfTrackAndCancel) {
    Rig rig(QJsonObject{{"gapless", true}});
    SleepTimerController& sleep = rig.container->notifier(sleepTimerProvider);
    run(rig.queue().playAll(entries({"a", "b"})));
    sleep.after(30min);
    sleep.after(15min);
    EXPECT_EQ(rig.container->read(sleepTimerProvider).endsAt, rig.clock->at.addSecs(15 * 60));
    rig.clock->advance(15min - 1s);
    settle();
    EXPECT_EQ(rig.engine->pauses, 0);
    rig.clock->advance(30min);
    settle();
    EXPECT_EQ(rig.engine->pauses, 1);  // one pause, 15 minutes after the second call
    EXPECT_EQ(rig.container->read(sleepTimerProvider), SleepTimer{});

    // End of track: the prepared successor is withdrawn and the end stops playback.
    EXPECT_EQ(rig.engine->prepared.back().first, QStringLiteral("b.mp3"));
    sleep.atEndOfTrack();
    settle();
    EXPECT_EQ(rig.engine->prepared.back().first, QString());
    rig.engine->finish();
    settle();
    EXPECT_EQ(rig.currentTitle(), QStringLiteral("a"));
    EXPECT_FALSE(rig.container->read(sleepTimerProvider).atEndOfTrack);
    EXPECT_EQ(rig.engine->prepared.back().first, QStringLiteral("b.mp3"));  // cancelled: prepared again

    // With repeat one the engine repeats again after cancel; with the DJ owning, its decks pause.
    run(rig.queue().cycleRepeat());
    run(rig.queue().cycleRepeat());
    sleep.atEndOfTrack();
    EXPECT_EQ(rig.engine->repeats.back(), RepeatSetting::off);
    sleep.cancel();
    EXPECT_EQ(rig.engine->repeats.back(), RepeatSetting::one);
    auto dj = std::make_shared<FakeDj>();
    rig.container->notifier(djAudioOwnerProvider).claim(dj);
    sleep.after(1min);
    rig.clock->advance(1min);
    settle();
    EXPECT_EQ(dj->calls, names({"pauseAll"}));
    EXPECT_EQ(rig.engine->pauses, 2);
}

TEST(AudioOnly, SwitchesTheVideoOnceAndChoosesThePage) {
    Rig rig;
    run(rig.queue().playAll({entry("film", true)}));
    QCoro::waitFor(listenOnly(*rig.container));
    QCoro::waitFor(listenOnly(*rig.container));
    EXPECT_EQ(rig.engine->video, (std::vector<bool>{false}));
    EXPECT_FALSE(opensVideoPage(*rig.container, *rig.state().current()));
    EXPECT_FALSE(opensVideoPage(*rig.container, entry("song")));
    QCoro::waitFor(showVideoAgain(*rig.container));
    EXPECT_TRUE(opensVideoPage(*rig.container, *rig.state().current()));
    EXPECT_EQ(rig.container->read(router::routerProvider)->location(), QStringLiteral("/listen/cinema/watch"));
}
