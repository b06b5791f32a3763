#include <atomic>
#include <chrono>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "kestova/download/engine.hpp"

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using kestova::download::CancelSignal;

namespace {

// Waits for the first of the signal and a timer; true when the signal won.
asio::awaitable<bool> signal_or_timer(std::shared_ptr<CancelSignal> signal, std::chrono::milliseconds after) {
    asio::steady_timer timer(co_await asio::this_coro::executor, after);
    auto first = co_await (signal->wait() || timer.async_wait(asio::use_awaitable));
    co_return first.index() == 0;
}

}  // namespace

TEST(CancelSignal, WakesEveryWaiterFromAnotherThreadAndStaysSet) {
    asio::thread_pool pool(4);
    auto signal = CancelSignal::create();
    std::vector<std::future<bool>> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(asio::co_spawn(pool, signal_or_timer(signal, 1h), asio::use_future));
    std::thread setter([&] { signal->set(); });
    for (auto& w : waits) EXPECT_TRUE(w.get());
    setter.join();
    // A wait that begins after the signal was set ends at once.
    EXPECT_TRUE(asio::co_spawn(pool, signal_or_timer(signal, 1h), asio::use_future).get());
    EXPECT_TRUE(signal->is_set());
    pool.join();
}

TEST(CancelSignal, LosingWaitEndsWhenTheTimerWinsAndLeavesNoWaiterBehind) {
    asio::io_context io;
    auto signal = CancelSignal::create();
    auto lost = asio::co_spawn(io, signal_or_timer(signal, 1ms), asio::use_future);
    io.run();  // returns only when the cancelled wait ended too
    EXPECT_FALSE(lost.get());
    EXPECT_FALSE(signal->is_set());
    signal->set();  // nobody left to wake
}
