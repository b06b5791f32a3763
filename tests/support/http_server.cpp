/*
 * Answers HTTP requests over real loopback sockets with whatever a handler returns, and keeps a
 * record of what was asked. The accept thread gives each connection a thread, which reads one
 * request head, records it, calls the handler and writes the reply. Socket waits and delays also
 * poll a wake pipe, so a single byte written at destruction ends them all. One mutex guards the
 * handler, the record, the thread list and the count of open connections, and a condition variable
 * announces changes to the waiting test. The free functions at the end build replies and handlers
 * for common cases.
 */
#include "http_server.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestova::testing {
namespace {

// The size check comes first because std::equal reads as many characters from b as a has. The
// casts matter too: tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's text, so it must be copied before that text goes away.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Values 0 to 250 fit in one byte, and the period shares no factor with powers of two. Data
// misplaced by a whole 4096-byte block therefore differs: 4096 % 251 is 80, not 0.
constexpr std::size_t kPatternPeriod = 251;

const std::string& pattern_block() {
    // Allocated once and not freed, so connection threads can read it without regard to the order
    // of static destruction.
    static const std::string* block = [] {
        // One period more than 1 MiB, so a full 1 MiB piece can start at any phase. From phase 250
        // it ends at 1048826, within the 1048827 bytes held.
        auto* s = new std::string((1u << 20) + kPatternPeriod, '\0');
        for (std::size_t i = 0; i < s->size(); ++i) (*s)[i] = char(i % kPatternPeriod);
        return s;
    }();
    return *block;
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

// Each byte depends only on its absolute offset, so a part can be checked without the whole:
// offset 250 and size 3 give 250, 0, 1.
std::string pattern_bytes(uint64_t offset, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = char((offset + i) % kPatternPeriod);
    return out;
}

std::optional<std::string> SeenRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (iequals(n, name)) return v;
    return std::nullopt;
}

// State used by the server object and its threads. The listener, the pipe and the port are set
// before the accept thread starts and stay unchanged while threads run, so they are read without
// the mutex.
struct HttpTestServer::Shared {
    int listener = -1;
    int wake[2] = {-1, -1};  // written once at stop: every poll below watches it
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Handler handler;
    std::vector<SeenRequest> seen;
    std::vector<std::thread> connections;
    // Connections accepted and not yet closed; wait_for_idle() waits for 0.
    std::size_t open = 0;

    // Waits for `fd` to become readable or writable; false once the server stops.
    bool wait(int fd, short events) const {
        pollfd fds[2] = {{fd, events, 0}, {wake[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR) return false;
        }
        // Stopping wins even when `fd` is ready as well. The byte in the pipe is not read by
        // anyone, so the pipe stays readable for every later poll. An error or hangup on `fd`
        // counts as ready, and the following recv or send reports it.
        return !(fds[1].revents & POLLIN);
    }

    bool send_all(int fd, const char* data, std::size_t size) const {
        while (size > 0) {
            if (!wait(fd, POLLOUT)) return false;
            // MSG_DONTWAIT makes a large send return a short count when the socket buffer fills,
            // where a blocking one would sit out of reach of the wake pipe. MSG_NOSIGNAL turns a
            // departed client into an error return in place of a SIGPIPE that would end the
            // process.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return false;
            }
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    // Sleeps for `delay` unless the server stops first.
    bool pause(std::chrono::milliseconds delay) const {
        pollfd fd{wake[0], POLLIN, 0};
        // The pipe serves as an interruptible timer: 0 means that the delay passed with no byte
        // written.
        return ::poll(&fd, 1, int(delay.count())) == 0;
    }

    // Reads up to the blank line that ends the head; a request body is not parsed. Absent when the
    // client closes early, the server stops or the head grows too long. The length is checked
    // before each read, so the data can pass 65536 by up to one buffer.
    std::optional<SeenRequest> read_request(int fd) const {
        std::string data;
        char buffer[4096];
        while (data.find("\r\n\r\n") == std::string::npos) {
            if (data.size() > 65536 || !wait(fd, POLLIN)) return std::nullopt;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            data.append(buffer, std::size_t(n));
        }
        SeenRequest request;
        // Leaves out the closing blank line, so the last header has no line end after it and the
        // loop below stops there.
        std::string_view rest(data.data(), data.find("\r\n\r\n"));
        auto line_end = rest.find("\r\n");
        const std::string_view first = rest.substr(0, line_end);
        // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at
        // 3 and 6, which gives the 2 characters "/a".
        const auto sp1 = first.find(' '), sp2 = first.rfind(' ');
        request.method = std::string(first.substr(0, sp1));
        request.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
        while (line_end != std::string_view::npos) {
            rest.remove_prefix(line_end + 2);
            line_end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, line_end);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            request.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
        }
        return request;
    }

    void answer(int fd) {
        auto request = read_request(fd);
        if (!request) return;
        Handler h;
        {
            std::lock_guard lock(mutex);
            seen.push_back(*request);
            // The handler is copied under the lock and called outside it. It can therefore call
            // requests() or set_handler() without deadlock, and handlers of several connections
            // can run at once. The request is already recorded by then, so wait_for_requests() may
            // return before the reply is sent.
            h = handler;
        }
        changed.notify_all();
        const ScriptedReply reply = h(*request);
        const uint64_t body_size = reply.generated_size ? *reply.generated_size : reply.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto& [n, v] : reply.headers) head += n + ": " + v + "\r\n";
        // The announced length changes this header alone. A 100-byte body announced as 200 still
        // sends 100 bytes and then closes, which the client sees as a body cut short.
        if (!reply.omit_length)
            head += "Content-Length: " + std::to_string(reply.announced_length.value_or(body_size)) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send_all(fd, head.data(), head.size())) return;
        // A stall point past the end sends the whole body and still holds the connection open; 0
        // sends the head alone.
        const uint64_t limit = std::min(body_size, reply.stall_after.value_or(body_size));
        const std::string& block = pattern_block();
        uint64_t sent = 0;
        while (sent < limit) {
            // The cap of 1 MiB is also what pattern_block() can supply from any phase.
            std::size_t n = std::size_t(std::min<uint64_t>(limit - sent, 1u << 20));
            if (reply.trickle_bytes > 0) n = std::min(n, reply.trickle_bytes);
            // Only the phase within the period matters: offset 1000 starts at block position 247,
            // the same byte that pattern_bytes(1000, ...) begins with.
            const char* data = reply.generated_size
                                   ? block.data() + (reply.generated_offset + sent) % kPatternPeriod
                                   : reply.body.data() + sent;
            if (!send_all(fd, data, n)) return;
            sent += n;
            // No delay follows the last piece: 10 bytes in pieces of 4 go out as 4, 4 and 2 with
            // two pauses.
            if (reply.trickle_bytes > 0 && sent < limit && !pause(reply.trickle_delay)) return;
        }
        if (reply.stall_after) {
            // Held open until the client gives up (its end of the socket closes) or we stop.
            char sink[256];
            while (wait(fd, POLLIN) && ::recv(fd, sink, sizeof sink, 0) > 0) {
            }
        }
    }
};

HttpTestServer::HttpTestServer(Handler handler) : shared_(std::make_shared<Shared>()) {
    shared_->handler = std::move(handler);
    if (::pipe(shared_->wake) != 0) std::abort();
    shared_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks a free one, and getsockname reads it back into
    // `address`. Servers in parallel tests thus do not compete for a fixed port.
    if (::bind(shared_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(shared_->listener, 64) != 0 ||
        ::getsockname(shared_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    shared_->port = ntohs(address.sin_port);
    // Started last, once everything it reads is set. The raw pointer holds because the destructor
    // joins the threads before shared_ is released.
    acceptor_ = std::thread([s = shared_.get()] {
        while (s->wait(s->listener, POLLIN)) {
            const int fd = ::accept4(s->listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Held while the thread is created, so the connection is counted before it can end.
            // Finished threads stay in the list until the destructor joins them.
            std::lock_guard lock(s->mutex);
            ++s->open;
            s->connections.emplace_back([s, fd] {
                s->answer(fd);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
                {
                    // The count drops after the close, so an idle server has closed the sockets it
                    // accepted.
                    std::lock_guard inner(s->mutex);
                    --s->open;
                }
                s->changed.notify_all();
            });
        }
    });
}

// The order matters: wake everyone, join the acceptor so that no connection is added, then join
// the connections, and close the descriptors they poll last. A handler still running is waited
// for.
HttpTestServer::~HttpTestServer() {
    shared_->stopping = true;
    const char byte = 1;
    if (::write(shared_->wake[1], &byte, 1) != 1) std::abort();
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(shared_->mutex);
        // The list is moved out so that the joins run without the mutex; an ending connection
        // needs it to lower the count, and holding it here would deadlock.
        connections.swap(shared_->connections);
    }
    for (auto& t : connections) t.join();
    ::close(shared_->listener);
    ::close(shared_->wake[0]);
    ::close(shared_->wake[1]);
}

uint16_t HttpTestServer::port() const { return shared_->port; }
std::string HttpTestServer::base() const { return "http://127.0.0.1:" + std::to_string(shared_->port); }

url::Url loopback_url(uint16_t port, std::string path) {
    url::Url u;
    u.scheme = "http";
    u.host_kind = url::HostKind::Ipv4;
    u.host = "127.0.0.1";
    u.ipv4 = 0x7F000001u;
    u.port = port;
    // "/a?x=1" becomes path "/a" and query "x=1"; the question mark belongs to neither.
    if (const auto q = path.find('?'); q != std::string::npos) {
        u.query = path.substr(q + 1);
        path.resize(q);
    }
    u.path = std::move(path);
    return u;
}

url::Url HttpTestServer::url(std::string path) const { return loopback_url(shared_->port, std::move(path)); }

// Requests that have already copied the earlier handler finish with it.
void HttpTestServer::set_handler(Handler handler) {
    std::lock_guard lock(shared_->mutex);
    shared_->handler = std::move(handler);
}

std::vector<SeenRequest> HttpTestServer::requests() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->seen;
}

std::vector<std::optional<std::string>> HttpTestServer::ranges() const {
    std::vector<std::optional<std::string>> out;
    for (const auto& r : requests()) out.push_back(r.header("Range"));
    return out;
}

// Counts from the server's start, so requests that arrived before this call are included.
bool HttpTestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, timeout, [&] { return shared_->seen.size() >= count; });
}

// Only accepted connections count, so this returns at once if none has been accepted yet. Waiting
// for the request first closes that gap, since a connection is counted before its request is
// recorded.
bool HttpTestServer::wait_for_idle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, timeout, [&] { return shared_->open == 0; });
}

ScriptedReply serve_resource(const Resource& resource, const SeenRequest& request) {
    ScriptedReply reply;
    if (resource.etag) reply.headers.emplace_back("ETag", *resource.etag);
    if (resource.last_modified) reply.headers.emplace_back("Last-Modified", *resource.last_modified);
    const auto size = resource.body.size();
    const auto range = request.header("Range");
    // Only the open-ended form "bytes=N-" is honoured; "bytes=0-99" gets the full body with 200.
    bool partial = resource.ranges && range && range->rfind("bytes=", 0) == 0 && range->back() == '-';
    if (partial) {
        reply.headers.emplace_back("Accept-Ranges", "bytes");
        // A validator that no longer matches turns the answer into a full 200, which tells the
        // client to start over.
        if (const auto if_range = request.header("If-Range"))
            partial = *if_range == resource.etag.value_or("") || *if_range == resource.last_modified.value_or("");
    } else if (resource.ranges) {
        reply.headers.emplace_back("Accept-Ranges", "bytes");
    }
    if (!partial) {
        reply.body = resource.body;
        return reply;
    }
    // Drops the 6 characters of "bytes=" and the final dash: "bytes=100-" has 10 characters, so 3
    // are kept.
    const uint64_t start = std::stoull(range->substr(6, range->size() - 7));
    if (start >= size) {
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return reply;
    }
    reply.status = 206;
    reply.headers.emplace_back("Content-Range",
                               "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    reply.body = resource.body.substr(start);
    return reply;
}

ScriptedReply redirect_to(int status, std::string location) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

HttpTestServer::Handler in_sequence(std::vector<ScriptedReply> replies) {
    // The position is shared because the server copies the handler for each request; a counter
    // held by value would start again in each copy.
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    return [state, replies = std::move(replies)](const SeenRequest&) {
        std::lock_guard lock(state->first);
        // Two replies are served as 0, 1, 1 and so on. The list must hold at least one reply.
        const std::size_t i = std::min(state->second++, replies.size() - 1);
        return replies[i];
    };
}

}  // namespace kestova::testing
