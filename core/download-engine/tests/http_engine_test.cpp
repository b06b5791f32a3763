/*
 * Drives HttpEngine through whole download attempts against a scripted server and checks the
 * placed file, the partial file, the side record and the reports. The fixture gives each test its
 * own folder and one EngineRequest that the test adjusts. Attempts within a test share that
 * folder, so what one leaves on disk is what the next resumes from, and the order of steps
 * matters. Two tests without the fixture check the text form of the side record and the rules that
 * tell whether the remote file changed. Tests that need a small or second volume mount one and are
 * skipped where that is not permitted.
 */
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/download/http_engine.hpp"
#include "kestova/download/task_runner.hpp"
#include "run_coroutine.hpp"

using namespace kestova::download;
using namespace kestova::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace kestova::download {
// GoogleTest finds this by the namespace of its argument, so it has to live beside DownloadError;
// inside the unnamed namespace below it would not be picked up.
void PrintTo(const DownloadError& e, std::ostream* os) { *os << e.text(); }
}  // namespace kestova::download

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

const std::string kBody = pattern_bytes(0, 1000);
// The quotes belong to the tag: they are sent in ETag, stored in the record and returned in
// If-Range just like this.
const std::string kTag = "\"v1\"";

// Holds one download's request and the folder it works in. A test may change request_ between
// attempts, and the disk state carries over until TearDown removes it.
class HttpEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-http-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "out");
        request_.part_path = root_ / "out" / "clip.mp4.part";
        request_.dest_dir = root_ / "out";
        request_.file_name = "clip.mp4";
        request_.progress_interval = 1h;  // only the first and the last report pass
    }
    void TearDown() override {
        // Mounts go in reverse order, since a later one may lie on or refer to an earlier one.
        // They must be gone before remove_all, which would otherwise walk into them and fail on a
        // read-only one.
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        fs::remove_all(root_);
    }

    // A folder on a tmpfs of `size` ("4m"); false when mounting is not permitted.
    bool small_volume(const fs::path& dir, const char* size) {
        fs::create_directories(dir);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) return false;
        // Recorded only after the mount succeeded, so TearDown unmounts nothing that was never
        // mounted.
        mounts_.push_back(dir);
        return true;
    }

    // Each call builds a new engine on the shared client and clears reports_, so the reports
    // describe the latest attempt alone. The engine keeps nothing from one call to the next; a
    // resumed download has to find its state on disk. The callback `also` runs after the report is
    // stored, while the transfer is still going on.
    EngineResult attempt(std::shared_ptr<CancelSignal> cancel = CancelSignal::create(),
                         std::function<void(const ProgressReport&)> also = {}) {
        reports_.clear();
        HttpEngine engine(client_);
        const ProgressCallback progress = [&](const ProgressReport& r) {
            reports_.push_back(r);
            if (also) also(r);
        };
        return run_coroutine(engine.start(request_, progress, std::move(cancel)));
    }

    // Without a record nothing is written, but nothing is deleted either. A record left by an
    // earlier case would still be found, so it must be gone before this is called.
    void partial(const std::string& bytes, std::optional<std::string> record) {
        spill(request_.part_path, bytes);
        if (record) spill(resume_record_path(request_.part_path), *record);
    }

    bool record_exists() const { return fs::exists(resume_record_path(request_.part_path)); }
    // After a success the side record names the placed file until the runner, having stored the
    // completion, deletes it (as done here).
    bool record_names(const fs::path& placed) {
        const auto record = decode_resume_record(slurp(resume_record_path(request_.part_path)));
        struct stat st {};
        const bool names = record && record->placed && ::stat(placed.c_str(), &st) == 0 &&
                           record->placed == FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        // Deleted whether or not it matched, which lets the next case in a loop start without an
        // old record.
        fs::remove(resume_record_path(request_.part_path));
        return names;
    }

    fs::path root_;
    std::vector<fs::path> mounts_;
    EngineRequest request_;
    std::shared_ptr<HttpClient> client_ = HttpClient::create();
    std::vector<ProgressReport> reports_;
};

}  // namespace

TEST(ResumeRecord, ReadsOnlyWellFormedRecords) {
    // Of two total lines the last one counts, so this gives 2000 and not 1000. The carriage return
    // and the blanks around the number are dropped, and the unknown key is ignored.
    EXPECT_EQ(decode_resume_record("total=1000\r\nvalidator=\"a\"\nother=1\ntotal= 2000 \n"),
              (ResumeRecord{2000, "\"a\""}));
    EXPECT_EQ(decode_resume_record("validator=Wed, 21 Oct 2015 07:28:00 GMT"),
              (ResumeRecord{std::nullopt, "Wed, 21 Oct 2015 07:28:00 GMT"}));
    // One bad line spoils the whole record: "total=1" is fine by itself, but the empty validator
    // after it leaves nothing usable. The tab in the last text is refused as part of a validator.
    for (const char* bad : {"", "other=1\n", "total=abc\n", "total=1\nvalidator=\n", "validator=a\tb\n"})
        EXPECT_EQ(decode_resume_record(bad), std::nullopt) << bad;
    const ResumeRecord both{1000, "\"x\""};
    EXPECT_EQ(encode_resume_record(both), "total=1000\nvalidator=\"x\"\n");
    EXPECT_EQ(decode_resume_record(encode_resume_record(both)), both);
}

TEST(ResumeRecord, StoresStrongTagsElseTheDateAndComparesTagsOnly) {
    // The W/ prefix marks a weak tag, which does not promise identical bytes and so cannot vouch
    // for joining two parts of a file. The date is stored in its place.
    const HttpHeaders weak = {{"ETag", "W/\"w\""}, {"Last-Modified", "Tue, 01 Jan 2030 00:00:00 GMT"}};
    EXPECT_EQ(new_resume_record(weak, 5), (ResumeRecord{5, "Tue, 01 Jan 2030 00:00:00 GMT"}));
    EXPECT_EQ(new_resume_record({{"ETag", " \"s\" "}}, std::nullopt), (ResumeRecord{std::nullopt, "\"s\""}));
    EXPECT_EQ(new_resume_record({}, std::nullopt), (ResumeRecord{}));

    const ResumeRecord tagged{1000, "\"s\""};
    EXPECT_FALSE(remote_changed(tagged, 1000, {{"ETag", " \"s\""}}));
    EXPECT_TRUE(remote_changed(tagged, 1000, {{"ETag", "\"t\""}}));
    // A different total is enough to count as a change, even without any header to compare. An
    // unknown total, as in the next check, says nothing and is no change.
    EXPECT_TRUE(remote_changed(tagged, 999, {}));
    EXPECT_FALSE(remote_changed(tagged, std::nullopt, {}));
    const ResumeRecord dated{std::nullopt, "Tue, 01 Jan 2030 00:00:00 GMT"};
    // A record that holds a date has no tag to compare, so neither a new tag nor another date
    // counts as a change here. The server judges the date itself through If-Range.
    EXPECT_FALSE(remote_changed(dated, 1000, {{"ETag", "\"t\""}, {"Last-Modified", "other"}}));
    EXPECT_EQ(resume_record_path("/d/a.mp4.part"), fs::path("/d/a.mp4.part.id"));
}

TEST_F(HttpEngineTest, FreshDownloadKeepsARecordWhileRunningAndPlacesTheFile) {
    std::optional<std::string> record_seen;
    HttpTestServer server([](const SeenRequest& r) { return serve_resource({kBody, kTag}, r); });
    request_.url = server.url("/clip.mp4");
    const auto done = attempt(CancelSignal::create(), [&](const ProgressReport& r) {
        // The first report comes when no body byte has been counted yet. Reading the record at
        // that moment shows that it is on disk before the transfer gets anywhere, so an attempt
        // cut off early can still be resumed.
        if (r.downloaded == 0) record_seen = slurp(resume_record_path(request_.part_path));
    });
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(done->final_path, root_ / "out" / "clip.mp4");
    EXPECT_EQ(done->size, 1000u);
    EXPECT_EQ(slurp(done->final_path), kBody);
    EXPECT_EQ(record_seen, "total=1000\nvalidator=\"v1\"\n");
    EXPECT_TRUE(record_names(done->final_path));
    EXPECT_FALSE(fs::exists(request_.part_path));
    ASSERT_EQ(reports_.size(), 3u);  // at once, the first piece, the end
    EXPECT_EQ(reports_.front().downloaded, 0u);
    EXPECT_EQ(reports_.back().downloaded, 1000u);
    EXPECT_TRUE(reports_.back().supports_resume);
    EXPECT_EQ(reports_.back().total, 1000u);
    // One request was made, and it carried no Range header.
    EXPECT_EQ(server.ranges(), (std::vector<std::optional<std::string>>{std::nullopt}));
}

// What is on disk before the attempt, what the server holds, and what the attempt must ask for.
// A start after a kill between the final move and the task's store of it: the side record names
// the placed file, which is the answer without a request; a file of that name and size that the
// record does not name is not taken for it.
TEST_F(HttpEngineTest, AFilePlacedBeforeItsTaskRecordedItIsTheAnswer) {
    HttpTestServer server([](const SeenRequest& r) { return serve_resource({kBody, kTag}, r); });
    request_.url = server.url("/clip.mp4");
    spill(request_.dest_dir / "clip.mp4", std::string(1000, 'o'));  // taken: the download becomes "clip (1).mp4"
    const auto first = attempt();
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->final_path, request_.dest_dir / "clip (1).mp4");
    // The record is still there because nothing has played the runner's part and deleted it. This
    // is the state that a kill right after the move leaves behind.
    ASSERT_TRUE(record_exists());

    const auto again = attempt();
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->final_path, first->final_path);
    EXPECT_EQ(again->size, 1000u);
    // Still the one request of the first attempt: the second answered from the record and the
    // placed file, and so had no progress to report.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(reports_.empty());

    // The placed file gone (moved away by the user): the record names nothing, the download runs.
    fs::remove(first->final_path);
    const auto fresh = attempt();
    ASSERT_TRUE(fresh) << fresh.error().text();
    // The name "clip (1).mp4" is free again while "clip.mp4" is still taken, so the new download
    // ends up under the same name as before.
    EXPECT_EQ(fresh->final_path, request_.dest_dir / "clip (1).mp4");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(record_names(fresh->final_path));
}

// The engine's file work (the look at what an earlier attempt left, the partial file, the move)
// runs on the request's blocking executor, never on the runtime that the indexer and torrents
// share: while that executor is busy, the attempt does not even send its request.
TEST_F(HttpEngineTest, FileWorkRunsOnTheBlockingExecutor) {
    HttpTestServer server([](const SeenRequest& r) { return serve_resource({kBody, kTag}, r); });
    request_.url = server.url("/clip.mp4");
    // A single thread, which the task posted below holds until the promise is fulfilled. Any file
    // work the engine posts to this pool has to queue behind it.
    asio::thread_pool blocking(1);
    std::promise<void> release;
    asio::post(blocking, [gate = release.get_future().share()] { gate.wait(); });
    request_.blocking = blocking.get_executor();
    // attempt() blocks its caller until the download ends, so it needs a thread of its own while
    // this one watches the server and then opens the gate.
    auto running = std::async(std::launch::async, [&] { return attempt(); });
    // This must not end the test early: leaving before set_value would destroy `running` first,
    // and its destructor waits for an attempt that is itself waiting for the gate.
    EXPECT_FALSE(server.wait_for_requests(1, std::chrono::milliseconds(500)));
    release.set_value();
    const auto done = running.get();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(slurp(done->final_path), kBody);
    blocking.join();
}

TEST_F(HttpEngineTest, ResumesOnlyFromAUsableRecord) {
    // range and if_range are the headers the engine must send, with nullopt meaning the header is
    // absent. first_report shows what became of the partial file: 400 means its bytes were kept, 0
    // that the download began anew.
    struct Case {
        const char* name;
        std::string on_disk;
        std::optional<std::string> record;
        Resource served;
        std::optional<std::string> range, if_range;
        uint64_t first_report;
    };
    // A total alone is enough to ask for a range, but then there is no If-Range to send. A
    // validator goes back to the server as stored, even "Mon", which is no full date. The
    // oversized record begins with a valid total line and is still ignored as a whole.
    const std::vector<Case> cases = {
        {"tag and total", kBody.substr(0, 400), "total=1000\nvalidator=\"v1\"\n", {kBody, kTag}, "bytes=400-", kTag, 400},
        {"tag only", kBody.substr(0, 400), "validator=\"v1\"\n", {kBody, kTag}, "bytes=400-", kTag, 400},
        {"date", kBody.substr(0, 400), "total=1000\nvalidator=Mon\n", {kBody, std::nullopt, "Mon"}, "bytes=400-", "Mon", 400},
        {"total only", kBody.substr(0, 400), "total=1000\n", {kBody}, "bytes=400-", std::nullopt, 400},
        {"empty partial", "", "total=1000\n", {kBody, kTag}, std::nullopt, std::nullopt, 0},
        {"no record", kBody.substr(0, 400), std::nullopt, {kBody, kTag}, std::nullopt, std::nullopt, 0},
        {"letters", kBody.substr(0, 400), "total=abc\n", {kBody, kTag}, std::nullopt, std::nullopt, 0},
        {"oversized", kBody.substr(0, 400), "total=1000\n" + std::string(1100, '#'), {kBody, kTag}, std::nullopt, std::nullopt, 0},
        // Another tag: the server ignores the range and sends everything again.
        {"changed", std::string(400, 'z'), "total=1000\nvalidator=\"old\"\n", {kBody, kTag}, "bytes=400-", "\"old\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the name for this case; with the file of the case before still there, the download
        // would be placed as "clip (1).mp4".
        fs::remove(request_.dest_dir / "clip.mp4");
        partial(c.on_disk, c.record);
        HttpTestServer server([&](const SeenRequest& r) { return serve_resource(c.served, r); });
        request_.url = server.url("/clip.mp4");
        const auto done = attempt();
        ASSERT_TRUE(done) << done.error().text();
        // In the changed case the 400 bytes on disk were all z, so equality with kBody also proves
        // that they were overwritten and not appended to.
        EXPECT_EQ(slurp(done->final_path), kBody);
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].header("Range"), c.range);
        EXPECT_EQ(seen[0].header("If-Range"), c.if_range);
        EXPECT_EQ(reports_.front().downloaded, c.first_report);
        EXPECT_TRUE(record_names(done->final_path));
    }
}

// All 1,000 bytes are already on disk, so the engine asks for what follows byte 1,000. A 416 that
// names a total of 1000 and the known tag then means that nothing is missing, while a 206 has to
// start at exactly 1000.
TEST_F(HttpEngineTest, AnswersToARangeRequest) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::optional<DownloadError> error;  // none: the 1,000 bytes on disk are the finished file
        bool kept;                           // partial file and record still there
    };
    const auto with = [](int status, std::vector<std::pair<std::string, std::string>> headers, std::string body = {}) {
        ScriptedReply r;
        r.status = status;
        r.headers = std::move(headers);
        r.body = std::move(body);
        return r;
    };
    // With this error the partial file and the record are both removed, so the next attempt finds
    // nothing to resume and starts from byte 0. The other errors in the table leave both in place.
    const auto changed = DownloadError::network("the remote file changed; restarting from the beginning");
    const std::vector<Case> cases = {
        {"complete", with(416, {{"Content-Range", "bytes */1000"}, {"ETag", kTag}}), std::nullopt, false},
        {"grown", with(416, {{"Content-Range", "bytes */2000"}, {"ETag", kTag}}), changed, false},
        {"retagged", with(416, {{"Content-Range", "bytes */1000"}, {"ETag", "\"v2\""}}), changed, false},
        {"wrong start", with(206, {{"Content-Range", "bytes 500-999/1000"}}, kBody.substr(500)),
         DownloadError::network("unexpected Content-Range from server"), true},
        {"no start", with(206, {{"Content-Range", "bytes */1000"}}), DownloadError::network("unexpected Content-Range from server"), true},
        {"changed 206", with(206, {{"Content-Range", "bytes 1000-1999/2000"}, {"ETag", "\"v2\""}}, kBody), changed, false},
        {"404", with(404, {}), DownloadError::http(404), true},
        {"410", with(410, {}), DownloadError::http(410), true},
        {"429", with(429, {}), DownloadError::http(429), true},
        {"503", with(503, {}), DownloadError::http(503), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(request_.dest_dir / "clip.mp4");
        partial(kBody, "total=1000\nvalidator=\"v1\"\n");
        HttpTestServer server([&](const SeenRequest&) { return c.reply; });
        request_.url = server.url("/clip.mp4");
        const auto done = attempt();
        if (!c.error) {
            ASSERT_TRUE(done) << done.error().text();
            EXPECT_EQ(done->size, 1000u);
            EXPECT_EQ(slurp(done->final_path), kBody);
            // Nothing was transferred, so not even the first report was made.
            EXPECT_TRUE(reports_.empty());
            EXPECT_TRUE(record_names(done->final_path));
        } else {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error(), *c.error);
        }
        EXPECT_EQ(fs::exists(request_.part_path), c.kept);
        // In the case that succeeds, the record is gone because record_names above deleted it.
        EXPECT_EQ(record_exists(), c.kept);
    }
    // Without a partial file a 416 is the server's error.
    fs::remove(request_.part_path);
    fs::remove(resume_record_path(request_.part_path));
    // The same 416 that finished the download in the first case. With no partial file there is no
    // range to be beyond, so the answer is passed on as a plain HTTP error.
    HttpTestServer server([&](const SeenRequest&) { return cases[0].reply; });
    request_.url = server.url("/clip.mp4");
    EXPECT_EQ(attempt().error(), DownloadError::http(416));
}

TEST_F(HttpEngineTest, BodyLengthsAgainstTheAnnouncedSize) {
    // Short of its Content-Length: the client's error; the bytes and the record stay for the next
    // attempt, and a weak tag gave way to the date.
    HttpTestServer short_server([](const SeenRequest&) {
        ScriptedReply r;
        r.headers = {{"Accept-Ranges", "bytes"}, {"ETag", "W/\"weak\""}, {"Last-Modified", "Mon"}};
        r.body = kBody.substr(0, 600);
        // The header promises 1,000 bytes and 600 are sent, so the client can see the shortfall by
        // itself and the engine only passes its error on.
        r.announced_length = 1000;
        return r;
    });
    request_.url = short_server.url("/clip.mp4");
    EXPECT_EQ(attempt().error().kind, DownloadError::Kind::Network);
    EXPECT_EQ(slurp(request_.part_path), kBody.substr(0, 600));
    EXPECT_EQ(slurp(resume_record_path(request_.part_path)), "total=1000\nvalidator=Mon\n");

    // Short of the total of its Content-Range, the body closed by the connection's end.
    HttpTestServer closing_server([](const SeenRequest&) {
        ScriptedReply r;
        r.status = 206;
        // This range continues the 600 bytes left by the attempt above, so the two blocks must run
        // in this order. The reply has no length of its own; 600 + 300 = 900 falls short of the
        // 1,000 in Content-Range, and the engine has to notice that.
        r.headers = {{"Content-Range", "bytes 600-999/1000"}};
        r.body = kBody.substr(600, 300);
        r.omit_length = true;
        return r;
    });
    request_.url = closing_server.url("/clip.mp4");
    EXPECT_EQ(attempt().error(), DownloadError::network("connection closed after 900 of 1000 bytes"));
    EXPECT_EQ(slurp(request_.part_path), kBody.substr(0, 900));
    EXPECT_TRUE(record_exists());

    // Long: the piece that would pass the total is not written.
    partial(kBody.substr(0, 400), "total=1000\n");
    HttpTestServer long_server([](const SeenRequest&) {
        ScriptedReply r;
        r.status = 206;
        r.headers = {{"Content-Range", "bytes 400-999/1000"}};
        // 400 bytes on disk, 600 more and the 5 of "extra" make 1,005, which is over the announced
        // 1,000.
        r.body = kBody.substr(400) + "extra";
        r.omit_length = true;
        return r;
    });
    request_.url = long_server.url("/clip.mp4");
    EXPECT_EQ(attempt().error(), DownloadError::network_final("server sent more data than announced"));
    EXPECT_EQ(slurp(request_.part_path).substr(0, 400), kBody.substr(0, 400));
    // Only an upper bound, because it depends on how the network splits the body. Arriving as one
    // piece, nothing of it is written and 400 bytes remain; split in two, the first part may
    // already be on disk.
    EXPECT_LE(fs::file_size(request_.part_path), 1000u);

    // A part of the file that nobody asked for is not the file.
    fs::remove(request_.part_path);
    fs::remove(resume_record_path(request_.part_path));
    HttpTestServer piece_server([](const SeenRequest&) {
        ScriptedReply r;
        r.status = 206;
        // The range starts at 0, where a new download starts as well, so its bytes are kept. Only
        // the total of 1000 tells that 500 are still to come, and that total goes into the record
        // without a validator.
        r.headers = {{"Content-Range", "bytes 0-499/1000"}, {"Accept-Ranges", "bytes"}};
        r.body = kBody.substr(0, 500);
        return r;
    });
    request_.url = piece_server.url("/clip.mp4");
    EXPECT_EQ(attempt().error(), DownloadError::network("connection closed after 500 of 1000 bytes"));
    EXPECT_EQ(slurp(resume_record_path(request_.part_path)), "total=1000\n");
    EXPECT_FALSE(fs::exists(request_.dest_dir / "clip.mp4"));

    // Unannounced: any length is accepted, and nothing can be resumed.
    fs::remove(request_.part_path);
    fs::remove(resume_record_path(request_.part_path));
    HttpTestServer open_server([](const SeenRequest&) {
        ScriptedReply r;
        // The reply has a tag but gives neither a length nor Accept-Ranges. The tag by itself does
        // not make the reports promise a resume, and the total stays unset.
        r.headers = {{"ETag", kTag}};
        r.body = kBody;
        r.omit_length = true;
        return r;
    });
    request_.url = open_server.url("/clip.mp4");
    const auto done = attempt();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(done->size, 1000u);
    EXPECT_FALSE(reports_.back().supports_resume);
    EXPECT_FALSE(reports_.back().total);
}

// Attempts one after another, as the runner makes them: a body cut short, a busy server, then
// the rest of the file from where the first attempt stopped.
TEST_F(HttpEngineTest, LaterAttemptsResumeWhereTheFirstStopped) {
    const Resource resource{kBody, kTag};
    // An empty request has no Range header, so this is the reply for the whole file. Its body is
    // then cut to 600 bytes while the announced length stays at 1,000.
    ScriptedReply cut = serve_resource(resource, {});
    cut.body.resize(600);
    cut.announced_length = 1000;
    ScriptedReply busy;
    busy.status = 503;
    HttpTestServer server(in_sequence({always(cut), always(busy), [&](const SeenRequest& r) { return serve_resource(resource, r); }}));
    request_.url = server.url("/clip.mp4");
    EXPECT_EQ(attempt().error().kind, DownloadError::Kind::Network);
    EXPECT_EQ(attempt().error(), DownloadError::http(503));
    const auto done = attempt();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(slurp(done->final_path), kBody);
    // The 503 did not touch the partial file, so the second and the third attempt both ask from
    // byte 600.
    EXPECT_EQ(server.ranges(), (std::vector<std::optional<std::string>>{std::nullopt, "bytes=600-", "bytes=600-"}));
    EXPECT_EQ(server.requests().back().header("If-Range"), kTag);
}

TEST_F(HttpEngineTest, CancelStopsATrickleAndKeepsEveryByteReceived) {
    HttpTestServer server([](const SeenRequest& r) {
        auto reply = serve_resource({kBody, kTag}, r);
        // 100 bytes each 50 ms stretch the body over about half a second, which leaves time to
        // cancel in the middle of it.
        reply.trickle_bytes = 100;
        reply.trickle_delay = 50ms;
        return reply;
    });
    request_.url = server.url("/clip.mp4");
    // With no interval to wait out, progress is reported as it happens. With the hour set in
    // SetUp, the callback would not see 200 bytes before the end.
    request_.progress_interval = 0ms;
    auto cancel = CancelSignal::create();
    const auto done = attempt(cancel, [&](const ProgressReport& r) {
        if (r.downloaded >= 200) cancel->set();
    });
    EXPECT_EQ(done.error(), DownloadError::canceled());
    // Bytes that were reported must also be in the file when the attempt returns; otherwise a
    // resume would begin earlier than the user was shown.
    EXPECT_EQ(fs::file_size(request_.part_path), reports_.back().downloaded);
    EXPECT_TRUE(record_exists());
    EXPECT_TRUE(server.wait_for_idle());

    // A signal already set ends the attempt before any answer.
    EXPECT_EQ(attempt(cancel).error(), DownloadError::canceled());
}

TEST_F(HttpEngineTest, SpeedLimitCountsOnlyThisAttemptsBytes) {
    const std::string body = pattern_bytes(0, 600'000);
    HttpTestServer server([&](const SeenRequest& r) { return serve_resource({body, kTag}, r); });
    request_.url = server.url("/clip.mp4");
    request_.speed_limit = 400'000;
    // 200,000 of the 600,000 bytes are on disk already, which leaves 400,000 to be fetched under
    // the limit.
    partial(body.substr(0, 200'000), "total=600000\nvalidator=\"v1\"\n");
    const auto started = std::chrono::steady_clock::now();
    const auto done = attempt();
    ASSERT_TRUE(done) << done.error().text();
    // 400,000 new bytes at 400,000 bytes per second.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 995ms);
    EXPECT_EQ(slurp(done->final_path), body);
}

TEST_F(HttpEngineTest, SpaceAndWriteFailuresOfTheDisk) {
    if (!small_volume(root_ / "small", "4m")) GTEST_SKIP() << "mount not permitted";
    request_.dest_dir = root_ / "small";
    request_.part_path = root_ / "small" / "clip.mp4.part";
    HttpTestServer server([](const SeenRequest&) {
        ScriptedReply r;
        // 8u << 20 is 8,388,608 bytes, twice what the volume can hold.
        r.generated_size = 8u << 20;
        return r;
    });
    request_.url = server.url("/clip.mp4");
    // Announced: refused before anything is written; the reserve is not part of the need.
    const auto refused = attempt();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, DownloadError::Kind::InsufficientSpace);
    // Exactly the announced size. A reserve that the engine wants to keep free does not show up in
    // this number.
    EXPECT_EQ(refused.error().needed, 8u << 20);
    EXPECT_LE(refused.error().available, 4u << 20);
    EXPECT_FALSE(fs::exists(request_.part_path));

    // Unannounced: the disk fills up.
    server.set_handler([](const SeenRequest&) {
        ScriptedReply r;
        r.generated_size = 8u << 20;
        // Without a length there is nothing to compare with the free space beforehand, so the
        // failure comes from a write in mid-transfer. What was written until then stays in the
        // partial file.
        r.omit_length = true;
        return r;
    });
    EXPECT_EQ(attempt().error(), DownloadError::disk_full());
    EXPECT_GT(fs::file_size(request_.part_path), 0u);

    // A read-only folder.
    const fs::path locked = root_ / "locked";
    fs::create_directories(locked);
    // A bind mount takes its read-only flag only through a second call that remounts it, hence the
    // two steps.
    ASSERT_EQ(::mount(root_.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr), 0);
    // Recorded between the two calls, so that TearDown removes the bind mount even if the remount
    // fails and ends the test here.
    mounts_.push_back(locked);
    ASSERT_EQ(::mount(nullptr, locked.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // This is the existing out folder seen through the read-only mount, so the path is there but
    // no file can be created in it. Permission bits would not do: a process that may mount is
    // usually not held back by them.
    request_.dest_dir = locked / "out";
    request_.part_path = locked / "out" / "clip.mp4.part";
    server.set_handler([](const SeenRequest& r) { return serve_resource({kBody}, r); });
    EXPECT_EQ(attempt().error(), DownloadError::access_denied());
}

// A staging folder on another volume than the destination: the finished file is copied, made
// durable and moved in beside what is already there.
TEST_F(HttpEngineTest, FinishesAcrossVolumesWithoutReplacing) {
    if (!small_volume(root_ / "staging", "4m")) GTEST_SKIP() << "mount not permitted";
    // A rename cannot cross file systems, so placing the file from here takes the copying path.
    // The name in the destination is already taken, which also puts the numbering to the test.
    request_.part_path = root_ / "staging" / "clip.mp4.part";
    spill(request_.dest_dir / "clip.mp4", "mine");
    HttpTestServer server([](const SeenRequest& r) { return serve_resource({kBody, kTag}, r); });
    request_.url = server.url("/clip.mp4");
    const auto done = attempt();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(done->final_path, request_.dest_dir / "clip (1).mp4");
    EXPECT_EQ(slurp(done->final_path), kBody);
    // The copy must not replace a file that was there before, and its bytes are checked as well as
    // its name.
    EXPECT_EQ(slurp(request_.dest_dir / "clip.mp4"), "mine");
    EXPECT_FALSE(fs::exists(request_.part_path));
}

TEST_F(HttpEngineTest, RedirectToAFileIsANetworkError) {
    HttpTestServer server([](const SeenRequest&) { return redirect_to(302, "file:///etc/hostname"); });
    request_.url = server.url("/clip.mp4");
    const auto done = attempt();
    ASSERT_FALSE(done);
    // This is the final kind of network error, for which is_retryable gives false, so the runner
    // has a way to tell it from a dropped connection.
    EXPECT_EQ(done.error(), DownloadError::network_final("redirected to an address that is not http or https"));
    EXPECT_FALSE(fs::exists(request_.dest_dir / "clip.mp4"));
    EXPECT_FALSE(is_retryable(done.error()));  // another attempt meets the same redirect
}

// A 206 to a request that asked for no range, without a Content-Range, is the whole file.
TEST_F(HttpEngineTest, APartialAnswerWithoutContentRangeToAPlainRequestIsTheWholeFile) {
    HttpTestServer server([](const SeenRequest&) {
        ScriptedReply r;
        // There is no Content-Range to name a start or a total, and no range was asked for, so the
        // body is taken as it comes. A 206 that does name a larger total is held to it, as the
        // piece case in BodyLengthsAgainstTheAnnouncedSize shows.
        r.status = 206;
        r.body = kBody;
        return r;
    });
    request_.url = server.url("/clip.mp4");
    const auto done = attempt();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(slurp(done->final_path), kBody);
}
