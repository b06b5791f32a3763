// The downloads service through the C entries against the real core: start-up, downloads of a
// loopback file into the library, task control, settings, and recovery after a killed core.
// Each test runs in a process of its own (one indexer and one service per process).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// 64 bits wide, so that sizes such as 8 * kMiB have the type that Files::add takes.
constexpr uint64_t kMiB = 1024 * 1024;

// Builds a request for the plain http engine that passes the start checks as it is; tests change
// single fields of it.
StartRequest http_request(const std::string& url, const std::string& title, const std::string& extension = "mp3") {
    StartRequest r;
    r.url = url;
    r.title = title;
    // Audio follows from the extension: "mp3" sets it, anything else, such as "mp4", makes the
    // request a video.
    r.audio = extension == "mp3";
    r.engine = "http";
    r.formatLabel = "Original";
    r.extension = extension;
    return r;
}

// Reads a whole file unchanged. A file that cannot be opened reads as an empty text, so comparing
// it with a body that has bytes fails.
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
    // Guards the three maps, which the server's handler reads and changes while the test adds
    // files.
    std::mutex mutex;
    std::map<std::string, Resource> resources;
    // Requests answered so far for each target. A 404 returns before the count, so a name asked
    // for too early still has its first counted request ahead of it.
    std::map<std::string, int> requests;
    std::map<std::string, uint64_t> stalls;
    // Declared last so that the maps and the mutex exist before the handler can use them and are
    // destroyed after the server. The handler keeps the address of this object, which the mutex
    // member also keeps from being copied or moved.
    HttpTestServer server{[this](const SeenRequest& request) {
        std::lock_guard hold(mutex);
        auto found = resources.find(request.target);
        if (found == resources.end()) return ScriptedReply{404, {}, "missing"};
        auto reply = serve_resource(found->second, request);
        // The count is compared before it is raised, so the stall applies to request 0 alone: the
        // request after a pause, a resume or a restart of the core is served to its end. The count
        // also rises for files without a stall.
        if (requests[request.target]++ == 0 && stalls.count(request.target)) reply.stall_after = stalls[request.target];
        return reply;
    }};

    // Makes the file available and returns its full link. The body is a pattern that starts at
    // offset 0, so a part written at the wrong place shows up in the comparison with body().
    // Adding a name again replaces the file but keeps its request count.
    std::string add(const std::string& name, uint64_t size, std::optional<uint64_t> stall = std::nullopt) {
        std::lock_guard hold(mutex);
        resources["/" + name] = Resource{pattern_bytes(0, size), "\"v1\""};
        if (stall) stalls["/" + name] = *stall;
        return server.base() + "/" + name;
    }
    // Returns a copy taken under the lock. The name must have been added: the lookup would
    // otherwise create an empty file under it, and a request for it would no longer get a 404.
    std::string body(const std::string& name) {
        std::lock_guard hold(mutex);
        return resources["/" + name].body;
    }
};

// The core is built but core.start() is not called. getStart names the indexer, which it needs
// first; the other calls name the downloads service.
TEST(DownloadsService, CallsBeforeTheStartAnswerWhatIsMissing) {
    DataFolder data;
    DownloadsCore core(data.path);
    EXPECT_EQ(core.error<fn::getStart>(core.downloads()), "indexer not started");
    EXPECT_EQ(core.error<fn::getTasks>(), "downloads not started");
    EXPECT_EQ(core.error<fn::getSettings>(), "downloads not started");
    EXPECT_EQ(core.error<fn::getTaskAction>(std::string("x"), std::string("pause")), "downloads not started");
    EXPECT_EQ(core.error<fn::getStartDownload>(http_request("http://127.0.0.1/a.mp3", "a")), "downloads not started");
}

// Follows one file from the request to the places that must agree afterwards: the folder, the
// media row, the picture, the tombstones and the history.
TEST(DownloadsService, FinishedDownloadIsALibraryRowWithItsPictureAndHistory) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    Files files;
    // 3145745 bytes, a size that is not a multiple of a power-of-two buffer, so the end of the
    // file is a partial piece.
    const auto url = files.add("song.mp3", 3 * kMiB + 17);

    // The picture the link analysis would have saved, and a tombstone of the file's future path.
    const fs::path sources = fs::path(data.path) / "thumbnails" / "sources";
    fs::create_directories(sources);
    // Sixteen bytes stand in for a picture. They are compared again at the end, which shows that
    // the content reached the picture's new name.
    std::ofstream(sources / "0123456789abcdef.webp") << "RIFF0000WEBPVP8 ";
    const auto final_path = fs::path(core.downloads()) / "My Song.mp3";
    {
        // The block closes this connection before the download starts. The tombstone has to be
        // stored by then, since the test wants to see the download remove it.
        auto c = core.open();
        ASSERT_TRUE(c.execute("INSERT INTO media_removed (path, removed_at) VALUES (?1, 1)", final_path.string()));
    }

    auto request = http_request(url, "My Song");
    request.thumbnail = (sources / "0123456789abcdef.webp").string();
    const auto task = core.value<fn::getStartDownload>(request);
    // The file name is made of the title and the extension; the name in the link, song.mp3, plays
    // no part.
    EXPECT_EQ(task.fileName, "My Song.mp3");
    EXPECT_EQ(task.sourceHost, "127.0.0.1");
    EXPECT_TRUE(task.audio);

    auto done = core.task_state(task.id, "completed");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->task->path, final_path.string());
    EXPECT_EQ(file_text(final_path), files.body("song.mp3"));

    // The row exists by the time the completion is posted.
    auto c = core.open();
    // The column numbers read below follow this list and start at 0.
    auto row = c.prepare("SELECT id, kind, task_id, source_url, size_bytes, thumbnail FROM media WHERE path = ?1");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->bind_all(final_path.string()));
    auto found = row->step();
    // Two questions in one: whether the query ran, and whether it gave a row.
    ASSERT_TRUE(found && *found) << "no media row";
    EXPECT_EQ(*row->text(1), "audio");
    EXPECT_EQ(*row->text(2), task.id);
    EXPECT_EQ(*row->text(3), url);
    EXPECT_EQ(*row->integer(4), static_cast<int64_t>(3 * kMiB + 17));
    const auto id = *row->integer(0);
    // The picture is named after the media row's id, so the row has to exist before the name can
    // be known.
    const auto picture = fs::path(data.path) / "thumbnails" / (std::to_string(id) + ".webp");
    EXPECT_EQ(*row->text(5), picture.string());
    EXPECT_EQ(file_text(picture), "RIFF0000WEBPVP8 ");
    auto tombstones = c.prepare("SELECT COUNT(*) FROM media_removed");
    ASSERT_TRUE(tombstones && tombstones->step());
    // Finishing the download removed the tombstone. A path that was once taken out of the library
    // is listed again when the user downloads to it anew.
    EXPECT_EQ(*tombstones->integer(0), 0);

    const auto history = core.value<fn::getHistory>(uint32_t{200});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].taskId, task.id);
    EXPECT_TRUE(history[0].completed);
    EXPECT_EQ(history[0].finalPath, final_path.string());
    // A completed task has left the task list and is found in the history instead.
    EXPECT_TRUE(core.value<fn::getTasks>().empty());
    // The answer is the number of entries cleared, here the one download.
    EXPECT_EQ(core.value<fn::getClearHistory>(), 1u);
    EXPECT_TRUE(core.value<fn::getHistory>(uint32_t{200}).empty());
}

// The number one query answers on the test's own connection.
int64_t count_of(DownloadsCore& core, const std::string& sql) {
    // Opens a new connection for each count, so the number reflects what the core has stored by
    // now.
    auto c = core.open();
    auto st = c.prepare(sql);
    // -1 stands for a failed query and matches no count. In a loop that waits for a number to be
    // reached it simply means another round.
    if (!st || !st->step()) return -1;
    return *st->integer(0);
}

// Many downloads finishing at full speed overflow the event channel: every finished file is a
// library row all the same, by the time its task is stored completed.
TEST(DownloadsService, EveryFinishedDownloadOfABurstIsALibraryRow) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    // Performance mode goes with the concurrency of 8: in balanced mode no more than 3 of the 8
    // would run at once.
    core.value<fn::getSetResourceMode>(std::string("performance"));
    core.value<fn::getSetConcurrency>(uint32_t{8});
    Files files;
    constexpr int kTasks = 300;
    // Small files with names of their own finish quickly and close together, which is what fills
    // the event channel.
    for (int i = 0; i < kTasks; ++i) {
        const auto name = "s" + std::to_string(i) + ".mp3";
        core.value<fn::getStartDownload>(http_request(files.add(name, 2048), "S" + std::to_string(i)));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The database is polled instead of the events, because events may be lost in this burst. The
    // loop ends on success or at the deadline; the ASSERT after it tells which.
    while (count_of(core, "SELECT COUNT(*) FROM tasks WHERE state = 'completed'") < kTasks &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(count_of(core, "SELECT COUNT(*) FROM tasks WHERE state = 'completed'"), kTasks);
    // Read without a further wait: a library row that was stored later than its task's completed
    // state would be missing from this count.
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM media WHERE task_id IS NOT NULL"), kTasks);
}

// A direct file's analysis title is its name: the start does not give it its extension twice, and
// the library's title is the name without it.
TEST(DownloadsService, ATitleEndingWithItsExtensionIsNotGivenItTwice) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    Files files;
    // The title ends in ".MP4" and the extension is "mp4", so the match ignores case. The file
    // gets the request's spelling, clip.mp4, while the task keeps the title as given.
    const auto task = core.value<fn::getStartDownload>(http_request(files.add("clip.mp4", 4096), "clip.MP4", "mp4"));
    EXPECT_EQ(task.fileName, "clip.mp4");
    EXPECT_EQ(task.title, "clip.MP4");
    ASSERT_TRUE(core.task_state(task.id, "completed"));
    auto c = core.open();
    auto row = c.prepare("SELECT title FROM media WHERE path = ?1");
    ASSERT_TRUE(row && row->bind_all((fs::path(core.downloads()) / "clip.mp4").string()));
    auto found = row->step();
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(*row->text(0), "clip");
}

// A core killed after a finished file took its final name but before its task was stored
// completed, and one killed before a completed task's file became a library row: the next start
// completes the first with the file it placed (no second copy) and adds both to the library; a
// path the user removed from the library stays removed.
TEST(DownloadsService, TheStartCompletesPlacedFilesAndListsCompletedOnes) {
    DataFolder data;
    const fs::path dir = fs::path(data.path) / "Downloads" / "Kestova";
    fs::create_directories(dir);
    // Big.mp4 is taken, which is why the finished file stands under "Big (1).mp4". Both have 5000
    // bytes, so the size cannot tell which of them belongs to the task.
    std::ofstream(dir / "Big.mp4") << std::string(5000, 'o');  // an older file of that name
    std::ofstream(dir / "Big (1).mp4") << std::string(5000, 'x');
    std::ofstream(dir / "Done.mp3") << std::string(300, 'd');
    std::ofstream(dir / "Gone.mp3") << std::string(300, 'g');
    struct stat st {};
    // The device and inode numbers are needed for the next file, so the finished file must exist
    // by now.
    ASSERT_EQ(::stat((dir / "Big (1).mp4").c_str(), &st), 0);
    // This note beside the partial file names its file by device and inode. A rename keeps both
    // numbers, so the start can recognize "Big (1).mp4" as the download although its name is not
    // the one stored in the task.
    std::ofstream(dir / "Big.mp4.b1.part.id") << "total=5000\nvalidator=\"v1\"\nfile=" << st.st_dev << ":" << st.st_ino
                                              << "\n";
    DownloadsCore core(data.path);
    {
        // The rows are stored and the connection is closed before core.start(), which then finds
        // them as a killed core would have left them.
        auto c = core.open();
        // The parameters are in order: id, title, kind, state, position, folder, file name,
        // partial path and final path. The stored progress is 10 bytes in each row, far below the
        // real sizes, so completing b1 cannot rest on that number.
        const char* insert =
            "INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, dest_dir, "
            "file_name, part_path, final_path, supports_resume, downloaded_bytes, created_at, updated_at) VALUES (?1, "
            "'http://127.0.0.1:9/x', '127.0.0.1', ?2, ?3, 'http', 'Original', ?4, ?5, ?6, ?7, ?8, ?9, 1, 10, 1, 1)";
        // b1 is the first case: still downloading, with a partial path that no longer exists and
        // no final path.
        ASSERT_TRUE(c.execute(insert, std::string("b1"), std::string("Big"), std::string("video"),
                              std::string("downloading"), int64_t{1}, dir.string(), std::string("Big.mp4"),
                              (dir / "Big.mp4.b1.part").string(), std::nullopt));
        // d1 is the second case: completed with its final path, but without a media row.
        ASSERT_TRUE(c.execute(insert, std::string("d1"), std::string("Done"), std::string("audio"),
                              std::string("completed"), int64_t{2}, dir.string(), std::string("Done.mp3"), std::nullopt,
                              (dir / "Done.mp3").string()));
        // g1 equals d1 except for the tombstone stored next, so the tombstone alone decides that
        // it stays out of the library.
        ASSERT_TRUE(c.execute(insert, std::string("g1"), std::string("Gone"), std::string("audio"),
                              std::string("completed"), int64_t{3}, dir.string(), std::string("Gone.mp3"), std::nullopt,
                              (dir / "Gone.mp3").string()));
        ASSERT_TRUE(c.execute("INSERT INTO media_removed (path, removed_at) VALUES (?1, 1)", (dir / "Gone.mp3").string()));
    }
    core.start();
    // Asked straight after the start without waiting for an event: the recovery is done when the
    // start has answered.
    EXPECT_TRUE(core.value<fn::getTasks>().empty());
    const auto history = core.value<fn::getHistory>(uint32_t{10});
    // d1 and g1 were written to the tasks table alone. b1 is the one task completed by this start,
    // and so the one with a history entry.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].taskId, "b1");
    EXPECT_EQ(history[0].finalPath, (dir / "Big (1).mp4").string());
    EXPECT_FALSE(fs::exists(dir / "Big.mp4.b1.part.id"));
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM media WHERE task_id = 'b1' AND path LIKE '%Big (1).mp4'"), 1);
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM media WHERE task_id = 'd1'"), 1);
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM media WHERE task_id = 'g1'"), 0);
    std::size_t files_left = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files_left;
    // Big.mp4, Big (1).mp4, Done.mp3 and Gone.mp3 remain. A fifth file would be a second copy or a
    // leftover note.
    EXPECT_EQ(files_left, 4u);
}

// Pause-all leaves a task in post-processing to finish, as a single pause does; the others pause.
TEST(DownloadsService, PauseAllLeavesAProcessingTaskAlone) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    // Two slots let both tasks run at the same time; with one, the second would wait in the queue.
    core.value<fn::getSetConcurrency>(uint32_t{2});
    Files files;
    // Both answers stop after 64 KiB of 1 MiB, which keeps the two runners busy while the states
    // are changed around them.
    const auto busy = core.value<fn::getStartDownload>(http_request(files.add("a.mp3", kMiB, 64 * 1024), "A"));
    const auto plain = core.value<fn::getStartDownload>(http_request(files.add("b.mp3", kMiB, 64 * 1024), "B"));
    ASSERT_TRUE(core.all_under_way({busy.id, plain.id})) << core.events_read();
    {
        auto c = core.open();  // as the runner does when post-processing begins
        // Only the stored state changes; the runner itself is still waiting for its stalled
        // answer. Pause-all has to judge by the stored state.
        ASSERT_TRUE(c.execute("UPDATE tasks SET state = 'processing' WHERE id = ?1", busy.id));
    }
    ASSERT_EQ(core.call<fn::getPauseAll>(true), Bytes{0});
    // The other task shows that pause-all took effect, which gives the silence checked next its
    // meaning.
    ASSERT_TRUE(core.task_state(plain.id, "paused")) << core.events_read();
    // A told runner fails the task at once; the untold one stays until its stalled answer times out.
    EXPECT_FALSE(core.next_event([&](const GetEvent& e) { return e.task && e.task->id == busy.id; },
                                 std::chrono::seconds(3)))
        << core.events_read();
    // The stored state is still the one written above, so the task was neither paused nor failed.
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM tasks WHERE state = 'processing'"), 1);
}

// Once the shutdown call has begun no queued task starts, not even in the slot a running task
// frees as it obeys the shutdown.
TEST(DownloadsService, NoTaskStartsOnceShutdownBegan) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    // With a single slot the second download has to wait in the queue behind the stalled first.
    core.value<fn::getSetConcurrency>(uint32_t{1});
    Files files;
    const auto running = core.value<fn::getStartDownload>(http_request(files.add("a.mp3", kMiB, 64 * 1024), "A"));
    ASSERT_TRUE(core.all_under_way({running.id})) << core.events_read();
    // This file has no stall: if its task were started it would send its request at once, and the
    // server would see it.
    core.value<fn::getStartDownload>(http_request(files.add("b.mp3", kMiB), "B"));
    ASSERT_EQ(core.call<fn::appShutdown>(), Bytes{0});
    // The running download must have ended first. Until then the slot is not free, and the absence
    // of a second request would prove nothing.
    ASSERT_TRUE(files.server.wait_for_idle());  // the running download let go of its answer
    // The server has had one request, from the first task. A second within two seconds would come
    // from the queued one.
    EXPECT_FALSE(files.server.wait_for_requests(2, std::chrono::seconds(2)));
    // The waiting task is kept as queued in the database and is not lost with the shutdown.
    EXPECT_EQ(count_of(core, "SELECT COUNT(*) FROM tasks WHERE state = 'queued'"), 1);
}

// Drives one stalled task and several waiting ones through the task actions. The order of the
// steps matters, since each relies on which task holds the only slot.
TEST(DownloadsService, PauseResumeMoveAndCancelRunningAndQueuedTasks) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    // One slot makes the order of the queue visible: the next task starts when the running one
    // lets go.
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
    // Positions are numbered anew after a move and have no gaps: 1, 2, 3.
    for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(tasks[i].position, static_cast<int64_t>(i + 1));
    EXPECT_EQ(core.error<fn::getMoveTask>(std::string("nope"), uint32_t{0}), "task nope not found");

    // Pause of the running task is a request: the paused state arrives as an event; resume
    // continues from the bytes on disk.
    ASSERT_EQ(core.call<fn::getTaskAction>(first.id, std::string("pause")), Bytes{0});
    ASSERT_TRUE(core.task_state(first.id, "paused"));
    // A known action that does not fit the state and an unknown word are refused with different
    // texts.
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("retry")),
              "this action is not possible while the task is Paused");
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("stop")), "unknown action: stop");
    // With the slot free the moved-up queue runs next: the third task, then the second.
    ASSERT_TRUE(core.task_state(third.id, "completed"));
    ASSERT_TRUE(core.task_state(second.id, "completed"));
    // The file's second request is served without a stall, so the task can now reach its end.
    ASSERT_EQ(core.call<fn::getTaskAction>(first.id, std::string("resume")), Bytes{0});
    ASSERT_TRUE(core.task_state(first.id, "completed"));
    EXPECT_EQ(file_text(fs::path(core.downloads()) / "A.mp3"), files.body("a.mp3"));
    // B and C are finished, so the last request the server saw is the one that resumed A.
    const auto ranges = files.server.ranges();
    ASSERT_FALSE(ranges.empty());
    // The header must be present and begin above byte 0. A request for "bytes=0-" would fetch the
    // whole file again, and the comparison of the file would not notice it.
    EXPECT_TRUE(ranges.back() && ranges.back()->rfind("bytes=", 0) == 0 && *ranges.back() != "bytes=0-")
        << ranges.back().value_or("none");
    EXPECT_EQ(core.error<fn::getTaskAction>(first.id, std::string("cancel")),
              "this action is not possible while the task is Completed");

    // Cancel: a running task answers at once and ends canceled; a queued one is canceled at once.
    const auto running = core.value<fn::getStartDownload>(http_request(files.add("d.mp3", kMiB, 64 * 1024), "D"));
    ASSERT_TRUE(core.next_event([&](const GetEvent& e) {
        return e.kind == kestova::api::GetEventKind::progress && e.taskId == running.id && e.downloaded > 0;
    }));
    // E also stalls. When D is canceled E may take the free slot, and it must not finish before
    // the pause below reaches it.
    const auto queued = core.value<fn::getStartDownload>(http_request(files.add("e.mp3", kMiB, 64 * 1024), "E"));
    ASSERT_EQ(core.call<fn::getTaskAction>(running.id, std::string("cancel")), Bytes{0});
    ASSERT_TRUE(core.task_state(running.id, "canceled"));
    // E may be queued or already downloading by now. Pausing brings it to the same state either
    // way, from which the cancel takes effect at once.
    ASSERT_EQ(core.call<fn::getPauseAll>(true), Bytes{0});
    ASSERT_TRUE(core.task_state(queued.id, "paused"));
    ASSERT_EQ(core.call<fn::getTaskAction>(queued.id, std::string("cancel")), Bytes{0});
    ASSERT_TRUE(core.task_state(queued.id, "canceled"));
    EXPECT_FALSE(fs::exists(fs::path(core.downloads()) / "D.mp3"));
    const auto history = core.value<fn::getHistory>(uint32_t{10000});
    // Five tasks have ended: A, B and C completed, D and E canceled.
    ASSERT_EQ(history.size(), 5u);
    // The newest entry comes first, and E was the last to end.
    EXPECT_TRUE(history[0].canceled);
    EXPECT_EQ(history[0].taskId, queued.id);
    // A limit of 0 gives no entries; it does not mean "without a limit".
    EXPECT_TRUE(core.value<fn::getHistory>(uint32_t{0}).empty());
    EXPECT_TRUE(core.value<fn::getTasks>().empty());
}

// One link first fails and then works, so the same task goes from failed to queued to completed.
TEST(DownloadsService, RetryAndRestartQueueAFailedTaskAgain) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    Files files;
    // The link is put together by hand because files.add would make the file available at once.
    const auto url = files.server.base() + "/late.mp3";  // 404 until it is added
    const auto task = core.value<fn::getStartDownload>(http_request(url, "Late"));
    auto failed = core.task_state(task.id, "failed");
    ASSERT_TRUE(failed);
    // The event of the failure carries the message that the UI can show with the task.
    EXPECT_TRUE(failed->task->errorMessage);

    // From here on the same link answers with a file of 1 MiB.
    files.add("late.mp3", kMiB);
    ASSERT_EQ(core.call<fn::getTaskAction>(task.id, std::string("retry")), Bytes{0});
    auto requeued = core.task_state(task.id, "queued");
    ASSERT_TRUE(requeued);
    // Queueing the task again clears the error of the earlier attempt.
    EXPECT_FALSE(requeued->task->errorMessage);
    ASSERT_TRUE(core.task_state(task.id, "completed"));
    EXPECT_EQ(core.error<fn::getTaskAction>(task.id, std::string("restart")),
              "this action is not possible while the task is Completed");
}

// The defaults are read before anything is set, since a stored value would hide them.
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

    // stored is the number that is kept, max_downloads the number that may run once the mode has
    // had its say.
    struct Case {
        uint32_t concurrency;
        const char* mode;
        uint32_t stored, max_downloads;
    };
    // The request is first brought into 1 to 8: 0 becomes 1 and 12 becomes 8. The mode then caps
    // what runs: balanced at 3, performance at 8, eco at 1. So 12 in balanced mode stores 8 and
    // runs 3, and 5 in eco mode stores 5 and runs 1.
    for (const Case& c : {Case{0, "balanced", 1, 1}, Case{12, "balanced", 8, 3}, Case{12, "performance", 8, 8},
                          Case{5, "eco", 5, 1}}) {
        // The mode is set first, so the settings answered by the second call reflect both values.
        core.value<fn::getSetResourceMode>(std::string(c.mode));
        s = core.value<fn::getSetConcurrency>(c.concurrency);
        EXPECT_EQ(s.concurrency, c.stored) << c.concurrency << " " << c.mode;
        EXPECT_EQ(s.maxDownloads, c.max_downloads) << c.concurrency << " " << c.mode;
        EXPECT_EQ(s.resourceMode, c.mode);
    }
    EXPECT_EQ(core.error<fn::getSetResourceMode>(std::string("turbo")), "unknown mode: turbo");
    // The refused mode left the stored one alone; "eco" is from the last case above.
    EXPECT_EQ(core.value<fn::getSettings>().resourceMode, "eco");

    // Each set of values has one wrong field: the height 900, the audio "ogg", the limit
    // 2147483648, which is 2 to the power of 31, and the language "de". The other fields are
    // acceptable, so that one field causes the refusal.
    for (auto [height, audio, limit, subtitles] :
         {std::tuple{900u, "mp3-320", uint64_t{0}, ""}, std::tuple{1080u, "ogg", uint64_t{0}, ""},
          std::tuple{1080u, "m4a", uint64_t{2147483648}, ""}, std::tuple{1080u, "m4a", uint64_t{0}, "de"}})
        EXPECT_EQ(core.error<fn::getSetDownloadPrefs>(uint32_t{height}, std::string(audio), limit, std::string(subtitles)),
                  "invalid download preferences");
    // The last two sets held the valid audio "m4a". It was not stored, so the four fields are
    // accepted or refused together.
    EXPECT_EQ(core.value<fn::getSettings>().defaultAudio, "mp3-320");
    s = core.value<fn::getSetDownloadPrefs>(uint32_t{720}, std::string("flac"), uint64_t{1000000}, std::string("fr"));
    EXPECT_EQ(s.defaultVideoHeight, 720u);
    EXPECT_EQ(s.defaultAudio, "flac");
    EXPECT_EQ(s.speedLimit, 1000000u);
    EXPECT_EQ(s.subtitles, "fr");

    // Out-of-range stored values read as their defaults.
    {
        auto c = core.open();
        // Written past the setter, which would refuse such a number. Values are stored as JSON,
        // which is why the text in the next statement has quotes of its own.
        ASSERT_TRUE(c.execute("UPDATE settings SET value = '5000000000' WHERE key = 'speed_limit'"));
        ASSERT_TRUE(c.execute("UPDATE settings SET value = '\"wav\"' WHERE key = 'default_audio'"));
    }
    // The settings were changed behind the core's back, so this passes only if they are read from
    // the database again. Each value falls back by itself to its default.
    s = core.value<fn::getSettings>();
    EXPECT_EQ(s.speedLimit, 0u);
    EXPECT_EQ(s.defaultAudio, "mp3-320");

    // A plain file and a relative path give the same answer as folders that cannot be used.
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

// The line the child prints once its download is under way.
std::string read_line(int fd) {
    // Reads single bytes up to the line's end. The end of the pipe also ends the loop, so a child
    // that stops early gives a short or empty line instead of an error.
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// The first core runs as a program of its own, because killing it must not end the test. The file
// server lives in the test and outlasts it.
TEST(DownloadsService, KilledCoreRecoversAndResumesItsDownloadAtTheNextStart) {
    DataFolder data;
    Files files;
    const auto url = files.add("film.mp4", 8 * kMiB, kMiB);  // the first answer stalls after 1 MiB

    // The child's standard output goes into this pipe; the test reads the task's id from the other
    // end.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child has no use for the reading end and closes it.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = KV_DOWNLOADS_CHILD;
    // The arguments must be writable pointers and the list must end with a null pointer. The
    // strings they point into stay alive until the call below has returned.
    std::vector<char*> argv{program.data(), data.path.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // This blocks until the child reports. The test's own copy of the writing end is closed by
    // now, so the death of the child ends the read instead of leaving it waiting.
    const auto ready = read_line(out[0]);
    ::close(out[0]);
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    // The id follows the six characters of "ready ".
    const auto id = ready.substr(6);
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the killed process is gone, so that two cores never work on the data folder at
    // the same time.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died from the signal. Had it returned by itself, with 1 or 2, this would
    // not be a test of a killed core.
    ASSERT_TRUE(WIFSIGNALED(status));

    DownloadsCore core(data.path);
    core.start();
    auto tasks = core.value<fn::getTasks>();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].id, id);
    EXPECT_EQ(tasks[0].state, "paused");  // it was downloading and can resume
    EXPECT_TRUE(tasks[0].supportsResume);
    // A second start on the same database changes nothing.
    ASSERT_EQ(core.call<fn::getStart>(core.downloads()), Bytes{0});
    // The task is still paused: the repeated start neither queued it nor recovered it a second
    // time.
    EXPECT_EQ(core.value<fn::getTasks>()[0].state, "paused");

    ASSERT_EQ(core.call<fn::getTaskAction>(id, std::string("resume")), Bytes{0});
    auto done = core.task_state(id, "completed");
    ASSERT_TRUE(done);
    // The bytes from before the kill and those fetched after it must form the original file
    // without a gap or an overlap.
    EXPECT_EQ(file_text(*done->task->path), files.body("film.mp4"));
    const auto ranges = files.server.ranges();
    // At least one request came from the killed child and one from the resume.
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_TRUE(ranges.back() && *ranges.back() != "bytes=0-") << ranges.back().value_or("none");
}

TEST(DownloadsService, StartRequestsAreCheckedBeforeAnythingIsQueued) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    // Each case starts from an acceptable request and gets its own change, so the refusal can be
    // traced to that change.
    auto with = [](auto change) {
        auto r = http_request("http://127.0.0.1:9/a.mp3", "A");
        change(r);
        return r;
    };
    // The format cases belong together: the http engine refuses a request that brings a format id,
    // while "ytdlp" refuses one that brings none.
    const std::pair<StartRequest, std::string> refused[] = {
        {with([](StartRequest& r) { r.url = "  "; }), "the link is empty"},
        {with([](StartRequest& r) { r.url = "ftp://127.0.0.1/a"; }), "only http and https links are supported"},
        {with([](StartRequest& r) { r.url = "http://u:p@127.0.0.1/a"; }),
         "links containing a user name or password are not accepted"},
        {with([](StartRequest& r) { r.formatId = R"({"s":"best"})"; }), "unknown engine or format"},
        {with([](StartRequest& r) { r.engine = "torrent"; }), "unknown engine or format"},
        {with([](StartRequest& r) { r.engine = "ytdlp"; }), "invalid format: invalid format"},
        {with([](StartRequest& r) { r.extension = "m p3"; }), "invalid file extension"},
    };
    for (const auto& [request, text] : refused) EXPECT_EQ(core.error<fn::getStartDownload>(request), text) << text;
    // Not one of the refused requests left a task behind.
    EXPECT_TRUE(core.value<fn::getTasks>().empty());

    // A long title keeps its first 300 characters; a picture outside the sources folder is dropped.
    auto request = with([&](StartRequest& r) {
        r.title = std::string(400, 't');
        // The picture exists, as it is written before the request is sent. It is dropped for its
        // place, not because it is missing.
        r.thumbnail = data.path + "/elsewhere.jpg";
        r.startNow = true;
    });
    std::ofstream(data.path + "/elsewhere.jpg") << "x";
    core.value<fn::getSetConcurrency>(uint32_t{1});
    const auto task = core.value<fn::getStartDownload>(request);
    EXPECT_EQ(task.title, std::string(300, 't'));
    // The file name is cut shorter than the title: 176 letters and the four characters of ".mp3"
    // make 180.
    EXPECT_EQ(task.fileName, std::string(176, 't') + ".mp3");
    EXPECT_FALSE(task.thumbnail);
}

// Checks first that refused playlists queue nothing, then how the picks of an accepted one are
// named and where they go.
TEST(DownloadsService, PlaylistPicksBecomeNumberedTasksInTheirOwnFolder) {
    DataFolder data;
    DownloadsCore core(data.path);
    core.start();
    core.value<fn::getPauseAll>(true);
    kestova::api::WebPlaylistStart start;
    start.title = "Mix";
    start.formatId = R"({"s":"ba","x":"mp3","b":320})";
    start.formatLabel = "MP3";
    start.extension = "mp3";
    start.audio = true;
    start.inFolder = true;
    EXPECT_EQ(core.value<fn::getStartPlaylist>(start), 0u);  // no picks: nothing queued

    // The 201 picks are all empty. The answer names their number and not their links, so the count
    // is checked first.
    start.picks.resize(201);
    EXPECT_EQ(core.error<fn::getStartPlaylist>(start), "too many entries");
    // Each pick has its number in the playlist, its link and its title. The titles cover spaces at
    // the ends, no title at all and a character that file names do not keep.
    start.picks = {{3, "https://video.example/watch?v=3", "  First  ", std::nullopt},
                   {7, "https://video.example/watch?v=7", "", std::nullopt},
                   {120, "https://video.example/watch?v=120", "Last: one", std::nullopt}};
    // Only the second pick is bad. The task list is still empty afterwards, so all links are
    // checked before the first task is queued.
    auto bad = start;
    bad.picks[1].url = "mailto:x@y";
    EXPECT_EQ(core.error<fn::getStartPlaylist>(bad), "only http and https links are supported");
    bad = start;
    bad.formatId = "{";
    EXPECT_EQ(core.error<fn::getStartPlaylist>(bad).rfind("invalid format: ", 0), 0u);
    EXPECT_TRUE(core.value<fn::getTasks>().empty());

    EXPECT_EQ(core.value<fn::getStartPlaylist>(start), 3u);
    const auto tasks = core.value<fn::getTasks>();
    ASSERT_EQ(tasks.size(), 3u);
    // The number comes from the pick and not from its place in the selection; it is filled up to
    // three digits, 3 to 003. The spaces around the title are gone.
    EXPECT_EQ(tasks[0].fileName, "003 - First.mp3");
    // A pick without a title is named after the playlist and its number.
    EXPECT_EQ(tasks[1].title, "Mix 7");
    EXPECT_EQ(tasks[1].fileName, "007 - Mix 7.mp3");
    // The colon becomes an underscore in the file name.
    EXPECT_EQ(tasks[2].fileName, "120 - Last_ one.mp3");
    for (const auto& t : tasks) {
        // The folder takes the playlist's title and lies inside the downloads folder.
        EXPECT_EQ(t.destDir, core.downloads() + "/Mix");
        EXPECT_EQ(t.engine, "ytdlp");
        EXPECT_EQ(t.sourceHost, "video.example");
    }
    EXPECT_TRUE(fs::is_directory(core.downloads() + "/Mix"));
}

// The environment is changed for the whole process and is set before the core is built, so that
// the start sees it. Other tests are not affected, as each has its own process.
TEST(DownloadsService, AnEmptyDefaultFolderStandsForTheUsersDownloads) {
    DataFolder data;
    ::setenv("HOME", data.path.c_str(), 1);
    ::unsetenv("XDG_DOWNLOAD_DIR");
    ::setenv("XDG_CONFIG_HOME", (data.path + "/config").c_str(), 1);
    // With XDG_DOWNLOAD_DIR unset, the folder has to come from the user-dirs.dirs file in this
    // config folder.
    fs::create_directories(data.path + "/config");
    std::ofstream(data.path + "/config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n";
    DownloadsCore core(data.path);
    // An empty text is passed on purpose in place of a folder.
    core.start(std::string());
    // $HOME in the file is replaced by the data folder set above, and a folder "Kestova" is added
    // below the user's own.
    EXPECT_EQ(core.value<fn::getSettings>().downloadDir, data.path + "/Telechargements/Kestova");
}

}  // namespace
