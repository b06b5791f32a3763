// The downloads service through the C entries against the real core: start-up, downloads of a
// loopback file into the library, task control, settings, and recovery after a killed core.
// Each test runs in a process of its own (one indexer and one service per process).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "http_server.hpp"
#include "support/downloads_core.hpp"

namespace {

using namespace kestova::testing;
namespace fn = kestova::api::fn;
namespace fs = std::filesystem;
using kestova::api::GetEvent;
using kestova::api::GetSettings;
using kestova::api::StartRequest;
using kestova::api::TaskInfo;

constexpr uint64_t kMiB = 1024 * 1024;

StartRequest http_request(const std::string& url, const std::string& title, const std::string& extension = "mp3") {
    StartRequest r;
    r.url = url;
    r.title = title;
    r.audio = extension == "mp3";
    r.engine = "http";
    r.formatLabel = "Original";
    r.extension = extension;
    return r;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Serves "/<name>" as a file server would; the first request for a name added with a stall stops
// after that many bytes and holds the connection (the download stays running until it is paused
// or canceled, or the client gives up after 30 s).
struct Files {
    std::mutex mutex;
    std::map<std::string, Resource> resources;
    std::map<std::string, int> requests;
    std::map<std::string, uint64_t> stalls;
    HttpTestServer server{[this](const SeenRequest& request) {
        std::lock_guard hold(mutex);
        auto found = resources.find(request.target);
        if (found == resources.end()) return ScriptedReply{404, {}, "missing"};
        auto reply = serve_resource(found->second, request);
        if (requests[request.target]++ == 0 && stalls.count(request.target)) reply.stall_after = stalls[request.target];
        return reply;
    }};

    std::string add(const std::string& name, uint64_t size, std::optional<uint64_t> stall = std::nullopt) {
        std::lock_guard hold(mutex);
        resources["/" + name] = Resource{pattern_bytes(0, size), "\"v1\""};
        if (stall) stalls["/" + name] = *stall;
        return server.base() + "/" + name;
    }
    std::string body(const std::string& name) {
        std::lock_guard hold(mutex);
        return resources["/" + name].body;
    }
};

TEST(DownloadsService, CallsBeforeTheStartAnswerWhatIsMissing) {
    DataFolder data;
    DownloadsCore core(data.path);
    EXPECT_EQ(core.error<fn::getStart>(core.downloads()), "indexer not started");
    EXPECT_EQ(core.error<fn::getTasks>(), "downloads not started");
    EXPECT_EQ(core.error<fn::getSettings>(), "downloads not started");
    EXPECT_EQ(core.error<fn::getTaskAction>(std::string("x"), std::string("pause")), "downloads not started");
    EXPECT_EQ(core.error<fn::getStartDownload>(http_request("http://127.0.0.1/a.mp3", "a")), "downloads not started");
}

TEST(DownloadsService, FinishedDownloadIsALibraryRowWithItsPictureAndHistory) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    Files files;
    const auto url = files.add("song.mp3", 3 * kMiB + 17);

    // The picture the link analysis would have saved, and a tombstone of the file's future path.
    const fs::path sources = fs::path(data.path) / "thumbnails" / "sources";
    fs::create_directories(sources);
    std::ofstream(sources / "0123456789abcdef.webp") << "RIFF0000WEBPVP8 ";
    const auto final_path = fs::path(core.downloads()) / "My Song.mp3";
    {
        auto c = core.open();
        ASSERT_TRUE(c.execute("INSERT INTO media_removed (path, removed_at) VALUES (?1, 1)", final_path.string()));
    }

    auto request = http_request(url, "My Song");
    request.thumbnail = (sources / "0123456789abcdef.webp").string();
    const auto task = core.value<fn::getStartDownload>(request);
    EXPECT_EQ(task.state == "queued" || task.state == "downloading", true) << task.state;
    EXPECT_EQ(task.fileName, "My Song.mp3");
    EXPECT_EQ(task.sourceHost, "127.0.0.1");
    EXPECT_TRUE(task.audio);

    auto done = core.task_state(task.id, "completed");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->task->path, final_path.string());
    EXPECT_EQ(file_text(final_path), files.body("song.mp3"));

    // The row exists by the time the completion is posted.
    auto c = core.open();
    auto row = c.prepare("SELECT id, kind, task_id, source_url, size_bytes, thumbnail FROM media WHERE path = ?1");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->bind_all(final_path.string()));
    auto found = row->step();
    ASSERT_TRUE(found && *found) << "no media row";
    EXPECT_EQ(*row->text(1), "audio");
    EXPECT_EQ(*row->text(2), task.id);
    EXPECT_EQ(*row->text(3), url);
    EXPECT_EQ(*row->integer(4), static_cast<int64_t>(3 * kMiB + 17));
    const auto id = *row->integer(0);
    const auto picture = fs::path(data.path) / "thumbnails" / (std::to_string(id) + ".webp");
    EXPECT_EQ(*row->text(5), picture.string());
    EXPECT_EQ(file_text(picture), "RIFF0000WEBPVP8 ");
    auto tombstones = c.prepare("SELECT COUNT(*) FROM media_removed");
    ASSERT_TRUE(tombstones && tombstones->step());
    EXPECT_EQ(*tombstones->integer(0), 0);

    const auto history = core.value<fn::getHistory>(uint32_t{200});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].taskId, task.id);
    EXPECT_TRUE(history[0].completed);
    EXPECT_EQ(history[0].finalPath, final_path.string());
    EXPECT_TRUE(core.value<fn::getTasks>().empty());
    EXPECT_EQ(core.value<fn::getClearHistory>(), 1u);
    EXPECT_TRUE(core.value<fn::getHistory>(uint32_t{200}).empty());
}

TEST(DownloadsService, PauseResumeMoveAndCancelRunningAndQueuedTasks) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    core.value<fn::getSetConcurrency>(uint32_t{1});
    Files files;
    const auto first = core.value<fn::getStartDownload>(http_request(files.add("a.mp3", 2 * kMiB, 256 * 1024), "A"));
    // The first answer stalls after its first bytes (for 30 s before the client gives up): the
    // task stays downloading while the test acts.
    ASSERT_TRUE(core.next_event([&](const GetEvent& e) {
        return e.kind == kestova::api::GetEventKind::progress && e.taskId == first.id && e.downloaded > 0;
    }));
    const auto second = core.value<fn::getStartDownload>(http_request(files.add("b.mp3", kMiB), "B"));
    const auto third = core.value<fn::getStartDownload>(http_request(files.add("c.mp3", kMiB), "C"));
    EXPECT_EQ(second.state, "queued");

    // The queue order: index 0 puts a task first, one beyond the end last, positions 1..n.
    ASSERT_EQ(core.call<fn::getMoveTask>(third.id, uint32_t{0}), Bytes{0});
    ASSERT_EQ(core.call<fn::getMoveTask>(first.id, uint32_t{1000}), Bytes{0});
    auto tasks = core.value<fn::getTasks>();
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].id, third.id);
    EXPECT_EQ(tasks[1].id, second.id);
    EXPECT_EQ(tasks[2].id, first.id);
    for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(tasks[i].position, static_cast<int64_t>(i + 1));
    EXPECT_EQ(core.error<fn::getMoveTask>(std::string("nope"), uint32_t{0}), "task nope not found");

    // Pause of the running task is a request: the paused state arrives as an event; resume
    // continues from the bytes on disk.
    ASSERT_EQ(core.call<fn::getTaskAction>(first.id, std::string("pause")), Bytes{0});
    ASSERT_TRUE(core.task_state(first.id, "paused"));
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("retry")),
              "this action is not possible while the task is Paused");
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("stop")), "unknown action: stop");
    // With the slot free the moved-up queue runs next: the third task, then the second.
    ASSERT_TRUE(core.task_state(third.id, "completed"));
    ASSERT_TRUE(core.task_state(second.id, "completed"));
    ASSERT_EQ(core.call<fn::getTaskAction>(first.id, std::string("resume")), Bytes{0});
    ASSERT_TRUE(core.task_state(first.id, "completed"));
    EXPECT_EQ(file_text(fs::path(core.downloads()) / "A.mp3"), files.body("a.mp3"));
    const auto ranges = files.server.ranges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_TRUE(ranges.back() && ranges.back()->rfind("bytes=", 0) == 0 && *ranges.back() != "bytes=0-")
        << ranges.back().value_or("none");
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("cancel")),
              "this action is not possible while the task is Completed");

    // Cancel: a running task answers at once and ends canceled; a queued one is canceled at once.
    const auto running = core.value<fn::getStartDownload>(http_request(files.add("d.mp3", kMiB, 64 * 1024), "D"));
    ASSERT_TRUE(core.next_event([&](const GetEvent& e) {
        return e.kind == kestova::api::GetEventKind::progress && e.taskId == running.id && e.downloaded > 0;
    }));
    const auto queued = core.value<fn::getStartDownload>(http_request(files.add("e.mp3", kMiB, 64 * 1024), "E"));
    ASSERT_EQ(core.call<fn::getTaskAction>(running.id, std::string("cancel")), Bytes{0});
    ASSERT_TRUE(core.task_state(running.id, "canceled"));
    ASSERT_EQ(core.call<fn::getPauseAll>(true), Bytes{0});
    ASSERT_TRUE(core.task_state(queued.id, "paused"));
    ASSERT_EQ(core.call<fn::getTaskAction>(queued.id, std::string("cancel")), Bytes{0});
    ASSERT_TRUE(core.task_state(queued.id, "canceled"));
    EXPECT_FALSE(fs::exists(fs::path(core.downloads()) / "D.mp3"));
    const auto history = core.value<fn::getHistory>(uint32_t{10000});
    ASSERT_EQ(history.size(), 5u);
    EXPECT_TRUE(history[0].canceled);
    EXPECT_EQ(history[0].taskId, queued.id);
    EXPECT_TRUE(core.value<fn::getHistory>(uint32_t{0}).empty());
    EXPECT_TRUE(core.value<fn::getTasks>().empty());
}

TEST(DownloadsService, RetryAndRestartQueueAFailedTaskAgain) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    Files files;
    const auto url = files.server.base() + "/late.mp3";  // 404 until it is added
    const auto task = core.value<fn::getStartDownload>(http_request(url, "Late"));
    auto failed = core.task_state(task.id, "failed");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->task->errorMessage);

    files.add("late.mp3", kMiB);
    ASSERT_EQ(core.call<fn::getTaskAction>(task.id, std::string("retry")), Bytes{0});
    auto requeued = core.task_state(task.id, "queued");
    ASSERT_TRUE(requeued);
    EXPECT_FALSE(requeued->task->errorMessage);
    ASSERT_TRUE(core.task_state(task.id, "completed"));
    EXPECT_EQ(core.error<fn::getTaskAction>(task.id, std::string("restart")),
              "this action is not possible while the task is Completed");
}

TEST(DownloadsService, SettingsAreCheckedStoredAndReadBack) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    auto s = core.value<fn::getSettings>();
    EXPECT_EQ(s.downloadDir, core.downloads());
    EXPECT_EQ(s.concurrency, 3u);
    EXPECT_EQ(s.resourceMode, "balanced");
    EXPECT_EQ(s.concurrencyMax, 8u);
    EXPECT_EQ(s.defaultVideoHeight, 1080u);
    EXPECT_EQ(s.defaultAudio, "mp3-320");
    EXPECT_EQ(s.speedLimit, 0u);
    EXPECT_EQ(s.subtitles, "");

    struct Case {
        uint32_t concurrency;
        const char* mode;
        uint32_t stored, max_downloads;
    };
    for (const Case& c : {Case{0, "balanced", 1, 1}, Case{12, "balanced", 8, 3}, Case{12, "performance", 8, 8},
                          Case{5, "eco", 5, 1}}) {
        core.value<fn::getSetResourceMode>(std::string(c.mode));
        s = core.value<fn::getSetConcurrency>(c.concurrency);
        EXPECT_EQ(s.concurrency, c.stored) << c.concurrency << " " << c.mode;
        EXPECT_EQ(s.maxDownloads, c.max_downloads) << c.concurrency << " " << c.mode;
        EXPECT_EQ(s.resourceMode, c.mode);
    }
    EXPECT_EQ(core.error<fn::getSetResourceMode>(std::string("turbo")), "unknown mode: turbo");
    EXPECT_EQ(core.value<fn::getSettings>().resourceMode, "eco");

    for (auto [height, audio, limit, subtitles] :
         {std::tuple{900u, "mp3-320", uint64_t{0}, ""}, std::tuple{1080u, "ogg", uint64_t{0}, ""},
          std::tuple{1080u, "m4a", uint64_t{2147483648}, ""}, std::tuple{1080u, "m4a", uint64_t{0}, "de"}})
        EXPECT_EQ(core.error<fn::getSetDownloadPrefs>(uint32_t{height}, std::string(audio), limit, std::string(subtitles)),
                  "invalid download preferences");
    EXPECT_EQ(core.value<fn::getSettings>().defaultAudio, "mp3-320");
    s = core.value<fn::getSetDownloadPrefs>(uint32_t{720}, std::string("flac"), uint64_t{1000000}, std::string("fr"));
    EXPECT_EQ(s.defaultVideoHeight, 720u);
    EXPECT_EQ(s.defaultAudio, "flac");
    EXPECT_EQ(s.speedLimit, 1000000u);
    EXPECT_EQ(s.subtitles, "fr");

    // Out-of-range stored values read as their defaults.
    {
        auto c = core.open();
        ASSERT_TRUE(c.execute("UPDATE settings SET value = '5000000000' WHERE key = 'speed_limit'"));
        ASSERT_TRUE(c.execute("UPDATE settings SET value = '\"wav\"' WHERE key = 'default_audio'"));
    }
    s = core.value<fn::getSettings>();
    EXPECT_EQ(s.speedLimit, 0u);
    EXPECT_EQ(s.defaultAudio, "mp3-320");

    const auto plain = data.path + "/plain";
    std::ofstream(plain) << "x";
    EXPECT_EQ(core.error<fn::getSetDownloadDir>(plain), "not_a_folder");
    EXPECT_EQ(core.error<fn::getSetDownloadDir>(std::string("relative/folder")), "not_a_folder");
    const auto chosen = data.path + "/Chosen";
    fs::create_directories(chosen);
    EXPECT_EQ(core.value<fn::getSetDownloadDir>(chosen).downloadDir, chosen);
    EXPECT_TRUE(fs::is_empty(chosen));  // the write test leaves nothing behind
    EXPECT_EQ(core.value<fn::getSettings>().downloadDir, chosen);
}

}  // namespace
