/*
 * Turns one length-prefixed request into a yes or no answer. answer_request reads the frame,
 * read_message parses the body into a Message, and decide either accepts a ping or hands the link
 * to launch_app, which checks it and calls spawn_app. Each step reports failure with a message,
 * but answer_request reduces the outcome to a bool, so the error text never reaches the reply.
 */
#include "host.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kestova/json/json.hpp>
#include <kestova/links/link_checks.hpp>

extern char** environ;

namespace kestova::browser_bridge {
namespace {

bool read_exactly(int fd, char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of input, so a frame cut short fails here instead of looping forever.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // With SIGPIPE ignored in main, a closed pipe shows up here as -1.
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool take_url(const json::Value& v, Message& m) {
    // Null leaves m.url empty, the same state as an absent member.
    if (v.is_null()) return true;
    const auto* s = v.get_if<std::string>();
    if (s) m.url = *s;
    return s != nullptr;
}

bool take_ping(const json::Value& v, Message& m) {
    const auto* b = v.get_if<bool>();
    if (b) m.ping = *b;
    return b != nullptr;
}

Status decide(const Message& m, const std::filesystem::path& host_dir) {
    // Equal values mean both or neither: {} gives false == false and a link with a ping gives true
    // == true, so both are refused.
    if (m.url.has_value() == m.ping) return fail("Send a link or a ping");
    if (m.ping) return {};
    return launch_app(host_dir, *m.url);
}

}  // namespace

Result<Message> read_message(std::string_view body) {
    json::Options options;
    // An Object holds each key once, so the loop below could not notice a repeat; the parser has
    // to refuse it.
    options.duplicate_keys = json::DuplicateKeys::refuse;
    options.max_bytes = kMaxBody;
    auto value = json::parse(body, options);
    if (!value) return fail(value.error().message);
    Message m;
    if (const auto* object = value->get_if<json::Object>()) {
        for (const auto& [key, member] : *object) {
            const bool taken = key == "url" ? take_url(member, m) : key == "ping" ? take_ping(member, m) : false;
            if (!taken) return fail("unexpected member " + json::quote(key));
        }
        return m;
    }
    if (const auto* array = value->get_if<json::Array>()) {
        if (array->size() > 2) return fail("more than two elements");
        // Missing elements keep their defaults: [] parses, and is refused only later by decide.
        if (!array->empty() && !take_url((*array)[0], m)) return fail("the link is not a string");
        if (array->size() == 2 && !take_ping((*array)[1], m)) return fail("the ping is not a boolean");
        return m;
    }
    return fail("not an object or array");
}

Status spawn_app(const std::filesystem::path& program, const std::string& link) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals stay ignored across exec, so without this reset the app would inherit main's
    // ignored SIGPIPE.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // The signal sets above take effect only through these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string path = program.string();
    // argv needs writable char pointers, hence local copies that outlive the spawn call.
    std::string flag = "--link";
    std::string argument = link;
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), flag.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) return fail(std::strerror(rc));
    // The app runs on its own; the host ends right after its reply and never collects it.
    return {};
}

Status launch_app(const std::filesystem::path& host_dir, std::string_view link) {
    auto checked = links::check_handed_link(link);
    if (!checked) return fail("Only HTTP(S) links without credentials are accepted");
    const std::filesystem::path program = host_dir / kAppProgram;
    struct stat st {};
    // main passes an empty host_dir when it cannot resolve its own path; the bare program name
    // would then be looked up in the working directory.
    if (host_dir.empty() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("Kestova Media not found next to the bridge");
    return spawn_app(program, *checked);
}

bool answer_request(int in_fd, const std::filesystem::path& host_dir) {
    std::uint32_t size = 0;
    if (!read_exactly(in_fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
    // Checked before the allocation, so a length of 0xFFFFFFFF cannot request 4 GiB.
    if (size == 0 || size > kMaxBody) return false;  // the body is left unread
    std::string body(size, '\0');
    if (!read_exactly(in_fd, body.data(), body.size())) return false;
    auto message = read_message(body);
    return message && decide(*message, host_dir).has_value();
}

void write_reply(int out_fd, bool ok) {
    const std::string_view body = ok ? R"({"ok":true})" : R"({"ok":false})";
    // The length counts only the body: 11 for the accepting reply, 12 for the refusing one.
    const auto size = static_cast<std::uint32_t>(body.size());
    write_all(out_fd, reinterpret_cast<const char*>(&size), sizeof size);
    write_all(out_fd, body.data(), body.size());
}

}  // namespace kestova::browser_bridge
