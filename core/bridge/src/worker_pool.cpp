#include "kestova/bridge/worker_pool.hpp"

#include <chrono>

#include "kestova/bridge/fatal.hpp"

namespace kestova::bridge {

WorkerPool::WorkerPool(std::size_t threads) {
    if (threads == 0) fatal("the worker pool needs at least one thread");
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

namespace {

constexpr auto kWatch = std::chrono::microseconds(50);

inline void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

void WorkerPool::push(std::unique_ptr<Job> job) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        queued_.store(queue_.size(), std::memory_order_release);
        wake = sleepers_ > 0;
    }
    if (wake) ready_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        // Watch the queue briefly before taking the lock and sleeping.
        if (queued_.load(std::memory_order_acquire) == 0) {
            auto until = std::chrono::steady_clock::now() + kWatch;
            for (unsigned i = 1; queued_.load(std::memory_order_acquire) == 0; ++i) {
                pause();
                if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
            }
        }
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            while (queue_.empty() && !stopping_) {
                ++sleepers_;
                ready_.wait(lock);
                --sleepers_;
            }
            if (queue_.empty()) return;  // stopping, nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_release);
        }
        job->run();
    }
}

}  // namespace kestova::bridge
