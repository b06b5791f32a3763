// Child processes that cannot outlive their owner.
//
// `spawn_in_kill_job` starts one program from an argument array (never through a shell) as the
// leader of a process group of its own, at below-normal priority unless asked otherwise. The
// returned `Job` owns that group: closing the job (its destructor) kills every process of the
// group with SIGKILL and collects the leader, so a tool that starts its own children (the
// extractor starting ffmpeg) loses them too. When the owner process ends without closing its jobs
// (a crash, a forced exit), the leader gets SIGKILL from the parent-death signal, and a small
// reaper process kills whatever is left in the groups of the jobs still open.
//
// Threads: all forks happen on one long-lived spawner thread (the parent-death signal follows the
// thread that forked, not the process), so any thread may call `spawn_in_kill_job`. A `Job`
// belongs to the run that started it; only `kill()` may be called from another thread while the
// owner reads or waits (for cancellation). `read_outputs` and `wait` block the calling thread and
// honour a `Deadline` whose clock can be replaced in tests.
//
// Failure: every function answers a `kestova::Result` whose message names the program and carries
// the system's text; nothing throws.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "kestova/common/error.hpp"

namespace kestova::platform {

// ---- time ----------------------------------------------------------------------------------------

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // The monotonic system clock.
    static const Clock& system();
};

// A point in time on a clock. Waits poll in short slices, so a test clock that jumps forward is
// noticed within about 50 ms.
class Deadline {
public:
    static Deadline after(std::chrono::milliseconds duration, const Clock& clock = Clock::system());
    static Deadline at(Clock::time_point when, const Clock& clock = Clock::system());
    static Deadline never();

    bool passed() const;
    // Time left, never negative; a very large value for `never()`.
    std::chrono::milliseconds remaining() const;

private:
    Deadline(const Clock* clock, Clock::time_point when) : clock_(clock), when_(when) {}
    const Clock* clock_;  // null: never passes
    Clock::time_point when_;
};

// ---- output framing ------------------------------------------------------------------------------

inline constexpr std::size_t kLineCapBytes = 4097;      // bytes kept of one line
inline constexpr std::size_t kTailLines = 30;           // lines kept of standard error
inline constexpr std::size_t kTailLineChars = 4096;     // characters kept of one tail line

// Splits a byte stream into capped lines: at most `kLineCapBytes` of a line are kept, the rest up
// to its line feed is dropped; trailing CR and LF are removed; bytes are decoded as UTF-8 with each
// invalid sequence replaced by U+FFFD. Bytes after the last line feed form a last line at `finish`.
class CappedLineSplitter {
public:
    // Appends the complete lines found in `bytes` to `out`.
    void feed(std::string_view bytes, std::vector<std::string>& out);
    // Ends the stream: the unfinished line, if any byte of it arrived, goes to `out`.
    void finish(std::vector<std::string>& out);

private:
    std::string line_;
    bool started_ = false;
};

// The last `kTailLines` lines of a stream, oldest first, each cut to `kTailLineChars` characters.
class StderrTail {
public:
    void feed(std::string_view bytes);
    void finish();
    std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }

private:
    void push(std::string line);
    CappedLineSplitter splitter_;
    std::deque<std::string> lines_;
};

// Lossy UTF-8 decoding: every invalid sequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// ---- processes -----------------------------------------------------------------------------------

enum class Stdio : std::uint8_t { null, pipe, inherit };

struct ProcessSpec {
    std::filesystem::path program;       // absolute path of the executable (no PATH search)
    std::vector<std::string> arguments;  // after argv[0], which is the program path
    Stdio stdin_mode = Stdio::null;
    Stdio stdout_mode = Stdio::null;
    Stdio stderr_mode = Stdio::null;
    bool below_normal_priority = true;   // nice +10
};

struct ExitStatus {
    std::optional<int> code;    // set when the program exited
    std::optional<int> signal;  // set when a signal ended it
    bool success() const { return code && *code == 0; }
    // "exit code 3", "killed by signal 9 (Killed)".
    std::string describe() const;
};

// How reading a job's outputs ended when it did not end normally.
enum class ReadFailure : std::uint8_t {
    timed_out,  // the deadline passed first; the group was killed
    too_large,  // standard output went past its cap; the group was killed at once
    io,         // the system refused a read or a poll
};

struct ReadError {
    ReadFailure kind;
    Error error;
};

struct Outputs {
    std::string stdout_bytes;             // empty unless standard output is piped
    std::vector<std::string> stderr_tail; // empty unless standard error is piped
};

class Job {
public:
    Job(Job&&) noexcept;
    Job& operator=(Job&&) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // Kills the whole group and collects the leader.
    ~Job();

    pid_t pid() const;  // also the group id

    // The parent's ends of the pipes asked for; -1 otherwise. They stay owned by the job unless
    // taken; a taken descriptor is the caller's to close.
    int stdin_fd() const;
    int stdout_fd() const;
    int stderr_fd() const;
    int take_stdin();
    int take_stdout();
    int take_stderr();
    void close_stdin();
    // Writes all of `bytes` to piped standard input, blocking while the pipe is full. A child that
    // has closed its end fails the write (EPIPE) without raising SIGPIPE in this process.
    Status write_stdin(std::string_view bytes);

    // Reads piped standard output (at most `stdout_cap` bytes; one byte more kills the group and
    // fails with too_large) and standard error (into the bounded tail) until both streams end.
    // The deadline passing kills the group and fails with timed_out.
    tl::expected<Outputs, ReadError> read_outputs(std::size_t stdout_cap, Deadline deadline);

    // Waits for the leader to end. Answers nullopt when the deadline passed first (the job keeps
    // running). When the leader has ended, what it left running in its group is killed before the
    // leader is collected, so the group id is never reused under us.
    Result<std::optional<ExitStatus>> wait(Deadline deadline);

    // Kills the whole group now (SIGKILL). Safe from any thread; does not collect the leader.
    void kill();

    // The status once `wait` has collected the leader.
    std::optional<ExitStatus> exit_status() const;

    struct State;

private:
    friend Result<Job> spawn_in_kill_job(const ProcessSpec& spec);
    explicit Job(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

Result<Job> spawn_in_kill_job(const ProcessSpec& spec);

// A whole short run: starts `spec`, reads its piped outputs as `read_outputs` does, then waits for
// the exit at most `exit_grace` after the output ended and never past `deadline` (timed_out past
// either); the group is killed on every path before the answer.
struct Completed {
    Outputs outputs;
    ExitStatus status;
};
tl::expected<Completed, ReadError> run_to_completion(const ProcessSpec& spec, std::size_t stdout_cap,
                                                      Deadline deadline,
                                                      std::chrono::milliseconds exit_grace);

}  // namespace kestova::platform
