#include "kestova/storage/database_stamp.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "media_writes.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// The declared changes of a connection, oldest first.
struct ChangeLog {
    std::deque<DeclaredChange> changes;
};
constexpr char kChangeLogKey = 0;
// A long listening session between two looks at the library (a play every few minutes) stays
// within it; each change costs a few dozen bytes and, when followed, a read of its row.
constexpr std::size_t kRememberedChanges = 4096;
constexpr uint32_t kDeclarable = media_column::kPlays | media_column::kTags | media_column::kStoredAgain;

}  // namespace

StorageResult<std::optional<DatabaseStamp>> database_stamp(Connection& c) {
    if (c.in_transaction()) return std::optional<DatabaseStamp>();
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA data_version"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({0, "PRAGMA data_version returned no row"}));
    KV_TRY_ASSIGN(const int64_t version, st.integer(0));
    const MediaWriteTracker* tracker = c.media_writes();
    return std::optional<DatabaseStamp>(
        DatabaseStamp{version, c.total_changes(), tracker ? media_commits(*tracker) : c.total_changes()});
}

void declare_change(Connection& c, const DeclaredChange& change) {
    if (change.after.data_version != change.before.data_version) return;
    const int64_t made = change.after.total_changes - change.before.total_changes;
    const bool plays = change.kind == ChangeKind::Updated && (change.columns & ~media_column::kPlays) == 0;
    if (plays ? made != 1 : made < 1) return;
    if (change.kind == ChangeKind::Updated && (change.columns == 0 || (change.columns & ~kDeclarable) != 0)) return;
    if (!plays && change.kind != ChangeKind::Added && !change.was) return;
    auto& log = connection_state<ChangeLog>(c, &kChangeLogKey).changes;
    // After a write of this connection to a media row that was not declared, older changes cannot
    // lead here. (Other connections' commits in between move the data version; the connection's
    // writes of other tables, its change counter.)
    if (!log.empty() && log.back().after.media_commits != change.before.media_commits) log.clear();
    if (log.size() >= kRememberedChanges) log.pop_front();
    log.push_back(change);
}

std::optional<std::vector<DeclaredChange>> declared_changes(Connection& c, const DatabaseStamp& from,
                                                            const DatabaseStamp& to) {
    std::vector<DeclaredChange> out;
    if (from == to) return out;
    const auto& log = connection_state<ChangeLog>(c, &kChangeLogKey).changes;
    // Find where `from` starts and follow the chain to `to`, each change starting where the one
    // before it ended.
    auto it = log.begin();
    while (it != log.end() && it->before != from) ++it;
    for (; it != log.end(); ++it) {
        if (!out.empty() && out.back().after != it->before) return std::nullopt;
        out.push_back(*it);
        if (it->after == to) return out;
    }
    return std::nullopt;
}

std::optional<std::vector<DeclaredChange>> declared_own_changes(Connection& c, const DatabaseStamp& from,
                                                                const DatabaseStamp& to) {
    std::vector<DeclaredChange> out;
    if (from.media_commits == to.media_commits) return out;
    const auto& log = connection_state<ChangeLog>(c, &kChangeLogKey).changes;
    // The connection's count of media commits only grows, and each declared change moves it: the
    // change that starts at `from`'s count is the first one since.
    auto it = log.begin();
    while (it != log.end() && it->before.media_commits != from.media_commits) ++it;
    for (; it != log.end(); ++it) {
        if (!out.empty() && out.back().after.media_commits != it->before.media_commits) return std::nullopt;
        out.push_back(*it);
        if (it->after.media_commits == to.media_commits) return out;
    }
    return std::nullopt;
}

uint32_t columns_named_in(std::string_view sql, uint32_t columns) {
    // A name that contains another (album_artist, artist) is conservative: it may name both.
    static constexpr std::pair<uint32_t, std::string_view> kNames[] = {
        {media_column::kPlayCount, "play_count"},   {media_column::kLastPlayedAt, "last_played_at"},
        {media_column::kFavorite, "favorite"},      {media_column::kTitle, "title"},
        {media_column::kArtist, "artist"},          {media_column::kAlbum, "album"},
        {media_column::kAlbumArtist, "album_artist"}, {media_column::kYear, "year"},
        {media_column::kGenre, "genre"},            {media_column::kTrackNo, "track_no"},
        {media_column::kDiscNo, "disc_no"},         {media_column::kComment, "comment"},
        {media_column::kLyrics, "lyrics"},          {media_column::kTagsRead, "tags_read"},
        {media_column::kModifiedAt, "modified_at"}, {media_column::kSizeBytes, "size_bytes"},
        {media_column::kSearched, "media_fts"},
        {media_column::kMissing, "missing"},        {media_column::kSource, "source_host"},
        {media_column::kSource, "source_url"},      {media_column::kSource, "task_id"},
        {media_column::kSource, "media_fts"},
    };
    uint32_t named = 0;
    for (const auto& [bits, name] : kNames) {
        if ((columns & bits) != 0 && sql.find(name) != std::string_view::npos) named |= columns & bits;
    }
    return named;
}

std::optional<DatabaseStamp> stamp_before_write(Connection& c) {
    auto stamp = database_stamp(c);
    return stamp ? *stamp : std::nullopt;
}

void declare_change_since(Connection& c, const std::optional<DatabaseStamp>& before, DeclaredChange change) {
    auto after = database_stamp(c);
    if (!before || !after || !*after) return;
    change.before = *before;
    change.after = **after;
    declare_change(c, change);
}

bool only_updates_of(const std::vector<DeclaredChange>& changes, uint32_t columns) {
    return std::all_of(changes.begin(), changes.end(), [&](const DeclaredChange& change) {
        return change.kind == ChangeKind::Updated && (change.columns & ~columns) == 0;
    });
}

bool adds_rows(const std::vector<DeclaredChange>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const DeclaredChange& change) { return change.kind == ChangeKind::Added; });
}

}  // namespace kestova::storage
