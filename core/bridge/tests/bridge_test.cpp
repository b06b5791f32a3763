// The bridge machinery linked in directly: dispatch, streams, the pool and UI functions.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <latch>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova/bridge/frames.hpp"
#include "kestova/bridge/handler.hpp"
#include "kestova/bridge/sink_slots.hpp"
#include "kestova/bridge/ui_function.hpp"
#include "kestova/bridge/worker_pool.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace kestova::bridge {
namespace {

using testing::Mailbox;
using Bytes = std::vector<uint8_t>;

// A taken message belongs to the receiver and is released here; a refused one is left to
// post_message, which frees it, so freeing it here too would be a double free.
bool post_to_mailbox(int64_t port, uint8_t* message, int32_t length) {
    bool taken = Mailbox::instance().deliver(port, message, length);
    if (taken) kv_message_free(message, length);
    return taken;
}

// Copies bytes into a core-owned argument buffer, as a client would.
struct Args {
    uint8_t* data;
    int32_t capacity;
    int32_t length;
};
Args args_of(const Bytes& bytes) {
    // Three spare bytes make the capacity differ from the length, and an empty argument list still
    // gets a real buffer: no bytes give capacity 3 and length 0.
    auto capacity = static_cast<int32_t>(bytes.size() + 3);
    uint8_t* data = kv_args_new(capacity);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return {data, capacity, static_cast<int32_t>(bytes.size())};
}

void call_async(int32_t function, int64_t port, const Bytes& bytes = {}) {
    Args a = args_of(bytes);
    // The core owns the buffer from this call on, so it is not freed here.
    kv_call_async(function, port, a.data, a.capacity, a.length);
}

Bytes call_sync(int32_t function, const Bytes& bytes = {}) {
    Args a = args_of(bytes);
    kv_reply r = kv_call_sync(function, a.data, a.capacity, a.length);
    // The reply is copied before its buffer goes back to the core on the next line.
    Bytes out(r.data, r.data + r.length);
    kv_reply_free(r.data, r.length);
    return out;
}

class Bridge : public ::testing::Test {
protected:
    // The thread-safe death test style runs the test again in a new process, so this also sets the
    // post function there.
    void SetUp() override { kv_set_post(&post_to_mailbox); }
};

using BridgeDeathTest = Bridge;

TEST_F(BridgeDeathTest, MalformedCallsEndTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case {
        const char* label;
        int32_t function;
        bool sync;
        Bytes bytes;
        const char* message;
    };
    // The first text announces 2 bytes, low byte of the length first, and holds two that are not
    // valid UTF-8; a key of length 0 follows, so that the encoding is the only fault.
    const Bytes bad_utf8 = {2, 0, 0, 0, 0xC0, 0x80, 0, 0, 0, 0};  // settingsGet(db, key)
    // Each message is a pattern looked for in the dying process's standard error. In the short
    // buffer the first text, of length 1, uses up the 'a' and leaves nothing for the key. The sync
    // number sent to the async entry is recognised by its function name, which also tests
    // describe().
    const Case cases[] = {
        {"unknown number", api::kFunctionCount + 1, false, {}, "not an asynchronous function"},
        {"number zero", 0, true, {}, "not a synchronous function"},
        {"sync number to async entry", 150, false, {}, "updatesProgress"},
        {"async number to sync entry", 1, true, {}, "not a synchronous function"},
        {"short buffer", 128, false, {1, 0, 0, 0, 'a'}, "malformed arguments"},
        {"bytes left over", 86, false, {0}, "bytes left over"},
        {"invalid UTF-8", 128, false, bad_utf8, "UTF-8"},
        {"negative count", 80, false, {0xFF, 0xFF, 0xFF, 0xFF}, "negative count"},
        {"sink not a number", 50, false, {3, 0, 0, 0, 'a', 'b', 'c'}, "decimal"},
        {"sync short buffer", 3, true, {1, 0}, "malformed arguments"},
    };
    for (const auto& c : cases) {
        if (c.sync) {
            EXPECT_DEATH(call_sync(c.function, c.bytes), c.message) << c.label;
        } else {
            // Port 7 needs no listener: the process is expected to end inside the call, before any
            // reply.
            EXPECT_DEATH(call_async(c.function, 7, c.bytes), c.message) << c.label;
        }
    }
    // Capacity 4 with length -1 must be stopped by the length check, before the arguments are
    // read.
    EXPECT_DEATH(kv_call_async(86, 7, kv_args_new(4), 4, -1), "negative buffer length");
}

TEST_F(Bridge, BodiesAnswerValueAndErrorFrames) {
    // The two calls use different ports because their replies may come from different workers in
    // either order.
    call_async(86, 101);   // initApp: unit
    call_async(153, 102);  // updatesStatus before updatesStart: an error
    auto unit = Mailbox::instance().wait(101);
    auto failed = Mailbox::instance().wait(102);
    ASSERT_TRUE(unit && failed);
    // A unit value has no payload, so its frame is the action byte 0 alone.
    EXPECT_EQ(*unit, Bytes{0});
    const std::string text = "update: Updates not configured";
    // Action byte 1, then the text length in four bytes, lowest first. The text has 30 bytes, so
    // the frame begins 1, 30, 0, 0, 0 and is 35 bytes long; filling only the low byte works for
    // texts below 256 bytes.
    Bytes expected{1, static_cast<uint8_t>(text.size()), 0, 0, 0};
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(*failed, expected);

    // A synchronous infallible function: its value frame (updatesProgress, nothing downloaded).
    EXPECT_EQ(call_sync(150), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Standard error diverted into a pipe while it lives; waitFor() reads until a text arrives.
class StderrPipe {
public:
    StderrPipe() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        read_ = fds[0];
        // Keeps a second descriptor for the real standard error, which the destructor needs to put
        // it back.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
    }
    // Standard error is restored before the read end closes; in the other order, a line written in
    // between would go to a pipe without a reader.
    ~StderrPipe() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(read_);
    }
    // A copy would restore and close the same descriptors a second time.
    StderrPipe(const StderrPipe&) = delete;
    StderrPipe& operator=(const StderrPipe&) = delete;

    // True once `text` was written; false when `limit` passes without it.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Searches everything read so far, so a text split over two reads is still found.
        while (seen_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // The remaining time is cut to whole milliseconds, so the wait may end up to one
            // millisecond early.
            if (left.count() <= 0) return false;
            pollfd p{read_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where the text and the
            // deadline are checked again. Reading only after a positive result keeps read() from
            // blocking past the limit.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(read_, buffer, sizeof buffer);
            if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    const std::string& seen() const { return seen_; }

private:
    int read_ = -1;
    int saved_ = -1;
    std::string seen_;
};

TEST_F(Bridge, ReplyToAClosedPortIsDroppedWithAWarning) {
    // The port is closed before the call, so the reply is certain to find it closed.
    Mailbox::instance().close(103);
    // Must be in place before the call, since a worker may write the warning at once.
    StderrPipe err;
    call_async(86, 103);
    // One capture for the whole wait, so that a line written at any moment is kept.
    EXPECT_TRUE(err.waitFor("port 103", std::chrono::seconds(10))) << "no warning for the closed port: " << err.seen();
}

// With back traces on, an error reply holds only the message and its causes, and nothing goes to
// standard error: an answered error is no fault.
TEST_F(Bridge, ErrorRepliesCarryNoBackTraceAnywhere) {
    // The third part is a ready-made back trace, which must appear neither in the frame nor on
    // standard error.
    const Error traced = Error::from_parts("refused", {"lower"}, std::string("   0: frame [0x55d0c0ffee00]\n"));
    ::testing::internal::CaptureStderr();
    const api::WireBuffer frame = error_reply_frame("playbackSet", traced);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const Bytes bytes(frame.data, frame.data + frame.size);
    // This frame was built directly and not posted, so the test still owns it.
    std::free(frame.data);
    // The message, an empty line, the heading and one indented cause make 29 bytes, so again one
    // length byte is enough.
    const std::string text = "refused\n\nCaused by:\n    lower";
    Bytes expected{1, static_cast<uint8_t>(text.size()), 0, 0, 0};
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(err, "");

    // Through a call: an error made while back traces are on.
    Error::set_backtraces_enabled(true);
    ::testing::internal::CaptureStderr();
    // The value dark has no quotes and so is not valid JSON. The expected text shows that this is
    // reported, and not the missing folder of the database.
    call_async(api::fn::settingsSet::id, 105,
               api::encode(api::fn::settingsSet::Args{"/nonexistent-kv/kestova.db", "ui", "dark"}));
    const std::optional<Bytes> reply = Mailbox::instance().wait(105);
    // The switch is shared by the whole process, so it is turned off before the assertions: a
    // failed ASSERT returns early and would leave it on for later tests.
    Error::set_backtraces_enabled(false);
    const std::string called = ::testing::internal::GetCapturedStderr();
    // The error text starts after 5 bytes, the action byte and four of length; the size check
    // makes the offset below valid.
    ASSERT_TRUE(reply && reply->size() > 5 && (*reply)[0] == 1);
    const std::string message(reply->begin() + 5, reply->end());
    // With start position 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(message.rfind("invalid JSON: ", 0), 0u) << message;
    EXPECT_EQ(message.find("Stack backtrace"), std::string::npos) << message;
    EXPECT_EQ(called.find("Stack backtrace"), std::string::npos) << called;
    EXPECT_EQ(called.find("settingsSet failed"), std::string::npos) << called;
}

TEST_F(Bridge, SecondRegistrationEndsTheFirstStream) {
    auto sink = [](int64_t port) { return kestova::api::encode(kestova::api::StreamSink{port}); };
    call_async(50, 201, sink(210));  // getEvents → sink 210
    // The reply shows that the registration has been carried out, so the emit below cannot come
    // before the sink is in its slot.
    ASSERT_EQ(Mailbox::instance().wait(201), Bytes{0});
    EXPECT_TRUE(sink_slot(Stream::download_events).emit(std::string("first")));

    call_async(50, 202, sink(220));  // replaces it
    ASSERT_EQ(Mailbox::instance().wait(202), Bytes{0});
    EXPECT_TRUE(sink_slot(Stream::download_events).emit(std::string("second")));

    auto first = Mailbox::instance().messages(210);
    // One event and the end of the stream: "second" must not reach the replaced sink.
    ASSERT_EQ(first.size(), 2u);
    // Action byte 0, the length 5 in four bytes, then the text.
    EXPECT_EQ(first[0], (Bytes{0, 5, 0, 0, 0, 'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(first[1], Bytes{2});  // end of stream, and nothing after it
    auto second = Mailbox::instance().messages(220);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][0], 0);
}

TEST_F(Bridge, EventBeforeAnyRegistrationIsDropped) {
    // Slots live as long as the process, so this holds only while no earlier test in the same run
    // registers a sink for this stream.
    EXPECT_FALSE(sink_slot(Stream::recorder_events).emit(std::string("early")));
    EXPECT_EQ(sink_slot(Stream::recorder_events).current(), nullptr);
}

TEST_F(Bridge, AHeldSinkEndsItsStreamOnlyWhenTheLastHolderLetsGo) {
    register_sink(Stream::converter_events, {301});
    // This shared pointer is a second holder. Registering port 302 takes away only the slot's
    // share, so port 301 stays silent until the reset below.
    auto held = sink_slot(Stream::converter_events).current();
    register_sink(Stream::converter_events, {302});
    EXPECT_TRUE(Mailbox::instance().messages(301).empty());
    // The last holder lets go here, and the sink's destructor posts the end frame on this thread,
    // so it can be checked without waiting.
    held.reset();
    EXPECT_EQ(Mailbox::instance().messages(301), std::vector<Bytes>{Bytes{2}});
}

TEST(WorkerPool, SurplusJobsStartInArrivalOrder) {
    WorkerPool pool(2);
    std::mutex m;
    std::vector<int> started;
    std::atomic<int> done{0};
    constexpr int kJobs = 12;
    for (int i = 0; i < kJobs; ++i) {
        pool.push(make_job([&, i] {
            {
                // The lock covers only the entry in the list; holding it through the sleep would
                // keep the two workers from running jobs side by side.
                std::lock_guard lock(m);
                started.push_back(i);
            }
            // Keeps both workers busy long enough for later jobs to pile up in the queue, whose
            // order is being tested.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Must be the job's last use of the test's variables, because the test may leave and
            // destroy them once the count reaches 12.
            ++done;
        }));
    }
    while (done < kJobs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // With two workers, job i can start before job i-1 only if both were taken at once.
    for (int i = 2; i < kJobs; ++i) {
        // With two workers a job can overtake only the one taken just before it, so job 5 may
        // stand at position 4 but not at 3. Jobs 0 and 1 are left out because their bound would be
        // at most 0 and could not fail.
        auto pos = std::find(started.begin(), started.end(), i) - started.begin();
        EXPECT_GE(pos, i - 1) << "job " << i << " overtook earlier jobs";
    }
}

TEST(WorkerPool, EachJobWakesOnlyTheWorkerThatWentIdleLast) {
    constexpr int kWorkers = 4;
    WorkerPool pool(kWorkers);
    // Every worker has started and gone idle before the jobs one at a time begin.
    std::latch started(kWorkers);
    // Each job holds its worker at the latch until four have arrived, so the four jobs must occupy
    // four different workers.
    for (int i = 0; i < kWorkers; ++i) pool.push(make_job([&] { started.arrive_and_wait(); }));
    started.wait();
    // Passing the latch is not enough: a worker counts as idle only once it is back on the stack.
    const auto all_idle = [&] {
        while (pool.idle_workers() < kWorkers) std::this_thread::yield();
    };
    all_idle();

    std::mutex m;
    std::set<std::thread::id> ran_on;
    for (int i = 0; i < 50; ++i) {
        // Belongs to one round only. The all_idle() at the end of the round returns after the job
        // has finished, so the job's notify_one() cannot touch a flag that is already destroyed.
        std::atomic<bool> done{false};
        pool.push(make_job([&] {
            {
                std::lock_guard lock(m);
                ran_on.insert(std::this_thread::get_id());
            }
            done = true;
            done.notify_one();
        }));
        // Returns once the flag is no longer false, even if the job set it before this wait began.
        done.wait(false);
        // The worker is back on the stack before the next push, however late it is scheduled.
        all_idle();
    }
    // The worker that ran a job returns to the top of the stack and gets the next one, so 50 jobs
    // must show a single thread id.
    EXPECT_EQ(ran_on.size(), 1u) << "jobs one at a time woke other workers";
}

TEST(BridgeHandlerDeathTest, ConcurrentFirstCallsCreateOnePool) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In a fresh process: eight threads make their first call at the same moment.
    EXPECT_EXIT(
        {
            kv_set_post(&post_to_mailbox);
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([&, i] {
                    while (!go) std::this_thread::yield();
                    // Odd threads use the synchronous entry and even ones the asynchronous entry,
                    // with ports 400, 402, 404 and 406, so both ways of building the handler race
                    // with each other.
                    if (i % 2) call_sync(150);
                    else call_async(86, 400 + i);
                });
            go = true;
            for (auto& t : threads) t.join();
            std::exit(handlers_created() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Bridge, UiFunctionCallsWaitForTheirAnswer) {
    // The "UI" serves a prober on port 500: it answers each call from another thread.
    constexpr int64_t kPort = 500;
    // The answer needs a thread of its own, because call_prober blocks the test's thread until it
    // arrives.
    std::thread ui([&] {
        auto msg = Mailbox::instance().wait(kPort);
        ASSERT_TRUE(msg);
        kestova::api::Reader r(msg->data(), msg->size());
        // The call number comes first in the message and must be sent back unchanged, since it is
        // the key under which the caller waits.
        auto call = r.get_number<int64_t>();
        EXPECT_EQ(r.get_text(), "/music/a.flac");
        EXPECT_FALSE(kestova::api::read<std::optional<std::string>>(r).has_value());
        EXPECT_EQ(r.get_number<int32_t>(), 3);
        // Proves that the path, the absent hint and the number are the whole message.
        r.expect_end();
        kestova::api::ProbeFacts facts;
        facts.duration = 12.5;
        facts.sampleRate = 96000;
        // Action byte 0 marks a value; the encoded optional facts follow it directly.
        Bytes frame{0};
        auto value = kestova::api::encode(std::optional<kestova::api::ProbeFacts>(facts));
        frame.insert(frame.end(), value.begin(), value.end());
        // The frame can be a local variable, because the core copies it before this returns.
        kv_ui_function_answer(call, frame.data(), static_cast<int32_t>(frame.size()));
    });
    // The handle is simply the port number on which the thread above listens.
    UiCallable prober(kestova::api::UiFunction{static_cast<uint64_t>(kPort)});
    auto facts = call_prober(prober, "/music/a.flac", std::nullopt, 3);
    ui.join();
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->duration, 12.5);
    EXPECT_EQ(facts->sampleRate, 96000u);
}

TEST_F(BridgeDeathTest, AnErrorAnswerOfAUiFunctionIsFatal) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            kv_set_post(&post_to_mailbox);
            std::thread ui([] {
                auto msg = Mailbox::instance().wait(600);
                int64_t call;
                // The first 8 bytes of the message are the call number; memcpy reads them whatever
                // the buffer's alignment.
                std::memcpy(&call, msg->data(), 8);
                // An error frame: action byte 1, the length 4 in four bytes, then the text that
                // the expected message ends with.
                Bytes frame{1, 4, 0, 0, 0, 'o', 'o', 'p', 's'};
                kv_ui_function_answer(call, frame.data(), static_cast<int32_t>(frame.size()));
            });
            UiCallable prober(kestova::api::UiFunction{600});
            call_prober(prober, "/a", std::nullopt, 0);
            ui.join();
        },
        "UI function answered an error: oops");
}

// Recurses until the stack runs out; the volatile frame keeps every call a real one.
volatile bool g_keepRecursing = true;
// Adding frame[0] after the inner call keeps it from becoming a tail call, which could run as a
// loop without using stack. At 512 bytes or more a level, a stack of 8 MiB is used up within 16384
// calls.
[[gnu::noinline]] int overflow_stack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!g_keepRecursing) return frame[0];
    return overflow_stack(depth + 1) + frame[0];
}

TEST_F(BridgeDeathTest, FatalSignalsAfterInitAppReportTheSignalAndTheStack) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The stack: at least two frames as backtrace_symbols_fd writes them.
    const std::string frames = "(\n[^\n]*\\[0x[0-9a-f]+\\]){2}";
    // Runs in the child process. Waiting for initApp's reply makes sure its work is done before
    // the crash; exit code 3 reports a missing reply and cannot pass for a death by signal.
    const auto after_init_app = [](auto crash) {
        kv_set_post(&post_to_mailbox);
        call_async(86, 700);  // initApp
        if (!Mailbox::instance().wait(700)) std::exit(3);
        crash();
    };
    struct Case {
        int signal;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};
    for (const auto& c : cases) {
        // The handler raises the signal again under its default action, so the process must still
        // die by the very signal that was raised.
        EXPECT_EXIT(after_init_app([&] { ::raise(c.signal); }), ::testing::KilledBySignal(c.signal),
                    std::string("kestova_bridge: fatal signal ") + c.name + "; stack of the crashing thread:" + frames)
            << c.name;
    }

    // An overflow on a worker: the handler runs on the worker's own alternate stack.
    EXPECT_EXIT(after_init_app([] {
                    // A single worker has to take the job, so the overflow happens on a pool
                    // thread and not on the child's main thread.
                    WorkerPool pool(1);
                    pool.push(make_job([] { overflow_stack(0); }));
                    // Keeps the child alive while the worker runs out of stack; the process should
                    // die long before the ten seconds are over.
                    std::this_thread::sleep_for(std::chrono::seconds(10));
                }),
                ::testing::KilledBySignal(SIGSEGV), "fatal signal SIGSEGV; stack of the crashing thread:" + frames);

    // std::terminate writes the stack once; the earlier handler names the exception, then the
    // abort adds its signal.
    EXPECT_EXIT(after_init_app([] { std::thread([] { throw std::runtime_error("escaped"); }).join(); }), ::testing::KilledBySignal(SIGABRT),
                "kestova_bridge: crash; stack of the crashing thread:" + frames +
                    ".*terminate called after throwing an instance of 'std::runtime_error'.*"
                    "kestova_bridge: fatal signal SIGABRT\n");
}

}  // namespace
}  // namespace kestova::bridge
