// Watched folders, onboarding, the launch indexing sequence and a tag save, against the real core.
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>

#include "kestova/library/library_rules.hpp"
#include "kestova/library/tags_api.hpp"
#include "library_support.hpp"

namespace kestova::library::testing {
namespace {

using Folders = RealLibrary;

QJsonValue stored(const std::string& db, const char* key) {
    ui::CorvaSettingsStore store(ui::CorvaLib::instance(), db);
    auto v = settle(store.read(key));
    return v.value ? *v.value : QJsonValue();
}

TEST_F(Folders, QuickChangesEachWorkOnTheListThePreviousLeft) {
    auto& folders = container->notifier(libraryFoldersProvider);
    // Issued together, without waiting: none may overwrite another's folder.
    auto a = settle([&]() -> QCoro::Task<void> {
        auto t1 = folders.add("/a", FolderKind::music);
        auto t2 = folders.add("/b", FolderKind::focus);
        auto t3 = folders.add("/c", FolderKind::video);
        auto t4 = folders.setKind("/a", FolderKind::focus);
        auto t5 = folders.remove("/c");
        co_await t1;
        co_await t2;
        co_await t3;
        co_await t4;
        co_await t5;
    }());
    ASSERT_FALSE(a.error) << a.error_text<std::exception>();
    const std::vector<WatchedFolder> want{{"/a", FolderKind::focus}, {"/b", FolderKind::focus}};
    EXPECT_EQ(container->read(libraryFoldersProvider).folders, want);
    EXPECT_EQ(folders_from_json(stored(db, "libraryFolders")), want);
    // Adding a watched path again with another kind moves it to the end.
    ASSERT_FALSE(settle(folders.add("/a", FolderKind::video)).error);
    EXPECT_EQ(container->read(libraryFoldersProvider).folders,
              (std::vector<WatchedFolder>{{"/b", FolderKind::focus}, {"/a", FolderKind::video}}));
    // A new container reads what was stored.
    auto again = makeContainer();
    auto list = settle(again->notifier(libraryFoldersProvider).current());
    ASSERT_TRUE(list.value);
    EXPECT_EQ(list.value->size(), 2u);
}

TEST_F(Folders, OnboardingFlagIsTrueOnlyForTheJsonTrue) {
    ui::CorvaSettingsStore store(ui::CorvaLib::instance(), db);
    ASSERT_FALSE(settle(store.write("onboardingDone", QJsonValue("true"))).error);
    EXPECT_FALSE(*settle(container->notifier(onboardingProvider).loadedFlag()).value);
    int tours = 0;
    auto c = makeContainer({state::overrideWithValue(tourStartIfNewProvider, std::function<void()>([&] { ++tours; }))});
    ASSERT_FALSE(settle(c->notifier(onboardingProvider).finish()).error);
    EXPECT_TRUE(c->read(onboardingProvider).done);
    EXPECT_EQ(stored(db, "onboardingDone"), QJsonValue(true));
    EXPECT_EQ(tours, 1);
}

TEST_F(Folders, LaunchSequenceScansAndTheGenerationPollRefreshes) {
    // No watched folder: no core call at all (a scan would fail before any start).
    ASSERT_FALSE(settle(scanFolders(*container)).error);
    const QString music = QString::fromStdString(fixture().music.string());
    ASSERT_FALSE(settle(container->notifier(libraryFoldersProvider).add(music, FolderKind::music)).error);
    auto service = container->read(indexingProvider);
    ASSERT_TRUE(spin_until([&] { return service->polling(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(service->lastGeneration());
    // The launch scan (not awaited) adds the fixture's tracks.
    auto libraryApi = container->read(libraryApiProvider);
    ASSERT_TRUE(spin_until([&] {
        ui::TracksQuery q;
        auto p = settle(libraryApi->tracks(q));
        return p.value && p.value->total >= fixture().tracks.size();
    }, std::chrono::seconds(20)));
    spin_until([&] { return !container->read(libraryStatsProvider).isLoading(); });
    // The scan card of this library: every file counted, never above the total, and in the end
    // every file done.
    ScanCounts counts;
    ASSERT_TRUE(spin_until([&] {
        auto status = settle(api().indexerStatus(db));
        if (!status.value) return false;
        counts = scanCounts(*status.value);
        EXPECT_LE(counts.done, counts.total);
        return counts.total >= static_cast<int64_t>(fixture().tracks.size()) && counts.done == counts.total;
    }, std::chrono::seconds(60)));

    // A tick that sees a new generation invalidates the library providers; a steady one does not.
    // (The generation only grows, and the poll timer ticks too: a tick that leaves the last
    // generation as it was means that no tick saw a change.)
    bool sawSteady = false, sawNew = false;
    auto tick = [&] {
        const int before = service->refreshes();
        const std::optional<uint64_t> last = service->lastGeneration();
        ASSERT_FALSE(settle(service->tick()).error);
        const bool changed = service->lastGeneration() != last;
        EXPECT_EQ(service->refreshes() > before, changed);
        (changed ? sawNew : sawSteady) = true;
    };
    // The indexer's last batch may still move the generation on; then it rests.
    ASSERT_TRUE(spin_until([&] {
        tick();
        return sawSteady;
    }, std::chrono::seconds(30)));
    // A scan moves it on again.
    sawNew = false;
    ASSERT_FALSE(settle(scanFolders(*container)).error);
    tick();
    EXPECT_TRUE(sawNew);
}

TEST_F(Folders, SaveWithRenameWritesTheFileAndMovesIt) {
    // A copy of a fixture file: the shared library stays untouched.
    const fs::path source = fixture().tracks.front().path;
    const fs::path folder = fs::path(dir.path().toStdString()) / "edit";
    fs::create_directories(folder);
    const fs::path copy = folder / ("original" + source.extension().string());
    fs::copy_file(source, copy);
    auto start = settle(container->read(indexerApiProvider)->start());
    ASSERT_FALSE(start.error) << start.error_text<std::exception>();
    const std::string path = copy.string();
    auto id = settle(api().libraryAddFile(db, path, std::string("original"), false, fs::file_size(copy)));
    ASSERT_TRUE(id.value);

    auto tags = container->read(tagsApiProvider);
    auto sheet = settle(tags->get(*id.value));
    ASSERT_TRUE(sheet.value) << sheet.error_text<std::exception>();
    TagTexts texts = draftOf(sheet.value->fields);
    texts["artist"] = " The Band ";
    texts["title"] = "Blue Water";
    texts["year"] = " 2024 ";
    const std::optional<QString> target = renameTarget(texts);
    auto saved = settle(tags->save(*id.value, fieldsOf(texts), target, sheet.value->canWrite));
    ASSERT_TRUE(saved.value) << saved.error_text<std::exception>();
    const fs::path renamed = folder / ("The Band - Blue Water" + source.extension().string());
    EXPECT_EQ(saved.value->path, renamed.string());
    EXPECT_FALSE(fs::exists(copy));
    ASSERT_TRUE(fs::exists(renamed));
    if (sheet.value->canWrite) {
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=artist,title,date", "-of",
                                "default=noprint_wrappers=1", QString::fromStdString(renamed.string())});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).toLower();
        EXPECT_TRUE(out.contains("artist=the band")) << out.toStdString();
        EXPECT_TRUE(out.contains("title=blue water")) << out.toStdString();
        EXPECT_TRUE(out.contains("2024")) << out.toStdString();
    }
    // A target the file system cannot take stays one name in the folder, or is refused.
    texts["artist"] = "..";
    texts["title"] = "";
    auto refused = settle(tags->save(*id.value, fieldsOf(texts), QString(".."), false));
    EXPECT_EQ(tagError(l10n::lookup_l10n(l10n::Language::en), refused.error_text<ui::CoreError>()),
              "This name cannot be used.");
}

}  // namespace
}  // namespace kestova::library::testing
