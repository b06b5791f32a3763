// Reads and single-purpose updates of download tasks and history rows.
//
// Runs on the connection the caller holds (the indexer's shared connection, under its lock).
// Task lists are chosen from a closed set of named conditions, each a constant SQL text with
// bound values, so no SQL text crosses this interface. A missing task, and every update that
// changed no row, is NotFound with the task id; a bad state or kind word is Corrupted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/storage/records.hpp"

namespace kestova::storage {

// The task lists the download manager asks for.
struct TaskCondition {
    enum class Which {
        Unfinished,   // not completed or canceled, in queue order
        Startable,    // queued or waiting, in queue order, at most `limit`
        WasRunning,   // analyzing, downloading or processing (running when the app ended)
        // completed with a final path that is neither a library row nor one the user removed
        CompletedUnlisted,
    };
    Which which;
    uint32_t limit = 0;  // Startable only

    static TaskCondition unfinished() { return {Which::Unfinished}; }
    static TaskCondition startable(uint32_t limit) { return {Which::Startable, limit}; }
    static TaskCondition was_running() { return {Which::WasRunning}; }
    static TaskCondition completed_unlisted() { return {Which::CompletedUnlisted}; }
};

StorageResult<TaskRecord> get_task(Connection& c, const std::string& id);
StorageResult<std::vector<TaskRecord>> list_tasks_where(Connection& c, TaskCondition condition);
StorageStatus reset_task_attempts(Connection& c, const std::string& id);
// An absent total keeps the stored one.
StorageStatus update_task_progress(Connection& c, const std::string& id, uint64_t downloaded,
                                   std::optional<uint64_t> total);
// Absent values clear the columns.
StorageStatus set_task_error(Connection& c, const std::string& id, const std::optional<std::string>& code,
                             const std::optional<std::string>& message);
StorageStatus set_task_paths(Connection& c, const std::string& id, const std::optional<std::string>& part,
                             const std::optional<std::string>& final_path);

StorageResult<HistoryRecord> get_history(Connection& c, int64_t id);  // NotFound with the id
// The newest first (finished_at, then id, descending).
StorageResult<std::vector<HistoryRecord>> list_history(Connection& c, uint32_t limit);

}  // namespace kestova::storage
