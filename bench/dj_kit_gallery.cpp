// Draws the DJ control kit and the wave views at 1200 by 720 for looking at: two wave strips
// (a detailed wave beside analysis peaks near a track's start; a track waiting for analysis beside
// an empty deck), two overviews and every control in its states. Writes dj-kit-en.png and
// dj-kit-fr.png into the given folder. Run offscreen or under Xvfb:
//   build/bench/dj_kit_gallery <folder>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dj_playheads_view.hpp"
#include "support/quick_scene.hpp"
#include "dj_wave_view.hpp"
#include "kestova/l10n/l10n_qml.hpp"

// The plugins are linked statically. These macros refer to them so that they are kept in the
// program and registered; without them the scene's imports could not be resolved.
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)

using namespace kestova;
using namespace kestova::dj;

namespace {

// The C++ side depends on two things in this text: the `heads` alias on the root, through which
// main reaches the playheads object, and the objectName of the strips, which decides the lanes
// they receive. Controls shown as inactive are the ones given no action.
const char* kScene = R"(
import QtQuick
import QtQuick.Layouts
import Kestova.Design
import Kestova.Dj

Rectangle {
    color: DjPro.veryDarkGrey
    property alias heads: heads
    DjPlayheads { id: heads }
    Column {
        x: 0; y: 0; width: parent.width; spacing: 12
        DjWaveStrip { objectName: "stripFull"; width: parent.width; height: 128; playheads: heads }
        DjWaveStrip { objectName: "stripBare"; width: parent.width; height: 128; playheads: heads }
        Row {
            x: 16; spacing: 24
            DjOverview { width: 300; deck: 0; duration: 240; cue: 12; playheads: heads
                         peaks: Array.from({ length: 512 }, (_, i) => 0.3 + 0.6 * Math.abs(Math.sin(i / 23))) }
            DjOverview { width: 300; deck: 1; duration: 180; cue: 0; playheads: heads
                         peaks: [0, 0.2, 0.9, 0.5]; seekAction: (s) => {} }
            DjOverview { width: 300; deck: 1; duration: 0; playheads: heads }
        }
        Row {
            x: 16; spacing: 10
            DjFlatButton { label: "MIX NOW"; tapAction: () => {} }
            DjFlatButton { label: "CANCEL"; secondary: true; tapAction: () => {} }
            DjFlatButton { label: "CLEAR"; textColor: DjPro.red; tapAction: () => {} }
            DjFlatButton { label: "DISABLED"; textColor: DjPro.red }
            DjTransportButton { label: "CUE"; tapAction: () => {} }
            DjTransportButton { label: "SET CUE"; warning: true; tapAction: () => {} }
            DjTransportButton { label: "SYNC" }
            DjPlayButton { deck: 0; tapAction: () => {} }
            DjPlayButton { deck: 1; playing: true; tapAction: () => {} }
            DjPlayButton { deck: 0 }
            DjMiniButton { text: "A"; color: DjPro.light(0); tooltip: "Load on deck A"; tapAction: () => {} }
            DjMiniButton { text: "B"; color: DjPro.light(1); tooltip: "Load on deck B" }
            DjMiniButton { icon: KvIcons.database; tooltip: "Analysis"; tapAction: () => {} }
        }
        Row {
            x: 16; spacing: 24
            DjKnob { value: 0.5; step: 0.05; label: "Fade"; changeAction: (v) => {}; valueFormat: (v) => Math.round(v * 16) + " s" }
            DjKnob { value: 0.8; step: 0.02; label: "Master gain long label"; changeAction: (v) => {}; valueFormat: (v) => Math.round(v * 100) + " %" }
            DjHFader { value: 0.35; label: "Crossfader"; changeAction: (v) => {} }
            DjVFader { height: 180; value: 0.75; label: "Volume A"; levelColor: DjPro.color(0); changeAction: (v) => {} }
            DjVFader { height: 180; value: 0.5; centred: true; label: "Tempo B"; changeAction: (v) => {} }
            DjVFader { height: 180; value: 0.6; label: "Disabled"; levelColor: DjPro.color(1) }
            Column {
                spacing: 10; width: 360
                DjSegment { labels: ["MANUAL", "AUTO DJ"]; selected: 1; changeAction: (i) => {}
                            selectedColors: [DjPro.darkerGrey, DjPro.color(0)]; selectedTextColors: [DjPro.white, DjPro.ink(0)] }
                DjSegment { width: 300; expand: true; labels: ["WAVES", "JOGS", "BOTH"]; selected: 0; changeAction: (i) => {} }
                DjSegment { labels: ["A", "B"]; selected: 0 }
                DjSectionTitle { width: 300; text: "QUEUE" }
                DjSectionTitle { width: 300; text: "SUGGESTIONS" }
                DjText { djStyle: DjPro.mono(20, { bold: true, c: DjPro.light(0) }); text: DjPro.djTime(187.4) + "  " + DjPro.djTime(59.999, true) }
                DjText { djStyle: DjPro.cap(); text: "ATTENTION CAPTION" }
                DjText { djStyle: DjPro.text(12, { weight: 700, tracking: 0.04 }); text: "Night drive — Über artist" }
            }
        }
    }
}
)";

// Builds a synthetic wave at 50 values a second, so 240 seconds give 12000 entries in each band.
// The seed shifts the phase of the slow swell, so different seeds give different shapes.
std::shared_ptr<const DjWave> wave(int seconds, unsigned seed) {
    DjWave w;
    for (int i = 0; i < seconds * 50; ++i) {
        // Swings between 0.15 and 0.95, which keeps the amplitude at 242 or less and the treble at
        // 142 or less; the clamps below therefore do not cut anything with these constants.
        const double env = 0.55 + 0.4 * std::sin(i / 180.0 + seed);
        // At 20 ms a value, 24 values are 480 ms, the same spacing as the beat list below: 80 ms
        // at full height, then 400 ms at 0.7. The treble pulses twice in that time, every 12
        // values.
        const double beat = (i % 24) < 4 ? 1.0 : 0.7;
        w.amplitude.push_back(static_cast<std::uint8_t>(std::clamp(255 * env * beat, 0.0, 255.0)));
        w.treble.push_back(static_cast<std::uint8_t>(std::clamp(150 * env * ((i % 12) < 2 ? 1.0 : 0.5), 0.0, 255.0)));
    }
    // Beats at 200, 680, 1160 ms and so on, which is 125 a minute; 240 seconds hold 500 of them.
    for (int ms = 200; ms < seconds * 1000; ms += 480) w.beats.push_back(static_cast<std::uint32_t>(ms));
    return std::make_shared<const DjWave>(std::move(w));
}

// A lane that counts as loaded but carries no wave, peaks or analysis yet; the caller adds what
// its case needs. The title is read as UTF-8 because some of them hold accented letters.
DjLane lane(int deck, const char* title) {
    DjLane l;
    l.deck = deck;
    l.title = QString::fromUtf8(title);
    l.loaded = true;
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which chooses its platform when it is constructed.
    // A value already set, such as one for Xvfb, is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    QQuickView view;
    QQuickItem* root = show_scene(view, kScene, {1200, 720});
    if (!root) return 1;

    // Reads the alias declared at the root of the scene; the pointer is to an object that the
    // scene owns.
    auto* heads = root->property("heads").value<DjPlayheadsView*>();
    std::vector<DjDeck> decks(2);
    // Both decks are paused at fixed positions, so the pictures are meant to show the same place
    // in the tracks for both languages. The item ids are 1 and 2.
    for (int k = 0; k < 2; ++k) {
        api::LibraryItem item;
        item.id = k + 1;
        decks[static_cast<std::size_t>(k)].item = item;
        decks[static_cast<std::size_t>(k)].snapshot.status = engine::PlaybackStatus::paused;
        decks[static_cast<std::size_t>(k)].snapshot.duration = std::chrono::seconds(240);
    }
    decks[0].snapshot.position = std::chrono::seconds(64);
    decks[1].snapshot.position = std::chrono::seconds(4);
    // The vector is moved into the frozen value, so positions have to be filled in before this
    // line.
    heads->takeDecks(freeze(std::move(decks)));

    // The detailed case: this lane has the wave itself, with its beats, and no peaks.
    DjLane full = lane(0, "Night drive");
    full.wave = wave(240, 1);
    full.analysed = true;
    full.seconds = 240;
    // The coarse case: 512 peaks between 0.4 and 0.9 and no wave. Having no beat list, the lane
    // carries a tempo and an offset instead: from 0.3 s, one beat every 60 / 124 = 0.484 s.
    DjLane peaks = lane(1, "Über die Brücke (extended mix with a long title)");
    peaks.analysed = true;
    peaks.seconds = 240;
    for (int i = 0; i < 512; ++i) peaks.peaks.push_back(0.4 + 0.5 * std::abs(std::sin(i / 9.0)));
    peaks.bpm = 124;
    peaks.beatOffset = 0.3;
    // Loaded but not marked as analysed, which is the waiting state.
    DjLane pending = lane(0, "Waiting for its analysis");
    // Not loaded at all: only the deck number differs from the defaults, so that the lane belongs
    // to the second deck.
    DjLane empty;
    empty.deck = 1;
    // The models are found through the object tree after the scene has been built, so no property
    // has to expose them.
    const auto models = root->findChildren<DjWaveStripModel*>();
    for (DjWaveStripModel* m : models) {
        // Relies on the strip being the direct parent of its model. A model whose parent has
        // another name gets the detailed lanes, so a third strip added to the scene would show
        // those.
        const bool bare = m->parent() && m->parent()->objectName() == QLatin1String("stripBare");
        m->setLanes(bare ? DjLanes{pending, empty} : DjLanes{full, peaks});
    }

    for (const char* language : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(language));
        // Runs the event loop for a while, so that the texts are re-evaluated and drawn in the new
        // language before the window is captured. Grabbing at once could catch the previous
        // language.
        QTest::qWait(300);
        const QImage shot = view.grabWindow();
        const QString path = folder + QStringLiteral("/dj-kit-%1.png").arg(QString::fromLatin1(language));
        // A failed save ends the program with status 1; a picture already written for the earlier
        // language stays.
        if (!shot.save(path)) return 1;
        std::printf("%s\n", qPrintable(path));
        // Prints the accessible text of both strips beside the file name, so it can be read in
        // each language along with the picture.
        for (DjWaveStripModel* m : models) std::printf("  %s\n", qPrintable(m->accessibleLabel()));
    }
    return 0;
}
