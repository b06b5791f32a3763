// The library operations and the tracks list against the real core.
#include <QtCore/QJsonValue>
#include <QtTest/QSignalSpy>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/library/screen_models.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/library/track_queue.hpp"
#include "library_support.hpp"

namespace kestova::library::testing {
namespace {

using LibraryData = RealLibrary;

TEST_F(LibraryData, OperationsAnswerNothingForUnknownRowsAndBoundTheLimit) {
    const auto ids = addRows(3);
    auto libraryApi = container->read(libraryApiProvider);
    EXPECT_EQ(*settle(libraryApi->item(987654)).value, std::nullopt);
    EXPECT_EQ(*settle(libraryApi->itemByPath("/nowhere/x.mp3")).value, std::nullopt);
    auto byPath = settle(libraryApi->item(ids[1]));
    ASSERT_TRUE(byPath.value && *byPath.value);
    EXPECT_EQ((*byPath.value)->title, "Track 001");

    ui::TracksQuery q;
    q.limit = 3000;
    q.recent = true;  // "added", newest first, whatever the sort says
    auto page = settle(libraryApi->tracks(q));
    ASSERT_TRUE(page.value) << page.error_text<std::exception>();
    EXPECT_EQ(page.value->total, 3u);
    ASSERT_EQ(page.value->items.size(), 3u);
    EXPECT_EQ(page.value->items.front().id, ids.back());

    // The future provider answers through the container: read its value once settled.
    auto count = [&] {
        spin_until([&] { return !container->read(favoritesCountProvider).isLoading(); });
        return *container->read(favoritesCountProvider).value();
    };
    EXPECT_EQ(count(), 0);
    ASSERT_FALSE(settle(libraryApi->setFavorite(ids[0], true)).error);
    container->invalidate(favoritesCountProvider);
    EXPECT_EQ(count(), 1);

    // A file that cannot be read fails before the core.
    auto missing = settle(libraryApi->addFile("/nowhere/gone.mp3", false));
    EXPECT_NE(missing.error_text<std::filesystem::filesystem_error>().find("gone.mp3"), std::string::npos);
}

struct ModelHarness {
    explicit ModelHarness(state::Container& c, bool favorites = false) {
        model.setContainer(&c);
        model.setFavoritesOnly(favorites);
        model.setToastSink([this](QString t) { toasts << t; });
        model.reload();
    }
    bool settled() {
        return spin_until([&] { return !model.loading(); }) && spin_until([&] { return !model.loading(); });
    }
    // What a view does when it shows a row.
    void show(int row) {
        model.data(model.index(row), TracksModel::TitleRole);
        spin_until([] { return false; }, std::chrono::milliseconds(20));
        settled();
    }
    TracksModel model;
    QStringList toasts;
};

TEST_F(LibraryData, PagesLoadOnDemandPastTwoHundredRows) {
    addRows(450);
    ModelHarness h(*container);
    // Views bind to the count text: its change is signalled when the first page brings the total.
    QSignalSpy texts(&h.model, &TracksModel::textsChanged);
    ASSERT_TRUE(h.settled());
    EXPECT_GE(texts.count(), 1);
    EXPECT_EQ(h.model.total(), 450);
    EXPECT_EQ(h.model.rowCount(), 450);
    EXPECT_EQ(h.model.loadedCount(), 200);
    EXPECT_EQ(h.model.countText(), "450 tracks");
    EXPECT_EQ(h.model.pageRequests(), 1);
    h.show(160);  // within 40 rows of the first page's end: the next page
    EXPECT_EQ(h.model.loadedCount(), 400);
    h.show(360);
    EXPECT_EQ(h.model.loadedCount(), 450);
    const int requests = h.model.pageRequests();
    h.show(449);
    h.show(10);
    EXPECT_EQ(h.model.pageRequests(), requests);  // everything is loaded: no further request
    EXPECT_EQ(h.model.data(h.model.index(0), TracksModel::TitleRole).toString(), "Track 000");
    // A row far down that is not loaded answers loaded=false until its page arrives.
    ModelHarness fresh(*container);
    ASSERT_TRUE(fresh.settled());
    EXPECT_FALSE(fresh.model.data(fresh.model.index(420), TracksModel::LoadedRole).toBool());
    fresh.settled();
    spin_until([&] { return fresh.model.data(fresh.model.index(420), TracksModel::LoadedRole).toBool(); });
    EXPECT_EQ(fresh.model.data(fresh.model.index(420), TracksModel::TitleRole).toString(), "Track 420");
    EXPECT_EQ(fresh.model.loadedCount(), 250);  // pages 0 and 2, not the one between
}

TEST_F(LibraryData, TheListFollowsTheLibrarysChangesAndKeepsTheSelection) {
    // The launch scan writes into a library the list has already shown empty.
    ModelHarness h(*container);
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.model.total(), 0);
    addRows(6, "Track");
    refreshLibrary(*container);
    ASSERT_TRUE(spin_until([&] { return h.model.total() == 6; }));
    EXPECT_EQ(h.model.countText(), "6 tracks");

    // Rows already held: the change reaches them in place, the chosen rows stay chosen.
    h.model.pointerDown(2, false, false);
    h.model.click(2);
    const int gen = h.model.generation();
    addRows(2, "Alpha");  // sorted before the held rows
    refreshLibrary(*container);
    EXPECT_GT(h.model.generation(), gen);
    h.show(0);
    ASSERT_TRUE(spin_until([&] { return h.model.total() == 8; }));
    h.show(0);
    EXPECT_EQ(h.model.data(h.model.index(0), TracksModel::TitleRole).toString(), "Alpha 000");
    EXPECT_EQ(h.model.data(h.model.index(7), TracksModel::TitleRole).toString(), "Track 005");
    EXPECT_EQ(h.model.chosenCount(), 1);
}

TEST_F(LibraryData, FilterSortAndChipsReloadFromTheFirstPage) {
    addRows(30, "Alpha");
    addRows(5, "Beta");
    ModelHarness h(*container);
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.model.total(), 35);
    const int before = h.model.pageRequests();
    h.model.setFilter("B");
    h.model.setFilter("Be");
    h.model.setFilter("  Beta  ");
    spin_until([&] { return h.model.query() == "Beta"; });
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.model.pageRequests(), before + 1);  // one request, for the last text
    EXPECT_EQ(h.model.total(), 5);

    h.model.setSort("title");  // already the sort: flips
    ASSERT_TRUE(h.settled());
    EXPECT_TRUE(h.model.reverse());
    EXPECT_EQ(h.model.data(h.model.index(0), TracksModel::TitleRole).toString(), "Beta 004");
    h.model.setSort("duration");
    EXPECT_FALSE(h.model.reverse());
    EXPECT_FALSE(h.model.ascending());  // duration starts longest first

    h.model.tapChip("neverPlayed");
    EXPECT_EQ(h.model.quick(), "neverPlayed");
    h.model.tapChip("neverPlayed");
    EXPECT_EQ(h.model.quick(), "");
    const int gen = h.model.generation();
    h.model.tapChip("all");  // tracks route without a quick filter: no action
    EXPECT_EQ(h.model.generation(), gen);
    // A chip change while a page loads ends with the first page of the new settings.
    h.model.tapChip("hiRes");
    h.model.tapChip("hiRes");
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.model.total(), 5);
}

TEST_F(LibraryData, SelectionKeysAndActionsOnRealRows) {
    addRows(12);
    ModelHarness h(*container);
    ASSERT_TRUE(h.settled());
    EXPECT_FALSE(h.model.key(Qt::Key_Escape, 0));  // nothing chosen: the app's shortcuts get it
    EXPECT_TRUE(h.model.key(Qt::Key_Up, 0));       // no cursor: row 0
    EXPECT_EQ(h.model.cursor(), 0);
    h.model.pointerDown(3, false, false);
    h.model.click(3);
    h.model.pointerDown(7, false, true);
    h.model.click(7);
    EXPECT_EQ(h.model.chosenCount(), 5);
    EXPECT_EQ(h.model.selectedText(), "5 selected");
    // The menu inside a selection of several: no radio, tags or reveal.
    QStringList acts;
    for (const QVariant& e : h.model.openMenu(5)) acts << e.toMap().value("act").toString();
    EXPECT_EQ(acts, (QStringList{"play", "playNext", "queue", "playlist", "", "remove"}));
    // Outside it: only that row, with the single-item entries.
    acts.clear();
    for (const QVariant& e : h.model.openMenu(10)) acts << e.toMap().value("act").toString();
    EXPECT_EQ(acts, (QStringList{"play", "playNext", "queue", "playlist", "radio", "", "tags", "reveal", "", "remove"}));
    EXPECT_EQ(h.model.chosenCount(), 1);
    EXPECT_TRUE(h.model.key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(h.model.chosenCount(), 12);
    EXPECT_TRUE(h.model.key(Qt::Key_Escape, 0));
    EXPECT_EQ(h.model.chosenCount(), 0);
    EXPECT_EQ(h.model.cursor(), 10);  // kept: the cursor row is what actions apply to now

    // Enter with three chosen plays just those, in list order.
    h.model.click(2);
    h.model.pointerDown(4, false, true);
    h.model.click(4);
    EXPECT_TRUE(h.model.key(Qt::Key_Return, 0));
    spin_until([&] { return container->read(playback::queueProvider).entries.size() == 3; });
    const auto& q = container->read(playback::queueProvider);
    ASSERT_EQ(q.entries.size(), 3u);
    EXPECT_EQ(q.entries[0]->title, "Track 002");
    EXPECT_EQ(q.entries[2]->title, "Track 004");

    // Play next with one chosen: after the current entry, and the toast in its one form.
    h.model.click(8);
    h.model.enqueue(true);
    spin_until([&] { return !h.toasts.isEmpty(); });
    EXPECT_EQ(h.toasts.value(0), "The track will play next");
    const auto& after = container->read(playback::queueProvider);
    ASSERT_EQ(after.entries.size(), 4u);
    EXPECT_EQ(after.entries[static_cast<std::size_t>(after.order[1])]->title, "Track 008");
}

TEST_F(LibraryData, FavouriteFindsItsRowByIdAfterTheAwait) {
    const auto ids = addRows(20);
    ModelHarness h(*container);
    ASSERT_TRUE(h.settled());
    const int64_t first = h.model.itemAt(0)->id;
    h.model.toggleFavorite(0);
    h.model.setSort("title");  // reload in reverse order while the call is on its way
    ASSERT_TRUE(h.settled());
    spin_until([&] {
        const auto row = h.model.rowOf(first);
        return row && h.model.itemAt(*row)->favorite;
    });
    for (int row = 0; row < h.model.total(); ++row) {
        const api::LibraryItem* item = h.model.itemAt(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->favorite, item->id == first) << "row " << row;
    }
    (void)ids;
}

}  // namespace
}  // namespace kestova::library::testing

namespace kestova::library::testing {
namespace {

// Tags whose cover action finishes only when the test opens its gate; save answers the row as
// the library holds it at that moment.
class SlowCoverTags final : public TagsApi {
public:
    std::shared_ptr<Gate> coverGate = std::make_shared<Gate>();
    api::LibraryItem row;
    bool coverDone = false;
    bool savedAfterCover = false;

    QCoro::Task<api::TagSheet> get(int64_t) override {
        api::TagSheet sheet;
        sheet.hasPicture = true;
        co_return sheet;
    }
    QCoro::Task<api::LibraryItem> save(int64_t, api::TagFields, std::optional<QString>, bool) override {
        savedAfterCover = coverDone;
        api::LibraryItem copy = row;  // g++ 12 moves from a member named in co_return
        co_return copy;
    }
    QCoro::Task<api::LibraryItem> cover(int64_t, QString, std::optional<double>, std::optional<QString>) override {
        Gate::Awaiter wait{coverGate};
        co_await wait;
        row.thumbnail = "/covers/new.jpg";
        coverDone = true;
        api::LibraryItem copy = row;
        co_return copy;
    }
};

TEST_F(LibraryData, SaveWaitsForARunningCoverAction) {
    auto tags = std::make_shared<SlowCoverTags>();
    tags->row.id = 5;
    tags->row.title = "Blue Water";
    tags->row.path = "/m/Blue Water.flac";
    auto c = makeContainer({state::overrideWithValue(tagsApiProvider, std::shared_ptr<TagsApi>(tags))});
    TagEditorModel editor;
    editor.setContainer(c.get());
    editor.setItem(ui::to_qml(tags->row).toMap());
    editor.componentComplete();
    ASSERT_TRUE(spin_until([&] { return editor.loaded(); }));
    QVariant result;
    bool closed = false;
    QObject::connect(&editor, &TagEditorModel::closed, [&](const QVariant& r) {
        result = r;
        closed = true;
    });
    editor.cover("source");
    ASSERT_TRUE(editor.coverBusy());
    editor.save();
    spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(closed);  // the save waits for the cover
    tags->coverGate->open();
    ASSERT_TRUE(spin_until([&] { return closed; }));
    EXPECT_TRUE(tags->savedAfterCover);
    EXPECT_EQ(result.toMap().value("thumbnail").toString(), "/covers/new.jpg");
}

}  // namespace
}  // namespace kestova::library::testing
