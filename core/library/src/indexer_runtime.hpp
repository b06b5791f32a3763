// The indexer's asynchronous side, private to the library module: waiting for the wake signal
// on the runtime and running blocking work on its blocking threads. The public headers keep the
// runtime opaque, so that including them does not bring in the asynchronous library.
#pragma once

#include <chrono>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/dispatch.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/library/indexer.hpp"

namespace kestova::library {

struct WakeWait {
    // Waits on the calling coroutine's executor until a wake-up is pending (and consumes it) or
    // `timeout` passed. True when woken. One waiter at a time.
    static asio::awaitable<bool> wait(WakeSignal& signal, std::chrono::milliseconds timeout);
};

inline asio::awaitable<bool> wait_for_wake(WakeSignal& signal, std::chrono::milliseconds timeout) {
    return WakeWait::wait(signal, timeout);
}

// Runs `f()` on `blocking` (a pool of blocking threads) and resumes the awaiting coroutine on its
// own executor with the result. `f` must not throw.
template <class F>
auto run_blocking(asio::any_io_executor blocking, F f) {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "run_blocking wants a result; answer a Status instead of void");
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(R)>(
        [](auto handler, asio::any_io_executor pool, F work) {
            auto guard = asio::make_work_guard(asio::get_associated_executor(handler));
            asio::post(pool, [handler = std::move(handler), work = std::move(work), guard = std::move(guard)]() mutable {
                R result = work();
                auto home = guard.get_executor();
                asio::dispatch(home, [handler = std::move(handler), result = std::move(result)]() mutable {
                    std::move(handler)(std::move(result));
                });
            });
        },
        asio::use_awaitable, std::move(blocking), std::move(f));
}

}  // namespace kestova::library
