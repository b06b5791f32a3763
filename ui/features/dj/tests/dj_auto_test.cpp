// Auto DJ and the party's queue on the controller with two scripted deck engines: the planned
// mix-out point and the fade's length, the manual next from each of its callers, filling an
// empty queue from the suggestions, the queue edits and refusals, the history marks and the fade
// that resumes where a pause stopped it. The engines play nothing: a test moves their positions.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include <fstream>

#include "dj_test_support.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/playback/playback_core.hpp"
#include "scripted_engine.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace kestova::dj {
namespace {

using engine::PlaybackStatus;
using playback::testing::ScriptedEngine;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Opens the controller's update to the tests, so that they can set up a state directly, without
// the checks and side effects of the public edits.
class AutoDjController : public DjController {
public:
    void put(const DjStateChange& change) { update(change); }
};
// A provider of its own, so the container builds the subclass and notifier() gives access to
// put().
const state::NotifierProvider<AutoDjController> autoProvider =
    state::NotifierProvider<AutoDjController>().named("testAutoDj");

// Rounds to the nearest microsecond, because truncating could put a position one microsecond short
// of the one meant.
microseconds at(double seconds) { return microseconds(std::llround(seconds * 1e6)); }

// Each test calls start() first. It builds a container over the doubles held here, which live on
// when the container is replaced, so a test can start again on the same settings.
class AutoDj : public ::testing::Test {
protected:
    TempFolder dir;
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    std::shared_ptr<SkewClock> clock = std::make_shared<SkewClock>();
    // The engines in the order the factory made them, which engine() uses as the deck number. It
    // is shared because the factory keeps its own hold on the list.
    std::shared_ptr<std::vector<std::shared_ptr<ScriptedEngine>>> made =
        std::make_shared<std::vector<std::shared_ptr<ScriptedEngine>>>();
    // Declared last, so it would also be destroyed first, before the folder and the doubles that
    // the controller uses.
    std::unique_ptr<state::Container> c;

    // Tracks of 200 s; artists "Artist <id>" unless given.
    api::LibraryItem track(TrackId id, std::optional<std::string> artist = std::nullopt) {
        // A real file stands behind each track. track() is called again and again for the same id,
        // so the file is written only the first time.
        const fs::path file = dir.path() / ("t" + std::to_string(id) + ".mp3");
        if (!fs::exists(file)) std::ofstream(file) << "audio " << id;
        api::LibraryItem i;
        i.id = id;
        i.title = "Track " + std::to_string(id);
        i.path = file.string();
        // Must agree with the engine length set in start(), since the mix-out point of a track
        // without analysis is counted back from this duration.
        i.duration = 200;
        i.artist = artist.value_or("Artist " + std::to_string(id));
        return i;
    }

    // Fills the library with tracks 1 to 6. One test calls this again to refill a library it has
    // emptied.
    void SetUp() override {
        for (TrackId id = 1; id <= 6; ++id) library->items.push_back(track(id));
    }
    void TearDown() override { c.reset(); }

    // Builds a fresh controller with new engines but keeps the settings, so a stored party is read
    // back. A test that wants an empty party replaces `settings` before the call.
    void start() {
        // The old container goes before the list is cleared, so that its controller is gone when
        // the numbering of the engines begins again at 0.
        c.reset();
        made->clear();
        auto engines = made;
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(settings)),
            state::overrideWithValue(library::libraryApiProvider, std::shared_ptr<ui::LibraryApi>(library)),
            state::overrideWithValue(playback::clockProvider, std::shared_ptr<playback::Clock>(clock)),
            state::overrideWithValue(djEngineFactoryProvider, DjEngineFactory([engines] {
                // Called once for each engine the controller asks for. The engine is recorded in
                // the list so that the test can move its position later.
                auto e = std::make_shared<ScriptedEngine>();
                e->length = std::chrono::seconds(200);
                engines->push_back(e);
                return std::static_pointer_cast<engine::MediaEngine>(e);
            })),
            // No converter and no wave folder: nothing is analysed unless a test says so.
            state::overrideWith(djDecoderProvider, state::FutureProvider<std::optional<std::string>>(
                                                       [](state::Ref) -> QCoro::Task<std::optional<std::string>> {
                                                           co_return std::nullopt;
                                                       })),
            state::overrideWith(djWaveDirProvider, state::FutureProvider<std::optional<fs::path>>(
                                                       [](state::Ref) -> QCoro::Task<std::optional<fs::path>> {
                                                           co_return std::nullopt;
                                                       })),
        });
        // The first read creates the controller; until then nothing has started and there would be
        // nothing to wait for.
        c->read(autoProvider);
        // Waits until the start-up work is over, so that it cannot change the state in the middle
        // of a test. ASSERT needs a function that returns void.
        ASSERT_TRUE(waitFor([&] { return !s().busy && !dj().analysisActive(); }));
        // Clears whatever start-up reported, so a notice seen later comes from the test's own
        // steps.
        dj().dismissMessage();
    }
    AutoDjController& dj() { return c->notifier(autoProvider); }
    // Reads through the container on every call, so a waitFor condition sees the current state
    // each time it is tried.
    const DjState& s() { return c->read(autoProvider); }
    const DjDeck& deck(int i) { return (*s().decks)[static_cast<std::size_t>(i)]; }
    // Valid only after start() has made the engines. 0 is deck A and 1 is deck B.
    ScriptedEngine& engine(int d) { return *(*made)[static_cast<std::size_t>(d)]; }
    // Compares only the kind of message, which keeps the expectations free of any detail it
    // carries.
    std::optional<DjNotice> notice() {
        return s().message ? std::optional<DjNotice>(s().message->notice) : std::nullopt;
    }
    std::optional<TrackId> on(int d) { return deck(d).item ? std::optional<TrackId>(deck(d).item->id) : std::nullopt; }
    std::vector<TrackId> queue() {
        std::vector<TrackId> ids;
        for (const auto& i : *s().queue) ids.push_back(i.id);
        return ids;
    }
    // Keeps only the track and its status, so that expected lists do not depend on entry ids or
    // times.
    std::vector<std::pair<TrackId, DjHistoryStatus>> history() {
        std::vector<std::pair<TrackId, DjHistoryStatus>> h;
        for (const auto& e : *s().history) h.emplace_back(e.track, e.status);
        return h;
    }
    // Waits for the status to arrive, because an engine's report need not have reached the state
    // when a command ends. False means it did not come in time.
    bool status(int d, PlaybackStatus wanted) {
        return waitFor([&] { return deck(d).snapshot.status == wanted; });
    }
    // Deck A plays the track from `from` seconds.
    void playOnA(TrackId id, double from = 10) {
        // The order matters: the deck needs its track before the seek, and the seek comes before
        // the toggle so that playback begins at `from`.
        finish(dj().load(0, track(id), true));
        finish(dj().seek(0, at(from)));
        finish(dj().toggle(0));
        ASSERT_TRUE(status(0, PlaybackStatus::playing));
        dj().dismissMessage();
    }
    // Gives the track an analysis without decoding anything. An empty value leaves that mark
    // unknown.
    void analyse(TrackId id, std::optional<double> endAt, std::optional<double> outroAt) {
        DjAnalysis a;
        a.endAt = endAt;
        a.outroAt = outroAt;
        a.seconds = 200;
        // The map in the state is frozen, so a copy is changed and put in its place. The copy
        // keeps the analyses of the other tracks.
        auto analyses = std::make_shared<std::map<TrackId, DjAnalysis>>(*s().analyses);
        (*analyses)[id] = a;
        DjStateChange change;
        change.analyses = Frozen<std::map<TrackId, DjAnalysis>>(std::move(analyses));
        dj().put(change);
    }
};

// ---------------------------------------------------------------------------------------------
// The mix-out point

TEST_F(AutoDj, StartsTheTransitionAtThePlannedMixOutPointWithTheFadeThatFits) {
    struct Case {
        const char* what;
        std::optional<double> endAt, outroAt;  // none for both: no analysis
        double speed, position;                 // where deck A stands when Auto DJ watches it
        double plannedAt, seconds;              // the planned point and the transition's length
    };
    // The fade is 8 s. An outro at 180 with the end at 195 is centred on the outro: 180 - 4 = 176.
    // An outro at 190 is too close, so the fade ends with the sound: 195 - 8 = 187. Without
    // analysis it is 200 - 8 = 192. At 192 only 3 s remain, which at speed 1.06 pass in about 2.83
    // s. At 194.9 the 0.1 s left is raised to 0.25.
    const Case cases[] = {
        {"end - outro 15 > 8: centred on the outro", 195, 180, 1, 175.5, 176, 8},
        {"end - outro 5 <= 8: ends at the audible end", 195, 190, 1, 186.5, 187, 8},
        {"no analysis: duration - fade", std::nullopt, std::nullopt, 1, 191.5, 192, 8},
        // Past the point when Auto DJ first looks: at once, with the time left.
        {"watched 3 s before the end", 195, 190, 1, 192, 187, 3},
        {"0.1 s before the end: a quarter of a second", 195, 190, 1, 194.9, 187, 0.25},
        {"speed 1.06: the time left at that speed", 195, 190, 1.06, 192, 187, 3 / 1.06},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        settings = std::make_shared<MemorySettings>();  // a party of its own
        start();
        if (k.endAt) analyse(1, k.endAt, k.outroAt);
        // 100 s is well before every planned point, so deck B can be prepared before the
        // transition is due.
        playOnA(1, 100);
        if (k.speed != 1) {
            // After the change of speed the engine reports its position again, so the playhead
            // runs on at 1.06 from a known place.
            finish(dj().tempo(0, k.speed));
            engine(0).at(at(100));
        }
        dj().enqueue(track(2));
        finish(dj().setAuto(true));
        // The next track must be on deck B before the position jumps, and preparing it must not
        // start the transition yet.
        ASSERT_TRUE(waitFor([&] { return s().prepared == 2; }));
        EXPECT_FALSE(s().transitioning);
        // The first three rows stop half a second short of the point, so the controller has to
        // notice the crossing by itself. The others are already past it.
        engine(0).at(at(k.position));
        ASSERT_TRUE(waitFor([&] { return s().transitioning; }));
        ASSERT_TRUE(dj().lastPlannedMixOut());
        EXPECT_NEAR(*dj().lastPlannedMixOut(), k.plannedAt, 1e-9);
        // The playhead runs on from the last report: a late decision is late by at most a tick.
        ASSERT_TRUE(s().transitionSeconds);
        // A decision 0.15 s late shortens the fade by as much, divided by the speed. The quarter
        // of a second is a lower limit that lateness cannot change, so it is checked exactly.
        EXPECT_NEAR(*s().transitionSeconds, k.seconds, k.seconds > 0.25 ? 0.15 / k.speed : 1e-9);
        EXPECT_EQ(on(1), 2);
        EXPECT_TRUE(status(1, PlaybackStatus::playing));
    }
}

// ---------------------------------------------------------------------------------------------
// The manual next

TEST_F(AutoDj, NextMixesToTheNextTrackFromEachCallerOrSaysWhyNot) {
    enum class Caller { mixNow, mediaNext, nextShortcut };
    // Asks for the next track the way the given caller does, and returns once the request has been
    // carried out.
    const auto next = [&](Caller caller) {
        switch (caller) {
        case Caller::mixNow:
            dj().mixNow();  // the screen's MIX NOW
            // mixNow() hands back nothing to wait on. A condition that never holds keeps the
            // events running for 50 ms, so the request can start.
            waitFor([] { return false; }, 50);
            break;
        case Caller::mediaNext:
        case Caller::nextShortcut: {
            // The system media key and the play queue's next (the global shortcut) both call the
            // audio owner's next while the mix has the audio.
            std::shared_ptr<playback::DjAudioOwner> owner = c->read(playback::djAudioOwnerProvider);
            ASSERT_TRUE(owner);
            finish(owner->next());
            break;
        }
        }
        finish(dj().writeNow());  // the chain has run what was asked before
    };
    struct Case {
        const char* what;
        Caller caller;
        std::vector<TrackId> queue;
        bool complement, idlePlaying;
        std::optional<DjNotice> notice;
        std::optional<TrackId> incoming;  // on deck B and playing afterwards
        std::vector<TrackId> queueAfter;
    };
    // Track 1 plays on deck A in every row, so the first suggestion from the library is track 2.
    // When the idle deck is already playing, next is refused: deck B keeps track 4 and the queue
    // keeps track 3.
    const Case cases[] = {
        {"the queue's head", Caller::mixNow, {2, 3}, false, false, std::nullopt, 2, {3}},
        {"the queue's head by the media key", Caller::mediaNext, {3}, false, false, std::nullopt, 3, {}},
        {"empty queue", Caller::mixNow, {}, false, false, DjNotice::queueIsEmpty, std::nullopt, {}},
        {"empty queue by the shortcut", Caller::nextShortcut, {}, false, false, DjNotice::queueIsEmpty, std::nullopt, {}},
        {"the idle deck plays", Caller::mediaNext, {3}, false, true, DjNotice::nextDeckPlaying, 4, {3}},
        {"empty queue with AUTO COMPLETE: the first suggestion", Caller::nextShortcut, {}, true, false, std::nullopt, 2, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        settings = std::make_shared<MemorySettings>();  // a party of its own
        start();
        playOnA(1);
        if (k.idlePlaying) {
            finish(dj().load(1, track(4)));
            finish(dj().toggle(1));
            ASSERT_TRUE(status(1, PlaybackStatus::playing));
            // Puts the crossfader back on deck A, so that deck B plays but is still the idle side
            // of the mix.
            finish(dj().crossfade(0));
            dj().dismissMessage();
        }
        for (TrackId id : k.queue) dj().enqueue(track(id));
        // Set in every row, because an empty queue is refused only when completing with
        // suggestions is off.
        dj().setComplement(k.complement);
        // Counted after the set-up, so that the loading of track 4 is not mistaken for one caused
        // by next.
        const std::size_t opensOnB = engine(1).opens.size();
        next(k.caller);
        EXPECT_EQ(notice(), k.notice);
        EXPECT_EQ(queue(), k.queueAfter);
        EXPECT_EQ(on(1), k.incoming);
        if (k.notice) {
            EXPECT_EQ(engine(1).opens.size(), opensOnB) << "nothing loads";
            EXPECT_FALSE(s().transitioning);
            // The playing deck still blocks a next, so only the rows with an empty queue can go on
            // to fill it and try again.
            if (k.notice != DjNotice::queueIsEmpty) continue;
            // The notice goes once the queue is filled, and with the transition that follows.
            dj().enqueue(track(2));
            EXPECT_EQ(notice(), std::nullopt);
            next(k.caller);
            EXPECT_TRUE(s().transitioning);
            // The restart below is checked once, by the row that uses the shortcut.
            if (k.caller == Caller::mixNow) continue;
            // Auto DJ's own hand-over clears it too.
            start();
            playOnA(1);
            finish(dj().setAuto(true));
            // Auto DJ switches completing on when it has nothing to play. It is switched off again
            // here, or next would take a suggestion and the notice would not appear.
            dj().setComplement(false);
            next(k.caller);
            ASSERT_EQ(notice(), DjNotice::queueIsEmpty);
            ASSERT_TRUE(s().autoMix);
            // enqueue() clears the notice by itself. Putting the queue in directly leaves the
            // notice standing, so only the hand-over can clear it.
            DjStateChange q;
            q.queue = freeze(std::vector<api::LibraryItem>{track(3)});
            dj().put(q);  // filled without an edit
            // Without an analysis the planned point is 200 - 8 = 192 s, so 195 is past it and the
            // hand-over is due at once.
            finish(dj().engineOf(0)->seek(at(195)));
            // Preparing may turn into the transition between two looks, so either state ends this
            // first wait.
            ASSERT_TRUE(waitFor([&] { return s().prepared == 3 || s().transitioning; }));
            ASSERT_TRUE(waitFor([&] { return s().transitioning; }));
            EXPECT_EQ(notice(), std::nullopt);
            continue;
        }
        EXPECT_TRUE(status(1, PlaybackStatus::playing));
        EXPECT_TRUE(s().transitioning);
        EXPECT_TRUE(s().autoMix);
        ASSERT_TRUE(s().transitionSeconds);
        // Deck A stands near 10 s of 200, so nothing shortens the fade and it gets its full 8 s.
        EXPECT_EQ(*s().transitionSeconds, 8.0);
        EXPECT_EQ(s().prepared, k.incoming) << "the incoming deck reads In, the other Out";
        EXPECT_TRUE(s().history->empty()) << "a manual next marks nothing preloaded";

        // While the transition runs, another next does nothing at all.
        dj().enqueue(track(5));
        // Both decks are counted, since a second next could load on either of them.
        const auto opens = engine(0).opens.size() + engine(1).opens.size();
        next(k.caller);
        EXPECT_EQ(engine(0).opens.size() + engine(1).opens.size(), opens);
        // The track queued during the transition must still be waiting, not taken by the ignored
        // next.
        EXPECT_EQ(queue().back(), 5);
        EXPECT_EQ(notice(), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// Auto DJ with nothing to play

TEST_F(AutoDj, SwitchedOnWithNothingUsableItCompletesWithSuggestionsOrAsksForTracks) {
    struct Case {
        const char* what;
        bool emptyLibrary;
        std::vector<api::LibraryItem> queue;
        std::optional<DjNotice> notice;
        std::optional<TrackId> onA;
    };
    api::LibraryItem gone = track(6);
    // The file is on disk; the flag alone marks the track as missing.
    gone.missing = true;
    const Case cases[] = {
        {"an empty queue and an empty library", true, {}, DjNotice::addToQueue, std::nullopt},
        {"only a missing track queued: the first suggestion plays", false, {gone}, DjNotice::queueEmptyCompleting, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Emptied before start(), so the controller has no track to suggest from the beginning.
        if (k.emptyLibrary) library->items.clear();
        settings = std::make_shared<MemorySettings>();
        start();
        if (!k.queue.empty()) {
            // enqueue() refuses a missing track, so the only way to have one in the queue is to
            // put it there directly.
            DjStateChange q;
            q.queue = freeze(k.queue);  // queued while it was still there
            dj().put(q);
        }
        finish(dj().setAuto(true));
        // Auto DJ turns completing on in both rows, even when the library has nothing to offer.
        EXPECT_TRUE(s().complement);
        EXPECT_EQ(notice(), k.notice);
        EXPECT_EQ(on(0), k.onA);
        // The missing track is dropped from the queue, not kept for a later attempt.
        EXPECT_TRUE(s().queue->empty());
        if (k.onA) {
            EXPECT_TRUE(status(0, PlaybackStatus::playing));
            EXPECT_TRUE(s().autoMix);
        }
        // The notice goes once what it says stops being true: a track is queued, or Auto DJ no
        // longer completes with suggestions.
        dj().enqueue(track(2));
        EXPECT_EQ(notice(), std::nullopt);
        // The enqueue above already cleared the notice, so it is put back by hand to check that
        // switching completing off clears it too.
        DjStateChange again;
        again.message = DjMessage{DjNotice::queueEmptyCompleting, std::nullopt};
        dj().put(again);
        dj().setComplement(false);
        EXPECT_EQ(notice(), std::nullopt);
        // Cleared before SetUp() adds its six tracks, otherwise a row that kept its library would
        // leave each of them in it twice.
        library->items.clear();
        SetUp();
    }
}

// ---------------------------------------------------------------------------------------------
// The queue and its edits

TEST_F(AutoDj, QueueEditsAndRefusals) {
    start();
    api::LibraryItem gone = track(6);
    gone.missing = true;
    struct Refusal {
        const char* what;
        api::LibraryItem track;
        DjNotice notice;
    };
    dj().exclude(track(3));
    dj().excludeArtist(track(4));
    // The artist differs from "Artist 4" in case and in the spaces around it, yet is refused:
    // names are compared without regard to either. The artist's notice also wins over the track's.
    api::LibraryItem both = track(3, "  ARTIST 4 ");  // excluded itself and by its artist
    const Refusal refusals[] = {
        {"a missing file", gone, DjNotice::fileMissing},
        {"an excluded artist", track(4), DjNotice::artistExcluded},
        {"an excluded artist, the track excluded too", both, DjNotice::artistExcluded},
        {"an excluded track", track(3), DjNotice::titleExcluded},
    };
    // The queue stays empty through all rows, because each of these tracks is refused and none is
    // added with a warning.
    for (const Refusal& r : refusals) {
        dj().enqueue(r.track);
        EXPECT_EQ(notice(), r.notice) << r.what;
        EXPECT_TRUE(s().queue->empty()) << r.what;
    }
    // Clearing the history lifts the exclusions as well, so the edits below can queue tracks 3 and
    // 4 again.
    dj().clearHistory();
    EXPECT_TRUE(s().excluded->empty());
    EXPECT_TRUE(s().excludedArtists->empty());

    struct Edit {
        const char* what;
        std::function<void()> edit;
        std::vector<TrackId> queue;
        bool locked;
    };
    // The lock belongs to the entry at the head. Each row starts from 1, 2, 3 with track 1 locked.
    // Removing or moving track 1 unlocks. Moving index 2 to 0 only reaches index 1, behind the
    // locked entry, which gives 1, 3, 2.
    const Edit edits[] = {
        {"remove(0) of a locked queue unlocks", [&] { dj().remove(0); }, {2, 3}, false},
        {"remove(1) keeps the lock", [&] { dj().remove(1); }, {1, 3}, true},
        {"move(2, 0) does not pass the locked entry", [&] { dj().move(2, 0); }, {1, 3, 2}, true},
        {"move(0, 2) moves the locked entry and unlocks", [&] { dj().move(0, 2); }, {2, 3, 1}, false},
        {"exclude() of the head takes every copy and unlocks", [&] { dj().exclude(track(1)); }, {2, 3}, false},
        {"exclude() of another track keeps the lock", [&] { dj().exclude(track(3)); }, {1, 2, 1}, true},
        {"excludeArtist() of the head's artist unlocks", [&] { dj().excludeArtist(track(1)); }, {2, 3}, false},
    };
    for (const Edit& e : edits) {
        DjStateChange q;
        q.queue = freeze(std::vector<api::LibraryItem>{track(1), track(2), track(3)});
        // The row is picked by the word "another" in its name, so renaming a row can change its
        // input. Its queue is 1, 2, 3, 1, and excluding track 3 must leave both copies of track 1.
        if (std::string(e.what).find("another") != std::string::npos)
            q.queue = freeze(std::vector<api::LibraryItem>{track(1), track(2), track(3), track(1)});
        dj().put(q);
        // Locked only after the queue is in place, so the lock applies to the head of this row's
        // queue.
        dj().lockNext(true);
        e.edit();
        EXPECT_EQ(queue(), e.queue) << e.what;
        EXPECT_EQ(s().lockedNext, e.locked) << e.what;
        // Lifts the exclusion a row has made, so that it does not reach the next one. The queue is
        // left as it is, which the check of the saved text relies on.
        dj().clearHistory();
    }
    // Edits are saved.
    finish(dj().writeNow());
    // The last row excluded the artist of track 1, so tracks 2 and 3 are what must have been
    // saved.
    EXPECT_NE(settings->at(kFirstSessionKey).find("\"queue\":[2,3]"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// History marks

TEST_F(AutoDj, APreloadedTrackReplacedAtTheHeadOfTheQueueIsMarkedSkipped) {
    start();
    for (TrackId id : {1, 2, 3}) dj().enqueue(track(id));
    finish(dj().setAuto(true));
    // With both decks empty, Auto DJ plays the head of the queue on deck A and then prepares the
    // one after it on deck B.
    ASSERT_EQ(on(0), 1);
    ASSERT_TRUE(waitFor([&] { return s().prepared == 2; }));
    // Track 1 is playing and has no mark yet; only the prepared track is in the history.
    EXPECT_EQ(history(), (std::vector<std::pair<TrackId, DjHistoryStatus>>{{2, DjHistoryStatus::preloaded}}));
    // The prepared track 2 stays at the head of the queue until its transition, so track 3 is at
    // index 1.
    dj().move(1, 0);  // the DJ moves track 3 to the head
    ASSERT_TRUE(waitFor([&] { return s().prepared == 3; }));
    EXPECT_EQ(on(1), 3);
    // The mark of track 2 is changed where it stands, and the new one for track 3 is added after
    // it.
    EXPECT_EQ(history(), (std::vector<std::pair<TrackId, DjHistoryStatus>>{{2, DjHistoryStatus::skipped},
                                                                           {3, DjHistoryStatus::preloaded}}));
}

TEST_F(AutoDj, TheHistoryKeepsItsNewest300EntriesAndIdsGoOnAfterItIsCleared) {
    // Builds a stored party whose history is exactly full, with ids 1 to 300, so that the next
    // mark has to push one out.
    std::string entries;
    for (int i = 1; i <= 300; ++i)
        entries += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
                   R"(,"track":2,"at":1000,"status":"played","deck":0})";
    // Must be stored before start(), which reads the party back.
    settings->texts[kFirstSessionKey] = QString::fromStdString(R"({"history":[)" + entries + "]}");
    start();
    ASSERT_EQ(s().history->size(), 300u);
    // Sends the engine's own snapshot with nothing but an error added, so the failure alone causes
    // the mark.
    const auto failOnA = [&] {
        engine::PlaybackSnapshot broken = engine(0).current();
        broken.error = engine::PlaybackError{};
        engine(0).send(broken);
    };
    playOnA(1);
    failOnA();  // the 301st mark
    ASSERT_TRUE(waitFor([&] { return s().history->back().status == DjHistoryStatus::error; }));
    ASSERT_EQ(s().history->size(), 300u);
    // The oldest entry, id 1, has made room, and the new one goes on from the highest stored id:
    // 300 + 1.
    EXPECT_EQ(s().history->front().id, 2);
    EXPECT_EQ(s().history->back().id, 301);
    EXPECT_EQ(s().history->back().track, 1);

    dj().clearHistory();
    EXPECT_TRUE(s().history->empty());
    playOnA(3);
    failOnA();
    ASSERT_TRUE(waitFor([&] { return !s().history->empty(); }));
    // The list was empty, so the id does not come from its last entry or its length. Numbers are
    // not used twice within a party.
    EXPECT_EQ(s().history->back().id, 302);
}

TEST_F(AutoDj, ANewPartyStartsWithIdleDecksThoughTheEnginesStillHoldTheOldTracks) {
    start();
    // Both engines get a track and a position other than 0, so that anything leaking into the new
    // party would show.
    playOnA(1, 50);
    finish(dj().load(1, track(2)));
    finish(dj().seek(1, at(80)));
    finish(dj().newSession("Late"));
    ASSERT_FALSE(on(0));
    ASSERT_FALSE(on(1));
    // The engines report again on their old tracks: the empty decks stay at 0.
    engine(0).at(at(51), PlaybackStatus::paused);
    engine(1).at(at(81), PlaybackStatus::paused);
    // The test expects that nothing happens, so the reports must first have had time to arrive:
    // the pending work runs, then the events for 50 ms.
    finish(dj().writeNow());
    waitFor([] { return false; }, 50);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(deck(d).snapshot.position, microseconds(0)) << d;
        EXPECT_EQ(deck(d).snapshot.status, PlaybackStatus::idle) << d;
        EXPECT_FALSE(deck(d).snapshot.source) << d;
    }
}

// ---------------------------------------------------------------------------------------------
// Pausing a transition

TEST_F(AutoDj, AFadePausedHalfWayResumesWhereItStopped) {
    start();
    // Deck B plays out to deck A: the crossfader runs from 1 to 0.
    finish(dj().load(1, track(1)));
    // Moves the crossfader to deck B, which makes it the deck that is heard and deck A the one
    // that takes the next track.
    finish(dj().crossfade(1));
    finish(dj().toggle(1));
    ASSERT_TRUE(status(1, PlaybackStatus::playing));
    dj().enqueue(track(2));
    finish(dj().next());
    ASSERT_TRUE(s().transitioning);
    EXPECT_EQ(on(0), 2);
    // Time is moved by shifting the clock, in milliseconds, so the test does not sit through the
    // fade. After 4 of 8 s the crossfader stands at 1 - 0.5 = 0.5.
    clock->offset += 4000;  // half of the 8 s fade
    ASSERT_TRUE(waitFor([&] { return s().crossfader <= 0.5; }));
    finish(dj().pauseAll());
    EXPECT_EQ(notice(), DjNotice::pausedAuto);
    // Real time runs on a little between the shift and the pause, so the value is remembered and
    // not assumed to be 0.5. The margin of 0.05 is 0.4 s of the fade.
    const double paused = s().crossfader;
    EXPECT_NEAR(paused, 0.5, 0.05);
    clock->offset += 10000;  // ten seconds of pause
    waitFor([] { return false; }, 200);
    // Compared exactly: a crossfader that still moved, however slowly, would fail here.
    EXPECT_EQ(s().crossfader, paused) << "the clock is frozen while paused";
    // Starts both decks again, because the track going out and the one coming in are both needed
    // for the rest of the fade.
    finish(dj().toggleSession());
    EXPECT_TRUE(status(0, PlaybackStatus::playing));
    EXPECT_TRUE(status(1, PlaybackStatus::playing));
    // The next tick goes on from the half-way point, not from the end.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(s().transitioning);
    // Had the ten seconds of pause counted, the fade would be over and the crossfader at 0. The
    // margin of 0.1 covers the 200 ms of waiting, which is 0.025 of the fade.
    EXPECT_NEAR(s().crossfader, paused, 0.1);
    // About 4 s of the fade are left at most, so 4.1 s are enough to finish it.
    clock->offset += 4100;
    ASSERT_TRUE(waitFor([&] { return !s().transitioning; }));
    // The end is exactly 0, not the value of the last tick. Only then is the outgoing deck paused
    // and its track counted as played.
    EXPECT_EQ(s().crossfader, 0.0);
    EXPECT_TRUE(status(1, PlaybackStatus::paused));
    EXPECT_EQ(s().played->count(1), 1u);
}

}  // namespace
}  // namespace kestova::dj

// The tests need their own main, because the controller and waitFor work with Qt's events and
// these need an application object.
int main(int argc, char** argv) {
    // Lets the tests run without a display. It must be set before the application is built, which
    // is when Qt picks its platform, and a value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application object lives until this returns, so it outlasts every test.
    return RUN_ALL_TESTS();
}
