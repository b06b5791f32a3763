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
#include "kestova/library/folders.hpp"
#include "kestova/playlists/playlist_models.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"
#include "library_support.hpp"
#include "running_animations.hpp"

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

void wait_ms(int ms) { spin_until([] { return false; }, std::chrono::milliseconds(ms)); }
// How long a wait on a state may take before the test gives up: only a hang takes this long, a
// loaded machine may take a good part of it.
constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(3);

QQuickItem* find_item(QQuickItem* item, const QString& name, int nth = 0) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (!i) return;
        if (i->objectName() == name && i->isVisible()) found.push_back(i);
        for (QQuickItem* c : i->childItems()) walk(c);
    };
    walk(item);
    return nth < static_cast<int>(found.size()) ? found[nth] : nullptr;
}

void mouse(QQuickView& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &e);
}

struct Played {
    std::vector<int64_t> ids;
    int start = -1;
    int calls = 0;
};

class PlaylistsScreen : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        setPlaySink([this](state::Container&, std::vector<playback::QueueEntry> entries, int start) -> QCoro::Task<void> {
            played.ids.clear();
            for (const auto& e : entries) played.ids.push_back(e.libraryId.value_or(-1));
            played.start = start;
            ++played.calls;
            co_return;
        });
        scanFixture();
    }
    void TearDown() override { l10n::L10nQml::instance()->setPreferredLanguage(QString()); }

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
                tracks = p.value->items;
                return true;
            }
            return false;
        }, kPatience));
    }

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
        std::vector<int64_t> out;
        if (got.value && *got.value)
            for (const auto& item : (*got.value)->items) out.push_back(item.id);
        return out;
    }
    std::vector<int64_t> ids(std::initializer_list<int> indexes) {
        std::vector<int64_t> out;
        for (int i : indexes) out.push_back(tracks[i].id);
        return out;
    }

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
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 800);
        view->setSource(QUrl::fromLocalFile(wrapper));
        for (const auto& e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    PlaylistViewModel* viewModel(QQuickView& view, int count) {
        PlaylistViewModel* m = nullptr;
        spin_until([&] {
            QQuickItem* v = find_item(view.rootObject(), "playlistView");
            m = v ? v->findChild<PlaylistViewModel*>() : nullptr;
            return m && m->status() == "ready" && m->count() == count;
        }, kPatience);
        if (m && (m->status() != "ready" || m->count() != count)) {
            ADD_FAILURE() << "playlist view: " << m->status().toStdString() << " with " << m->count() << " rows";
            return nullptr;
        }
        if (!m) {
            auto* page = view.rootObject()->findChild<PlaylistsScreenModel*>();
            ADD_FAILURE() << "no playlist view; page: " << (page ? page->playlists().size() : -1) << " playlists, current "
                          << (page ? page->currentId() : -2);
        }
        return m;
    }

    QString toast(QQuickView& view) {
        views::ToastController* c = views::ToastController::forContext(view.rootObject());
        return c ? c->message() : QString();
    }

    void shot(QQuickView& view, const QString& name) {
        const QString shots = qEnvironmentVariable("KV_SHOTS_DIR");
        if (shots.isEmpty()) return;
        wait_ms(400);
        view.grabWindow().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::vector<api::LibraryItem> tracks;
    Played played;
};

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
        handle = find_item(view->rootObject(), "dragHandle", 1);
        lastHandle = find_item(view->rootObject(), "dragHandle", 3);
        QQuickItem* list = find_item(view->rootObject(), "playlistView");
        return handle && lastHandle && list && !list->property("moving").toBool() &&
               views::testing::running_animations(list).isEmpty() &&
               lastHandle->mapToScene(QPointF(0, 0)).y() > handle->mapToScene(QPointF(0, 0)).y();
    }, kPatience));
    const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const QPointF below3 = lastHandle->mapToScene(QPointF(lastHandle->width() / 2, lastHandle->height() - 2));
    mouse(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
        mouse(*view, QEvent::MouseMove, from + (below3 - from) * (i / 8.0), Qt::LeftButton);
        wait_ms(20);
    }
    mouse(*view, QEvent::MouseButtonRelease, below3, Qt::NoButton);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 1, 4}); }, kPatience))
        << "the drop sent no move from 1 to 3";
    EXPECT_EQ(model->selected(), 3);
    ASSERT_TRUE(spin_until([&] { return model->items().size() == 5 && model->items()[3].id == tracks[1].id; }, kPatience));

    // Alt+Down moves the selected entry one place down, Alt+Up back up; the core holds each order.
    find_item(view->rootObject(), "playlistView")->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 4, 1}); }, kPatience));
    EXPECT_EQ(model->selected(), 4);
    ASSERT_TRUE(spin_until([&] { return model->items()[4].id == tracks[1].id; }, kPatience));
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::AltModifier);  // already last: nothing is sent
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2, 3, 1, 4}); }, kPatience));
    EXPECT_EQ(model->selected(), 3);
    // Plain arrows only move the cursor.
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(model->selected(), 2);
    wait_ms(200);
    EXPECT_EQ(order(id), ids({0, 2, 3, 1, 4}));
}

TEST_F(PlaylistsScreen, EnterPlaysFromTheCursorAndDeleteRemovesItsEntry) {
    const int64_t id = makePlaylist("Road trip", 3);
    auto view = open();
    PlaylistViewModel* model = viewModel(*view, 3);
    ASSERT_NE(model, nullptr);
    QQuickItem* list = find_item(view->rootObject(), "playlistView");
    list->forceActiveFocus();

    // No cursor yet: Delete and Enter do nothing.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::keyClick(view.get(), Qt::Key_Return);
    wait_ms(200);
    EXPECT_EQ(played.calls, 0);
    EXPECT_EQ(order(id).size(), 3u);

    QTest::keyClick(view.get(), Qt::Key_Down);  // row 0
    QTest::keyClick(view.get(), Qt::Key_Down);  // row 1
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return played.calls == 1; }, kPatience));
    EXPECT_EQ(played.start, 1);
    EXPECT_EQ(played.ids, ids({0, 1, 2}));

    QTest::keyClick(view.get(), Qt::Key_Delete);
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 2}); }, kPatience));
    EXPECT_EQ(model->selected(), 1);
    ASSERT_TRUE(spin_until([&] { return model->count() == 2; }, kPatience));
    // The library keeps the track.
    auto item = settle(api().libraryItem(db, tracks[1].id));
    ASSERT_TRUE(item.value);
    EXPECT_TRUE(item.value->has_value());
}

TEST_F(PlaylistsScreen, KeysOfAnEmptyPlaylistDoNothing) {
    const int64_t id = makePlaylist("Empty", 0);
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
    EXPECT_FALSE(find_item(view->rootObject(), "keyboardHint"));
}

TEST_F(PlaylistsScreen, ExportThenImportBack) {
    const int64_t id = makePlaylist("Road trip", 4);
    // The core names an imported playlist after its file.
    const QString target = dir.filePath(QStringLiteral("Road trip.m3u8"));
    QString suggested;
    FileDialogs dialogs;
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

    QMetaObject::invokeMethod(find_item(view->rootObject(), "exportPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return !toast(*view).isEmpty(); }, kPatience));
    EXPECT_EQ(suggested, "Road trip.m3u8");
    EXPECT_EQ(toast(*view), "Playlist saved: " + target);
    ASSERT_TRUE(QFile::exists(target));

    QMetaObject::invokeMethod(find_item(view->rootObject(), "importPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return toast(*view).startsWith(QString::fromUtf8("“")); }, kPatience));
    EXPECT_EQ(toast(*view), QString::fromUtf8("“Road trip”: 4 tracks added, 0 missing or online."));
    auto lists = settle(api().playlistsList(db));
    ASSERT_TRUE(lists.value);
    ASSERT_EQ(lists.value->size(), 2u);
    const api::PlaylistInfo& imported = lists.value->front();
    EXPECT_NE(imported.id, id);
    EXPECT_EQ(order(imported.id), order(id));
    // The imported playlist opens.
    EXPECT_EQ(container->read(router::routerProvider)->location(),
              "/listen/music/playlists?id=" + QString::number(imported.id));

    // A file the core refuses: the failure's own text.
    QFile bad(target);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(3 * 1024 * 1024, '#'));
    bad.close();
    QMetaObject::invokeMethod(find_item(view->rootObject(), "importPlaylist"), "activate");
    ASSERT_TRUE(spin_until([&] { return toast(*view).startsWith("The operation failed: "); }, kPatience));
    EXPECT_GT(toast(*view).size(), QString("The operation failed: ").size());
}

TEST_F(PlaylistsScreen, AddToPlaylistFromElsewhereAppendsAndConfirms) {
    const int64_t id = makePlaylist("Road trip", 1);
    auto view = open();
    ASSERT_NE(viewModel(*view, 1), nullptr);
    QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/Kestova/Playlists/AddToPlaylistFlow.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    QObject* flow = component.createWithInitialProperties(
        {{"parent", QVariant::fromValue(view->rootObject())},
         {"ids", QVariantList{double(tracks[3].id), double(tracks[4].id)}}});
    ASSERT_NE(flow, nullptr);
    QQmlEngine::setObjectOwnership(flow, QQmlEngine::JavaScriptOwnership);  // as QML's createObject gives it
    QMetaObject::invokeMethod(flow, "start");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(spin_until([&] { return (row = find_item(view->rootObject(), "addToRow")) != nullptr; }, kPatience));
    QMetaObject::invokeMethod(row, "activate");
    ASSERT_TRUE(spin_until([&] { return order(id) == ids({0, 3, 4}); }, kPatience));
    ASSERT_TRUE(spin_until([&] { return !toast(*view).isEmpty(); }, kPatience));
    EXPECT_EQ(toast(*view), QString::fromUtf8("2 tracks added to “Road trip”"));
    // The flow ends with the exchange.
    QPointer<QObject> alive(flow);
    EXPECT_TRUE(spin_until([&] {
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
    ASSERT_FALSE(settle(container->notifier(smartPlaylistsProvider).save(smart)).error);
    container->notifier(selectedSmartProvider).set(QStringLiteral("s1"));
    ASSERT_TRUE(spin_until([&] { return marked("smartRowMark") == 1; }, kPatience));
    EXPECT_EQ(marked("playlistRowMark"), 0) << "the playlist chosen before stays marked beside the smart playlist";

    auto* page = view->rootObject()->findChild<PlaylistsScreenModel*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentId(), static_cast<double>(id)) << "the playlist stays the list's current one";
    page->clearSmart();
    ASSERT_TRUE(spin_until([&] { return marked("playlistRowMark") == 1; }, kPatience));
    EXPECT_EQ(marked("smartRowMark"), 0);
}

TEST_F(PlaylistsScreen, Screenshots) {
    if (qEnvironmentVariableIsEmpty("KV_SHOTS_DIR")) GTEST_SKIP() << "KV_SHOTS_DIR is not set";
    makePlaylist("Evening", 3);
    const int64_t id = makePlaylist("Road trip", 9);
    SmartPlaylist smart{QStringLiteral("s1"), QStringLiteral("Fresh favourites"), SmartRules{}};
    smart.rules.favorites = true;
    smart.rules.addedDays = 30;
    smart.rules.limit = 50;
    ASSERT_FALSE(settle(container->notifier(smartPlaylistsProvider).save(smart)).error);
    auto view = open(QStringLiteral("/listen/music/playlists?id=") + QString::number(id));
    PlaylistViewModel* model = viewModel(*view, 9);
    ASSERT_NE(model, nullptr);
    model->select(2);
    for (const char* lang : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
        shot(*view, QStringLiteral("playlists-screen-%1").arg(lang));
        QQuickItem* dialogs = find_item(view->rootObject(), "playlistDialogs");
        ASSERT_NE(dialogs, nullptr);
        QMetaObject::invokeMethod(dialogs, "smartRules", Q_ARG(QVariant, QVariant(QStringLiteral("s1"))),
                                  Q_ARG(QVariant, QVariant(QString())));
        shot(*view, QStringLiteral("smart-dialog-%1").arg(lang));
        QQuickItem* rules = find_item(view->rootObject(), "smartRulesDialog");
        ASSERT_NE(rules, nullptr);
        QMetaObject::invokeMethod(rules, "closed");
        wait_ms(100);
    }
    container->notifier(selectedSmartProvider).set(QStringLiteral("s1"));
    shot(*view, QStringLiteral("smart-view-fr"));
    container->notifier(selectedSmartProvider).set(std::nullopt);
    QMetaObject::invokeMethod(find_item(view->rootObject(), "newPlaylist"), "activate");
    shot(*view, QStringLiteral("new-playlist-fr"));
}

}  // namespace
}  // namespace kestova::playlists::testing

namespace kestova::playlists::testing {
namespace {

// The smart list over a settings store kept in memory; `failWrites` makes every write fail.
struct MemoryStore {
    QJsonValue stored;
    bool failWrites = false;
    int writes = 0;
};

std::unique_ptr<state::Container> smart_container(std::shared_ptr<MemoryStore> store) {
    library::SettingsAccess access;
    access.read = [store](QString key) -> QCoro::Task<QJsonValue> {
        co_return key == kSmartKey ? store->stored : QJsonValue();
    };
    access.write = [store](QString, QJsonValue value) -> QCoro::Task<void> {
        ++store->writes;
        if (store->failWrites) throw std::runtime_error("disk full");
        store->stored = value;
        co_return;
    };
    return std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(library::settingsAccessProvider, access)});
}

TEST(SmartPlaylistsController, SavesInPlaceAppendsRemovesAndRestoresAFailedWrite) {
    auto store = std::make_shared<MemoryStore>();
    store->stored = QJsonDocument::fromJson(R"([{"id":"s1","name":"One"},{"id":7,"name":"bad"},{"id":"s2","name":"Two"}])").array();
    auto c = smart_container(store);
    auto& smart = c->notifier(smartPlaylistsProvider);
    SmartPlaylist edited{"s1", "One again", SmartRules{}};
    edited.rules.hiRes = true;
    // Saved before the list has loaded: waits for it, then replaces s1 in its place.
    ASSERT_FALSE(settle(smart.save(edited)).error);
    SmartPlaylist three{"s3", "Three", SmartRules{}};
    ASSERT_FALSE(settle(smart.save(three)).error);
    auto names = [&] {
        std::vector<QString> out;
        for (const auto& p : c->read(smartPlaylistsProvider).list) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Two", "Three"}));
    EXPECT_EQ(smart_list_from_json(store->stored), c->read(smartPlaylistsProvider).list);
    ASSERT_FALSE(settle(smart.remove("s2")).error);
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));

    // A refused write fails the caller and puts the previous list back.
    store->failWrites = true;
    auto failed = settle(smart.save(SmartPlaylist{"s4", "Four", SmartRules{}}));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error_text<std::exception>(), "disk full");
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));
    EXPECT_TRUE(settle(smart.remove("s1")).error);
    EXPECT_EQ(names(), (std::vector<QString>{"One again", "Three"}));
}

}  // namespace
}  // namespace kestova::playlists::testing
