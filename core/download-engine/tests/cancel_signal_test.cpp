#include <atomic>
#include <chrono>
#include <thread>

#include <random>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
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

// The shape of every cancellable request of the core: `co_await (piece || cancel->wait())` in a
// coroutine of a runtime that two threads run, the cancel set from another thread at a random
// moment while pieces complete. Each race runs on a strand, as the core spawns them: spawned on the
// bare runtime instead, both branches of one race can complete at once on the two threads, and the
// debug build's sanitizers report Asio's cancellation handlers used after they were freed.
TEST(CancelSignal, ThousandsOfRacesCanceledFromAnotherThreadAtRandomMoments) {
    asio::io_context io(2);
    auto guard = asio::make_work_guard(io);
    std::thread a([&] { io.run(); }), b([&] { io.run(); });
    std::minstd_rand random(20261228);
    constexpr int kBatches = 400, kPerBatch = 50;
    std::atomic<int> canceled{0};
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<std::shared_ptr<CancelSignal>> signals;
        std::vector<std::future<bool>> ends;
        for (int i = 0; i < kPerBatch; ++i) {
            auto signal = CancelSignal::create();
            signals.push_back(signal);
            const auto held = std::chrono::microseconds(random() % 300);
            ends.push_back(asio::co_spawn(
                asio::make_strand(io),
                [signal, held, &canceled]() -> asio::awaitable<bool> {
                    // A request held back in pieces until the cancel comes.
                    asio::steady_timer piece(co_await asio::this_coro::executor);
                    for (;;) {
                        piece.expires_after(held);
                        auto first = co_await (piece.async_wait(asio::use_awaitable) || signal->wait());
                        if (first.index() == 1) {
                            ++canceled;
                            co_return true;
                        }
                        if (signal->is_set()) co_return true;
                    }
                },
                asio::use_future));
        }
        for (auto& signal : signals) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 10));
            signal->set();
        }
        for (auto& end : ends) ASSERT_TRUE(end.get()) << "batch " << batch;
    }
    guard.reset();
    a.join();
    b.join();
    EXPECT_GT(canceled.load(), 0);  // the cancel won some of the races
}
