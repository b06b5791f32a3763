// A scripted HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: each request is answered by
// a handler, one request per connection ("Connection: close"). Replies can announce a length
// other than the body's, trickle their body slowly, or stall midway until the client leaves.
// `serve_resource` answers Range, If-Range, ETag and Last-Modified like a file server.
//
// Threads: one thread accepts, one thread per connection answers; the handler runs on the
// connection's thread. The destructor ends every connection (stalled ones too) and joins them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kestova/url/url.hpp"

namespace kestova::testing {

struct SeenRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    // The first header of that name (ASCII case ignored).
    std::optional<std::string> header(std::string_view name) const;
};

struct ScriptedReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // In place of `body`: that many bytes of `pattern_bytes`, starting at `generated_offset`.
    std::optional<uint64_t> generated_size;
    uint64_t generated_offset = 0;
    // The Content-Length sent: the body's size unless set; none at all with `omit_length`.
    std::optional<uint64_t> announced_length;
    bool omit_length = false;
    // Sends the body `trickle_bytes` at a time with `trickle_delay` between pieces.
    std::size_t trickle_bytes = 0;
    std::chrono::milliseconds trickle_delay{0};
    // Stops sending after that many body bytes and holds the connection open until the client
    // leaves or the server stops.
    std::optional<uint64_t> stall_after;
};

// "http://127.0.0.1:<port><path>", the path with an optional "?query".
url::Url loopback_url(uint16_t port, std::string path);

// The deterministic content of generated bodies.
std::string pattern_bytes(uint64_t offset, std::size_t size);

class HttpTestServer {
public:
    using Handler = std::function<ScriptedReply(const SeenRequest&)>;
    explicit HttpTestServer(Handler handler);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t port() const;
    std::string base() const;                 // "http://127.0.0.1:<port>"
    url::Url url(std::string path) const;      // path with an optional "?query"
    void set_handler(Handler handler);

    std::vector<SeenRequest> requests() const;
    // The Range header of each request so far, absent where none was sent.
    std::vector<std::optional<std::string>> ranges() const;
    // Waits until `count` requests have arrived; false after `timeout`.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until every connection so far has ended; false after `timeout`.
    bool wait_for_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread acceptor_;
};

// A resource as a file server answers it.
struct Resource {
    std::string body;
    std::optional<std::string> etag;           // sent as given (quotes included, "W/" for weak)
    std::optional<std::string> last_modified;
    bool ranges = true;                        // Accept-Ranges: bytes, and Range honoured
};
// 200, 206 for a satisfiable "bytes=N-" (when If-Range, if sent, equals the ETag or the date),
// 416 "bytes */N" when N is at or past the end.
ScriptedReply serve_resource(const Resource& resource, const SeenRequest& request);
ScriptedReply redirect_to(int status, std::string location);
// The replies in order, then the last one again for every further request.
HttpTestServer::Handler in_sequence(std::vector<ScriptedReply> replies);

}  // namespace kestova::testing
