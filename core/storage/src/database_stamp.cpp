#include "kestova/storage/database_stamp.hpp"

#include <deque>
#include <utility>

#include "try.hpp"

namespace kestova::storage {
namespace {

// The declared changes of a connection, oldest first.
struct ChangeLog {
    std::deque<DeclaredChange> changes;
};
constexpr char kChangeLogKey = 0;
constexpr std::size_t kRememberedChanges = 256;
constexpr uint32_t kDeclarable = media_column::kPlayCount | media_column::kLastPlayedAt | media_column::kFavorite;

}  // namespace

StorageResult<std::optional<DatabaseStamp>> database_stamp(Connection& c) {
    if (c.in_transaction()) return std::optional<DatabaseStamp>();
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA data_version"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({0, "PRAGMA data_version returned no row"}));
    KV_TRY_ASSIGN(const int64_t version, st.integer(0));
    return std::optional<DatabaseStamp>(DatabaseStamp{version, c.total_changes()});
}

void declare_change(Connection& c, const DeclaredChange& change) {
    const bool alone = change.after.data_version == change.before.data_version &&
                       change.after.total_changes == change.before.total_changes + 1;
    if (!alone || change.columns == 0 || (change.columns & ~kDeclarable) != 0) return;
    auto& log = connection_state<ChangeLog>(c, &kChangeLogKey).changes;
    // A change that does not follow the last one starts a new chain: older ones cannot lead here.
    if (!log.empty() && log.back().after != change.before) log.clear();
    if (log.size() >= kRememberedChanges) log.pop_front();
    log.push_back(change);
}

std::optional<std::vector<DeclaredChange>> declared_changes(Connection& c, const DatabaseStamp& from,
                                                            const DatabaseStamp& to) {
    std::vector<DeclaredChange> out;
    if (from == to) return out;
    const auto& log = connection_state<ChangeLog>(c, &kChangeLogKey).changes;
    // The log is one chain: find where `from` starts and follow it to `to`.
    auto it = log.begin();
    while (it != log.end() && it->before != from) ++it;
    for (; it != log.end(); ++it) {
        out.push_back(*it);
        if (it->after == to) return out;
    }
    return std::nullopt;
}

uint32_t columns_named_in(std::string_view sql, uint32_t columns) {
    static constexpr std::pair<uint32_t, std::string_view> kNames[] = {
        {media_column::kPlayCount, "play_count"},
        {media_column::kLastPlayedAt, "last_played_at"},
        {media_column::kFavorite, "favorite"},
    };
    uint32_t named = 0;
    for (const auto& [bit, name] : kNames) {
        if ((columns & bit) != 0 && sql.find(name) != std::string_view::npos) named |= bit;
    }
    return named;
}

}  // namespace kestova::storage
