// The deck panel's and the mixer column's rules: status, confidence, the Auto DJ outlook, the
// figures and their texts, the crossfader, the fade knob, the meters, and the jog as painted.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

#include "dj_deck_view.hpp"
#include "dj_mixer_view.hpp"
#include "dj_style.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {
namespace {

using engine::PlaybackStatus;
using l10n::Language;
using l10n::lookup_l10n;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Most texts below are checked in English; French and Malagasy get spot checks, so a wording
// change in those two languages can break these tests as well.
const l10n::L10n& en = lookup_l10n(Language::en);
const l10n::L10n& fr = lookup_l10n(Language::fr);
const l10n::L10n& mg = lookup_l10n(Language::mg);

// The id is also written into the title and the path, so tracks with different ids differ in all
// three fields.
api::LibraryItem track(TrackId id) {
    api::LibraryItem i;
    i.id = id;
    i.title = "t" + std::to_string(id);
    i.path = "/m/" + std::to_string(id) + ".flac";
    return i;
}

// A deck without an id still gets its status, length and speed, which lets a test build a deck
// that claims to play with nothing loaded. The length is rounded to whole microseconds, and the
// default of 0 makes a deck of unknown length.
DjDeck deck(std::optional<TrackId> id, PlaybackStatus status = PlaybackStatus::paused, double seconds = 0,
            double speed = 1.0) {
    DjDeck d;
    if (id) d.item = track(*id);
    d.snapshot.status = status;
    d.snapshot.duration = microseconds(std::llround(seconds * 1e6));
    d.snapshot.speed = speed;
    return d;
}

// Index 0 is deck A and index 1 is deck B. The change is taken by value, so a caller can reuse its
// own copy; its decks field is overwritten here, and whatever it leaves unset keeps the DjState
// default.
DjState state(DjDeck a, DjDeck b, DjStateChange change = {}) {
    change.decks = freeze(std::vector<DjDeck>{std::move(a), std::move(b)});
    return DjState{}.copy(change);
}

// An empty bpm stands for an analysis that finished without finding a tempo, which is not the same
// as having no analysis at all.
DjAnalysis analysis(std::optional<double> bpm, double confidence) {
    DjAnalysis a;
    a.bpm = bpm;
    a.confidence = confidence;
    a.seconds = 200;
    return a;
}

// The rows set up conflicts between rules: an error is checked against loading, loading against
// playing, and playing against prepared. Reordering the rules in djDeckStatus therefore shows up
// here as a wrong status.
TEST(DjDeckView, StatusFollowsTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        DjDeck a;
        double master;
        std::optional<TrackId> prepared;
        DjDeckStatus want;
    };
    // Each of these helpers edits its own copy and returns it, so they can be nested, as in a deck
    // that is both failed and loading.
    auto volume = [](DjDeck d, double v) {
        d.volume = v;
        return d;
    };
    auto loading = [](DjDeck d) {
        d.loading = true;
        return d;
    };
    auto failed = [](DjDeck d) {
        d.snapshot.error = engine::PlaybackError{};
        return d;
    };
    // The muted limit is inclusive: 0.02 is still muted and 0.0201 is audible. The prepared field
    // holds a track id, not a deck index, so 1 matches the track on deck A while 7 matches nothing
    // and leaves the deck merely loaded.
    const Case cases[] = {
        {"no track", deck(std::nullopt, PlaybackStatus::playing), 1, {}, DjDeckStatus::empty},
        {"engine error wins over loading", loading(failed(deck(1))), 1, {}, DjDeckStatus::error},
        {"loading wins over playing", loading(deck(1, PlaybackStatus::playing)), 1, {}, DjDeckStatus::preparing},
        // Crossfader at A: gain = 1 × volume × master × 1, exactly 0.02 here.
        {"gain exactly 0.02", volume(deck(1, PlaybackStatus::playing), 0.02), 1, {}, DjDeckStatus::muted},
        {"gain just above", volume(deck(1, PlaybackStatus::playing), 0.0201), 1, {}, DjDeckStatus::audible},
        {"master down", deck(1, PlaybackStatus::playing), 0, {}, DjDeckStatus::muted},
        {"prepared, paused", deck(1), 1, 1, DjDeckStatus::preparing},
        {"prepared but playing", deck(1, PlaybackStatus::playing), 1, 1, DjDeckStatus::audible},
        {"another track prepared", deck(1), 1, 7, DjDeckStatus::loaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DjStateChange change;
        change.master = c.master;
        change.prepared = c.prepared;
        const DjState s = state(c.a, deck(2), change);
        EXPECT_EQ(djDeckStatus(s, 0), c.want);
    }
    // Deck B at crossfader 0 plays faded out.
    const DjState faded = state(deck(1), deck(2, PlaybackStatus::playing));
    // The engine reports this deck as playing, yet the crossfader factor brings its gain to 0, so
    // the status depends on what can be heard and not on the engine status alone.
    EXPECT_EQ(djDeckStatus(faded, 1), DjDeckStatus::muted);
    EXPECT_EQ(djGain(faded, 1), 0.0);
    EXPECT_EQ(djStatusWord(fr, DjDeckStatus::muted), QStringLiteral("LECTURE MUETTE"));
    EXPECT_EQ(djToneColor(djStatusTone(DjDeckStatus::audible), 1), QColor::fromRgba(0xFFFF7A45));
}

// An error outranks even a good analysis, and without an error a missing analysis means pending.
TEST(DjDeckView, ConfidenceWordAndColour) {
    // The limit is inclusive: 0.5 is reliable and 0.49 is not. The third analysis has a high
    // confidence but no BPM, and must still come out as uncertain.
    const DjAnalysis sure = analysis(126, 0.5), unsure = analysis(126, 0.49), noBpm = analysis({}, 0.9);
    const std::string error = "Analyse indisponible";
    struct Case {
        const DjAnalysis* a;
        const std::string* e;
        const char* word;
        DjTone tone;
    };
    const Case cases[] = {
        {&sure, &error, "UNAVAILABLE", DjTone::red},
        {nullptr, nullptr, "PENDING", DjTone::dim},
        {&sure, nullptr, "RELIABLE", DjTone::nearWhite},
        {&unsure, nullptr, "UNCERTAIN", DjTone::amber},
        {&noBpm, nullptr, "UNCERTAIN", DjTone::amber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const DjToned got = djConfidence(en, c.a, c.e);
        EXPECT_EQ(got.text, QString::fromUtf8(c.word));
        EXPECT_EQ(got.tone, c.tone);
    }
    // The result is the fixed word of the language; the error's own message is not shown.
    EXPECT_EQ(djConfidence(mg, nullptr, &error).text, QStringLiteral("TSY MISY"));
}

// Covers the line under each deck in manual mode, during a transition, on the live deck and on the
// idle one. The countdown is the time left on the live deck minus the fade, which is 8 s unless a
// row changes it.
TEST(DjDeckView, AutoLineOfEachDeck) {
    struct Case {
        const char* what;
        DjState s;
        int deck;
        double positionA, positionB;
        const char* want;
    };
    DjStateChange on;
    on.autoMix = true;
    // Takes the base change by value, so each row starts from the same "on" and edits cannot leak
    // from one row into the next.
    auto with = [](DjStateChange c, auto&& edit) {
        edit(c);
        return c;
    };
    const DjDeck liveA = deck(1, PlaybackStatus::playing, 100);
    // Live deck: 100 − 80 − 8 = 12 s, and at 95 the result of −3 is held at 0:00. Slow deck: 1 s
    // left at speed 0.05 is counted at 0.1, so 1 / 0.1 − 8 = 2 s. With B live: 60 − 30 − 8 = 22 s.
    // In a transition, a length up to 0.5 s under the fade setting still reads as a normal fade;
    // 7.4 against 8 is 0.6 under and reads as short.
    const Case cases[] = {
        {"off", state(liveA, deck(2)), 0, 0, 0, "Manual"},
        {"in, fade 0.5 s shorter", state(liveA, deck(2), with(on, [](auto& c) {
             c.transitioning = true, c.transitionSeconds = 7.5, c.prepared = 2;
         })), 1, 0, 0, "In, fade 8 s"},
        {"out, 0.6 s shorter", state(liveA, deck(2), with(on, [](auto& c) {
             c.transitioning = true, c.transitionSeconds = 7.4, c.prepared = 2;
         })), 0, 0, 0, "Out, short transition 7 s"},
        {"transition of unknown length", state(liveA, deck(2), with(on, [](auto& c) {
             c.transitioning = true, c.fadeSeconds = 12.4;
         })), 0, 0, 0, "Out, fade 12 s"},
        {"live deck", state(liveA, deck(2), on), 0, 80, 0, "Out in 0:12"},
        {"countdown stops at zero", state(liveA, deck(2), on), 0, 95, 0, "Out in 0:00"},
        {"slow deck counted at 0.1", state(deck(1, PlaybackStatus::playing, 100, 0.05), deck(2), on), 0, 99, 0,
         "Out in 0:02"},
        {"prepared idle deck", state(liveA, deck(2), with(on, [](auto& c) { c.prepared = 2; })), 1, 80, 0,
         "Preloaded, in at 0:12"},
        {"crossfader at 0.5: B is live", state(liveA, deck(2, PlaybackStatus::playing, 60), with(on, [](auto& c) {
             c.crossfader = 0.5;
         })), 1, 0, 30, "Out in 0:22"},
        {"idle, queue waits", state(liveA, deck(2), with(on, [](auto& c) {
             c.queue = freeze(std::vector<api::LibraryItem>{track(9)});
         })), 1, 0, 0, "Preparing the next track"},
        {"idle, suggestions fill in", state(liveA, deck(2), with(on, [](auto& c) { c.complement = true; })), 1, 0, 0,
         "Preparing the next track"},
        {"idle, nothing to come", state(liveA, deck(2), on), 1, 0, 0, "Empty queue: stops after this track"},
        {"live deck without a length", state(deck(1, PlaybackStatus::playing), deck(2, PlaybackStatus::idle),
                                             with(on, [](auto& c) { c.prepared = 2; })),
         1, 0, 0, "Preloaded, in at \u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Positions reach djAutoLine through a callback by deck index, apart from the state. That
        // lets the idle deck's line count down from the live deck's position.
        const DjSeconds at = [&](int i) { return i == 0 ? c.positionA : c.positionB; };
        EXPECT_EQ(djAutoLine(en, c.s, c.deck, at), QString::fromUtf8(c.want));
    }
    // Reports 80 s for either deck, so the French line again gives 100 − 80 − 8 = 12 s.
    const DjSeconds zero = [](int) { return 80.0; };
    EXPECT_EQ(djAutoLine(fr, state(liveA, deck(2), on), 0, zero), QStringLiteral("Sortie dans 0:12"));
    EXPECT_EQ(djAutoLine(mg, state(liveA, deck(2), on), 1, zero),
              QStringLiteral("Foana ny filaharana : mijanona aorian'ity hira ity"));
}

TEST(DjDeckView, FiguresOfThePanel) {
    // Tempo readout and the fader's value text, with the real minus sign.
    const std::pair<double, const char*> readouts[] = {
        {1.0, "+0.0%"}, {0.975, "\u22122.5%"}, {0.9996, "\u22120.0%"}, {1.06, "+6.0%"}, {0.94, "\u22126.0%"}};
    // The sign comes from the speed before rounding: 0.9996 is −0.04 %, which shows as 0.0 but
    // keeps its minus.
    for (auto [speed, want] : readouts) EXPECT_EQ(djTempoReadout(speed), QString::fromUtf8(want)) << speed;
    const std::pair<double, const char*> faders[] = {{0.625, "+1.5 %"}, {0.5, "+0.0 %"}, {0, "\u22126.0 %"}, {1, "+6.0 %"}};
    // The fader runs from 0 to 1 across −6 % to +6 %, so 0.625 gives (0.625 − 0.5) × 12 = +1.5 %.
    for (auto [v, want] : faders) EXPECT_EQ(djTempoFaderText(v), QString::fromUtf8(want)) << v;
    EXPECT_DOUBLE_EQ(djTempoPosition(1.0), 0.5);
    // A speed of +20 % lies beyond the fader's range and is held at its end.
    EXPECT_DOUBLE_EQ(djTempoPosition(1.2), 1.0);
    // 0.94 + 0.625 × 0.12 = 1.015. The next check feeds a position below 0, which is held at the
    // slowest speed.
    EXPECT_DOUBLE_EQ(djSpeedAt(0.625), 1.015);
    EXPECT_DOUBLE_EQ(djSpeedAt(-1), 0.94);

    // Time left: tenths, the last 20 s red only while playing.
    const DjDeck playing = deck(1, PlaybackStatus::playing, 200);
    // 200 − 38.7 = 161.3 s. A position past the end gives zero rather than a negative time, and an
    // unknown length or a missing track gives a dash.
    EXPECT_EQ(djTimeLeft(playing, 38.7), QStringLiteral("2:41.3"));
    EXPECT_EQ(djTimeLeft(playing, 250), QStringLiteral("0:00.0"));
    EXPECT_EQ(djTimeLeft(deck(1, PlaybackStatus::playing, 0), 3), QStringLiteral("\u2014"));
    EXPECT_EQ(djTimeLeft(deck(std::nullopt), 0), QStringLiteral("\u2014"));
    // Exactly 20 s left does not warn yet; 19.9 s does.
    EXPECT_FALSE(djTimeLeftWarns(playing, 180.0));
    EXPECT_TRUE(djTimeLeftWarns(playing, 180.1));
    EXPECT_FALSE(djTimeLeftWarns(deck(1, PlaybackStatus::paused, 200), 199));
    // With no known length the time left is unknown, not zero, so it must not turn red.
    EXPECT_FALSE(djTimeLeftWarns(deck(1, PlaybackStatus::playing, 0), 0));

    EXPECT_EQ(djPositionLength(deck(1, PlaybackStatus::paused, 252), 65), QStringLiteral("1:05/4:12"));
    // Without a track this text is empty, unlike the time left and the cue, which show a dash.
    EXPECT_EQ(djPositionLength(deck(std::nullopt), 0), QString());
    DjDeck cued = deck(1);
    cued.cue = milliseconds(187400);
    // 187.4 s is 3:07; the fraction is dropped.
    EXPECT_EQ(djCueTime(cued), QStringLiteral("3:07"));
    EXPECT_EQ(djCueTime(deck(std::nullopt)), QStringLiteral("\u2014"));

    // BPM: the correction wins over the analysis; the playing BPM follows the speed.
    DjStateChange analysed;
    // Analyses are keyed by track id. Track 1 is on deck A; track 2 on deck B has none, hence the
    // dash for B below.
    analysed.analyses = freeze(std::map<TrackId, DjAnalysis>{{1, analysis(126, 0.9)}});
    const DjState s = state(deck(1, PlaybackStatus::playing, 200, 1.02), deck(2), analysed);
    // 126 × 1.02 = 128.52. The box in the next check shows the track's own BPM, untouched by the
    // speed.
    EXPECT_EQ(djPlayingBpm(s, 0), QStringLiteral("128.52"));
    EXPECT_EQ(djBpmBox(s, 0).value, QStringLiteral("126.0"));
    EXPECT_FALSE(djBpmBox(s, 0).corrected);
    EXPECT_EQ(djPlayingBpm(s, 1), QStringLiteral("\u2014"));
    DjStateChange corrected = analysed;
    corrected.bpmOverrides = freeze(std::map<TrackId, double>{{1, 63}});
    // The same track now also has an analysis error, which must not hide the correction.
    corrected.analysisErrors = freeze(std::map<TrackId, std::string>{{1, "x"}});
    const DjState c = state(deck(1, PlaybackStatus::paused, 200), deck(2), corrected);
    EXPECT_EQ(djBpmBox(c, 0).value, QStringLiteral("63.0"));
    EXPECT_TRUE(djBpmBox(c, 0).corrected);
    // The deck is paused here and still gets a figure: 63 at speed 1.
    EXPECT_EQ(djPlayingBpm(c, 0), QStringLiteral("63.00"));

    // Progress is capped at 1 past the end, and a length of 0 gives 0 instead of a division by
    // zero.
    EXPECT_EQ(djJogProgress(300, 200), 1.0);
    EXPECT_EQ(djJogProgress(10, 0), 0.0);
}

// The jog as painted: the ring runs clockwise from the top, the marker points up at position 0
// and turns 198° per second of position, white with a track and dim grey without.
TEST(DjDeckView, JogDiscAsPainted) {
    auto paint = [](double position, double length, bool loaded) {
        QImage image(200, 200, QImage::Format_ARGB32);
        // A new QImage starts with uninitialised pixels. Without this fill, the checks that a
        // colour is absent would read random data.
        image.fill(Qt::transparent);
        QPainter p(&image);
        DjJogPainter::draw(p, 200, 0, position, length, loaded);
        // Painting has to be finished before the image is handed back.
        p.end();
        return image;
    };
    const QRgb teal = djDeckColor(0).rgb();
    // 30 % played: the ring covers 3 o'clock but not 6 o'clock nor 9 o'clock.
    const QImage quarter = paint(60, 200, true);
    // 60 / 200 is 30 %, or 108° of ring: past 3 o'clock at 90°, short of 6 o'clock at 180°. The
    // pixel lies 2 px inside the right edge, and the mask drops alpha so that only the colour is
    // compared.
    EXPECT_EQ(quarter.pixel(198, 100) & 0xFFFFFF, teal & 0xFFFFFF);
    EXPECT_NE(quarter.pixel(100, 198) & 0xFFFFFF, teal & 0xFFFFFF);
    EXPECT_NE(quarter.pixel(2, 100) & 0xFFFFFF, teal & 0xFFFFFF);
    // Without a track there is no ring at all, even with a position.
    EXPECT_NE(paint(150, 200, false).pixel(198, 100) & 0xFFFFFF, teal & 0xFFFFFF);
    // The marker: 79 px above the centre at position 0 (radius 100 − 21 down to 18 px further in).
    const QImage up = paint(0, 200, true);
    // This pixel is 70 px above the centre, inside the marker's span of 61 to 79 px.
    EXPECT_EQ(up.pixel(100, 30), QColor(Qt::white).rgb());
    EXPECT_EQ(paint(0, 200, false).pixel(100, 30), QColor::fromRgba(djgrey::dimGrey).rgb());
    // 5/11 s turns it by 90°: now it points right.
    const QImage right = paint(5.0 / 11.0, 200, true);
    EXPECT_EQ(right.pixel(170, 100), QColor(Qt::white).rgb());
    // The old place must have lost its white, which shows that the marker turned and was not drawn
    // twice.
    EXPECT_NE(right.pixel(100, 30), QColor(Qt::white).rgb());
}

TEST(DjMixerView, CrossfaderFiguresAndTexts) {
    const std::tuple<double, int, int, const char*> cases[] = {
        {0.125, 88, 13, "A 88 %, B 13 %"},
        {0, 100, 0, "A 100 %, B 0 %"},
        {1, 0, 100, "A 0 %, B 100 %"},
        {0.5, 50, 50, "A 50 %, B 50 %"},
        {1.4, 0, 100, "A 0 %, B 100 %"},
    };
    for (auto [x, a, b, text] : cases) {
        SCOPED_TRACE(x);
        // Each side is rounded by itself: 0.125 gives 87.5 and 12.5, shown as 88 and 13, so the
        // two may add up to 101. A position of 1.4 is held at 1.
        EXPECT_EQ(djSideFigures(x), std::make_pair(a, b));
        EXPECT_EQ(djCrossfaderText(en, x), QString::fromUtf8(text));
    }
    // Pointer: the 14 px at each end map to the ends.
    EXPECT_EQ(djCrossfaderAt(5, 300), 0.0);
    // The usable travel is 300 − 2 × 14 = 272 px, so (150 − 14) / 272 = 0.5, and 68 px past the
    // margin is 0.25.
    EXPECT_DOUBLE_EQ(djCrossfaderAt(150, 300), 0.5);
    EXPECT_EQ(djCrossfaderAt(290, 300), 1.0);
    EXPECT_DOUBLE_EQ(djCrossfaderAt(14 + 68, 300), 0.25);
    EXPECT_EQ(djCrossfaderAt(3, 20), 0.0);  // narrower than both ends: no division by a negative
}

TEST(DjMixerView, HeaderAndFadeDescription) {
    struct Case {
        bool transitioning;
        std::optional<double> seconds;
        const char* header;
        const char* fade;
    };
    // A transition length counts only while a transition runs, so 3.0 is ignored in the second
    // row. Above the 8 s setting, the real length is shown as a simple fade of 12 s.
    const Case cases[] = {
        {false, {}, "MIXER", "simple fade 8 s"},
        {false, 3.0, "MIXER", "simple fade 8 s"},
        {true, {}, "TRANSITION", "simple fade 8 s"},
        {true, 7.5, "TRANSITION", "simple fade 8 s"},
        {true, 7.4, "TRANSITION", "short transition 7 s"},
        {true, 12.0, "TRANSITION", "simple fade 12 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        DjStateChange change;
        change.transitioning = c.transitioning;
        change.transitionSeconds = c.seconds;
        const DjState s = state(deck(1), deck(2), change);
        EXPECT_EQ(djMixerHeader(en, s), QString::fromUtf8(c.header));
        EXPECT_EQ(djFadeDescription(en, s), QString::fromUtf8(c.fade));
    }
    DjStateChange shortOne;
    shortOne.transitioning = true;
    shortOne.transitionSeconds = 4.0;
    EXPECT_EQ(djFadeDescription(fr, state(deck(1), deck(2), shortOne)), QStringLiteral("enchaînement court 4 s"));
    EXPECT_EQ(djMixerHeader(fr, DjState{}), QStringLiteral("MÉLANGEUR"));
}

// The knob covers 2 to 20 s, so one second is 1/18 of its travel.
TEST(DjMixerView, FadeKnobSendsWholeSeconds) {
    const std::pair<double, int> cases[] = {{djFadePosition(7.6), 8}, {0, 2}, {1, 20}, {-0.5, 2}, {1.5, 20},
                                            {djFadePosition(8) + 1.0 / 18, 9}};
    // Positions are rounded to the nearest second, 7.6 becoming 8, and those outside 0 to 1 are
    // held at 2 and 20.
    for (auto [position, seconds] : cases) EXPECT_EQ(djFadeSecondsAt(position), seconds) << position;
    // (8 − 2) / 18 = 1/3.
    EXPECT_DOUBLE_EQ(djFadePosition(8), 1.0 / 3);
}

TEST(DjMixerView, MeterSegmentsLitByTheWaveAtThePlayhead) {
    // At 50 columns per second a column lasts 0.02 s, so these three cover 0 to 0.06 s. Amplitudes
    // are scaled to 255.
    DjWave wave;
    wave.columnsPerSecond = 50;
    wave.amplitude = {255, 128, 0};
    struct Case {
        const char* what;
        bool playing;
        const DjWave* w;
        double position, gain;
        int lit;
    };
    // Lit segments are amplitude / 255 × gain × 18: 128 at gain 1 gives about 9.04, so 9. Position
    // 0.06 maps to column 3, one past the end. Position −0.01 maps to −0.5, which must not be
    // truncated to column 0, or the meter would light before the start.
    const Case cases[] = {
        {"full at full gain", true, &wave, 0.0, 1.0, 18},
        {"128 at gain 1", true, &wave, 0.02, 1.0, 9},
        {"half gain", true, &wave, 0.0, 0.5, 9},
        {"paused", false, &wave, 0.0, 1.0, 0},
        {"volume at 0", true, &wave, 0.0, 0.0, 0},
        {"past the last column", true, &wave, 0.06, 1.0, 0},
        {"before the start", true, &wave, -0.01, 1.0, 0},
        {"no wave yet", true, nullptr, 0.0, 1.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(djMeterLit(c.playing, c.w, c.position, c.gain), c.lit) << c.what;

    // Colours of a fully lit meter: deck colour, three amber, three red; unlit very dark grey.
    for (int j = 0; j < 18; ++j) {
        const QRgb want = j < 12 ? djDeckColor(1).rgba() : j < 15 ? kDjSignalAmber : kDjSignalRed;
        EXPECT_EQ(djMeterColor(1, j, 18), want) << j;
    }
    // With 9 lit, indexes 0 to 8 glow, so index 9 is the first dark one.
    EXPECT_EQ(djMeterColor(0, 9, 9), djgrey::veryDarkGrey);
    // Two 8 px meters 8 px apart around the middle, 2 px gaps, the first segment at the bottom.
    EXPECT_EQ(djMeterSegment(0, 0, 100, 180), QRectF(38, 171, 8, 8));
    // Two meters and their gap take 24 px, so the first starts at (100 − 24) / 2 = 38 and the
    // second 16 px further, at 54. Eighteen segments take 18 × 8 + 17 × 2 = 178 px, leaving 1 px
    // above and below; the top one sits at 171 − 17 × 10 = 1.
    EXPECT_EQ(djMeterSegment(1, 17, 100, 180), QRectF(54, 1, 8, 8));
}

}  // namespace
}  // namespace kestova::dj
