#include "kestova/storage/database_slot.hpp"

#include "kestova/storage/database.hpp"

namespace kestova::storage {

StorageResult<DatabaseSlot::Guard> DatabaseSlot::acquire(std::string_view path) {
    std::unique_lock lock(mutex_);
    if (!path_ || *path_ != path) {
        connection_.close();
        path_.reset();
        auto opened = open_database(std::string(path));
        if (!opened) return storage_fail(std::move(opened.error()));
        connection_ = std::move(*opened);
        path_ = std::string(path);
        ++opens_;
    }
    return Guard(std::move(lock), &connection_);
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
