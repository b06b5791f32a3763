// The downloads service's one HTTP client: GET requests whose answers are read as a stream of
// body pieces by a coroutine.
//
// Every request carries the app's user agent, follows at most 10 redirects (each Location read
// by the project's URL parser against the address that answered), and speaks http and https only
// (a redirect to any other scheme fails the request; libcurl is held to the same two protocols). A request fails when the
// connection is not made within 15 s, or when no data arrives for 30 s at any point; there is no
// total limit unless the caller passes one (`HttpRequest::total_timeout`), so a large download
// may run for hours.
//
// Threads: the client drives every transfer on one thread of its own. Its awaitable operations
// may be used from any executor; each completes on the awaiting coroutine's executor, and each
// can be cancelled by the awaiting side (for example the losing side of `||` against a
// `CancelSignal`). Dropping an `HttpResponse` ends its transfer at once. The client lives as long
// as the last reference to it; responses keep it alive.
//
// Failure: a request answers `HttpClientError` for anything other than a response status:
// invalid address, connection failure, time-out, redirect limit, refused redirect, a body that
// breaks off. A response status of any value is an answer, not an error; `status_error` turns
// a status outside 200 to 299 into the client's status error for callers that want one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/url/url.hpp"

namespace kestova::download {

// Header name and value pairs as received, in order; names keep the server's spelling.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpClientError {
    std::optional<uint16_t> status;  // set for the client's verdict on a response status
    std::string message;             // the client's own wording
    bool final = false;              // the same request would fail the same way (redirect rules)

    bool operator==(const HttpClientError&) const = default;
};

struct HttpRequest {
    url::Url url;
    HttpHeaders headers;  // sent as given, after the client's own
    std::optional<std::chrono::milliseconds> total_timeout;
};

// One answer whose body is still arriving.
class HttpResponse {
public:
    struct State;
    explicit HttpResponse(std::shared_ptr<State> state);
    ~HttpResponse();
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    uint16_t status() const;
    const HttpHeaders& headers() const;

    // The next piece of the body, appended to `out` (which is cleared first): true with data,
    // false at the end of the body (then `out` is empty). One reader at a time.
    asio::awaitable<tl::expected<bool, HttpClientError>> read(std::string& out);
    // `read` when its answer is already known; absent when it would have to wait.
    std::optional<tl::expected<bool, HttpClientError>> try_read(std::string& out);

    // The whole remaining body, failing once it passes `limit` bytes.
    asio::awaitable<tl::expected<std::string, HttpClientError>> read_all(std::size_t limit);

private:
    friend class HttpClient;
    std::shared_ptr<State> state_;
    HttpHeaders headers_;
    uint16_t status_ = 0;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    struct Options {
        std::string user_agent;                           // default: app_user_agent()
        std::chrono::milliseconds connect_timeout{15000};
        std::chrono::milliseconds stall_timeout{30000};   // longest wait for any data
        long max_redirects = 10;
    };
    static std::shared_ptr<HttpClient> create();
    static std::shared_ptr<HttpClient> create(Options options);
    ~HttpClient();

    // Sends the request and completes once the status and headers of the final answer (after
    // redirects) are in.
    asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, HttpClientError>> get(HttpRequest request);

    struct Impl;

private:
    explicit HttpClient(std::shared_ptr<Impl> impl);
    // One request without following redirects.
    asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, HttpClientError>> send(const url::Url& address,
                                                                                       const HttpRequest& request);
    std::shared_ptr<Impl> impl_;
};

// The text of a URL as the client sends it (no fragment). Absent for a URL whose host is not
// plain ASCII: host names are converted when the link is parsed (ICU), never by libcurl.
std::optional<std::string> request_target(const url::Url& url);

// The client's status error for a status outside 200 to 299.
std::optional<HttpClientError> status_error(uint16_t status);

}  // namespace kestova::download
