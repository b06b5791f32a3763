#include <algorithm>

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/engine.hpp"

namespace kestova::download {

// Each wait has its own channel: closing it wakes the one waiter, from any thread, and a
// receive on a channel closed before the wait began ends at once, so no wake-up is lost.
struct CancelSignal::Waiter {
    explicit Waiter(const asio::any_io_executor& executor) : channel(executor) {}
    asio::experimental::concurrent_channel<void(std::error_code, bool)> channel;  // (one argument more than needed: Asio 1.22 cannot instantiate a channel of void(error_code))
};

void CancelSignal::set() {
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        if (set_) return;
        set_ = true;
        waiters.swap(waiters_);
    }
    for (auto& w : waiters) w->channel.close();
}

bool CancelSignal::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

asio::awaitable<void> CancelSignal::wait() {
    auto self = shared_from_this();
    auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
    {
        std::lock_guard lock(mutex_);
        if (set_) co_return;
        waiters_.push_back(waiter);
    }
    std::error_code ec;
    co_await waiter->channel.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

}  // namespace kestova::download
