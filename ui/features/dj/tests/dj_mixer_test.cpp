// The mixer with two real deck engines (libmpv, ao=null) on generated beat tracks analysed by the
// real converter: loads, transport, gains, the audio claim, the played count, Auto DJ over a
// queue, and the sessions kept in a settings store in memory.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cmath>

#include "dj_test_support.hpp"
#include "fixture_library.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_suggestions.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/playback/playback_core.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace kestova::dj {
namespace {

using engine::PlaybackStatus;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The null outputs let libmpv decode and keep time without a sound device or a window.
engine::MpvEngine::Config quiet() {
    engine::MpvEngine::Config config;
    config.options = {{"ao", "null"}, {"vo", "null"}};
    return config;
}

// Six tracks of 14 s between 1.5 s of silence before and 1 s after, made once.
struct Tracks {
    TempFolder dir;
    std::vector<api::LibraryItem> items;
    Tracks() {
        const double tempos[] = {120, 124, 126, 122, 128, 118};
        for (int i = 0; i < 6; ++i) {
            fixtures::BeatTrack t;
            t.bpm = tempos[i];
            t.seconds = 14;
            t.silenceBefore = 1.5;
            t.silenceAfter = 1;
            const fs::path file = dir.path() / ("beat" + std::to_string(i + 1) + ".wav");
            fixtures::make_beat_track(file, t);
            api::LibraryItem item;
            item.id = 101 + i;
            item.title = "Beat " + std::to_string(i + 1);
            item.path = file.string();
            // 1.5 + 14 + 1 s, the full length with both silences. The audible part therefore runs
            // from about 1.5 s to about 15.5 s.
            item.duration = 16.5;
            item.artist = i == 4 ? "Loud Band" : "Artist " + std::to_string(i + 1);
            items.push_back(item);
        }
    }
};
Tracks& tracks() {
    static auto* t = new Tracks();
    return *t;
}

class DjTestController : public DjController {
public:
    void put(const DjStateChange& change) { update(change); }
};
const state::NotifierProvider<DjTestController> mixerProvider =
    state::NotifierProvider<DjTestController>().named("testMixer");

// Each test drives the controller through c, over a settings store, library and clock that outlive
// it. That makes a restart possible: a second start() builds a new container on the same store,
// and the session that comes back has been read from there.
class Mixer : public ::testing::Test {
protected:
    TempFolder dir;
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    std::shared_ptr<SkewClock> clock = std::make_shared<SkewClock>();
    std::shared_ptr<engine::MediaEngine> player;  // the app player's engine, when a test makes one
    std::unique_ptr<state::Container> c;

    void SetUp() override { library->items = tracks().items; }
    // The mixer ends before the app player is disposed, since it was given that player and may
    // still use it.
    void TearDown() override {
        endMixer();
        if (player) player->dispose();
    }

    // Drops the container; what its mixer still runs ends on the next turns of the loop.
    void endMixer() {
        // The weak pointer is taken before c goes away and expires when the last running work lets
        // go of it. exists() keeps a test that has not read the provider from creating a mixer
        // just to end it; without a mixer the pointer is empty and the wait ends at once.
        std::weak_ptr<const void> work = c && c->exists(mixerProvider) ? dj().work() : std::weak_ptr<const void>();
        c.reset();
        EXPECT_TRUE(waitFor([&] { return work.expired(); }));
    }

    // Can be called again within a test to act as a restart: the old mixer is ended first, so it
    // cannot write to the store beside the new one. A test that needs the app player has to set
    // player before this call, as the overrides are handed over when the container is built.
    void start(bool waitForAnalyses = true) {
        endMixer();
        const fs::path waves = dir.path() / "waves";
        std::vector<state::Override> o = djRealMixerOverrides(settings, library, waves);
        o.push_back(state::overrideWithValue(playback::clockProvider, std::shared_ptr<playback::Clock>(clock)));
        if (player) o.push_back(state::overrideWithValue(playback::mediaEngineProvider, player));
        c = std::make_unique<state::Container>(std::move(o));
        c->read(mixerProvider);
        if (!waitForAnalyses) return;
        // Analysing six tracks takes real time, hence the limit of 60 s. The count then proves
        // that no track was left without an analysis.
        ASSERT_TRUE(waitFor([&] { return !s().busy && !dj().analysisActive(); }, 60000));
        ASSERT_EQ(s().analyses->size(), library->items.size());
    }
    DjTestController& dj() { return c->notifier(mixerProvider); }
    // Reads the provider again at each call, so a condition passed to waitFor sees the state of
    // that moment.
    const DjState& s() { return c->read(mixerProvider); }
    const DjDeck& deck(int i) { return (*s().decks)[static_cast<std::size_t>(i)]; }
    const api::LibraryItem& track(int i) { return tracks().items[static_cast<std::size_t>(i)]; }
    // Throws when the track is not in the analyses, so it needs a start() that waited for them.
    const DjAnalysis& analysisOf(int i) { return s().analyses->at(track(i).id); }
    PlaybackStatus status(int d) { return deck(d).snapshot.status; }
    double position(int d) { return std::chrono::duration<double>(deck(d).snapshot.position).count(); }
    bool owned() { return c->read(playback::djAudioOwnerProvider) != nullptr; }
    std::optional<DjNotice> notice() {
        return s().message ? std::optional<DjNotice>(s().message->notice) : std::nullopt;
    }
    bool playing(int d) {
        return waitFor([&] { return status(d) == PlaybackStatus::playing; });
    }
};

TEST_F(Mixer, LoadPlayTempoSeekCueGainsPauseAllAndRelease) {
    start();
    // The cue is the analysed start to the millisecond; the deck comes paused at full volume.
    finish(dj().load(0, track(0)));
    const double startAt = *analysisOf(0).startAt;
    ASSERT_GT(startAt, 1.2);
    const milliseconds cue(std::llround(startAt * 1000));
    EXPECT_EQ(deck(0).cue, cue);
    EXPECT_FALSE(deck(0).loading);
    EXPECT_EQ(deck(0).volume, 1.0);
    ASSERT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused && deck(0).snapshot.duration > 0us; }));
    EXPECT_TRUE(waitFor([&] { return std::abs(position(0) - startAt) < 0.3; })) << position(0);
    EXPECT_EQ(deck(0).snapshot.speed, 1.0);
    // Loading makes no claim on the audio; the claim comes with the first play.
    EXPECT_FALSE(owned());

    finish(dj().toggle(0));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(owned());

    // A playing deck keeps its track unless the load replaces it.
    finish(dj().load(0, track(1)));
    EXPECT_EQ(notice(), DjNotice::pauseDeckFirst);
    EXPECT_EQ(deck(0).item->id, track(0).id);

    // Asked speeds are kept between 0.94 and 1.06, 6 % either way. The last pair puts the speed
    // back to normal for the steps that follow.
    for (const auto& [asked, got] : {std::pair{1.2, 1.06}, std::pair{0.5, 0.94}, std::pair{1.0, 1.0}}) {
        finish(dj().tempo(0, asked));
        EXPECT_TRUE(waitFor([&] { return std::abs(deck(0).snapshot.speed - got) < 1e-9; })) << asked;
    }
    finish(dj().seek(0, 9s));
    EXPECT_TRUE(waitFor([&] { return position(0) >= 9.0; }));
    finish(dj().cue(0));
    EXPECT_TRUE(waitFor([&] { return position(0) < startAt + 0.5; }));

    // The idle deck loads while the other plays; the engines get the cube roots of the gains.
    finish(dj().load(1, track(1)));
    // Clamped to 0. The volume then goes back to 1 before the gains are compared below, where both
    // decks need their full level.
    finish(dj().volume(1, -0.2));
    EXPECT_EQ(deck(1).volume, 0.0);
    finish(dj().volume(1, 1));
    finish(dj().crossfade(0.5));
    finish(dj().master(1.5));
    EXPECT_EQ(s().master, 1.0);
    const auto gains = djDeckGains(s());
    // 0.6010408 is the middle of the crossfader curve. With deck volume and master both at 1, the
    // loudness correction is the one other factor.
    EXPECT_NEAR(gains[0], 0.6010408 * analysisOf(0).loudnessGain(), 1e-6);
    for (int d = 0; d < 2; ++d)
        EXPECT_TRUE(waitFor([&] { return std::abs(dj().engineOf(d)->current().volume - std::cbrt(gains[d])) < 1e-6; }))
            << d << " " << dj().engineOf(d)->current().volume;
    // Twenty seconds is the longest fade, so 30 is cut to it.
    dj().fadeLength(30);
    EXPECT_EQ(s().fadeSeconds, 20.0);

    finish(dj().pauseAll());
    EXPECT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused; }));
    EXPECT_EQ(notice(), DjNotice::paused);
    EXPECT_TRUE(s().sessionPaused);
    // The message is cleared first, else the notice of the first pause would still be there and
    // hide whether the second call made one.
    dj().dismissMessage();
    finish(dj().pauseAll());  // nothing plays, Auto DJ off: no notice
    EXPECT_EQ(notice(), std::nullopt);

    // The second pause found nothing playing: the session toggle starts the audible deck.
    finish(dj().toggleSession());
    EXPECT_TRUE(playing(1)) << static_cast<int>(status(1)) << " at " << position(1);
    EXPECT_FALSE(s().sessionPaused);
    EXPECT_EQ(status(0), PlaybackStatus::paused);
    finish(dj().toggle(1));

    finish(dj().load(0, track(2), true));
    EXPECT_EQ(deck(0).item->id, track(2).id);
    EXPECT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused; }));
    finish(dj().toggle(0));
    ASSERT_TRUE(playing(0));
    // Release gives the audio up quietly: the deck pauses and no notice appears, unlike after
    // pauseAll.
    finish(dj().release());
    EXPECT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused; }));
    EXPECT_FALSE(owned());
    EXPECT_FALSE(s().autoMix);
    EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(Mixer, TheClaimSilencesTheAppPlayerAndItsReleaseStopsTheMix) {
    player = std::make_shared<engine::MpvEngine>(quiet());
    start();
    ASSERT_EQ(c->read(playback::mediaEngineProvider), player);  // the app player exists
    // Opened to play at once, so that the claim made by the deck's first play has something to
    // silence.
    finish(player->open(engine::MediaSource::file(QString::fromStdString(track(5).path)), true));
    ASSERT_TRUE(waitFor([&] { return player->current().status == PlaybackStatus::playing; }));
    finish(dj().load(0, track(0)));
    finish(dj().toggle(0));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(waitFor([&] { return player->current().status == PlaybackStatus::paused; }));
    ASSERT_TRUE(owned());

    // The app player takes the audio back before it plays again.
    finish(c->notifier(playback::djAudioOwnerProvider).release());
    // The release came from the owner's side and not through the mixer, which has to notice it and
    // pause its deck.
    EXPECT_FALSE(owned());
    EXPECT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused; }));
}

TEST_F(Mixer, TheGlobalShortcutsActOnTheMasterAndTheAudibleDeck) {
    using K = playback::DjAudioOwner::Shortcut;
    start();
    finish(dj().load(1, track(0)));
    finish(dj().crossfade(0.7));  // deck B is the audible one
    finish(dj().toggle(1));
    ASSERT_TRUE(playing(1));
    std::shared_ptr<playback::DjAudioOwner> owner = c->read(playback::djAudioOwnerProvider);
    ASSERT_TRUE(owner);
    // Steps of 0.05 from the master's default of 0.8. The second mute brings back the level the
    // first one took away, 0.8 and not full volume.
    const std::pair<K, double> levels[] = {{K::louder, 0.85}, {K::quieter, 0.8}, {K::mute, 0}, {K::mute, 0.8}};
    for (const auto& [key, master] : levels) {
        finish(owner->shortcut(key));
        EXPECT_NEAR(s().master, master, 1e-9);
    }
    // The step is 10 s, checked with half a second of tolerance. From the cue near 1.5 s the deck
    // lands near 11.5 s, still inside the 16.5 s file.
    const double before = position(1);
    finish(owner->shortcut(K::seekForward));
    EXPECT_TRUE(waitFor([&] { return position(1) >= before + 9.5; })) << position(1);
    finish(owner->shortcut(K::slower));
    EXPECT_TRUE(waitFor([&] { return std::abs(deck(1).snapshot.speed - 0.99) < 1e-9; }));
    EXPECT_EQ(status(0), PlaybackStatus::idle);
    finish(dj().release());
}

TEST_F(Mixer, ATrackCountsAsPlayedAfterTenSecondsOfAudiblePlaySinceItsLoad) {
    start();
    finish(dj().load(0, track(0)));
    finish(dj().seek(0, 12s));  // past a long intro: the position is beyond 10 s at once
    finish(dj().load(1, track(1)));
    finish(dj().toggle(0));
    finish(dj().toggle(1));  // deck B plays at crossfader 0: engine volume 0
    ASSERT_TRUE(playing(0) && playing(1));
    std::this_thread::sleep_for(10ms);
    // The condition is false on purpose: this keeps the event loop turning for 1.2 s so that the
    // mixer can work, which a plain sleep would not allow. It must stay short, as deck A has 4.5 s
    // of file left after the seek to 12 s.
    waitFor([] { return false; }, 1200);
    EXPECT_TRUE(s().played->empty());
    EXPECT_TRUE(s().history->empty());

    // The played time is measured on this clock and not on the position: 1.2 + 9.5 = 10.7 s passes
    // the limit of ten seconds, while the deck has really moved on by little more than a second.
    clock->offset += 9500;  // nine and a half seconds more of play
    ASSERT_TRUE(waitFor([&] { return s().played->count(track(0).id) == 1; }));
    ASSERT_EQ(s().history->size(), 1u);
    EXPECT_EQ(s().history->front().track, track(0).id);
    EXPECT_EQ(s().history->front().status, DjHistoryStatus::played);
    EXPECT_EQ(s().history->front().deck, 0);
    // Deck B has run just as long, but at gain 0, so its time does not count.
    EXPECT_EQ(s().played->count(track(1).id), 0u);
    finish(dj().release());
}

TEST_F(Mixer, AFailedActionIsReportedAndTheNextOneStillRuns) {
    start();
    api::LibraryItem gone = track(0);
    gone.id = 999;
    gone.path = (dir.path() / "gone.wav").string();
    finish(dj().load(0, gone));
    EXPECT_EQ(notice(), DjNotice::actionFailed);
    EXPECT_NE(s().message->detail.value_or("").find("missing"), std::string::npos);
    EXPECT_FALSE(deck(0).item);
    EXPECT_FALSE(deck(0).loading);

    // Two loads at once: the second starts once the first has put its deck in.
    bool overlapped = false;
    // Called on state changes, since a brief overlap could slip between two polls. The flag is set
    // when deck B is loading while deck A has no track yet or is still loading its own.
    state::Subscription watch = c->watch(mixerProvider, [&](const DjState& st) {
        if ((*st.decks)[1].loading && (!(*st.decks)[0].item || (*st.decks)[0].loading)) overlapped = true;
    });
    // Both tasks are started before either is awaited. Waiting for the second one first shows that
    // the first has run before it; the first is finished at the end so that no task is left open.
    QCoro::Task<void> first = dj().load(0, track(0));
    QCoro::Task<void> second = dj().load(1, track(1));
    finish(std::move(second));
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(deck(0).item->id, track(0).id);
    EXPECT_EQ(deck(1).item->id, track(1).id);
    finish(std::move(first));
}

TEST_F(Mixer, AutoDjMixesTheQueueAtEachMixOutPoint) {
    start();
    // Keeps the id of track 103, which the library and the analyses know, so the failure comes
    // when the deck loads it and not earlier.
    api::LibraryItem gone = track(2);
    gone.path = (dir.path() / "gone.wav").string();  // the library does not know it is gone
    dj().fadeLength(2);
    // Five go in and track 105 goes out again with its artist, which leaves 101, 102, the missing
    // 103 and 104.
    for (const api::LibraryItem& t : {track(0), track(1), gone, track(3), track(4)}) dj().enqueue(t);
    dj().excludeArtist(track(4));  // its only track leaves the queue
    ASSERT_EQ(s().queue->size(), 4u);

    finish(dj().setAuto(true));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(s().autoMix);
    EXPECT_TRUE(owned());
    EXPECT_EQ(deck(0).item->id, track(0).id);
    // The clock preloads the next track on the idle deck.
    ASSERT_TRUE(waitFor([&] { return s().prepared == track(1).id; }));
    EXPECT_EQ(deck(1).item->id, track(1).id);
    ASSERT_FALSE(s().history->empty());
    EXPECT_EQ(s().history->back().status, DjHistoryStatus::preloaded);

    // Each transition starts at the outgoing track's mix-out point and ends on the other deck.
    const auto mixOut = [&](int from, int t) {
        std::shared_ptr<engine::MediaEngine> e = dj().engineOf(from);
        const double end = *analysisOf(t).endAt;
        // Seeks on the engine itself, because dj().seek counts as a manual action and would
        // suspend Auto DJ. Landing 4.5 s before the audible end leaves the deck time to run into
        // the mix-out point by itself.
        finish(e->seek(microseconds(std::llround((end - 4.5) * 1e6))));
        double at = -1;
        EXPECT_TRUE(waitFor([&] {
            // Takes the position once, at the first poll that finds the transition running; -1
            // marks that it has not been seen yet.
            if (s().transitioning && at < 0) at = std::chrono::duration<double>(e->current().position).count();
            return at >= 0;
        }));
        // Fade 2 s: centred on the outro point when more than 2 s separate it from the audible
        // end, else ending at the audible end; then back onto a bar start of the real beats.
        const DjAnalysis& a = analysisOf(t);
        const double outro = std::min(*a.outroAt, end);
        double planned = end - outro > 2 ? outro - 1 : end - 2;
        // Below a confidence of 0.5 the point stays where it is, as it does for a track without
        // beats in the list. At 120 BPM a bar lasts 2 s, so snapping can move the point back by
        // nearly that much.
        for (const auto& [id, beats] : dj().beats())
            if (id == track(t).id && a.confidence >= 0.5) planned = djSnapMixOut(beats, planned, *a.startAt);
        EXPECT_NEAR(at, planned, 0.3);
        ASSERT_TRUE(waitFor([&] { return !s().transitioning; }));
        EXPECT_EQ(s().crossfader, from == 0 ? 1.0 : 0.0);
        EXPECT_TRUE(waitFor([&] { return status(from) == PlaybackStatus::paused; }));
    };
    mixOut(0, 0);
    EXPECT_EQ(s().played->count(track(0).id), 1u);
    EXPECT_TRUE(std::any_of(s().history->begin(), s().history->end(), [&](const DjHistoryEntry& e) {
        return e.track == track(0).id && e.status == DjHistoryStatus::played;
    }));

    // The missing file is skipped for the party; the track after it is prepared instead.
    ASSERT_TRUE(waitFor([&] { return s().prepared == track(3).id; }));
    EXPECT_EQ(s().excluded->count(gone.id), 1u);
    EXPECT_TRUE(std::any_of(s().history->begin(), s().history->end(), [&](const DjHistoryEntry& e) {
        return e.track == gone.id && e.status == DjHistoryStatus::error;
    }));
    EXPECT_EQ(deck(0).item->id, track(3).id);
    mixOut(1, 1);
    EXPECT_TRUE(s().queue->empty());

    // Nothing left: at the end of the last track Auto DJ stops by itself.
    finish(dj().engineOf(0)->seek(microseconds(std::llround((deck(0).snapshot.duration.count() / 1e6 - 1) * 1e6))));
    ASSERT_TRUE(waitFor([&] { return !s().autoMix; }));
    EXPECT_EQ(notice(), DjNotice::endOfSelection);
    // Compared as a whole and in order. An entry keeps the place it got when it was made and just
    // changes its status, which is why 102 stands before 101.
    std::vector<std::pair<TrackId, DjHistoryStatus>> history;
    for (const auto& e : *s().history) history.emplace_back(e.track, e.status);
    EXPECT_EQ(history, (std::vector<std::pair<TrackId, DjHistoryStatus>>{
                           {track(1).id, DjHistoryStatus::played},  // preloaded before the first was mixed out
                           {track(0).id, DjHistoryStatus::played},
                           {gone.id, DjHistoryStatus::error},
                           {track(3).id, DjHistoryStatus::preloaded}}));  // heard for less than 10 s
    finish(dj().release());
}

TEST_F(Mixer, AManualActionSuspendsAutoDjAndPauseAllFreezesIt) {
    start();
    dj().fadeLength(2);
    dj().enqueue(track(0));
    dj().enqueue(track(1));
    finish(dj().setAuto(true));
    ASSERT_TRUE(playing(0));
    ASSERT_TRUE(waitFor([&] { return s().prepared == track(1).id; }));
    finish(dj().pauseAll());
    // With Auto DJ on, the pause has its own notice and leaves autoMix set, so that the session
    // toggle can go on with the automatic mix.
    EXPECT_EQ(notice(), DjNotice::pausedAuto);
    EXPECT_TRUE(s().autoMix);
    ASSERT_TRUE(waitFor([&] { return status(0) == PlaybackStatus::paused; }));
    finish(dj().toggleSession());
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(s().autoMix);
    EXPECT_EQ(notice(), std::nullopt);
    // A seek by hand is enough to take the mix away from Auto DJ: autoMix goes off, and
    // autoSuspended tells this apart from a plain stop.
    finish(dj().seek(0, 3s));
    EXPECT_FALSE(s().autoMix);
    EXPECT_TRUE(s().autoSuspended);
    EXPECT_EQ(notice(), DjNotice::autoSuspended);
    finish(dj().release());
}

// ---------------------------------------------------------------------------------------------
// Sessions

std::string text(const MemorySettings& m, const QString& key) { return m.at(key); }

TEST_F(Mixer, SessionsAreCreatedSwitchedRenamedForgottenAndRestoredAfterARestart) {
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    EXPECT_EQ(s().sessionId, "default");
    ASSERT_EQ(s().sessions->size(), 1u);
    // The first session was not given a name by the user, so the text shown comes from the
    // language in use.
    EXPECT_EQ(djSessionName(l10n::lookup_l10n(l10n::Language::fr), s().sessions->front().name), "Soirée");

    finish(dj().crossfade(1));
    finish(dj().master(0.5));
    dj().enqueue(track(0));
    // The name is trimmed. A new session begins with the crossfader at 0 and an empty queue, but
    // takes the master over from the one before.
    finish(dj().newSession("  Late  "));
    const std::string late = s().sessionId;
    EXPECT_NE(late, "default");
    EXPECT_EQ(s().sessionName, "Late");
    EXPECT_EQ(s().crossfader, 0.0);
    EXPECT_EQ(s().master, 0.5);
    EXPECT_TRUE(s().queue->empty());
    EXPECT_EQ(s().sessions->size(), 2u);
    // Changing the session writes the one being left, without a call to writeNow. Its queue is
    // stored as ids, not as whole tracks.
    const std::string first = text(*settings, kFirstSessionKey);
    EXPECT_NE(first.find("\"crossfader\":1"), std::string::npos) << first;
    EXPECT_NE(first.find("\"queue\":[" + std::to_string(track(0).id) + "]"), std::string::npos) << first;
    EXPECT_NE(text(*settings, djSessionKey(late)).find("\"name\":\"Late\""), std::string::npos);

    // A name of spaces alone is ignored; otherwise the session would be left without a name.
    dj().renameSession("   ");
    EXPECT_EQ(s().sessionName, "Late");
    dj().renameSession(" Later ");
    EXPECT_EQ(s().sessionName, "Later");

    finish(dj().switchSession("default"));
    EXPECT_EQ(s().sessionId, "default");
    EXPECT_EQ(s().crossfader, 1.0);
    ASSERT_EQ(s().queue->size(), 1u);
    EXPECT_NE(text(*settings, kSessionsKey).find("\"name\":\"Later\""), std::string::npos);

    finish(dj().deleteSession("default"));  // the current one: nothing
    EXPECT_EQ(s().sessions->size(), 2u);
    finish(dj().switchSession(late));
    finish(dj().deleteSession("default"));
    EXPECT_EQ(s().sessions->size(), 1u);
    // The text "null" takes the place of the session, so the key stays in the store but holds
    // nothing to restore.
    EXPECT_EQ(text(*settings, kFirstSessionKey), "null");

    // A new start opens the current session from the store.
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    EXPECT_EQ(s().sessionId, late);
    EXPECT_EQ(s().sessionName, "Later");
    EXPECT_EQ(s().master, 0.5);
    ASSERT_EQ(s().sessions->size(), 1u);
}

TEST_F(Mixer, NothingIsSavedBeforeTheRestoreAndAFailedReadIsRetriedNeverReplaced) {
    settings->texts[kSessionsKey] =
        R"({"current":"7","list":[{"id":"default","name":"","updated":5},{"id":"7","name":"Gig","updated":6}]})";
    settings->texts[djSessionKey("7")] = R"({"crossfader":0.25,"master":0.6})";
    settings->texts[kPrefsKey] = R"({"backgroundAnalysis":false,"showWaves":true,"showJogs":false,"epoch":3})";
    const auto stored = settings->texts;
    library->hold = true;
    start(false);
    // A fader moved during start-up writes nothing.
    finish(dj().crossfade(0.9));
    // Runs the event loop for 400 ms to give a delayed save the chance to show itself.
    waitFor([] { return false; }, 400);
    EXPECT_EQ(settings->texts, stored);
    library->hold = false;
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    EXPECT_EQ(s().sessionId, "7");
    // The stored 0.25 wins over the 0.9 set during start-up.
    EXPECT_EQ(s().crossfader, 0.25);
    EXPECT_EQ(dj().epoch(), 3);
    EXPECT_FALSE(s().showJogs);
    finish(dj().crossfade(0.4));
    finish(dj().writeNow());
    // What the session list and the preferences held before must survive the first save: the other
    // session is still listed and the epoch is still 3.
    EXPECT_NE(text(*settings, kSessionsKey).find("\"id\":\"default\""), std::string::npos);
    EXPECT_NE(text(*settings, kPrefsKey).find("\"epoch\":3"), std::string::npos);
    EXPECT_NE(text(*settings, djSessionKey("7")).find("\"crossfader\":0.4"), std::string::npos);

    // A read that fails for a moment is asked again: the stored session comes back, no notice.
    settings->readFailuresLeft[djSessionKey("7")] = 1;
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    EXPECT_EQ(s().crossfader, 0.4);
    EXPECT_EQ(notice(), std::nullopt);

    // A session that stays unreadable fails the restore as a library that cannot be loaded does:
    // the party is not taken for empty nor saved over its key; TRY AGAIN brings it back whole.
    settings->failingReads.insert(djSessionKey("7"));
    start(false);
    ASSERT_TRUE(waitFor([&] { return notice() == DjNotice::libraryFailed; }));
    EXPECT_FALSE(dj().restored());
    // Even a save that is asked for must leave the key alone while the session has not been read;
    // the 0.4 from before is still there afterwards.
    finish(dj().crossfade(0.1));
    finish(dj().writeNow());
    EXPECT_NE(settings->texts[djSessionKey("7")].indexOf(QStringLiteral("\"crossfader\":0.4")), -1);
    settings->failingReads.clear();
    // Retrying works in the same mixer, without a new start(). Once it has succeeded, saving is
    // allowed again, which the 0.2 below proves.
    dj().retryRestore();
    ASSERT_TRUE(waitFor([&] { return dj().restored() && !s().busy; }));
    EXPECT_EQ(s().sessionId, "7");
    EXPECT_EQ(s().crossfader, 0.4);
    EXPECT_EQ(notice(), std::nullopt);
    EXPECT_EQ(s().sessions->size(), 2u);
    finish(dj().crossfade(0.2));
    finish(dj().writeNow());
    EXPECT_NE(text(*settings, djSessionKey("7")).find("\"crossfader\":0.2"), std::string::npos);
    EXPECT_NE(text(*settings, kSessionsKey).find("\"id\":\"default\""), std::string::npos);
    // No copy was set aside, since a read that fails says nothing about the text being damaged.
    EXPECT_EQ(std::count_if(settings->texts.begin(), settings->texts.end(),
                            [](const auto& e) { return e.first.contains(".aside."); }),
              0);

    // A stored text that is not JSON is kept aside as a text.
    settings->texts[kPrefsKey] = "{\"epoch\":";
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    finish(dj().writeNow());
    EXPECT_EQ(notice(), DjNotice::prefsSetAside);
    bool keptText = false;
    for (const auto& [key, value] : settings->texts)
        if (key.startsWith(kPrefsKey + ".aside.")) keptText = value == "\"{\\\"epoch\\\":\"";
    EXPECT_TRUE(keptText);
    EXPECT_NE(text(*settings, kPrefsKey).find("\"epoch\":0"), std::string::npos);
}

TEST_F(Mixer, NewSessionsInOneMillisecondGetDifferentIds) {
    // With time standing still, an id made from the milliseconds would repeat, so a taken id moves
    // on to the next free number: the three sessions end in 000, 001 and 002.
    clock->frozen = QDateTime::fromMSecsSinceEpoch(1767000000000);
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    finish(dj().newSession("a"));
    finish(dj().newSession("b"));
    finish(dj().newSession("c"));
    std::vector<std::string> ids;
    for (const auto& i : *s().sessions) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"default", "1767000000000", "1767000000001", "1767000000002"}));
}

TEST_F(Mixer, AStoredSessionIsReadLeniently) {
    std::string history;
    // Entry 250 names deck 2, which does not exist: the entry is kept, but without a deck.
    for (int i = 1; i <= 250; ++i)
        history += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"track":101,"at":1000,"status":"played","deck":)" +
                   (i == 250 ? "2" : "0") + "}";
    // A bad value does not spoil the rest. In the queue "x" is not an id and 5555 is not in the
    // library, so 102 and 103 remain. The master is a text, so the default 0.8 is used, and a
    // complement of 1 does not count as true. Numbers out of range go to the nearest limit: fade
    // 30 to 20, crossfader -1 to 0, speed 1.2 to 1.06, volume 1.5 to 1. The unknown status drops
    // entry 900.
    settings->texts[kFirstSessionKey] = QString::fromStdString(std::string(R"({"queue":[102,"x",5555,103],"lockedNext":true,"played":[101,"y"],)"
                                        R"("excludedArtists":["  Loud BAND ","",3],"master":"0.5","fade":30,)"
                                        R"("crossfader":-1,"complement":1,"analysisScope":"",)"
                                        R"("history":[)" + history + R"(,{"id":900,"track":101,"at":1,"status":"lost"}],)"
                                        R"("decks":[{"id":101,"positionMs":6000,"cueMs":1500,"speed":1.2,"volume":1.5},{"id":102,"positionMs":99999999}]})"));
    start(false);
    ASSERT_TRUE(waitFor([&] { return !s().busy; }));
    std::vector<TrackId> queue;
    for (const auto& i : *s().queue) queue.push_back(i.id);
    EXPECT_EQ(queue, (std::vector<TrackId>{102, 103}));
    EXPECT_TRUE(s().lockedNext);
    EXPECT_EQ(*s().played, (std::set<TrackId>{101}));
    EXPECT_EQ(*s().excludedArtists, (DjArtists{"loud band"}));
    EXPECT_EQ(s().master, 0.8);
    EXPECT_EQ(s().fadeSeconds, 20.0);
    EXPECT_EQ(s().crossfader, 0.0);
    EXPECT_FALSE(s().complement);
    EXPECT_FALSE(s().analysisScope);
    // Reading keeps the 250 good entries, as the limit of 200 applies when writing: 250 - 200 =
    // 50, so 51 is the first id written below.
    ASSERT_EQ(s().history->size(), 250u);
    EXPECT_FALSE(s().history->back().deck);
    EXPECT_EQ(deck(0).item->id, 101);
    EXPECT_EQ(deck(0).snapshot.position, 6000ms);
    EXPECT_EQ(deck(1).snapshot.position, 16500ms);  // kept within the track's length
    EXPECT_EQ(deck(0).snapshot.speed, 1.06);
    EXPECT_EQ(deck(0).snapshot.status, PlaybackStatus::paused);
    EXPECT_EQ(deck(0).volume, 1.0);
    EXPECT_EQ(deck(0).cue, 1500ms);

    // The history is written as its last 200 entries; new entries go on after the largest id.
    finish(dj().writeNow());
    const std::string written = text(*settings, kFirstSessionKey);
    EXPECT_EQ(written.find(R"({"id":50,)"), std::string::npos);
    EXPECT_NE(written.find(R"({"id":51,)"), std::string::npos);
    // A restored deck opens its track again where it stood when it is played.
    finish(dj().toggle(0));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(waitFor([&] { return position(0) >= 6.0; })) << position(0);
    // The stored cue survives the opening of the file; it is not replaced by the analysed start.
    EXPECT_EQ(deck(0).cue, 1500ms);
    EXPECT_TRUE(waitFor([&] { return std::abs(deck(0).snapshot.speed - 1.06) < 1e-9; }));
    finish(dj().release());
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    // A platform chosen from outside is respected; without one, offscreen lets the tests run where
    // there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before the tests run, because the timers and tasks they wait for need Qt's
    // event loop.
    QGuiApplication app(argc, argv);
    kestova::engine::init_media_layer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
