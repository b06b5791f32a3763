/*
 * Reads and updates task rows, and reads history rows, over a connection supplied by the caller.
 * Reads prepare a statement, bind its parameters and hand the rows to row readers; a lookup by id
 * that finds nothing becomes a not_found error, while a list may be empty. Task writes run one
 * UPDATE by id and pass its change count through changed_one, so an unknown id is reported too.
 */
#include "kestova/storage/task_store.hpp"

#include "kestova/storage/database.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// Never destroyed: blocking workers may still read tasks while exit() runs.
const std::string& kTaskSelect = *new std::string("SELECT " + std::string(kTaskColumns) + " FROM tasks WHERE ");

// SQLite counts a matched row as changed even if the new values equal the old ones, so 0 means
// that no row has this id.
StorageStatus changed_one(StorageResult<int64_t> changed, const std::string& id) {
    if (!changed) return storage_fail(std::move(changed.error()));
    if (*changed == 0) return storage_fail(StorageError::not_found(id));
    return {};
}

// SQLite integers are signed 64-bit. Larger counts stop at INT64_MAX instead of turning negative:
// 2^63 becomes 2^63 - 1.
int64_t as_sql_integer(uint64_t v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }

}  // namespace

StorageResult<TaskRecord> get_task(Connection& c, const std::string& id) {
    KV_TRY_ASSIGN(auto st, c.prepare(kTaskSelect + "id = ?1"));
    KV_TRY(st.bind(1, id));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::not_found(id));
    return read_task_row(st);
}

StorageResult<std::vector<TaskRecord>> list_tasks_where(Connection& c, TaskCondition cond) {
    // The shared text ends in "WHERE ", so each case has to append a condition.
    std::string sql = kTaskSelect;
    switch (cond.which) {
        case TaskCondition::Which::Unfinished:
            // Defined by exclusion: a task in any state other than these two is listed.
            sql += "state NOT IN ('completed', 'canceled') ORDER BY position";
            break;
        case TaskCondition::Which::Startable:
            sql += "state IN ('queued', 'waiting') ORDER BY position LIMIT ?1";
            break;
        case TaskCondition::Which::WasRunning:
            sql += "state IN ('analyzing', 'downloading', 'processing')";
            break;
        case TaskCondition::Which::CompletedUnlisted:
            // The NULL test is needed: a NULL path equals nothing, so both NOT EXISTS tests would
            // hold for it.
            sql += "state = 'completed' AND final_path IS NOT NULL AND NOT EXISTS (SELECT 1 FROM media m WHERE "
                   "m.path = tasks.final_path) AND NOT EXISTS (SELECT 1 FROM media_removed r WHERE r.path = "
                   "tasks.final_path)";
            break;
    }
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    // Startable is the one query with a parameter; binding ?1 in the others would fail as out of
    // range.
    if (cond.which == TaskCondition::Which::Startable) KV_TRY(st.bind(1, static_cast<int64_t>(cond.limit)));
    return read_all(st, read_task_row);
}

// Leaves updated_at alone, unlike the other updates here.
StorageStatus reset_task_attempts(Connection& c, const std::string& id) {
    return changed_one(c.execute("UPDATE tasks SET attempts = 0 WHERE id = ?1", id), id);
}

StorageStatus update_task_progress(Connection& c, const std::string& id, uint64_t downloaded,
                                   std::optional<uint64_t> total) {
    // Without a total this stays empty, and COALESCE keeps the total already stored.
    std::optional<int64_t> t;
    if (total) t = as_sql_integer(*total);
    return changed_one(c.execute("UPDATE tasks SET downloaded_bytes = ?2, total_bytes = COALESCE(?3, total_bytes), "
                                 "updated_at = ?4 WHERE id = ?1",
                                 id, as_sql_integer(downloaded), t, now_millis()),
                       id);
}

StorageStatus set_task_error(Connection& c, const std::string& id, const std::optional<std::string>& code,
                             const std::optional<std::string>& message) {
    return changed_one(c.execute("UPDATE tasks SET error_code = ?2, error_message = ?3, updated_at = ?4 WHERE id = ?1",
                                 id, code, message, now_millis()),
                       id);
}

StorageStatus set_task_paths(Connection& c, const std::string& id, const std::optional<std::string>& part,
                             const std::optional<std::string>& final_path) {
    // Both paths are overwritten, so a caller changing one must pass the current value of the
    // other.
    return changed_one(c.execute("UPDATE tasks SET part_path = ?2, final_path = ?3, updated_at = ?4 WHERE id = ?1",
                                 id, part, final_path, now_millis()),
                       id);
}

StorageResult<HistoryRecord> get_history(Connection& c, int64_t id) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT " + std::string(kHistoryColumns) + " FROM history WHERE id = ?1"));
    KV_TRY(st.bind(1, id));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::not_found(std::to_string(id)));
    return read_history_row(st);
}

StorageResult<std::vector<HistoryRecord>> list_history(Connection& c, uint32_t limit) {
    // The id breaks ties between equal finish times, which also fixes the rows that LIMIT cuts
    // off.
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT " + std::string(kHistoryColumns) +
                                     " FROM history ORDER BY finished_at DESC, id DESC LIMIT ?1"));
    KV_TRY(st.bind(1, static_cast<int64_t>(limit)));
    return read_all(st, read_history_row);
}

}  // namespace kestova::storage
