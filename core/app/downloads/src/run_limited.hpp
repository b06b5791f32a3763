// Running one coroutine of a downloads call under an overall time limit.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

namespace kestova::app::downloads {

// `work`'s result, or none when `limit` passed first (the work is then cancelled).
template <class T>
asio::awaitable<std::optional<T>> within(asio::awaitable<T> work, std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    auto waited = timer.async_wait(asio::use_awaitable);
    auto raced = co_await (std::move(work) || std::move(waited));
    if (raced.index() == 1) co_return std::nullopt;
    co_return std::move(std::get<0>(raced));
}

// Runs `work` on `runtime` and blocks the calling thread until it ends; none when the limit
// passed first.
template <class T>
std::optional<T> run_limited(const asio::any_io_executor& runtime, asio::awaitable<T> work,
                             std::chrono::milliseconds limit) {
    auto limited = within(std::move(work), limit);
    return asio::co_spawn(asio::make_strand(runtime), std::move(limited), asio::use_future).get();
}

}  // namespace kestova::app::downloads
