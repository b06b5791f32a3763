/*
 * Keeps one open database connection for reuse and lends it out under a mutex, reopening only when
 * a different path is asked for.
 */
#include "kestova/storage/database_slot.hpp"

#include "kestova/storage/database.hpp"

namespace kestova::storage {

StorageResult<DatabaseSlot::Guard> DatabaseSlot::acquire(std::string_view path) {
    std::unique_lock lock(mutex_);
    if (!path_ || *path_ != path) {
        // The path is cleared before opening, so a failed open leaves the slot empty and the next
        // call tries again.
        connection_.close();
        path_.reset();
        auto opened = open_database(std::string(path));
        if (!opened) return storage_fail(std::move(opened.error()));
        connection_ = std::move(*opened);
        path_ = std::string(path);
        ++opens_;
    }
    used_ = std::chrono::steady_clock::now();
    // The lock moves into the guard, so the mutex stays held after this returns.
    return Guard(std::move(lock), &connection_);
}

std::chrono::steady_clock::duration DatabaseSlot::release_cache_at_rest(std::chrono::steady_clock::duration rest) {
    std::lock_guard lock(mutex_);
    if (!path_) return {};
    const auto since = std::chrono::steady_clock::now() - used_;
    // With a rest of 30 s and the last acquire 10 s ago, this answers 20 s.
    if (since < rest) return rest - since;
    // Frees what no statement holds; a failure leaves the cache as it was, which is harmless.
    (void)connection_.execute_batch("PRAGMA shrink_memory");
    return {};
}

std::optional<std::string> DatabaseSlot::open_path() {
    std::lock_guard lock(mutex_);
    return path_;
}

uint64_t DatabaseSlot::open_count() {
    std::lock_guard lock(mutex_);
    return opens_;
}

DatabaseSlot& database_slot() {
    static DatabaseSlot slot;
    return slot;
}

}  // namespace kestova::storage
