// The phone layouts: the sort rule of the phone sort sheet (and of the desktop column headers,
// which share it) as a table, and the phone tracks layout over the real core in an offscreen
// window with the desktop-shell flag off. With KV_SHOTS_DIR set: a 400 × 800 screenshot.
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/phone_library.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"
#include "screens_support.hpp"

// Checks the phone sort rule as a plain table, then opens the library's QML screens over a real
// core and inspects what they show. The plugin imports register the statically linked QML modules
// with the engine, which the screens need in order to load. The fixture supplies a container with
// the desktop flag forced to false and English texts; the tests open a screen over it, find items
// by object name and read their QML properties. Models, counts and delegates arrive through the
// event loop, so a check that depends on them first spins until they are there.
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)

namespace kestova::library::testing {
namespace {

TEST(PhoneSort, ANewSortStartsInItsOwnDirectionTheSameSortFlips) {
    using S = TrackSort;
    // `reverse` is relative to the sort's own direction, not to ascending. With reverse false,
    // title runs ascending but added runs descending; with reverse true, each is turned round.
    // `ascending` is therefore the expected direction of `next`, worked out from both of its
    // fields.
    struct Case {
        SortChoice now;
        S chosen;
        SortChoice next;
        bool ascending;
    };
    const Case cases[] = {
        {{S::title, false}, S::title, {S::title, true}, false},        // same sort: flipped
        {{S::title, true}, S::title, {S::title, false}, true},
        {{S::title, false}, S::artist, {S::artist, false}, true},      // names start ascending
        {{S::duration, true}, S::album, {S::album, false}, true},
        {{S::format, false}, S::title, {S::title, false}, true},       // from the desktop's format sort
        {{S::title, true}, S::duration, {S::duration, false}, false},  // longest first
        {{S::title, false}, S::added, {S::added, false}, false},       // newest first
        {{S::added, false}, S::added, {S::added, true}, true},
        {{S::duration, false}, S::duration, {S::duration, true}, true},
    };
    for (const Case& c : cases) {
        // Both halves of the rule are checked in a chain: the choice that comes out of choose_sort
        // goes into sort_ascending. From {added, false}, choosing added again gives {added, true},
        // which is ascending, so oldest first.
        const SortChoice next = choose_sort(c.now, c.chosen);
        EXPECT_EQ(next, c.next) << sort_key(c.now.sort) << " -> " << sort_key(c.chosen);
        EXPECT_EQ(sort_ascending(next.sort, next.reverse), c.ascending) << sort_key(c.chosen);
    }
}

// Walks the visual tree depth first, root included, and gives the first item with that object
// name, or null. Hidden items are found too, which lets a test assert that something is present
// but not visible.
QQuickItem* find_in(QQuickItem* root, const QString& name) { return find_item(root, name); }

// Searches the QObject tree instead of the visual one, because a model is no QQuickItem and never
// appears among childItems. The root is tried first since findChild looks only at descendants.
template <class T>
T* find_object(QObject* root) {
    if (auto* t = qobject_cast<T*>(root)) return t;
    return root->findChild<T*>();
}

class PhoneTracks : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        // Replaces the container with one that carries the flag override. It has to be in place
        // before a screen opens, as open_screen attaches this container to the view's engine.
        container = makeContainer({state::overrideWithValue(router::desktopShellProvider, false)});
    }
    void TearDown() override {
        l10n::L10nQml::instance()->setPreferredLanguage(QString());
        // A test that made the queue waits here for its playback preferences to load, while the
        // container is still there to be read. The exists check keeps teardown from reading those
        // preferences when no queue was made.
        if (container && container->exists(playback::queueProvider))
            spin_until([&] { return playback::loaded_playback_prefs(*container).has_value(); });
        RealLibrary::TearDown();
    }
};

TEST_F(PhoneTracks, TheFlagOffShowsThePhoneListHeaderTabsSortAndGrid) {
    const std::vector<int64_t> ids = addRows(5);
    auto view = open_screen(*container, QStringLiteral("TracksScreen.qml"), {}, QSize(400, 800));
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    auto* tracks = find_object<TracksModel>(root);
    ASSERT_NE(tracks, nullptr);
    ASSERT_TRUE(spin_until([&] { return tracks->loadedCount() == 5; }));

    ASSERT_NE(find_in(root, "phoneTracks"), nullptr);
    // The desktop list is still in the item tree under the phone layout; the flag decides which
    // one is visible, so visibility is tested and not absence.
    EXPECT_FALSE(find_in(root, "tracksList")->isVisible());
    QQuickItem* list = find_in(root, "phoneTracksList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(find_in(root, "phoneHeaderTitle")->property("text").toString(), "Library");
    EXPECT_EQ(find_in(root, "phoneCount")->property("text").toString(), "5 tracks");
    // Rows are delegates that the list makes as it lays itself out, so a full model does not yet
    // mean that the row's button exists. Its object name ends in the track id.
    ASSERT_TRUE(spin_until([&] { return find_in(root, "track-more-" + QString::number(ids.front())) != nullptr; }));

    // The tab strip: Tracks active and without action, the counts once known. The strip makes its
    // tabs again when the counts arrive: each look finds them anew.
    auto tab = [&](const QString& route) { return find_in(root, "phoneTab:" + route); };
    // Gives false for a tab that is not there at the moment, so a spin_until around it tries again
    // instead of reading through null.
    auto labelled = [&](const QString& route, const QString& label) {
        QQuickItem* t = tab(route);
        return t && t->property("semanticLabel").toString() == label;
    };
    ASSERT_NE(tab("/listen/music/tracks"), nullptr);
    EXPECT_TRUE(tab("/listen/music/tracks")->property("selected").toBool());
    EXPECT_FALSE(tab("/listen/music/tracks")->property("actionable").toBool());
    EXPECT_TRUE(spin_until([&] { return labelled("/listen/music/tracks", "Tracks 5"); }));
    EXPECT_TRUE(tab("/listen/music/albums")->property("actionable").toBool());
    // The added rows form no album, and the zero is still written out: the label becomes "Albums
    // 0", not plain "Albums".
    EXPECT_TRUE(spin_until([&] { return labelled("/listen/music/albums", "Albums 0"); }));

    // The sort chip: the name and direction of the current sort; a new sort keeps its own direction.
    QQuickItem* chip = find_in(root, "phoneSortChip");
    EXPECT_EQ(chip->property("label").toString(), "Title");
    EXPECT_EQ(chip->property("iconRotation").toReal(), 0);
    // Rotation 0 stands for ascending and 180 for descending. Title starts at 0; choosing added
    // gives reverse false, which is descending, so 180; choosing added again flips it to
    // ascending, so 0. The chip is read without spinning, so it must follow setSort at once.
    tracks->setSort(QStringLiteral("added"));
    EXPECT_EQ(chip->property("label").toString(), "Recently added");
    EXPECT_EQ(chip->property("iconRotation").toReal(), 180);
    EXPECT_FALSE(tracks->ascending());
    tracks->setSort(QStringLiteral("added"));
    EXPECT_EQ(chip->property("iconRotation").toReal(), 0);
    // Lets the reload caused by the sort changes finish, so that the count checked after the
    // switch to the grid is not that of a half-loaded model.
    ASSERT_TRUE(spin_until([&] { return tracks->loadedCount() == 5 && !tracks->loading(); }));

    // Grid and back: the choice is published at once and kept in the settings.
    QQuickItem* toGrid = find_in(root, "phoneGridSwitch");
    EXPECT_EQ(toGrid->property("semanticLabel").toString(), "Grid");
    // Calls the item's QML function by name, so no mouse position or hit test plays a part.
    QMetaObject::invokeMethod(toGrid, "activate");
    // Read before the event loop runs again: the new value must not wait for the settings write to
    // finish.
    EXPECT_EQ(container->read(phoneTracksGridProvider), std::optional<bool>(true));
    EXPECT_TRUE(spin_until([&] { return find_in(root, "phoneTracksGrid")->isVisible() && !list->isVisible(); }));
    EXPECT_EQ(toGrid->property("semanticLabel").toString(), "List");
    // Changing the layout must leave the loaded rows in place, not start the model over.
    EXPECT_EQ(tracks->loadedCount(), 5);
    // A later run reads the stored choice.
    EXPECT_TRUE(spin_until([&] {
        // Each attempt needs a fresh container: one that read the settings before the write landed
        // would hold on to the old value. The optional is empty until that read is done, hence the
        // inner wait.
        auto again = makeContainer();
        spin_until([&] { return again->read(phoneTracksGridProvider).has_value(); });
        return again->read(phoneTracksGridProvider) == std::optional<bool>(true);
    }));
    if (const QString dir = qEnvironmentVariable("KV_SHOTS_DIR"); !dir.isEmpty()) {
        // The grab takes the window as it is at that moment, so the new layout first gets time to
        // be drawn.
        wait_ms(500);
        view->grabWindow().save(dir + QStringLiteral("/phone-tracks-grid.png"));
    }
    QMetaObject::invokeMethod(toGrid, "activate");
    EXPECT_TRUE(spin_until([&] { return list->isVisible(); }));
    if (const QString dir = qEnvironmentVariable("KV_SHOTS_DIR"); !dir.isEmpty()) {
        wait_ms(500);
        view->grabWindow().save(dir + QStringLiteral("/phone-tracks-list.png"));
    }
}

TEST_F(PhoneTracks, FavouritesReadFavoritesAndKeepTheTracksTabActive) {
    auto view = open_screen(*container, QStringLiteral("TracksScreen.qml"),
                            {{QStringLiteral("fixed"), QVariantMap{{QStringLiteral("favoritesOnly"), true}}}},
                            QSize(400, 800));
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(find_in(root, "phoneHeaderTitle")->property("text").toString(), "Favorites");
    EXPECT_TRUE(find_in(root, "phoneTab:/listen/music/tracks")->property("selected").toBool());
    // No row and no page loading: the screen's own message, and shuffle has nothing to play.
    auto* tracks = find_object<TracksModel>(root);
    // Waiting for the load to end makes this a check of an empty result, not of a page still on
    // its way.
    ASSERT_TRUE(spin_until([&] { return !tracks->loading(); }));
    EXPECT_FALSE(find_in(root, "phoneShuffle")->property("actionable").toBool());
}

TEST_F(PhoneTracks, AnAlbumPageShowsItsPhoneFormWithHeroNumbersAndActions) {
    auto start = settle(container->read(indexerApiProvider)->start());
    ASSERT_FALSE(start.error) << start.error_text<std::exception>();
    auto scan = settle(container->read(indexerApiProvider)->scan({QString::fromStdString(fixture().music.string())}));
    ASSERT_FALSE(scan.error) << scan.error_text<std::exception>();
    std::optional<api::LibraryGroup> album;
    ASSERT_TRUE(spin_until([&] {
        // Scanned albums turn up over time, so each round drops the held groups, waits for a new
        // read and looks again.
        container->invalidate(groupsProvider(GroupKind::album));
        spin_until([&] { return !container->read(groupsProvider(GroupKind::album)).isLoading(); });
        const auto* held = container->read(groupsProvider(GroupKind::album)).value();
        const auto* v = held ? held->get() : nullptr;
        if (!v) return false;
        // The year is required because the meta line is compared with it below, and two tracks
        // make the list more than a single row. There is no break, so the last album that fits is
        // taken.
        for (const auto& g : *v)
            if (g.trackCount >= 2 && g.year) album = g;
        return album.has_value();
    }, std::chrono::seconds(30)));
    const QString name = QString::fromStdString(album->name);
    auto view = open_screen(*container, QStringLiteral("GroupScreen.qml"),
                            {{QStringLiteral("fixed"), QVariantMap{{QStringLiteral("kind"), QStringLiteral("album")}}},
                             {QStringLiteral("params"), QVariantMap{{QStringLiteral("name"), name}}}},
                            QSize(400, 800));
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    QQuickItem* phonePage = nullptr;
    ASSERT_TRUE(spin_until([&] {
        phonePage = find_in(root, "phoneGroupPage");
        // The page can exist before its tracks do; only a list as long as the album's track count
        // ends the wait.
        return phonePage && phonePage->property("tracks").toList().size() == static_cast<int>(album->trackCount);
    }));
    EXPECT_FALSE(find_in(root, "groupScroll")->isVisible());
    EXPECT_EQ(phonePage->property("hero").toReal(), 380);
    EXPECT_EQ(find_in(root, "phoneGroupTitle")->property("text").toString(), name);
    EXPECT_TRUE(find_in(root, "phoneGroupMeta")->property("text").toString().startsWith(QString::number(*album->year) + " · "));
    EXPECT_TRUE(find_in(root, "phoneGroupPlay")->property("actionable").toBool());
    if (const QString dir = qEnvironmentVariable("KV_SHOTS_DIR"); !dir.isEmpty()) {
        wait_ms(800);
        view->grabWindow().save(dir + QStringLiteral("/phone-album.png"));
    }
}

TEST_F(PhoneTracks, AHeldTabStaysThroughNewCountsAndLanguage) {
    addRows(2);
    auto view = open_screen(*container, QStringLiteral("TracksScreen.qml"), {}, QSize(400, 800));
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    // A QPointer turns null when its item is destroyed. Had the strip replaced its tabs, the later
    // waits and asserts would fail cleanly instead of reading a dead item.
    QPointer<QQuickItem> tracksTab = find_in(root, "phoneTab:/listen/music/tracks");
    QPointer<QQuickItem> albumsTab = find_in(root, "phoneTab:/listen/music/albums");
    ASSERT_TRUE(tracksTab && albumsTab);
    ASSERT_TRUE(spin_until([&] { return tracksTab && tracksTab->property("semanticLabel").toString() == "Tracks 2"; }));

    // The centre of the tab in window coordinates, which is what the mouse events take. The same
    // point serves for press and release.
    const QPoint at = albumsTab->mapToScene(QPointF(albumsTab->width() / 2, albumsTab->height() / 2)).toPoint();
    // Only the press is sent, so the tab stays held while the count and the language change
    // beneath it.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(spin_until([&] { return albumsTab && albumsTab->property("pressed").toBool(); }));

    // The tabs take the new count and texts in place: the held tab keeps its press.
    addRows(1, "More");
    refreshLibrary(*container);
    EXPECT_TRUE(spin_until([&] { return tracksTab && tracksTab->property("semanticLabel").toString() == "Tracks 3"; }));
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    // Asks only that the English word is gone, so the test does not depend on the wording of the
    // translation.
    EXPECT_TRUE(spin_until([&] { return tracksTab && !tracksTab->property("semanticLabel").toString().startsWith("Tracks"); }));
    ASSERT_TRUE(albumsTab);
    EXPECT_TRUE(albumsTab->property("pressed").toBool());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at);
}

TEST_F(PhoneTracks, MusicChipsMarkTheCurrentRouteOnly) {
    auto view = open_screen(*container, QStringLiteral("MusicChips.qml"),
                            {{QStringLiteral("route"), QStringLiteral("/listen/music/tracks")}}, QSize(400, 60));
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    for (const char* route : {"/listen/music/albums", "/listen/music/tracks", "/listen/music/artists",
                              "/listen/music/playlists", "/listen/online"}) {
        QQuickItem* chip = find_in(root, QStringLiteral("musicChip:") + QLatin1String(route));
        ASSERT_NE(chip, nullptr) << route;
        // QLatin1String compares the characters; comparing the two char pointers would compare
        // addresses.
        const bool current = QLatin1String(route) == QLatin1String("/listen/music/tracks");
        EXPECT_EQ(chip->property("selected").toBool(), current) << route;
        EXPECT_EQ(chip->property("actionable").toBool(), !current) << route;
    }
}

}  // namespace
}  // namespace kestova::library::testing
