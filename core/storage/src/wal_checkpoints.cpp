#include "kestova/storage/wal_checkpoints.hpp"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>

#include "media_writes.hpp"

namespace kestova::storage {

struct BackgroundCheckpoints::State final : CheckpointReceiver {
    sqlite3* db = nullptr;  // the thread's own connection, closed once the thread ended
    std::atomic<bool> taking{true};
    std::mutex mutex;
    std::condition_variable wake;
    bool asked = false;     // guarded by mutex
    bool stopping = false;  // guarded by mutex

    bool ask() override {
        if (!taking.load()) return false;
        {
            std::lock_guard lock(mutex);
            asked = true;
        }
        wake.notify_one();
        return true;
    }

    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return asked || stopping; });
            if (!asked) return;
            asked = false;
            lock.unlock();
            // Busy (another connection's checkpoint runs) or failed: the next request tries again.
            (void)sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }
};

namespace {

// A second connection to the file of `c`, having read it once so that it knows the log (a
// connection that has read nothing checkpoints nothing); null for a database without a file.
sqlite3* open_beside(Connection& c) {
    const char* file = c.handle() ? sqlite3_db_filename(c.handle(), "main") : nullptr;
    if (!file || !*file) return nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(file, &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

}  // namespace

BackgroundCheckpoints::BackgroundCheckpoints(Connection& c) {
    MediaWriteTracker* tracker = c.media_writes();
    if (!tracker) return;
    sqlite3* db = open_beside(c);
    if (!db) return;
    auto state = std::make_shared<State>();
    state->db = db;
    try {
        thread_ = std::thread([s = state] { s->run(); });
    } catch (const std::system_error&) {
        sqlite3_close_v2(db);
        return;
    }
    state_ = std::move(state);
    send_checkpoints(*tracker, state_);
}

BackgroundCheckpoints::~BackgroundCheckpoints() {
    if (!state_) return;
    state_->taking.store(false);
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    thread_.join();
    sqlite3_close_v2(state_->db);
}

}  // namespace kestova::storage
