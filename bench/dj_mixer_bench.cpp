// The DJ mixer's two goals:
//   BM_DjSuggestions10k      the suggestions over 10,000 analysed tracks (goal: 30 ms at most); the
//                            memory of the last answer is defeated on every iteration
//   BM_DjTransitionTiming    Auto DJ's transition on two real deck engines (libmpv, ao=null) over
//                            generated beat tracks: how far from the planned mix-out point the
//                            incoming deck starts (goal: within 50 ms); counters err_ms (mean of
//                            the absolute errors) and max_err_ms
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>

#include <cmath>
#include <random>

#include "dj_fakes.hpp"
#include "fixture_library.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_suggestions.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/mpv_engine.hpp"

namespace fs = std::filesystem;
using namespace kestova;
using namespace kestova::dj;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

void BM_DjSuggestions10k(benchmark::State& bench) {
    // A fixed seed, so repeated runs of the same build score the same library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> bpm(80, 170), unit(0, 1);
    std::vector<api::LibraryItem> library;
    std::map<TrackId, DjAnalysis> analyses;
    // The remainders spread the tracks over 50 folders, 700 artists and 1200 albums, so that many
    // tracks share each of them: track 701 is by "Artist 1", like track 1, but on "Album 701".
    // Every 17th track is a favourite, 588 in all.
    for (TrackId id = 1; id <= 10000; ++id) {
        api::LibraryItem item;
        item.id = id;
        item.title = "Track " + std::to_string(id);
        item.path = "/music/" + std::to_string(id % 50) + "/" + std::to_string(id) + ".flac";
        item.artist = "Artist " + std::to_string(id % 700);
        item.album = "Album " + std::to_string(id % 1200);
        item.playCount = static_cast<std::uint32_t>(id % 9);
        item.favorite = id % 17 == 0;
        library.push_back(item);
        DjAnalysis a;
        a.bpm = bpm(random);
        a.confidence = unit(random);
        a.energy = unit(random);
        a.seconds = 200;
        analyses[id] = a;
    }
    DjStateChange change;
    // The library is passed without a move because a track is taken from it again below; the
    // analyses are not needed afterwards and are moved.
    change.library = freeze(library);
    change.analyses = freeze(std::move(analyses));
    auto decks = std::vector<DjDeck>(2);
    // The index counts from zero, so the loaded track is the one with id 4322.
    decks[0].item = library[4321];
    change.decks = freeze(std::move(decks));
    DjState s = DjState{}.copy(change);
    std::size_t found = 0;
    for (auto _ : bench) {
        DjStateChange played;
        // The five ids stay the same, so the work and the answer do too; the time includes
        // building this set and copying the state.
        played.played = freeze(std::set<TrackId>{1, 2, 3, 4, 5});  // a new object: no memory
        const auto list = djSuggestions(s.copy(played));
        found = list->size();
        benchmark::DoNotOptimize(list);
    }
    bench.counters["suggestions"] = static_cast<double>(found);
}
BENCHMARK(BM_DjSuggestions10k)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Waits by running the Qt event loop, since the controller and the engines need it to make
// progress. The condition is tested before the time limit, so one that already holds returns true
// at once; false means that the limit passed.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    return true;
}

// Lets plain code wait for a coroutine. Exceptions are swallowed and still end the wait, so a
// failed operation shows only through the conditions checked afterwards.
void settle(QCoro::Task<void> task) {
    bool done = false;
    // The task and the flag are parameters rather than captures: parameters live in the
    // coroutine's frame, whereas captures belong to the temporary lambda, which is gone once this
    // statement ends.
    auto runner = [](QCoro::Task<void> t, bool& d) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
        }
        d = true;
    }(std::move(task), done);
    spinUntil([&] { return done; });
}

double seconds(microseconds t) { return std::chrono::duration<double>(t).count(); }

void BM_DjTransitionTiming(benchmark::State& bench) {
    const fs::path dir = fs::temp_directory_path() / "kv-dj-mixer-bench";
    fs::create_directories(dir);
    auto library = std::make_shared<ScriptedLibrary>();
    for (int i = 0; i < 2; ++i) {
        fixtures::BeatTrack t;
        // 124 and 126 beats a minute: different tempos, but close together. The length is 0.5 s of
        // silence and 20 s of beats, hence the duration of 20.5 below.
        t.bpm = 124 + 2 * i;
        t.seconds = 20;
        t.silenceBefore = 0.5;
        const fs::path file = dir / ("timing" + std::to_string(i) + ".wav");
        // The files stay in the temporary folder and are reused by later runs, so a change to the
        // track settings here needs a new file name or an emptied folder.
        if (!fs::exists(file)) fixtures::make_beat_track(file, t);
        api::LibraryItem item;
        item.id = 1 + i;
        item.title = "Timing " + std::to_string(i);
        item.path = file.string();
        item.duration = 20.5;
        library->items.push_back(item);
    }
    // Shared by the controllers of all iterations, as is the folder of waves, while the controller
    // itself is new each time.
    auto settings = std::make_shared<MemorySettings>();
    const fs::path waves = dir / "waves";
    std::vector<double> errors;
    for (auto _ : bench) {
        // A new controller each time (the analyses come from the store after the first).
        state::Container c(djRealMixerOverrides(settings, library, waves));
        DjController& dj = c.notifier(djProvider);
        const auto s = [&]() -> const DjState& { return c.read(djProvider); };
        // Both tracks need their analysis before the transition can be planned. The first
        // iteration may have to compute them, so it gets a minute.
        if (!spinUntil([&] { return !s().busy && !dj.analysisActive() && s().analyses->size() == 2; }, 60000)) {
            bench.SkipWithError("the tracks were not analysed");
            return;
        }
        const api::LibraryItem out = library->items[0], in = library->items[1];
        dj.fadeLength(2);
        settle(dj.load(0, out));
        dj.enqueue(in);
        settle(dj.setAuto(true));
        // Ready means that the incoming track is prepared and the outgoing deck is playing. The
        // result is not tested here: if the transition then never comes, the check after the seek
        // reports it.
        spinUntil([&] {
            return s().prepared == in.id && (*s().decks)[0].snapshot.status == engine::PlaybackStatus::playing;
        });
        std::shared_ptr<engine::MediaEngine> a = dj.engineOf(0), b = dj.engineOf(1);
        // The outgoing deck's reports (position, arrival) and the incoming deck's first start.
        std::optional<std::pair<double, std::int64_t>> last;
        // Stays empty until the incoming deck first reports that it is playing; later reports do
        // not change it.
        std::optional<std::int64_t> started;
        QElapsedTimer clock;
        clock.start();
        state::Stream<engine::PlaybackSnapshot> outs = a->snapshots(), ins = b->snapshots();
        // Recording stops once the incoming deck has started, so `last` keeps the final report
        // before that moment. Both listeners stamp arrival with the same clock, which makes the
        // two times comparable.
        outs.listen([&](const engine::PlaybackSnapshot& snap) {
            if (snap.status == engine::PlaybackStatus::playing && !started)
                last = std::pair{seconds(snap.position), clock.nsecsElapsed()};
        });
        ins.listen([&](const engine::PlaybackSnapshot& snap) {
            if (snap.status == engine::PlaybackStatus::playing && !started) started = clock.nsecsElapsed();
        });
        // Some seconds before the planned point (the bar snapping may move it back by up to 8
        // beats, about 4 s), so that the transition comes soon.
        const DjAnalysis& analysis = s().analyses->at(out.id);
        // Without an analysed end the whole 20.5 s counts, and without an outro the outro is the
        // end itself.
        const double end = std::min(analysis.endAt.value_or(20.5), 20.5);
        const double outro = std::min(analysis.outroAt.value_or(end), end);
        // With more than the 2 s fade left after the outro, the guess is a second before the
        // outro; otherwise it is the end less the fade. End and outro both at 20.5 give 18.5 and a
        // seek to 12.0; an outro at 16 gives 15 and a seek to 8.5.
        const double estimate = end - outro > 2 ? outro - 1 : end - 2;
        settle(a->seek(microseconds(std::llround(std::max(0.0, estimate - 6.5) * 1e6))));
        const bool ok = spinUntil([&] { return started.has_value(); }, 15000);
        // The listeners write to variables of this iteration, so they are cancelled before those
        // go out of scope.
        outs.cancel();
        ins.cancel();
        if (!ok || !last || !dj.lastPlannedMixOut()) {
            bench.SkipWithError("no transition");
            break;
        }
        // Positions are in track time, so the distance to the planned point is divided by the
        // speed to get real time. A last report of 18.0 s that arrived at 5.0 s, a plan of 18.5 s
        // and speed 1 put the start at 5.5 s; an actual start at 5.52 s is 20 ms late.
        const double speed = (*s().decks)[0].snapshot.speed;
        const double plannedNs =
            static_cast<double>(last->second) + (*dj.lastPlannedMixOut() - last->first) / speed * 1e9;
        const double error = (static_cast<double>(*started) - plannedNs) / 1e6;
        errors.push_back(error);
        // The reported time is the size of the error, not how long the iteration took: 20 ms of
        // error is passed as 0.02 s.
        bench.SetIterationTime(std::abs(error) / 1000.0);
        // Waits for the decks to be released while the container that owns the controller still
        // exists.
        settle(dj.release());
    }
    // Without a single measured transition there is no mean to compute, and the division below
    // would be by zero.
    if (errors.empty()) return;
    double sum = 0, worst = 0, signedSum = 0;
    for (double e : errors) {
        sum += std::abs(e);
        signedSum += e;
        worst = std::max(worst, std::abs(e));
    }
    bench.counters["err_ms"] = sum / static_cast<double>(errors.size());
    // Keeps the sign, so it tells a steady lateness from scatter: errors of +20 and -10 ms give
    // late_ms 5, err_ms 15 and max_err_ms 20. A negative value means early on average.
    bench.counters["late_ms"] = signedSum / static_cast<double>(errors.size());
    bench.counters["max_err_ms"] = worst;
}
BENCHMARK(BM_DjTransitionTiming)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Comes before the benchmarks because the transition benchmark creates real deck engines.
    engine::init_media_layer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
