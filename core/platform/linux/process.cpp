// Linux process layer: fork on one spawner thread, one process group per job, pidfd waits,
// group kills, and a reaper process for the groups of an owner that dies without closing them.
#include "kestova/platform/process.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestova::platform {

namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(50);

std::string system_text(int err) { return std::strerror(err); }

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

class SystemClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
};

// ---- reaper --------------------------------------------------------------------------------------
// A forked copy of the owner that keeps no descriptor but the read end of one pipe. The owner
// writes (add|remove, group id) records; when the pipe ends (the owner is gone, whatever the way),
// the reaper kills every group still registered and exits. It runs no allocation and only calls
// async-signal-safe functions, as a fork of a threaded process must.

struct ReaperRecord {
    std::int32_t op;  // 1 add, 2 remove
    std::int32_t pgid;
};

constexpr std::size_t kReaperSlots = 4096;

[[noreturn]] void reaper_main(int read_fd) {
    static pid_t groups[kReaperSlots];
    std::size_t count = 0;
    ::prctl(PR_SET_NAME, "kestova-reaper", 0, 0, 0);
    ::setpgid(0, 0);  // out of the owner's group: terminal signals aimed at it must not end us
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGPIPE}) ::signal(sig, SIG_IGN);
    if (read_fd != 3) {
        ::dup2(read_fd, 3);
        read_fd = 3;
    }
    ::close_range(0, 2, 0);
    ::close_range(4, ~0U, 0);
    for (;;) {
        ReaperRecord rec;
        const ssize_t n = ::read(read_fd, &rec, sizeof rec);
        if (n == static_cast<ssize_t>(sizeof rec)) {
            if (rec.op == 1 && count < kReaperSlots) {
                groups[count++] = rec.pgid;
            } else if (rec.op == 2) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (groups[i] == rec.pgid) {
                        groups[i] = groups[--count];
                        break;
                    }
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of the pipe: the owner is gone
    }
    for (std::size_t i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

// ---- spawner -------------------------------------------------------------------------------------

struct SpawnRequest {
    // Prepared before the fork: nothing is allocated between fork and exec.
    const char* program = nullptr;
    std::vector<char*> argv;
    int child_fds[3] = {-1, -1, -1};  // descriptors for 0, 1, 2; -1 keeps the inherited one
    bool below_normal = true;
    // Answer.
    pid_t pid = -1;
    int pidfd = -1;
    int error = 0;            // errno of a failed start
    const char* failed_step = nullptr;
    bool done = false;
};

class Spawner {
public:
    static Spawner& instance() {
        // Leaked on purpose: the thread must outlive every static destructor, since the children's
        // parent-death signal fires when it ends.
        static Spawner* spawner = new Spawner();
        return *spawner;
    }

    void run(SpawnRequest& request) {
        std::unique_lock lock(mutex_);
        queue_.push_back(&request);
        wake_.notify_all();
        done_.wait(lock, [&] { return request.done; });
    }

    void reaper_send(std::int32_t op, pid_t pgid) {
        if (reaper_fd_ < 0) return;
        const ReaperRecord rec{op, pgid};
        ssize_t n;
        do {
            n = ::write(reaper_fd_, &rec, sizeof rec);
        } while (n < 0 && errno == EINTR);
    }

private:
    Spawner() {
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        start_reaper();
        for (;;) {
            SpawnRequest* request;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty(); });
                request = queue_.front();
                queue_.erase(queue_.begin());
            }
            spawn(*request);
            {
                std::lock_guard lock(mutex_);
                request->done = true;
            }
            done_.notify_all();
        }
    }

    void start_reaper() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;  // no reaper: the parent-death signal still holds
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            reaper_main(fds[0]);
        }
        ::close(fds[0]);
        if (pid < 0) {
            ::close(fds[1]);
            return;
        }
        // Out of the owner's group from this side too, before the first job starts: until the
        // reaper has run its own setpgid, a kill of the owner's group would take the reaper along.
        ::setpgid(pid, pid);
        reaper_fd_ = fds[1];
    }

    void spawn(SpawnRequest& r) {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            r.error = errno;
            r.failed_step = "pipe";
            return;
        }
        const pid_t parent = ::getpid();
        int parent_nice = 0;
        if (r.below_normal) {
            errno = 0;
            parent_nice = ::getpriority(PRIO_PROCESS, 0);
            if (errno != 0) parent_nice = 0;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            child(r, report[1], parent, parent_nice);
        }
        ::close(report[1]);
        if (pid < 0) {
            r.error = errno;
            r.failed_step = "fork";
            ::close(report[0]);
            return;
        }
        // The group exists from the parent's side too, before anyone could signal it.
        ::setpgid(pid, pid);
        reaper_send(1, pid);
        int child_error = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &child_error, sizeof child_error);
        } while (n < 0 && errno == EINTR);
        ::close(report[0]);
        if (n == static_cast<ssize_t>(sizeof child_error)) {
            // The program did not start: the child has exited already.
            ::waitpid(pid, nullptr, 0);
            reaper_send(2, pid);
            r.error = child_error;
            r.failed_step = "exec";
            return;
        }
        r.pid = pid;
        r.pidfd = pidfd_open(pid);
        if (r.pidfd < 0) {
            r.error = errno;
            r.failed_step = "pidfd_open";
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            reaper_send(2, pid);
            r.pid = -1;
        }
    }

    [[noreturn]] static void child_failed(int report_fd, int err) {
        [[maybe_unused]] const ssize_t n = ::write(report_fd, &err, sizeof err);
        ::_exit(127);
    }

    [[noreturn]] static void child(const SpawnRequest& r, int report_fd, pid_t parent, int parent_nice) {
        auto die = [&](int err) { child_failed(report_fd, err); };
        if (::setpgid(0, 0) != 0) die(errno);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) die(errno);
        if (::getppid() != parent) ::_exit(127);  // the owner already died
        if (r.below_normal) ::setpriority(PRIO_PROCESS, 0, std::min(parent_nice + 10, 19));
        // Signals back to their defaults and none blocked: the owner may ignore SIGPIPE.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int target = 0; target < 3; ++target) {
            const int fd = r.child_fds[target];
            if (fd < 0) continue;
            if (fd == target) {
                ::fcntl(fd, F_SETFD, 0);
            } else if (::dup2(fd, target) < 0) {
                die(errno);
            }
        }
        // Nothing else of the owner's reaches the program.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(r.program, r.argv.data(), environ);
        child_failed(report_fd, errno);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<SpawnRequest*> queue_;
    int reaper_fd_ = -1;
};

}  // namespace

// ---- clock and deadline --------------------------------------------------------------------------

const Clock& Clock::system() {
    // Never destroyed: threads that are not joined (the indexer's blocking work) still read it
    // while exit() runs the destructors of statics.
    static const SystemClock* const clock = new SystemClock();
    return *clock;
}

Deadline Deadline::after(std::chrono::milliseconds duration, const Clock& clock) {
    return Deadline(&clock, clock.now() + duration);
}
Deadline Deadline::at(Clock::time_point when, const Clock& clock) { return Deadline(&clock, when); }
Deadline Deadline::never() { return Deadline(nullptr, {}); }

bool Deadline::passed() const { return clock_ != nullptr && clock_->now() >= when_; }

std::chrono::milliseconds Deadline::remaining() const {
    if (clock_ == nullptr) return std::chrono::hours(24 * 365);
    const auto left = when_ - clock_->now();
    if (left <= Clock::time_point::duration::zero()) return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

// ---- exit status ---------------------------------------------------------------------------------

std::string ExitStatus::describe() const {
    if (code) return "exit code " + std::to_string(*code);
    if (signal) {
        const char* name = ::strsignal(*signal);
        return "killed by signal " + std::to_string(*signal) + (name ? std::string(" (") + name + ")" : "");
    }
    return "still running";
}

// ---- job -----------------------------------------------------------------------------------------

struct Job::State {
    std::string program;
    pid_t pid = -1;
    int pidfd = -1;
    int fds[3] = {-1, -1, -1};
    std::mutex mutex;  // guards reaped/status against kill() from another thread
    bool reaped = false;
    std::optional<ExitStatus> status;

    void kill_group() {
        std::lock_guard lock(mutex);
        if (!reaped) ::kill(-pid, SIGKILL);
    }

    // Collects the leader once it has ended: the rest of its group is killed first, while the
    // leader's zombie still holds the group id.
    void reap() {
        std::lock_guard lock(mutex);
        if (reaped) return;
        ::kill(-pid, SIGKILL);
        Spawner::instance().reaper_send(2, pid);
        siginfo_t info{};
        int rc;
        do {
            rc = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED);
        } while (rc < 0 && errno == EINTR);
        ExitStatus st;
        if (rc == 0) {
            if (info.si_code == CLD_EXITED) {
                st.code = info.si_status;
            } else {
                st.signal = info.si_status;
            }
        }
        status = st;
        reaped = true;
        close_fd(pidfd);
    }

    ~State() {
        for (int& fd : fds) close_fd(fd);
        if (pid > 0) {
            kill_group();
            reap();
        }
    }
};

Job::Job(std::unique_ptr<State> state) : state_(std::move(state)) {}
Job::Job(Job&&) noexcept = default;
Job& Job::operator=(Job&&) noexcept = default;
Job::~Job() = default;

pid_t Job::pid() const { return state_->pid; }
int Job::stdin_fd() const { return state_->fds[0]; }
int Job::stdout_fd() const { return state_->fds[1]; }
int Job::stderr_fd() const { return state_->fds[2]; }
int Job::take_stdin() { return std::exchange(state_->fds[0], -1); }
int Job::take_stdout() { return std::exchange(state_->fds[1], -1); }
int Job::take_stderr() { return std::exchange(state_->fds[2], -1); }
void Job::close_stdin() { close_fd(state_->fds[0]); }

Status Job::write_stdin(std::string_view bytes) {
    const int fd = state_->fds[0];
    if (fd < 0) return fail("standard input is not piped");
    // SIGPIPE is held back on this thread while writing and a pending one is taken before the
    // mask is restored, so a child that went away only makes the write fail.
    sigset_t pipe_only;
    sigset_t old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    int error = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (error == EPIPE && !was_pending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (error != 0) return fail(std::string(std::strerror(error)));
    return {};
}
void Job::kill() { state_->kill_group(); }

std::optional<ExitStatus> Job::exit_status() const {
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

Result<std::optional<ExitStatus>> Job::wait(Deadline deadline) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.reaped) return s.status;
    }
    for (;;) {
        const auto slice = std::min(deadline.remaining(), kPollSlice);
        pollfd p{s.pidfd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(slice.count()));
        if (rc < 0) {
            if (errno == EINTR) continue;
            return fail("could not wait for " + s.program + ": " + system_text(errno));
        }
        if (rc > 0) {
            s.reap();
            return s.status;
        }
        if (deadline.passed()) return std::optional<ExitStatus>();
    }
}

tl::expected<Outputs, ReadError> Job::read_outputs(std::size_t stdout_cap, Deadline deadline) {
    State& s = *state_;
    Outputs out;
    StderrTail tail;
    int out_fd = s.fds[1];
    int err_fd = s.fds[2];
    std::array<char, 8192> buf;
    auto failure = [&](ReadFailure kind, std::string text) {
        s.kill_group();
        return tl::unexpected(ReadError{kind, Error(std::move(text))});
    };
    while (out_fd >= 0 || err_fd >= 0) {
        if (deadline.passed()) {
            return failure(ReadFailure::timed_out, s.program + " did not finish within its time limit");
        }
        pollfd p[2];
        nfds_t n = 0;
        if (out_fd >= 0) p[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) p[n++] = {err_fd, POLLIN, 0};
        const auto slice = std::min(deadline.remaining(), kPollSlice);
        const int rc = ::poll(p, n, static_cast<int>(slice.count()));
        if (rc < 0) {
            if (errno == EINTR) continue;
            return failure(ReadFailure::io, "could not read the output of " + s.program + ": " + system_text(errno));
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (p[i].revents == 0) continue;
            const bool is_out = p[i].fd == out_fd;
            const ssize_t got = ::read(p[i].fd, buf.data(), buf.size());
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return failure(ReadFailure::io,
                               "could not read the output of " + s.program + ": " + system_text(errno));
            }
            if (got == 0) {
                (is_out ? out_fd : err_fd) = -1;
                continue;
            }
            const std::string_view chunk(buf.data(), static_cast<std::size_t>(got));
            if (is_out) {
                if (out.stdout_bytes.size() + chunk.size() > stdout_cap) {
                    return failure(ReadFailure::too_large, s.program + " wrote more than " +
                                                               std::to_string(stdout_cap) + " bytes of output");
                }
                out.stdout_bytes.append(chunk);
            } else {
                tail.feed(chunk);
            }
        }
    }
    tail.finish();
    out.stderr_tail = tail.lines();
    return out;
}

Result<Job> spawn_in_kill_job(const ProcessSpec& spec) {
    const std::string program = spec.program.string();
    if (!spec.program.is_absolute()) {
        return fail("could not start " + program + ": the program path is not absolute");
    }
    auto state = std::make_unique<Job::State>();
    state->program = program;

    // Descriptors the child receives; closed here once it has them.
    int child_fds[3] = {-1, -1, -1};
    auto close_child_fds = [&] {
        for (int& fd : child_fds) close_fd(fd);
    };
    const Stdio modes[3] = {spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
    for (int i = 0; i < 3; ++i) {
        if (modes[i] == Stdio::null) {
            child_fds[i] = ::open("/dev/null", (i == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
            if (child_fds[i] < 0) {
                const int err = errno;
                close_child_fds();
                return fail("could not start " + program + ": /dev/null: " + system_text(err));
            }
        } else if (modes[i] == Stdio::pipe) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) {
                const int err = errno;
                close_child_fds();
                return fail("could not start " + program + ": pipe: " + system_text(err));
            }
            // Index 0 of a pipe reads: the child reads stdin and writes stdout/stderr.
            child_fds[i] = i == 0 ? p[0] : p[1];
            state->fds[i] = i == 0 ? p[1] : p[0];
        }
    }

    std::vector<std::string> argv_text;
    argv_text.reserve(spec.arguments.size() + 1);
    argv_text.push_back(program);
    for (const auto& a : spec.arguments) {
        if (a.find('\0') != std::string::npos) {
            close_child_fds();
            return fail("could not start " + program + ": an argument holds a NUL character");
        }
        argv_text.push_back(a);
    }
    SpawnRequest request;
    request.program = argv_text[0].c_str();
    for (auto& a : argv_text) request.argv.push_back(a.data());
    request.argv.push_back(nullptr);
    std::copy(std::begin(child_fds), std::end(child_fds), request.child_fds);
    request.below_normal = spec.below_normal_priority;

    Spawner::instance().run(request);
    close_child_fds();
    if (request.pid < 0) {
        return fail("could not start " + program + ": " + system_text(request.error));
    }
    state->pid = request.pid;
    state->pidfd = request.pidfd;
    return Job(std::move(state));
}

tl::expected<Completed, ReadError> run_to_completion(const ProcessSpec& spec, std::size_t stdout_cap,
                                                      Deadline deadline, std::chrono::milliseconds exit_grace) {
    auto job = spawn_in_kill_job(spec);
    if (!job) return tl::unexpected(ReadError{ReadFailure::io, std::move(job.error())});
    job->close_stdin();
    auto outputs = job->read_outputs(stdout_cap, deadline);
    if (!outputs) return tl::unexpected(std::move(outputs.error()));
    // The exit is waited for at most exit_grace, and never past the deadline of the whole run.
    auto status = job->wait(Deadline::after(std::min(exit_grace, deadline.remaining())));
    if (!status) return tl::unexpected(ReadError{ReadFailure::io, std::move(status.error())});
    if (!*status) {
        job->kill();
        return tl::unexpected(ReadError{ReadFailure::timed_out,
                                        Error(spec.program.string() + " did not exit after its output ended")});
    }
    return Completed{std::move(*outputs), **status};
}

}  // namespace kestova::platform
