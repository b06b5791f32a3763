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

// Serves "/<name>" as a file server would; the first request for each name stalls after
// `stall_first` bytes when given (the download stays running until it is paused or canceled).
struct Files {
    std::mutex mutex;
    std::map<std::string, Resource> resources;
    std::map<std::string, int> requests;
    std::optional<uint64_t> stall_first;
    HttpTestServer server{[this](const SeenRequest& request) {
        std::lock_guard hold(mutex);
        auto found = resources.find(request.target);
        if (found == resources.end()) return ScriptedReply{404, {}, "missing"};
        auto reply = serve_resource(found->second, request);
        if (requests[request.target]++ == 0 && stall_first) reply.stall_after = *stall_first;
        return reply;
    }};

    std::string add(const std::string& name, uint64_t size) {
        std::lock_guard hold(mutex);
        resources["/" + name] = Resource{pattern_bytes(0, size), "\"v1\""};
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

}  // namespace
