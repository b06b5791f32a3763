// What the database looked like to one connection at one moment, for results that a module keeps
// with the connection (the fuzzy rows, page totals and groups here; the artist folders of the
// library's picture search).
//
// The stamp is the connection's data version (which moves when another connection commits) and
// the changes made through the connection itself (triggers included). While both stay, every
// table reads as it did, so a result computed under an equal stamp can be answered again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

struct DatabaseStamp {
    int64_t data_version = 0;
    int64_t total_changes = 0;
    bool operator==(const DatabaseStamp&) const = default;
};

// The stamp now; nothing inside a transaction, where no result may be kept: a rollback would
// take back changes that the counters have already seen. Read it before computing the result
// it keys, so that a commit by another connection meanwhile leaves an older stamp on it.
StorageResult<std::optional<DatabaseStamp>> database_stamp(Connection& c);

// The connection's state object of type T for the module whose address is `key`, created empty
// on first use and dropped when the connection closes.
template <class T>
T& connection_state(Connection& c, const void* key) {
    std::shared_ptr<void>& slot = c.module_state(key);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace kestova::storage
