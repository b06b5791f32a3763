// The running indexer's executors, for the services that run on the indexer's runtime (the
// downloads service, the converter, the recorder), and the step that runs blocking work on the
// runtime's blocking threads. Brings in the asynchronous library, so indexer.hpp keeps the runtime
// opaque and only these users include this header.
//
// Threads: any. An executor of an indexer that was replaced (a start on another database) belongs
// to a stopped runtime: work handed to it never runs.
#pragma once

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

// The two "kestova-indexer" workers.
asio::any_io_executor runtime_executor(IndexerRuntime& runtime);
// The pool of blocking threads beside them.
asio::any_io_executor blocking_executor(IndexerRuntime& runtime);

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
