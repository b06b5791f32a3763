// Albums and artists against the real core, on files made by ffmpeg: the groups of a sparsely
// numbered album and of a compilation, and a group page that follows retags and removals.
#include <QtCore/QProcess>

#include "kestova/library/groups.hpp"
#include "kestova/library/groups_models.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "library_support.hpp"

namespace kestova::library::testing {
namespace {

// A tagged one-second tone.
void make_track(const fs::path& file, const QString& title, int number) {
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1", "-metadata", "title=" + title, "-metadata", "artist=Nadia Vey",
                       "-metadata", "album=Sparse Numbers", "-metadata", "track=" + QString::number(number),
                       "-c:a", "libmp3lame", "-b:a", "96k", QString::fromStdString(file.string())});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

class Groups : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        folder = fs::path(dir.path().toStdString()) / "music";
        fs::create_directories(folder / "Sparse");
        make_track(folder / "Sparse" / "a.mp3", "Two", 2);
        make_track(folder / "Sparse" / "b.mp3", "Five", 5);
        make_track(folder / "Sparse" / "c.mp3", "Seven", 7);
        fs::create_directories(folder / "Compilation");
        for (const auto& t : fixture().tracks)
            if (t.album == "Summer Compilation") fs::copy_file(t.path, folder / "Compilation" / t.path.filename());
        auto start = settle(container->read(indexerApiProvider)->start());
        ASSERT_FALSE(start.error) << start.error_text<std::exception>();
        rescan();
        // The background indexer reads the tags after the scan listed the files.
        ASSERT_TRUE(spin_until([&] {
            const auto albums = groups(GroupKind::album);
            const auto* sparse = find(albums, "Sparse Numbers");
            const auto* summer = find(albums, "Summer Compilation");
            return sparse && sparse->trackCount == 3 && summer && summer->trackCount == 3;
        }, std::chrono::seconds(30)));
    }

    void TearDown() override {
        // The views watch the play queue, whose first build reads the playback preferences: let
        // that read answer before the container goes.
        if (container && container->exists(playback::queueProvider))
            spin_until([&] { return playback::loaded_playback_prefs(*container).has_value(); });
    }

    void rescan() {
        auto scan = settle(container->read(indexerApiProvider)->scan({QString::fromStdString(folder.string())}));
        ASSERT_FALSE(scan.error) << scan.error_text<std::exception>();
        refreshLibrary(*container);
    }

    std::vector<api::LibraryGroup> groups(GroupKind kind) {
        container->invalidate(groupsProvider(kind));
        spin_until([&] { return !container->read(groupsProvider(kind)).isLoading(); });
        const auto& v = container->read(groupsProvider(kind));
        return v.value() ? *v.value() : std::vector<api::LibraryGroup>();
    }

    static const api::LibraryGroup* find(const std::vector<api::LibraryGroup>& groups, const std::string& name) {
        for (const auto& g : groups)
            if (g.name == name) return &g;
        return nullptr;
    }

    // A page as GroupScreen makes it.
    std::unique_ptr<GroupPageModel> openPage(const QString& kind, const QString& name) {
        auto page = std::make_unique<GroupPageModel>();
        page->setContainer(container.get());
        page->setKind(kind);
        page->setName(name);
        page->componentComplete();
        return page;
    }

    static QStringList column(const QVariantList& rows, const char* key) {
        QStringList out;
        for (const QVariant& r : rows) out << r.toMap().value(key).toString();
        return out;
    }

    fs::path folder;
};

TEST_F(Groups, AlbumsAndArtistsOfASparseAlbumAndACompilation) {
    const auto albums = groups(GroupKind::album);
    const api::LibraryGroup* sparse = find(albums, "Sparse Numbers");
    const api::LibraryGroup* summer = find(albums, "Summer Compilation");
    ASSERT_TRUE(sparse && summer);
    EXPECT_EQ(sparse->detail, "Nadia Vey");
    EXPECT_FALSE(sparse->compilation);
    EXPECT_GT(sparse->sizeBytes, 0u);
    EXPECT_TRUE(summer->compilation);

    // The compilation's tracks count for their own artists, not for "Various Artists".
    const auto artists = groups(GroupKind::artist);
    EXPECT_FALSE(find(artists, "Various Artists"));
    for (const char* name : {"Nadia Vey", "Maren Solvik", "Les Ondes Claires", "Rivo Rakoto"})
        EXPECT_TRUE(find(artists, name)) << name;
    EXPECT_EQ(artist_album_count(*find(artists, "Nadia Vey")), 1);

    // The album page, opened by a name in other letter case: numbers as tagged, group found.
    auto page_ = openPage("album", "sparse numbers");
    GroupPageModel& page = *page_;
    ASSERT_TRUE(spin_until([&] { return page.tracksLoaded() && page.hasGroup(); }));
    EXPECT_EQ(column(page.tracks(), "number"), (QStringList{"2", "5", "7"}));
    EXPECT_EQ(column(page.tracks(), "title"), (QStringList{"Two", "Five", "Seven"}));
    EXPECT_EQ(page.artist(), "Nadia Vey");
    EXPECT_TRUE(page.artistLink());
    // Durations come from the probe, which needs the downloaded tools: absent here.
    EXPECT_TRUE(page.details().startsWith("3 tracks")) << page.details().toStdString();

    auto compilation_ = openPage("album", "Summer Compilation");
    GroupPageModel& compilation = *compilation_;
    ASSERT_TRUE(spin_until([&] { return compilation.tracksLoaded() && compilation.hasGroup(); }));
    EXPECT_FALSE(compilation.artistLink());  // plain text for a compilation
    EXPECT_EQ(compilation.items().size(), 3u);

    // The artists screen's model over the same library: sorted by name, every artist counted.
    GroupsModel screen;
    screen.setContainer(container.get());
    screen.setKind("artist");
    screen.componentComplete();
    ASSERT_TRUE(spin_until([&] { return screen.viewState() == "grid"; }));
    EXPECT_EQ(screen.rowCount(), static_cast<int>(artists.size()));
    EXPECT_TRUE(screen.summary().startsWith(QString::number(artists.size()) + " artists · "));
}

TEST_F(Groups, APageShowsTheTracksAfterARetagAndARemoval) {
    auto page_ = openPage("album", "Sparse Numbers");
    GroupPageModel& page = *page_;
    ASSERT_TRUE(spin_until([&] { return page.tracksLoaded() && page.items().size() == 3; }));

    // Retag "Five" into another album, as the tag editor does; then the library refresh.
    const api::LibraryItem five = page.items()[1];
    ASSERT_EQ(five.title, "Five");
    auto tags = container->read(tagsApiProvider);
    auto sheet = settle(tags->get(five.id));
    ASSERT_TRUE(sheet.value) << sheet.error_text<std::exception>();
    TagTexts texts = draftOf(sheet.value->fields);
    texts["album"] = "Elsewhere";
    ASSERT_FALSE(settle(tags->save(five.id, fieldsOf(texts), std::nullopt, false)).error);
    refreshLibrary(*container);
    ASSERT_TRUE(spin_until([&] { return page.items().size() == 2; }));
    EXPECT_EQ(column(page.tracks(), "title"), (QStringList{"Two", "Seven"}));

    // The same page opened again later reads the kept entry: it is the fresh one.
    auto again_ = openPage("album", "Sparse Numbers");
    GroupPageModel& again = *again_;
    ASSERT_TRUE(spin_until([&] { return again.tracksLoaded(); }));
    EXPECT_EQ(column(again.tracks(), "title"), (QStringList{"Two", "Seven"}));

    // A file removed from disk leaves the page at the next scan.
    fs::remove(folder / "Sparse" / "c.mp3");
    rescan();
    ASSERT_TRUE(spin_until([&] { return page.items().size() == 1; }));
    EXPECT_EQ(column(page.tracks(), "title"), (QStringList{"Two"}));
    EXPECT_EQ(column(page.tracks(), "number"), (QStringList{"2"}));
}

}  // namespace
}  // namespace kestova::library::testing
