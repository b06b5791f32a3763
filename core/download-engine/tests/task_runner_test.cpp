/*
 * Runs single tasks through the task runner with a scripted engine, and compares the stored row,
 * the events, the history and the files left on disk. A test enqueues a task while nothing may
 * start, scripts what the engine will do in each attempt, and then starts the task by hand.
 * Between start and end the runner checks the engine, the link and the free space, retries what
 * may pass, waits out an outage, and obeys pause and shutdown. Tests that end in Completed or
 * Failed collect their events to the end; the others wait for an event or state and then for the
 * manager to be idle.
 */
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "kestova/download/task_runner.hpp"
#include "queue_fixture.hpp"

using namespace kestova::download;
using namespace kestova::download::testing;
using kestova::storage::HistoryStatus;
using S = TaskState;

namespace {

// A harness whose queue holds one task, started by the test.
struct RunnerTest : ::testing::Test {
    // Held by pointer so that a test can replace it with a harness built from its own options.
    // That must come before the first enqueue, as the queue goes with the harness.
    std::unique_ptr<QueueHarness> h = std::make_unique<QueueHarness>();

    void enqueue(const std::string& id = "t") {
        // Without this the manager could start the task on its own before the test has scripted
        // the engine.
        h->manager->set_resource_limits({.concurrency = 0});
        ASSERT_TRUE(h->manager->enqueue_task(h->new_task(id)));
        h->drain();
    }
    // A failed fatal assertion returns from the function it stands in, which must return void. The
    // helper below returns events, so it has to call this one.
    void start(const std::string& id = "t") { ASSERT_TRUE(h->manager->start_task_now(id)); }
    // Runs the task until its runner ended; answers the events on the way.
    std::vector<TaskEvent> run_to_end(const std::string& id = "t") {
        start(id);
        // Stops only at Completed or Failed of this very task. A task that ends paused or waiting
        // would not satisfy it, so such tests wait in their own way.
        auto seen = h->events_until([&](const TaskEvent& e) {
            auto* t = std::get_if<TaskRecord>(&e);
            return t && t->id == id && (t->state == S::Completed || t->state == S::Failed);
        });
        h->wait_idle();
        // The history event follows the row that ended the wait above. Without the idle wait and
        // this second drain it would be missing from the answer.
        for (auto& e : h->drain()) seen.push_back(std::move(e));
        return seen;
    }
};

// What an engine reports when it turns from downloading to post-processing; the runner takes it as
// the sign to move the task to Processing.
ProgressReport processing_report() { return {.downloaded = 10, .supports_resume = true, .processing = true}; }

}  // namespace

TEST_F(RunnerTest, SuccessfulAttemptCompletesTheTaskWithItsFileAndHistory) {
    enqueue();
    h->manager->set_preferences({.speed_limit = 100000, .subtitle_language = "fr"});
    h->manager->set_resource_limits({.concurrency = 0});
    h->engine->script(finishes(42));
    auto seen = run_to_end();

    auto t = h->task("t");
    EXPECT_EQ(t.state, S::Completed);
    EXPECT_EQ(t.downloaded_bytes, 42u);
    EXPECT_EQ(t.total_bytes, 42u);
    // The partial file has become the final one, so the row must no longer point to it.
    EXPECT_FALSE(t.part_path);
    EXPECT_EQ(t.final_path, (h->downloads() / "t.mp4").string());
    std::vector<S> states;
    for (const auto& r : events_of<TaskRecord>(seen)) states.push_back(r.state);
    // Queued is absent because the enqueue helper drained the event of the new task.
    EXPECT_EQ(states, (std::vector<S>{S::Waiting, S::Downloading, S::Completed}));
    auto history = events_of<HistoryRecord>(seen);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status, HistoryStatus::Completed);
    EXPECT_FALSE(history[0].reason);

    auto requests = h->engine->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The name is the final file name, the short form of the task's id and the ending: t.mp4, then
    // t, then part. The id keeps two tasks with the same file name apart.
    EXPECT_EQ(requests[0].part_path, h->downloads() / "t.mp4.t.part");
    EXPECT_EQ(requests[0].speed_limit, 100000u);  // a concurrency of 0 counts as 1
    EXPECT_EQ(requests[0].subtitle_language, "fr");
    EXPECT_EQ(requests[0].url.host, "media.example");
}

// What follows a completion is written on the completion path, before the completed state is
// published (no event carries it); the side files go once the completion is stored.
TEST(RunnerCompletion, TheHookSeesTheFinishedRowBeforeItIsPublishedAndSideFilesGoAfter) {
    std::mutex mutex;
    std::vector<TaskRecord> hooked;
    // The hook can be set only while the manager is being built, hence a harness of its own. What
    // the hook captures is declared before the harness and so outlives it.
    QueueHarness h([&](ManagerOptions& o) {
        o.on_completed = [&](const TaskRecord& t) {
            std::lock_guard hold(mutex);
            hooked.push_back(t);
        };
    });
    h.manager->set_resource_limits({.concurrency = 0});
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("t")));
    std::filesystem::create_directories(h.downloads());
    // A side file is named after the partial file with a further ending. The folder is made by
    // hand above because no attempt has run yet to create it.
    const auto record = h.downloads() / "t.mp4.t.part.id";
    std::ofstream(record) << "total=42\n";
    h.engine->script(finishes(42));
    ASSERT_TRUE(h.manager->start_task_now("t"));
    h.until_state("t", S::Completed);
    // The Completed event may arrive before the side files are gone; only an idle manager has
    // finished the clean-up.
    h.wait_idle();
    std::lock_guard hold(mutex);
    ASSERT_EQ(hooked.size(), 1u);
    // The final path is already known while the state is still Downloading, which places the hook
    // between the file's move and the stored completion.
    EXPECT_EQ(hooked[0].state, S::Downloading);
    EXPECT_EQ(hooked[0].final_path, (h.downloads() / "t.mp4").string());
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(RunnerTest, FinalErrorsFailAtOnceWithTheirText) {
    struct Case {
        const char* id;
        DownloadError error;
        const char* reason;
    };
    // Each case gets its own task and a single scripted step. A retry would find no second step
    // and would raise the attempt count above zero.
    for (const Case& c : {Case{"e404", DownloadError::http(404), "the server answered HTTP 404"},
                          Case{"e410", DownloadError::http(410), "the server answered HTTP 410"},
                          Case{"full", DownloadError::disk_full(), "the disk is full"},
                          Case{"redirect", DownloadError::network_final("too many redirects"),
                               "network error: too many redirects"}}) {
        enqueue(c.id);
        h->engine->script(fails_with(c.error));
        auto seen = run_to_end(c.id);
        auto t = h->task(c.id);
        EXPECT_EQ(t.state, S::Failed) << c.id;
        EXPECT_EQ(t.attempts, 0u) << c.id;
        EXPECT_EQ(t.error_message, c.reason);
        EXPECT_EQ(t.error_code, std::string(c.error.code()));
        auto history = events_of<HistoryRecord>(seen);
        ASSERT_EQ(history.size(), 1u);
        // The history repeats the text of the task row, so the reason is still there when the task
        // itself has gone.
        EXPECT_EQ(history[0].reason, c.reason);
    }
}

TEST_F(RunnerTest, UnknownEngineAndRefusedLinkFailWithoutTouchingTheDisk) {
    enqueue("eng");
    // The row is changed behind the manager's back, so the refusal has to come from the runner
    // when it reads the task at the start.
    h->sql("UPDATE tasks SET engine = 'nope' WHERE id = 'eng'");
    run_to_end("eng");
    EXPECT_EQ(h->task("eng").error_message, "unsupported source: engine nope");

    enqueue("ftp");
    h->sql("UPDATE tasks SET url = 'ftp://media.example/a.mp4' WHERE id = 'ftp'");
    run_to_end("ftp");
    EXPECT_EQ(h->task("ftp").error_message, "unsupported source: only http and https links are supported");
    // Both refusals come before any preparation: the download folder was never created and the
    // engine was never asked.
    EXPECT_FALSE(std::filesystem::exists(h->downloads()));
    EXPECT_TRUE(h->engine->requests().empty());
}

TEST(RetryPolicy, RetryableErrorsAndTheDelayOfEachAttempt) {
    // Server errors count as passing from 500 up to 599, both ends tried here, while 600 is
    // outside. Of the client errors tried, only 408, 425 and 429 may be retried.
    for (uint16_t s : {408, 425, 429, 500, 503, 599}) EXPECT_TRUE(is_retryable(DownloadError::http(s))) << s;
    for (uint16_t s : {400, 404, 410, 600}) EXPECT_FALSE(is_retryable(DownloadError::http(s))) << s;
    EXPECT_TRUE(is_retryable(DownloadError::network("reset")));
    EXPECT_FALSE(is_retryable(DownloadError::network_final("too many redirects")));
    EXPECT_FALSE(is_retryable(DownloadError::io("x")));

    const RetryPolicy policy;
    struct Case {
        uint32_t n;
        double seconds;
    };
    // The delay depends only on the task's id and the attempt number, so it can be stated exactly.
    // A change to the formula or to how the id enters it shows up here.
    for (const Case& c : {Case{1, 1.99}, Case{2, 4.572}, Case{5, 30.88}})
        EXPECT_NEAR(retry_delay("abc", c.n, policy).count(), c.seconds, 1e-9) << c.n;
    // The delay grows with the attempt number, and a large number must stay at or below one
    // minute.
    EXPECT_LE(retry_delay("abc", 40, policy).count(), 60.0);
    EXPECT_EQ(retry_delay("abc", 3, policy), retry_delay("abc", 3, policy));

    // Punctuation and spaces are dropped, which leaves abc123456x7y8z9, and the last twelve
    // characters are kept. A shorter id is kept whole, as below.
    EXPECT_EQ(short_task_id("a-b_c.1/2:3,4;5 6x7y8z9"), "123456x7y8z9");
    EXPECT_EQ(short_task_id("a-b.c"), "abc");
    // Ids of the downloads service (milliseconds in hex, then a four-digit counter) made in the
    // same millisecond keep their partial files apart.
    EXPECT_NE(short_task_id("19b3f2a1c3d" "0001"), short_task_id("19b3f2a1c3d" "0002"));
}

TEST_F(RunnerTest, TransientErrorsAreRetriedWithBackOffThenTheTaskFails) {
    enqueue("abc");
    h->engine->script(fails_with(DownloadError::http(503)));
    h->engine->script(finishes(5));
    auto seen = run_to_end("abc");
    auto retries = events_of<RetryingEvent>(seen);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_EQ(retries[0].attempt, 1u);
    // The event carries whole seconds with the fraction cut off, while the wait itself is computed
    // from the full value.
    EXPECT_EQ(retries[0].delay, 1u);  // 1.99 s
    EXPECT_EQ(retries[0].message, "the server answered HTTP 503");
    EXPECT_FALSE(retries[0].offline);
    EXPECT_EQ(h->task("abc").state, S::Completed);
    EXPECT_EQ(h->task("abc").attempts, 1u);

    enqueue("six");
    // Five failures are followed by a wait and a new attempt; the sixth ends the task. That gives
    // five retry events but six counted attempts.
    for (int i = 0; i < 6; ++i) h->engine->script(fails_with(DownloadError::http(429)));
    seen = run_to_end("six");
    EXPECT_EQ(events_of<RetryingEvent>(seen).size(), 5u);
    auto t = h->task("six");
    EXPECT_EQ(t.state, S::Failed);
    EXPECT_EQ(t.attempts, 6u);
    EXPECT_EQ(t.error_message, "the server answered HTTP 429");
}

TEST_F(RunnerTest, AnOutageIsWaitedOutWithOneEventAndNoAttemptCounted) {
    enqueue();
    std::atomic<int> probes{0};
    // Offline for the first three probes (the runner's check and two polls), then back.
    h->manager->set_network_probe([&] { return ++probes > 3; });
    h->engine->script(fails_with(DownloadError::network("no route")));
    h->engine->script(finishes(1));
    auto seen = run_to_end();
    auto retries = events_of<RetryingEvent>(seen);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_TRUE(retries[0].offline);
    // Attempt zero and no delay tell an outage apart from a retry with back-off: its length is
    // unknown and it uses up none of the attempts.
    EXPECT_EQ(retries[0].attempt, 0u);
    EXPECT_FALSE(retries[0].delay);
    EXPECT_EQ(retries[0].message, "network error: no route");
    EXPECT_EQ(probes.load(), 4);
    EXPECT_EQ(h->task("t").attempts, 0u);
    EXPECT_EQ(h->task("t").state, S::Completed);
}

TEST_F(RunnerTest, ShutdownDuringARetryWaitLeavesTheTaskWaiting) {
    // The scale stretches the retry wait, so that the shutdown arrives while the runner is still
    // in it.
    h = std::make_unique<QueueHarness>([](ManagerOptions& o) { o.delay_scale = 1000; });
    enqueue();
    h->engine->script(fails_with(DownloadError::http(500)));
    start();
    // The retry event marks the beginning of the wait; a signal sent earlier could reach the
    // attempt itself.
    h->events_until([](const TaskEvent& e) { return std::holds_alternative<RetryingEvent>(e); });
    ASSERT_TRUE(h->manager->signal_running_task("t", TaskControl::Shutdown));
    h->wait_idle();
    EXPECT_EQ(h->task("t").state, S::Waiting);
}

TEST_F(RunnerTest, PauseDropsThePartialDataOnlyWhenTheSourceCannotResume) {
    for (bool resumable : {false, true}) {
        const std::string id = resumable ? "resumable" : "plain";
        enqueue(id);
        Step step;
        step.part_bytes = 300;
        step.reports = {{.downloaded = 300, .supports_resume = resumable}};
        h->engine->script(step);
        start(id);
        // By the time the progress event is seen, the runner has been told whether the source can
        // resume, which is what decides over the partial file.
        h->events_until([&](const TaskEvent& e) { return std::holds_alternative<ProgressEvent>(e); });
        ASSERT_TRUE(h->manager->pause_task(id));
        h->until_state(id, S::Paused);
        h->wait_idle();
        auto t = h->task(id);
        // The row keeps the path in both cases. Only the file and the byte count differ: without
        // resume the next run starts from zero, so the 300 bytes are dropped.
        ASSERT_TRUE(t.part_path);
        EXPECT_EQ(std::filesystem::exists(*t.part_path), resumable) << id;
        EXPECT_EQ(t.downloaded_bytes, resumable ? 300u : 0u) << id;
    }
}

TEST_F(RunnerTest, ASpaceShortageOnTheWorkFolderFailsBeforeTheFirstAttempt) {
    std::vector<std::filesystem::path> asked;
    std::mutex m;
    const uint64_t mib = 1024 * 1024;
    h = std::make_unique<QueueHarness>([&](ManagerOptions& o) {
        o.disk_space = [&](const std::filesystem::path& p) -> std::optional<kestova::platform::DiskSpace> {
            std::lock_guard hold(m);
            asked.push_back(p);
            return kestova::platform::DiskSpace{100 * mib, 1000 * mib};
        };
    });
    enqueue("low");
    // One MiB is left to fetch, 11 less the 10 already there. It is refused with 100 MiB free, so
    // the check asks for a margin on top of the bytes still needed.
    h->sql("UPDATE tasks SET total_bytes = ?1, downloaded_bytes = ?2 WHERE id = 'low'", int64_t(11 * mib),
           int64_t(10 * mib));
    run_to_end("low");
    auto t = h->task("low");
    EXPECT_EQ(t.state, S::Failed);
    EXPECT_EQ(t.error_message, "not enough free space (1048576 bytes needed, 104857600 available)");
    EXPECT_TRUE(h->engine->requests().empty());
    // One question, about the download folder: without a staging folder that is where the partial
    // file is written.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], h->downloads());
}

TEST_F(RunnerTest, WithAStagingFolderTheSpaceOfTheStagingVolumeIsMeasured) {
    const uint64_t mib = 1024 * 1024;
    std::filesystem::path staging;
    h = std::make_unique<QueueHarness>([&](ManagerOptions& o) {
        o.disk_space = [&](const std::filesystem::path& p) -> std::optional<kestova::platform::DiskSpace> {
            // The destination's volume is nearly full, the staging volume has room.
            if (p == staging) return kestova::platform::DiskSpace{500 * mib, 1000 * mib};
            return kestova::platform::DiskSpace{1 * mib, 1000 * mib};
        };
    });
    // The folder's place is known only once the harness exists, so the probe reads the variable by
    // reference and it must be set before the task starts.
    staging = h->dir / "staging";
    h->manager->set_staging_folder(staging);
    enqueue();
    // 10 MiB would not fit in the 1 MiB of the destination's volume, so completion proves that the
    // staging volume was the one measured.
    h->sql("UPDATE tasks SET total_bytes = ?1 WHERE id = 't'", int64_t(10 * mib));
    h->engine->script(finishes(3));
    run_to_end();
    EXPECT_EQ(h->task("t").state, S::Completed);
    ASSERT_EQ(h->engine->requests().size(), 1u);
    EXPECT_EQ(h->engine->requests()[0].part_path, staging / "t.mp4.t.part");
    EXPECT_TRUE(std::filesystem::is_directory(staging));
}

TEST_F(RunnerTest, ARetryableErrorAfterPostProcessingBeganFailsTheTask) {
    enqueue();
    Step step = fails_with(DownloadError::http(503));
    // HTTP 503 alone would be retried. A retry passes through Waiting, and Processing has no move
    // there, so after this report the error has to be final.
    step.reports = {processing_report()};
    h->engine->script(step);
    auto seen = run_to_end();
    auto t = h->task("t");
    EXPECT_EQ(t.state, S::Failed);
    EXPECT_EQ(t.error_message, "the server answered HTTP 503");
    EXPECT_TRUE(events_of<RetryingEvent>(seen).empty());
    EXPECT_TRUE(h->manager->running_task_ids().empty());
}

TEST_F(RunnerTest, APauseDecidedBeforeProcessingKeepsTheTaskOutOfProcessing) {
    enqueue();
    Step step;
    step.reports = {{.downloaded = 10, .supports_resume = true}};
    // The pause is let through while downloading; the engine announces post-processing before
    // it answers the signal. The pause was decided first: the task never enters processing and
    // ends paused, its bytes kept.
    step.after_cancel = {processing_report()};
    h->engine->script(step);
    start();
    h->events_until([](const TaskEvent& e) { return std::holds_alternative<ProgressEvent>(e); });
    ASSERT_TRUE(h->manager->pause_task("t"));
    const auto seen = h->until_state("t", S::Paused);
    h->wait_idle();
    // Had the task entered Processing, the move to Paused would be refused. The events are checked
    // as well as the final row, to catch a state held only for a moment.
    for (const TaskRecord& r : events_of<TaskRecord>(seen)) EXPECT_NE(r.state, S::Processing);
    auto t = h->task("t");
    EXPECT_EQ(t.state, S::Paused);
    // A pause is no failure, so the stopped attempt must leave no error text in the row.
    EXPECT_FALSE(t.error_message);
}
