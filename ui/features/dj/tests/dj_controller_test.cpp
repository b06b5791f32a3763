// The library analysis run of the DJ controller with a settings store in memory, a scripted
// library and a scripted analyser (the real one is tested with the converter elsewhere); wave
// files go to a temporary folder.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <qcoro/qcorotimer.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>

#include "kestova/core_client/stores.hpp"
#include "fixture_library.hpp"
#include "kestova/download/shipped_tools.hpp"
#include "kestova/dj/dj_background.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_wave_cache.hpp"
#include "kestova/library/library_data.hpp"
#include "dj_test_support.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace kestova::dj {
namespace {

// Answers a made-up analysis per file; can hold every call until released or cancelled.
struct ScriptedAnalyser {
    std::vector<std::string> calls;
    bool hold = false;
    std::set<std::string> failing;
    std::function<void(const std::string&)> onCall;
    int cancelled = 0;

    DjAnalyser fn(const std::shared_ptr<ScriptedAnalyser>& self) {
        return [self](std::string, std::string path, std::optional<DjCancel> cancel) -> QCoro::Task<DjAnalysisResult> {
            self->calls.push_back(path);
            if (self->onCall) self->onCall(path);
            while (self->hold && !(cancel && cancel->completed())) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            if (cancel && cancel->completed()) {
                ++self->cancelled;
                throw DjFormatError("Analyse annulée");
            }
            if (self->failing.count(path)) throw DjFormatError("Fichier non décodable");
            DjAnalysisResult r;
            r.analysis.bpm = 100 + static_cast<double>(path.size());
            r.analysis.seconds = 60;
            r.wave.amplitude = {1, 2};
            r.wave.treble = {0, 1};
            r.wave.beats = {500, 1000};
            co_return r;
        };
    }
};

// The controller with the two operations of later work the run's order depends on.
class TestDj : public DjController {
public:
    void put(const DjStateChange& change) { update(change); }
    void suggest(std::vector<api::LibraryItem> items) { lastSuggestions_ = std::move(items); }
};
const state::NotifierProvider<TestDj> testDjProvider = state::NotifierProvider<TestDj>().named("testDj");

std::optional<std::string> decoderPath = std::string("/opt/ffmpeg");

class DjRun : public ::testing::Test {
protected:
    TempFolder dir;
    fs::path music = dir.path() / "music";
    fs::path waves = dir.path() / "waves";
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    std::shared_ptr<ScriptedAnalyser> analyser = std::make_shared<ScriptedAnalyser>();
    std::optional<fs::path> waveDir = waves;
    std::optional<std::string> decoder = decoderPath;
    std::uint64_t waveLimit = kWaveCacheLimit;
    std::unique_ptr<state::Container> c;

    api::LibraryItem track(TrackId id, const std::string& folder, const std::string& name) {
        const fs::path p = music / folder / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "audio of " << name;
        api::LibraryItem i;
        i.id = id;
        i.title = name;
        i.path = p.string();
        return i;
    }

    void start() {
        c.reset();
        const std::optional<fs::path> wd = waveDir;
        const std::optional<std::string> dec = decoder;
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(settings)),
            state::overrideWithValue(library::libraryApiProvider, std::shared_ptr<ui::LibraryApi>(library)),
            state::overrideWithValue(djAnalyserProvider, analyser->fn(analyser)),
            state::overrideWith(djDecoderProvider,
                                state::FutureProvider<std::optional<std::string>>(
                                    [dec](state::Ref) -> QCoro::Task<std::optional<std::string>> {
                                        std::optional<std::string> copy = dec;
                                        co_return copy;
                                    })),
            state::overrideWith(djWaveDirProvider,
                                state::FutureProvider<std::optional<fs::path>>(
                                    [wd](state::Ref) -> QCoro::Task<std::optional<fs::path>> {
                                        std::optional<fs::path> copy = wd;
                                        co_return copy;
                                    })),
            state::overrideWithValue(djWaveCacheLimitProvider, waveLimit),
        });
        c->read(testDjProvider);
    }
    TestDj& dj() { return c->notifier(testDjProvider); }
    const DjState& s() { return c->read(testDjProvider); }
    bool idle() { return !s().busy && !dj().analysisActive(); }
    void startAndFinish() {
        start();
        ASSERT_TRUE(waitFor([&] { return idle(); }));
    }
    std::vector<std::string> called() const {
        std::vector<std::string> names;
        for (const auto& p : analyser->calls) names.push_back(fs::path(p).filename().string());
        return names;
    }
};

TEST_F(DjRun, AnalysesEveryTrackStoresItAndReusesItWhenTheFileIsUnchanged) {
    library->items = {track(1, "a", "one.mp3"), track(2, "a", "two.mp3"), track(3, "b", "three.mp3")};
    api::LibraryItem video = track(4, "v", "film.mkv");
    video.video = true;
    library->items.push_back(video);
    startAndFinish();
    EXPECT_EQ(called(), (std::vector<std::string>{"one.mp3", "two.mp3", "three.mp3"}));
    EXPECT_EQ(s().analyses->size(), 3u);
    EXPECT_EQ(s().analysed, 3);
    EXPECT_EQ(s().analysisTotal, 3);
    EXPECT_FALSE(s().analysing);
    const std::string entry = settings->at(djAnalysisKey(2));
    EXPECT_EQ(entry.rfind("{\"fingerprint\":\"" + library->items[1].path + "|", 0), 0u) << entry;
    EXPECT_NE(entry.find("|4\",\"data\":{\"bpm\":"), std::string::npos) << entry;
    EXPECT_TRUE(readWaveFile(djWavePath(waves, 2)));

    // A new start: nothing is decoded; a changed file and a lost wave are analysed again.
    analyser->calls.clear();
    startAndFinish();
    EXPECT_TRUE(analyser->calls.empty());
    EXPECT_EQ(s().analyses->size(), 3u);
    EXPECT_EQ(s().analysed, 3);
    std::ofstream(library->items[0].path, std::ios::app) << " and more";
    fs::remove(djWavePath(waves, 3));
    startAndFinish();
    EXPECT_EQ(called(), (std::vector<std::string>{"one.mp3", "three.mp3"}));

    // Without a wave folder the fingerprint alone decides.
    waveDir.reset();
    analyser->calls.clear();
    fs::remove(djWavePath(waves, 1));
    startAndFinish();
    EXPECT_TRUE(analyser->calls.empty());
}

// A pipe or a link planted at a wave path is no stored wave: the track is analysed again and its
// wave written in its place, and the link's target is left as it was.
TEST_F(DjRun, AWaveThatIsAPipeOrALinkIsWrittenAgain) {
    library->items = {track(1, "a", "one.mp3"), track(2, "a", "two.mp3"), track(3, "a", "three.mp3")};
    startAndFinish();
    const fs::path elsewhere = dir.path() / "elsewhere.kvdw";
    fs::copy_file(djWavePath(waves, 2), elsewhere);
    const auto target = fs::file_size(elsewhere);
    fs::remove(djWavePath(waves, 1));
    ASSERT_EQ(::mkfifo(djWavePath(waves, 1).c_str(), 0600), 0);
    fs::remove(djWavePath(waves, 2));
    fs::create_symlink(elsewhere, djWavePath(waves, 2));
    analyser->calls.clear();
    startAndFinish();
    EXPECT_EQ(called(), (std::vector<std::string>{"one.mp3", "two.mp3"}));
    for (TrackId id : {1, 2}) {
        EXPECT_EQ(fs::symlink_status(djWavePath(waves, id)).type(), fs::file_type::regular) << id;
        EXPECT_TRUE(readWaveFile(djWavePath(waves, id))) << id;
    }
    EXPECT_EQ(fs::file_size(elsewhere), target);
    // Written once, they count again.
    analyser->calls.clear();
    startAndFinish();
    EXPECT_TRUE(analyser->calls.empty());
}

// A wave file cut short or emptied (a disk fault) is no stored wave: the track is analysed again
// and its wave written whole.
TEST_F(DjRun, AWaveCutShortOrEmptiedIsWrittenAgain) {
    library->items = {track(1, "a", "one.mp3"), track(2, "a", "two.mp3"), track(3, "a", "three.mp3")};
    startAndFinish();
    const auto whole = fs::file_size(djWavePath(waves, 3));
    fs::resize_file(djWavePath(waves, 1), whole - 1);
    fs::resize_file(djWavePath(waves, 2), 0);
    analyser->calls.clear();
    startAndFinish();
    EXPECT_EQ(called(), (std::vector<std::string>{"one.mp3", "two.mp3"}));
    for (TrackId id : {1, 2}) {
        EXPECT_EQ(fs::file_size(djWavePath(waves, id)), whole) << id;
        EXPECT_TRUE(readWaveFile(djWavePath(waves, id))) << id;
    }
    analyser->calls.clear();
    startAndFinish();
    EXPECT_TRUE(analyser->calls.empty());
}

// The mixer takes music tracks only: videos and the rows of spoken word (audiobooks, podcasts,
// courses) stay out of its library, its analysis and its sources.
TEST_F(DjRun, TheMixersLibraryHoldsMusicOnly) {
    api::LibraryItem book = track(2, "Livres audio", "chapter1.mp3"), lesson = track(3, "cours", "lesson1.mp3"),
                     episode = track(4, "Podcasts", "ep1.mp3"), film = track(5, "films", "film.mkv");
    book.focusKind = api::FocusKind::audiobook;
    book.genre = "Audiobook";
    lesson.focusKind = api::FocusKind::course;
    lesson.genre = "Course";
    episode.focusKind = api::FocusKind::podcast;
    film.video = true;
    api::LibraryItem song = track(1, "a", "one.mp3");
    song.genre = "House";
    library->items = {song, book, lesson, episode, film};
    startAndFinish();
    std::vector<TrackId> ids;
    for (const api::LibraryItem& i : *s().library) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<TrackId>{1}));
    EXPECT_EQ(called(), (std::vector<std::string>{"one.mp3"}));
    EXPECT_EQ(s().analysisTotal, 1);
}

// A reload that fails after the first restore (a folder was added) is tried again by the notice's
// action: the new tracks arrive and the notice goes.
TEST_F(DjRun, TryAgainRepeatsALaterReloadThatFailed) {
    library->items = {track(1, "a", "one.mp3")};
    startAndFinish();
    library->items.push_back(track(2, "new", "two.mp3"));
    library->failing = true;
    finish(dj().restore());
    ASSERT_TRUE(s().message);
    EXPECT_EQ(s().message->notice, DjNotice::libraryFailed);
    EXPECT_EQ(s().library->size(), 1u);
    library->failing = false;
    dj().retryRestore();
    ASSERT_TRUE(waitFor([&] { return s().library->size() == 2; }));
    EXPECT_FALSE(s().message);
    ASSERT_TRUE(waitFor([&] { return idle(); })) << "the new track's analysis ends";
}

// The trim at a run's end is over before the next run looks at the waves: it never deletes a
// wave that run found or wrote.
TEST_F(DjRun, TheNextRunStartsAfterTheLastRunsTrim) {
    library->items = {track(1, "a", "one.mp3")};
    fs::create_directories(waves);
    for (int i = 0; i < 6000; ++i) std::ofstream(waves / (std::to_string(100000 + i) + ".kvdw")) << "an old wave";
    waveLimit = 0;  // the trim removes every wave
    startAndFinish();
    std::optional<std::size_t> wavesSeen;
    analyser->onCall = [&](const std::string&) {
        if (!wavesSeen) wavesSeen = static_cast<std::size_t>(std::distance(fs::directory_iterator(waves), {}));
    };
    finish(dj().reanalyse(library->items[0]));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    ASSERT_TRUE(wavesSeen);
    EXPECT_EQ(*wavesSeen, 0u);
}

TEST_F(DjRun, TakesTracksInOrderOfUrgency) {
    library->items = {track(1, "a", "a.mp3"), track(2, "a", "b.mp3"), track(3, "a", "c.mp3"),
                      track(4, "a", "d.mp3"), track(5, "a", "e.mp3"), track(6, "a", "f.mp3")};
    analyser->hold = true;
    start();
    ASSERT_TRUE(waitFor([&] { return analyser->calls.size() == 1; }));
    // While the first library track is analysed: e on deck B, c queued, f suggested, d asked for again.
    DjStateChange change;
    std::vector<DjDeck> decks(2);
    decks[1].item = library->items[4];
    change.decks = freeze(std::move(decks));
    change.queue = freeze(std::vector<api::LibraryItem>{library->items[2]});
    dj().put(change);
    dj().suggest({library->items[5]});
    finish(dj().reanalyse(library->items[3]));
    analyser->hold = false;
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(called(), (std::vector<std::string>{"a.mp3", "e.mp3", "d.mp3", "c.mp3", "f.mp3", "b.mp3"}));
    EXPECT_EQ(s().analysed, 6);
    EXPECT_EQ(s().analysisTotal, 6);
    EXPECT_EQ(s().analyses->size(), 6u);
}

TEST_F(DjRun, FailuresAreMarkedAndTheRunGoesOn) {
    library->items = {track(1, "a", "gone.mp3"), track(2, "a", "bad.mp3"), track(3, "a", "good.mp3")};
    fs::remove(library->items[0].path);
    analyser->failing.insert(library->items[1].path);
    settings->texts[djAnalysisKey(3)] = "{\"fingerprint\":\"stale\",\"data\":{}}";
    startAndFinish();
    EXPECT_EQ(s().analysisErrors->at(1), kAnalysisFailed);
    EXPECT_EQ(s().analysisErrors->at(2), kAnalysisFailed);
    EXPECT_EQ(s().analysisErrors->count(3), 0u);
    EXPECT_EQ(s().analyses->count(3), 1u);
    EXPECT_EQ(s().analysed, 3);
    // A stored entry that matches but cannot be read back is a failure too.
    const std::string entry = settings->at(djAnalysisKey(3));
    const std::string fingerprint = entry.substr(16, entry.find("\",\"data\"") - 16);
    settings->texts[djAnalysisKey(3)] =
        QString::fromStdString("{\"fingerprint\":\"" + fingerprint + "\",\"data\":{\"energy\":\"high\"}}");
    analyser->failing.clear();
    analyser->calls.clear();
    startAndFinish();
    EXPECT_EQ(s().analysisErrors->at(3), kAnalysisFailed);
    EXPECT_EQ(called(), (std::vector<std::string>{"bad.mp3"}));
}

TEST_F(DjRun, QuickOutcomesOfALargeLibraryArePublishedTogether) {
    // Missing files and stored analyses come back at once; each publication copies the maps of
    // the whole library, so publishing them one by one made a run over a large library quadratic.
    constexpr int kTracks = 2000;
    for (int i = 1; i <= kTracks; ++i) {
        api::LibraryItem gone;
        gone.id = i;
        gone.title = "gone";
        gone.path = (music / ("gone" + std::to_string(i) + ".mp3")).string();
        library->items.push_back(gone);
    }
    library->items.push_back(track(kTracks + 1, "a", "real.mp3"));
    start();
    int published = 0;
    QObject::connect(&dj(), &TestDj::stateChanged, [&] { ++published; });
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(s().analysisErrors->size(), static_cast<std::size_t>(kTracks));
    EXPECT_EQ(s().analyses->count(kTracks + 1), 1u);
    EXPECT_EQ(s().analysed, kTracks + 1);
    EXPECT_EQ(s().analysisTotal, kTracks + 1);
    EXPECT_LT(published, kTracks / 10);
}

TEST_F(DjRun, NoDecoderPostsTheNotice) {
    decoder.reset();
    library->items = {track(1, "a", "a.mp3")};
    startAndFinish();
    ASSERT_TRUE(s().message);
    EXPECT_EQ(s().message->notice, DjNotice::ffmpegMissing);
    EXPECT_FALSE(s().analysing);
    EXPECT_EQ(s().analysisTotal, 0);
}

TEST_F(DjRun, CancelStopsAtOnceStoresNothingAndAResumeWaitsForTheRunToEnd) {
    library->items = {track(1, "a", "long.mp3"), track(2, "a", "next.mp3")};
    analyser->hold = true;
    start();
    ASSERT_TRUE(waitFor([&] { return analyser->calls.size() == 1 && s().analysing; }));
    dj().cancelAnalysis();
    EXPECT_FALSE(s().analysing);
    ASSERT_TRUE(s().message);
    EXPECT_EQ(s().message->notice, DjNotice::analysisSuspended);
    // Resuming while the paused run still finishes its file starts nothing.
    finish(dj().analyseLibrary());
    ASSERT_TRUE(waitFor([&] { return !dj().analysisActive(); }));
    EXPECT_EQ(analyser->cancelled, 1);
    EXPECT_EQ(analyser->calls.size(), 1u);
    EXPECT_EQ(settings->texts.count(djAnalysisKey(1)), 0u);
    EXPECT_TRUE(s().analysisErrors->empty());
    EXPECT_FALSE(fs::exists(djWavePath(waves, 1)));
    // A later resume analyses everything.
    analyser->hold = false;
    finish(dj().analyseLibrary());
    EXPECT_EQ(s().analyses->size(), 2u);
}

TEST_F(DjRun, ScopeLimitsTheLibraryButNotTheQueue) {
    library->items = {track(1, "house", "a.mp3"), track(2, "rock", "b.mp3"), track(3, "house", "c.mp3"),
                      track(4, "rock", "d.mp3")};
    analyser->hold = true;
    start();
    ASSERT_TRUE(waitFor([&] { return analyser->calls.size() == 1; }));
    DjStateChange queue;
    queue.queue = freeze(std::vector<api::LibraryItem>{library->items[3]});
    dj().put(queue);
    analyser->calls.clear();
    bool scoped = false;
    auto scope = [](TestDj& d, std::string folder, bool& done) -> QCoro::Task<void> {
        co_await d.setAnalysisScope(folder);
        done = true;
    }(dj(), (music / "house").string(), scoped);
    ASSERT_TRUE(waitFor([&] { return s().analysing && !analyser->calls.empty(); }));
    analyser->hold = false;
    ASSERT_TRUE(waitFor([&] { return scoped; }));
    EXPECT_EQ(called(), (std::vector<std::string>{"d.mp3", "a.mp3", "c.mp3"}));
    EXPECT_EQ(s().analysisTotal, 3);
    EXPECT_EQ(s().analysisScope, (music / "house").string());
}

TEST_F(DjRun, ClearingTheCacheRaisesTheEpochEmptiesTheWavesAndAnalysesAgain) {
    library->items = {track(1, "a", "a.mp3"), track(2, "a", "b.mp3")};
    startAndFinish();
    fs::create_directories(waves);
    std::ofstream(waves / "99.kvdw") << "old";
    std::size_t wavesAtFirstCall = 99;
    analyser->onCall = [&](const std::string&) {
        if (wavesAtFirstCall == 99)
            wavesAtFirstCall = static_cast<std::size_t>(std::distance(fs::directory_iterator(waves), {}));
    };
    analyser->calls.clear();
    finish(dj().clearAnalysisCache());
    EXPECT_EQ(wavesAtFirstCall, 0u);
    EXPECT_EQ(called(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_NE(settings->at(djAnalysisKey(1)).find("|4.1\",\"data\""), std::string::npos);
    EXPECT_NE(settings->at(kPrefsKey).find("\"epoch\":1"), std::string::npos) << settings->at(kPrefsKey);
    // The epoch comes back with the preferences.
    analyser->calls.clear();
    startAndFinish();
    EXPECT_EQ(dj().epoch(), 1);
    EXPECT_TRUE(analyser->calls.empty());
}

TEST_F(DjRun, BpmCorrections) {
    library->items = {track(1, "a", "a.mp3")};
    startAndFinish();
    struct Case {
        std::optional<double> bpm;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{30, true},
                                           {300, true},
                                           {29.9, false},
                                           {300.1, false},
                                           {INFINITY, false},
                                           {NAN, false}}) {
        const auto before = s().bpmOverrides;
        if (c.accepted) {
            finish(dj().correctBpm(42, c.bpm));
            EXPECT_EQ(s().effectiveBpm(42), c.bpm);
        } else {
            try {
                finish(dj().correctBpm(42, c.bpm));
                ADD_FAILURE() << *c.bpm << " was accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), kBpmRange);
            }
            EXPECT_EQ(s().bpmOverrides.get(), before.get());
        }
    }
    finish(dj().correctBpm(7, 128.0));
    EXPECT_EQ(settings->at(kBpmOverridesKey), R"({"7":128,"42":300})");
    finish(dj().correctBpm(42, std::nullopt));
    EXPECT_EQ(settings->at(kBpmOverridesKey), R"({"7":128})");
    // Read back at the next start, dropping what is out of range or not an id.
    settings->texts[kBpmOverridesKey] = R"({"7":128,"x":120,"8":29,"9":"120","10":120.5})";
    startAndFinish();
    EXPECT_EQ(*s().bpmOverrides, (std::map<TrackId, double>{{7, 128}, {10, 120.5}}));
    settings->failingWrites.insert(kBpmOverridesKey);
    finish(dj().correctBpm(7, 100.0));
    EXPECT_EQ(s().effectiveBpm(7), 100.0);
    ASSERT_TRUE(s().message);
    EXPECT_EQ(s().message->notice, DjNotice::bpmNotSaved);
}

// A library that cannot be read at start: the restore is tried again, by the notice's action and
// by itself; a party started meanwhile is written once it succeeds, listed after the stored ones.
TEST_F(DjRun, AFailedFirstLoadIsTriedAgainAndWhatChangedMeanwhileIsSaved) {
    const QString list =
        R"({"current":"7","list":[{"id":"default","name":"","updated":5},{"id":"7","name":"Gig","updated":6}]})";
    settings->texts[kSessionsKey] = list;
    settings->texts[djSessionKey("7")] = R"({"crossfader":0.25})";
    library->items = {track(1, "a", "one.mp3")};
    library->failing = true;
    const auto failed = [&] { return s().message && s().message->notice == DjNotice::libraryFailed; };
    start();
    ASSERT_TRUE(waitFor(failed));
    EXPECT_FALSE(dj().restored());
    finish(dj().newSession("Late"));
    const std::string late = s().sessionId;
    EXPECT_EQ(settings->writes, 0);  // nothing replaces the stored parties yet
    dj().retryRestore();             // still failing: told again
    ASSERT_TRUE(waitFor([&] { return failed() && !dj().restored(); }));

    library->failing = false;
    dj().retryRestore();
    ASSERT_TRUE(waitFor([&] { return dj().restored() && !s().busy; }));
    std::vector<std::string> ids;
    for (const DjSessionInfo& i : *s().sessions) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"default", "7", late}));
    EXPECT_EQ(s().sessionId, late);
    EXPECT_EQ(s().sessionName, "Late");
    EXPECT_EQ(s().library->size(), 1u);
    EXPECT_FALSE(failed());
    ASSERT_TRUE(waitFor([&] { return settings->at(kSessionsKey).find("\"" + late + "\"") != std::string::npos; }));
    EXPECT_NE(settings->at(djSessionKey(late)).find("\"name\":\"Late\""), std::string::npos);
    EXPECT_EQ(settings->at(djSessionKey("7")), R"({"crossfader":0.25})");
    startAndFinish();
    EXPECT_EQ(s().sessionId, late);
    EXPECT_EQ(s().sessions->size(), 3u);

    // Without the action the restore is tried again by itself, a little later.
    library->failing = true;
    start();
    ASSERT_TRUE(waitFor(failed));
    library->failing = false;
    ASSERT_TRUE(waitFor([&] { return dj().restored(); }, 10000));
    EXPECT_EQ(s().sessionId, late);
    EXPECT_FALSE(failed());
}

// A stored value that does not parse is copied aside before anything replaces it, and the
// notice names what was kept; one that cannot be read again when it is to be replaced is not
// replaced at all.
TEST_F(DjRun, AnUnreadableValueIsKeptAsideBeforeItIsReplaced) {
    struct Case {
        const char* name;
        QString key;
        bool readFails;  // the read before the first write over it fails
        bool bpm;        // written by a BPM correction, else by a save
        DjNotice notice;
    };
    const Case cases[] = {
        {"list", kSessionsKey, false, false, DjNotice::sessionSetAside},
        {"party", kFirstSessionKey, false, false, DjNotice::sessionSetAside},
        {"prefs", kPrefsKey, false, false, DjNotice::prefsSetAside},
        {"bpm", kBpmOverridesKey, false, true, DjNotice::bpmSetAside},
        {"prefs locked", kPrefsKey, true, false, DjNotice::sessionNotSaved},
        {"bpm locked", kBpmOverridesKey, true, true, DjNotice::bpmNotSaved},
    };
    for (const Case& c : cases) {
        settings->texts.clear();
        settings->failingReads.clear();
        settings->texts[c.key] = QStringLiteral("{\"broken\":");
        startAndFinish();
        EXPECT_FALSE(s().message) << c.name;  // nothing was kept aside yet
        if (c.readFails) settings->failingReads.insert(c.key);
        if (c.bpm) {
            finish(dj().correctBpm(7, 128.0));
        } else {
            finish(dj().writeNow());
        }
        ASSERT_TRUE(s().message) << c.name;
        EXPECT_EQ(s().message->notice, c.notice) << c.name;
        std::vector<std::string> aside;
        for (const auto& [key, value] : settings->texts)
            if (key.startsWith(c.key + ".aside.")) aside.push_back(value.toStdString());
        if (c.readFails) {
            EXPECT_EQ(settings->at(c.key), "{\"broken\":") << c.name;
            EXPECT_TRUE(aside.empty()) << c.name;
            // Readable again: kept aside at the next write, then replaced.
            settings->failingReads.clear();
            if (c.bpm) {
                finish(dj().correctBpm(7, 128.0));
            } else {
                finish(dj().writeNow());
            }
            for (const auto& [key, value] : settings->texts)
                if (key.startsWith(c.key + ".aside.")) aside.push_back(value.toStdString());
        }
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(aside[0], "\"{\\\"broken\\\":\"") << c.name;
        EXPECT_NE(settings->at(c.key), "{\"broken\":") << c.name;
    }
}

// A read that fails at start (after the store was asked again) fails the restore like a library
// that cannot be loaded: nothing is taken for empty, nothing is written, and the retry brings back
// what was stored, every party of the list included.
TEST_F(DjRun, AReadThatFailsAtStartFailsTheRestoreAndReplacesNothing) {
    const QString list =
        R"({"current":"7","list":[{"id":"default","name":"","updated":5},{"id":"7","name":"Gig","updated":6}]})";
    const QString party = R"({"crossfader":0.25,"master":0.6})";
    const QString prefs = R"({"backgroundAnalysis":true,"showWaves":true,"showJogs":false,"epoch":3})";
    const QString bpm = R"({"1":128.0})";
    for (const QString& key : {kSessionsKey, djSessionKey("7"), kPrefsKey, kBpmOverridesKey}) {
        settings->texts = {{kSessionsKey, list}, {djSessionKey("7"), party}, {kPrefsKey, prefs}, {kBpmOverridesKey, bpm}};
        const auto stored = settings->texts;
        settings->writes = 0;
        settings->failingReads = {key};
        library->items = {track(1, "a", "one.mp3")};
        start();
        ASSERT_TRUE(waitFor([&] { return s().message && s().message->notice == DjNotice::libraryFailed; }))
            << key.toStdString();
        EXPECT_FALSE(dj().restored()) << key.toStdString();
        finish(dj().crossfade(0.9));
        finish(dj().writeNow());
        EXPECT_EQ(settings->writes, 0) << key.toStdString();
        EXPECT_EQ(settings->texts, stored) << key.toStdString();

        settings->failingReads.clear();
        dj().retryRestore();  // TRY AGAIN
        ASSERT_TRUE(waitFor([&] { return dj().restored() && !s().busy; })) << key.toStdString();
        EXPECT_FALSE(s().message) << key.toStdString();
        EXPECT_EQ(s().sessionId, "7") << key.toStdString();
        EXPECT_EQ(s().sessionName, "Gig") << key.toStdString();
        EXPECT_EQ(s().sessions->size(), 2u) << key.toStdString();
        EXPECT_EQ(s().crossfader, 0.25) << key.toStdString();  // the stored party, not the start-up's
        EXPECT_EQ(s().master, 0.6) << key.toStdString();
        EXPECT_FALSE(s().showJogs) << key.toStdString();
        EXPECT_EQ(dj().epoch(), 3) << key.toStdString();
        EXPECT_EQ(s().bpmOverrides->count(1), 1u) << key.toStdString();
        finish(dj().writeNow());
        EXPECT_NE(settings->at(kSessionsKey).find("\"id\":\"default\""), std::string::npos) << key.toStdString();
        for (const auto& [k, v] : settings->texts) EXPECT_FALSE(k.contains(".aside.")) << k.toStdString();
        ASSERT_TRUE(waitFor([&] { return idle(); })) << key.toStdString() << ": the restored library's analysis ends";
    }
}

// The restored party comes back with the time of its last save: the status bar does not read
// "SAVED —" after a restart.
TEST_F(DjRun, TheLastSaveTimeComesBackWithTheParty) {
    library->items = {track(1, "a", "one.mp3")};
    startAndFinish();
    EXPECT_FALSE(s().savedAt);  // never saved
    finish(dj().writeNow());
    ASSERT_TRUE(s().savedAt);
    const DjTime saved = *s().savedAt;
    startAndFinish();
    ASSERT_TRUE(s().savedAt);
    EXPECT_LE(std::chrono::abs(*s().savedAt - saved), std::chrono::milliseconds(1000));
    EXPECT_LE(*s().savedAt, saved);

    // A list whose time is not known (0) shows none.
    settings->texts[kSessionsKey] = R"({"current":"default","list":[{"id":"default","name":""}]})";
    startAndFinish();
    EXPECT_FALSE(s().savedAt);
}

TEST_F(DjRun, BackgroundPreferenceAndItsOlderPlace) {
    settings->texts[kFirstSessionKey] = R"({"backgroundAnalysis":false})";
    startAndFinish();
    EXPECT_FALSE(s().backgroundAnalysis);
    dj().setBackgroundAnalysis(true);
    ASSERT_TRUE(waitFor([&] { return settings->texts.count(kPrefsKey) > 0; }));
    EXPECT_EQ(settings->at(kPrefsKey), R"({"backgroundAnalysis":true,"showWaves":true,"showJogs":true,"epoch":0})");
}

TEST_F(DjRun, BeatCacheKeepsNineTracks) {
    startAndFinish();
    for (TrackId id = 1; id <= 10; ++id) {
        DjWave w;
        w.beats = {static_cast<std::uint32_t>(id)};
        writeWaveFile(djWavePath(waves, id), w);
    }
    for (TrackId id = 1; id <= 9; ++id) finish(dj().readBeats(id));
    ASSERT_EQ(dj().beats().size(), 9u);
    finish(dj().readBeats(3));
    EXPECT_EQ(dj().beats().front().first, 1);
    finish(dj().readBeats(10));
    ASSERT_EQ(dj().beats().size(), 9u);
    EXPECT_EQ(dj().beats().front().first, 2);
    EXPECT_EQ(dj().beats().back().second, std::vector<std::uint32_t>{10});
    finish(dj().readBeats(11));  // no file: nothing stored
    EXPECT_EQ(dj().beats().size(), 9u);
}

TEST_F(DjRun, BackgroundStartFollowsThePreference) {
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        bool starts;
    };
    for (const Case& k : std::vector<Case>{
             {"nothing stored", {}, true},
             {"preference off", {{kPrefsKey, R"({"backgroundAnalysis":false})"}}, false},
             {"older place", {{kFirstSessionKey, R"({"backgroundAnalysis":false})"}}, false},
             {"preferences win", {{kPrefsKey, R"({"backgroundAnalysis":true})"}, {kFirstSessionKey, R"({"backgroundAnalysis":false})"}}, true},
             {"not exactly false", {{kPrefsKey, R"({"backgroundAnalysis":0})"}}, true}}) {
        settings->texts = k.stored;
        start();
        auto* starter = new DjBackgroundAnalysis(*c, std::chrono::milliseconds(5));
        if (k.starts) {
            EXPECT_TRUE(waitFor([&] { return c->exists(djProvider); })) << k.name;
        } else {
            finish(starter->start());
            EXPECT_FALSE(c->exists(djProvider)) << k.name;
        }
        delete starter;
        c.reset();
    }
    // Dropped before its wait ends: nothing starts.
    settings->texts.clear();
    start();
    delete new DjBackgroundAnalysis(*c, std::chrono::milliseconds(5));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50) QCoreApplication::processEvents();
    EXPECT_FALSE(c->exists(djProvider));
}

// Only a copy whose digest is known runs: the pinned one in its version folder, or one that the
// components folder lists.
TEST(DjDecoderTrust, TakesOnlyVerifiedCopies) {
    TempFolder dir;
    const fs::path tools = dir.path() / "tools";
    const fs::path pinned = tools / "ffmpeg" / std::string(download::shipped::kFfmpeg.sha256.substr(0, 16));
    fs::create_directories(pinned);
    fs::copy_file("/usr/bin/ffmpeg", pinned / "ffmpeg");
    EXPECT_TRUE(djDecoderTrusted(pinned / "ffmpeg", true));
    EXPECT_TRUE(djDecoderTrusted(pinned / "ffmpeg", false)) << "the pinned digest is known in the components too";
    std::ofstream(pinned / "ffprobe") << "#!/bin/sh\n";
    EXPECT_FALSE(djDecoderTrusted(pinned / "ffprobe", true)) << "a file of the pinned folder with another digest";
    const fs::path components = dir.path() / "components" / "ffmpeg" / "1";
    fs::create_directories(components);
    std::ofstream(components / "ffmpeg") << "#!/bin/sh\n";
    std::ofstream(components / "SHA256SUMS") << std::string(64, '0') << "  ffmpeg\n";
    EXPECT_FALSE(djDecoderTrusted(components / "ffmpeg", false));
    // The digest of "#!/bin/sh\n".
    std::ofstream(components / "SHA256SUMS")
        << "A8076D3D28D21E02012B20EAF7DBF75409A6277134439025F282E368E3305ABF  ffmpeg\n";
    EXPECT_TRUE(djDecoderTrusted(components / "ffmpeg", false));
}

// The worker on a real file: a result, and a cancel completed before the worker began.
TEST(DjWorker, AnalysesOnItsOwnThreadAndCancels) {
    TempFolder dir;
    const fs::path file = dir.path() / "beat.wav";
    fixtures::BeatTrack t;
    t.seconds = 12;
    fixtures::make_beat_track(file, t);
    std::optional<DjAnalysisResult> result;
    auto run = [](std::string path, std::optional<DjAnalysisResult>& out) -> QCoro::Task<void> {
        out = co_await analyseFile("/usr/bin/ffmpeg", path);
    };
    finish(run(file.string(), result));
    ASSERT_TRUE(result && result->analysis.bpm);
    EXPECT_NEAR(*result->analysis.bpm, 120, 1);
    DjCancel cancel;
    cancel.complete();
    auto cancelled = [](std::string path, DjCancel signal) -> QCoro::Task<void> {
        co_await analyseFile("/usr/bin/ffmpeg", path, signal);
    };
    try {
        finish(cancelled(file.string(), cancel));
        ADD_FAILURE() << "the cancelled analysis succeeded";
    } catch (const DjFormatError& e) {
        EXPECT_STREQ(e.what(), "Analyse annulée");
    }
}

// A value read while its provider still loads: the wait ends with the value, or with an error
// when the container goes first.
TEST(DjSettledValue, EndsWithTheValueOrWhenTheContainerGoes) {
    // A provider that answers 7 once its gate opens.
    auto slow = [](std::shared_ptr<library::Gate> gate) {
        return state::FutureProvider<int>([gate](state::Ref) -> QCoro::Task<int> {
                   library::Gate::Awaiter wait{gate};
                   co_await wait;
                   co_return 7;
               })
            .named("slow");
    };
    auto read = [](QPointer<state::Container> c, state::FutureProvider<int> p,
                   std::shared_ptr<std::optional<std::string>> out) -> QCoro::Task<void> {
        try {
            *out = std::to_string(co_await settledValue(c, p));
        } catch (const state::StateError& e) {
            *out = e.what();
        }
    };

    auto opens = std::make_shared<library::Gate>();
    auto c = std::make_unique<state::Container>();
    auto answered = std::make_shared<std::optional<std::string>>();
    read(c.get(), slow(opens), answered);
    opens->open();
    ASSERT_TRUE(waitFor([&] { return answered->has_value(); }, 5000));
    EXPECT_EQ(**answered, "7");

    auto stays = std::make_shared<library::Gate>();
    c = std::make_unique<state::Container>();
    auto gone = std::make_shared<std::optional<std::string>>();
    read(c.get(), slow(stays), gone);
    c.reset();
    ASSERT_TRUE(waitFor([&] { return gone->has_value(); }, 5000));
    EXPECT_EQ(**gone, "dj: the state container is gone");
    stays->open();  // the provider's own build ends too
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
