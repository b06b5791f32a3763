#include <algorithm>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/engine.hpp"

namespace kestova::download {

// One suspended wait. Whoever takes it out of the list (set() or the wait's own cancellation)
// completes it, always by posting to the waiting coroutine's executor: the waiter resumes where
// it runs, never on the thread that set the signal.
struct CancelSignal::Waiter {
    virtual ~Waiter() = default;
    virtual void complete(std::error_code error) = 0;
    uint64_t id = 0;
};

namespace {

template <class Handler>
struct PendingWait final : CancelSignal::Waiter {
    explicit PendingWait(Handler h, const asio::any_io_executor& fallback)
        : handler(std::move(h)), work(asio::get_associated_executor(handler, fallback)) {}
    void complete(std::error_code error) override {
        auto executor = work.get_executor();
        asio::post(executor, [h = std::move(handler), error, w = std::move(work)]() mutable {
            std::move(h)(error);
        });
    }
    Handler handler;
    asio::executor_work_guard<asio::associated_executor_t<Handler, asio::any_io_executor>> work;
};

}  // namespace

// The handler a wait leaves in its caller's cancellation slot. It owns a share of the signal
// rather than pointing into the waiting coroutine, so the race that cancels the losing wait may
// call it from any thread, even after that wait ended: it then finds nothing to withdraw.
struct CancelSignal::Withdraw {
    std::shared_ptr<CancelSignal> signal;
    uint64_t id;
    void operator()(asio::cancellation_type type) const {
        if (type == asio::cancellation_type::none) return;
        std::shared_ptr<Waiter> taken;
        {
            std::lock_guard lock(signal->mutex_);
            auto it = std::find_if(signal->waiters_.begin(), signal->waiters_.end(),
                                   [&](const auto& w) { return w->id == id; });
            if (it == signal->waiters_.end()) return;
            taken = std::move(*it);
            signal->waiters_.erase(it);
        }
        taken->complete(asio::error::operation_aborted);
    }
};

void CancelSignal::set() {
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        if (set_) return;
        set_ = true;
        waiters.swap(waiters_);
    }
    for (auto& w : waiters) w->complete({});
}

bool CancelSignal::is_set() const {
    std::lock_guard lock(mutex_);
    return set_;
}

asio::awaitable<void> CancelSignal::wait() {
    auto self = shared_from_this();
    const auto executor = co_await asio::this_coro::executor;
    auto initiate = [self, executor](auto handler) {
        using Handler = decltype(handler);
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto waiter = std::make_shared<PendingWait<Handler>>(std::move(handler), executor);
        {
            std::lock_guard lock(self->mutex_);
            if (!self->set_) {
                waiter->id = ++self->next_id_;
                if (slot.is_connected()) slot.template emplace<Withdraw>(Withdraw{self, waiter->id});
                self->waiters_.push_back(std::move(waiter));
                return;
            }
        }
        waiter->complete({});
    };
    std::error_code ignored;  // withdrawn or set, the wait has ended either way
    auto token = asio::redirect_error(asio::use_awaitable, ignored);
    co_await asio::async_initiate<decltype(token), void(std::error_code)>(initiate, token);
}

}  // namespace kestova::download
