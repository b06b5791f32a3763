// The indexer's asynchronous side, private to the library module: waiting for the wake signal
// on the runtime. Running blocking work on its blocking threads is in indexer_executors.hpp.
#pragma once

#include <chrono>
#include <asio/awaitable.hpp>

#include "kestova/library/indexer.hpp"
#include "kestova/library/indexer_executors.hpp"

namespace kestova::library {

struct WakeWait {
    // Waits on the calling coroutine's executor until a wake-up is pending (and consumes it) or
    // `timeout` passed. True when woken. One waiter at a time.
    static asio::awaitable<bool> wait(WakeSignal& signal, std::chrono::milliseconds timeout);
};

inline asio::awaitable<bool> wait_for_wake(WakeSignal& signal, std::chrono::milliseconds timeout) {
    return WakeWait::wait(signal, timeout);
}

}  // namespace kestova::library
