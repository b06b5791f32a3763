#include "idle_check.hpp"

#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <kestova/library/indexer.hpp>

namespace kestova::app::api {

void check_when_idle(std::atomic<bool>& pending, std::chrono::steady_clock::duration delay,
                     std::function<std::chrono::steady_clock::duration()> check) {
    if (pending.exchange(true)) return;
    auto handle = library::indexer_handle();
    if (!handle || !handle->runtime) {
        pending = false;
        return;
    }
    library::post_after(*handle->runtime,
                        std::chrono::duration_cast<std::chrono::milliseconds>(delay) + std::chrono::milliseconds(1),
                        [weak = std::weak_ptr(handle->runtime), &pending, check = std::move(check)]() mutable {
        // The check may wait for the slot's lock behind a long call: it runs on a blocking thread.
        auto runtime = weak.lock();
        if (!runtime) {
            pending = false;
            return;
        }
        library::post_blocking(*runtime, [&pending, check = std::move(check)]() mutable {
            // Cleared first, so that a use while this check runs arms a check of its own.
            pending = false;
            const auto left = check();
            if (left.count() > 0) check_when_idle(pending, left, std::move(check));
        });
    });
}

void return_free_pages() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace kestova::app::api
