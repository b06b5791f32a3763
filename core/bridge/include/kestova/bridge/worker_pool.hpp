// The bridge's worker pool: one thread per logical processor, one unbounded FIFO queue.
//
// Jobs run in the order they were pushed, each on whichever worker is free. Threads are never
// ended. A job must not throw; an exception leaving one is a fatal error.
//
// Idle workers stand on a stack, each waiting on a wake-up of its own: a push hands its job to
// the worker on top (the one that went idle last, whose cache is warmest) and wakes only that
// one; a job is queued only while every worker is busy. A worker that has just gone idle watches
// its own wake-up for up to a few tens of microseconds before it sleeps, so that a burst of calls
// does not pay a thread wake-up per call; the watch shrinks while jobs come further apart than
// that, so that calls at a steady rate pay a wake-up and no watch. An asleep worker uses no
// processor time. Each
// worker runs with an alternate signal stack of its own, so that a fatal signal raised by a
// stack overflow on it can still be reported.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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
    // How many workers stand idle at this moment (watching or asleep); a worker that finished a job
    // counts once it is back on the stack, ready for the next push.
    std::size_t idle_workers() const;

private:
    // One idle worker's wake-up, on a cache line of its own so that watching it touches nothing
    // another thread writes.
    struct alignas(64) Idle {
        std::atomic<std::uint32_t> woken{0};
        std::unique_ptr<Job> job;  // handed over before `woken` is set; null when stopping
        std::chrono::nanoseconds mean_gap{0};  // the worker's own: the running mean of its idle gaps
    };

    void work(Idle& self);

    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<Job>> queue_;  // under mutex_; not empty only while no worker is idle
    std::vector<Idle*> idle_;                 // under mutex_; the stack of idle workers
    bool stopping_ = false;                   // under mutex_
    std::vector<std::unique_ptr<Idle>> slots_;
    std::vector<std::thread> threads_;
};

}  // namespace kestova::bridge
