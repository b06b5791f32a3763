// The two deck panels and the mixer column in a real window over the real controller with two
// real deck engines (ao=null) on generated beat tracks: a track dropped on a deck loads there,
// and the transport, the tempo fader, the cue, the faders, the knobs and the crossfader act on the
// mixer through the pointer and the keys. Screenshots of the row go to $KV_DJ_SHOTS when set.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

#include "dj_mixer_view.hpp"
#include "dj_test_support.hpp"
#include "fixture_library.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_worker.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_core.hpp"
#include "temp_folder.hpp"

// The inline QML below imports Kestova.Dj by name. With statically linked QML modules the linker
// drops a plugin nothing refers to, so these macros create the reference. They stand at global
// scope because each one declares a symbol that the plugin defines there.
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace fs = std::filesystem;

namespace kestova::dj {
namespace {

using engine::PlaybackStatus;
using namespace std::chrono_literals;

// QML warnings of the views, collected by the message handler while a test runs.
QStringList& qmlWarnings() {
    // One list shared by the message handler, SetUp, which empties it, and TearDown, which fails
    // the test when it holds anything.
    static QStringList list;
    return list;
}
// While this handler is installed it replaces Qt's own output, so a message that does not match is
// dropped, not printed. Debug and info messages are skipped even when they name a .qml file.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String(".qml"))) qmlWarnings() << message;
}

// Depth-first search over the visual children, starting with the item itself; the first match
// wins. Both decks use the same object names inside, so a deck's part has to be searched from that
// deck and not from the row. Gives null when nothing matches.
QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// Two generated WAV files with the library entries that point at them. The folder is a member, so
// the files last as long as the entries do.
struct Tracks {
    TempFolder dir;
    std::vector<api::LibraryItem> items;
    Tracks() {
        const double tempos[] = {124, 128};
        for (int i = 0; i < 2; ++i) {
            fixtures::BeatTrack t;
            t.bpm = tempos[i];
            t.seconds = 30;
            t.silenceBefore = 1.5;
            t.silenceAfter = 1;
            const fs::path file = dir.path() / ("beat" + std::to_string(i + 1) + ".wav");
            fixtures::make_beat_track(file, t);
            api::LibraryItem item;
            // The ids 201 and 202 are what the tests pass to drop() and compare with the loaded
            // item.
            item.id = 201 + i;
            item.title = "Beat " + std::to_string(i + 1);
            item.path = file.string();
            // Has to agree with the generated file: 1.5 s of silence, 30 s of beats and 1 s of
            // silence make 32.5 s.
            item.duration = 32.5;
            item.artist = "Artist " + std::to_string(i + 1);
            items.push_back(item);
        }
    }
};

// The row the tests drive, 450 + 300 + 450 = 1200 px wide. dragOnto finds its target by position:
// children[1] is the Row after the background Rectangle, and inside it 0 is deck A, 1 the mixer
// and 2 deck B, so reordering these items breaks it. The chip is moved one more pixel after the
// drag becomes active, so that the target sees a move as well as an enter. dropNow ends the drag
// separately, which leaves time to look at the hover state.
const char* kRow = R"(
    import QtQuick
    import Kestova.Dj
    Item {
        id: row
        width: 1200; height: 358
        property alias heads: heads
        function dragOnto(name) {
            const target = row.children[1].children[name === "deckA" ? 0 : 2]
            const p = target.mapToItem(row, target.width / 2, target.height / 2)
            chip.x = p.x; chip.y = p.y
            chip.Drag.active = true
            chip.x = p.x + 1
        }
        function dropNow() { const r = chip.Drag.drop(); chip.Drag.active = false; return r }
        Rectangle { anchors.fill: parent; color: "#101010" }
        Row {
            DjDeckView {
                objectName: "deckA"; deck: 0; width: 450; height: 358; playheads: heads
                dropAction: function(track) { heads.controller.loadTrack(0, track.id, false) }
            }
            DjMixerView { objectName: "mixer"; width: 300; height: 358; playheads: heads }
            DjDeckView {
                objectName: "deckB"; deck: 1; width: 450; height: 358; playheads: heads
                dropAction: function(track) { heads.controller.loadTrack(1, track.id, false) }
            }
        }
        DjPlayheads { id: heads }
        Item {
            id: chip
            objectName: "chip"
            property var track: ({ id: 201, title: "Beat 1" })
            width: 10; height: 10
            Drag.keys: ["kestova/dj-track"]
            Drag.hotSpot.x: 5; Drag.hotSpot.y: 5
        }
    })";

// Each test gets its own settings, library, container and window, while the audio files are
// shared. Tests act through the window with pointer and key events and then wait on the
// controller's state, because loads and engine changes arrive through the event loop.
class DeckViews : public ::testing::Test {
protected:
    // Built on first use and kept until the process ends, so the WAV files are generated once and
    // their paths stay valid for each later test.
    static Tracks& tracks() {
        static auto* t = new Tracks();
        return *t;
    }
    TempFolder dir;
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    std::unique_ptr<state::Container> c;
    std::unique_ptr<QQuickView> view;
    // Owned by the fixture: setParentItem gives the item a visual parent but no QObject owner, so
    // TearDown deletes it.
    QQuickItem* root = nullptr;

    // The order matters: the library is filled before the container is made, and the window is
    // built only after the analysis has ended. An ASSERT here returns early, so TearDown has to
    // cope with a container, view or root that was not made.
    void SetUp() override {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        library->items = tracks().items;
        const fs::path waves = dir.path() / "waves";
        c = std::make_unique<state::Container>(djRealMixerOverrides(settings, library, waves));
        // The first read of the state happens here. The analysis decodes both tracks for real,
        // hence the limit of 60 s. Waiting for it also means that the tests start with the cue
        // points and waves known.
        ASSERT_TRUE(waitFor([&] { return !s().busy && !dj().analysisActive(); }, 60000));
        ASSERT_EQ(s().analyses->size(), 2u);

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Attached before the component is created, since creating it already runs the bindings
        // that reach for the controller.
        c->attach(view->engine());
        view->resize(1200, 358);
        QQmlComponent component(view->engine());
        component.setData(kRow, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        // A created item belongs to no window until it has a visual parent in one; without this
        // nothing is drawn and no event reaches it.
        root->setParentItem(view->contentItem());
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override {
        // The check keeps teardown from creating a controller just to release it when SetUp
        // stopped early. The release comes first, while the views and the container still exist.
        if (c && c->exists(djProvider)) finish(dj().release());
        // Items go before the view, because the view owns the engine they were created with, and
        // the view goes before the container attached to that engine.
        delete root;
        view.reset();
        c.reset();
        // Reads still out answer on this loop (the container's end wakes those waiting on it); the
        // next test's loop must not be the one.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(waitFor([] { return offThreadRuns == 0; }));
        // Restored only after the views are gone and the outstanding runs have ended, so warnings
        // raised during destruction count too.
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(QLatin1Char('\n')).toStdString();
    }

    DjController& dj() { return c->notifier(djProvider); }
    // Read anew on each call, which is what lets the waitFor predicates see changes. Copy a value
    // that must outlive a change, as the cue test does.
    const DjState& s() { return c->read(djProvider); }
    const DjDeck& deck(int i) { return (*s().decks)[static_cast<std::size_t>(i)]; }
    double position(int d) { return std::chrono::duration<double>(deck(d).snapshot.position).count(); }
    QQuickItem* item(const char* deckName, const char* name) {
        QQuickItem* d = find(root, QString::fromLatin1(deckName));
        return d ? find(d, QString::fromLatin1(name)) : nullptr;
    }
    // Turns a point given as fractions of the item's size into window coordinates; the default is
    // the centre.
    QPoint at(QQuickItem* i, double fx = 0.5, double fy = 0.5) {
        return i->mapToScene(QPointF(i->width() * fx, i->height() * fy)).toPoint();
    }
    // The ASSERT leaves only this helper: a missing item is reported as a failure, but the calling
    // test goes on.
    void click(QQuickItem* i, double fx = 0.5, double fy = 0.5) {
        ASSERT_NE(i, nullptr);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(i, fx, fy));
    }
    // Key events go to the window, which hands them to the focused item, so the focus is forced
    // first.
    void key(QQuickItem* i, Qt::Key k) {
        i->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), k);
    }
    // Hovers, checks that the drop frame shows, then drops. Only the id is put on the chip, so a
    // title seen on the deck afterwards comes from the library and not from the drag. The load is
    // still running when this returns; callers wait for the item and for loading to end.
    void drop(const char* deckName, TrackId id) {
        QQuickItem* chip = find(root, QStringLiteral("chip"));
        QVariantMap track{{QStringLiteral("id"), QVariant::fromValue<qint64>(id)}};
        chip->setProperty("track", track);
        QMetaObject::invokeMethod(root, "dragOnto", Q_ARG(QVariant, QString::fromLatin1(deckName)));
        ASSERT_TRUE(item(deckName, "djDeckDropFrame")->isVisible());
        QMetaObject::invokeMethod(root, "dropNow");
    }
    // Does nothing unless the variable is set. The folder has to exist already, as saving an image
    // does not create it.
    void shoot(const char* name) {
        const QByteArray folder = qgetenv("KV_DJ_SHOTS");
        if (folder.isEmpty()) return;
        view->grabWindow().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
};

TEST_F(DeckViews, DropPlayTempoAndCueOnADeck) {
    shoot("deck-row-empty-en");
    drop("deckA", 201);
    ASSERT_TRUE(waitFor([&] { return deck(0).item && deck(0).item->id == 201 && !deck(0).loading; }));
    EXPECT_FALSE(deck(1).item);
    auto* model = item("deckA", "djDeckTitle");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(waitFor([&] { return item("deckA", "djDeckTrack")->property("text").toString() == "Beat 1"; }));
    EXPECT_EQ(item("deckA", "djDeckArtist")->property("text").toString(), QStringLiteral("Artist 1 \u2013 "));

    // Play by the play button; the status turns audible and the meter of deck A lights.
    click(item("deckA", "djDeckPlay"));
    ASSERT_TRUE(waitFor([&] { return deck(0).snapshot.status == PlaybackStatus::playing; }));
    EXPECT_TRUE(waitFor([&] { return item("deckA", "djDeckStatus")->property("text").toString() == "AUDIBLE"; }));
    auto* meters = qobject_cast<DjMeterPainter*>(find(root, QStringLiteral("djMeters")));
    ASSERT_NE(meters, nullptr);
    EXPECT_TRUE(waitFor([&] { return meters->lit()[0] > 0; })) << "no level on a playing deck";
    // Deck B is empty, so light here would mean that the level of deck A reached the wrong meter.
    EXPECT_EQ(meters->lit()[1], 0);

    // Tempo: one Up step is 0.1 %, Page Up four more; "0 %" resets.
    QQuickItem* fader = item("deckA", "djDeckTempoFader");
    key(fader, Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return std::abs(deck(0).snapshot.speed - 1.001) < 1e-6; })) << deck(0).snapshot.speed;
    key(fader, Qt::Key_PageUp);
    EXPECT_TRUE(waitFor([&] { return std::abs(deck(0).snapshot.speed - 1.005) < 1e-6; })) << deck(0).snapshot.speed;
    EXPECT_EQ(item("deckA", "djDeckTempoReadout")->property("text").toString(), QStringLiteral("+0.5%"));
    click(item("deckA", "djDeckTempoReset"));
    // Compared exactly: the reset has to land on 1.0 itself, not on a sum of steps that rounding
    // leaves slightly off.
    EXPECT_TRUE(waitFor([&] { return deck(0).snapshot.speed == 1.0; }));

    // CUE goes back to the stored cue (the analysed start); STORE keeps a later one.
    ASSERT_TRUE(waitFor([&] { return position(0) > 4.0; }));
    // A copy, because STORE changes the deck's cue and the later check compares the two.
    const auto cue = deck(0).cue;
    click(item("deckA", "djDeckCue"));
    EXPECT_TRUE(waitFor([&] { return std::abs(position(0) - cue.count() / 1000.0) < 0.5; })) << position(0);
    // Playback goes on after CUE. Storing past 3.5 s puts the new cue about 2 s after the old one
    // near 1.5 s, which clears the 1.5 s asked for below.
    ASSERT_TRUE(waitFor([&] { return position(0) > 3.5; }));
    click(item("deckA", "djDeckStore"));
    EXPECT_TRUE(waitFor([&] { return deck(0).cue > cue + 1500ms; }));
    shoot("deck-row-playing-en");

    // A press on the overview seeks there.
    click(item("deckA", "djDeckOverview"), 0.5);
    // About 16.25 s for a track of 32.5 s. The tolerance of one second leaves room for the
    // playback that continues while the test polls.
    const double half = std::chrono::duration<double>(deck(0).snapshot.duration).count() / 2;
    EXPECT_TRUE(waitFor([&] { return std::abs(position(0) - half) < 1.0; })) << position(0) << " / " << half;

    // The SYNC button never acts; the play button pauses again.
    click(item("deckA", "djDeckSync"));
    click(item("deckA", "djDeckPlay"));
    EXPECT_TRUE(waitFor([&] { return deck(0).snapshot.status == PlaybackStatus::paused; }));
    EXPECT_EQ(deck(0).snapshot.speed, 1.0);
}

// The wave strip over the two analysed beat tracks: bars with gaps between them, so that a loud
// track reads as bars and not as one block, and deck B's bars never show through "SYNC OFF".
TEST_F(DeckViews, TheWaveStripDrawsBarsAndKeepsSyncOffClear) {
    // Loaded through the controller without a drag, since this test is about the drawing alone.
    finish(dj().load(0, tracks().items[0]));
    finish(dj().load(1, tracks().items[1]));
    // A second window with its own engine, so the import path and the container have to be set up
    // again. The item is declared after the view and is therefore destroyed before the engine that
    // made it.
    QQuickView strip;
    strip.engine()->addImportPath(QStringLiteral("qrc:/"));
    c->attach(strip.engine());
    strip.resize(1200, 128);
    QQmlComponent component(strip.engine());
    component.setData(R"(
        import QtQuick
        import Kestova.Dj
        DjWaveStrip { width: 1200; height: 128; playheads: heads; DjPlayheads { id: heads } }
    )", QUrl());
    std::unique_ptr<QQuickItem> top(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(top) << component.errorString().toStdString();
    top->setParentItem(strip.contentItem());
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // The colours are told apart by the lead of one channel, so a grey such as #101010 counts as
    // neither.
    const auto teal = [](QRgb p) { return qGreen(p) > qRed(p) + 30; };
    const auto coral = [](QRgb p) { return qRed(p) > qGreen(p) + 15; };
    // Along lane A's centre line, right of the playhead: bar, gap, bar… once the waves are read.
    const auto edges = [&](const QImage& img) {
        int n = 0;
        // Counts the changes between bar and gap. A bar gives two edges, so 100 edges mean about
        // 50 bars within 580 px, while one solid block would give two at most. Image pixels are
        // used as item coordinates, which needs a device pixel ratio of 1.
        for (int x = 610; x < 1190; ++x) n += teal(img.pixel(x, 29)) != teal(img.pixel(x - 1, 29));
        return n;
    };
    QImage img;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Each poll overwrites the image, and the one that ends the wait is also the one searched
        // for coral below.
        img = strip.grabWindow();
        return edges(img) >= 100;
    }, 10000)) << edges(img) << " edges";
    if (const QByteArray folder = qgetenv("KV_DJ_SHOTS"); !folder.isEmpty())
        img.save(QString::fromLocal8Bit(folder) + QStringLiteral("/dj-wave-strip.png"));
    QQuickItem* backing = find(top.get(), QStringLiteral("djSyncOffBacking"));
    ASSERT_NE(backing, nullptr);
    const QRect box = backing->mapRectToScene(QRectF(0, 0, backing->width(), backing->height())).toRect();
    int under = 0, beside = 0;
    // QRect's bottom and right are the last pixels inside the box, hence the <= in both loops.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) under += coral(img.pixel(x, y));
    // A control sample over the same rows, 80 px to the left: without coral there, finding none
    // under the label would prove nothing.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left() - 80; x < box.left(); ++x) beside += coral(img.pixel(x, y));
    EXPECT_GT(beside, 0);  // deck B's bars do reach down there
    EXPECT_EQ(under, 0);
}

TEST_F(DeckViews, FadersKnobsAndCrossfaderByPointerAndKeys) {
    drop("deckB", 202);
    ASSERT_TRUE(waitFor([&] { return deck(1).item && deck(1).item->id == 202 && !deck(1).loading; }));
    QQuickItem* mixer = find(root, QStringLiteral("mixer"));
    auto inMixer = [&](const char* name) { return find(mixer, QString::fromLatin1(name)); };

    // Crossfader: a press at the middle is 0.5, 5 px from the left end 0; keys step by 0.05.
    QQuickItem* xf = inMixer("djCrossfader");
    click(xf);
    EXPECT_TRUE(waitFor([&] { return std::abs(s().crossfader - 0.5) < 1e-9; })) << s().crossfader;
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, xf->mapToScene(QPointF(5, 19)).toPoint());
    EXPECT_TRUE(waitFor([&] { return s().crossfader == 0.0; }));
    key(xf, Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return std::abs(s().crossfader - 0.05) < 1e-9; }));
    key(xf, Qt::Key_End);
    EXPECT_TRUE(waitFor([&] { return s().crossfader == 1.0; }));
    EXPECT_TRUE(waitFor([&] { return inMixer("djSideB")->property("text").toString() == "B 100 %"; }));
    key(xf, Qt::Key_Left);
    EXPECT_TRUE(waitFor([&] { return std::abs(s().crossfader - 0.95) < 1e-9; }));

    // Volume fader B: the top 11 px are 1, the bottom 11 px 0; Page Up is 0.08.
    QQuickItem* volume = inMixer("djVolumeB");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, volume->mapToScene(QPointF(22, volume->height() - 4)).toPoint());
    EXPECT_TRUE(waitFor([&] { return deck(1).volume == 0.0; }));
    key(volume, Qt::Key_PageUp);
    EXPECT_TRUE(waitFor([&] { return std::abs(deck(1).volume - 0.08) < 1e-9; }));
    EXPECT_TRUE(waitFor([&] { return inMixer("djVolumeTextB")->property("text").toString() == "8"; }));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, volume->mapToScene(QPointF(22, 3)).toPoint());
    EXPECT_TRUE(waitFor([&] { return deck(1).volume == 1.0; }));

    // Master: an upward drag of 80 px from 0.8 stops at 1; Down steps 0.02.
    QQuickItem* master = inMixer("djMaster");
    const QPoint start = master->mapToScene(QPointF(master->width() / 2, 25)).toPoint();
    // The pointer moves in steps of 10 px with the button held, so the knob sees a drag and not a
    // single jump.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    for (int dy = 10; dy <= 80; dy += 10) QTest::mouseMove(view.get(), start - QPoint(0, dy));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start - QPoint(0, 80));
    EXPECT_TRUE(waitFor([&] { return s().master == 1.0; })) << s().master;
    key(master, Qt::Key_Down);
    // 0.98 is one step below 1, which shows that the drag stopped at the limit and kept no hidden
    // overshoot.
    EXPECT_TRUE(waitFor([&] { return std::abs(s().master - 0.98) < 1e-9; }));

    // Fade: whole seconds from 2 to 20.
    QQuickItem* fade = inMixer("djFade");
    key(fade, Qt::Key_End);
    EXPECT_TRUE(waitFor([&] { return s().fadeSeconds == 20.0; }));
    key(fade, Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return s().fadeSeconds == 19.0; }));
    key(fade, Qt::Key_Home);
    EXPECT_TRUE(waitFor([&] { return s().fadeSeconds == 2.0; }));
    EXPECT_TRUE(waitFor([&] { return inMixer("djFadeDescription")->property("text").toString() == "simple fade 2 s"; }));
    shoot("deck-row-mixer-en");

    // The language is set on a process-wide instance and the open views have to follow it without
    // being rebuilt. Deck A was left empty, so it shows the translated hint. Only EXPECT checks
    // stand before the switch back to English, so a failed one does not leave later tests in
    // French.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    EXPECT_TRUE(waitFor([&] { return inMixer("djFadeDescription")->property("text").toString() == "fondu simple 2 s"; }));
    EXPECT_EQ(item("deckA", "djDeckTrack")->property("text").toString(), QStringLiteral("Glissez un titre ici"));
    shoot("deck-row-mixer-fr");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

// The crossfader alone: a press reports the value under the pointer without taking the focus;
// with the focus, keys report even when the value cannot move (Left at 0 still reaches the
// controller, which cancels a running mix), and a key with a modifier is left to others.
TEST(DjCrossfaderControl, PointerAndKeysReportEveryChange) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.resize(320, 60);
    QQmlComponent component(view.engine());
    // The handler only records the values and does not write them back to the fader. It assigns a
    // new array, since appending in place would not signal a change of the property.
    component.setData(R"(
        import QtQuick
        import Kestova.Dj
        Item {
            width: 320; height: 60
            property var calls: []
            property alias fader: xf
            DjCrossfader {
                id: xf
                x: 10; width: 300
                value: 0
                changeAction: function(v) { calls = calls.concat([v]) }
            }
        })",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    root->setParentItem(view.contentItem());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* fader = root->property("fader").value<QQuickItem*>();
    auto calls = [&] { return root->property("calls").toList(); };

    // The fader starts at x = 10 and is 300 px wide, so 10 + 150 is its middle. The press 5 px
    // from its left end must give exactly 0.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10 + 150, 19));
    ASSERT_EQ(calls().size(), 1);
    EXPECT_DOUBLE_EQ(calls().last().toDouble(), 0.5);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10 + 5, 19));
    EXPECT_EQ(calls().last().toDouble(), 0.0);
    EXPECT_FALSE(fader->hasActiveFocus());

    fader->forceActiveFocus(Qt::TabFocusReason);
    const std::pair<Qt::Key, double> keys[] = {{Qt::Key_Left, 0.0}, {Qt::Key_Right, 0.05}, {Qt::Key_End, 1.0},
                                               {Qt::Key_Home, 0.0}};
    for (auto [k, want] : keys) {
        const auto before = calls().size();
        QTest::keyClick(&view, k);
        // Exactly one more report per key, also for Left, which comes first while the value is
        // already 0.
        ASSERT_EQ(calls().size(), before + 1) << k;
        EXPECT_DOUBLE_EQ(calls().last().toDouble(), want) << k;
    }
    const auto before = calls().size();
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(calls().size(), before);
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    // The platform is chosen when the application object is constructed, so the default has to be
    // in place before that. A value set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Runs before any test builds a deck engine.
    kestova::engine::init_media_layer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
