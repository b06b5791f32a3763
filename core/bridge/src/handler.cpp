/*
 * Keeps the bridge's process-wide state: one handler, built on first use with a worker per logical
 * processor, and the client's post function, through which messages leave the core.
 */
#include "kestova/bridge/handler.hpp"

#include <atomic>
#include <string>
#include <thread>

#include "kestova/bridge/fatal.hpp"

namespace kestova::bridge {
namespace {

std::atomic<kv_post_fn> g_post{nullptr};
std::atomic<int> g_handlers{0};

std::size_t logical_processors() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown, and the pool cannot work
    // without a thread.
    if (n == 0) fatal("the system reports no logical processors");
    return n;
}

}  // namespace

Handler::Handler() : pool_(logical_processors()) { g_handlers.fetch_add(1, std::memory_order_relaxed); }

Handler& handler() {
    // A function-local static: concurrent first callers wait until it is built. Never destroyed,
    // so no worker is joined while the process exits.
    static Handler* instance = new Handler();
    return *instance;
}

int handlers_created() noexcept { return g_handlers.load(std::memory_order_relaxed); }

// The release store pairs with the acquire load in post_message, which may run on another thread.
void set_post(kv_post_fn post) noexcept { g_post.store(post, std::memory_order_release); }

// Takes over the message whatever the outcome: on true the receiver owns it, otherwise it is freed
// here, so the caller must not touch it again.
bool post_message(int64_t port, api::WireBuffer message, const char* what) noexcept {
    kv_post_fn post = g_post.load(std::memory_order_acquire);
    if (message.size > static_cast<std::size_t>(INT32_MAX)) fatal("a posted message exceeds 2 GiB");
    if (post && post(port, message.data, static_cast<int32_t>(message.size))) return true;
    std::free(message.data);
    warn(std::string(what) + " for port " + std::to_string(port) + " dropped: " +
         (post ? "the port is closed" : "no posting service is set"));
    return false;
}

}  // namespace kestova::bridge
