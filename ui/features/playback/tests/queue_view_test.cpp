// The queue panel: its rules, its view model over the real queue controller and smart queue, and
// the view's own behaviour (keys, drag) in an offscreen window.
#include "kestova/playback/queue_view_model.hpp"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "kestova/design/design_qml.hpp"
#include "kestova/playback/playing_bars.hpp"
#include "kestova/playback/smart_queue.hpp"
#include "queue_support.hpp"
#include "running_animations.hpp"

// Checks the queue's list rules by plain calls and its panel, playing bars and turntable by
// loading their QML into windows and reading properties back. A queue test builds a Rig, fills its
// queue with playAll, lets the event loop settle, then compares the resulting play order or the
// items found by object name. The Rig must exist before the Panel or model that uses its
// container, and so is destroyed after it. The motion tests instead count running animations and
// timers under the root item. The plugin imports come first because statically linked QML modules
// are otherwise not registered with the engine.
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using kestova::views::testing::running_animations;
using kestova::views::testing::running_timers;

namespace {

// Builds a library track whose path follows from its artist and id, so song(3, "tides") lies at
// /music/tides/3.flac and tracks of one artist share a folder.
api::LibraryItem song(int64_t id, const std::string& artist, const std::string& album = {}) {
    api::LibraryItem i = library_item(id, artist);
    i.path = "/music/" + artist + "/" + std::to_string(id) + ".flac";
    // An empty album leaves the field as library_item() made it, which is how the tests get a
    // track without an album line.
    if (!album.empty()) i.album = album;
    return i;
}

// The model hands its rows to QML as maps, so the id is read as a double and cast back; that is
// exact for whole numbers up to 2^53.
std::vector<int64_t> ids_of(const QVariantList& list) {
    std::vector<int64_t> out;
    for (const QVariant& v : list) out.push_back(static_cast<int64_t>(v.toMap().value("id").toDouble()));
    return out;
}

// Reads the queue in play order, not in the order the entries were added: at(p) looks up the entry
// for place p. An entry without a library id shows as -1, so it still keeps its place in the
// comparison.
std::vector<int64_t> order_ids(const QueueState& s) {
    std::vector<int64_t> out;
    for (int p = 0; p < static_cast<int>(s.order.size()); ++p) out.push_back(s.at(p)->libraryId.value_or(-1));
    return out;
}

// Searches the visual tree with an explicit stack, so among several matches the one under the
// later child wins. Hidden items do not match, and an item under a hidden parent counts as hidden
// too; a null result therefore means absent or not shown. The root must not be null.
QQuickItem* find(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> todo{root};
    while (!todo.empty()) {
        QQuickItem* item = todo.back();
        todo.pop_back();
        if (item->objectName() == name && item->isVisible()) return item;
        for (QQuickItem* child : item->childItems()) todo.push_back(child);
    }
    return nullptr;
}

// The panel in an offscreen window over a rig's container.
struct Panel {
    // The import path and the container have to be in place before setSource(), because loading
    // the QML resolves its imports and evaluates its bindings at once. The final settle lets the
    // rows be created before a test looks for them.
    explicit Panel(Rig& rig) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        rig.container->attach(view.engine());
        // The root item takes the window's 400 by 700 size, which gives the list room to lay out
        // its rows.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(400, 700);
        view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Playback/QueueView.qml")));
        view.show();
        settle(20);
    }
    // Looks the item up afresh on each call, so a test does not have to hold a pointer to a row
    // across a queue change that may rebuild it.
    QQuickItem* item(const QString& name) { return find(view.rootObject(), name); }
    QQuickView view;
};

}  // namespace

TEST(QueueViewRules, SaveListKeysStepsAndLines) {
    QueueState s;
    QueueEntry clip = entry("Clip", true);
    for (const QueueEntry& e : {library_entry("A", 1), clip, library_entry("B", 2), library_entry("A", 1)})
        s.entries.push_back(std::make_shared<const QueueEntry>(e));
    // The order maps places to entries: place 0 is entry 3 (A), then entry 0 (A), entry 1 (Clip)
    // and entry 2 (B). With position 2 the two A's are already played, yet both of their ids are
    // in the saved list.
    s.order = {3, 0, 1, 2};
    s.position = 2;
    // The whole play order, the part already played included; entries without an id skipped.
    EXPECT_EQ(queue_save_ids(s), (std::vector<int64_t>{1, 1, 2}));
    // The same track twice gives two rows.
    EXPECT_NE(upcoming_row_key(*s.entries[0], 0), upcoming_row_key(*s.entries[3], 1));
    // The key is the entry's address plus the row's number. Entries 0 and 3 above have the same
    // address, so the number alone tells their rows apart.
    EXPECT_EQ(upcoming_row_key(*s.entries[0], 4), QStringLiteral("file:///music/A.mp3#4"));

    // A step past either end stays on the edge row: from 2 of 3 one step down would be 3, so the
    // target remains 2. A single row can go nowhere.
    struct Step {
        int index, step, count, target;
    } steps[] = {{0, -1, 1, 0}, {0, 1, 1, 0}, {2, 1, 3, 2}, {2, -1, 3, 1}, {0, 1, 3, 1}};
    for (const Step& c : steps)
        EXPECT_EQ(upcoming_step_target(c.index, c.step, c.count), c.target) << c.index << " " << c.step;

    // The album is joined to the title when there is one; without it the line is the title alone,
    // with no separator left behind.
    api::LibraryItem withAlbum = song(5, "X", "Low Water"), alone = song(6, "X");
    EXPECT_EQ(suggestion_line(withAlbum), QStringLiteral("Track 5 · Low Water"));
    EXPECT_EQ(suggestion_line(alone), QStringLiteral("Track 6"));
}

TEST(QueueView, SuggestsSimilarLibraryTracksOnlyForLibraryMusic) {
    Rig rig(QJsonObject{{"autoplay", false}});
    // Tracks 1 to 5 and 7 share an artist and 6 does not. Track 5 becomes a video below, and 1 and
    // 2 get queued, which leaves 3, 4 and 7 to suggest.
    rig.library->items = {song(1, "tides"), song(2, "tides"), song(3, "tides"), song(4, "tides"),
                          song(5, "tides"), song(6, "other"), song(7, "tides", "")};
    rig.library->items[4].video = true;
    QueueViewModel model;
    model.setContainer(rig.container.get());

    run(rig.queue().playAll({queue_entry_of(rig.library->items[0], std::nullopt),
                             queue_entry_of(rig.library->items[1], std::nullopt)}, 0, true));
    ASSERT_TRUE(wait_until([&] { return model.suggestions().size() == 3; }));
    // Similar (same artist), not queued, not a video; the unrelated track is left out.
    const std::vector<int64_t> first = ids_of(model.suggestions());
    // Compared as sets, since the order of the suggestions is not part of this check.
    EXPECT_EQ(std::set<int64_t>(first.begin(), first.end()), (std::set<int64_t>{3, 4, 7}));

    // Adding them appends at the end; the next suggestions leave them out.
    model.addAllSuggestions(QStringLiteral("Unknown artist"));
    settle();
    // Two queued tracks plus three added ones make five. What remains outside the queue is the
    // video 5 and the unrelated 6, so the list then runs empty.
    EXPECT_EQ(rig.state().order.size(), 5u);
    EXPECT_TRUE(wait_until([&] { return model.suggestions().isEmpty(); }));

    // A video, a focus item or an online entry current: no suggestions (the provider answers empty).
    QueueEntry video = queue_entry_of(rig.library->items[4], std::nullopt);
    // Track 3 is ordinary music that was suggested above; setting the focus key is the one thing
    // that makes this entry different.
    QueueEntry focus = queue_entry_of(rig.library->items[2], std::nullopt);
    focus.focusKey = QStringLiteral("book");
    QueueEntry online = entry("Online");
    online.onlineVideoId = QStringLiteral("abc");
    // Holds once the provider has finished loading with at least one track, so neither a pending
    // load nor a finished empty answer passes.
    const auto suggested = [&] {
        const auto& v = rig.container->read(smartQueueProvider);
        return !v.isLoading() && v.value() && !v.value()->empty();
    };
    for (const QueueEntry& current : {video, focus, online}) {
        // Every round first plays plain track 1 and waits for suggestions. Without this, the empty
        // list left by the previous round could satisfy the wait below before the new entry had
        // any effect.
        run(rig.queue().playAll({queue_entry_of(rig.library->items[0], std::nullopt)}, 0, true));
        ASSERT_TRUE(wait_until(suggested));
        run(rig.queue().playAll({current}, 0, true));
        settle();
        // Emptiness counts here just when loading is over, so a list that is merely being
        // recomputed is not taken for the answer.
        ASSERT_TRUE(wait_until([&] {
            const auto& v = rig.container->read(smartQueueProvider);
            return !v.isLoading() && v.value() && v.value()->empty();
        })) << current.title.toStdString();
    }
}

TEST(QueueView, EmptyQueueAndOneUpcomingRow) {
    Rig rig(QJsonObject{{"autoplay", false}});
    Panel panel(rig);
    ASSERT_TRUE(panel.view.rootObject());
    // An item that is missing and one that is hidden both come back null, so these checks cover
    // what the user sees, not whether the item exists.
    EXPECT_TRUE(panel.item("queueNothingNext"));
    EXPECT_FALSE(panel.item("queueClear"));
    EXPECT_FALSE(panel.item("queueSuggestions"));
    ASSERT_TRUE(panel.item("queueSave"));
    // The save button stays visible on an empty queue but inactive; it turns active once library
    // tracks are queued.
    EXPECT_FALSE(panel.item("queueSave")->property("active").toBool());

    run(rig.queue().playAll({library_entry("One", 1), library_entry("Two", 2)}, 0, true));
    settle(20);
    EXPECT_TRUE(panel.item("queueClear"));
    EXPECT_TRUE(panel.item("queueSave")->property("active").toBool());
    // Rows count the upcoming tracks, not the whole order: row 0 is "Two", since "One" is current.
    QQuickItem* row = panel.item("queueRow0");
    ASSERT_TRUE(row);
    row->forceActiveFocus();
    // With one upcoming row the Alt+Up step has its target clamped to the same row, so nothing
    // moves. Return on the row leaves the current position at 0 as well.
    QTest::keyClick(&panel.view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(&panel.view, Qt::Key_Return);
    settle();
    EXPECT_EQ(order_ids(rig.state()), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(rig.state().position, 0);
}

TEST(QueueView, KeysAndDragMoveRows) {
    Rig rig(QJsonObject{{"autoplay", false}});
    run(rig.queue().playAll({library_entry("Now", 1), library_entry("A", 2), library_entry("B", 3),
                             library_entry("C", 4), library_entry("D", 5)}, 0, true));
    Panel panel(rig);
    // The upcoming rows are A, B, C, D, so row 1 is B with id 3. Alt+Down swaps it with C, which
    // turns 1 2 3 4 5 into 1 2 4 3 5.
    QQuickItem* row = panel.item("queueRow1");
    ASSERT_TRUE(row);
    row->forceActiveFocus();
    QTest::keyClick(&panel.view, Qt::Key_Down, Qt::AltModifier);
    settle(20);
    EXPECT_EQ(order_ids(rig.state()), (std::vector<int64_t>{1, 2, 4, 3, 5}));

    // The first upcoming row dragged below the third ends at the third place.
    QQuickItem* handle = nullptr;
    // The handle is taken from the direct children of row 0, so a handle belonging to another row
    // cannot be picked up by name. The body runs once at most.
    for (QQuickItem* h = panel.item("queueRow0"); h && !handle;) {
        for (QQuickItem* c : h->childItems())
            if (c->objectName() == QLatin1String("queueHandle")) handle = c;
        break;
    }
    ASSERT_TRUE(handle);
    // The press point is the handle's centre in scene coordinates, which are the window
    // coordinates that QTest's mouse calls expect.
    const QPointF start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const qreal rowHeight = panel.view.rootObject()->property("rowHeight").toReal();
    QTest::mousePress(&panel.view, Qt::LeftButton, {}, start.toPoint());
    // Ten moves of 0.21 row heights carry the pointer down gradually, so the drag passes over the
    // rows between instead of jumping to the end.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&panel.view, (start + QPointF(0, rowHeight * 2.1 * step / 10)).toPoint());
    QTest::mouseRelease(&panel.view, Qt::LeftButton, {}, (start + QPointF(0, rowHeight * 2.1)).toPoint());
    settle(20);
    // Before the drag the upcoming ids are 2 4 3 5. Moving 2 by about two rows puts it behind 4
    // and 3, which gives 4 3 2 5 after the current track 1.
    EXPECT_EQ(order_ids(rig.state()), (std::vector<int64_t>{1, 4, 3, 2, 5}));
}

TEST(PlayingBars, GeometryMotionAndPause) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Playback/PlayingBars.qml")));
    ASSERT_TRUE(view.rootObject());
    QQuickItem* bars = view.rootObject();
    // The helpers report animations and timers as "name in object", so the root needs a name that
    // the expected strings can refer to.
    bars->setObjectName(QStringLiteral("bars"));
    bars->setProperty("size", 16);
    view.show();
    settle();
    // Size 16: bars 3.84 wide, gaps of 2.24, none higher than the square; t = 0 heights.
    EXPECT_NEAR(bars->property("barWidth").toReal(), 3.84, 1e-9);
    // Three bars of 3.84 and two gaps of 2.24 add up to 11.52 + 4.48 = 16, the full size.
    EXPECT_NEAR(bars->property("gap").toReal(), 2.24, 1e-9);
    std::vector<qreal> heights;
    for (QQuickItem* bar : bars->childItems()) {
        if (bar->objectName() != QLatin1String("playingBar")) continue;
        heights.push_back(bar->height());
        EXPECT_LE(bar->y() + bar->height(), 16.0 + 1e-9);
    }
    // Stops the test here if a bar is missing, because the next lines index three heights.
    ASSERT_EQ(heights.size(), 3u);
    // Heights are compared as shares of the size: 0.675 of 16 is 10.8.
    EXPECT_NEAR(heights[0] / 16, 0.675, 1e-3);
    EXPECT_NEAR(heights[1] / 16, 0.956, 1e-3);
    EXPECT_NEAR(heights[2] / 16, 0.392, 1e-3);

    const auto t = [&] { return bars->property("t").toReal(); };
    // Keeps the event loop turning for the whole time, so a timer that should not be running would
    // get its chance to fire; a plain sleep would hide it.
    const auto wait = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const qreal step = 250.0 / 900;  // one of the player's steps of the 900 ms cycle
    // Stopped at creation; moving while playing, in steps at the player's pace, no animation.
    wait(100);
    EXPECT_EQ(t(), 0);
    bars->setProperty("playing", true);
    // Joining the names into a string makes a failure print what was running instead of just a
    // count.
    EXPECT_EQ(running_animations(bars).join(", ").toStdString(), "");
    EXPECT_EQ(running_timers(bars).join(", ").toStdString(), "playingBarsCycle in bars");
    EXPECT_EQ(running_timers(bars, 200).join(", ").toStdString(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t() > 0; }, 2000));
    // One step is 250 / 900, about 0.278. The wait has to return before a second step is taken, or
    // this would read 0.556.
    EXPECT_NEAR(t(), step, 1e-9);
    // Paused: they stand still where they are, then go on from there.
    bars->setProperty("playing", false);
    const qreal stopped = t();
    EXPECT_EQ(running_timers(bars).join(", ").toStdString(), "");
    // Longer than one 250 ms step, so a cycle that had not stopped would have moved by now.
    wait(300);
    EXPECT_EQ(t(), stopped);
    bars->setProperty("playing", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t() != stopped; }, 2000));
    // Adding 1 before fmod handles the wrap at the end of the cycle: from 0.833 to 0.111 the
    // difference is -0.722, and plus 1 that is 0.278 again.
    EXPECT_NEAR(std::fmod(t() - stopped + 1, 1), step, 1e-9);
    // Reduced motion: never moving, even while playing.
    design::KvMotion::instance()->setReduced(true);
    settle();
    const qreal reduced = t();
    wait(150);
    EXPECT_EQ(t(), reduced);
    // The motion setting is a shared instance, so it has to be put back; the turntable test relies
    // on real swings.
    design::KvMotion::instance()->setReduced(false);
}

// While playing, the turntable moves at the player's pace: the record turns in steps, and the arm
// follows the progress's creep in place; it swings only when set down, lifted or sent by a seek.
TEST(Turntable, PlayingTurnsInStepsAndSwingsTheArmOnlyForJumps) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Playback/Turntable.qml")));
    ASSERT_TRUE(view.rootObject()) << view.errors().value(0).toString().toStdString();
    QQuickItem* table = view.rootObject();
    table->setObjectName(QStringLiteral("table"));
    view.show();
    settle();
    const auto arm = [&] { return table->property("armAngle").toReal(); };
    const auto target = [&] { return table->property("targetAngle").toReal(); };
    // Waits up to three seconds for the last animation under the table to end, and returns false
    // if one is still running, so callers can assert on it.
    const auto swung = [&] { return QTest::qWaitFor([&] { return running_animations(table).isEmpty(); }, 3000); };

    table->setProperty("progress", 0.1);
    table->setProperty("playing", true);  // set down: a swing
    // Read straight after the property change, before the event loop turns: the swing has to start
    // at once.
    EXPECT_EQ(running_animations(table).join(", ").toStdString(), "QQuickNumberAnimation in table");
    ASSERT_TRUE(swung()) << running_animations(table).join(", ").toStdString();
    EXPECT_EQ(arm(), target());
    EXPECT_EQ(running_timers(table).join(", ").toStdString(), "recordCycle in table");
    EXPECT_EQ(running_timers(table, 200).join(", ").toStdString(), "");
    // The record may already have turned during the swing, so the step is measured from this
    // reading and not from 0.
    const qreal turn = table->property("turn").toReal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->property("turn").toReal() != turn; }, 2000));
    // A step is 250 ms of a 4000 ms turn, or 0.0625, again taken modulo 1 for the wrap.
    EXPECT_NEAR(std::fmod(table->property("turn").toReal() - turn + 1, 1), 250.0 / 4000, 1e-9);

    // Changes of 0.004 must move the arm to its target immediately; the later jump to 0.8 must
    // swing instead.
    for (qreal p = 0.1; p < 0.2; p += 0.004) {  // the progress's creep while playing
        table->setProperty("progress", p);
        EXPECT_EQ(running_animations(table).join(", ").toStdString(), "") << p;
        EXPECT_EQ(arm(), target()) << p;
    }
    table->setProperty("progress", 0.8);  // a seek
    EXPECT_FALSE(running_animations(table).isEmpty());
    ASSERT_TRUE(swung());
    EXPECT_EQ(arm(), target());
    table->setProperty("playing", false);  // lifted: a swing, the record stops
    EXPECT_FALSE(running_animations(table).isEmpty());
    EXPECT_EQ(running_timers(table).join(", ").toStdString(), "");
}

TEST(PlayingBars, LiveBarsMoveOnlyWhileSoundPlays) {
    Rig rig;
    LivePlayback live;
    live.setContainer(rig.container.get());
    EXPECT_FALSE(live.playing());  // no snapshot yet
    // Playing is expected for a single combination, status playing without buffering; the other
    // five rows are all silent.
    struct Case {
        PlaybackStatus status;
        bool buffering;
        bool playing;
    } cases[] = {{PlaybackStatus::playing, false, true}, {PlaybackStatus::playing, true, false},
                 {PlaybackStatus::paused, false, false}, {PlaybackStatus::loading, false, false},
                 {PlaybackStatus::ended, false, false},   {PlaybackStatus::idle, false, false}};
    for (const Case& c : cases) {
        PlaybackSnapshot s;
        s.status = c.status;
        s.buffering = c.buffering;
        // The snapshot is delivered on a later turn of the event loop, hence the settle before the
        // result is read.
        rig.engine->send(s);
        settle();
        EXPECT_EQ(live.playing(), c.playing) << static_cast<int>(c.status) << " buffering " << c.buffering;
    }
}
