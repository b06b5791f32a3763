// A program started from an open file, detached from the app.
#include "kestova/platform/detached_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

// Starts the program behind an open descriptor as a grandchild in a session of its own, and tells
// the caller whether the exec worked. The caller forks a middle process, which calls setsid, forks
// the program and exits, so the caller has only that short-lived child to collect. A close-on-exec
// pipe carries the outcome: a failing step in either child writes its errno there, while a
// successful exec closes the last write end and the caller reads end of file.
extern char** environ;

namespace kestova::platform {
namespace {

void close_all_but(int keep_a, int keep_b) {
    // Descriptors 3 and up, except the program's file and the error pipe.
    int low = keep_a < keep_b ? keep_a : keep_b;
    int high = keep_a < keep_b ? keep_b : keep_a;
    // With 5 and 9 kept, the three calls close 3–4, 6–8 and 10 upwards; the guards skip empty
    // ranges, such as when the two are neighbours.
    if (low > 3) ::close_range(3, static_cast<unsigned>(low - 1), 0);
    if (high > low + 1) ::close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
    ::close_range(static_cast<unsigned>(high + 1), UINT_MAX, 0);
}

[[noreturn]] void fail_child(int report, int error) {
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

}  // namespace

Status start_detached_from_fd(int fd) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(Error(std::strerror(errno)));
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(Error(std::strerror(e)));
    }
    if (middle == 0) {
        ::close(report[0]);
        if (::setsid() < 0) fail_child(report[1], errno);
        const pid_t program = ::fork();
        if (program < 0) fail_child(report[1], errno);
        // _exit skips the exit handlers and stdio buffers copied from the caller.
        if (program > 0) ::_exit(0);
        // A blocked signal mask and an ignored SIGPIPE would otherwise survive the exec.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) fail_child(report[1], errno);
        if (::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) fail_child(report[1], errno);
        if (null > 2) ::close(null);
        close_all_but(fd, report[1]);
        // A script's interpreter reads the program through /dev/fd/<fd>: keep it open across the exec.
        if (::fcntl(fd, F_SETFD, 0) < 0) fail_child(report[1], errno);
        char name[] = "kestova-update";
        char* argv[] = {name, nullptr};
        ::fexecve(fd, argv, environ);
        fail_child(report[1], errno);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        // Blocks until the exec or a failure; 0 bytes means no step reported an error.
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) return fail(Error(std::strerror(error)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(Error("could not start the program"));
    return {};
}

}  // namespace kestova::platform
