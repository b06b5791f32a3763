// The one shared connection of the calls that take the database path as their first argument
// (settings, playback state, library queries, search, playlists, catalogues, indexer counters).
//
// acquire() blocks on the slot's lock, (re)opens the connection with open_database when the slot
// is empty or holds another path (compared byte for byte: no case folding, no separator
// normalisation), and answers a guard that keeps the lock until it is dropped. An open or
// migration failure leaves the slot empty, releases the lock and answers the storage error; the
// next call tries again. A failing statement leaves the connection in the slot.
//
// Threads: any thread. The lock is not re-entrant: a holder never acquires the slot again, and
// never holds it while building or posting a reply. The indexer's connection and the start-up
// check's connection never pass through the slot.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

class DatabaseSlot {
public:
    class Guard {
    public:
        Connection& connection() const { return *connection_; }
        Guard(Guard&&) noexcept = default;

    private:
        friend class DatabaseSlot;
        Guard(std::unique_lock<std::mutex> lock, Connection* c) : lock_(std::move(lock)), connection_(c) {}
        std::unique_lock<std::mutex> lock_;
        Connection* connection_;
    };

    StorageResult<Guard> acquire(std::string_view path);

    // Runs `f(Connection&)` under the lock; answers its result or the open failure.
    template <class F>
    auto with(std::string_view path, F&& f) -> decltype(f(std::declval<Connection&>())) {
        auto guard = acquire(path);
        if (!guard) return tl::unexpected(std::move(guard.error()));
        return f(guard->connection());
    }

    // Once no acquire() has come for `rest`, empties the open connection's page cache (its pages
    // are read from the file again when a later call needs them) and answers zero; before that,
    // answers the time still to wait. An empty slot answers zero. Does not count as a use.
    std::chrono::steady_clock::duration release_cache_at_rest(std::chrono::steady_clock::duration rest);

    // The path of the open connection, if any (diagnostics and tests).
    std::optional<std::string> open_path();
    // How many times a connection was opened (tests).
    uint64_t open_count();

private:
    std::mutex mutex_;
    std::optional<std::string> path_;
    Connection connection_;
    uint64_t opens_ = 0;
    std::chrono::steady_clock::time_point used_{};
};

// The process-wide slot.
DatabaseSlot& database_slot();

}  // namespace kestova::storage
