// Starts a job whose leader starts a grandchild, prints "<leader pid> <grandchild pid>" and then
// waits to be killed: the test kills this owner and checks that neither process survives it.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kestova/platform/process.hpp"

using namespace kestova::platform;

int main() {
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "sleep 300 & echo $$ $!; exec sleep 300"};
    spec.stdout_mode = Stdio::pipe;
    auto job = spawn_in_kill_job(spec);
    if (!job) {
        std::fprintf(stderr, "%s\n", job.error().message().c_str());
        return 2;
    }
    char buf[128];
    const ssize_t n = ::read(job->stdout_fd(), buf, sizeof buf);
    if (n <= 0) return 3;
    std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}
