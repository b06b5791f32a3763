// kestova-browser-bridge: one native-messaging request per run (see host.hpp).
#include <csignal>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "host.hpp"

int main() {
    // A browser that has gone away must not turn the reply into a signal death.
    ::signal(SIGPIPE, SIG_IGN);
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto host_dir = error ? std::filesystem::path() : self.parent_path();
    const bool ok = kestova::browser_bridge::answer_request(STDIN_FILENO, host_dir);
    kestova::browser_bridge::write_reply(STDOUT_FILENO, ok);
    return 0;
}
