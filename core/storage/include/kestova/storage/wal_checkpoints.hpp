// Automatic checkpoints on a thread of their own, for a run of large transactions (a scan into a
// fresh library).
//
// A connection copies its write-ahead log into the database file in the commit that leaves the
// log at 1000 pages or more (media_appends.hpp), and that commit waits for the copy and for both
// files to be flushed to disk. While a BackgroundCheckpoints lives, such a commit of its
// connection only asks for the checkpoint: a thread of the object's own runs it, on a connection
// of its own to the same file, while the writer goes on with its next transaction. The
// checkpoints are passive, as in the commit: they wait for no reader or writer and copy only what
// no reader still needs, so what is durable, and when, does not change; a crash during one leaves
// the log to be replayed at the next open.
//
// The destructor runs a checkpoint that was asked for and not yet started, then stops the thread;
// the connection's commits checkpoint in place again. A connection to a database in memory or to
// a temporary file, or an object whose connection or thread cannot be made, leaves the connection
// checkpointing in place (active() is false).
//
// Threads: made on the thread that uses `c`, under its owner's lock; destroyed on any thread,
// without that lock (it waits for the checkpoint in progress). `c` outlives the object.
#pragma once

#include <memory>
#include <thread>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

class BackgroundCheckpoints {
public:
    explicit BackgroundCheckpoints(Connection& c);
    ~BackgroundCheckpoints();
    BackgroundCheckpoints(const BackgroundCheckpoints&) = delete;
    BackgroundCheckpoints& operator=(const BackgroundCheckpoints&) = delete;

    bool active() const noexcept { return thread_.joinable(); }

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kestova::storage
