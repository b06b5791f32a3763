/*
 * Runs HttpClient against a scripted server on the loopback address and checks what goes out on
 * the wire and what comes back. Most tests build a request with get_of and pass it to fetch, which
 * drives the coroutine to its end and folds response and error into one Fetched. The cancellation
 * test runs its own coroutine, because it has to act between two reads. One test needs no server
 * and looks only at the address text handed on for a parsed URL.
 */
#include <future>
#include <thread>

#include <asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/download/components.hpp"
#include "kestova/download/engine.hpp"
#include "kestova/download/http_client.hpp"
#include "run_coroutine.hpp"

using namespace kestova::download;
using namespace kestova::testing;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

namespace {

// When the body fails after the headers arrived, status and headers stay filled beside the error.
// A status of 0 means that no response came at all.
struct Fetched {
    uint16_t status = 0;
    HttpHeaders headers;
    std::string body;
    std::optional<HttpClientError> error;  // of the request or of the body
};

Fetched fetch(const std::shared_ptr<HttpClient>& client, HttpRequest request) {
    return run_coroutine([&]() -> asio::awaitable<Fetched> {
        Fetched out;
        auto response = co_await client->get(std::move(request));
        if (!response) {
            out.error = response.error();
            co_return out;
        }
        out.status = (*response)->status();
        out.headers = (*response)->headers();
        // The argument caps the body at 1 GiB, far above the 24 MiB of the largest reply here.
        auto body = co_await (*response)->read_all(1u << 30);
        if (body) out.body = std::move(*body);
        else out.error = body.error();
        co_return out;
    }());
}

HttpRequest get_of(const HttpTestServer& server, std::string path) {
    HttpRequest r;
    r.url = server.url(std::move(path));
    return r;
}

}  // namespace

TEST(HttpClient, StreamsTheBodyWithTheAppUserAgentAndGivenHeaders) {
    HttpTestServer server([](const SeenRequest&) {
        ScriptedReply r;
        r.headers = {{"X-Answer", " spaced "}};
        r.generated_size = 24u << 20;  // past the point where the client pauses for its reader
        return r;
    });
    auto request = get_of(server, "/big?x=1");
    request.headers = {{"Range", "bytes=0-"}};
    const auto got = fetch(HttpClient::create(), request);
    ASSERT_FALSE(got.error) << got.error->message;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, pattern_bytes(0, 24u << 20));
    const auto seen = server.requests().at(0);
    EXPECT_EQ(seen.target, "/big?x=1");
    EXPECT_EQ(seen.header("User-Agent"), app_user_agent());
    EXPECT_EQ(seen.header("Range"), "bytes=0-");
    // The server sends the value as " spaced "; the client hands it on without the surrounding
    // blanks.
    ASSERT_TRUE(std::count(got.headers.begin(), got.headers.end(), std::pair<std::string, std::string>{"X-Answer", "spaced"}));
}

TEST(HttpClient, FollowsAtMostTenRedirectsAndOnlyToHttp) {
    HttpTestServer server([](const SeenRequest& r) {
        if (r.target.rfind("/hop/", 0) == 0) {
            // The number after "/hop/" is the count of redirects still to come: "/hop/10" leads
            // through 9, 8 and so on to "/hop/0", which is ten redirects and just allowed.
            // "/hop/11" needs one more and is refused.
            const int n = std::stoi(r.target.substr(5));
            if (n > 0) return redirect_to(302, "/hop/" + std::to_string(n - 1));
            ScriptedReply done;
            done.body = "arrived";
            return done;
        }
        if (r.target == "/to-file") return redirect_to(302, "file:///etc/passwd");
        if (r.target == "/to-ftp") return redirect_to(301, "ftp://127.0.0.1/x");
        return ScriptedReply{404};
    });
    const auto client = HttpClient::create();
    const auto ten = fetch(client, get_of(server, "/hop/10"));
    ASSERT_FALSE(ten.error);
    EXPECT_EQ(ten.body, "arrived");
    for (const char* refused : {"/hop/11", "/to-file", "/to-ftp"}) {
        const auto got = fetch(client, get_of(server, refused));
        ASSERT_TRUE(got.error) << refused;
        EXPECT_FALSE(got.error->status) << refused;
        EXPECT_FALSE(got.error->message.empty());
        EXPECT_TRUE(got.error->final) << refused;  // the same request would meet the same refusal
    }
    // A status is an answer, not an error.
    const auto missing = fetch(client, get_of(server, "/nothing"));
    EXPECT_FALSE(missing.error);
    EXPECT_EQ(missing.status, 404);
}

TEST(HttpClient, RefusedConnectionAndStalledBodyAreErrors) {
    // The port number outlives the server that held it. Once the inner block ends, nothing of this
    // test listens there, so the connection attempt is turned away.
    uint16_t closed_port;
    {
        HttpTestServer gone([](const SeenRequest&) { return ScriptedReply{}; });
        closed_port = gone.port();
    }
    HttpRequest refused;
    refused.url = loopback_url(closed_port, "/");
    const auto client = HttpClient::create({.stall_timeout = 1s});
    EXPECT_TRUE(fetch(client, refused).error);

    HttpTestServer server([](const SeenRequest&) {
        ScriptedReply r;
        r.body = std::string(1000, 'x');
        r.stall_after = 0;  // (a stall after some bytes ends the same way, only later: the client
                            // measures the rate over a window of a few seconds)
        return r;
    });
    const auto stalled = fetch(client, get_of(server, "/"));
    // The headers arrived before the stall, so the status is known although the fetch ends in an
    // error. The error itself carries no status, since the server never reported a failure.
    EXPECT_EQ(stalled.status, 200);
    ASSERT_TRUE(stalled.error);
    EXPECT_FALSE(stalled.error->status);
    EXPECT_TRUE(server.wait_for_idle());

    // A body that keeps coming is no stall; a total limit is the caller's own.
    server.set_handler([](const SeenRequest&) {
        ScriptedReply r;
        r.body = std::string(1000, 'x');
        // Ten bytes each 100 ms make 1,000 bytes last about 10 seconds, so the 300 ms limit below
        // strikes after a few pieces, while data is still flowing.
        r.trickle_bytes = 10;
        r.trickle_delay = 100ms;
        return r;
    });
    auto limited = get_of(server, "/");
    limited.total_timeout = 300ms;
    const auto slow = fetch(client, limited);
    ASSERT_TRUE(slow.error);
    EXPECT_LT(slow.body.size(), 1000u);
}

TEST(HttpClient, CancellingAWaitEndsTheTransfer) {
    HttpTestServer server([](const SeenRequest&) {
        ScriptedReply r;
        r.body = std::string(1000, 'x');
        r.stall_after = 100;  // would hold the connection for the client's whole stall limit
        return r;
    });
    const auto client = HttpClient::create();
    auto signal = CancelSignal::create();
    const auto started = std::chrono::steady_clock::now();
    const bool canceled = run_coroutine([&]() -> asio::awaitable<bool> {
        auto response = co_await client->get(get_of(server, "/"));
        if (!response) co_return false;
        std::string piece;
        auto first = co_await (*response)->read(piece);
        // A failed or finished first read returns false, so the test cannot pass without having
        // reached the race. After this read the server is silent, and the next read has nothing to
        // return.
        if (!first || !*first) co_return false;
        // Joined before the coroutine ends: set() posts the wait's end to this io_context and may
        // still be inside that post when the wait resumes, so the context must outlive the thread.
        std::thread setter([signal] { signal->set(); });
        // The || operator resumes when one side completes and cancels the other; the index of the
        // result tells which one it was. Index 1 is the signal's wait, so the pending read was the
        // side that got canceled.
        auto raced = co_await ((*response)->read(piece) || signal->wait());
        setter.join();
        co_return raced.index() == 1;
    }());
    EXPECT_TRUE(canceled);
    EXPECT_TRUE(server.wait_for_idle());  // the response's end closed the connection
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(HttpClient, SendsHostNamesAsTheParserConvertedThem) {
    // The literal is split after \xBC because a hex escape takes as many hex digits as follow, and
    // the c of "cher" is one.
    const auto parsed = kestova::url::parse("http://B\xC3\xBC" "cher.test:8080/a b?q=1#part");
    ASSERT_TRUE(parsed);
    // The host goes out in its ASCII form, the blank becomes %20, the port and query stay, and the
    // fragment is dropped.
    EXPECT_EQ(request_target(*parsed), "http://xn--bcher-kva.test:8080/a%20b?q=1");
    auto raw = *parsed;
    raw.host = "b\xC3\xBC" "cher.test";  // never handed to libcurl to convert
    EXPECT_EQ(request_target(raw), std::nullopt);
}

TEST(HttpClient, ResolvesEachLocationAgainstTheAddressThatAnswered) {
    HttpTestServer server([](const SeenRequest& r) {
        // Resolved against /a/start, the dot segments collapse to /b/next. The escape %41 has to
        // arrive as written: decoded to A, it would miss the next comparison and the body would
        // not be "/end".
        if (r.target == "/a/start") return redirect_to(307, "../b/./next?x=%41");
        if (r.target == "/b/next?x=%41") return redirect_to(301, "//127.0.0.1:" + r.header("Host")->substr(10) + "/end");
        ScriptedReply done;
        done.body = r.target;
        return done;
    });
    const auto got = fetch(HttpClient::create(), get_of(server, "/a/start"));
    ASSERT_FALSE(got.error) << got.error->message;
    EXPECT_EQ(got.body, "/end");
}
