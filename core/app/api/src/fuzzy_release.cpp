#include "fuzzy_release.hpp"

#include <atomic>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <kestova/library/indexer.hpp>
#include <kestova/storage/database_slot.hpp>
#include <kestova/storage/media_fuzzy.hpp>

namespace kestova::app::api {
namespace {

std::atomic<bool> armed{false};

void arm(const std::string& db, std::chrono::steady_clock::duration delay) {
    auto handle = library::indexer_handle();
    if (!handle || !handle->runtime) {
        armed = false;
        return;
    }
    library::post_after(*handle->runtime, std::chrono::duration_cast<std::chrono::milliseconds>(delay) +
                                              std::chrono::milliseconds(1),
                        [weak = std::weak_ptr(handle->runtime), db] {
        // The slot's lock may be held by a long call: the check waits on a blocking thread.
        auto runtime = weak.lock();
        if (!runtime) {
            armed = false;
            return;
        }
        library::post_blocking(*runtime, [db] {
            // Cleared first, so that a search made while this check runs arms a check of its own.
            armed = false;
            auto& slot = storage::database_slot();
            // Only the connection the search used: the slot is never opened for this.
            if (slot.open_path() != db) return;
            auto left = slot.with(db, [](storage::Connection& c) -> storage::StorageResult<std::chrono::steady_clock::duration> {
                return storage::release_idle_fuzzy_rows(c, kFuzzyRowsIdle);
            });
            if (!left) return;
            if (left->count() > 0) {
                if (!armed.exchange(true)) arm(db, *left);
                return;
            }
#ifdef __GLIBC__
            // The rows' buffers lie in the worker threads' arenas: their pages go back to the system.
            ::malloc_trim(0);
#endif
        });
    });
}

}  // namespace

void release_fuzzy_rows_when_idle(const std::string& db) {
    if (!armed.exchange(true)) arm(db, kFuzzyRowsIdle);
}

}  // namespace kestova::app::api
