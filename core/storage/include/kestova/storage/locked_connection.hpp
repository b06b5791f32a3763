// One database connection behind a mutual-exclusion lock, shared by counted reference between
// the library's indexer and the download manager: every statement runs with the lock held.
#pragma once

#include <mutex>
#include <utility>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

class LockedConnection {
public:
    explicit LockedConnection(Connection connection) : connection_(std::move(connection)) {}

    class Guard {
    public:
        Connection& connection() const { return *connection_; }
        Connection* operator->() const { return connection_; }
        Connection& operator*() const { return *connection_; }
        void unlock() { lock_.unlock(); }

    private:
        friend class LockedConnection;
        Guard(std::unique_lock<std::mutex> lock, Connection* c) : lock_(std::move(lock)), connection_(c) {}
        std::unique_lock<std::mutex> lock_;
        Connection* connection_;
    };

    Guard lock() { return Guard(std::unique_lock<std::mutex>(mutex_), &connection_); }

    // Runs `f(Connection&)` under the lock and answers its result.
    template <class F>
    auto with(F&& f) -> decltype(f(std::declval<Connection&>())) {
        std::lock_guard<std::mutex> hold(mutex_);
        return f(connection_);
    }

private:
    std::mutex mutex_;
    Connection connection_;
};

}  // namespace kestova::storage
