#include "kestova/bridge/worker_pool.hpp"

#include <algorithm>
#include <chrono>

#include "kestova/bridge/crash_report.hpp"
#include "kestova/bridge/fatal.hpp"

namespace kestova::bridge {
namespace {

// How long a worker that has just gone idle watches its wake-up before it sleeps. Each worker
// keeps a running mean of its idle gaps (the time from going idle to its next job, each counted
// as at most kLongGap) and watches only while that mean is well within the watch: a burst of
// calls then pays no thread wake-up per call, while calls at a steady few hundred or few thousand
// a second, which would come after the watch ran out, pay a wake-up and no watch.
constexpr auto kWatch = std::chrono::microseconds(50);
constexpr auto kLongGap = std::chrono::milliseconds(1);

// The mean gap after one more gap (a quarter of its weight to the new one).
std::chrono::nanoseconds next_mean_gap(std::chrono::nanoseconds mean, std::chrono::nanoseconds gap) noexcept {
    return mean - mean / 4 + std::min<std::chrono::nanoseconds>(gap, kLongGap) / 4;
}

std::chrono::nanoseconds watch_for(std::chrono::nanoseconds mean_gap) noexcept {
    return mean_gap <= kWatch / 2 ? std::chrono::nanoseconds(kWatch) : std::chrono::nanoseconds(0);
}

// The states of an idle worker's wake-up: watching it, asleep on it, or woken. Only a sleeping
// worker costs its waker a system call.
constexpr std::uint32_t kWatching = 0;
constexpr std::uint32_t kSleeping = 1;
constexpr std::uint32_t kWoken = 2;

inline void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void wait_until_woken(std::atomic<std::uint32_t>& woken, std::chrono::steady_clock::time_point until) noexcept {
    for (unsigned i = 1; woken.load(std::memory_order_acquire) == kWatching; ++i) {
        pause();
        if (i % 64 == 1 && std::chrono::steady_clock::now() >= until) {
            std::uint32_t expected = kWatching;
            if (woken.compare_exchange_strong(expected, kSleeping, std::memory_order_acquire)) {
                woken.wait(kSleeping, std::memory_order_acquire);
            }
            return;
        }
    }
}

void wake(std::atomic<std::uint32_t>& woken) noexcept {
    if (woken.exchange(kWoken, std::memory_order_release) == kSleeping) woken.notify_one();
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) {
    if (threads == 0) fatal("the worker pool needs at least one thread");
    slots_.reserve(threads);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        Idle& self = *slots_.emplace_back(std::make_unique<Idle>());
        threads_.emplace_back([this, &self] { work(self); });
    }
}

WorkerPool::~WorkerPool() {
    std::vector<Idle*> idle;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        idle.swap(idle_);
    }
    for (Idle* worker : idle) wake(worker->woken);
    for (auto& t : threads_) t.join();
}

void WorkerPool::push(std::unique_ptr<Job> job) {
    Idle* worker = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) {
            queue_.push_back(std::move(job));
        } else {
            worker = idle_.back();
            idle_.pop_back();
            worker->job = std::move(job);
        }
    }
    if (worker) wake(worker->woken);
}

std::size_t WorkerPool::idle_workers() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

void WorkerPool::work(Idle& self) {
    use_alternate_signal_stack();
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                job = std::move(queue_.front());
                queue_.pop_front();
            } else if (stopping_) {
                return;
            } else {
                self.woken.store(kWatching, std::memory_order_relaxed);
                idle_.push_back(&self);
            }
        }
        if (!job) {
            const auto idle_since = std::chrono::steady_clock::now();
            wait_until_woken(self.woken, idle_since + watch_for(self.mean_gap));
            self.mean_gap = next_mean_gap(self.mean_gap, std::chrono::steady_clock::now() - idle_since);
            job = std::move(self.job);
            if (!job) return;  // woken by the pool's end
        }
        job->run();
    }
}

}  // namespace kestova::bridge
