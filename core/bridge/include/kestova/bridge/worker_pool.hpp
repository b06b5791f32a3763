// The bridge's worker pool: one thread per logical processor, one unbounded FIFO queue.
//
// Jobs run in the order they were pushed, each on whichever worker is free. Threads are never
// ended. A job must not throw; an exception leaving one is a fatal error.
//
// An idle worker watches the queue for a few tens of microseconds before it sleeps, so that a
// burst of calls does not pay a thread wake-up per call; pushing wakes a sleeper only when no
// worker is awake to see the job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestova::bridge {

class Job {
public:
    virtual ~Job() = default;
    virtual void run() noexcept = 0;
};

template <class Fn>
class FnJob final : public Job {
public:
    explicit FnJob(Fn fn) : fn_(std::move(fn)) {}
    void run() noexcept override { fn_(); }

private:
    Fn fn_;
};

template <class Fn>
std::unique_ptr<Job> make_job(Fn fn) {
    return std::make_unique<FnJob<Fn>>(std::move(fn));
}

class WorkerPool {
public:
    // `threads` must be at least one.
    explicit WorkerPool(std::size_t threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Only for pools made in tests: the bridge's own pool lives until the process ends.
    ~WorkerPool();

    void push(std::unique_ptr<Job> job);
    std::size_t size() const noexcept { return threads_.size(); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::atomic<std::size_t> queued_{0};  // queue_.size(), readable without the lock
    std::size_t sleepers_ = 0;            // under mutex_
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kestova::bridge
