#include "fuzzy_release.hpp"

#include <atomic>

#include <kestova/storage/database_slot.hpp>
#include <kestova/storage/media_fuzzy.hpp>

#include "idle_check.hpp"

namespace kestova::app::api {
namespace {

std::atomic<bool> armed{false};

}  // namespace

void release_fuzzy_rows_when_idle(const std::string& db) {
    check_when_idle(armed, kFuzzyRowsIdle, [db]() -> std::chrono::steady_clock::duration {
        auto& slot = storage::database_slot();
        // Only the connection the search used: the slot is never opened for this.
        if (slot.open_path() != db) return {};
        auto left = slot.with(db, [](storage::Connection& c) -> storage::StorageResult<std::chrono::steady_clock::duration> {
            return storage::release_idle_fuzzy_rows(c, kFuzzyRowsIdle);
        });
        if (!left || left->count() > 0) return left ? *left : std::chrono::steady_clock::duration{};
        // The rows' buffers lie in the worker threads' arenas: their pages go back to the system.
        return_free_pages();
        return {};
    });
}

}  // namespace kestova::app::api
