// What the database looked like to one connection at one moment, for results that a module keeps
// with the connection (the fuzzy rows, page totals and groups here; the artist folders of the
// library's picture search).
//
// The stamp is the connection's data version (which moves when another connection commits) and
// the changes made through the connection itself (triggers included). While both stay, every
// table reads as it did, so a result computed under an equal stamp can be answered again.
//
// A writer may also declare what one of its writes changed (the play count or the favourite of
// one track): a result kept under the stamp before it that depends on none of those columns, or
// that can apply the change itself, then stays valid under the stamp after it, instead of being
// computed again after every play. A result that can take in the rows added since it was read
// keeps a MediaAppendWatch beside its stamp (media_appends.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// The media columns a declared change may name.
namespace media_column {
inline constexpr uint32_t kPlayCount = 1;
inline constexpr uint32_t kLastPlayedAt = 2;
inline constexpr uint32_t kFavorite = 4;
}  // namespace media_column

// One write through the connection that changed `columns` of the media row `media_id` and
// nothing else, taking the database from stamp `before` to stamp `after`.
struct DeclaredChange {
    DatabaseStamp before, after;
    int64_t media_id = 0;
    uint32_t columns = 0;
    // With kPlayCount: the new count minus the old one, when both are integers.
    std::optional<int64_t> play_count_delta;
};

// Notes `change` for declared_changes when its stamps prove that nothing else happened between
// them: the same data version (no other connection committed) and exactly one change made
// through this connection (so no trigger wrote anything either). Otherwise, or with a column
// outside media_column, nothing is noted and results keyed before it are computed again.
void declare_change(Connection& c, const DeclaredChange& change);

// The declared changes, in order, that lead from stamp `from` to stamp `to`; nothing unless every
// change between the two was declared (and is still remembered: the connection keeps the last
// 256). Equal stamps give no change.
std::optional<std::vector<DeclaredChange>> declared_changes(Connection& c, const DatabaseStamp& from,
                                                            const DatabaseStamp& to);

// The media_column bits of `columns` whose names appear in the SQL text `sql`.
uint32_t columns_named_in(std::string_view sql, uint32_t columns);

// The connection's state object of type T for the module whose address is `key`, created empty
// on first use and dropped when the connection closes.
template <class T>
T& connection_state(Connection& c, const void* key) {
    std::shared_ptr<void>& slot = c.module_state(key);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace kestova::storage
