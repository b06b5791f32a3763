// The search page's data and model against the real core.
#include "kestova/library/search_data.hpp"
#include "kestova/library/search_model.hpp"
#include "library_support.hpp"

// Takes the search model from typed text to sections, chips and best hit over a real core, and
// then through its online side, where the test itself supplies readiness and count. The model gets
// its container first, then componentComplete, and only then a query. Answers arrive through the
// event loop, so results are read once the phase has left "loading". GoogleTest finds the printer
// below by argument lookup, so it sits in the global namespace beside QString and makes failed
// comparisons show readable text.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library::testing {
namespace {

using SearchCore = RealLibrary;

TEST_F(SearchCore, CafeFindsCafeInTheThreeSections) {
    const fs::path root = fs::path(dir.path().toStdString());
    // Copies a fixture file to its place and registers it under the given title, with the size of
    // the copy. Gives the new id, or 0 after recording a failure.
    auto add = [&](const fs::path& source, const fs::path& to, const std::string& title, bool video) {
        fs::create_directories(to.parent_path());
        fs::copy_file(source, to, fs::copy_options::overwrite_existing);
        auto id = settle(api().libraryAddFile(db, to.string(), title, video, fs::file_size(to)));
        EXPECT_TRUE(id.value) << id.error_text<std::exception>();
        return id.value.value_or(0);
    };
    const fs::path focus = root / "books";
    const api::Texts focusFolders{focus.string()};
    // Set before any file is added. "Café Stories" is audio like the songs, and only its place
    // under this folder puts it in the focus section.
    ASSERT_TRUE(settle(api().indexerSetFocusFolders(focusFolders)).value);
    const fs::path audio = fixture().tracks.front().path;
    const int64_t song = add(audio, root / "music" / ("Café" + audio.extension().string()), "Café", false);
    add(audio, root / "music" / ("Le Café" + audio.extension().string()), "Le Café", false);
    add(fixture().videoFiles.front(), root / "films" / "Café Society.mkv", "Café Society", true);
    add(audio, focus / ("Café Stories" + audio.extension().string()), "Café Stories", false);
    add(audio, root / "music" / ("Tea" + audio.extension().string()), "Tea", false);

    SearchModel model;
    model.setContainer(container.get());
    model.componentComplete();
    EXPECT_EQ(model.phase(), "prompt");
    // The blanks are trimmed and the missing accent does not matter: "cafe" finds "Café", while
    // the header repeats the query as typed, without the accent.
    model.setQuery("  cafe ");
    ASSERT_TRUE(spin_until([&] { return model.phase() != "loading"; }));
    ASSERT_EQ(model.phase(), "results") << model.error().toStdString();
    const SearchData& d = *model.data();
    ASSERT_EQ(d.music.size(), 2u);
    EXPECT_EQ(d.music[0].item.title, "Café") << "the exact title first";
    ASSERT_EQ(d.cinema.size(), 1u);
    ASSERT_EQ(d.focus.size(), 1u);
    EXPECT_EQ(d.focus[0].item.title, "Café Stories");
    ASSERT_TRUE(d.best());
    EXPECT_EQ(d.best()->item.id, song);
    EXPECT_EQ(model.header(), "“cafe”");
    // Two in music, one in cinema and one in focus make 4; "Tea" does not match.
    EXPECT_EQ(model.countLine(), "4 results in the local library");

    QStringList keys;
    for (const QVariant& s : model.sections()) keys << s.toMap()["key"].toString();
    EXPECT_EQ(keys, (QStringList{"music", "focus", "cinema"}));
    QStringList chips;
    for (const QVariant& c : model.chips()) chips << c.toMap()["key"].toString() + "=" + c.toMap()["count"].toString();
    // Chips and sections have different orders: cinema comes before focus here, but after it among
    // the sections.
    EXPECT_EQ(chips, (QStringList{"all=4", "music=2", "cinema=1", "focus=1"}));

    // A filter shows its sections only; a new query returns to all.
    model.setFilter("cinema");
    ASSERT_EQ(model.sections().size(), 1);
    EXPECT_TRUE(model.best().isEmpty());
    model.setQuery("tea");
    // Checked before the search has answered: the filter goes back as soon as the query changes.
    EXPECT_EQ(model.filter(), "all");
    ASSERT_TRUE(spin_until([&] { return model.phase() == "results"; }));
    EXPECT_EQ(model.data()->music.size(), 1u);

    model.setQuery("zzqx");
    ASSERT_TRUE(spin_until([&] { return model.phase() != "loading"; }));
    EXPECT_EQ(model.phase(), "none");
}

// While online search is ready, a query without library hits still shows the results view with
// the all chip at 0 and the online chip, whose count is "…" until the section knows it. The
// online query follows the route's query only once it stood still; a new query withdraws it
// and returns the filter to all.
TEST_F(SearchCore, OnlineReadyShowsTheOnlineChipAndTheSettledQuery) {
    SearchModel model;
    model.setContainer(container.get());
    model.componentComplete();
    model.setQuery("zzqx");
    ASSERT_TRUE(spin_until([&] { return model.phase() != "loading"; }));
    EXPECT_EQ(model.phase(), "none");
    EXPECT_EQ(model.onlineQuery(), "");
    model.setFilter("online");
    EXPECT_EQ(model.filter(), "all") << "no online filter while online search is not ready";

    model.setOnlineReady(true);
    // Readiness alone moves the phase from "none" to "results", with no new search in between.
    EXPECT_EQ(model.phase(), "results");
    auto chips = [&] {
        QStringList out;
        for (const QVariant& c : model.chips()) out << c.toMap()["key"].toString() + "=" + c.toMap()["count"].toString();
        return out;
    };
    EXPECT_EQ(chips(), (QStringList{"all=0", "online=…"}));
    model.setOnlineCount(12);
    // The online count stays out of the all chip, which remains at 0.
    EXPECT_EQ(chips(), (QStringList{"all=0", "online=12"}));
    ASSERT_TRUE(spin_until([&] { return model.onlineQuery() == "zzqx"; }));

    model.setFilter("online");
    EXPECT_EQ(model.filter(), "online");
    EXPECT_TRUE(model.sections().isEmpty());
    model.setQuery(" zzqy ");
    EXPECT_EQ(model.filter(), "all");
    // Read without spinning in between, so the old "zzqx" must be gone at once, not merely
    // replaced later.
    EXPECT_EQ(model.onlineQuery(), "") << "not before the new query stood still";
    ASSERT_TRUE(spin_until([&] { return model.onlineQuery() == "zzqy"; }));

    model.setOnlineReady(false);
    ASSERT_TRUE(spin_until([&] { return model.phase() != "loading"; }));
    EXPECT_EQ(model.phase(), "none");
    // The online chip goes together with readiness, even though a count of 12 had been set.
    EXPECT_EQ(chips(), QStringList{"all=0"});
}

}  // namespace
}  // namespace kestova::library::testing
