// The albums and artists screen and the group page in a real window (Xvfb) over the fixture
// library: they load without a QML warning, show what the models hold, and follow the sort, the
// view toggle and the filter chips. With KV_SHOTS_DIR set: screenshots of the albums (grid and
// list), the artists and an artist page, in English and French.
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include "kestova/covers/covers_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/groups_models.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "screens_support.hpp"

// A statically linked QML plugin has to be named once in the executable. Without this line the
// linker may drop it, and the import of its module would fail when a screen loads.
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)

namespace kestova::library::testing {
namespace {

// The list is built on first use and lives as long as the process, so warnings pile up across
// tests until SetUp clears it.
QStringList& qml_warnings() {
    static QStringList list;
    return list;
}
// Null until the first SetUp has stored the handler it replaced. collect is already installed at
// that moment, so it has to check for null before passing a message on.
QtMessageHandler previous_handler = nullptr;
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Debug and info messages are left out. Others count when their text names a place in a QML
    // file, such as "Tile.qml:12:", so a warning from the platform plugin does not fail a test.
    // Each message still goes on to the earlier handler.
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String(".qml:"))) qml_warnings() << message;
    if (previous_handler) previous_handler(type, context, message);
}

// Walks the visual tree through childItems and counts the item itself too, so the root is
// included. Delegates that the view has not created are not counted. A null item counts as 0.
int count_shadows(QQuickItem* item) {
    if (!item) return 0;
    int n = qobject_cast<covers::CoverShadow*>(item) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += count_shadows(child);
    return n;
}

// Gives each test an indexed fixture library, English texts and an empty warning list. The order
// in SetUp matters: the list is cleared before the handler goes in, and the indexer starts before
// the scan is asked for.
class GroupScreens : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        qml_warnings().clear();
        previous_handler = qInstallMessageHandler(collect);
        auto start = settle(container->read(indexerApiProvider)->start());
        ASSERT_FALSE(start.error) << start.error_text<std::exception>();
        auto scan = settle(container->read(indexerApiProvider)->scan({QString::fromStdString(fixture().music.string())}));
        ASSERT_FALSE(scan.error) << scan.error_text<std::exception>();
        // Each turn invalidates the album groups and waits for the new read, since a value already
        // held would not show tracks indexed after it. The wait ends at 5 albums with 17 tracks
        // between them. The album count alone could be reached while tracks are still coming in.
        ASSERT_TRUE(spin_until([&] {
            container->invalidate(groupsProvider(GroupKind::album));
            spin_until([&] { return !container->read(groupsProvider(GroupKind::album)).isLoading(); });
            // Two levels can be empty: no value in the provider yet, or a value that holds a null
            // pointer. Both mean "not ready", so the outer wait goes on.
            const auto* held = container->read(groupsProvider(GroupKind::album)).value();
            const auto* v = held ? held->get() : nullptr;
            if (!v) return false;
            int tracks = 0;
            for (const auto& g : *v) tracks += static_cast<int>(g.trackCount);
            return v->size() >= 5 && tracks >= 17;
        }, std::chrono::seconds(30)));
    }
    void TearDown() override {
        // The handler goes back first, so messages logged while the library is taken down no
        // longer reach the list.
        qInstallMessageHandler(previous_handler);
        l10n::L10nQml::instance()->setPreferredLanguage(QString());
        // TearDown also runs after a failed SetUp, so the container may be null. Asking exists
        // first avoids creating the queue here. Where a screen did create it, its stored
        // preferences are awaited before the container goes.
        if (container && container->exists(playback::queueProvider))
            spin_until([&] { return playback::loaded_playback_prefs(*container).has_value(); });
        RealLibrary::TearDown();
    }

    // The caller owns the view and must keep it as long as it uses a model found in it, since
    // those are children of the root object. A load failure throws because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::unique_ptr<QQuickView> open(const QString& file, QVariantMap properties) {
        auto view = open_screen(*container, file, properties, QSize(1280, 820));
        if (!view->rootObject()) throw std::runtime_error("the screen did not load");
        return view;
    }

    // Both languages, with the view settled after each switch.
    void shots(QQuickView& view, const QString& name) {
        // Without the variable a normal run skips the waits below. The folder must exist already,
        // since QImage::save creates none. The name "albums-grid" gives albums-grid-en.png and
        // albums-grid-fr.png.
        const QString dir = qEnvironmentVariable("KV_SHOTS_DIR");
        if (dir.isEmpty()) return;
        for (const char* lang : {"en", "fr"}) {
            l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
            wait_ms(700);
            view.grabWindow().save(dir + "/" + name + "-" + lang + ".png");
        }
        // Checks made after the screenshots compare English texts, such as "ALBUM · 2021" on the
        // album page.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        wait_ms(100);
    }
};

TEST_F(GroupScreens, AlbumsGridListChipsAndArtists) {
    auto view = open(QStringLiteral("GroupsScreen.qml"), {{"fixed", QVariantMap{{"kind", "album"}}}});
    auto* model = view->rootObject()->findChild<GroupsModel*>();
    ASSERT_NE(model, nullptr);
    // The row count is read only after this state is reached, because the groups load
    // asynchronously. It is the reference for the chip checks further down.
    ASSERT_TRUE(spin_until([&] { return model->viewState() == "grid"; }));
    const int albums = model->rowCount();
    EXPECT_GE(albums, 5);
    EXPECT_EQ(model->sort(), "added");  // nothing stored yet
    auto* grid = find_item(view->rootObject(), "groupsGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    // Tiles draw no shadow, so none is made (each would blur its picture once).
    EXPECT_GT(grid->property("count").toInt(), 0);
    EXPECT_EQ(count_shadows(view->rootObject()), 0);
    shots(*view, "albums-grid");

    // The list: stored for the kind, kept by a new screen.
    model->setList(true);
    ASSERT_TRUE(spin_until([&] { return model->viewState() == "list"; }));
    model->setSort("name");
    ASSERT_TRUE(spin_until([&] { return model->sort() == "name"; }));
    EXPECT_EQ(model->shownAt(0).name, "Café de la Gare");
    shots(*view, "albums-list");
    // The model stores the choice in the background, so the database is read until it shows up.
    // The outer optional says whether the call succeeded, the inner one whether the setting
    // exists.
    ASSERT_TRUE(spin_until([&] {
        auto stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "groupViews"));
        return stored.value && *stored.value && stored.value->value().find("\"list\":true") != std::string::npos;
    }));

    // Chips: one compilation; the same chip again shows all.
    model->tapChip("compilation");
    // No wait is needed: tapChip filters the rows already held and has taken effect when it
    // returns.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->shownAt(0).name, "Summer Compilation");
    model->tapChip("compilation");
    EXPECT_EQ(model->rowCount(), albums);
    model->tapChip("downloaded");
    // The fixture has no downloaded album, so the filter leaves nothing. The state is then
    // "filtered", which lets the screen tell an empty result from an empty library.
    EXPECT_EQ(model->viewState(), "filtered");
    EXPECT_TRUE(find_item(view->rootObject(), "filterEmpty")->isVisible());
    model->tapChip("all");
    // The list chosen earlier outlasts the filter; the view does not fall back to the grid.
    EXPECT_EQ(model->viewState(), "list");

    auto artists = open(QStringLiteral("GroupsScreen.qml"), {{"fixed", QVariantMap{{"kind", "artist"}}}});
    auto* artistModel = artists->rootObject()->findChild<GroupsModel*>();
    // The artists open as a grid although the albums were just switched to a list, so the view
    // choice is kept per kind. The default sort differs as well: "name" here, "added" for albums.
    ASSERT_TRUE(spin_until([&] { return artistModel->viewState() == "grid"; }));
    EXPECT_EQ(artistModel->sort(), "name");
    EXPECT_TRUE(artistModel->chips().isEmpty());
    shots(*artists, "artists-grid");
    // Checked last so that it covers both windows and each state they went through.
    EXPECT_TRUE(qml_warnings().isEmpty()) << qml_warnings().join("\n").toStdString();
}

TEST_F(GroupScreens, ArtistAndAlbumPages) {
    auto view = open(QStringLiteral("GroupScreen.qml"),
                     {{"fixed", QVariantMap{{"kind", "artist"}}}, {"params", QVariantMap{{"name", "Maren Solvik"}}}});
    auto* page = view->rootObject()->findChild<GroupPageModel*>();
    ASSERT_NE(page, nullptr);
    // Tracks and albums are waited for together, since one can be there before the other.
    ASSERT_TRUE(spin_until([&] { return page->tracksLoaded() && page->albums().size() == 3; }));
    // Her two albums and the compilation she is on, newest first: the 3 albums the artists list
    // gives her.
    QStringList names;
    for (const QVariant& a : page->albums()) names << a.toMap().value("name").toString();
    EXPECT_EQ(names, (QStringList{"Summer Compilation", "Harbour Songs", "Northern Lights"}));
    EXPECT_EQ(page->items().size(), 8u);
    EXPECT_TRUE(page->details().startsWith("3 albums · 8 tracks")) << page->details().toStdString();
    EXPECT_TRUE(find_item(view->rootObject(), "artistAlbums")->isVisible());
    // One shadow per album card, three in all. This also shows that count_shadows finds shadows
    // where they exist, which gives the zero in the albums grid its meaning.
    EXPECT_EQ(count_shadows(view->rootObject()), 3);  // the album cards have theirs
    shots(*view, "artist-page");

    auto album = open(QStringLiteral("GroupScreen.qml"),
                      {{"fixed", QVariantMap{{"kind", "album"}}}, {"params", QVariantMap{{"name", "Harbour Songs"}}}});
    auto* albumPage = album->rootObject()->findChild<GroupPageModel*>();
    ASSERT_TRUE(spin_until([&] { return albumPage->tracksLoaded() && albumPage->hasGroup(); }));
    EXPECT_EQ(albumPage->overline(), "ALBUM · 2021");
    EXPECT_EQ(albumPage->artist(), "Maren Solvik");
    shots(*album, "album-page");

    auto gone = open(QStringLiteral("GroupScreen.qml"),
                     {{"fixed", QVariantMap{{"kind", "album"}}}, {"params", QVariantMap{{"name", "No Such Album"}}}});
    auto* gonePage = gone->rootObject()->findChild<GroupPageModel*>();
    // A name without a group must end in the "gone" state and its own message, not in a page that
    // keeps loading.
    ASSERT_TRUE(spin_until([&] { return gonePage->gone(); }));
    EXPECT_TRUE(find_item(gone->rootObject(), "groupGone")->isVisible());
    EXPECT_TRUE(qml_warnings().isEmpty()) << qml_warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace kestova::library::testing
