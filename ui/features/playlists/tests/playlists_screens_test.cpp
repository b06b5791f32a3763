// The playlists screen in a real window (Xvfb) over the real core and a library scanned from the
// ffmpeg-made fixture: reordering by drag and by Alt+arrows, the Delete and Enter keys, an empty
// playlist's keys, the M3U export and its import back. With KV_SHOTS_DIR set, screenshots of the
// screen and the smart-playlist dialog in English and French.
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/playlists/playlist_models.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"
#include "library_support.hpp"
#include "running_animations.hpp"
#include "scripted_engine.hpp"

// The QML modules are linked in as static plugins. Each needs its import here, or the linker may
// leave it out and the import statements of the test's QML would find no module.
Q_IMPORT_QML_PLUGIN(Kestova_PlaylistsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace kestova::playlists::testing {
namespace {

using library::testing::fixture;
using library::testing::RealLibrary;
using library::testing::settle;
using library::testing::spin_until;

// The condition is never met, so the wait lasts its full time. It serves checks that nothing
// happened, and steps that have no state to wait for.
void wait_ms(int ms) { spin_until([] { return false; }, std::chrono::milliseconds(ms)); }
// How long a wait on a state may take before the test gives up: only a hang takes this long, a
// loaded machine may take a good part of it.
constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(3);

// Walks the item tree depth first, a parent before its children, and gathers the visible items of
// that name. `nth` counts in this tree order, which need not be the order on the screen. Fewer
// matches than asked for give null, and a null root does too, so a lookup can be nested in another
// one that may fail.
QQuickItem* find_item(QQuickItem* item, const QString& name, int nth = 0) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (!i) return;
        // isVisible is false for an item under a hidden parent as well, so a closed dialog is not
        // found.
        if (i->objectName() == name && i->isVisible()) found.push_back(i);
        for (QQuickItem* c : i->childItems()) walk(c);
    };
    walk(item);
    return nth < static_cast<int>(found.size()) ? found[nth] : nullptr;
}

void mouse(QQuickView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // In Qt a move carries no button of its own; the buttons held down go in the separate set,
    // which is empty for the release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &e);
}

// Holds what the last play handed over. The starting values, -1 and no calls, stand for nothing
// played yet.
struct Played {
    std::vector<int64_t> ids;
    int start = -1;
    int calls = 0;
};

// Base of the screen tests: a scanned library, a play sink that records and does not play, and
// helpers that open the screen and ask the core for the outcome. Tests name tracks by their index
// in `tracks` and compare the core's order with ids().
class PlaylistsScreen : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        // Set before a view is opened, because the tests compare English titles and toasts.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        setPlaySink([this](state::Container&, std::vector<playback::QueueEntry> entries, int start) -> QCoro::Task<void> {
            played.ids.clear();
            // An entry without a library id, such as a stream, is recorded as -1, so the positions
            // in `ids` match those of the queue.
            for (const auto& e : entries) played.ids.push_back(e.libraryId.value_or(-1));
            played.start = start;
            ++played.calls;
            co_return;
        });
        scanFixture();
    }
    // The L10nQml instance is shared by the tests, so a language set in one must not carry over to
    // the next.
    void TearDown() override { l10n::L10nQml::instance()->setPreferredLanguage(QString()); }

    // Adds the fixture's music folder and asks the core again and again until each track is listed
    // with an artist. Called from SetUp, so a fatal failure here keeps the test body from running.
    void scanFixture() {
        const QString music = QString::fromStdString(fixture().music.string());
        ASSERT_FALSE(settle(container->notifier(library::libraryFoldersProvider).add(music, library::FolderKind::music)).error);
        auto service = container->read(library::indexingProvider);
        ASSERT_TRUE(spin_until([&] { return service->polling(); }, kPatience));
        auto libraryApi = container->read(library::libraryApiProvider);
        ASSERT_TRUE(spin_until([&] {
            ui::TracksQuery q;
            auto p = settle(libraryApi->tracks(q));
            // Every track's tags read.
            if (p.value && p.value->total >= fixture().tracks.size() &&
                std::all_of(p.value->items.begin(), p.value->items.end(), [](const auto& i) { return i.artist.has_value(); })) {
                // Kept from the pass that has the tags read, since titles still change before that
                // and a later search by title would miss. The indexes in the tests refer to the
                // order of this answer.
                tracks = p.value->items;
                return true;
            }
            return false;
        }, kPatience));
    }

    // Fills the playlist with the first n tracks, so n must not exceed the size of `tracks`. A
    // failure is recorded without ending the test, and the id is then -1.
    int64_t makePlaylist(const std::string& name, int n) {
        std::vector<int64_t> ids;
        for (int i = 0; i < n; ++i) ids.push_back(tracks[i].id);
        auto made = settle(api().playlistCreate(db, name, ids));
        EXPECT_TRUE(made.value) << made.error_text<std::exception>();
        return made.value ? made.value->id : -1;
    }

    // Media ids in the core's order (titles change while the scan reads the tags).
    std::vector<int64_t> order(int64_t id) {
        auto got = settle(api().playlistGet(db, id));
        // A failed call or an unknown playlist gives an empty vector, the same as a playlist
        // without entries.
        std::vector<int64_t> out;
        if (got.value && *got.value)
            for (const auto& item : (*got.value)->items) out.push_back(item.id);
        return out;
    }
    // Turns positions in `tracks` into media ids, so an expected order reads as a permutation:
    // ids({0, 2, 3, 1, 4}) is a list of five with entry 1 moved to place 3.
    std::vector<int64_t> ids(std::initializer_list<int> indexes) {
        std::vector<int64_t> out;
        for (int i : indexes) out.push_back(tracks[i].id);
        return out;
    }

    // Sets the route first, so the screen starts on the wanted page, then writes a small QML file
    // that holds the screen and the toast host and shows it in a window. The toast host has to be
    // there for messages to appear in the screenshots.
    std::unique_ptr<QQuickView> open(const QString& route = QStringLiteral("/listen/music/playlists")) {
        container->read(router::routerProvider)->go(route);
        const QString wrapper = dir.filePath(QStringLiteral("PlaylistsUnderTest.qml"));
        QFile f(wrapper);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(import QtQuick
import Kestova.Design
import Kestova.Playlists
Rectangle {
    color: KvTheme.colors.background
    property alias screen: screen
    PlaylistsScreen { id: screen; anchors.fill: parent }
    Loader { anchors.fill: parent; source: "qrc:/Kestova/Views/ToastHost.qml" }
})");
        f.close();
        auto view = std::make_unique<QQuickView>();
        // The import path and the container are set before setSource, because loading a local file
        // creates the screen and its models right away.
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 800);
        view->setSource(QUrl::fromLocalFile(wrapper));
        // Each QML error becomes a failure of its own; without this a typo in the wrapper would
        // show up later as a missing item.
        for (const auto& e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        view->show();
        // Tests send clicks and keys and read positions, which needs a window that is on the
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // Waits until the shown playlist is ready with exactly `count` rows, and returns null after a
    // recorded failure. The two messages tell a view in the wrong state from a page that has no
    // playlist view.
    PlaylistViewModel* viewModel(QQuickView& view, int count) {
        PlaylistViewModel* m = nullptr;
        spin_until([&] {
            // Looked up afresh on each pass, because the page may build its view, or another one,
            // while the wait runs.
            QQuickItem* v = find_item(view.rootObject(), "playlistView");
            m = v ? v->findChild<PlaylistViewModel*>() : nullptr;
            return m && m->status() == "ready" && m->count() == count;
        }, kPatience);
        if (m && (m->status() != "ready" || m->count() != count)) {
            ADD_FAILURE() << "playlist view: " << m->status().toStdString() << " with " << m->count() << " rows";
            return nullptr;
        }
        if (!m) {
            // In the message, -1 playlists and a current id of -2 mean that the page's model was
            // not found either.
            auto* page = view.rootObject()->findChild<PlaylistsScreenModel*>();
            ADD_FAILURE() << "no playlist view; page: " << (page ? page->playlists().size() : -1) << " playlists, current "
                          << (page ? page->currentId() : -2);
        }
        return m;
    }

    // An empty string means no message, or no controller for this scene.
    QString toast(QQuickView& view) {
        views::ToastController* c = views::ToastController::forContext(view.rootObject());
        return c ? c->message() : QString();
    }

    void shot(QQuickView& view, const QString& name) {
        const QString shots = qEnvironmentVariable("KV_SHOTS_DIR");
        if (shots.isEmpty()) return;
        // Gives transitions time to end before the picture is taken; runs without KV_SHOTS_DIR
        // have returned above and do not pay for it.
        wait_ms(400);
        view.grabWindow().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::vector<api::LibraryItem> tracks;
    Played played;
};

// Follows one entry through a drag and the Alt+arrow keys. After each change the test waits for
// the core's order and then, where another key follows, for the model's items, which can lag
// behind the core.
TEST_F(PlaylistsScreen, DragAndAltArrowsReorderInTheCore) {
    const int64_t id = makePlaylist("Road trip", 5);
    auto view = open();
    PlaylistViewModel* model = viewModel(*view, 5);
    ASSERT_NE(model, nullptr);

    // Entry 1 dragged into the gap below entry 3: a move from 1 to 3, once the rows are laid out
    // and at rest (no transition moves them while the drag aims at them).
    QQuickItem* handle = nullptr;
    QQuickItem* lastHandle = nullptr;
    ASSERT_TRUE(spin_until([&] {
        // The index counts in tree order, so the comparison of the y positions below makes sure
        // that handle 3 really lies under handle 1.
        handle = find_item(view->rootObject(), "dragHandle", 1);
        lastHandle = find_item(view->rootObject(), "dragHandle", 3);
        QQuickItem* list = find_item(view->rootObject(), "playlistView");
        return handle && lastHandle && list && !list->property("moving").toBool() &&
               views::testing::running_animations(list).isEmpty() &&
               lastHandle->mapToScene(QPointF(0, 0)).y() > handle->mapToScene(QPointF(0, 0)).y();
    }, kPatience));
    const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    // Two pixels above the lower edge of the handle: still on row 3, but in its lower part, which
    // stands for the gap below it.
    const QPointF below3 = lastHandle->mapToScene(QPointF(lastHandle->width() / 2, lastHandle->height() - 2));
    mouse(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The steps run from 1/8 to 8/8 of the way, so the last move ends on `below3`, where the
    // button is released. The pauses let the view follow the pointer before the next step.
    for (int i = 1; i <= 8; ++i) {
        mouse(*view, QEvent::MouseMove, from + (below3 - from) * (i / 8.0), Qt::LeftButton);
        wait_ms(20);
    }
    mouse(*view, QEvent::MouseButtonRelease, below3, Qt::NoButton);
    // Taking entry 1 out of {0, 1, 2, 3, 4} leaves {0, 2, 3, 4}; put back at index 3 it gives {0,
    // 2, 3, 1, 4}.
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 1, 4}); }, kPatience))
        << "the drop sent no move from 1 to 3";
    // The cursor goes with the dragged entry, which the Alt+arrow steps below rely on.
    EXPECT_EQ(model->selected(), 3);
    ASSERT_TRUE(spin_until([&] { return model->items().size() == 5 && model->items()[3].id == tracks[1].id; }, kPatience));

    // Alt+Down moves the selected entry one place down, Alt+Up back up; the core holds each order.
    find_item(view->rootObject(), "playlistView")->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 4, 1}); }, kPatience));
    EXPECT_EQ(model->selected(), 4);
    // The next keys act on the model's rows, so it has to hold the new order first.
    ASSERT_TRUE(spin_until([&] { return model->items()[4].id == tracks[1].id; }, kPatience));
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::AltModifier);  // already last: nothing is sent
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::AltModifier);
    // This is the order after one step up from the last place, so the Alt+Down before it must have
    // changed nothing.
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 1, 4}); }, kPatience));
    EXPECT_EQ(model->selected(), 3);
    // Plain arrows only move the cursor.
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(model->selected(), 2);
    // Leaves time for a move sent by mistake to reach the core before the order is compared.
    wait_ms(200);
    EXPECT_EQ(order(id), ids({0, 2, 3, 1, 4}));
}

// Plays and removes by the same cursor: Enter queues the whole playlist and starts at the cursor,
// Delete takes the entry under it out of the playlist.
TEST_F(PlaylistsScreen, EnterPlaysFromTheCursorAndDeleteRemovesItsEntry) {
    const int64_t id = makePlaylist("Road trip", 3);
    auto view = open();
    PlaylistViewModel* model = viewModel(*view, 3);
    ASSERT_NE(model, nullptr);
    QQuickItem* list = find_item(view->rootObject(), "playlistView");
    // The keys are handled by the list, so it needs the focus before the first one is sent.
    list->forceActiveFocus();

    // No cursor yet: Delete and Enter do nothing.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Nothing is expected to happen, so there is no state to wait for, just time in which a wrong
    // play or removal could show.
    wait_ms(200);
    EXPECT_EQ(played.calls, 0);
    EXPECT_EQ(order(id).size(), 3u);

    QTest::keyClick(view.get(), Qt::Key_Down);  // row 0
    QTest::keyClick(view.get(), Qt::Key_Down);  // row 1
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return played.calls == 1; }, kPatience));
    // The cursor is on row 1, and no track is missing, so the start in the queue is 1 as well.
    EXPECT_EQ(played.start, 1);
    EXPECT_EQ(played.ids, ids({0, 1, 2}));

    QTest::keyClick(view.get(), Qt::Key_Delete);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2}); }, kPatience));
    // After row 1 of three is removed the cursor stays at index 1, which now holds the former
    // third entry.
    EXPECT_EQ(model->selected(), 1);
    ASSERT_TRUE(spin_until([&] { return model->count() == 2; }, kPatience));
    // The library keeps the track.
    auto item = settle(api().libraryItem(db, tracks[1].id));
    ASSERT_TRUE(item.value);
    // There are two levels: `value` says that the call succeeded, the optional inside it that the
    // track still exists.
    EXPECT_TRUE(item.value->has_value());
}

// Sends the arrows, Delete and Return, with and without Alt, to a playlist of no rows, where
// playlist_key returns before it looks at the key.
TEST_F(PlaylistsScreen, KeysOfAnEmptyPlaylistDoNothing) {
    const int64_t id = makePlaylist("Empty", 0);
    // The id in the route makes the page open this playlist.
    auto view = open(QStringLiteral("/listen/music/playlists?id=") + QString::number(id));
    PlaylistViewModel* model = viewModel(*view, 0);
    ASSERT_NE(model, nullptr);
    find_item(view->rootObject(), "playlistView")->forceActiveFocus();
    for (auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Return}) {
        QTest::keyClick(view.get(), key);
        QTest::keyClick(view.get(), key, Qt::AltModifier);
    }
    wait_ms(300);
    EXPECT_EQ(model->selected(), -1);
    EXPECT_EQ(played.calls, 0);
    EXPECT_TRUE(order(id).empty());
    // find_item sees visible items alone, so this holds whether the hint is hidden or not created.
    EXPECT_FALSE(find_item(view->rootObject(), "keyboardHint"));
}

// Writes a playlist to a file and reads the same file back, with the system's file dialogs
// replaced by functions that answer at once. A file that cannot be imported follows, for the error
// message.
TEST_F(PlaylistsScreen, ExportThenImportBack) {
    const int64_t id = makePlaylist("Road trip", 4);
    // The core names an imported playlist after its file.
    const QString target = dir.filePath(QStringLiteral("Road trip.m3u8"));
    QString suggested;
    FileDialogs dialogs;
    // Keeps the proposed name for the check below and answers with a path in the test's own
    // directory, whatever was proposed.
    dialogs.save = [&](QString, QStringList extensions, QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        EXPECT_EQ(extensions, QStringList{"m3u8"});
        co_return target;
    };
    dialogs.open = [&](QString, QStringList extensions) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(extensions, (QStringList{"m3u", "m3u8"}));
        co_return target;
    };
    setFileDialogs(dialogs);
    auto view = open();
    ASSERT_NE(viewModel(*view, 4), nullptr);
    shot(*view, "playlists-en");

    // The button's own method is called by name, so this step does not depend on where the button
    // lies.
    QMetaObject::invokeMethod(find_item(view->rootObject(), "exportPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return !toast(*view).isEmpty(); }, kPatience));
    // The name comes from the playlist's title with the extension added, as export_file_name
    // builds it.
    EXPECT_EQ(suggested, "Road trip.m3u8");
    EXPECT_EQ(toast(*view), "Playlist saved: " + target);
    ASSERT_TRUE(QFile::exists(target));

    QMetaObject::invokeMethod(find_item(view->rootObject(), "importPlaylist"), "activate");
    // The export's toast may still be up, so the wait is for a text that starts with the quotation
    // mark of the import message, not for a toast as such.
    ASSERT_TRUE(spin_until([&] { return toast(*view).startsWith(QString::fromUtf8("“")); }, kPatience));
    EXPECT_EQ(toast(*view), QString::fromUtf8("“Road trip”: 4 tracks added, 0 missing or online."));
    auto lists = settle(api().playlistsList(db));
    ASSERT_TRUE(lists.value);
    ASSERT_EQ(lists.value->size(), 2u);
    // The imported playlist is expected at the front of the list; the check against `id` makes
    // sure that it is not the original.
    const api::PlaylistInfo& imported = lists.value->front();
    EXPECT_NE(imported.id, id);
    // The same media ids in the same order: the entries of the file led back to the tracks already
    // in the library, and no copies were made.
    EXPECT_EQ(order(imported.id), order(id));
    // The imported playlist opens.
    EXPECT_EQ(container->read(router::routerProvider)->location(),
              "/listen/music/playlists?id=" + QString::number(imported.id));

    // A file the core refuses: the failure's own text.
    QFile bad(target);
    // Written over the exported file, because the open dialog still answers with that path.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(3 * 1024 * 1024, '#'));
    bad.close();
    QMetaObject::invokeMethod(find_item(view->rootObject(), "importPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return toast(*view).startsWith("The operation failed: "); }, kPatience));
    // The text has to go on after the fixed prefix, with the reason for the failure.
    EXPECT_GT(toast(*view).size(), QString("The operation failed: ").size());
}

// Starts the flow by itself, as a page other than the playlists screen would, and checks that the
// tracks land after the existing entry and that the flow object is gone at the end.
TEST_F(PlaylistsScreen, AddToPlaylistFromElsewhereAppendsAndConfirms) {
    const int64_t id = makePlaylist("Road trip", 1);
    auto view = open();
    ASSERT_NE(viewModel(*view, 1), nullptr);
    QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/Kestova/Playlists/AddToPlaylistFlow.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The ids go in as doubles, the number type of QML's JavaScript. The parent is the scene's
    // root, so the chooser opens in the same window and find_item can reach it.
    QObject* flow = component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(view->rootObject())},
         {"ids", QVariantList{double(tracks[3].id), double(tracks[4].id)}}});
    ASSERT_NE(flow, nullptr);
    QQmlEngine::setObjectOwnership(flow, QQmlEngine::JavaScriptOwnership);  // as QML's createObject gives it
    QMetaObject::invokeMethod(flow, "start");
    QQuickItem* row = nullptr;
    // The row is assigned inside the condition, so it is the one found on the pass that ended the
    // wait.
    ASSERT_TRUE(spin_until([&] { return (row = find_item(view->rootObject(), "addToRow")) != nullptr; }, kPatience));
    QMetaObject::invokeMethod(row, "activate");
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 3, 4}); }, kPatience));
    ASSERT_TRUE(spin_until([&] { return !toast(*view).isEmpty(); }, kPatience));
    EXPECT_EQ(toast(*view), QString::fromUtf8("2 tracks added to “Road trip”"));
    // The flow ends with the exchange.
    QPointer<QObject> alive(flow);
    EXPECT_TRUE(spin_until([&] {
        // An object given to deleteLater goes when its DeferredDelete event is delivered, so that
        // event is sent by hand on each pass. The QPointer turns null once the object is
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
}

// The list marks only what the detail pane shows: a smart playlist selected (as saving a new one
// does on the desktop) takes the mark from the playlist chosen before, and a tap on that
// playlist's row gives it back.
TEST_F(PlaylistsScreen, OneRowIsMarkedWhetherAPlaylistOrASmartPlaylistIsShown) {
    const int64_t id = makePlaylist("Road trip", 3);
    auto view = open();
    ASSERT_NE(viewModel(*view, 3), nullptr);
    // Counts the visible marks in the whole scene where find_item would stop at one, so two rows
    // marked at once would show as 2.
    auto marked = [&](const char* name) {
        int n = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName() == QLatin1String(name) && i->isVisible()) ++n;
            for (QQuickItem* c : i->childItems()) walk(c);
        };
        walk(view->rootObject());
        return n;
    };
    EXPECT_EQ(marked("playlistRowMark"), 1);
    EXPECT_EQ(marked("smartRowMark"), 0);

    SmartPlaylist smart{QStringLiteral("s1"), QStringLiteral("Fresh"), SmartRules{}};
    // Saved before it is selected, so that the id chosen in the next line names an entry of the
    // list.
    ASSERT_FALSE(settle(container->notifier(smartPlaylistsProvider).save(smart)).error);
    container->notifier(selectedSmartProvider).set(QStringLiteral("s1"));
    ASSERT_TRUE(spin_until([&] { return marked("smartRowMark") == 1; }, kPatience));
    EXPECT_EQ(marked("playlistRowMark"), 0) << "the playlist chosen before stays marked beside the smart playlist";

    auto* page = view->rootObject()->findChild<PlaylistsScreenModel*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentId(), static_cast<double>(id)) << "the playlist stays the list's current one";
    // Calls the model directly in place of a tap on the row, so the check is about the marks and
    // not about the position of the row.
    page->clearSmart();
    ASSERT_TRUE(spin_until([&] { return marked("playlistRowMark") == 1; }, kPatience));
    EXPECT_EQ(marked("smartRowMark"), 0);
}

// Typed key by key into the focused field.
void type(QQuickView& view, const QString& text) {
    // With Key_unknown the character travels in the event's text alone, so letters outside the
    // keyboard's own keys can be typed too.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A person's click in the middle of an item (pressed and released in the window).
void click(QQuickView& view, QQuickItem* item) {
    // A fatal check in a helper ends the helper and not the test, which goes on with its next line
    // after the recorded failure.
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    // The point is taken once it stays put: an item that its view still lays out would be missed.
    QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // Asks for three equal positions in a row, 40 ms apart, and starts counting again after a
    // change. An item at rest is clicked after 120 ms.
    for (int settled = 0; settled < 3;) {
        wait_ms(40);
        const QPoint now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        settled = now == at ? settled + 1 : 0;
        at = now;
    }
    QTest::mouseMove(&view, at);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
}

// The page's dialogs with a person's clicks and keys: a new playlist made from the queue (its
// library tracks, in entry order, twice where the queue holds one twice) and an empty one, a
// blank name refused, the smart switch handing the name to the rules dialog, a rename, a deletion
// and where the page goes after it, and the add-tracks search.
TEST_F(PlaylistsScreen, NewRenameDeleteAndAddTracksThroughTheDialogs) {
    auto engine = std::make_shared<playback::testing::ScriptedEngine>();
    // Replaces the container from SetUp before the view is opened, since the override has to be
    // given when a container is made. The scripted engine lets the queue be filled without playing
    // sound.
    container = makeContainer({state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>(engine))});
    const int64_t first = makePlaylist("Road trip", 2);
    // An entry without a library track: a playlist made from the queue has to pass it over.
    playback::QueueEntry web;
    web.source.uri = QUrl(QStringLiteral("http://127.0.0.1:9/stream.mp3"));
    web.title = QStringLiteral("A web stream");
    // The queue holds track 2, the stream, track 3 and track 2 again.
    settle(container->notifier(playback::queueProvider).playAll({playback::queue_entry_of(tracks[2], QStringLiteral("?")), web,
                                                                 playback::queue_entry_of(tracks[3], QStringLiteral("?")),
                                                                 playback::queue_entry_of(tracks[2], QStringLiteral("?"))}));
    auto view = open();
    ASSERT_NE(viewModel(*view, 2), nullptr);
    QQuickItem* root = view->rootObject();
    // Looks the item up anew on each call and gives null when it is not visible, so the same
    // helper serves to wait for a dialog to open and to close.
    auto dialog = [&](const char* name) { return find_item(root, QString::fromLatin1(name)); };
    auto playlists = [&] {
        auto lists = settle(api().playlistsList(db));
        return lists.value ? *lists.value : std::vector<api::PlaylistInfo>{};
    };
    // Asks the core on each call, so a wait on a name sees what is stored and not what the page
    // shows.
    auto named = [&](const std::string& name) -> std::optional<api::PlaylistInfo> {
        for (const auto& p : playlists())
            if (p.name == name) return p;
        return std::nullopt;
    };
    auto location = [&] { return container->read(router::routerProvider)->location(); };

    // With the queue's tracks: three library entries of four, in entry order, the name trimmed.
    click(*view, dialog("newPlaylist"));
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") != nullptr; }, kPatience));
    QQuickItem* queueSwitch = dialog("queueSwitch");
    ASSERT_NE(queueSwitch, nullptr);
    // Three of the four entries: the stream is not counted, and track 2 counts twice.
    EXPECT_EQ(queueSwitch->property("label").toString(), "Add the 3 tracks of the queue");
    EXPECT_TRUE(queueSwitch->property("checked").toBool());
    EXPECT_NE(dialog("smartSwitch"), nullptr);
    EXPECT_EQ(dialog("nameDialog")->property("title").toString(), "New playlist");
    shot(*view, "new-playlist-en");
    // Typed right after the dialog has opened, without a click, so the name field must have the
    // focus by itself. The spaces around the name have to be gone when the playlist is looked up
    // below.
    type(*view, QStringLiteral("  Night drive  "));
    click(*view, dialog("nameSave"));
    ASSERT_TRUE(spin_until([&] { return named("Night drive").has_value(); }, kPatience));
    const int64_t night = named("Night drive")->id;
    EXPECT_EQ(order(night), ids({2, 3, 2}));
    // The next step clicks a button of the page, which the dialog would cover if it were still
    // open.
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") == nullptr; }, kPatience));
    EXPECT_EQ(location(), "/listen/music/playlists?id=" + QString::number(night)) << "the new playlist opens";

    // The queue switch off, Enter saves: an empty playlist.
    click(*view, dialog("newPlaylist"));
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") != nullptr; }, kPatience));
    click(*view, dialog("queueSwitch"));
    // There is no click back into the name field, so the text arrives only if the field has the
    // focus after the switch was used.
    type(*view, QStringLiteral("Quiet"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return named("Quiet").has_value(); }, kPatience));
    const int64_t quiet = named("Quiet")->id;
    EXPECT_TRUE(order(quiet).empty());
    ASSERT_TRUE(spin_until([&] { return location() == "/listen/music/playlists?id=" + QString::number(quiet); }, kPatience));

    // A blank name saves nothing; the smart switch hides the queue switch and hands the name on.
    click(*view, dialog("newPlaylist"));
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") != nullptr; }, kPatience));
    type(*view, QStringLiteral("   "));
    click(*view, dialog("nameSave"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Both the click and Enter are expected to do nothing, so there is just time to wait for
    // before the dialog and the count are checked.
    wait_ms(300);
    EXPECT_NE(dialog("nameDialog"), nullptr);
    // Road trip, Night drive and Quiet; the blank name has added none.
    EXPECT_EQ(playlists().size(), 3u);
    click(*view, dialog("smartSwitch"));
    EXPECT_EQ(dialog("queueSwitch"), nullptr);
    // Typed after the three spaces left in the field, so the name handed to the rules dialog also
    // shows that it was trimmed.
    type(*view, QStringLiteral("Fresh"));
    click(*view, dialog("nameSave"));
    ASSERT_TRUE(spin_until([&] { return dialog("smartRulesDialog") != nullptr; }, kPatience));
    EXPECT_EQ(dialog("nameDialog"), nullptr);
    EXPECT_EQ(dialog("smartRulesDialog")->property("presetName").toString(), "Fresh");
    // Closes the dialog without saving, so the name typed for the smart playlist leaves nothing
    // behind.
    QMetaObject::invokeMethod(dialog("smartRulesDialog"), "closed");
    ASSERT_TRUE(spin_until([&] { return dialog("smartRulesDialog") == nullptr; }, kPatience));
    EXPECT_EQ(playlists().size(), 3u) << "no regular playlist is made";

    // Rename the shown playlist: the dialog opens with its name and neither switch.
    ASSERT_NE(viewModel(*view, 0), nullptr);
    click(*view, dialog("playlistMore"));
    ASSERT_TRUE(spin_until([&] { return dialog("playlistMenu") && dialog("playlistMenu")->isVisible(); }, kPatience));
    wait_ms(200);
    // Searched inside the menu, so an item of the same name elsewhere in the scene cannot be
    // taken.
    click(*view, find_item(dialog("playlistMenu"), "menu:rename"));
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") != nullptr; }, kPatience));
    EXPECT_EQ(dialog("nameDialog")->property("title").toString(), "Rename");
    EXPECT_EQ(dialog("nameField")->property("text").toString(), "Quiet");
    EXPECT_EQ(dialog("queueSwitch"), nullptr);
    EXPECT_EQ(dialog("smartSwitch"), nullptr);
    // Selects the old name first, so that the typing replaces it; otherwise the letters would be
    // added to "Quiet".
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    type(*view, QStringLiteral("Calm"));
    click(*view, dialog("nameSave"));
    // Both conditions are needed: the new name must be there and the old one gone. The id compared
    // next shows that the playlist was renamed and not made again.
    ASSERT_TRUE(spin_until([&] { return named("Calm").has_value() && !named("Quiet"); }, kPatience));
    EXPECT_EQ(named("Calm")->id, quiet);
    ASSERT_TRUE(spin_until([&] { return dialog("nameDialog") == nullptr; }, kPatience));

    // Delete it: asked by name; then the page shows the first remaining playlist.
    click(*view, dialog("playlistMore"));
    ASSERT_TRUE(spin_until([&] { return dialog("playlistMenu") && dialog("playlistMenu")->isVisible(); }, kPatience));
    wait_ms(200);
    click(*view, find_item(dialog("playlistMenu"), "menu:delete"));
    ASSERT_TRUE(spin_until([&] { return dialog("confirmDialog") != nullptr; }, kPatience));
    EXPECT_EQ(dialog("confirmDialog")->property("title").toString(), QString::fromUtf8("Delete “Calm”?"));
    click(*view, dialog("confirmDelete"));
    ASSERT_TRUE(spin_until([&] { return !named("Calm"); }, kPatience));
    // The id has to leave the route, or the page would keep pointing at the deleted playlist.
    ASSERT_TRUE(spin_until([&] { return location() == "/listen/music/playlists"; }, kPatience)) << location().toStdString();
    auto* page = root->findChild<PlaylistsScreenModel*>();
    ASSERT_NE(page, nullptr);
    // The model gives the id as a double, hence the cast. With no id in the route, the page falls
    // back to the first playlist of the list.
    ASSERT_TRUE(spin_until([&] { return page->currentId() == static_cast<double>(playlists().front().id); }, kPatience));
    EXPECT_EQ(playlists().size(), 2u);

    // Add tracks to the playlist shown: the first 100 by title, then a search; an added track
    // shows "Added" in every later search of the dialog, and its add button again in the next one.
    const int64_t shown = playlists().front().id;
    // Kept for the comparison further down: the added track has to follow exactly these entries.
    const std::vector<int64_t> before = order(shown);
    ASSERT_NE(viewModel(*view, static_cast<int>(before.size())), nullptr);
    click(*view, dialog("playlistAddTracks"));
    QQuickItem* adding = nullptr;
    // The first results have to hold the whole library, which works as long as the fixture has no
    // more than 100 tracks.
    ASSERT_TRUE(spin_until([&] {
        adding = dialog("addTracksDialog");
        return adding && adding->property("results").toList().size() == static_cast<int>(tracks.size());
    }, kPatience));
    const QString wanted = QString::fromStdString(tracks[4].title);
    type(*view, wanted);
    ASSERT_TRUE(spin_until([&] {
        const QVariantList r = adding->property("results").toList();
        // Fewer results than tracks tells the answer to the search from the unfiltered list that
        // was there before it.
        return !r.isEmpty() && r.size() < static_cast<int>(tracks.size()) &&
               r.front().toMap()["title"].toString() == wanted;
    }, kPatience)) << adding->property("results").toList().size() << " results for " << wanted.toStdString();
    // Whether the dialog's row of a track shows "Added" (none while the row is not made).
    auto added = [&](int64_t id) -> std::optional<bool> {
        std::optional<bool> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            // An item without this property gives an invalid QVariant, so the test picks out the
            // result rows without knowing their names.
            const QVariant flag = i->property("isAdded");
            if (flag.isValid() && static_cast<int64_t>(i->property("modelData").toMap()["id"].toDouble()) == id) out = flag.toBool();
            for (QQuickItem* c : i->childItems()) walk(c);
        };
        walk(adding);
        return out;
    };
    // Empties the field, gives its inner input the focus and types the new text. Besides the
    // results it waits for the row of track 4, because the list of results can be ahead of the
    // items made from it.
    auto search = [&](const QString& text) {
        QQuickItem* field = find_item(adding, "addTracksSearch");
        field->setProperty("text", QString());
        field->property("input").value<QQuickItem*>()->forceActiveFocus();
        type(*view, text);
        return spin_until([&] {
            const QVariantList r = adding->property("results").toList();
            return !r.isEmpty() && r.size() < static_cast<int>(tracks.size()) && r.front().toMap()["title"].toString() == wanted &&
                   added(tracks[4].id).has_value();
        }, kPatience);
    };
    EXPECT_EQ(added(tracks[4].id), std::optional<bool>(false));
    // The wanted track is first in the results, so the first add button found is taken as its own.
    click(*view, find_item(adding, "addTrack"));
    // Checked without a wait: the mark must not depend on the answer of the core, which is awaited
    // just after.
    EXPECT_EQ(added(tracks[4].id), std::optional<bool>(true)) << "\"Added\" shows at once";
    std::vector<int64_t> after = before;
    after.push_back(tracks[4].id);
    ASSERT_TRUE(spin_until([&] { return order(shown) == after; }, kPatience));
    // One letter less than before makes it a different search that still finds the track, so the
    // rows are filled from new results.
    ASSERT_TRUE(search(wanted.left(wanted.size() - 1)));
    EXPECT_EQ(added(tracks[4].id), std::optional<bool>(true)) << "still added in a later search";
    shot(*view, "add-tracks-en");
    QMetaObject::invokeMethod(adding, "closed");
    ASSERT_TRUE(spin_until([&] { return dialog("addTracksDialog") == nullptr; }, kPatience));
    click(*view, dialog("playlistAddTracks"));
    ASSERT_TRUE(spin_until([&] {
        adding = dialog("addTracksDialog");
        return adding && adding->property("results").toList().size() == static_cast<int>(tracks.size());
    }, kPatience));
    ASSERT_TRUE(search(wanted));
    // The track is in the playlist by now and can still be added once more: the mark belongs to
    // the dialog and not to the playlist's content.
    EXPECT_EQ(added(tracks[4].id), std::optional<bool>(false)) << "a new dialog starts afresh";
    (void)first;
}

// The list's foot row holds both buttons whole in every language, at both window sizes.
TEST_F(PlaylistsScreen, TheFootButtonsShowTheirWholeLabels) {
    makePlaylist("Road trip", 2);
    auto view = open();
    ASSERT_NE(viewModel(*view, 2), nullptr);
    for (QSize size : {QSize(1400, 900), QSize(1280, 800)}) {
        view->resize(size);
        for (const char* lang : {"en", "fr", "mg"}) {
            l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
            // The labels change with the language, and the row needs a moment to be laid out again
            // before the widths are read.
            wait_ms(100);
            for (const char* name : {"importPlaylist", "exportPlaylist"}) {
                QQuickItem* button = find_item(view->rootObject(), QString::fromLatin1(name));
                ASSERT_NE(button, nullptr) << name;
                // The implicit width is what the button needs for its label, the width what the
                // row gives it; if the first is larger, the text is cut.
                EXPECT_LE(button->implicitWidth(), button->width())
                    << lang << " " << size.width() << ": " << name << " \"" << button->property("label").toString().toStdString()
                    << "\" needs " << button->implicitWidth() << " px of " << button->width();
            }
        }
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
        shot(*view, QStringLiteral("playlists-foot-fr-%1").arg(size.width()));
    }
    // Back to the language set in SetUp, since the loop ends in French.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

// The screen, the smart-playlist dialog and view and the new-playlist dialog in English and
// French (screenshots with KV_SHOTS_DIR set).
TEST_F(PlaylistsScreen, TheScreenAndItsDialogsInEnglishAndFrench) {
    makePlaylist("Evening", 3);
    const int64_t id = makePlaylist("Road trip", 9);
    SmartPlaylist smart{QStringLiteral("s1"), QStringLiteral("Fresh favourites"), SmartRules{}};
    // Favourites, days and limit are filled in so that the dialog and the summary line have
    // something to show in the pictures.
    smart.rules.favorites = true;
    smart.rules.addedDays = 30;
    smart.rules.limit = 50;
    ASSERT_FALSE(settle(container->notifier(smartPlaylistsProvider).save(smart)).error);
    auto view = open(QStringLiteral("/listen/music/playlists?id=") + QString::number(id));
    PlaylistViewModel* model = viewModel(*view, 9);
    ASSERT_NE(model, nullptr);
    // A row with the cursor on it belongs in the picture of the screen.
    model->select(2);
    for (const char* lang : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
        shot(*view, QStringLiteral("playlists-screen-%1").arg(lang));
        QQuickItem* dialogs = find_item(view->rootObject(), "playlistDialogs");
        ASSERT_NE(dialogs, nullptr);
        // Functions written in QML take their parameters as QVariant, so the arguments are wrapped
        // to match; a plain QString would not find the method. The id asks for the saved playlist,
        // and the second argument gives no preset name.
        QMetaObject::invokeMethod(dialogs, "smartRules", Q_ARG(QVariant, QVariant(QStringLiteral("s1"))),
                                  Q_ARG(QVariant, QVariant(QString())));
        shot(*view, QStringLiteral("smart-dialog-%1").arg(lang));
        QQuickItem* rules = find_item(view->rootObject(), "smartRulesDialog");
        ASSERT_NE(rules, nullptr);
        // The dialog is closed before the next pass, which takes the picture of the screen first.
        QMetaObject::invokeMethod(rules, "closed");
        wait_ms(100);
    }
    // The loop ended with French, which the names of the remaining pictures and the title checked
    // below rely on.
    container->notifier(selectedSmartProvider).set(QStringLiteral("s1"));
    shot(*view, QStringLiteral("smart-view-fr"));
    // Clears the selection, so the detail pane leaves the smart playlist before the next dialog is
    // opened.
    container->notifier(selectedSmartProvider).set(std::nullopt);
    QMetaObject::invokeMethod(find_item(view->rootObject(), "newPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return find_item(view->rootObject(), "nameDialog") != nullptr; }, kPatience));
    EXPECT_EQ(find_item(view->rootObject(), "nameDialog")->property("title").toString(), "Nouvelle playlist");
    EXPECT_NE(find_item(view->rootObject(), "smartSwitch"), nullptr);
    EXPECT_EQ(find_item(view->rootObject(), "queueSwitch"), nullptr) << "an empty queue offers no queue switch";
    shot(*view, QStringLiteral("new-playlist-fr"));
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

}  // namespace
}  // namespace kestova::playlists::testing

namespace kestova::playlists::testing {
namespace {

// The smart list over a settings store kept in memory; `failWrites` makes every write fail.
struct MemoryStore {
    // Plays the part of the settings file: a test sets it before the container is used and reads
    // it back after a write.
    QJsonValue stored;
    bool failWrites = false;
    int writes = 0;
};

// Builds a container whose settings access is two functions over `store`. Both hold the shared
// pointer, so the store lives as long as the container or the test needs it.
std::unique_ptr<state::Container> smart_container(std::shared_ptr<MemoryStore> store) {
    library::SettingsAccess access;
    access.read = [store](QString key) -> QCoro::Task<QJsonValue> {
        // A key other than the list's reads as null, so reading under a wrong key would show up as
        // an empty list.
        co_return key == kSmartKey ? store->stored : QJsonValue();
    };
    access.write = [store](QString, QJsonValue value) -> QCoro::Task<void> {
        ++store->writes;
        // Thrown before the value is replaced, so a refused write leaves the store as it was. The
        // exception reaches the controller's write at its co_await.
        if (store->failWrites) throw std::runtime_error("disk full");
        store->stored = value;
        co_return;
    };
    return std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(library::settingsAccessProvider, access)});
}

// Runs the controller without a window: a save made before loading has ended, an append, a
// removal, and then one failed write for save and one for remove.
TEST(SmartPlaylistsController, SavesInPlaceAppendsRemovesAndRestoresAFailedWrite) {
    auto store = std::make_shared<MemoryStore>();
    // The middle entry has a number as its id and is dropped on loading, so the list starts with
    // s1 and s2.
    store->stored = QJsonDocument::fromJson(R"([{"id":"s1","name":"One"},{"id":7,"name":"bad"},{"id":"s2","name":"Two"}])").array();
    auto c = smart_container(store);
    auto& smart = c->notifier(smartPlaylistsProvider);
    SmartPlaylist edited{"s1", "One again", SmartRules{}};
    edited.rules.hiRes = true;
    // Saved before the list has loaded: waits for it, then replaces s1 in its place.
    ASSERT_FALSE(settle(smart.save(edited)).error);
    // An id that the list does not hold yet, so it goes to the end.
    SmartPlaylist three{"s3", "Three", SmartRules{}};
    ASSERT_FALSE(settle(smart.save(three)).error);
    // Reads the state and not the store, so the checks see what the UI would show.
    auto names = [&] {
        std::vector<QString> out;
        for (const auto& p : c->read(smartPlaylistsProvider).list) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Two", "Three"}));
    // What was written has to read back as the list that is shown.
    EXPECT_EQ(smart_list_from_json(store->stored), c->read(smartPlaylistsProvider).list);
    ASSERT_FALSE(settle(smart.remove("s2")).error);
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));

    // A refused write fails the caller and puts the previous list back.
    store->failWrites = true;
    auto failed = settle(smart.save(SmartPlaylist{"s4", "Four", SmartRules{}}));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error_text<std::exception>(), "disk full");
    // The controller showed "Four" before the write was refused, so this checks that the list was
    // put back.
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));
    EXPECT_TRUE(settle(smart.remove("s1")).error);
    // The same for a removal: "One again" returns to the first place, because the earlier state is
    // restored as a whole.
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));
}

}  // namespace
}  // namespace kestova::playlists::testing
