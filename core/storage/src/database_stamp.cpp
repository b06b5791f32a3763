#include "kestova/storage/database_stamp.hpp"

#include "try.hpp"

namespace kestova::storage {

StorageResult<std::optional<DatabaseStamp>> database_stamp(Connection& c) {
    if (c.in_transaction()) return std::optional<DatabaseStamp>();
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA data_version"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({0, "PRAGMA data_version returned no row"}));
    KV_TRY_ASSIGN(const int64_t version, st.integer(0));
    return std::optional<DatabaseStamp>(DatabaseStamp{version, c.total_changes()});
}

}  // namespace kestova::storage
