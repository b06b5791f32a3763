// The wave views: the lanes and texts taken from the mixer state, the samples and beat ticks of a
// lane, what the strip and the overview paint where (on images), the repaint policy of the
// painters, and in an offscreen window the overview's press and drag.
#include "dj_playheads_view.hpp"
#include "dj_style.hpp"
#include "dj_view_test_support.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_wave_cache.hpp"
#include "temp_folder.hpp"
#include "dj_wave_view.hpp"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::dj;
using namespace std::chrono_literals;

namespace {

api::LibraryItem track(std::int64_t id, const char* title) {
    api::LibraryItem item;
    item.id = id;
    item.title = title;
    return item;
}

DjAnalysis analysis(std::vector<double> peaks, double seconds, std::optional<double> bpm,
                    std::optional<double> offset = std::nullopt) {
    DjAnalysis a;
    a.waveform = std::move(peaks);
    a.seconds = seconds;
    a.bpm = bpm;
    a.beatOffset = offset;
    return a;
}

// A state with deck A holding track 1 ("Night drive") and deck B empty unless given.
DjState stateWith(std::optional<api::LibraryItem> a, std::optional<api::LibraryItem> b,
                  std::map<TrackId, DjAnalysis> analyses = {}, std::map<TrackId, double> overrides = {}) {
    std::vector<DjDeck> decks(2);
    decks[0].item = std::move(a);
    decks[1].item = std::move(b);
    DjStateChange change;
    change.decks = freeze(std::move(decks));
    change.analyses = freeze(std::move(analyses));
    change.bpmOverrides = freeze(std::move(overrides));
    return DjState{}.copy(change);
}

TEST(DjWaveLanes, LanesTakeTrackAnalysisCorrectionAndWave) {
    auto wave = std::make_shared<const DjWave>(DjWave{50, {10, 20}, {5, 6}, {100}});
    const DjState s = stateWith(track(1, "Night drive"), track(2, "Über"),
                                {{2, analysis({0.5, 1.0}, 200, 120, 0.25)}}, {{2, 124.5}, {9, 90}});
    const DjLanes lanes = djWaveLanes(s, {{1, wave}, {5, wave}});
    EXPECT_TRUE(lanes[0].loaded);
    EXPECT_FALSE(lanes[0].analysed);
    EXPECT_EQ(lanes[0].wave, wave);
    EXPECT_FALSE(lanes[0].bpm);
    EXPECT_EQ(lanes[1].deck, 1);
    EXPECT_TRUE(lanes[1].analysed);
    EXPECT_EQ(lanes[1].wave, nullptr);
    EXPECT_EQ(lanes[1].bpm, 124.5);  // the correction wins
    EXPECT_EQ(lanes[1].beatOffset, 0.25);
    EXPECT_EQ(lanes[1].seconds, 200);
    EXPECT_EQ(djLaneCorner(lanes[1]), QString::fromUtf8("B  ÜBER"));
    const DjLanes empty = djWaveLanes(stateWith(std::nullopt, std::nullopt), {});
    EXPECT_FALSE(empty[0].loaded);
    EXPECT_EQ(djLaneCorner(empty[0]), QString::fromUtf8("A  \u2014"));
}

TEST(DjWaveLanes, TheStripWatchesTheWavesOfItsDecksInTheCache) {
    TempFolder dir;
    DjWave wave{50, {10, 200, 30}, {5, 6, 7}, {0, 20}};
    writeWaveFile(djWavePath(dir.path(), 7), wave);
    const std::filesystem::path folder = dir.path();
    state::Container c({state::overrideWith(djWaveDirProvider, state::FutureProvider<std::optional<std::filesystem::path>>(
                                                                  [folder](state::Ref) -> QCoro::Task<std::optional<std::filesystem::path>> {
                                                                      std::optional<std::filesystem::path> copy = folder;
                                                                      co_return copy;
                                                                  }))});
    DjWaveStripModel model;
    model.setContainer(&c);
    // Track 7 has a wave file, track 8 none: A's lane gets the wave once read, B's stays without.
    model.takeState(stateWith(track(7, "Seven"), track(8, "Eight")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.lanes()[0].wave != nullptr; }, 5000));
    ASSERT_NE(model.lanes()[0].wave, nullptr);
    EXPECT_EQ(model.lanes()[0].wave->amplitude, wave.amplitude);
    EXPECT_EQ(model.lanes()[1].wave, nullptr);
    EXPECT_TRUE(model.lanes()[1].loaded);
    // A wave written later reaches the lane when the cache says so (the run invalidates it).
    writeWaveFile(djWavePath(dir.path(), 8), wave);
    c.invalidate(djWaveProvider(8));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.lanes()[1].wave != nullptr; }, 5000));
    // A deck that lets its track go drops the wave with it.
    model.takeState(stateWith(std::nullopt, track(8, "Eight")));
    EXPECT_EQ(model.lanes()[0].wave, nullptr);
    EXPECT_FALSE(model.lanes()[0].loaded);
    EXPECT_NE(model.lanes()[1].wave, nullptr);
}

TEST(DjWaveLanes, StripLabelInEveryLanguage) {
    const DjLanes lanes = djWaveLanes(stateWith(track(1, "Night drive"), std::nullopt), {});
    const struct {
        l10n::Language language;
        const char* label;
    } cases[] = {
        {l10n::Language::en, "Waveforms. Deck A: Night drive, analysis pending. Deck B: empty. Sync off."},
        {l10n::Language::fr,
         "Formes d\u2019onde. Platine A : Night drive, analyse en attente. Platine B : vide. "
         "Synchronisation d\u00e9sactiv\u00e9e."},
        {l10n::Language::mg,
         "Endriky ny onjam-peo. Lovia A : Night drive, miandry fandinihana. Lovia B : foana. Tsy mampifanaraka."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(djWaveStripLabel(lanes, l10n::lookup_l10n(c.language)).toStdString(), c.label);
    // An analysed track has no pending words; a title with "{deck}" stays as it is.
    const DjLanes done = djWaveLanes(stateWith(track(1, "{deck} mix"), std::nullopt, {{1, analysis({}, 10, {})}}), {});
    EXPECT_EQ(djWaveStripLabel(done, l10n::lookup_l10n(l10n::Language::en)).toStdString(),
              "Waveforms. Deck A: {deck} mix. Deck B: empty. Sync off.");
}

TEST(DjWaveLanes, SamplesInterpolateTheWaveElseUseThePeaks) {
    DjLane lane;
    lane.loaded = true;
    lane.wave = std::make_shared<const DjWave>(DjWave{50, {0, 255, 51}, {255, 0, 0}, {}});
    const struct {
        double t, a, b;
    } waveCases[] = {
        {-0.01, 0, 0},
        {0, 0, 1},
        {0.01, 0.5, 0.5},      // half-way between columns 0 and 1
        {0.04, 0.2, 0},        // the last column, no neighbour after it
        {0.0599, 0.2, 0},
        {0.06, 0, 0},          // past the columns
    };
    for (const auto& c : waveCases) {
        SCOPED_TRACE(c.t);
        const auto [a, b] = djLaneSample(lane, c.t);
        EXPECT_NEAR(a, c.a, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
    // No usable wave: the analysis peaks, the treble at half, nothing past the analysed length.
    lane.wave = std::make_shared<const DjWave>(DjWave{50, {}, {}, {}});
    lane.peaks = {0.2, 0.4, 0.8};
    lane.seconds = 10;
    const struct {
        double t, a;
    } peakCases[] = {{0, 0.2}, {2.4, 0.2}, {2.5, 0.4}, {7.4, 0.4}, {7.5, 0.8}, {10, 0.8}, {10.01, 0}, {-1, 0}};
    for (const auto& c : peakCases) {
        SCOPED_TRACE(c.t);
        const auto [a, b] = djLaneSample(lane, c.t);
        EXPECT_NEAR(a, c.a, 1e-12);
        EXPECT_NEAR(b, c.a / 2, 1e-12);
    }
}

TEST(DjWaveLanes, TicksFollowStoredBeatsElseTheTempoGrid) {
    // 240 wide: 10 px a second, the window from s − 12 to s + 12.
    DjLane lane;
    lane.loaded = true;
    lane.bpm = 60;  // a correction that stored beats ignore
    lane.wave = std::make_shared<const DjWave>(DjWave{50, {1}, {1}, {500, 1000, 1500, 2000, 2500, 30000}});
    auto ticks = djLaneTicks(lane, 13.5, 240);
    // visible from 1.5 s to 25.5 s: the beats 1500, 2000, 2500 (index 2, 3, 4 → 4 is long)
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0].x, 0);
    EXPECT_EQ(ticks[0].bar, false);
    EXPECT_EQ(ticks[2].bar, true);
    EXPECT_DOUBLE_EQ(ticks[2].x, 10);
    // At the start the first stored beat is long.
    ticks = djLaneTicks(lane, 0, 240);
    ASSERT_GE(ticks.size(), 1u);
    EXPECT_TRUE(ticks[0].bar);
    EXPECT_DOUBLE_EQ(ticks[0].x, 125);

    // Grid of 120 BPM with an offset of 0.25 s near the start: no tick at a negative time.
    lane.wave.reset();
    lane.bpm = 120;
    lane.beatOffset = 0.25;
    ticks = djLaneTicks(lane, 1.0, 240);
    ASSERT_FALSE(ticks.empty());
    EXPECT_DOUBLE_EQ(ticks.front().x, 120 + (0.25 - 1.0) * 10);  // beat 0 at 0.25 s, long
    EXPECT_TRUE(ticks.front().bar);
    EXPECT_FALSE(ticks[1].bar);
    EXPECT_TRUE(ticks[4].bar);
    EXPECT_EQ(ticks.size(), 26u);  // 0.25 … 12.75 s every 0.5 s, up to the window's end at 13 s
    lane.bpm.reset();
    EXPECT_TRUE(djLaneTicks(lane, 1.0, 240).empty());
}

constexpr QRgb kSentinel = 0xFFFF00FF;

QImage stripImage(const DjLanes& lanes, std::array<double, 2> at, int w = 240, int h = 128) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(kSentinel);
    QPainter p(&img);
    djPaintStrip(p, w, h, lanes, at);
    return img;
}

TEST(DjStripPaint, EmptyPendingAndPeakLanesDrawWhatTheyHold) {
    // Deck A: analysed, no wave, peaks at full height; deck B: loaded without analysis.
    const DjState s = stateWith(track(1, "A"), track(2, "B"), {{1, analysis({1.0, 1.0}, 100, 120)}});
    const DjLanes lanes = djWaveLanes(s, {});
    const QImage img = stripImage(lanes, {2.0, 0});
    // L = 64, tick row 58..63, h = 29, y0 = 29 for A and 93 for B; p = 10 px per second.
    // A: times below 0 (x < 100) draw nothing; after that the treble shape at half height.
    EXPECT_EQ(img.pixel(50, 29), kSentinel);
    EXPECT_EQ(img.pixel(160, 29), djDeckWave(0).rgba());
    EXPECT_EQ(img.pixel(160, 29 - 10), djDeckWave(0).rgba());
    EXPECT_EQ(img.pixel(160, 29 - 20), djDeckDim(0).rgba());  // only the outer shape out here
    EXPECT_EQ(img.pixel(160, 29 + 20), djDeckDim(0).rgba());  // mirrored below the centre
    EXPECT_EQ(img.pixel(160, 0), kSentinel);  // a full peak reaches 1 below the lane's top
    EXPECT_EQ(img.pixel(50, 60), djgrey::nearBlack);          // the tick row
    // B: the faint line along its centre, nothing else but the tick row.
    const QRgb faint = img.pixel(50, 93);
    EXPECT_NE(faint, kSentinel);
    EXPECT_NE(faint, djDeckDim(1).rgba());
    EXPECT_EQ(img.pixel(50, 80), kSentinel);
    EXPECT_EQ(img.pixel(50, 124), djgrey::nearBlack);
    // The divider and the playhead.
    EXPECT_EQ(img.pixel(30, 64), djgrey::nearBlack);
    EXPECT_EQ(img.pixel(120, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(120, 110), 0xFFFFFFFFu);

    // An empty deck: only its tick row; an analysed track with silence: no faint line.
    const QImage empty = stripImage(djWaveLanes(stateWith(std::nullopt, track(2, "B"), {{2, analysis({0, 0}, 100, {})}}), {}), {0, 50});
    EXPECT_EQ(empty.pixel(50, 29), kSentinel);
    EXPECT_EQ(empty.pixel(50, 60), djgrey::nearBlack);
    EXPECT_EQ(empty.pixel(50, 93), kSentinel);
}

TEST(DjStripPaint, WaveAndTicksMoveWithThePosition) {
    // A loud 40 s wave with a beat every second on deck B.
    DjWave w;
    w.amplitude.assign(2000, 255);
    w.treble.assign(2000, 0);
    for (std::uint32_t ms = 0; ms <= 40000; ms += 1000) w.beats.push_back(ms);
    DjLanes lanes = djWaveLanes(stateWith(std::nullopt, track(2, "B")), {{2, std::make_shared<const DjWave>(w)}});
    const QImage at0 = stripImage(lanes, {0, 0});
    const QImage at5 = stripImage(lanes, {0, 5});
    // At 0 the wave starts at the playhead; at 5 s it reaches 50 px further left.
    EXPECT_EQ(at0.pixel(115, 93), kSentinel);
    EXPECT_EQ(at0.pixel(125, 93), djDeckDim(1).rgba());
    EXPECT_EQ(at5.pixel(75, 93), djDeckDim(1).rgba());
    EXPECT_EQ(at5.pixel(65, 93), kSentinel);
    // Beat ticks in dark grey hanging from the top of B's tick row (122): long at 0 s, short at 1 s.
    EXPECT_EQ(at5.pixel(70, 122 + 4), djgrey::darkGrey);
    EXPECT_EQ(at5.pixel(80, 122 + 1), djgrey::darkGrey);
    EXPECT_EQ(at5.pixel(80, 122 + 4), djgrey::nearBlack);
}

// The strip draws bars with gaps, each as loud as the loudest part of its stretch, so that a loud
// track shows its beats rather than one block.
TEST(DjStripPaint, BarsShowTheShapeOfTheWave) {
    // 10 s on deck B: quiet (60) with a loud beat (255) for the first 0.1 s of every second.
    DjWave w;
    w.amplitude.assign(500, 60);
    for (std::size_t s = 0; s < 500; s += 50) std::fill_n(w.amplitude.begin() + static_cast<long>(s), 5, 255);
    w.treble.assign(500, 0);
    const DjLanes lanes = djWaveLanes(stateWith(std::nullopt, track(2, "B")), {{2, std::make_shared<const DjWave>(w)}});
    const QImage img = stripImage(lanes, {0, 0});
    // 10 px per second, a bar every 4 px (0.4 s), 3 px wide: bar 2 (0.8–1.2 s, x 128–130) holds
    // the beat at 1 s, bar 3 (1.2–1.6 s, x 132–134) only the quiet part; x 131 is a gap.
    EXPECT_EQ(img.pixel(129, 93 - 20), djDeckDim(1).rgba());
    EXPECT_EQ(img.pixel(129, 93 + 20), djDeckDim(1).rgba());
    EXPECT_EQ(img.pixel(133, 93), djDeckDim(1).rgba());
    EXPECT_EQ(img.pixel(133, 93 - 20), kSentinel);
    EXPECT_EQ(img.pixel(131, 93), kSentinel);

    const DjLane& lane = lanes[1];
    const auto [loud, none] = djLaneBar(lane, 0.8, 1.2);
    EXPECT_NEAR(loud, 1.0, 1e-9);
    EXPECT_EQ(none, 0);
    EXPECT_NEAR(djLaneBar(lane, 1.2, 1.6).first, 60 / 255.0, 1e-9);
    EXPECT_EQ(djLaneBar(lane, -0.4, 0).first, 0);   // before the start
    EXPECT_EQ(djLaneBar(lane, 10.0, 10.4).first, 0);  // past the last column
    // Without a wave: the peaks of the stretch, the treble at half.
    DjLane peaks;
    peaks.loaded = true;
    peaks.peaks = {0.2, 0.9, 0.4};
    peaks.seconds = 10;
    EXPECT_EQ(djLaneBar(peaks, 4.0, 6.0), (std::pair<double, double>{0.9, 0.45}));
    EXPECT_EQ(djLaneBar(peaks, 0.0, 1.0), (std::pair<double, double>{0.2, 0.1}));
    EXPECT_EQ(djLaneBar(peaks, 10.5, 11.0).first, 0);
}

QImage overviewImage(const std::vector<double>& peaks, double duration, double cue, double position,
                     int w = 300, int h = 18) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(kSentinel);
    QPainter p(&img);
    djPaintOverview(p, w, h, 0, peaks, duration, cue, position);
    return img;
}

TEST(DjOverviewPaint, BarsProgressPlayheadAndCue) {
    // Three peaks over 150 bars: 50 bars each; a zero peak still draws a bar 1 high.
    const std::vector<double> bars = djOverviewBars({0.0, 1.0, 0.5});
    ASSERT_EQ(bars.size(), 150u);
    EXPECT_EQ(bars[0], 0);
    EXPECT_EQ(bars[49], 0);
    EXPECT_EQ(bars[50], 1);
    EXPECT_EQ(bars[149], 0.5);
    // More peaks than bars: each bar takes the largest of its share.
    std::vector<double> many(300, 0.1);
    many[3] = 0.9;
    EXPECT_EQ(djOverviewBars(many)[1], 0.9);
    EXPECT_EQ(djOverviewBars(many)[2], 0.1);

    // 300 wide: 2 px a bar. Duration 100 s, at 50 s, cue at 25 s.
    const QImage img = overviewImage({0.0, 1.0, 0.5}, 100, 25, 50);
    const QRgb full = djDeckColor(0).rgba();
    EXPECT_NE(img.pixel(20, 9), djgrey::nearBlack);  // the 1-high bar of a zero peak at the centre
    EXPECT_EQ(img.pixel(20, 3), djgrey::nearBlack);
    EXPECT_EQ(img.pixel(250, 9), full);                // ahead of the playhead: full colour
    EXPECT_NE(img.pixel(120, 9), full);                // played: dimmed
    EXPECT_NE(img.pixel(120, 9), djgrey::nearBlack);
    EXPECT_EQ(img.pixel(150, 17), 0xFFFFFFFFu);        // playhead at 150 over the full height
    EXPECT_EQ(qRed(img.pixel(75, 2)), qRed(kDjAmber));  // the cue marker under the top edge at 75
    EXPECT_NE(img.pixel(75, 8), kDjAmber);

    // Duration 0: no playhead, no cue, every bar in full colour; no peaks: the dim line.
    const QImage still = overviewImage({1.0}, 0, 10, 5);
    for (int x = 0; x < 300; x += 2) EXPECT_EQ(still.pixel(x, 9), full) << x;
    EXPECT_EQ(still.pixel(0, 1), full);
    const QImage bare = overviewImage({}, 100, 0, 0);
    EXPECT_EQ(bare.pixel(200, 9), djDeckDim(0).rgba());
    EXPECT_EQ(bare.pixel(200, 5), djgrey::nearBlack);
}

TEST(DjOverviewSeek, PointerMapsToTheDurationWithinTheBar) {
    EXPECT_EQ(djOverviewSeek(75, 150, 200), 100);
    EXPECT_EQ(djOverviewSeek(-40, 150, 200), 0);
    EXPECT_EQ(djOverviewSeek(900, 150, 200), 200);
    EXPECT_EQ(djOverviewSeek(1, 3, 1), 0.333333);
    EXPECT_FALSE(djOverviewSeek(75, 150, 0));
}

// ---------------------------------------------------------------------------------------------
// In a window

using viewtest::Scene;

engine::PlaybackSnapshot snapshot(engine::PlaybackStatus status, std::chrono::milliseconds at) {
    engine::PlaybackSnapshot s;
    s.status = status;
    s.position = at;
    s.duration = 200s;
    return s;
}

TEST(DjOverviewView, PressAndDragSeekWithinTheDurationOnly) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Dj
        Item {
            property var reported: []
            property real duration: 200
            DjOverview { objectName: "ov"; x: 50; y: 20; width: 200; duration: parent.duration; peaks: [0.5, 1]
                         seekAction: (s) => parent.reported = parent.reported.concat([s]) }
        })");
    ASSERT_NE(scene.root, nullptr);
    QQuickItem* ov = scene.item("ov");
    const auto at = [&](double x) { return ov->mapToScene(QPointF(x, 9)).toPoint(); };
    QTest::mousePress(&scene.view, Qt::LeftButton, {}, at(50));
    QTest::mouseMove(&scene.view, at(100));
    QTest::mouseMove(&scene.view, at(-60));   // past the left end
    QTest::mouseMove(&scene.view, at(330));   // past the right end
    QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, at(330));
    const QVariantList r = scene.root->property("reported").toList();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].toDouble(), 50);
    EXPECT_EQ(r[1].toDouble(), 100);
    EXPECT_EQ(r[2].toDouble(), 0);
    EXPECT_EQ(r[3].toDouble(), 200);
    // Duration 0: clicks do nothing.
    scene.root->setProperty("duration", 0);
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, at(100));
    EXPECT_EQ(scene.root->property("reported").toList().size(), 4);
}

TEST(DjWavePainters, RepaintOnlyWhenTheirDeckMoved) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Dj
        Item {
            property alias heads: heads
            DjPlayheads { id: heads }
            DjOverview { objectName: "ovA"; width: 300; deck: 0; duration: 200; peaks: [0.5]; playheads: heads }
            DjOverview { objectName: "ovB"; y: 30; width: 300; deck: 1; duration: 200; peaks: [0.5]; playheads: heads }
            DjStripPainter { objectName: "strip"; y: 60; width: 300; height: 128; playheads: heads }
        })");
    ASSERT_NE(scene.root, nullptr);
    auto* heads = scene.root->property("heads").value<DjPlayheadsView*>();
    ASSERT_NE(heads, nullptr);
    auto* a = scene.item("ovA")->findChild<DjOverviewPainter*>();
    auto* b = scene.item("ovB")->findChild<DjOverviewPainter*>();
    auto* strip = qobject_cast<DjStripPainter*>(scene.item("strip"));
    ASSERT_TRUE(a && b && strip);
    QTRY_VERIFY(a->paints() >= 1 && b->paints() >= 1 && strip->paints() >= 1);
    std::vector<DjDeck> decks(2);
    decks[0].item = track(1, "A");
    decks[1].item = track(2, "B");
    decks[0].snapshot = snapshot(engine::PlaybackStatus::paused, 0s);
    decks[1].snapshot = snapshot(engine::PlaybackStatus::paused, 0s);
    heads->takeDecks(freeze(decks));
    QTest::qWait(60);
    const int a0 = a->paints(), b0 = b->paints(), s0 = strip->paints();

    // Deck A plays: A's overview and the strip follow the steps, B's overview stays.
    decks[0].snapshot = snapshot(engine::PlaybackStatus::playing, 1s);
    heads->takeDecks(freeze(decks));
    QTest::qWait(300);
    EXPECT_GE(a->paints() - a0, 3);
    EXPECT_GE(strip->paints() - s0, 3);
    EXPECT_EQ(b->paints(), b0);

    // Paused: nothing more is drawn.
    decks[0].snapshot = snapshot(engine::PlaybackStatus::paused, 1300ms);
    heads->takeDecks(freeze(decks));
    QTest::qWait(60);
    const int a1 = a->paints(), s1 = strip->paints();
    QTest::qWait(300);
    EXPECT_EQ(a->paints(), a1);
    EXPECT_EQ(strip->paints(), s1);
    EXPECT_EQ(b->paints(), b0);
}

}  // namespace
