// Checks that run once a cache has been left alone for a while (private to the API bodies).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace kestova::app::api {

// After `delay`, runs `check` on a blocking thread of the running indexer's runtime; `check`
// answers how much longer to wait (zero: done), and runs again after that. `pending` is true while
// a check waits: a call meanwhile does nothing. Nothing runs while the indexer is not running.
void check_when_idle(std::atomic<bool>& pending, std::chrono::steady_clock::duration delay,
                     std::function<std::chrono::steady_clock::duration()> check);

// Gives the free pages of every malloc arena back to the system (after a large cache was dropped).
void return_free_pages();

}  // namespace kestova::app::api
