// The cinema data and view models against the real core, over the fixture library's videos
// (three films of 40 minutes, two series, three personal videos), with plays written through the
// real playback-state store as the playback memory writes them.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <filesystem>

#include "kestova/cinema/cinema_models.hpp"
#include "kestova/core_client/qml_values.hpp"
#include "kestova/cinema/series_audio.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "library_support.hpp"

using namespace kestova;
using namespace kestova::cinema;
using kestova::library::testing::fixture;
using kestova::library::testing::RealLibrary;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;
namespace fs = std::filesystem;

namespace {

// Each test gets a container whose catalogue is already scanned and probed. The helpers write
// plays and read state through that container's providers, so a test that replaces the container
// sees only what the stores kept.
class CinemaCore : public RealLibrary {
protected:
    void SetUp() override {
        // The prober gives the films their lengths: the build's tools, where the app has them.
        const fs::path tools = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "tools";
        // TearDown leaves the link in place, so it is made only when absent; making it a second
        // time would throw.
        if (!fs::exists(tools)) fs::create_directory_symlink(KV_TOOLS_DIR, tools);
        RealLibrary::SetUp();
        // The tests compare English texts, so the language must not depend on the machine.
        // TearDown clears the choice again.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        // The series folder is copied, so that an episode can go missing.
        const fs::path copy = fs::path(dir.path().toStdString()) / "Series";
        fs::copy(fixture().series, copy, fs::copy_options::recursive);
        series = QString::fromStdString(copy.string());
        // scanAll reads its providers from the container, and scans the copied folder, so both
        // must be set before it runs.
        container = makeContainer();
        scanAll();
    }
    void TearDown() override { l10n::L10nQml::instance()->setPreferredLanguage(QString()); }

    // Puts a null media engine in place of the real one, so queueing a film plays nothing. Tests
    // call it again to stand in for a restart of the app.
    std::unique_ptr<state::Container> makeContainer() {
        return RealLibrary::makeContainer(
            {state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>())});
    }

    // ASSERT leaves only this function, not SetUp, but googletest does not run the test body after
    // a fatal failure in SetUp.
    void scanAll() {
        auto start = settle(container->read(library::indexerApiProvider)->start());
        ASSERT_FALSE(start.error) << start.error_text<std::exception>();
        auto scan = settle(container->read(library::indexerApiProvider)
                               ->scan({QString::fromStdString(fixture().videos.string()),
                                       QString::fromStdString(fixture().films.string()), series}));
        ASSERT_FALSE(scan.error) << scan.error_text<std::exception>();
        // Probing gives the films their 40 minutes; until then they count as personal videos.
        ASSERT_TRUE(spin_until([&] { return catalogue().films.size() == 3 && catalogue().series.size() == 2; },
                               std::chrono::seconds(240)));
    }

    // Invalidates first, so that each call reads the library anew; scanAll relies on this when it
    // polls until probing is done. A failed or late load gives an empty library, which the
    // callers' size checks catch.
    api::CinemaLibrary catalogue() {
        container->invalidate(cinemaLibraryProvider);
        spin_until([&] { return !container->read(cinemaLibraryProvider).isLoading(); });
        const auto* v = container->read(cinemaLibraryProvider).value();
        return v ? *v : api::CinemaLibrary{};
    }

    // The result is optional twice: the outer one is empty when the call failed, the inner one
    // when no such series exists. Both are reported and give an empty detail.
    api::SeriesDetail blueCoast() {
        auto d = settle(container->read(cinemaApiProvider)->series(QStringLiteral("blue coast")));
        EXPECT_TRUE(d.value && *d.value);
        return d.value && *d.value ? **d.value : api::SeriesDetail{};
    }

    // Plays as the playback memory keeps them: the history (newest first) and resume positions.
    void played(std::vector<playback::PlayEntry> history, std::map<int64_t, int64_t> positions) {
        playback::PlaybackBatch batch{{QStringLiteral("kv:playHistory:v1"), playback::encodeHistory(history)}};
        // The history is one value under one key, while each resume position has a key of its own.
        // They go out in a single batch.
        for (auto [id, s] : positions) batch.push_back({playback::positionKey(id), QString::number(s)});
        auto w = settle(container->read(playback::playbackStoreProvider)->write(batch));
        ASSERT_FALSE(w.error) << w.error_text<std::exception>();
        // The batch went straight to the store, so a play state read earlier would not show it
        // without this.
        container->invalidate(playStateProvider);
    }
    // Position and duration are in seconds: 600 of 2700 is 10:00 of 45:00. minutesAgo sets only
    // the time of the play; the caller must still pass the entries newest first.
    static playback::PlayEntry entry(const api::CinemaItem& c, int64_t position, double duration, int minutesAgo) {
        playback::PlayEntry e;
        e.id = c.item.id;
        e.title = QString::fromStdString(c.item.title);
        e.kind = QStringLiteral("video");
        e.at = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
        e.position = position;
        e.duration = duration;
        return e;
    }

    // Waits for the seen marks as well as the watch state, then once more for the watch state in
    // case it went back to loading meanwhile. Gives an empty state if no value came.
    WatchState watchState() {
        spin_until([&] {
            const auto& v = container->read(watchStateProvider);
            return !v.isLoading() && container->read(seenMarksProvider).loaded;
        });
        spin_until([&] { return !container->read(watchStateProvider).isLoading(); });
        const auto* v = container->read(watchStateProvider).value();
        return v ? *v : WatchState{};
    }

    template <class M>
    std::unique_ptr<M> model(std::function<void(M&)> setup = {}) {
        auto m = std::make_unique<M>();
        m->setContainer(container.get());
        m->setWidth(1280);
        // Properties such as the series name are set before componentComplete, in the order QML
        // uses when it creates an object.
        if (setup) setup(*m);
        m->componentComplete();
        return m;
    }

    QString series;
};

// The reference points into the list passed in, so that list must outlive it; a temporary would
// leave it dangling. Without a match it throws, and the test fails with the missing title.
const api::CinemaItem& by_title(const std::vector<api::CinemaItem>& l, const std::string& part) {
    for (const auto& c : l)
        if (c.item.title.find(part) != std::string::npos) return c;
    throw std::runtime_error("no item " + part);
}

// Headers appear by their title and other rows by their type, so a page's whole layout compares as
// one list of strings.
QStringList row_types(const QVariantList& rows) {
    QStringList out;
    for (const auto& r : rows) {
        const QVariantMap m = r.toMap();
        out << (m["type"] == "header" ? m["title"].toString() : m["type"].toString());
    }
    return out;
}

}  // namespace

// Follows one set of plays from the store to the watch state, the resume list, the cinema page and
// the series page, then marks a season and checks that the marks outlive the container.
TEST_F(CinemaCore, ResumeRowNextEpisodeAndSeasonMarks) {
    const api::CinemaLibrary lib = catalogue();
    ASSERT_EQ(lib.personal.size(), 3u);
    const api::SeriesDetail blue = blueCoast();
    ASSERT_EQ(blue.episodes.size(), 4u);
    EXPECT_NE(blue.plot.value_or("").find("lighthouse & a café"), std::string::npos) << "the tvshow.nfo plot";
    const api::CinemaItem& moons = by_title(lib.films, "Paper Moons");
    const api::CinemaItem& clip = by_title(lib.personal, "Holiday");
    // Newest first: episode 2 stopped at 10:00 of 45:00, a film at 16:40, a personal clip, episode 1 to its end.
    played({entry(blue.episodes[1], 600, 2700, 1), entry(moons, 1000, 2410, 2), entry(clip, 2, 300, 3),
            entry(blue.episodes[0], 2700, 2700, 4)},
           {{blue.episodes[1].item.id, 600}, {moons.item.id, 1000}, {clip.item.id, 2}});

    const WatchState s = watchState();
    // Episode 1 was played to 2700 of 2700 s, which counts as seen though nothing was marked. It
    // was also given no resume position.
    EXPECT_TRUE(s.isSeen(blue.episodes[0].item.id));
    EXPECT_EQ(s.resumeOf(moons.item.id), std::chrono::seconds(1000));

    ASSERT_TRUE(spin_until([&] {
        const auto* v = container->read(cinemaResumeProvider).value();
        // Four plays, but three to resume: the finished episode 1 drops out.
        return v && v->size() == 3;
    }));
    const auto resume = *container->read(cinemaResumeProvider).value();
    EXPECT_EQ(resume[0].item.id, blue.episodes[1].item.id) << "the most recent play first";
    EXPECT_EQ(resume[2].item.id, clip.item.id);

    auto cinema = model<CinemaModel>();
    ASSERT_TRUE(spin_until([&] { return row_types(cinema->rows()).contains("resume"); }));
    // The provider's list keeps the clip, as resume[2] showed; leaving it out is the cinema page's
    // own doing, so the tiles are checked separately.
    QVariantList resumeTiles;
    for (const auto& r : cinema->rows())
        if (r.toMap()["type"] == "resume") resumeTiles = r.toMap()["tiles"].toList();
    ASSERT_EQ(resumeTiles.size(), 2) << "the personal clip is not continued here";
    EXPECT_EQ(resumeTiles[0].toMap()["title"], "Blue Coast · S1 E2");
    EXPECT_EQ(resumeTiles[1].toMap()["subtitle"], "Film · resume at 16:40");
    // The play has 2410 - 1000 = 1410 s left, which is 23.5 minutes, and the label shows the whole
    // minutes. The 16:40 above is the same 1000 s.
    EXPECT_EQ(resumeTiles[1].toMap()["badge"], "23 min");

    auto page = model<SeriesModel>([](SeriesModel& m) { m.setName(QStringLiteral("Blue Coast")); });
    ASSERT_TRUE(spin_until([&] { return page->phase() == "content"; }));
    EXPECT_EQ(page->header()["playLabel"], "Resume S1 · E2 at 10:00");
    EXPECT_TRUE(page->header()["fromStart"].toBool());
    EXPECT_EQ(page->seasons().size(), 2);
    // Counts the season shown, not the series: three of its four episodes belong to season 1.
    EXPECT_EQ(page->caption(), "1 watched of 3 · ");
    EXPECT_EQ(page->markLabel(), "Mark season as watched");
    EXPECT_EQ(page->episodes()[1].toMap()["status"], "Resume at 10:00") << "the 5 s file is shorter than the position";
    EXPECT_TRUE(page->episodes()[1].toMap()["next"].toBool());

    page->markSeason();
    // The marks are set asynchronously, so the checks that follow must wait for the caption to
    // change.
    ASSERT_TRUE(spin_until([&] { return page->caption() == "3 watched of 3 · "; }));
    EXPECT_EQ(page->markLabel(), "Mark season as not watched");
    EXPECT_EQ(page->episodes()[1].toMap()["status"], "Watched") << "a seen mark after the play wins";
    // The episode after the last one played is offered next.
    EXPECT_EQ(page->header()["playLabel"], "Play S1 · E3");
    // The caption expected is still that of season 1, so the argument is the season's number. The
    // place 1 in the list would be the other season, with the one remaining episode.
    page->chooseSeason(1);
    EXPECT_EQ(page->caption(), "3 watched of 3 · ");

    // The marks are stored in their order and read back by a new container.
    auto stored = settle(container->read(playback::settingsStoreProvider)->read(QStringLiteral("videoSeenMarks")));
    ASSERT_TRUE(stored.value && stored.value->isArray());
    EXPECT_EQ(stored.value->toArray().size(), 3);
    container = makeContainer();
    // Asking for the notifier brings the marks to life in the new container; loaded turns true
    // once the stored ones have been read.
    container->notifier(seenMarksProvider);
    ASSERT_TRUE(spin_until([&] { return container->read(seenMarksProvider).loaded; }));
    EXPECT_EQ(container->read(seenMarksProvider).marks.front().id, blue.episodes[0].item.id);
}

TEST_F(CinemaCore, AMarkBeforeTheStoredMarksLoadedKeepsThem) {
    // Writes two marks directly in their stored form, each an array that starts with the id and
    // the seen flag.
    auto w = settle(container->read(playback::settingsStoreProvider)
                        ->write(QStringLiteral("videoSeenMarks"), QJsonArray{QJsonArray{101, true, 5}, QJsonArray{102, true, 6}}));
    ASSERT_FALSE(w.error);
    // The marks must not be in memory yet, and a new container has read nothing, while the store
    // still holds 101 and 102.
    container = makeContainer();
    // The first use is the mark itself: it waits for the stored marks instead of replacing them.
    auto marked = settle(container->notifier(seenMarksProvider).mark({103}, true));
    ASSERT_FALSE(marked.error);
    const auto& marks = container->read(seenMarksProvider).marks;
    // Two stored and one new make three, with the new one last. The store is checked too, since a
    // mark written over the old ones would leave a single entry there.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].id, 101);
    EXPECT_EQ(marks[2].id, 103);
    auto stored = settle(container->read(playback::settingsStoreProvider)->read(QStringLiteral("videoSeenMarks")));
    ASSERT_TRUE(stored.value);
    EXPECT_EQ(stored.value->toArray().size(), 3);
}

// Checks the page's row layout under each filter, then the order of the film cards, and last that
// a tap hands this same order to the queue.
TEST_F(CinemaCore, FiltersSortsAndThePlayingQueue) {
    auto cinema = model<CinemaModel>();
    ASSERT_TRUE(spin_until([&] { return cinema->phase() == "content"; }));
    EXPECT_EQ(cinema->countLine(), "3 films · 2 series");
    EXPECT_EQ(row_types(cinema->rows()), (QStringList{"Series", "grid", "Films", "grid", "end"}));
    cinema->setFilter("films");
    EXPECT_EQ(row_types(cinema->rows()), (QStringList{"Films", "grid", "end"}));
    cinema->setFilter("series");
    EXPECT_EQ(row_types(cinema->rows()), (QStringList{"Series", "grid", "end"}));
    // The lambda below takes the films from row 3, which is their grid only while both sections
    // are shown: Series, grid, Films, grid.
    cinema->setFilter("all");
    auto films = [&] {
        QStringList out;
        const QVariantList rows = cinema->rows();
        for (const auto& tile : rows[3].toMap()["tiles"].toList()) out << tile.toMap()["title"].toString();
        return out;
    };
    EXPECT_TRUE(films().front().startsWith("Night Harbour")) << films().join(", ").toStdString();
    // The Matroska film's own tags (title, 1998), which TagLib cannot read, name and date its card.
    const QVariantMap harbour = cinema->rows()[3].toMap()["tiles"].toList().front().toMap();
    EXPECT_EQ(harbour["title"].toString().toStdString(), "Night Harbour");
    EXPECT_EQ(harbour["subtitle"].toString().toStdString(), "1998 · 40 min");
    // Sorting by another key first makes the return to title a real change, so the check below
    // does not merely see the order the page opened with.
    cinema->setSort("added");
    cinema->setSort("title");
    EXPECT_TRUE(films().front().startsWith("Night Harbour"));

    // A tap on the second film queues the films in the order shown, from that one.
    cinema->activate("film", 1);
    ASSERT_TRUE(spin_until([&] { return container->read(playback::queueProvider).current() != nullptr; }));
    const playback::QueueState& q = container->read(playback::queueProvider);
    EXPECT_EQ(q.entries.size(), 3u);
    EXPECT_EQ(q.current()->title, films()[1]);
    EXPECT_TRUE(q.current()->isVideo);
    // An episode's album holds the name its series audio is remembered under; a film has none.
    EXPECT_FALSE(q.current()->album);
}

// The core's series lists present files only; its single-item answer keeps a missing file with its
// flag. The series is given here with the missing episode back in its place, as a listing that
// keeps missing files would give it.
class SeriesWithMissing final : public CinemaApi {
public:
    SeriesWithMissing(std::shared_ptr<CinemaApi> real, int64_t missing) : real_(std::move(real)), missing_(missing) {}
    QCoro::Task<api::CinemaLibrary> library() override { co_return co_await real_->library(); }
    // Both answers are fetched before the list is touched. If the series or the item is not found,
    // the real answer goes back unchanged.
    QCoro::Task<std::optional<api::SeriesDetail>> series(QString name) override {
        std::optional<api::SeriesDetail> d = co_await real_->series(name);
        std::optional<api::CinemaItem> gone = co_await real_->item(missing_);
        if (d && gone) {
            // Removing the episode first keeps it from appearing twice when the real listing still
            // has it.
            std::erase_if(d->episodes, [&](const api::CinemaItem& e) { return e.item.id == missing_; });
            // Place 2 is where the third episode belongs; the list must hold at least two others
            // for this to be a valid position.
            d->episodes.insert(d->episodes.begin() + 2, *gone);
        }
        co_return d;
    }
    QCoro::Task<std::optional<api::CinemaItem>> item(int64_t id) override { co_return co_await real_->item(id); }

private:
    std::shared_ptr<CinemaApi> real_;
    int64_t missing_;
};

// Deletes a file, lets the core notice, then shows the series page a listing that keeps the gone
// episode, and checks that the row neither plays nor offers more than marking.
TEST_F(CinemaCore, AMissingEpisodeIsInertAndItsMenuOnlyMarks) {
    const fs::path gone = fs::path(series.toStdString()) / "Blue Coast (2019)" / "Season 1" / "Blue.Coast.S01E03.mkv";
    // The id has to be read while the file is still there, because the series list drops the
    // episode later.
    const int64_t id = blueCoast().episodes[2].item.id;
    fs::remove(gone);
    // Deleting the file alone tells the core nothing; this check finds it gone and sets the
    // missing flag that item() returns below.
    auto present = settle(api().healthCheck(id));
    ASSERT_TRUE(present.value) << present.error_text<std::exception>();
    EXPECT_FALSE(*present.value);
    auto one = settle(container->read(cinemaApiProvider)->item(id));
    ASSERT_TRUE(one.value && *one.value && (*one.value)->item.missing) << "the health check marked it";
    auto real = std::make_shared<std::shared_ptr<CinemaApi>>();
    // The page takes its data from the container, so the wrapped API must be in place before the
    // model is made. This calls the base version directly, so the null engine has to be given
    // again.
    container = RealLibrary::makeContainer(
        {state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()),
         state::overrideWith(cinemaApiProvider, state::Provider<std::shared_ptr<CinemaApi>>([real, id](state::Ref ref) {
             *real = std::make_shared<CorvaCinemaApi>(ref.container());
             return std::shared_ptr<CinemaApi>(std::make_shared<SeriesWithMissing>(*real, id));
         }))});
    auto page = model<SeriesModel>([](SeriesModel& m) { m.setName(QStringLiteral("Blue Coast")); });
    ASSERT_TRUE(spin_until([&] { return page->phase() == "content"; }));
    const QVariantMap row = page->episodes()[2].toMap();
    EXPECT_TRUE(row["missing"].toBool());
    EXPECT_EQ(row["status"], "File not found");
    page->playEpisode(2);
    // Lets work queued by playEpisode run first; otherwise the empty queue below might only mean
    // that nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(container->read(playback::queueProvider).current(), nullptr) << "a missing row does not play";

    VideoMenuModel menu;
    menu.setContainer(container.get());
    const QVariantMap item = page->menuItem(2);
    const QVariantList entries = menu.entries(item["cinema"].toMap(), false);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap()["label"], "Mark as watched");
    // Here 1 chooses the marking; the tag editing test passes 2 for the editor. The row stays
    // missing, yet its seen flag must change.
    menu.choose(1, item["cinema"].toMap(), false);
    ASSERT_TRUE(spin_until([&] { return page->episodes()[2].toMap()["seen"].toBool(); }));
}

TEST_F(CinemaCore, TagEditingOffersTheResumeFrameAndReloadsTheCatalogue) {
    const api::SeriesDetail blue = blueCoast();
    played({entry(blue.episodes[1], 310, 2700, 1)}, {{blue.episodes[1].item.id, 310}});
    VideoMenuModel menu;
    menu.setContainer(container.get());
    // The spy must be connected before the first choose, or the signal could be missed. Its
    // argument 0 is the item and argument 1 the offered position in seconds.
    QSignalSpy asked(&menu, &VideoMenuModel::editTagsRequested);
    menu.choose(2, ui::to_qml(blue.episodes[1]).toMap(), false);
    ASSERT_TRUE(spin_until([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked.at(0).at(1).toDouble(), 310.0) << "the saved resume point (5:10)";
    EXPECT_EQ(asked.at(0).at(0).toMap()["id"].toLongLong(), blue.episodes[1].item.id);

    // An unplayed episode offers a tenth of its length.
    menu.choose(2, ui::to_qml(blue.episodes[2]).toMap(), false);
    ASSERT_TRUE(spin_until([&] { return asked.count() == 2; }));
    EXPECT_NEAR(asked.at(1).at(1).toDouble(), *blue.episodes[2].item.duration / 10, 0.001);

    // A saved edit reloads the catalogue and the series records; a closed editor changes nothing.
    (void)container->read(cinemaLibraryProvider);
    spin_until([&] { return !container->read(cinemaLibraryProvider).isLoading(); });
    // An empty value stands for an editor closed without saving. Both checks come straight after
    // their call, with no events run between, so a finished reload cannot hide the change.
    menu.tagsEdited(QVariant());
    EXPECT_FALSE(container->read(cinemaLibraryProvider).isLoading());
    menu.tagsEdited(asked.at(0).at(0));
    EXPECT_TRUE(container->read(cinemaLibraryProvider).isLoading());
}

TEST_F(CinemaCore, SeriesAudioIsRememberedPerSeriesByItsLanguage) {
    auto store = container->read(playback::playbackStoreProvider);
    playback::QueueEntry episode;
    episode.isVideo = true;
    episode.album = QStringLiteral("Harbour Lights");
    // Only the id and the language are set; the language is what gets remembered, not the id.
    engine::TrackInfo french{QStringLiteral("2"), std::nullopt, QStringLiteral("fre"), std::nullopt};
    ASSERT_FALSE(settle(rememberSeriesAudio(store, episode, french)).error);
    playback::QueueEntry film;
    film.isVideo = true;
    // A film has no album to file the choice under. The call must still end without an error, as
    // must the one for a track without a language.
    ASSERT_FALSE(settle(rememberSeriesAudio(store, film, french)).error);
    episode.album = QStringLiteral("harbour lights");
    engine::TrackInfo unnamed{QStringLiteral("1"), std::nullopt, std::nullopt, std::nullopt};
    ASSERT_FALSE(settle(rememberSeriesAudio(store, episode, unnamed)).error);
    // The read gives an optional inside an optional; value_or flattens them, so a failed read and
    // an absent key both come out as nullopt.
    auto read = [&](const QString& s) { return settle(store->read(seriesAudioKey(s))).value.value_or(std::nullopt); };
    EXPECT_EQ(read("Harbour Lights"), QString("fre"));
    EXPECT_FALSE(read("harbour lights")) << "names differing in case keep their own memory; no language, nothing stored";
    EXPECT_FALSE(container->read(pipModeProvider));
    EXPECT_FALSE(container->read(screenControlProvider));
}
