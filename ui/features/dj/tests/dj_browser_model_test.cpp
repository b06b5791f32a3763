// The browser's folder look-ups off the UI thread, and its view model on a real mixer controller:
// adding a folder, the sources it lists and the tracks it hands to the table.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

#include "dj_browser_model.hpp"
#include "dj_folder_presence.hpp"
#include "dj_test_support.hpp"
#include "dj_view_test_support.hpp"
#include "temp_folder.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playlists/playlist_data.hpp"

// Checks three layers from the bottom up: folder look-ups answered by a probe the test holds back,
// the browser model driven directly, and two QML views driven by mouse events. The model tests
// share a fixture that keeps the library, watched folders, indexer, picker answer and playlists in
// memory and overrides the container's providers with them. A test fills those fakes, calls
// start() to build container and model, then acts and reads rows, ids and toasts. Answers arrive
// on later turns of the event loop, so results are mostly awaited with waitFor rather than read
// straight away. Teardown drops the model before the container and then waits for the controller's
// remaining work.
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)

namespace kestova::dj {
namespace {

// A probe whose answers the test releases one folder at a time.
struct HeldProbe {
    // Guards released and exists against the look-up threads; calls is atomic because it is raised
    // before the lock is taken.
    std::mutex m;
    std::condition_variable cv;
    std::set<std::string> released;
    std::map<std::string, bool> exists;
    std::atomic<int> calls{0};
    // A release that comes before its look-up starts waiting is not lost: the path stays in the
    // set and the wait's predicate finds it there.
    void release(const std::string& path) {
        std::lock_guard lock(m);
        released.insert(path);
        cv.notify_all();
    }
    // The returned function owns a share of the probe, so a look-up still blocked after the test
    // has dropped DjFolderPresence keeps valid memory to wait on.
    DjFolderPresence::Probe fn(std::shared_ptr<HeldProbe> self) {
        return [self](const std::string& path) {
            // Counted before blocking, so a test can tell that a look-up is under way while its
            // answer is still held.
            ++self->calls;
            std::unique_lock lock(self->m);
            self->cv.wait(lock, [&] { return self->released.count(path) > 0; });
            // A release is used up by one look-up. A second look-up of the same folder blocks
            // again until the test releases it again.
            self->released.erase(path);
            // A path the test did not list in exists is inserted as false, which means the folder
            // is not there.
            return self->exists[path];
        };
    }
};

// Two folders are looked up side by side and only one is answered. This shows that the answers are
// independent, that an unanswered folder counts as online, and that changed is emitted only when a
// value flips.
TEST(DjFolderPresence, AHangingFolderDelaysOnlyItsOwnAnswerAndKeepsItsLastValue) {
    auto probe = std::make_shared<HeldProbe>();
    probe->exists = {{"/share", false}, {"/local", false}};
    DjFolderPresence presence(probe->fn(probe));
    int changes = 0;
    QObject::connect(&presence, &DjFolderPresence::changed, [&] { ++changes; });

    QElapsedTimer t;
    t.start();
    presence.check({"/share", "/local"});
    presence.check({"/share", "/local"});  // both still running: no second look-up
    // Both probes are blocked at this point, so a check() that waited for its answers would never
    // return.
    EXPECT_LT(t.elapsed(), 200);
    EXPECT_TRUE(presence.online("/share"));  // no answer yet
    EXPECT_TRUE(presence.checking("/share"));

    probe->release("/local");
    ASSERT_TRUE(waitFor([&] { return !presence.online("/local"); }));
    // One flip so far: /local went from the assumed online to offline. /share has no answer and
    // adds nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(presence.checking("/share"));
    EXPECT_TRUE(presence.online("/share"));
    // Each look-up counts itself on its own thread, which a loaded machine may start late.
    EXPECT_TRUE(waitFor([&] { return probe->calls.load() == 2; })) << probe->calls.load();

    // The same answer again changes nothing; a new answer is told once.
    presence.check({"/local"});
    // The first release was consumed by the first look-up, so the repeated check needs its own.
    probe->release("/local");
    // Waits on checking() because online() has been false since the first answer and could not
    // show that the second one arrived.
    ASSERT_TRUE(waitFor([&] { return !presence.checking("/local"); }));
    EXPECT_EQ(changes, 1);
    probe->release("/share");
    ASSERT_TRUE(waitFor([&] { return !presence.checking("/share"); }));
    EXPECT_FALSE(presence.online("/share"));
    // The second flip is /share going offline; the repeated false for /local was not counted.
    EXPECT_EQ(changes, 2);
}

// The object is destroyed while its look-up is still blocked, and the answer is let through only
// afterwards.
TEST(DjFolderPresence, AnswersAfterTheObjectIsGoneAreDropped) {
    auto probe = std::make_shared<HeldProbe>();
    {
        // A destructor that joined its look-up thread would hang at the end of this block, because
        // the release comes after it.
        DjFolderPresence presence(probe->fn(probe));
        presence.check({"/late"});
        // The look-up must have begun before the object goes away, otherwise the case under test
        // would not occur.
        ASSERT_TRUE(waitFor([&] { return probe->calls.load() == 1; }));
    }
    probe->release("/late");
    // The answer's post reaches no object; the loop keeps running.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // There is no value left to compare; reaching this line without a crash or a hang is the
    // result.
    SUCCEED();
}

TEST(DjFolderPresence, RealFolders) {
    TempFolder dir;
    EXPECT_TRUE(DjFolderPresence::folderExists(dir.path().string()));
    EXPECT_FALSE(DjFolderPresence::folderExists((dir.path() / "unplugged").string()));
    // The temporary stream closes at the end of the statement, so the file exists on disk for the
    // next check: a path that exists but is a plain file does not count as a folder.
    std::ofstream(dir.path() / "file.mp3") << "x";
    EXPECT_FALSE(DjFolderPresence::folderExists((dir.path() / "file.mp3").string()));
    EXPECT_FALSE(DjFolderPresence::folderExists(""));
}

// ---------------------------------------------------------------------------------------------

class FakeIndexer final : public library::IndexerApi {
public:
    // Skipped when fail is set, because the throw comes first.
    std::function<void()> onScan;  // runs when a scan ends (the core found the files)
    // Keeps a scan open until the test clears it. The scan polls the flag every 5 ms from the
    // event loop, so the test thread stays free to act in between.
    bool hold = false;
    bool fail = false;
    int scans = 0;
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<api::ScanTotals> scan(QStringList) override {
        // Counted on entry, so held and failing scans are included.
        ++scans;
        while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (fail) throw std::runtime_error("the disk went away");
        if (onScan) onScan();
        co_return api::ScanTotals{};
    }
    QCoro::Task<api::ScanTotals> syncListed(QStringList) override { co_return api::ScanTotals{}; }
    QCoro::Task<api::IndexStatus> status() override { co_return api::IndexStatus{}; }
    QCoro::Task<uint32_t> count(QString) override { co_return 0u; }
    QCoro::Task<uint64_t> generation() override { co_return 0u; }
    QCoro::Task<void> setFocusFolders(QStringList) override { co_return; }
};

class FakePlaylists final : public playlists::PlaylistApi {
public:
    // Read by start(), which copies it into the playlists provider. It must be filled before
    // start(), as later changes do not reach that provider.
    std::vector<api::PlaylistInfo> lists;
    // Looked up by id when a playlist is fetched; an id without an entry gives an empty optional,
    // the answer for a playlist that does not exist.
    std::map<std::int64_t, api::PlaylistDetail> details;
    QCoro::Task<std::vector<api::PlaylistInfo>> list() override {
        std::vector<api::PlaylistInfo> copy = lists;
        co_return copy;
    }
    QCoro::Task<std::optional<api::PlaylistDetail>> get(int64_t id) override {
        std::optional<api::PlaylistDetail> found;
        if (auto it = details.find(id); it != details.end()) found = it->second;
        co_return found;
    }
    QCoro::Task<void> add(int64_t, std::vector<int64_t>) override { co_return; }
    QCoro::Task<api::PlaylistInfo> create(std::string, std::vector<int64_t>) override { co_return api::PlaylistInfo{}; }
    QCoro::Task<void> remove(int64_t, uint32_t) override { co_return; }
    QCoro::Task<void> move(int64_t, uint32_t, uint32_t) override { co_return; }
    QCoro::Task<void> exportM3u(int64_t, std::string) override { co_return; }
    QCoro::Task<api::ImportReport> importM3u(std::string) override { co_return api::ImportReport{}; }
    QCoro::Task<void> deletePlaylist(int64_t) override { co_return; }
    QCoro::Task<void> rename(int64_t, std::string) override { co_return; }
};

// The fakes are shared pointers because the container's overrides hold them as well; a test keeps
// its own handle and can change the indexer or the settings value while the model runs.
class DjBrowser : public ::testing::Test {
protected:
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    std::shared_ptr<FakeIndexer> indexer = std::make_shared<FakeIndexer>();
    // Stands for the stored "libraryFolders" value. The settings access reads and writes this same
    // object, so a test can seed it before start() and inspect what was written afterwards.
    std::shared_ptr<QJsonValue> folders = std::make_shared<QJsonValue>(QJsonArray());
    std::shared_ptr<FakePlaylists> playlistApi = std::make_shared<FakePlaylists>();
    // What the folder chooser will answer; empty means that the user cancelled.
    std::optional<QString> picked;
    int picks = 0;
    std::unique_ptr<state::Container> c;
    std::unique_ptr<DjBrowserModel> model;
    std::vector<QString> toasts;
    // Calls a folder missing when its path contains "unplugged", so no test here depends on real
    // drives. The model gets only a pointer to this object, which is why TearDown resets the model
    // before the fixture's members go.
    DjFolderPresence presence{[](const std::string& p) { return p.find("unplugged") == std::string::npos; }};

    // Builds an audio track titled by its id, "T7" for 7. The genre stays unset unless given, and
    // such a track matches no genre source.
    static api::LibraryItem track(TrackId id, std::string path, std::optional<std::string> genre = {}) {
        api::LibraryItem i;
        i.id = id;
        i.title = "T" + std::to_string(id);
        i.path = std::move(path);
        i.video = false;
        i.genre = std::move(genre);
        return i;
    }

    void SetUp() override {
        // The picker is installed globally and captures this fixture, so TearDown has to replace
        // it before the fixture is destroyed.
        library::setFolderPicker([this]() -> QCoro::Task<std::optional<QString>> {
            ++picks;
            std::optional<QString> copy = picked;
            co_return copy;
        });
    }
    void TearDown() override {
        // The model was handed a raw pointer to the container and therefore has to go first.
        model.reset();
        // What the controller still runs ends on the next turns of the loop.
        std::weak_ptr<const void> work = c && c->exists(djProvider) ? c->notifier(djProvider).work() : std::weak_ptr<const void>();
        c.reset();
        // The weak pointer was taken while the notifier still existed. It expires when the last
        // piece of work lets go; if the controller was never created it is empty and counts as
        // expired at once.
        EXPECT_TRUE(waitFor([&] { return work.expired(); }));
        library::setFolderPicker({});
    }

    // Call it after filling the library, folders and playlists.
    void start() {
        library::SettingsAccess access;
        auto stored = folders;
        access.read = [stored](QString key) -> QCoro::Task<QJsonValue> {
            // As the core's store does, the answer comes on a later turn of the loop.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // Other keys read as a null value, and the write below ignores them, so only the
            // watched folders persist within a test.
            QJsonValue v = key == QLatin1String("libraryFolders") ? *stored : QJsonValue();
            co_return v;
        };
        access.write = [stored](QString key, QJsonValue value) -> QCoro::Task<void> {
            if (key == QLatin1String("libraryFolders")) *stored = value;
            co_return;
        };
        const auto lists = playlistApi->lists;
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(settings)),
            state::overrideWithValue(library::libraryApiProvider, std::shared_ptr<ui::LibraryApi>(library)),
            state::overrideWithValue(library::settingsAccessProvider, access),
            state::overrideWithValue(library::indexerApiProvider, std::shared_ptr<library::IndexerApi>(indexer)),
            state::overrideWith(playlists::playlistsProvider,
                                state::FutureProvider<std::vector<api::PlaylistInfo>>(
                                    [lists](state::Ref) -> QCoro::Task<std::vector<api::PlaylistInfo>> {
                                        std::vector<api::PlaylistInfo> copy = lists;
                                        co_return copy;
                                    })),
            state::overrideWithValue(playlists::playlistApiProvider, std::shared_ptr<playlists::PlaylistApi>(playlistApi)),
            state::overrideWith(djDecoderProvider,
                                state::FutureProvider<std::optional<std::string>>(
                                    [](state::Ref) -> QCoro::Task<std::optional<std::string>> {
                                        // The provider resolves to no value, so these tests run
                                        // without a decoder.
                                        co_return std::optional<std::string>();
                                    })),
        });
        model = std::make_unique<DjBrowserModel>();
        model->setPresence(&presence);
        model->setToastSink([this](QString t) { toasts.push_back(t); });
        model->setContainer(c.get());
        // No QML engine creates this model, so the call that normally ends component creation is
        // made by hand, after presence, toast sink and container are in place.
        model->componentComplete();
        // A failed ASSERT in this helper leaves only start(), not the test that called it; the
        // test body would still go on.
        ASSERT_TRUE(waitFor([&] { return !c->read(djProvider).busy; }));
    }
    QStringList rowNames(const QVariantList& rows) {
        QStringList names;
        for (const QVariant& r : rows) names << r.toMap().value("name").toString();
        return names;
    }
    std::vector<qint64> ids() {
        const auto l = model->sourceIds();
        return {l.begin(), l.end()};
    }
};

// The folder is already on the watched list and its tracks are already in the library, so the test
// covers adding a known folder again: 40 of the 41 tracks lie under it.
TEST_F(DjBrowser, AddingAWatchedFolderCountsItsTracksAndShowsIt) {
    for (TrackId id = 1; id <= 40; ++id) library->items.push_back(track(id, "/media/usb/Set/" + std::to_string(id) + ".mp3"));
    library->items.push_back(track(41, "/home/ana/Music/x.mp3"));
    *folders = QJsonArray{QJsonObject{{"path", "/media/usb/Set"}, {"kind", "music"}}};
    start();
    EXPECT_EQ(model->sourceIds().size(), 41);
    picked = QStringLiteral("/media/usb/Set");
    // Without the hold the scan could finish before adding() is seen as true, and the second
    // addFolder() would no longer meet a running one.
    indexer->hold = true;

    model->addFolder();
    ASSERT_TRUE(waitFor([&] { return model->adding(); }));
    EXPECT_EQ(model->addLabel(), QStringLiteral("ADDING\u2026"));
    model->addFolder();  // refused while the first one runs
    model->selectSource("genre", "Rock");  // the browser stays usable meanwhile
    EXPECT_TRUE(model->sourceIds().isEmpty());
    indexer->hold = false;
    ASSERT_TRUE(waitFor([&] { return !model->adding(); }));

    // One pick for two calls: the refused call ended before opening the chooser.
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(toasts, (std::vector<QString>{QStringLiteral("40 tracks added from usb \u203A Set.")}));
    // When the add finishes, the new folder becomes the source, replacing the genre chosen in the
    // meantime.
    EXPECT_EQ(model->sourceKind(), QStringLiteral("folder"));
    EXPECT_EQ(model->sourceKey(), QStringLiteral("/media/usb/Set"));
    EXPECT_EQ(model->sourceIds().size(), 40);
    EXPECT_EQ(model->addLabel(), QStringLiteral("+ ADD A FOLDER"));
    // The watched list holds the folder once, at its end.
    EXPECT_EQ(folders->toArray().size(), 1);
}

TEST_F(DjBrowser, AFolderWithoutMusicIsListedSelectedAndEmpty) {
    library->items = {track(1, "/home/ana/Music/a.mp3")};
    start();
    picked = QStringLiteral("/home/ana/Empty");
    finish(model->addFolderAsync());
    EXPECT_EQ(toasts, (std::vector<QString>{QStringLiteral("No tracks found in ana \u203A Empty.")}));
    // The rows follow from the stored folder list, whose read answers on a later turn, so the new
    // row is awaited.
    ASSERT_TRUE(waitFor([&] { return model->folderRows().size() == 1; }));
    const QVariantMap row = model->folderRows().front().toMap();
    EXPECT_EQ(row.value("name").toString(), QStringLiteral("ana \u203A Empty"));
    EXPECT_TRUE(row.value("selected").toBool());
    EXPECT_EQ(row.value("count").toInt(), 0);
    EXPECT_TRUE(model->sourceIds().isEmpty());
}

TEST_F(DjBrowser, AFailedRescanEndsLikeASuccessThenPassesTheFailureOn) {
    library->items = {track(1, "/srv/dj/a.mp3"), track(2, "/srv/dj/b.mp3")};
    start();
    picked = QStringLiteral("/srv/dj");
    indexer->fail = true;
    // The exception leaves the task only after the toast, the selection and the adding flag are
    // settled, which the next three checks rely on. The 2 in the toast are tracks the library
    // already held.
    EXPECT_THROW(finish(model->addFolderAsync()), std::runtime_error);
    EXPECT_EQ(toasts, (std::vector<QString>{QStringLiteral("2 tracks added from srv \u203A dj.")}));
    EXPECT_EQ(model->sourceKey(), QStringLiteral("/srv/dj"));
    EXPECT_FALSE(model->adding());
}

TEST_F(DjBrowser, ACancelledChooserChangesNothing) {
    library->items = {track(1, "/m/a.mp3")};
    start();
    picked.reset();
    finish(model->addFolderAsync());
    EXPECT_TRUE(toasts.empty());
    // The chooser's empty answer ends the add before a scan is started.
    EXPECT_EQ(indexer->scans, 0);
    EXPECT_EQ(model->sourceKind(), QStringLiteral("all"));
}

TEST_F(DjBrowser, SourcesRowsAndTheTablesTracks) {
    // "Rock" and "rock" differ only in case and share one genre row, named "Rock" below.
    library->items = {track(1, "/m/rock/a.mp3", "Rock"), track(2, "/mnt/unplugged/b.mp3", "rock"),
                      track(3, "/m/jazz/c.mp3", "Jazz")};
    *folders = QJsonArray{QJsonObject{{"path", "/m"}, {"kind", "music"}},
                          QJsonObject{{"path", "/mnt/unplugged"}, {"kind", "music"}}};
    api::PlaylistInfo info;
    info.id = 7;
    info.name = "Friday";
    // The playlist row shows this number, 4, while the detail below has five entries, so the two
    // sources of a count can be told apart.
    info.itemCount = 4;
    playlistApi->lists = {info};
    api::PlaylistDetail friday;
    friday.info = info;
    // The library holds ids 1 to 3, so 90 and 91 fall out and 1, 90, 3, 91, 1 becomes 1, 3, 1.
    for (TrackId id : {1, 90, 3, 91, 1}) friday.items.push_back(track(id, "/m/x.mp3"));
    playlistApi->details[7] = friday;
    start();
    ASSERT_TRUE(waitFor([&] { return model->playlistRows().size() == 1 && model->folderRows().size() == 2; }));
    EXPECT_EQ(rowNames(model->genreRows()), (QStringList{"Rock", "Jazz"}));
    EXPECT_EQ(model->allRow().value("count").toInt(), 3);
    EXPECT_TRUE(model->allRow().value("selected").toBool());
    // The look-up of the unplugged folder answers after the first build.
    ASSERT_TRUE(waitFor([&] { return model->folderRows().at(1).toMap().value("notConnected").toBool(); }));
    EXPECT_EQ(model->folderRows().at(1).toMap().value("name").toString(),
              QStringLiteral("mnt \u203A unplugged \u00B7 not connected"));
    EXPECT_EQ(model->folderRows().at(1).toMap().value("label").toString(),
              QStringLiteral("mnt \u203A unplugged, 1 tracks, not connected"));

    // Genre keys are matched without regard to case: "ROCK" finds tracks 1 and 2 and marks the
    // "Rock" row as selected.
    model->selectSource("genre", "ROCK");
    EXPECT_EQ(ids(), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(model->genreRows().at(0).toMap().value("selected").toBool());
    model->selectSource("folder", "/mnt/unplugged");
    // A folder that is not connected still hands its known tracks to the table.
    EXPECT_EQ(ids(), (std::vector<qint64>{2}));
    // A playlist's entries outside the DJ library are dropped, repeated ones kept; its row
    // counts every entry. One that does not exist gives the table nothing.
    model->selectSource("playlist", "7");
    // A playlist's entries are fetched asynchronously, so the ids are empty until the answer
    // arrives.
    ASSERT_TRUE(waitFor([&] { return !ids().empty(); }));
    EXPECT_EQ(ids(), (std::vector<qint64>{1, 3, 1}));
    EXPECT_EQ(model->playlistRows().at(0).toMap().value("count").toInt(), 4);
    EXPECT_TRUE(model->playlistRows().at(0).toMap().value("selected").toBool());
    model->selectSource("playlist", "8");
    EXPECT_TRUE(ids().empty());
    model->selectSource("playlist", "7");
    // The ids must have arrived before the signal is connected below, or their late arrival would
    // be counted as a change caused by the query or the filters.
    ASSERT_TRUE(waitFor([&] { return !ids().empty(); }));

    // The search text and the filters belong to the browser and reach the table unchanged.
    int idChanges = 0;
    QObject::connect(model.get(), &DjBrowserModel::sourceIdsChanged, [&] { ++idChanges; });
    model->setQuery("nina");
    model->setFilters(true, false, true);
    EXPECT_EQ(model->query(), QStringLiteral("nina"));
    EXPECT_TRUE(model->closeTempoOnly() && !model->unplayedOnly() && model->analysedOnly());
    EXPECT_EQ(idChanges, 0);
}

// A snippet of the DJ module shown in a window whose engine sees the test's container.
struct ShownView {
    // Declared before root, so root is destroyed first, while the view and its engine still exist.
    QQuickView view;
    std::unique_ptr<QQuickItem> root;
    ShownView(state::Container& c, QSize size, const QByteArray& qml) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The container has to be attached before the component is created, because the snippet's
        // items may need it as they are built.
        c.attach(view.engine());
        view.resize(size);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // An ASSERT cannot be used in a constructor, so a failed load leaves root null and the
        // window unshown; callers check root before going on.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root) return;
        // This sets only the visual parent; ownership stays with the unique_ptr.
        root->setParentItem(view.contentItem());
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The first visible item of that name in the window, pop-ups included.
    QQuickItem* find(const QString& name) const {
        std::vector<QQuickItem*> todo{view.contentItem()};
        while (!todo.empty()) {
            QQuickItem* i = todo.back();
            todo.pop_back();
            if (i->objectName() == name && i->isVisible()) return i;
            for (QQuickItem* child : i->childItems()) todo.push_back(child);
        }
        return nullptr;
    }
};

// What only the side panel's view does: a track dropped on the queue tab joins the queue (a queue
// row dropped there comes a second time), and while the next track is locked nothing can move
// before it.
TEST_F(DjBrowser, TheQueueTabTakesDroppedTracksAndKeepsTheLockedTrackFirst) {
    // Held in an optional so that collecting can end before the final check. It is created before
    // the view, so warnings from loading the view are collected too.
    std::optional<viewtest::QmlWarnings> kept(std::in_place);
    library->items = {track(1, "/m/a.mp3"), track(2, "/m/b.mp3"), track(3, "/m/c.mp3")};
    start();
    DjController& dj = c->notifier(djProvider);
    for (qint64 id : {1, 2, 3}) dj.enqueueTrack(id);
    dj.lockNext(true);

    ShownView shown(*c, {360, 420}, R"(
        import QtQuick
        import Kestova.Dj
        Item {
            width: 360; height: 420
            SidePanel { width: 360; height: 420 }
        })");
    ASSERT_TRUE(shown.root);
    const auto find = [&](const QString& name) { return shown.find(name); };
    QQuickView& view = shown.view;
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djQueueRow2")) != nullptr; }));
    ASSERT_TRUE(find(QStringLiteral("djQueueUp1")) && find(QStringLiteral("djQueueUp2")));
    // The queue is 1, 2, 3 with 1 locked. Moving row 1 up would put track 2 before the locked one,
    // so its button is off; row 2 can still move to place 1.
    EXPECT_FALSE(find(QStringLiteral("djQueueUp1"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("djQueueUp2"))->isEnabled());

    // Row 2 dragged a little down, onto the queue itself.
    QQuickItem* row = find(QStringLiteral("djQueueRow2"));
    const QPoint from = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    const QPoint to = from + QPoint(0, 60);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // Twelve moves of 5 pixels cover the 60, so the view sees a gradual drag instead of one jump.
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(&view, from + (to - from) * i / 12);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    // The dropped row is added and not moved: 1, 2, 3 becomes 1, 2, 3, 3.
    ASSERT_TRUE(waitFor([&] { return c->read(djProvider).queue->size() == 4; }, 3000));
    const auto& queue = *c->read(djProvider).queue;
    EXPECT_EQ(queue[2].id, 3);
    EXPECT_EQ(queue[3].id, 3);
    EXPECT_FALSE(find(QStringLiteral("djDragChip"))) << "the chip goes with the drag";

    // Moving row 2 up takes it to place 1, behind the locked track.
    QMetaObject::invokeMethod(find(QStringLiteral("djQueueUp2")), "activate");
    // The queue is now 1, 3, 2, 3, with the locked track still in front.
    ASSERT_TRUE(waitFor([&] { return (*c->read(djProvider).queue)[1].id == 3; }, 3000));
    EXPECT_EQ((*c->read(djProvider).queue)[0].id, 1);
    // The items are destroyed before the warnings are read, so those raised while the view is torn
    // down count as well.
    shown.root.reset();
    const std::vector<std::string> warnings = kept->all();
    kept.reset();
    // A drop that rebuilds the list under the dragged row must not leave the drag half done.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// What only the sources column's view does: the scope menu opens in the window's overlay and its
// choice reaches the controller; the clear-cache confirmation clears only through its confirming
// button, a click outside it leaves the analyses alone.
TEST_F(DjBrowser, TheScopeMenuAndTheClearConfirmation) {
    library->items = {track(1, "/m/a.mp3", "Rock"), track(2, "/m/b.mp3", "Jazz")};
    *folders = QJsonArray{QJsonObject{{"path", "/m"}, {"kind", "music"}}};
    start();
    ShownView shown(*c, {1000, 460}, R"(
        import QtQuick
        import Kestova.Dj
        Item {
            width: 1000; height: 460
            DjBrowserView { width: 1000; height: 460 }
        })");
    ASSERT_TRUE(shown.root);
    const auto find = [&](const QString& name) { return shown.find(name); };
    QQuickView& view = shown.view;
    const auto centre = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); };

    // Menu items: all music, the folder, the divider, Rock, Jazz.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djScopePicker")) != nullptr; }));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djScopePicker"))));
    // Counted from 0 with the divider included, item 3 is Rock: 0 all music, 1 the folder, 2 the
    // divider, 3 Rock, 4 Jazz.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djScopeItem3")) != nullptr; }, 3000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djScopeItem3"))));
    ASSERT_TRUE(waitFor([&] { return c->read(djProvider).analysisScope == std::optional<std::string>("genre:Rock"); }, 3000));
    EXPECT_FALSE(find(QStringLiteral("djScopeItem3"))) << "the menu closes with the choice";
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djScopePicker"))));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djScopeItem0")) != nullptr; }, 3000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djScopeItem0"))));
    // "All music" is stored as no scope at all, not as a key of its own.
    ASSERT_TRUE(waitFor([&] { return !c->read(djProvider).analysisScope.has_value(); }, 3000));

    DjController& dj = c->notifier(djProvider);
    // The epoch serves as the sign of a clear: it must stay the same after the dismissed dialog
    // and rise by exactly one after the confirmed one.
    const std::int64_t epoch = dj.epoch();
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djClearAnalysis"))));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djClearConfirm")) != nullptr; }, 3000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));  // outside the dialog
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djClearConfirm")) == nullptr; }, 3000));
    // Gives a clear that was started by mistake some turns of the loop to show up; comparing the
    // epoch at once could miss it.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(dj.epoch(), epoch);
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djClearAnalysis"))));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("djClearConfirm")) != nullptr; }, 3000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find(QStringLiteral("djClearConfirm"))));
    ASSERT_TRUE(waitFor([&] { return dj.epoch() == epoch + 1; }, 5000));
    shown.root.reset();
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so the variable has to be set
    // before that. A value already in the environment wins, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the tests have returned, because their timers, posted answers and windows need
    // the application's event loop.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
