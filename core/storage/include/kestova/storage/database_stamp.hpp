// What the database looked like to one connection at one moment, for results that a module keeps
// with the connection (the fuzzy rows, page totals and groups here; the artist folders of the
// library's picture search).
//
// The stamp is the connection's data version (which moves when another connection commits) and
// the changes made through the connection itself (triggers included). While both stay, every
// table reads as it did, so a result computed under an equal stamp can be answered again.
//
// A writer may also declare what one of its writes changed (a play or a favourite, the tags of one
// track, the removal of one track): a result kept under the stamp before it that depends on none
// of those columns, or that can apply the change itself, then stays valid under the stamp after
// it, instead of being computed again after every change. A result that can take in the rows
// added since it was read keeps a MediaAppendWatch beside its stamp (media_appends.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kestova/storage/records.hpp"
#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

struct DatabaseStamp {
    int64_t data_version = 0;
    int64_t total_changes = 0;
    // The connection's commits that wrote a media row (total_changes without a change tracker):
    // what the results kept over the media rows tell apart from the connection's other writes.
    int64_t media_commits = 0;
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
// The columns a tag edit writes.
inline constexpr uint32_t kTitle = 1u << 3;
inline constexpr uint32_t kArtist = 1u << 4;
inline constexpr uint32_t kAlbum = 1u << 5;
inline constexpr uint32_t kAlbumArtist = 1u << 6;
inline constexpr uint32_t kYear = 1u << 7;
inline constexpr uint32_t kGenre = 1u << 8;
inline constexpr uint32_t kTrackNo = 1u << 9;
inline constexpr uint32_t kDiscNo = 1u << 10;
inline constexpr uint32_t kComment = 1u << 11;
inline constexpr uint32_t kLyrics = 1u << 12;
inline constexpr uint32_t kTagsRead = 1u << 13;
inline constexpr uint32_t kModifiedAt = 1u << 14;
inline constexpr uint32_t kSizeBytes = 1u << 15;
// A file stored again at a path the library holds: the missing flag, and the download's source
// columns (source_host, source_url, task_id), which it may bring.
inline constexpr uint32_t kMissing = 1u << 16;
inline constexpr uint32_t kSource = 1u << 17;
// A play or a favourite: a write of these alone changes no other table either.
inline constexpr uint32_t kPlays = kPlayCount | kLastPlayedAt | kFavorite;
inline constexpr uint32_t kTags = kTitle | kArtist | kAlbum | kAlbumArtist | kYear | kGenre | kTrackNo | kDiscNo |
                                  kComment | kLyrics | kTagsRead | kModifiedAt | kSizeBytes;
// The columns the fuzzy rows and the full-text index hold.
inline constexpr uint32_t kSearched = kTitle | kArtist | kAlbum;
// What storing a file again at a path the library holds writes.
inline constexpr uint32_t kStoredAgain = kSizeBytes | kModifiedAt | kMissing | kSource;
}  // namespace media_column

enum class ChangeKind {
    Updated,  // `columns` of the row changed
    Removed,  // the row was deleted, with what hangs from it (its full-text entry, playlist entries…)
    // The row was inserted, with its full-text entry: a new id, above every id used before. A
    // result takes it in as it reads the rows added since (media_appends.hpp), as it is now.
    Added,
};

// One write through the connection that changed the media row `media_id` and nothing else that a
// kept result reads, taking the database from stamp `before` to stamp `after`.
struct DeclaredChange {
    DatabaseStamp before, after;
    int64_t media_id = 0;
    uint32_t columns = 0;  // with Updated
    // With kPlayCount: the new count minus the old one, when both are integers.
    std::optional<int64_t> play_count_delta;
    ChangeKind kind = ChangeKind::Updated;
    // The row as it was before the write: always with Removed and with an update naming a column
    // outside kPlays, so that a result can take the row out of where it was counted or grouped;
    // none with Added.
    std::shared_ptr<const MediaRecord> was;
};

// Notes `change` for declared_changes when its stamps prove that nothing else happened between
// them: the same data version (no other connection committed), and for a play or favourite
// (columns within kPlays) exactly one change made through this connection, so no trigger wrote
// anything either. A tag edit or a removal also moves the full-text index and the rows that hang
// from the media row (the schema's triggers and foreign keys): its writer held the connection from
// `before` to `after` and made only that write there, and the stamps must show at least one
// change. Otherwise, or with a column outside media_column or without the row `was` where it is
// required, nothing is noted and results keyed before it are computed again.
void declare_change(Connection& c, const DeclaredChange& change);

// The stamp before a write that will be declared; none when it cannot be read or inside a
// transaction, and the write is then simply not declared.
std::optional<DatabaseStamp> stamp_before_write(Connection& c);

// Declares `change`, a write made since stamp `before`, with the stamp now as its `after`. The write
// has succeeded, so a stamp that cannot be read only leaves it undeclared.
void declare_change_since(Connection& c, const std::optional<DatabaseStamp>& before, DeclaredChange change);

// The declared changes, in order, that lead from stamp `from` to stamp `to`; nothing unless every
// change between the two was declared (and is still remembered: the connection keeps the last
// 4096). Equal stamps give no change.
std::optional<std::vector<DeclaredChange>> declared_changes(Connection& c, const DatabaseStamp& from,
                                                            const DatabaseStamp& to);

// The writes to media rows made through the connection itself between stamp `from` and stamp
// `to`, in order, when every one of them was declared (and is still remembered), whatever other
// connections committed in between (which the data version tells, and a MediaAppendWatch
// follows) and whatever the connection wrote to other tables; no write gives no change. Nothing
// when some write of the connection to a media row was not declared. For the results that read
// the media rows alone (with their full-text index).
std::optional<std::vector<DeclaredChange>> declared_own_changes(Connection& c, const DatabaseStamp& from,
                                                                const DatabaseStamp& to);

// The media_column bits of `columns` whose names appear in the SQL text `sql`.
uint32_t columns_named_in(std::string_view sql, uint32_t columns);

// Whether every change of `changes` is an update of columns within `columns`: a result that reads
// none of the other columns can keep itself through them as it is.
bool only_updates_of(const std::vector<DeclaredChange>& changes, uint32_t columns);

// Whether some change of `changes` added a row.
bool adds_rows(const std::vector<DeclaredChange>& changes);

// The connection's state object of type T for the module whose address is `key`, created empty
// on first use and dropped when the connection closes.
template <class T>
T& connection_state(Connection& c, const void* key) {
    std::shared_ptr<void>& slot = c.module_state(key);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace kestova::storage
