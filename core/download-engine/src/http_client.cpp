/*
 * Runs HTTP requests through libcurl on one thread per client and offers them to coroutines as
 * responses that are read piece by piece. Other threads hand work to that thread as posted
 * commands, which run in order between calls into libcurl. The callbacks fill a State shared with
 * the reader, under its mutex, and then wake the reader through a channel. A reader that falls
 * behind pauses its transfer, and taking the held bytes resumes it. Destroying a response abandons
 * its transfer, and State's reference keeps the client's thread alive until then.
 */
#include "kestova/download/http_client.hpp"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/http_rules.hpp"

namespace kestova::download {
namespace {

// Body bytes held for a reader before the transfer is paused until it catches up.
constexpr std::size_t kHighWater = 4u << 20;
// A long because curl_easy_setopt is variadic and reads this option as one.
constexpr long kReceiveBuffer = 256 * 1024;

std::string_view trim_http(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Header lines arrive with their line ending, so the blank line that ends a header block trims
    // to nothing.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

using Notifier = asio::experimental::concurrent_channel<void(std::error_code, bool)>;

// Shared by the reader and the client's thread; everything below `mutex` is guarded by it.
struct HttpResponse::State {
    // Room for one wake is enough. A wake sent while nobody waits is kept for the next wait, and
    // further ones can be dropped because the reader looks at the state again after each wake.
    explicit State(const asio::any_io_executor& executor) : notify(std::make_unique<Notifier>(executor, 1)) {}

    // Belongs to the reader's executor and is destroyed on the reader's side (`release`), never
    // by the client's thread, which may outlive that executor.
    std::unique_ptr<Notifier> notify;
    std::shared_ptr<HttpClient::Impl> client;  // touched by the reader's side only
    CURL* easy = nullptr;                      // owned by the client's thread
    curl_slist* headers_list = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};

    std::mutex mutex;
    bool headers_ready = false;
    uint16_t status = 0;
    HttpHeaders headers;
    std::string pending;
    bool paused = false;
    bool done = false;
    std::optional<HttpClientError> error;

    void wake() {
        // Takes the mutex itself, so callers must have let go of it. The lock also keeps release
        // from taking the notifier away during the send.
        std::lock_guard lock(mutex);
        if (notify) notify->try_send(std::error_code{}, true);
    }

    std::unique_ptr<Notifier> release() {
        std::lock_guard lock(mutex);
        return std::move(notify);
    }
};

struct HttpClient::Impl {
    Options options;
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex command_mutex;
    std::vector<std::function<void()>> commands;
    bool stopping = false;
    // The client thread's own.
    std::unordered_map<CURL*, std::shared_ptr<HttpResponse::State>> transfers;

    explicit Impl(Options o) : options(std::move(o)) {
        multi = curl_multi_init();
        // Started last, when the multi handle and all the members that run uses exist.
        thread = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(command_mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        // After the join no other thread uses the curl handles, so this thread may free them. Easy
        // handles have to leave the multi handle before it is cleaned up.
        thread.join();
        for (auto& [easy, state] : transfers) finish(state, true);
        transfers.clear();
        curl_multi_cleanup(multi);
    }

    void post(std::function<void()> command) {
        {
            std::lock_guard lock(command_mutex);
            commands.push_back(std::move(command));
        }
        // One of the few libcurl multi calls allowed from another thread. It ends a poll in
        // progress, or makes the next one return at once if none is running.
        curl_multi_wakeup(multi);
    }

    void run() {
        for (;;) {
            std::vector<std::function<void()>> batch;
            bool stop;
            {
                std::lock_guard lock(command_mutex);
                // Swapping the list out lets the commands run without the lock, so other threads
                // can post meanwhile. `stop` is read under the same lock, so commands queued
                // before stopping was set still run.
                batch.swap(commands);
                stop = stopping;
            }
            for (auto& c : batch) c();
            if (stop) return;
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = transfers.find(msg->easy_handle);
                if (it == transfers.end()) continue;
                // This copy keeps the state alive once the map's reference is erased.
                auto state = it->second;
                transfers.erase(it);
                // The result is passed by value because `msg` is no longer valid once complete
                // removes the handle.
                complete(state, msg->data.result);
            }
            // Sleeps until there is socket activity, a wakeup, or a second has passed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void complete(const std::shared_ptr<HttpResponse::State>& state, CURLcode result) {
        {
            std::lock_guard lock(state->mutex);
            if (result != CURLE_OK) {
                std::string text = curl_easy_strerror(result);
                if (state->error_buffer[0] != '\0') text += std::string(": ") + state->error_buffer;
                state->error = HttpClientError{std::nullopt, std::move(text)};
                // A zero status makes send report the error. If the headers had already arrived,
                // the status stays and the reader meets the error after the remaining bytes.
                if (!state->headers_ready) state->status = 0;
            } else if (!state->headers_ready) {
                long code = 0;
                curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
                state->status = static_cast<uint16_t>(code);
            }
            // Set on failure as well, since send waits for this flag.
            state->headers_ready = true;
            state->done = true;
        }
        finish(state, true);
        state->wake();
    }

    // Detaches the transfer from the multi handle and frees its curl objects.
    void finish(const std::shared_ptr<HttpResponse::State>& state, bool attached) {
        if (!state->easy) return;
        if (attached) curl_multi_remove_handle(multi, state->easy);
        curl_easy_cleanup(state->easy);
        // libcurl uses the caller's header list without copying it, so the list can be freed only
        // after the handle.
        curl_slist_free_all(state->headers_list);
        state->easy = nullptr;
        state->headers_list = nullptr;
    }

    void abandon(const std::shared_ptr<HttpResponse::State>& state) {
        // A transfer that has completed is no longer in the map and its handle is null, so nothing
        // is erased and this does nothing.
        if (transfers.erase(state->easy) > 0) finish(state, true);
    }
};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<HttpResponse::State*>(user);
    const std::string_view line(data, size * count);
    bool ready = false;
    {
        std::lock_guard lock(s->mutex);
        if (s->headers_ready) return size * count;  // trailers
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line starts a new header block, so headers of an interim response such
            // as 103 are discarded.
            s->headers.clear();
            const auto space = line.find(' ');
            s->status = 0;
            for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
                 i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                s->status = static_cast<uint16_t>(s->status * 10 + (line[i] - '0'));
        } else if (trim_http(line).empty()) {
            // The blank line after a 1xx block does not count as the end of the headers; the final
            // status line is still to come.
            if (s->status < 100 || s->status >= 200) ready = s->headers_ready = true;
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string name(trim_http(line.substr(0, colon)));
            s->headers.emplace_back(std::move(name), std::string(trim_http(line.substr(colon + 1))));
        }
    }
    // Called after the lock is released, because wake locks the same mutex and would otherwise
    // deadlock.
    if (ready) s->wake();
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<HttpResponse::State*>(user);
    {
        std::lock_guard lock(s->mutex);
        if (s->pending.size() >= kHighWater) {
            s->paused = true;
            // Pausing means that none of this chunk was taken, and libcurl delivers it again after
            // the resume. As the size is checked before appending, `pending` can pass the mark by
            // up to one chunk.
            return CURL_WRITEFUNC_PAUSE;
        }
        s->headers_ready = true;
        s->pending.append(data, size * count);
    }
    s->wake();
    return size * count;
}

HttpClientError canceled_error() { return {std::nullopt, "the request was canceled"}; }

}  // namespace

std::optional<std::string> request_target(const url::Url& u) {
    // Only hosts of visible ASCII (0x21 to 0x7E) get through, so a name that was not converted is
    // refused here.
    if (u.host.empty()) return std::nullopt;
    for (unsigned char c : u.host)
        if (c <= 0x20 || c >= 0x7F) return std::nullopt;
    url::Url sent = u;
    // A fragment is meant for the client alone and is not part of an HTTP request.
    sent.fragment.reset();
    return sent.href();
}

std::optional<HttpClientError> status_error(uint16_t status) {
    if (status >= 200 && status <= 299) return std::nullopt;
    return HttpClientError{status, "HTTP status " + std::to_string(status)};
}

HttpResponse::HttpResponse(std::shared_ptr<State> state) : state_(std::move(state)) {}

HttpResponse::~HttpResponse() {
    // The client reference and the notifier are dropped here, on the reader's side.
    const auto notify = state_->release();
    auto client = std::move(state_->client);
    // The command holds a plain pointer to the client. A shared one could be the last reference
    // and run ~Impl on the client's own thread, which would then try to join itself. ~Impl joins
    // only after queued commands have run, so the pointer stays valid.
    if (client) client->post([client = client.get(), state = state_] { client->abandon(state); });
}

uint16_t HttpResponse::status() const { return status_; }
const HttpHeaders& HttpResponse::headers() const { return headers_; }

std::optional<tl::expected<bool, HttpClientError>> HttpResponse::try_read(std::string& out) {
    out.clear();
    std::unique_lock lock(state_->mutex);
    // Held bytes come before `done` and `error`, so everything received ahead of a failure is
    // still delivered. An empty optional means nothing yet, true means bytes, false means the end.
    if (!state_->pending.empty()) {
        // Hands the bytes over without copying and leaves the reader's emptied buffer for the next
        // chunks.
        std::swap(out, state_->pending);
        const bool resume = std::exchange(state_->paused, false);
        lock.unlock();
        // An easy handle may be used only on the client's thread. The transfer may have ended
        // before this runs, hence the null check.
        if (resume) state_->client->post([state = state_] {
            if (state->easy) curl_easy_pause(state->easy, CURLPAUSE_CONT);
        });
        return true;
    }
    if (!state_->done) return std::nullopt;
    if (state_->error) return tl::unexpected(*state_->error);
    return false;
}

asio::awaitable<tl::expected<bool, HttpClientError>> HttpResponse::read(std::string& out) {
    for (;;) {
        // The state is checked before each wait, so a stale wake costs one more turn and data
        // already there is returned without waiting.
        if (auto now = try_read(out)) co_return std::move(*now);
        std::error_code ec;
        co_await state_->notify->async_receive(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return tl::unexpected(canceled_error());
    }
}

asio::awaitable<tl::expected<std::string, HttpClientError>> HttpResponse::read_all(std::size_t limit) {
    std::string body, piece;
    for (;;) {
        auto more = co_await read(piece);
        if (!more) co_return tl::unexpected(more.error());
        if (!*more) co_return body;
        // Checked before appending, so the body never grows past the limit. With a limit of 10,
        // pieces of 6 and 4 pass, 6 and 5 do not.
        if (body.size() + piece.size() > limit)
            co_return tl::unexpected(HttpClientError{std::nullopt, "the response body is too large"});
        body += piece;
    }
}

std::shared_ptr<HttpClient> HttpClient::create() { return create(Options{}); }

std::shared_ptr<HttpClient> HttpClient::create(Options options) {
    static std::once_flag once;
    // curl_global_init is run once per process, ahead of the first client's handles.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (options.user_agent.empty()) options.user_agent = app_user_agent();
    return std::shared_ptr<HttpClient>(new HttpClient(std::make_shared<Impl>(std::move(options))));
}

HttpClient::HttpClient(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Open responses continue after this, as each State holds its own reference to Impl.
HttpClient::~HttpClient() = default;

// Redirects are followed here rather than by libcurl, so that every address the client asks for
// went through the project's URL parser (host names converted with ICU, never by libcurl).
asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, HttpClientError>> HttpClient::get(HttpRequest request) {
    url::Url current = request.url;
    for (long hops = 0;; ++hops) {
        auto response = co_await send(current, request);
        if (!response) co_return response;
        const uint16_t status = (*response)->status();
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) co_return response;
        const auto location = std::find_if((*response)->headers().begin(), (*response)->headers().end(),
                                           [](const auto& h) { return header_name_equals(h.first, "Location"); });
        // A redirect without a Location is returned to the caller as an ordinary response.
        if (location == (*response)->headers().end()) co_return response;
        // `hops` counts the redirects already followed: with a maximum of 5, the sixth redirect
        // fails, and with 0 the first one does.
        if (hops == impl_->options.max_redirects)
            co_return tl::unexpected(HttpClientError{std::nullopt, "too many redirects", true});
        // Location may be relative, so it is resolved against the address that sent it, not the
        // one first requested.
        auto next = url::parse(location->second, current);
        if (!next || (next->scheme != "http" && next->scheme != "https"))
            co_return tl::unexpected(HttpClientError{std::nullopt, "redirected to an address that is not http or https", true});
        // At the end of each turn the redirect's response is destroyed, which abandons its unread
        // body.
        current = std::move(*next);
    }
}

asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, HttpClientError>> HttpClient::send(const url::Url& address,
                                                                                              const HttpRequest& request) {
    const auto target = request_target(address);
    if (!target || (address.scheme != "http" && address.scheme != "https"))
        co_return tl::unexpected(HttpClientError{std::nullopt, "the address cannot be requested"});
    // The channel is bound to the caller's executor, so waits resume there.
    auto state = std::make_shared<HttpResponse::State>(co_await asio::this_coro::executor);
    state->client = impl_;
    // From here on the response owns the transfer: leaving early ends it.
    auto response = std::make_unique<HttpResponse>(state);

    const auto& o = impl_->options;
    CURL* easy = curl_easy_init();
    state->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, target->c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, o.user_agent.c_str());
    // Keeps libcurl from using signals, which affect the whole process and do not suit a program
    // with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Aborts when less than 1 byte per second arrives for this long. The option takes whole
    // seconds, so the value is rounded up: 1500 ms becomes 2. The minimum of 1 matters because 0
    // would turn the check off.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>((o.stall_timeout.count() + 999) / 1000)));
    if (request.total_timeout) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->error_buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    // libcurl gets a raw pointer; the entry in `transfers` keeps the State alive while the
    // transfer runs.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
    for (const auto& [name, value] : request.headers)
        state->headers_list = curl_slist_append(state->headers_list, (name + ": " + value).c_str());
    if (state->headers_list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state->headers_list);

    // From here on the easy handle belongs to the client's thread. Commands run in order, so an
    // abandon posted by the response's destructor always comes after this.
    impl_->post([impl = impl_.get(), state] {
        impl->transfers.emplace(state->easy, state);
        curl_multi_add_handle(impl->multi, state->easy);
    });

    for (;;) {
        {
            std::lock_guard lock(state->mutex);
            if (state->headers_ready) {
                // With a status present, the error is left for the reader, who can still take the
                // bytes that arrived before it.
                if (state->error && state->status == 0) co_return tl::unexpected(*state->error);
                response->status_ = state->status;
                response->headers_ = state->headers;
                co_return std::move(response);
            }
        }
        std::error_code ec;
        // The lock is released before suspending; held across the wait, it would block the
        // callbacks that are to bring the wake.
        co_await state->notify->async_receive(asio::redirect_error(asio::use_awaitable, ec));
        // Returning destroys `response`, and with it the transfer is given up.
        if (ec) co_return tl::unexpected(canceled_error());
    }
}

}  // namespace kestova::download
