// Opening picked files: how many are added, when the library refreshes, when a player opens.
#include "kestova/views/open_media.hpp"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestova;
using namespace kestova::views;

namespace {

// A library that fails the add of one path.
struct FakeLibrary {
    QString failOn;
    QStringList added;
    std::vector<bool> videoFlags;
    int refreshes = 0;
    std::vector<int64_t> opened;

    // The lambdas hold a pointer to this object, so the library must outlive the LibraryAccess and
    // any task started from it. That is why the tests keep it as a local until the task has ended.
    LibraryAccess access() {
        LibraryAccess a;
        a.addFile = [this](QString path, bool video) -> QCoro::Task<int64_t> {
            // Thrown before anything is recorded, so a failed path appears neither in `added` nor
            // in `videoFlags`. Inside a coroutine the exception is kept in the task and comes out
            // where the task is awaited.
            if (path == failOn) throw std::runtime_error("disk full");
            added << path;
            videoFlags.push_back(video);
            // The id is the count after the append times ten: the first file gets 10, the second
            // 20. The first id is therefore known in advance, and cannot be mistaken for a count
            // or an index.
            co_return static_cast<int64_t>(added.size()) * 10;
        };
        a.refreshLibrary = [this] { ++refreshes; };
        // Echoes the id it is asked for, so the id that reaches the opener shows which added file
        // was looked up.
        a.item = [](int64_t id) -> QCoro::Task<std::optional<api::LibraryItem>> {
            api::LibraryItem item;
            item.id = id;
            co_return item;
        };
        return a;
    }
    std::function<QCoro::Task<void>(api::LibraryItem)> opener() {
        return [this](api::LibraryItem item) -> QCoro::Task<void> {
            opened.push_back(item.id);
            co_return;
        };
    }
};

// QCoro::waitFor does not come back from a task that failed: catch inside the awaited task.
QCoro::Task<std::pair<int, std::string>> outcome(QCoro::Task<int> task) {
    // Turns both endings into a value: a count with an empty message, or -1 with the exception's
    // text. No count can be -1, so the table can use it to mark a failing case.
    try {
        co_return std::make_pair(co_await task, std::string());
    } catch (const std::exception& e) {
        co_return std::make_pair(-1, std::string(e.what()));
    }
}

// Paths are numbered from zero, so track1 is the second file, and the case that fails on it has
// already added track0.
QStringList files(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("/music/track%1.mp3").arg(i);
    return out;
}

}  // namespace

TEST(OpenFilesIntoLibrary, Outcomes) {
    struct Case {
        const char* what;
        QStringList picked;
        QString failOn;
        bool shown;
        int added;          // -1: the operation fails
        int refreshes;
        std::vector<int64_t> opened;
    };
    // In "second add fails", track0 is added, track1 throws, and the expected result is -1 with
    // one refresh and nothing opened. With nothing picked, not even a refresh is expected.
    const std::vector<Case> cases = {
        {"nothing picked", {}, {}, true, 0, 0, {}},
        {"all added", files(3), {}, true, 3, 1, {10}},
        {"first 500 of 600", files(600), {}, true, 500, 1, {10}},
        // The mended rule: the library shows what was added before the failure; no player opens.
        {"second add fails", files(3), QStringLiteral("/music/track1.mp3"), true, -1, 1, {}},
        {"first add fails", files(2), QStringLiteral("/music/track0.mp3"), true, -1, 1, {}},
        {"view gone", files(2), {}, false, 2, 1, {}},
    };
    for (const Case& c : cases) {
        FakeLibrary lib;
        lib.failOn = c.failOn;
        const bool shown = c.shown;
        auto task = open_files_into_library(c.picked, lib.access(), lib.opener(), [shown] { return shown; });
        const auto [added, error] = QCoro::waitFor(outcome(std::move(task)));
        EXPECT_EQ(added, c.added) << c.what;
        if (c.added < 0) {
            EXPECT_EQ(error, "disk full") << c.what;
        }
        EXPECT_EQ(lib.refreshes, c.refreshes) << c.what;
        // Compares the whole list, so {10} means one player opening, for the first file, even when
        // 500 were added.
        EXPECT_EQ(lib.opened, c.opened) << c.what;
    }
}

TEST(OpenFilesIntoLibrary, FileUrlsBecomePathsAndVideosAreMarked) {
    FakeLibrary lib;
    const int added = QCoro::waitFor(open_files_into_library(
        {QStringLiteral("file:///films/a%20b.MKV"), QStringLiteral("/music/c.flac")}, lib.access(), lib.opener(),
        [] { return true; }));
    EXPECT_EQ(added, 2);
    // The escape %20 must come back as a space, while a plain path passes through unchanged. The
    // upper-case MKV must still be marked as video.
    EXPECT_EQ(lib.added, (QStringList{QStringLiteral("/films/a b.MKV"), QStringLiteral("/music/c.flac")}));
    EXPECT_EQ(lib.videoFlags, (std::vector<bool>{true, false}));
}

TEST(QueueEntryOf, CarriesTheItemAndTheArtistPlaceholder) {
    api::LibraryItem item;
    item.id = 7;
    item.title = "Song";
    item.path = "/m/song.mp3";
    item.thumbnail = "/c/7.jpg";
    const playback::QueueEntry e = queue_entry_of(item, QStringLiteral("Unknown artist"));
    EXPECT_EQ(e.artist, QStringLiteral("Unknown artist"));
    EXPECT_EQ(e.source.address(), QStringLiteral("/m/song.mp3"));
    EXPECT_EQ(e.libraryId, 7);
    EXPECT_EQ(e.coverKey, QStringLiteral("/c/7.jpg"));
    EXPECT_EQ(e.seed(), 7);
    // An artist of the item's own wins over the placeholder passed in.
    item.artist = "Someone";
    EXPECT_EQ(queue_entry_of(item, QStringLiteral("x")).artist, QStringLiteral("Someone"));
}

TEST(MediaOpener, ReportsTheFailureAsASignalAfterRefreshing) {
    // Declared before the opener that is given its address, so it is destroyed after it.
    state::Container container;
    MediaOpener opener;
    opener.setContainer(&container);
    FakeLibrary lib;
    lib.failOn = QStringLiteral("/music/track1.mp3");
    opener.setLibrary(lib.access());
    QString failure;
    int opened = -1;
    QObject::connect(&opener, &MediaOpener::failed, [&](const QString& e) { failure = e; });
    QObject::connect(&opener, &MediaOpener::opened, [&](int n) { opened = n; });
    opener.openFiles(files(3));
    // openFiles hands back nothing to wait for, so the test runs the event loop until the failure
    // arrives. The limit of 20 passes makes a missing signal fail the checks below instead of
    // hanging.
    for (int i = 0; i < 20 && failure.isEmpty(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(failure, QStringLiteral("disk full"));
    // Still the starting value: a failed opening must not also report success.
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(lib.refreshes, 1);
    EXPECT_FALSE(opener.busy());
}
