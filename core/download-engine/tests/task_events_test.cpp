/*
 * Checks how a task's state, its events and its history row move together, from the table of
 * allowed moves up to the manager that applies them. Most tests drive a manager through a queue
 * harness: they change a task, then drain the event channel and compare what was sent with the
 * stored row. A resource limit of zero concurrency keeps enqueued tasks from starting, so that the
 * test alone moves them. The channel tests use its fixed capacity: a full channel holds its
 * senders, and only a reader, a close or a shutdown lets them go. The progress tests set the
 * harness's clock by hand, which makes the spacing of the row writes exact.
 */
#include <map>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include "kestova/download/task_states.hpp"
#include "queue_fixture.hpp"

using namespace kestova::download;
using namespace kestova::download::testing;
using kestova::storage::HistoryStatus;
using S = TaskState;

// Compares the whole nine by nine table, so a move that is allowed by mistake fails as surely as
// one that is missing. No state lists itself, hence a move to the same state is refused too.
// Completed and Canceled have no way out.
TEST(TaskStates, OnlyTheListedMovesAreAllowed) {
    const std::vector<std::pair<S, std::vector<S>>> allowed = {
        {S::Queued, {S::Analyzing, S::Waiting, S::Failed, S::Canceled}},
        {S::Analyzing, {S::Waiting, S::Failed, S::Canceled}},
        {S::Waiting, {S::Downloading, S::Paused, S::Failed, S::Canceled}},
        {S::Downloading, {S::Waiting, S::Paused, S::Processing, S::Completed, S::Failed, S::Canceled}},
        {S::Paused, {S::Waiting, S::Canceled}},
        {S::Processing, {S::Completed, S::Failed, S::Canceled}},
        {S::Completed, {}},
        {S::Failed, {S::Queued, S::Canceled}},
        {S::Canceled, {}},
    };
    for (const auto& [from, targets] : allowed) {
        // The cast needs the enumerators to run from 0 to 8 without gaps. A new state needs this
        // bound raised and a row above, or its moves go unchecked.
        for (int t = 0; t < 9; ++t) {
            const S to = static_cast<S>(t);
            const bool listed = std::find(targets.begin(), targets.end(), to) != targets.end();
            EXPECT_EQ(transition_allowed(from, to), listed)
                << task_state_display_name(from) << " -> " << task_state_display_name(to);
        }
    }
}

TEST(TaskStates, ErrorTexts) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TransitionError{S::Completed, S::Queued}.text()), "invalid task transition from Completed to Queued");
    EXPECT_EQ(ManagerError::queue_full().text(), "the queue is full (500 tasks)");
    EXPECT_EQ(ManagerError::unknown_engine("ftp").text(), "no engine named ftp");
    EXPECT_EQ(ManagerError::invalid_action(S::Completed).text(),
              "this action is not possible while the task is Completed");
    EXPECT_EQ(ManagerError::storage(kestova::storage::StorageError::not_found("t1")).text(), "task t1 not found");
}

// Walks one task through a failing run and then a completing one, and checks at each end what the
// row and the events say.
TEST(SetTaskState, ChecksTheStoredStatePublishesTheRowAndSetsCompletionOnce) {
    QueueHarness h([](ManagerOptions&) {});
    h.manager->set_resource_limits({.concurrency = 0});
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("a")));
    h.drain();

    // A refused move changes nothing and sends nothing.
    auto same = h.manager->set_task_state("a", S::Queued);
    ASSERT_FALSE(same);
    EXPECT_EQ(same.error().message(), "invalid task transition from Queued to Queued");
    // Queued leads to Downloading only by way of Waiting, so the shortcut is refused like the move
    // to itself.
    EXPECT_FALSE(h.manager->set_task_state("a", S::Downloading));
    EXPECT_TRUE(h.drain().empty());
    EXPECT_EQ(h.manager->set_task_state("nope", S::Waiting).error().message(), "task nope not found");

    // Three moves here and the failure below make the four row events counted further down: one
    // event for each accepted move, none left over from the refused ones.
    for (S s : {S::Waiting, S::Downloading, S::Processing}) ASSERT_TRUE(h.manager->set_task_state("a", s));
    auto failed = h.manager->set_task_state("a", S::Failed);
    ASSERT_TRUE(failed);
    // Failed can still go back to Queued, so it sets no completion time; only the Completed row
    // below carries one.
    EXPECT_FALSE(failed->completed_at);
    auto events = events_of<TaskRecord>(h.drain());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().state, S::Failed);

    for (S s : {S::Queued, S::Waiting, S::Downloading}) ASSERT_TRUE(h.manager->set_task_state("a", s));
    auto done = h.manager->set_task_state("a", S::Completed);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->completed_at);
    EXPECT_EQ(h.manager->set_task_state("a", S::Queued).error().message(),
              "invalid task transition from Completed to Queued");
}

// A thread that sends one event into a full channel, and whether it has returned.
struct HeldSender {
    std::atomic<bool> returned{false};
    std::thread thread;
    // The thread keeps a pointer to this object and a reference to the manager, so both must
    // outlive it. It is started in the body, once the flag it writes has been initialised.
    HeldSender(DownloadManager& m, std::string id) {
        thread = std::thread([&m, this, id = std::move(id)] {
            m.send_task_event(RetryingEvent{id, "x", 1, 1, false});
            returned = true;
        });
    }
    ~HeldSender() {
        // Destroying a joinable thread would end the program. The join blocks until the send
        // returns, so the channel must get room or be closed before this object leaves its scope.
        if (thread.joinable()) thread.join();
    }
};

// Fills an empty channel to the brim with ids prefix0, prefix1 and so on. It must start from an
// empty channel with nobody else sending, or its own last sends would wait for room.
void fill(QueueHarness& h, const std::string& prefix) {
    for (size_t i = 0; i < kTaskEventCapacity; ++i)
        h.manager->send_task_event(RetryingEvent{prefix + std::to_string(i), "x", 1, 1, false});
}

TEST(TaskEventChannel, AFullChannelHoldsTheSenderUntilThereIsRoomAndKeepsTheOrder) {
    QueueHarness h;
    fill(h, "");
    HeldSender late(*h.manager, "late");
    // Gives the thread time to reach the send. A sender that does not wait would have returned by
    // now; one that is slow to start cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(late.returned) << "the sender did not wait for room";
    auto first = h.next_event();
    ASSERT_TRUE(first);
    // Once the sender has returned, its event is in the channel, so the drain below is sure to
    // find it.
    late.thread.join();
    auto got = events_of<RetryingEvent>(h.drain());
    ASSERT_EQ(got.size(), kTaskEventCapacity);
    // Event 0 was taken above to make room, so index 0 now holds id 1, and the late event comes
    // after the last of the filled ones.
    for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].id, std::to_string(i + 1));
    EXPECT_EQ(got.back().id, "late");
}

// A send waiting for room ends without room, its event dropped, when the channel is closed or
// the manager shuts down. The runner's form runs on a context this test drives, so that it is
// known to wait in the channel when the close comes; a thread's blocking form waits beside it.
// The close must complete the waiting sends themselves: a send left queued in the channel keeps
// its executors' work, and the runtime's join then never returns.
TEST(TaskEventChannel, ClosingTheChannelOrShuttingDownEndsTheWait) {
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "shut down");
        QueueHarness h;
        fill(h, "");
        asio::io_context runner;
        auto publish = [&](std::string id, bool& ended) {
            // The coroutine runs only while the test polls or runs the context. The handler writes
            // through a reference, so the flag passed in must live until the send has ended.
            asio::co_spawn(runner, h.manager->publish(RetryingEvent{std::move(id), "x", 1, 1, false}),
                           [&ended](std::exception_ptr) { ended = true; });
        };
        bool waiting_ended = false;
        publish("waiting", waiting_ended);
        // Runs what is ready and returns without blocking, which leaves the send suspended in the
        // full channel.
        runner.poll();
        ASSERT_FALSE(waiting_ended) << "the send did not wait for room";
        {
            HeldSender held(*h.manager, "held");
            if (close) h.manager->close_events();
            else h.manager->shut_down();
            // Nothing is left for the context but the send's completion; run returns once it ran.
            runner.restart();
            // The bound turns a send that is never completed into a failed check instead of a test
            // that hangs.
            runner.run_for(std::chrono::seconds(20));
            ASSERT_TRUE(waiting_ended) << "the waiting send never completed";
            EXPECT_TRUE(runner.stopped()) << "the waiting send still holds the context";
        }  // joined: the blocked thread's wait ended too

        // Later sends return at once.
        h.manager->send_task_event(RetryingEvent{"after", "x", 1, 1, false});
        bool later_ended = false;
        publish("later", later_ended);
        // The context stopped when it ran out of work above, and without a restart the next run
        // would return at once and leave the later send unstarted.
        runner.restart();
        runner.run_for(std::chrono::seconds(20));
        EXPECT_TRUE(later_ended);
        // After a shutdown the channel can still be read. The ids 0 up to the capacity less one
        // show that none of the four sends made since the fill got in.
        if (!close) {
            auto got = events_of<RetryingEvent>(h.drain());
            ASSERT_EQ(got.size(), kTaskEventCapacity) << "the buffered events stay";
            EXPECT_EQ(got.front().id, "0");
            EXPECT_EQ(got.back().id, std::to_string(kTaskEventCapacity - 1));
        }
    }
}

// Runners whose progress overfills the channel while nobody reads: once the reader comes, every
// event is there, each task's completion and history among them, in each task's order.
TEST(TaskEventChannel, ABurstBeyondTheChannelLosesNoEvent) {
    QueueHarness h;
    constexpr int kTasks = 4, kReports = 100;
    // With no task allowed to run, all four are queued with their scripts first and then start
    // together, so that their reports compete for the channel.
    h.manager->set_resource_limits({.concurrency = 0});
    for (int i = 0; i < kTasks; ++i) {
        Step step = finishes(1000);
        for (uint64_t r = 1; r <= kReports; ++r) step.reports.push_back({.total = 1000, .downloaded = r});
        h.engine->script(std::move(step));
        ASSERT_TRUE(h.manager->enqueue_task(h.new_task("b" + std::to_string(i))));
    }
    h.manager->set_resource_limits({.concurrency = kTasks});
    h.manager->start_queued_tasks();
    // Dropping senders get through to their history rows at once; waiting ones never do before
    // the reader comes, so this wait then ends at its bound.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < bound) {
        int64_t rows = 0;
        {
            // The guard lives only in this block. Held across the yield, it would keep the runners
            // from writing the rows being counted.
            auto db = h.database->lock();
            auto st = db->prepare("SELECT COUNT(*) FROM history");
            if (st) {
                auto row = st->step();
                if (row && *row) rows = st->integer(0).value_or(0);
            }
        }
        if (rows == kTasks) break;
        std::this_thread::yield();
    }
    std::map<std::string, std::vector<std::string>> seen;  // per task: "p", "completed", "history"
    int complete = 0;
    // The history event is the last one expected of a task, so counting these tells when all has
    // been read. A runner that lost one would leave the count short and fail the check on the next
    // event.
    while (complete < kTasks) {
        auto e = h.next_event();
        ASSERT_TRUE(e) << complete << " tasks complete";
        if (auto* p = std::get_if<ProgressEvent>(&*e)) seen[p->id].push_back("p");
        if (auto* t = std::get_if<TaskRecord>(&*e); t && t->state == S::Completed) seen[t->id].push_back("completed");
        if (auto* r = std::get_if<kestova::storage::HistoryRecord>(&*e)) {
            seen[r->task_id].push_back("history");
            ++complete;
        }
    }
    for (int i = 0; i < kTasks; ++i) {
        const auto& got = seen["b" + std::to_string(i)];
        // Exact order for one task: a hundred progress marks, then the completion, then the
        // history. Events of other tasks may come between them, which is why they are sorted by id
        // first.
        std::vector<std::string> want(kReports, "p");
        want.push_back("completed");
        want.push_back("history");
        EXPECT_EQ(got, want) << "task b" << i;
    }
}

// Holds one queued task that no runner touches, with the events of its creation already drained,
// so the tests see only what their own calls cause.
struct ProgressTest : ::testing::Test {
    QueueHarness h;
    void SetUp() override {
        h.manager->set_resource_limits({.concurrency = 0});
        ASSERT_TRUE(h.manager->enqueue_task(h.new_task("p")));
        h.drain();
    }
    // The count is a running total, so only the difference between two calls means anything: the
    // rows changed in between.
    int64_t changes() {
        auto db = h.database->lock();
        return db->total_changes();
    }
};

TEST_F(ProgressTest, WritesTheRowAtMostEveryTwoSecondsButReportsEveryTick) {
    auto progress = h.manager->progress_callback("p");
    const int64_t before = changes();
    for (int i = 1; i <= 50; ++i) {
        // The clock moves 100 ms a tick, from 0.1 s to 5.0 s, and the bytes grow by 100 with it,
        // so a stored byte count tells which tick wrote it.
        h.clock_ms = i * 100;
        progress({.total = 5000, .downloaded = uint64_t(i) * 100, .rate = 1000, .supports_resume = true});
    }
    // Writes at 0.1 s (with the resume flag), 2.1 s and 4.1 s.
    EXPECT_EQ(changes() - before, 3 + 1);
    EXPECT_EQ(events_of<ProgressEvent>(h.drain()).size(), 50u);
    auto row = h.task("p");
    // 4100 bytes belong to the tick at 4.1 s. The nine later ticks were sent as events but fell
    // within two seconds of that write.
    EXPECT_EQ(row.downloaded_bytes, 4100u);
    EXPECT_EQ(row.total_bytes, 5000u);
    EXPECT_TRUE(row.supports_resume);

    // A change of the resume flag is written at once.
    h.clock_ms = 5100;
    progress({.total = std::nullopt, .downloaded = 4200, .rate = 0, .supports_resume = false});
    row = h.task("p");
    EXPECT_FALSE(row.supports_resume);
    EXPECT_EQ(row.downloaded_bytes, 4200u);
    EXPECT_EQ(row.total_bytes, 5000u);  // an unknown total keeps the stored one
}

TEST_F(ProgressTest, EtaIsWholeSecondsWhenTotalAndRateAreKnown) {
    auto progress = h.manager->progress_callback("p");
    struct Case {
        std::optional<uint64_t> total;
        uint64_t downloaded;
        double rate;
        std::optional<uint64_t> eta;
    };
    // 600 bytes left at 100 a second give 6, and 1000 at 300 give 3, the fraction dropped. There
    // is no estimate at a rate of 1, without a total, or when more has arrived than the total.
    for (const Case& c : {Case{1000, 400, 100.0, 6}, Case{1000, 400, 1.0, std::nullopt},
                          Case{std::nullopt, 400, 100.0, std::nullopt}, Case{1000, 1400, 100.0, std::nullopt},
                          Case{1000, 0, 300.0, 3}}) {
        progress({.total = c.total, .downloaded = c.downloaded, .rate = c.rate});
        auto e = events_of<ProgressEvent>(h.drain());
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].eta, c.eta) << c.downloaded << " at " << c.rate;
    }
}

TEST_F(ProgressTest, ProcessingMovesTheTaskOnce) {
    // Processing can be entered only from Downloading, so the task is brought there first.
    for (S s : {S::Waiting, S::Downloading}) ASSERT_TRUE(h.manager->set_task_state("p", s));
    h.drain();
    auto progress = h.manager->progress_callback("p");
    progress({.downloaded = 10, .processing = true});
    // The task is already in Processing, and a second move there would be refused. The repeated
    // report must therefore send no second row event.
    progress({.downloaded = 10, .processing = true});
    auto rows = events_of<TaskRecord>(h.drain());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, S::Processing);
}

TEST(History, CanceledTaskRowHasNoReasonAndTheBytesAtTheCancel) {
    QueueHarness h;
    h.manager->set_resource_limits({.concurrency = 0});
    ASSERT_TRUE(h.manager->enqueue_task(h.new_task("c")));
    // No runner has written progress for this task, so the byte counts are put straight into the
    // row. They differ from each other to show which one lands in which history field.
    h.sql("UPDATE tasks SET downloaded_bytes = 1234, total_bytes = 9999 WHERE id = 'c'");
    h.drain();
    // The record is read again after the update, so it carries the new byte counts.
    ASSERT_TRUE(h.manager->cancel_task(h.task("c")));
    const auto seen = h.drain();
    // The row's event, then the task leaves the queue.
    auto removed = events_of<RemovedEvent>(seen);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, "c");
    auto history = events_of<HistoryRecord>(seen);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status, HistoryStatus::Canceled);
    EXPECT_FALSE(history[0].reason);
    EXPECT_EQ(history[0].done_bytes, 1234u);
    EXPECT_EQ(history[0].total_bytes, 9999u);
    EXPECT_EQ(history[0].url, "https://media.example/c.mp4");
    EXPECT_FALSE(h.manager->cancel_task(h.task("c")));  // canceled is final
}
