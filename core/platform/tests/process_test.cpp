/*
 * Starts real child processes and checks how they are started, read, waited for, killed and
 * reported. A test builds a spec, starts a job, lets it end by itself, by a deadline, by a kill or
 * by the job's destruction, and then compares the collected status. Tests about grandchildren have
 * the script print the pid on its first line and later look that pid up in /proc, since it is not
 * the test's own child. Real deadlines only bound a hanging run; where a deadline has to pass, a
 * hand-moved clock makes it do so at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "kestova/platform/process.hpp"

using namespace kestova::platform;
using namespace std::chrono_literals;

namespace {

// Time stands still until advance() is called, so a deadline built on this clock expires exactly
// when the test says so. The tests declare the clock before the deadline that uses it, so it is
// destroyed after it.
class ManualClock final : public Clock {
public:
    time_point now() const override { return now_; }
    void advance(std::chrono::seconds by) { now_ += by; }

private:
    time_point now_ = std::chrono::steady_clock::now();
};

// Scripts that end in "exec sleep" replace the shell but keep its pid, so the job's leader is then
// the sleep itself. Tests that read only the first line by hand pass Stdio::null for the error
// stream.
ProcessSpec shell(std::string script, Stdio out = Stdio::pipe, Stdio err = Stdio::pipe) {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", std::move(script)};
    spec.stdout_mode = out;
    spec.stderr_mode = err;
    return spec;
}

// The fields of /proc/<pid>/stat after the command name; empty when the process is gone.
std::vector<std::string> proc_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. Skipping ") " makes index 0 the state, 2 the process group and 16 the
    // nice value.
    const auto close = text.rfind(')');
    // A file that could not be opened gives an empty text and ends here as well.
    if (close == std::string::npos) return {};
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

// Running means present and neither a zombie nor dead (orphans may stay zombies in a container).
bool running(pid_t pid) {
    const auto f = proc_stat(pid);
    return !f.empty() && f[0] != "Z" && f[0] != "X";
}

// Polls, because a killed grandchild disappears at some moment the test cannot wait on. The state
// is looked at before the time, so even a zero limit gets one check.
bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Reads the first line a job writes on its piped standard output.
std::string first_line(Job& job) {
    // One byte at a time, so nothing behind the newline is taken from the pipe and a later
    // read_outputs() still gets it. End of file or an error ends the line too, possibly empty.
    std::string line;
    char c;
    while (::read(job.stdout_fd(), &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

}  // namespace

// Threads that are not joined (the indexer's blocking work) still read the system clock while
// exit() destroys the statics. An exit handler registered before the clock's first use runs after
// the destructors of statics made later, as such a thread would.
namespace {
void read_system_clock() { (void)Clock::system().now(); }
}  // namespace

TEST(ProcessDeathTest, TheSystemClockStaysUsableDuringExit) {
    // This style runs the test program anew for the death test, so the clock has not been used by
    // earlier tests and the handler really is registered before its first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(read_system_clock);
            read_system_clock();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Process, ReportsExitCodesAndSignals) {
    struct Case {
        const char* script;
        std::optional<int> code;
        std::optional<int> signal;
        const char* text;
    } cases[] = {
        {"exit 0", 0, std::nullopt, "exit code 0"},
        {"exit 3", 3, std::nullopt, "exit code 3"},
        {"kill -TERM $$", std::nullopt, SIGTERM, "killed by signal 15"},
        {"kill -SEGV $$", std::nullopt, SIGSEGV, "killed by signal 11"},
    };
    for (const auto& c : cases) {
        auto done = run_to_completion(shell(c.script), 1024, Deadline::after(10s), 5s);
        ASSERT_TRUE(done) << c.script << ": " << done.error().error.message();
        EXPECT_EQ(done->status.code, c.code) << c.script;
        EXPECT_EQ(done->status.signal, c.signal) << c.script;
        // rfind with position 0 is a prefix test: describe() may add more after the expected text.
        EXPECT_EQ(done->status.describe().rfind(c.text, 0), 0u) << done->status.describe();
        // For the signal cases c.code is empty, and an empty optional compares unequal to 0, so
        // success() must be false there.
        EXPECT_EQ(done->status.success(), c.code == 0) << c.script;
    }
}

TEST(Process, CollectsOutputAndStderrTail) {
    auto done = run_to_completion(
        shell("echo out; i=1; while [ $i -le 40 ]; do echo \"err $i\" >&2; i=$((i+1)); done; printf tail >&2"),
        1024, Deadline::after(10s), 5s);
    ASSERT_TRUE(done) << done.error().error.message();
    EXPECT_EQ(done->outputs.stdout_bytes, "out\n");
    // The script writes 40 numbered lines and an unterminated "tail", 41 in all. Keeping the last
    // 30 drops the first 11, so the tail starts at "err 12" and the piece without a newline counts
    // as a line.
    ASSERT_EQ(done->outputs.stderr_tail.size(), 30u);
    EXPECT_EQ(done->outputs.stderr_tail.front(), "err 12");
    EXPECT_EQ(done->outputs.stderr_tail.back(), "tail");
}

TEST(Process, OutputCapKillsTheChildAndFailsTheRead) {
    // Exactly the cap is accepted.
    auto exact = run_to_completion(shell("head -c 5000 /dev/zero"), 5000, Deadline::after(10s), 5s);
    ASSERT_TRUE(exact) << exact.error().error.message();
    EXPECT_EQ(exact->outputs.stdout_bytes.size(), 5000u);

    // `yes` never stops by itself: only the kill at the cap ends it.
    ProcessSpec spec;
    spec.program = "/usr/bin/yes";
    spec.stdout_mode = Stdio::pipe;
    auto job = spawn_in_kill_job(spec);
    ASSERT_TRUE(job) << job.error().message();
    auto read = job->read_outputs(5000, Deadline::after(10s));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ReadFailure::too_large);
    EXPECT_NE(read.error().error.message().find("5000 bytes"), std::string::npos);
    auto status = job->wait(Deadline::after(5s));
    // The two checks differ: the outer one says that waiting worked, the inner one that the leader
    // ended before the deadline.
    ASSERT_TRUE(status && *status);
    // SIGKILL shows that the job was killed; a mere closing of the pipe would have ended `yes`
    // with SIGPIPE.
    EXPECT_EQ((*status)->signal, SIGKILL);
}

TEST(Process, TimeOutKillsChildAndGrandchild) {
    auto job = spawn_in_kill_job(shell("sleep 300 & echo $!; exec sleep 300", Stdio::pipe, Stdio::null));
    ASSERT_TRUE(job) << job.error().message();
    // Reading the line also synchronises: once it has arrived, the grandchild has been started.
    const pid_t grandchild = std::stoi(first_line(*job));
    ASSERT_TRUE(running(job->pid()));
    ASSERT_TRUE(running(grandchild));

    ManualClock clock;
    const auto deadline = Deadline::at(clock.now() + 30s, clock);
    clock.advance(31s);  // the run's 30 s pass without the test sleeping
    auto read = job->read_outputs(1024, deadline);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ReadFailure::timed_out);
    auto status = job->wait(Deadline::after(5s));
    ASSERT_TRUE(status && *status);
    EXPECT_EQ((*status)->signal, SIGKILL);
    EXPECT_TRUE(gone_within(grandchild, 2s));
}

TEST(Process, WaitHonoursItsDeadlineAndLeaderExitEndsLeftovers) {
    // The leader blocks on its piped input until the test closes it.
    ProcessSpec spec = shell("sleep 300 & echo $!; read line; exit 0", Stdio::pipe, Stdio::null);
    spec.stdin_mode = Stdio::pipe;
    auto held = spawn_in_kill_job(spec);
    ASSERT_TRUE(held) << held.error().message();
    const pid_t grandchild = std::stoi(first_line(*held));

    ManualClock clock;
    const auto deadline = Deadline::at(clock.now() + 5s, clock);
    clock.advance(6s);
    auto early = held->wait(deadline);
    ASSERT_TRUE(early);
    EXPECT_FALSE(*early) << "the leader still waits on its input";
    EXPECT_TRUE(running(held->pid()));

    // The leader exits normally; what it left behind in its group dies when it is collected.
    held->close_stdin();
    // The earlier wait that ran out of time must leave the job usable for this second one.
    auto status = held->wait(Deadline::after(5s));
    ASSERT_TRUE(status && *status);
    EXPECT_EQ((*status)->code, 0);
    EXPECT_TRUE(gone_within(grandchild, 2s));
}

TEST(Process, ClosingTheJobKillsTheGroup) {
    pid_t leader, grandchild;
    {
        auto job = spawn_in_kill_job(shell("sleep 300 & echo $!; exec sleep 300", Stdio::pipe, Stdio::null));
        ASSERT_TRUE(job);
        grandchild = std::stoi(first_line(*job));
        leader = job->pid();
    }
    // Checked without polling: the job's destructor has to have ended the leader by the time the
    // scope is left. The grandchild gets some time.
    EXPECT_FALSE(running(leader));
    EXPECT_TRUE(gone_within(grandchild, 2s));
}

TEST(Process, ChildGetsItsOwnGroupLowerPriorityAndPipedInput) {
    ProcessSpec spec;
    spec.program = "/bin/cat";
    // cat first prints its own stat line and then copies its input, so one output shows both the
    // process attributes and the piped text.
    spec.arguments = {"/proc/self/stat", "-"};
    spec.stdin_mode = Stdio::pipe;
    spec.stdout_mode = Stdio::pipe;
    auto job = spawn_in_kill_job(spec);
    ASSERT_TRUE(job) << job.error().message();
    ASSERT_EQ(::write(job->stdin_fd(), "hello", 5), 5);
    // cat reads until end of file; without this close the read below would run into its deadline.
    job->close_stdin();
    auto out = job->read_outputs(1 << 16, Deadline::after(10s));
    ASSERT_TRUE(out) << out.error().error.message();
    ASSERT_TRUE(job->wait(Deadline::after(5s)));

    const std::string& text = out->stdout_bytes;
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text.substr(text.size() - 5), "hello");
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string s; rest >> s;) f.push_back(s);
    ASSERT_GT(f.size(), 17u);
    // A group id equal to the leader's pid means that the child leads a group of its own.
    EXPECT_EQ(f[2], std::to_string(job->pid())) << "process group";
    const int parent_nice = std::stoi(proc_stat(::getpid()).at(16));
    // Nice values stop at 19: a parent at 0 gives 10, a parent at 12 gives 19 and not 22.
    EXPECT_EQ(std::stoi(f[16]), std::min(parent_nice + 10, 19)) << "nice value";
}

TEST(Process, WritingToAChildThatHasGoneFailsWithoutSigpipe) {
    // The first job of a process starts the reaper, whose fork may briefly hold that job's pipes:
    // one job beforehand, so the child alone holds the pipe below.
    ASSERT_TRUE(run_to_completion(shell("exit 0", Stdio::null, Stdio::null), 0, Deadline::after(10s), 5s));
    ProcessSpec spec = shell("exit 0", Stdio::null, Stdio::null);
    spec.stdin_mode = Stdio::pipe;
    auto job = spawn_in_kill_job(spec);
    ASSERT_TRUE(job) << job.error().message();
    // Waiting first makes sure the child has ended, and its end of the pipe with it, before
    // anything is written.
    auto status = job->wait(Deadline::after(10s));
    ASSERT_TRUE(status && *status);
    // The reading end is closed for good: this would end the test program with SIGPIPE.
    auto written = job->write_stdin("hello");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), std::strerror(EPIPE));
    // A SIGPIPE that was merely blocked during the write would still be pending here and could
    // strike later.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, ChildOutlivesTheThreadThatAskedForIt) {
    // The parent-death signal must follow the spawner thread, not the caller's thread.
    pid_t pid = -1;
    std::optional<Job> job;
    std::thread([&] {
        auto started = spawn_in_kill_job(shell("exec sleep 300", Stdio::null, Stdio::null));
        // The job is moved out so that it outlives the thread; a failed start leaves the optional
        // empty for the assertion below.
        if (started) job.emplace(std::move(*started));
    }).join();
    ASSERT_TRUE(job);
    pid = job->pid();
    // Gives a parent-death signal tied to the finished thread time to arrive, so that it would be
    // noticed.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(running(pid));
    job.reset();
    EXPECT_FALSE(running(pid));
}

TEST(Process, KillFromAnotherThreadEndsTheRead) {
    auto job = spawn_in_kill_job(shell("exec sleep 300", Stdio::pipe, Stdio::pipe));
    ASSERT_TRUE(job);
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        job->kill();
    });
    auto out = job->read_outputs(1024, Deadline::after(30s));
    // Joined before the assertions: one that returned early would destroy a joinable thread, which
    // terminates the program.
    canceller.join();
    ASSERT_TRUE(out);  // the streams simply end
    auto status = job->wait(Deadline::after(5s));
    ASSERT_TRUE(status && *status);
    EXPECT_EQ((*status)->signal, SIGKILL);
}

TEST(Process, OwnerDeathTakesTheWholeTreeAlong) {
    ProcessSpec spec;
    spec.program = KV_ORPHAN_OWNER;
    spec.stdout_mode = Stdio::pipe;
    auto owner = spawn_in_kill_job(spec);
    ASSERT_TRUE(owner) << owner.error().message();
    std::istringstream pids(first_line(*owner));
    pid_t leader = 0, grandchild = 0;
    pids >> leader >> grandchild;
    // The pids stay 0, or become 0, when the owner printed no usable line, so a failed inner start
    // stops the test here.
    ASSERT_GT(leader, 0);
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(running(leader));

    // The inner job has its own process group, so this kill hits the owner but not the leader or
    // the grandchild.
    owner->kill();  // SIGKILL: the owner closes nothing
    ASSERT_TRUE(owner->wait(Deadline::after(5s)));
    EXPECT_TRUE(gone_within(leader, 10s)) << "parent-death signal";
    EXPECT_TRUE(gone_within(grandchild, 10s)) << "reaper";
}

TEST(Process, StartFailuresNameTheProgramAndTheReason) {
    struct Case {
        const char* program;
        const char* text;
    } cases[] = {
        {"/nonexistent/tool", "could not start /nonexistent/tool: No such file or directory"},
        {"/tmp", "could not start /tmp: Permission denied"},
        {"relative/tool", "could not start relative/tool: the program path is not absolute"},
    };
    // The failure must come from the spawn call itself, not as an exit code of a started child. A
    // directory such as /tmp exists but cannot be executed, hence "Permission denied".
    for (const auto& c : cases) {
        ProcessSpec spec;
        spec.program = c.program;
        auto job = spawn_in_kill_job(spec);
        ASSERT_FALSE(job) << c.program;
        EXPECT_EQ(job.error().message(), c.text);
    }
}
