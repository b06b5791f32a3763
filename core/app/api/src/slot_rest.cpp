#include "slot_rest.hpp"

#include <atomic>

#include <kestova/library/indexer.hpp>
#include <kestova/storage/database_slot.hpp>

#include "idle_check.hpp"

namespace kestova::app::api {
namespace {

std::atomic<bool> armed{false};

}  // namespace

void release_slot_cache_at_rest() {
    if (armed.load(std::memory_order_relaxed)) return;  // the common case: a check waits already
    check_when_idle(armed, kSlotCacheRest, [] {
        const auto left = storage::database_slot().release_cache_at_rest(kSlotCacheRest);
        if (left.count() > 0) return left;
        // The indexer's connection rests with it: what the start-up duplicate search or a scan
        // left in its cache is read again by the next scan's batches.
        if (auto library = library::library_of_indexer()) (void)(*library)->lock()->execute_batch("PRAGMA shrink_memory");
        return_free_pages();
        return left;
    });
}

}  // namespace kestova::app::api
