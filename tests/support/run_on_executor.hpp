// Runs one coroutine on a given executor and waits for its end on the calling thread. Tests of
// HTTP client calls use it with a fixture-owned thread pool that outlives the client, because a
// response stays bound to the executor of the coroutine that awaited it.
#pragma once

#include <future>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

namespace kestova::testing {

template <class T, class Executor>
T run_on(const Executor& executor, asio::awaitable<T> work) {
    return asio::co_spawn(executor, std::move(work), asio::use_future).get();
}

}  // namespace kestova::testing
