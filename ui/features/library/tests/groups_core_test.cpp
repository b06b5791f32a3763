// Albums and artists against the real core, on files made by ffmpeg: the groups of a sparsely
// numbered album and of a compilation, and a group page that follows retags and removals.
#include <QtCore/QProcess>

#include <algorithm>
#include <functional>

#include "kestova/library/groups.hpp"
#include "kestova/library/library_data.hpp"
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
        RealLibrary::TearDown();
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
        if (v.hasError()) ADD_FAILURE() << v.errorText().toStdString();
        return v.value() ? **v.value() : std::vector<api::LibraryGroup>();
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

// The library API of the app that counts the group answers holding changes alone.
class CountingLibraryApi final : public ui::LibraryApi {
public:
    explicit CountingLibraryApi(std::string db) : real_(ui::CorvaLib::instance(), std::move(db)) {}
    QCoro::Task<api::LibraryPage> tracks(ui::TracksQuery q) override { return real_.tracks(std::move(q)); }
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id) override { return real_.item(id); }
    QCoro::Task<std::optional<api::LibraryItem>> itemByPath(std::string path) override {
        return real_.itemByPath(std::move(path));
    }
    QCoro::Task<std::vector<api::LibraryGroup>> groups(std::string kind) override { return real_.groups(std::move(kind)); }
    QCoro::Task<api::LibraryGroupChanges> groupChanges(std::string kind, uint64_t token) override {
        api::LibraryGroupChanges changes = co_await real_.groupChanges(std::move(kind), token);
        if (!changes.full) ++changesAlone;
        co_return changes;
    }
    QCoro::Task<api::LibrarySummary> summary() override { return real_.summary(); }
    QCoro::Task<void> notePlayed(int64_t id) override { return real_.notePlayed(id); }
    QCoro::Task<void> setFavorite(int64_t id, bool favorite) override { return real_.setFavorite(id, favorite); }
    QCoro::Task<int64_t> addFile(std::string path, bool video) override { return real_.addFile(std::move(path), video); }

    int changesAlone = 0;

private:
    ui::CorvaLibraryApi real_;
};

// A library API whose group answers are scripted: each call answers the next list, whole.
class ScriptedGroupsApi final : public ui::LibraryApi {
public:
    QCoro::Task<api::LibraryPage> tracks(ui::TracksQuery) override { co_return api::LibraryPage{}; }
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t) override { co_return std::nullopt; }
    QCoro::Task<std::optional<api::LibraryItem>> itemByPath(std::string) override { co_return std::nullopt; }
    QCoro::Task<std::vector<api::LibraryGroup>> groups(std::string) override { co_return lists.at(next); }
    QCoro::Task<api::LibraryGroupChanges> groupChanges(std::string, uint64_t) override {
        api::LibraryGroupChanges answer;
        answer.full = true;
        answer.token = next + 1;
        answer.groups = lists.at(std::min(next, lists.size() - 1));
        co_return answer;
    }
    QCoro::Task<api::LibrarySummary> summary() override { co_return api::LibrarySummary{}; }
    QCoro::Task<void> notePlayed(int64_t) override { co_return; }
    QCoro::Task<void> setFavorite(int64_t, bool) override { co_return; }
    QCoro::Task<int64_t> addFile(std::string, bool) override { co_return 0; }

    std::vector<std::vector<api::LibraryGroup>> lists;
    std::size_t next = 0;
};

// A refresh whose groups differ only where the shown order does not look (a cover, the plays under
// the newest-first order) changes those rows in place; a change of the order's key orders the
// rows again; an equal answer changes nothing. Each time the rows equal the answer's.
TEST_F(RealLibrary, AGroupsScreenTakesChangedGroupsInPlaceOrOrdersThemAgain) {
    auto scripted = std::make_shared<ScriptedGroupsApi>();
    const auto album = [](const char* name, int64_t added, std::optional<std::string> cover = std::nullopt) {
        api::LibraryGroup g;
        g.name = name;
        g.trackCount = 3;
        g.lastAdded = added;
        g.cover = std::move(cover);
        return g;
    };
    auto first = std::vector{album("Alpha", 3), album("Beta", 2), album("Gamma", 1)};
    auto covered = first;
    covered[1].cover = "/c/beta.jpg";
    covered[1].plays = 5;
    auto moved = covered;
    moved[2].lastAdded = 9;
    scripted->lists = {first, covered, moved, moved};
    auto c = makeContainer({state::overrideWithValue(libraryApiProvider, std::shared_ptr<ui::LibraryApi>(scripted))});
    GroupsModel m;
    m.setContainer(c.get());
    m.setKind("album");
    m.componentComplete();
    // The stored views arrive on their own and order the rows again once.
    ASSERT_TRUE(spin_until([&] { return m.viewState() == "grid" && c->read(groupViewsProvider).has_value(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(m.sort(), "added");
    int resets = 0, rowsChanged = 0;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++rowsChanged; });
    const auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < m.rowCount(); ++r)
            rows << m.data(m.index(r), GroupsModel::NameRole).toString() + ":" +
                        m.data(m.index(r), GroupsModel::CoverRole).toString();
        return rows;
    };
    struct Step {
        const char* name;
        QStringList rows;
        int resets, rowsChanged;
    };
    const Step steps[] = {
        {"a cover and plays", {"Alpha:", "Beta:/c/beta.jpg", "Gamma:"}, 0, 1},
        {"a newer track in the last album", {"Gamma:", "Alpha:", "Beta:/c/beta.jpg"}, 1, 0},
        {"an equal answer", {"Gamma:", "Alpha:", "Beta:/c/beta.jpg"}, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        resets = rowsChanged = 0;
        ++scripted->next;
        c->invalidate(groupsProvider(GroupKind::album));
        ASSERT_TRUE(spin_until([&] { return !c->read(groupsProvider(GroupKind::album)).isLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(), step.rows);
        EXPECT_EQ(resets, step.resets);
        EXPECT_EQ(rowsChanged, step.rowsChanged);
    }
}

// Every row of a screen, every role.
QString screen_rows(const GroupsModel& m) {
    QStringList rows;
    const auto roles = m.roleNames();
    QList<int> keys = roles.keys();
    std::sort(keys.begin(), keys.end());
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int role : keys) cells << m.data(m.index(r), role).toString();
        rows << cells.join(" | ");
    }
    return rows.join("\n");
}

std::string group_fields(const std::vector<api::LibraryGroup>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += g.name + "|" + g.detail.value_or("-") + "|" + std::to_string(g.trackCount) + "|" +
               std::to_string(g.totalDuration) + "|" + (g.year ? std::to_string(*g.year) : "-") + "|" +
               g.cover.value_or("-") + "|" + std::to_string(g.lastAdded) + "|" + std::to_string(g.plays) + "|" +
               std::to_string(g.sizeBytes) + "|" + std::to_string(g.highResolution) + std::to_string(g.downloaded) +
               std::to_string(g.compilation) + "\n";
    }
    return out;
}

// The albums and artists screens keep their groups and take in the changes the core answers
// after plays, added tracks and a new album, and a retag: what they show equals the screens of a
// container that loads every group afresh.
TEST_F(Groups, TheScreensShowTheChangesMergedIntoTheKeptGroups) {
    auto counting = std::make_shared<CountingLibraryApi>(db);
    auto kept = makeContainer({state::overrideWithValue(libraryApiProvider, std::shared_ptr<ui::LibraryApi>(counting))});
    auto screen = [](state::Container& c, const char* kind) {
        auto m = std::make_unique<GroupsModel>();
        m->setContainer(&c);
        m->setKind(kind);
        m->componentComplete();
        return m;
    };
    auto albums = screen(*kept, "album");
    auto artists = screen(*kept, "artist");
    ASSERT_TRUE(spin_until([&] { return albums->viewState() == "grid" && artists->viewState() == "grid"; }));

    auto sparse = settle(api().libraryTracks(db, "", false, std::string("Sparse Numbers"), std::nullopt, "title", false,
                                             std::nullopt, false, false, 0u, 50u));
    ASSERT_TRUE(sparse.value && sparse.value->items.size() == 3) << sparse.error_text<std::exception>();
    const int64_t two = sparse.value->items.front().id;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"plays", [&] {
             for (int i = 0; i < 2; ++i) ASSERT_FALSE(settle(api().libraryNotePlayed(db, two)).error);
         }},
        {"a track added to an album, and a new album", [&] {
             make_track(folder / "Sparse" / "d.mp3", "Nine", 9);
             fs::create_directories(folder / "More");
             int n = 0;
             for (const auto& t : fixture().tracks)
                 if (t.album != "Summer Compilation")
                     fs::copy_file(t.path, folder / "More" / (std::to_string(++n) + t.path.extension().string()));
             rescan();
         }},
        {"a retag", [&] {
             auto tags = container->read(tagsApiProvider);
             auto sheet = settle(tags->get(two));
             ASSERT_TRUE(sheet.value) << sheet.error_text<std::exception>();
             TagTexts texts = draftOf(sheet.value->fields);
             texts["album"] = "Elsewhere";
             ASSERT_FALSE(settle(tags->save(two, fieldsOf(texts), std::nullopt, false)).error);
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.change();
        // The indexer may still be reading the new tracks' tags: the screens follow each refresh.
        std::string expected, shown;
        QString expectedRows, shownRows;
        const bool same = spin_until([&] {
            refreshLibrary(*kept);
            const bool loaded = spin_until([&] {
                return !kept->read(groupsProvider(GroupKind::album)).isLoading() &&
                       !kept->read(groupsProvider(GroupKind::artist)).isLoading();
            });
            auto fresh_albums = settle(api().libraryGroups(db, "album"));
            auto fresh_artists = settle(api().libraryGroups(db, "artist"));
            if (!loaded || !fresh_albums.value || !fresh_artists.value) return false;
            const auto* kept_albums = kept->read(groupsProvider(GroupKind::album)).value();
            const auto* kept_artists = kept->read(groupsProvider(GroupKind::artist)).value();
            if (!kept_albums || !kept_artists) return false;
            expected = group_fields(*fresh_albums.value) + group_fields(*fresh_artists.value);
            shown = group_fields(**kept_albums) + group_fields(**kept_artists);
            if (shown != expected) return false;
            auto fresh = makeContainer();
            auto fresh_album_screen = screen(*fresh, "album");
            auto fresh_artist_screen = screen(*fresh, "artist");
            if (!spin_until([&] {
                    return fresh_album_screen->viewState() == "grid" && fresh_artist_screen->viewState() == "grid";
                }))
                return false;
            expectedRows = screen_rows(*fresh_album_screen) + screen_rows(*fresh_artist_screen);
            shownRows = screen_rows(*albums) + screen_rows(*artists);
            const bool shown_same = expectedRows == shownRows;
            // The artists screen watches the play queue, whose first build reads the preferences.
            if (fresh->exists(playback::queueProvider))
                spin_until([&] { return playback::loaded_playback_prefs(*fresh).has_value(); });
            return shown_same;
        }, std::chrono::seconds(30));
        EXPECT_TRUE(same);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shownRows.toStdString(), expectedRows.toStdString());
    }
    // The play and the added tracks reached the screens as changes alone.
    EXPECT_GE(counting->changesAlone, 2);
    if (kept->exists(playback::queueProvider))
        spin_until([&] { return playback::loaded_playback_prefs(*kept).has_value(); });
}

TEST_F(Groups, PlayingAGroupQueuesItWholeWithTheAskedShuffleMode) {
    auto& queue = container->notifier(playback::queueProvider);
    ASSERT_FALSE(settle(queue.toggleShuffle()).error);
    ASSERT_TRUE(container->read(playback::queueProvider).shuffle);

    // A group without tracks queues nothing and leaves the shuffle mode.
    ASSERT_FALSE(settle(playGroup(*container, GroupKey{GroupKind::album, "No Such Album"})).error);
    EXPECT_TRUE(container->read(playback::queueProvider).entries.empty());
    EXPECT_TRUE(container->read(playback::queueProvider).shuffle);

    // In order from the second track: shuffle goes off first; the start past the end is clamped.
    struct Case {
        int start;
        QString current;
    } cases[] = {{1, "Five"}, {9, "Seven"}};
    for (const auto& c : cases) {
        ASSERT_FALSE(settle(playGroup(*container, GroupKey{GroupKind::album, "Sparse Numbers"}, false, c.start)).error);
        const playback::QueueState& q = container->read(playback::queueProvider);
        EXPECT_FALSE(q.shuffle);
        // The queue may continue with close tracks after the group; the group leads in list order.
        QStringList order;
        for (int i : q.order) order << q.entries[static_cast<std::size_t>(i)]->title;
        EXPECT_EQ(order.mid(0, 3), (QStringList{"Two", "Five", "Seven"}));
        ASSERT_TRUE(q.current());
        EXPECT_EQ(q.current()->title, c.current);
    }
    // Shuffled play turns the mode on and still queues the whole group.
    ASSERT_FALSE(settle(playGroup(*container, GroupKey{GroupKind::artist, "nadia vey"}, true)).error);
    EXPECT_TRUE(container->read(playback::queueProvider).shuffle);
    EXPECT_GE(container->read(playback::queueProvider).entries.size(), 3u);
}

}  // namespace
}  // namespace kestova::library::testing
