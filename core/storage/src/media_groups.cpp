// The album and artist groups, aggregated here from one scan of the present audio rows (the
// covering index media_page_groups) rather than by SQL aggregates, which for the artists sort
// every row by the group expression first; and kept with the connection until the database
// changes, since the library screens ask for the same groups again and again. A declared play
// (see database_stamp.hpp) is added to the kept groups of its track instead, a declared
// favourite changes nothing here, and rows added since (a scan, a file added by hand, and what
// the indexer wrote to those rows after: see media_appends.hpp) are read alone and taken in.
// What each row taken in that way gave its group is kept (up to 4,096 rows), so that a later
// write of another connection to it (the indexer's probe of a new file that a read took in with
// its tags) takes its part out and reads the row again, instead of building the groups again.
// Taken in after the others, rows give the groups a scan gives, field for field: texts and
// counts by min, max and sums, the durations by an exact sum; where the order could matter (an
// integer sum with negative terms, a duration sum that overflowed) the groups are built again.
//
// Every rule below reproduces the SQL that defines the groups (see media_query.hpp):
// - names are grouped and ordered by SQLite's NOCASE collation, which folds ASCII letters only;
// - min() and max() of texts compare bytes (BINARY), and ignore NULLs;
// - lower() and trim() are SQLite's built-ins: ASCII letters only, spaces only;
// - a flag built from "x IN (…) OR y" is absent (NULL) when x is NULL and y is false.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>

#include "kestova/common/text.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_appends.hpp"
#include "kestova/storage/media_groups.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// SQLite's NOCASE key of a text: ASCII upper-case letters lowered, every other byte kept.
void fold_nocase(std::string_view s, std::string& out) {
    out.assign(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
}

// lower(trim(s)) of SQLite.
std::string lower_trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out;
    fold_nocase(s, out);
    return out;
}

// The compilation names, read once from their SQL list text ('a', 'b', …).
const std::unordered_set<std::string>& various_artist_names() {
    // Never destroyed: worker threads may still read it while exit() runs.
    static const std::unordered_set<std::string>& names = *new std::unordered_set<std::string>([] {
        std::unordered_set<std::string> out;
        std::string_view rest = kVariousArtistNames;
        for (std::size_t open = rest.find('\''); open != std::string_view::npos; open = rest.find('\'')) {
            const std::size_t close = rest.find('\'', open + 1);
            out.emplace(rest.substr(open + 1, close - open - 1));
            rest.remove_prefix(close + 1);
        }
        return out;
    }());
    return names;
}

bool is_various_artists(std::string_view album_artist) {
    return various_artist_names().count(lower_trim(album_artist)) > 0;
}

void keep_max(std::optional<std::string>& kept, std::optional<std::string_view> v) {
    if (v && (!kept || *v > *kept)) kept = std::string(*v);
}


StorageStatus check_utf8(const std::optional<std::string>& s) {
    if (s && !text::valid_utf8(*s)) return storage_fail(StorageError::sqlite({0, "invalid UTF-8 in a group"}));
    return {};
}

StorageError conversion(int col, const char* type) {
    return StorageError::sqlite({0, "column " + std::to_string(col) + " is not " + type});
}

// The current row's columns, read through sqlite3_column_value: one call per column, and texts
// as their stored bytes (sqlite3_value_blob), which spares the copy that sqlite3_column_text
// makes to end each value with a NUL. The values are unprotected, which is safe here because a
// connection is used by one thread at a time. A database that stores UTF-16 (no file of this
// build does) has its texts converted. The texts are valid until the next step.
struct RowValues {
    sqlite3_stmt* st;
    bool utf8;

    StorageResult<std::optional<std::string_view>> text(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<std::string_view>();
        if (type != SQLITE_TEXT) return storage_fail(conversion(col, "text"));
        const auto* p = utf8 ? static_cast<const char*>(sqlite3_value_blob(v))
                             : reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::optional<std::string_view>(
            std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    StorageResult<std::optional<int64_t>> integer(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<int64_t>();
        if (type != SQLITE_INTEGER) return storage_fail(conversion(col, "integer"));
        return std::optional<int64_t>(sqlite3_value_int64(v));
    }
    StorageResult<std::optional<double>> real(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<double>();
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return storage_fail(conversion(col, "real"));
        return std::optional<double>(sqlite3_value_double(v));
    }
};

// A prepared statement owned for the length of one scan.
struct OwnedStatement {
    sqlite3_stmt* st = nullptr;
    ~OwnedStatement() { sqlite3_finalize(st); }
};

StorageStatus prepare(Connection& c, std::string_view sql, OwnedStatement& out) {
    if (sqlite3_prepare_v2(c.handle(), sql.data(), static_cast<int>(sql.size()), &out.st, nullptr) != SQLITE_OK) {
        return storage_fail(StorageError::sqlite(c.last_error()));
    }
    return {};
}

// Whether the texts of the database are stored as UTF-8 (as every file this build creates is).
StorageResult<bool> stored_as_utf8(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA encoding"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return false;
    KV_TRY_ASSIGN(const auto encoding, st.text_view(0));
    return encoding == "UTF-8";
}

// A text worked out from the previous row's text, answered again while the rows repeat it (the
// scan meets a group's rows together, and their artists and album artists mostly repeat).
struct Memo {
    std::string input;
    std::string output;
    bool valid = false;
    bool flag = false;
    bool same(std::string_view s) const { return valid && s == input; }
    void keep(std::string_view s) {
        input.assign(s);
        valid = true;
    }
};

// The exact sum of durations, rounded once when it is read: the same whatever order the rows come
// in, so that groups built by one scan and groups that took in added rows later agree to the last
// bit. It keeps non-overlapping partial sums (Shewchuk's, as Python's math.fsum does). Infinite
// durations are summed apart; a finite sum that overflows on the way is no longer exact, and the
// plain running sum is answered from then on.
class DurationSum {
public:
    void add(double x) {
        plain_ += x;
        if (!std::isfinite(x)) {
            special_ += x;
            has_special_ = true;
            return;
        }
        if (!exact_) return;
        std::size_t kept = 0;
        for (double y : partials_) {
            if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
            const double hi = x + y;
            if (!std::isfinite(hi)) {
                exact_ = false;
                return;
            }
            const double lo = y - (hi - x);
            if (lo != 0.0) partials_[kept++] = lo;
            x = hi;
        }
        partials_.resize(kept);
        partials_.push_back(x);
    }
    bool exact() const { return exact_ || has_special_; }
    double value() const {
        if (has_special_) return special_;
        if (!exact_) return plain_;
        std::size_t n = partials_.size();
        if (n == 0) return 0.0;
        double hi = partials_[--n];
        double lo = 0.0;
        while (n > 0) {
            const double x = hi;
            const double y = partials_[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0.0) break;
        }
        // Rounds half to even across the partials below.
        if (n > 0 && ((lo < 0.0 && partials_[n - 1] < 0.0) || (lo > 0.0 && partials_[n - 1] > 0.0))) {
            const double y = lo * 2.0;
            const double x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi + 0.0;  // a sum of negative zeros is zero, as the plain sum from 0 gives
    }

private:
    std::vector<double> partials_;
    double plain_ = 0.0;
    double special_ = 0.0;
    bool has_special_ = false;
    bool exact_ = true;
};

struct Group {
    std::string key;  // the NOCASE key of the name
    std::string name;  // the smallest spelling
    std::optional<std::string> detail;  // album: the greatest album artist, else artist
    uint64_t count = 0;
    DurationSum duration;
    std::optional<int64_t> year;
    std::optional<std::string> thumbnail;
    std::optional<int64_t> last_added;
    int64_t plays = 0;
    bool negative_plays = false;  // some row counts fewer than no plays
    int64_t size = 0;
    bool negative_size = false;
    bool hi_res = false;
    bool downloaded = false;
    // Album: max(lower(trim(album_artist))), whether any row has an album artist, and the first
    // three distinct artists (NOCASE keys): enough to decide the compilation rule.
    std::optional<std::string> greatest_album_artist;
    bool has_album_artist = false;
    std::vector<std::string> artists;
    // Artist: the distinct albums, as sorted 64-bit hashes of their NOCASE keys (a million-track
    // library has hundreds of thousands of artist-album pairs, and only their number is shown;
    // two of one artist's album keys sharing a hash is beyond any real library), and the album of
    // the group's previous row.
    std::vector<uint64_t> albums;
    std::string last_album;
    bool has_last_album = false;
};

// What one row gives its group: the columns of the scan (texts valid while the row is).
struct GroupInput {
    std::optional<std::string_view> album, album_artist, artist;
    std::optional<double> duration;
    std::optional<int64_t> year;
    std::optional<std::string_view> thumbnail;
    std::optional<int64_t> added, plays, size;
    int64_t flags = 0;
};

StorageResult<GroupInput> read_input(const RowValues& row) {
    GroupInput in;
    KV_TRY_ASSIGN(in.album, row.text(0));
    KV_TRY_ASSIGN(in.album_artist, row.text(1));
    KV_TRY_ASSIGN(in.artist, row.text(2));
    KV_TRY_ASSIGN(in.duration, row.real(3));
    KV_TRY_ASSIGN(in.year, row.integer(4));
    KV_TRY_ASSIGN(in.thumbnail, row.text(5));
    KV_TRY_ASSIGN(in.added, row.integer(6));
    KV_TRY_ASSIGN(in.plays, row.integer(7));
    KV_TRY_ASSIGN(in.size, row.integer(8));
    KV_TRY_ASSIGN(const auto flags, row.integer(9));
    if (!flags) return storage_fail(conversion(9, "integer"));
    in.flags = *flags;
    return in;
}

// A GroupInput that owns its texts: what a row taken in after the build gave its group.
struct KeptInput {
    std::optional<std::string> album, album_artist, artist, thumbnail;
    std::optional<double> duration;
    std::optional<int64_t> year, added, plays, size;
    int64_t flags = 0;

    explicit KeptInput(const GroupInput& in)
        : album(text::owned(in.album)), album_artist(text::owned(in.album_artist)), artist(text::owned(in.artist)),
          thumbnail(text::owned(in.thumbnail)), duration(in.duration), year(in.year), added(in.added), plays(in.plays),
          size(in.size), flags(in.flags) {}
    GroupInput view() const {
        return {text::viewed(album), text::viewed(album_artist), text::viewed(artist), duration, year,
                text::viewed(thumbnail), added, plays, size, flags};
    }
};

// The columns of the scan; the tenth one holds the high-resolution flag (1) and the downloaded
// flag (2), each as the defining SQL computes it, and the last one is the row's id.
constexpr std::string_view kGroupColumns =
    "SELECT album, album_artist, artist, CAST(duration_secs AS REAL), year, thumbnail, added_at, play_count, "
    "size_bytes, (bit_depth IS NOT NULL OR coalesce(sample_rate, 0) > 48000) + "
    "2 * (task_id IS NOT NULL OR source_url IS NOT NULL), id FROM media WHERE ";
// Every present audio row, through the covering index; or the rows above an id, through the
// table's own order (the "+" keeps the planner off the index, which would visit every row).
constexpr std::string_view kEveryGroupRow = "kind = 'audio' AND missing = 0";
constexpr std::string_view kGroupRowsAfter = "id > ?1 AND +kind = 'audio' AND +missing = 0";
constexpr std::string_view kGroupRowById = "id = ?1 AND +kind = 'audio' AND +missing = 0";

// Adds a play count or a size to its group's sum. A scan fails on a sum that overflows, as SQL's
// sum() does. Taken in after the others (`appending`), a negative value could make the partial
// sums overflow where the scan's do not, or not where they do: false then, and on an overflow.
StorageResult<bool> add_count(int64_t& sum, bool& negative, std::optional<int64_t> v, bool appending) {
    if (!v) return true;
    if (appending && (*v < 0 || negative)) return false;
    if (__builtin_add_overflow(sum, *v, &sum)) {
        if (appending) return false;
        return storage_fail(StorageError::sqlite({1, "integer overflow"}));
    }
    if (*v < 0) negative = true;
    return true;
}

// The groups of one kind, built from the rows as a scan meets them, and kept to take in rows
// added later and declared plays; the answer (in key order) follows each change.
class GroupSet {
public:
    explicit GroupSet(MediaGroupKind kind)
        : by_album_(kind == MediaGroupKind::Album), epoch_(next_epoch_.fetch_add(1, std::memory_order_relaxed)) {
        index_.reserve(4096);
    }

    // Reads the rows of `c` that `where` selects (binding `after_id` as ?1, or with `name` as ?2) into the
    // groups and brings the answer up to date. With `appending` (the rows come after those already
    // taken in), false when a row cannot be taken in that way: its group's integer sums might
    // overflow, or not overflow, in another order, or its durations no longer sum exactly. The
    // set must be built again then. The ids of the rows that went to a group are added to
    // `grouped`, when given.
    StorageResult<bool> scan(Connection& c, std::string_view where, int64_t after_id, bool appending,
                             std::optional<std::string_view> name = std::nullopt,
                             std::vector<int64_t>* grouped = nullptr);
    const std::vector<MediaGroupRow>& rows() const { return rows_; }
    // Adds a declared play count change of the row `id` to the group named `name`; false when the
    // set must be built again instead: a group not kept, a sum the scan would not have reached the
    // same way (a negative count in the group, whose partial sums may overflow where the total
    // does not).
    bool add_plays(std::string_view name, int64_t id, int64_t delta);

    // Whether the row `id`, taken in after the set was built, is still known by what it gave its
    // group, so that take_out can take it out again.
    bool holds_taken_in(int64_t id) const { return taken_in_.count(id) > 0; }
    // Takes the row `id` (holds_taken_in) out of its group, as if it had never been taken in: the
    // group becomes what it was before the rows taken in after the build went to it, with the
    // others taken in again, or goes when none is left. The row, as it is now, is then taken in
    // as an added one. False when that cannot give a scan's groups (see scan).
    StorageResult<bool> take_out(int64_t id);

    // The versions behind the tokens (see media_groups.hpp): a token is the set's epoch and a
    // version; every row remembers the version it last changed in. next_version() starts a new
    // one (false when the versions ran out and the set must be built again); mark() notes that
    // the row at `at` changed in it.
    bool next_version();
    void mark(std::size_t at) { changed_at_[at] = version_; }
    MediaGroupChanges changes_since(uint64_t since) const;
    // Builds the group `name` again from its rows now (found through the album index, or for an
    // artist through the album artist and artist indexes) up to the id `held_id` (the rows above
    // it are taken in apart): it replaces the kept one, or is added, or the kept one is removed
    // when no row is left. The change counts in the current version.
    StorageStatus regroup(Connection& c, std::string_view name, int64_t held_id);

private:
    StorageResult<bool> add(const GroupInput& row, bool appending);
    // The group at `at` changed in place: its answer row is made again.
    StorageStatus refresh(std::size_t at);
    // The group at `at` has no row left: it leaves the answer (its place in groups_ stays, unused).
    void drop(std::size_t at);
    // The rows taken in to the group at `at` are no longer told apart from the others.
    void forget_taken_in(std::size_t at);
    StorageResult<MediaGroupRow> row_of(const Group& g) const;
    // The answer in key order, from every group.
    StorageStatus finish();
    // The answer after rows were added: the groups they touched made again, new ones sorted in.
    StorageStatus finish_appended(std::size_t groups_before);

    bool by_album_;
    std::deque<Group> groups_;  // never moved as it grows
    std::unordered_map<std::string, std::size_t> index_;  // NOCASE key → position in groups_
    std::vector<MediaGroupRow> rows_;
    std::vector<std::size_t> row_of_;  // position in groups_ → position in rows_
    std::vector<std::size_t> order_;   // position in rows_ → position in groups_
    std::vector<std::size_t> touched_;  // positions in groups_ that added rows went to
    uint64_t epoch_;
    uint64_t version_ = 0;
    std::vector<uint64_t> changed_at_;  // position in rows_ → the version it last changed in
    // The groups removed: NOCASE key → the name last answered and the version of the removal.
    std::unordered_map<std::string, std::pair<std::string, uint64_t>> removed_;
    static inline std::atomic<uint64_t> next_epoch_{1};  // so that no token is 0
    // Texts worked out from the previous row's texts (see Memo).
    std::string key_;
    Memo last_name_;          // the previous row's group name → its position
    std::size_t last_ = 0;
    Memo album_artist_memo_;  // album artist → lower(trim()) (albums) or whether a compilation name (artists)
    Memo last_artist_;        // albums: the artist last added to the group at_last_artist_
    std::size_t at_last_artist_ = 0;
    std::string folded_;
    bool row_grouped_ = false;  // the row last added has a group
    // The rows taken in after the build (with `appending`), up to kMaxTakenIn, by what they gave
    // their groups; and for each group they went to, the group as it was before the first of them
    // (every other row's part, later plays included).
    struct TakenIn {
        std::size_t at;  // position in groups_
        KeptInput input;
    };
    struct Before {
        Group group;
        std::vector<int64_t> ids;  // the rows taken in since, oldest first
    };
    static constexpr std::size_t kMaxTakenIn = 4096;
    std::unordered_map<int64_t, TakenIn> taken_in_;
    std::unordered_map<std::size_t, Before> before_;
};

StorageResult<bool> GroupSet::scan(Connection& c, std::string_view where, int64_t after_id, bool appending,
                                   std::optional<std::string_view> name, std::vector<int64_t>* grouped) {
    KV_TRY_ASSIGN(const bool utf8, stored_as_utf8(c));
    OwnedStatement owned;
    KV_TRY(prepare(c, std::string(kGroupColumns) + std::string(where) + (by_album_ ? " AND album IS NOT NULL" : ""),
                   owned));
    // With a name: the name as ?1, `after_id` as ?2 (the highest id read).
    const int params = sqlite3_bind_parameter_count(owned.st);
    int bound = SQLITE_OK;
    if (name) {
        bound = sqlite3_bind_text(owned.st, 1, name->data(), static_cast<int>(name->size()), SQLITE_STATIC);
        if (bound == SQLITE_OK && params >= 2) bound = sqlite3_bind_int64(owned.st, 2, after_id);
    } else if (params > 0) {
        bound = sqlite3_bind_int64(owned.st, 1, after_id);
    }
    if (bound != SQLITE_OK) return storage_fail(StorageError::sqlite(c.last_error()));
    const RowValues row{owned.st, utf8};
    const std::size_t groups_before = groups_.size();
    touched_.clear();
    for (;;) {
        const int rc = sqlite3_step(owned.st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return storage_fail(StorageError::sqlite(c.last_error()));
        KV_TRY_ASSIGN(const GroupInput input, read_input(row));
        KV_TRY_ASSIGN(const bool taken, add(input, appending));
        if (!taken) return false;
        if (appending && row_grouped_) {
            const int64_t id = sqlite3_column_int64(owned.st, 10);
            // Past the bound, or for a row held already, the group's rows are no longer told apart.
            if (taken_in_.size() >= kMaxTakenIn || taken_in_.count(id)) {
                forget_taken_in(last_);
            } else {
                before_[last_].ids.push_back(id);
                taken_in_.emplace(id, TakenIn{last_, KeptInput(input)});
            }
        }
        if (appending && row_grouped_) touched_.push_back(last_);
        if (grouped && row_grouped_) grouped->push_back(sqlite3_column_int64(owned.st, 10));
    }
    KV_TRY(appending ? finish_appended(groups_before) : finish());
    return true;
}

StorageResult<bool> GroupSet::add(const GroupInput& row, bool appending) {
    const auto& album = row.album;
    const auto& album_artist = row.album_artist;
    const auto& artist = row.artist;
    // The group's name: the album, or the album artist unless absent or a compilation name,
    // else the artist.
    std::optional<std::string_view> name = album;
    if (!by_album_) {
        bool compilation = false;
        if (album_artist) {
            if (!album_artist_memo_.same(*album_artist)) {
                album_artist_memo_.keep(*album_artist);
                album_artist_memo_.flag = is_various_artists(*album_artist);
            }
            compilation = album_artist_memo_.flag;
        }
        name = album_artist && !compilation ? album_artist : artist;
    }
    row_grouped_ = name.has_value();
    if (!name) return true;

    const bool same_name = last_name_.same(*name);
    if (!same_name) {
        fold_nocase(*name, key_);
        if (auto it = index_.find(key_); it != index_.end()) {
            last_ = it->second;
        } else {
            last_ = groups_.size();
            index_.emplace(key_, last_);
            groups_.emplace_back().key = key_;
            groups_.back().name = std::string(*name);
        }
        last_name_.keep(*name);
    }
    // A row taken in after the build: the group as it was before the first of them is kept.
    if (appending && taken_in_.size() < kMaxTakenIn && !before_.count(last_)) before_.emplace(last_, Before{groups_[last_], {}});
    // (A group holds no row yet when all it held was taken out again.)
    if (!same_name && (groups_[last_].count == 0 || *name < groups_[last_].name)) groups_[last_].name = std::string(*name);
    Group& g = groups_[last_];
    ++g.count;

    if (const auto& duration = row.duration) {
        g.duration.add(*duration);
        if (appending && !g.duration.exact()) return false;
    }
    const auto& year = row.year;
    if (year && (!g.year || *year > *g.year)) g.year = year;
    keep_max(g.thumbnail, row.thumbnail);
    const auto& added = row.added;
    if (added && (!g.last_added || *added > *g.last_added)) g.last_added = added;
    KV_TRY_ASSIGN(const bool plays_taken, add_count(g.plays, g.negative_plays, row.plays, appending));
    KV_TRY_ASSIGN(const bool size_taken, add_count(g.size, g.negative_size, row.size, appending));
    if (!plays_taken || !size_taken) return false;
    g.hi_res = g.hi_res || (row.flags & 1) != 0;
    g.downloaded = g.downloaded || (row.flags & 2) != 0;

    if (by_album_) {
        keep_max(g.detail, album_artist ? album_artist : artist);
        if (album_artist) {
            g.has_album_artist = true;
            if (!album_artist_memo_.same(*album_artist)) {
                album_artist_memo_.keep(*album_artist);
                album_artist_memo_.output = lower_trim(*album_artist);
            }
            const std::string& lowered = album_artist_memo_.output;
            if (!g.greatest_album_artist || lowered > *g.greatest_album_artist) g.greatest_album_artist = lowered;
        }
        // A row that repeats the previous row's artist in the same album adds no artist.
        if (artist && g.artists.size() < 3 && !(at_last_artist_ == last_ && last_artist_.same(*artist))) {
            last_artist_.keep(*artist);
            at_last_artist_ = last_;
            fold_nocase(*artist, folded_);
            if (std::find(g.artists.begin(), g.artists.end(), folded_) == g.artists.end()) g.artists.push_back(folded_);
        }
    } else if (album && (!g.has_last_album || *album != g.last_album)) {
        g.last_album.assign(*album);
        g.has_last_album = true;
        fold_nocase(*album, folded_);
        const uint64_t hash = std::hash<std::string_view>{}(folded_);
        const auto at = std::lower_bound(g.albums.begin(), g.albums.end(), hash);
        if (at == g.albums.end() || *at != hash) g.albums.insert(at, hash);
    }
    return true;
}

StorageResult<MediaGroupRow> GroupSet::row_of(const Group& g) const {
    MediaGroupRow r;
    r.name = g.name;
    KV_TRY(check_utf8(r.name));
    if (by_album_) {
        r.detail = g.detail;
        const bool named = g.greatest_album_artist.has_value();
        const bool various = named && various_artist_names().count(*g.greatest_album_artist) > 0;
        const bool many_artists = !g.has_album_artist && g.artists.size() >= 3;
        if (various || many_artists) {
            r.various_artists = true;
        } else if (named) {
            r.various_artists = false;
        }
    } else {
        r.detail = std::to_string(g.albums.size());
        r.various_artists = false;
    }
    KV_TRY(check_utf8(r.detail));
    r.item_count = g.count;
    r.total_duration = g.duration.value();
    if (g.year) {
        if (*g.year < std::numeric_limits<int32_t>::min() || *g.year > std::numeric_limits<int32_t>::max()) {
            return storage_fail(StorageError::sqlite({0, "year " + std::to_string(*g.year) + " out of range"}));
        }
        r.year = static_cast<int32_t>(*g.year);
    }
    r.thumbnail = g.thumbnail;
    KV_TRY(check_utf8(r.thumbnail));
    r.last_added = g.last_added;
    r.plays = g.plays < 0 ? 0 : static_cast<uint64_t>(g.plays);
    r.size = g.size < 0 ? 0 : static_cast<uint64_t>(g.size);
    r.hi_res = g.hi_res;
    r.downloaded = g.downloaded;
    return r;
}

StorageStatus GroupSet::finish() {
    order_.resize(groups_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    // A scan meets the albums in key order already; the artists need sorting.
    const auto by_key = [&](std::size_t a, std::size_t b) { return groups_[a].key < groups_[b].key; };
    if (!std::is_sorted(order_.begin(), order_.end(), by_key)) std::sort(order_.begin(), order_.end(), by_key);
    rows_.clear();
    rows_.reserve(groups_.size());
    row_of_.assign(groups_.size(), 0);
    for (std::size_t at : order_) {
        KV_TRY_ASSIGN(auto r, row_of(groups_[at]));
        row_of_[at] = rows_.size();
        rows_.push_back(std::move(r));
    }
    changed_at_.assign(rows_.size(), version_);
    return {};
}

StorageStatus GroupSet::finish_appended(std::size_t groups_before) {
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (std::size_t at : touched_) {
        if (at >= groups_before) break;
        KV_TRY_ASSIGN(rows_[row_of_[at]], row_of(groups_[at]));
        mark(row_of_[at]);
    }
    if (groups_.size() == groups_before) return {};
    for (std::size_t at = groups_before; at < groups_.size(); ++at) {
        const auto place = std::lower_bound(order_.begin(), order_.end(), at, [&](std::size_t a, std::size_t b) {
            return groups_[a].key < groups_[b].key;
        });
        KV_TRY_ASSIGN(auto r, row_of(groups_[at]));
        const auto row = place - order_.begin();
        rows_.insert(rows_.begin() + row, std::move(r));
        changed_at_.insert(changed_at_.begin() + row, version_);
        order_.insert(place, at);
        removed_.erase(groups_[at].key);
    }
    row_of_.resize(groups_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) row_of_[order_[i]] = i;
    return {};
}

bool GroupSet::add_plays(std::string_view name, int64_t id, int64_t delta) {
    std::string key;
    fold_nocase(name, key);
    const auto it = index_.find(key);
    if (it == index_.end()) return false;
    Group& g = groups_[it->second];
    if (g.negative_plays) return false;
    int64_t plays = g.plays;
    if (__builtin_add_overflow(plays, delta, &plays) || plays < 0) return false;
    g.plays = plays;
    rows_[row_of_[it->second]].plays = static_cast<uint64_t>(plays);
    mark(row_of_[it->second]);
    // The play goes to the part of the group's rows before those taken in (which are read again
    // instead when they change).
    if (const auto before = before_.find(it->second); before != before_.end()) {
        Group& was = before->second.group;
        if (taken_in_.count(id) || was.negative_plays || __builtin_add_overflow(was.plays, delta, &was.plays) ||
            was.plays < 0) {
            forget_taken_in(it->second);
        }
    }
    return true;
}

StorageStatus GroupSet::refresh(std::size_t at) {
    KV_TRY_ASSIGN(rows_[row_of_[at]], row_of(groups_[at]));
    mark(row_of_[at]);
    return {};
}

void GroupSet::drop(std::size_t at) {
    forget_taken_in(at);
    const std::size_t row = row_of_[at];
    removed_.insert_or_assign(groups_[at].key, std::make_pair(rows_[row].name, version_));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    changed_at_.erase(changed_at_.begin() + static_cast<std::ptrdiff_t>(row));
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
    for (std::size_t i = row; i < order_.size(); ++i) row_of_[order_[i]] = i;
    index_.erase(groups_[at].key);
    groups_[at] = Group{};
}

void GroupSet::forget_taken_in(std::size_t at) {
    const auto before = before_.find(at);
    if (before == before_.end()) return;
    for (const int64_t id : before->second.ids) taken_in_.erase(id);
    before_.erase(before);
}

StorageResult<bool> GroupSet::take_out(int64_t id) {
    const auto taken = taken_in_.find(id);
    if (taken == taken_in_.end()) return false;
    const std::size_t at = taken->second.at;
    const auto before = before_.find(at);
    if (before == before_.end()) return false;
    // The group as it was before the rows taken in, and those of them that stay, in their order.
    std::vector<std::pair<int64_t, KeptInput>> others;
    for (const int64_t other : before->second.ids) {
        const auto kept = taken_in_.find(other);
        if (other != id && kept != taken_in_.end()) others.emplace_back(other, std::move(kept->second.input));
        taken_in_.erase(other);
    }
    groups_[at] = std::move(before->second.group);
    before_.erase(before);
    last_name_.valid = false;
    last_artist_.valid = false;
    for (auto& [other, input] : others) {
        KV_TRY_ASSIGN(const bool added, add(input.view(), true));
        if (!added || !row_grouped_ || last_ != at) return false;
        before_[at].ids.push_back(other);
        taken_in_.emplace(other, TakenIn{at, std::move(input)});
    }
    last_name_.valid = false;
    last_artist_.valid = false;
    if (groups_[at].count == 0) {
        drop(at);
        return true;
    }
    KV_TRY(refresh(at));
    return true;
}

bool GroupSet::next_version() {
    if (version_ >= 0xFFFFFFFFu) return false;
    ++version_;
    return true;
}

StorageStatus GroupSet::regroup(Connection& c, std::string_view name, int64_t held_id) {
    // An artist group's rows: those whose album artist names it (unless a compilation name), and
    // those whose own artist names it where the album artist is absent or a compilation name.
    // Never destroyed: indexer threads may still read groups while exit() runs.
    static const std::string& kArtistRows = *new std::string(
        "album_artist = ?1 COLLATE NOCASE AND lower(trim(album_artist)) NOT IN (" + std::string(kVariousArtistNames) +
        ") AND +id <= ?2 AND +kind = 'audio' AND +missing = 0 UNION ALL " + std::string(kGroupColumns) +
        "artist = ?1 COLLATE NOCASE AND (album_artist IS NULL OR lower(trim(album_artist)) IN (" +
        std::string(kVariousArtistNames) + ")) AND +id <= ?2 AND +kind = 'audio' AND +missing = 0");
    GroupSet fresh(by_album_ ? MediaGroupKind::Album : MediaGroupKind::Artist);
    KV_TRY(fresh.scan(c,
                      by_album_ ? std::string_view("album = ?1 COLLATE NOCASE AND +id <= ?2 AND +kind = 'audio' AND +missing = 0")
                                : std::string_view(kArtistRows),
                      held_id, false, name));
    std::string key;
    fold_nocase(name, key);
    // The previous row's memos may name the group's old place.
    last_name_.valid = false;
    last_artist_.valid = false;
    const auto kept = index_.find(key);
    if (kept != index_.end()) {
        const std::size_t at = kept->second;
        // Built from its rows as they are now, the rows taken in are no longer told apart.
        forget_taken_in(at);
        if (fresh.groups_.empty()) {
            drop(at);
            return {};
        }
        groups_[at] = std::move(fresh.groups_.front());
        return refresh(at);
    }
    if (fresh.groups_.empty()) return {};
    const std::size_t at = groups_.size();
    groups_.push_back(std::move(fresh.groups_.front()));
    index_.emplace(key, at);
    removed_.erase(key);
    const auto place = std::lower_bound(order_.begin(), order_.end(), at, [&](std::size_t a, std::size_t b) {
        return groups_[a].key < groups_[b].key;
    });
    const auto row = place - order_.begin();
    KV_TRY_ASSIGN(auto r, row_of(groups_[at]));
    rows_.insert(rows_.begin() + row, std::move(r));
    changed_at_.insert(changed_at_.begin() + row, version_);
    order_.insert(place, at);
    row_of_.resize(groups_.size());
    for (std::size_t i = static_cast<std::size_t>(row); i < order_.size(); ++i) row_of_[order_[i]] = i;
    return {};
}

MediaGroupChanges GroupSet::changes_since(uint64_t since) const {
    MediaGroupChanges out;
    out.token = epoch_ << 32 | version_;
    const uint64_t seen = since & 0xFFFFFFFFu;
    // Once the versions ran out, every answer is full until the set is built again.
    out.full = since >> 32 != epoch_ || seen > version_ || version_ >= 0xFFFFFFFFu;
    for (std::size_t at = 0; at < changed_at_.size(); ++at) {
        if (out.full || changed_at_[at] > seen) out.changed.push_back(at);
    }
    if (out.full) return out;
    for (const auto& [key, gone] : removed_) {
        if (gone.second > seen) out.removed.push_back(gone.first);
    }
    return out;
}

// The groups of one kind as last built on a connection, the stamp they are valid under, and the
// watch over the rows added since.
struct GroupCache {
    std::optional<DatabaseStamp> stamp;
    std::optional<GroupSet> groups;
    MediaAppendWatch watch;
    // The rows taken in after the groups were built that went to no group (a file stored before
    // the indexer read its tags, a video): however they are written since, by this connection or
    // another, reading them again as they are now brings the groups up to date.
    std::unordered_set<int64_t> outside;
};
// Past this many rows outside the groups, a write to the others builds the groups again.
constexpr std::size_t kMaxOutside = 4096;
constexpr char kAlbumCacheKey = 0;
constexpr char kArtistCacheKey = 0;

// Whether the row is one of the grouped rows (present audio).
bool grouped(const MediaRecord& r) { return r.kind == MediaKind::Audio && !r.missing; }

// Adds the group of `kind` that the row `r` belongs to, if any, to `names` (NOCASE key → name).
void note_groups(MediaGroupKind kind, const MediaRecord& r, std::unordered_map<std::string, std::string>& names) {
    if (!grouped(r)) return;
    const auto name = kind == MediaGroupKind::Album
                          ? (r.album ? std::optional<std::string_view>(*r.album) : std::nullopt)
                          : group_artist(r.album_artist ? std::optional<std::string_view>(*r.album_artist) : std::nullopt,
                                         r.artist ? std::optional<std::string_view>(*r.artist) : std::nullopt);
    if (!name) return;
    std::string key;
    fold_nocase(*name, key);
    names.emplace(std::move(key), std::string(*name));
}

// Applies declared changes to the kept groups; false when one of them cannot be applied. Of the
// columns a play may name, the groups read only the play count; the other changes leave every
// column as it was when the groups were built, so the track's group is found from its row now.
// A removal, a tag edit or a file stored again that moves what the groups read has the groups it
// left and reached built again from their rows (which already hold every later play; the plays of
// those groups are not added again).
// The changes of rows outside the groups are left to `reread` instead.
// The groups to build again are added to `regroup` (NOCASE key → name), and built by the caller
// after the rows read again, so that a row read again that stands in such a group is not counted
// twice.
StorageResult<bool> apply_changes(Connection& c, MediaGroupKind kind, GroupSet& groups,
                                  const std::vector<DeclaredChange>& changes,
                                  const std::unordered_set<int64_t>& outside, std::vector<int64_t>& reread,
                                  std::unordered_map<std::string, std::string>& regroup) {
    std::unordered_set<int64_t> removed;
    // The rows outside the groups, and those taken in after the build whose part is known, are
    // read again as they are now.
    const auto read_again = [&](int64_t id) { return outside.count(id) > 0 || groups.holds_taken_in(id); };
    for (const auto& change : changes) {
        if (read_again(change.media_id)) {
            reread.push_back(change.media_id);
            continue;
        }
        const bool plays_only = change.kind == ChangeKind::Updated && (change.columns & ~media_column::kPlays) == 0;
        if (plays_only) continue;
        if (!change.was) return false;
        const MediaRecord& was = *change.was;
        std::optional<MediaRecord> now;
        if (change.kind == ChangeKind::Removed) {
            removed.insert(change.media_id);
        } else {
            auto row = get_media_by_id(c, change.media_id);
            if (!row) return row.error().kind() == StorageError::Kind::NotFound ? StorageResult<bool>(false)
                                                                                 : storage_fail(std::move(row.error()));
            now = std::move(*row);
            // A tag edit that leaves what the groups read as it was changes no group.
            if (grouped(was) == grouped(*now) && was.album == now->album && was.album_artist == now->album_artist &&
                was.artist == now->artist && was.year == now->year && was.size_bytes == now->size_bytes &&
                was.task_id == now->task_id && was.source_url == now->source_url) {
                continue;
            }
        }
        note_groups(kind, was, regroup);
        if (now) note_groups(kind, *now, regroup);
    }
    for (const auto& change : changes) {
        if (change.kind != ChangeKind::Updated || (change.columns & ~media_column::kPlays) != 0) continue;
        if ((change.columns & media_column::kPlayCount) == 0 || removed.count(change.media_id)) continue;
        if (read_again(change.media_id)) continue;
        if (!change.play_count_delta) return false;
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT kind = 'audio' AND missing = 0, album, album_artist, artist FROM media "
                                         "WHERE id = ?"));
        KV_TRY(st.bind(1, change.media_id));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return false;
        KV_TRY_ASSIGN(const bool in_group, st.flag(0));
        if (!in_group) continue;
        KV_TRY_ASSIGN(const auto album, st.opt_text_view(1));
        KV_TRY_ASSIGN(const auto album_artist, st.opt_text_view(2));
        KV_TRY_ASSIGN(const auto artist, st.opt_text_view(3));
        const auto name = kind == MediaGroupKind::Album ? album : group_artist(album_artist, artist);
        if (!name) continue;
        std::string key;
        fold_nocase(*name, key);
        if (regroup.count(key)) continue;
        if (!groups.add_plays(*name, change.media_id, *change.play_count_delta)) return false;
    }
    return true;
}

// Brings the kept groups to `stamp` without a scan of every row where it can: through the
// declared changes since they were built, or by taking in the rows added since. False when they
// must be built again.
StorageResult<bool> follow(Connection& c, MediaGroupKind kind, GroupCache& cache, const DatabaseStamp& stamp) {
    if (!cache.groups || !cache.stamp) return false;
    if (cache.stamp == stamp) return true;
    if (!cache.groups->next_version()) return false;
    std::vector<int64_t> reread;  // rows outside the groups, or taken in after the build, written since
    std::unordered_map<std::string, std::string> regroup;  // the groups to build again from their rows
    KV_TRY_ASSIGN(const auto declared,
                  cache.watch.follow_declared(c, *cache.stamp, stamp,
                                              [&](const std::vector<DeclaredChange>& held, int64_t) {
                                                  reread.clear();
                                                  regroup.clear();
                                                  return apply_changes(c, kind, *cache.groups, held, cache.outside,
                                                                       reread, regroup);
                                              }));
    if (declared == MediaAppendWatch::Follow::Again) return false;
    if (declared == MediaAppendWatch::Follow::Done && reread.empty()) {
        // Nothing was added since: every row is held.
        for (const auto& [key, name] : regroup)
            KV_TRY(cache.groups->regroup(c, name, std::numeric_limits<int64_t>::max()));
        return true;
    }
    // Other connections' writes (the indexer's tag edits, removals, health checks and probes): a
    // row outside the groups, or taken in after the build with its part known, is read again; any
    // other row the groups hold has the groups it stood in (as it was before each write) and
    // stands in now built again from their rows.
    const auto rereadable = [&](int64_t id) { return cache.outside.count(id) > 0 || cache.groups->holds_taken_in(id); };
    std::vector<int64_t> placed;  // rows whose groups now are built again
    const bool moved = cache.stamp->data_version != stamp.data_version;
    if (!cache.watch.only_appended(moved)) {
        const auto written = cache.watch.take_rows_as_written_by_others(c, moved);
        if (!written) return false;
        for (const auto& row : *written) {
            if (rereadable(row.id)) {
                reread.push_back(row.id);
                continue;
            }
            for (const auto& was : row.was) note_groups(kind, was, regroup);
            placed.push_back(row.id);
        }
    }
    std::sort(reread.begin(), reread.end());
    reread.erase(std::unique(reread.begin(), reread.end()), reread.end());
    bool taken = true;
    KV_TRY(cache.watch.read(c, false, [&](int64_t from_id) -> StorageStatus {
        std::vector<int64_t> grouped;
        for (const int64_t id : reread) {
            if (cache.groups->holds_taken_in(id)) {
                KV_TRY_ASSIGN(const bool out, cache.groups->take_out(id));
                if (!out) {
                    taken = false;
                    return {};
                }
            }
            cache.outside.erase(id);
            KV_TRY_ASSIGN(const bool row_taken, cache.groups->scan(c, kGroupRowById, id, true, std::nullopt, &grouped));
            taken = taken && row_taken;
            if (grouped.empty() || grouped.back() != id) cache.outside.insert(id);
        }
        if (!taken) return {};
        for (const int64_t id : placed) {
            auto now = get_media_by_id(c, id);
            if (!now && now.error().kind() != StorageError::Kind::NotFound) return storage_fail(std::move(now.error()));
            if (now) note_groups(kind, *now, regroup);
        }
        for (const auto& [key, name] : regroup) KV_TRY(cache.groups->regroup(c, name, from_id));
        grouped.clear();
        KV_TRY_ASSIGN(taken, cache.groups->scan(c, kGroupRowsAfter, from_id, true, std::nullopt, &grouped));
        // The rows added that went to no group.
        return note_rows_outside(c, from_id, grouped, cache.outside, kMaxOutside);
    }));
    // A write that landed while the rows were read may have changed rows already taken in.
    return taken && cache.watch.only_appended(false);
}

}  // namespace

std::optional<std::string_view> group_artist(std::optional<std::string_view> album_artist,
                                             std::optional<std::string_view> artist) {
    return album_artist && !is_various_artists(*album_artist) ? album_artist : artist;
}

namespace {

// Calls `visit` with the group artist, path and id of each row of the prepared statement (album
// artist, artist, path, id), skipping the rows without a group artist.
StorageStatus visit_group_artist_paths(
    Connection& c, OwnedStatement& owned,
    const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit) {
    KV_TRY_ASSIGN(const bool utf8, stored_as_utf8(c));
    const RowValues row{owned.st, utf8};
    Memo album_artist_memo;  // whether the previous row's album artist is a compilation name
    for (;;) {
        const int rc = sqlite3_step(owned.st);
        if (rc == SQLITE_DONE) return {};
        if (rc != SQLITE_ROW) return storage_fail(StorageError::sqlite(c.last_error()));
        KV_TRY_ASSIGN(const auto album_artist, row.text(0));
        KV_TRY_ASSIGN(const auto artist, row.text(1));
        std::optional<std::string_view> name = artist;
        if (album_artist) {
            if (!album_artist_memo.same(*album_artist)) {
                album_artist_memo.keep(*album_artist);
                album_artist_memo.flag = is_various_artists(*album_artist);
            }
            if (!album_artist_memo.flag) name = album_artist;
        }
        if (!name) continue;
        KV_TRY_ASSIGN(const auto path, row.text(2));
        if (!path) return storage_fail(conversion(2, "text"));
        visit(*name, *path, sqlite3_column_int64(owned.st, 3));
    }
}

StorageStatus bind_text(Connection& c, OwnedStatement& owned, int at, std::string_view text) {
    if (sqlite3_bind_text(owned.st, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) != SQLITE_OK)
        return storage_fail(StorageError::sqlite(c.last_error()));
    return {};
}

}  // namespace

StorageStatus for_each_group_artist_path(
    Connection& c, const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit,
    int64_t after_id, bool one_row) {
    OwnedStatement owned;
    // Every present track is read in table order: a table scan (or the rows above an id), never
    // an index search that looks each one up.
    KV_TRY(prepare(c,
                   one_row ? "SELECT album_artist, artist, path, id FROM media WHERE id = ?1 AND kind = 'audio' AND missing = 0"
                           : "SELECT album_artist, artist, path, id FROM media NOT INDEXED WHERE id > ?1 AND kind = 'audio' "
                             "AND missing = 0",
                   owned));
    if (sqlite3_bind_int64(owned.st, 1, after_id) != SQLITE_OK) return storage_fail(StorageError::sqlite(c.last_error()));
    return visit_group_artist_paths(c, owned, visit);
}

StorageStatus for_each_path_of_group_artist(
    Connection& c, std::string_view name,
    const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit) {
    // Never destroyed: indexer threads may still read groups while exit() runs.
    static const std::string& kSql = *new std::string(
        "SELECT album_artist, artist, path, id FROM media WHERE album_artist = ?1 COLLATE NOCASE AND "
        "lower(trim(album_artist)) NOT IN (" + std::string(kVariousArtistNames) +
        ") AND +kind = 'audio' AND +missing = 0 UNION ALL "
        "SELECT album_artist, artist, path, id FROM media WHERE artist = ?1 COLLATE NOCASE AND "
        "(album_artist IS NULL OR lower(trim(album_artist)) IN (" + std::string(kVariousArtistNames) +
        ")) AND +kind = 'audio' AND +missing = 0 ORDER BY 4");
    OwnedStatement owned;
    KV_TRY(prepare(c, kSql, owned));
    KV_TRY(bind_text(c, owned, 1, name));
    return visit_group_artist_paths(c, owned, visit);
}

StorageStatus for_each_group_artist_path_under(
    Connection& c, std::string_view prefix,
    const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit) {
    // The texts that begin with the prefix lie from it up to the prefix with its last byte below
    // 0xFF raised by one (without such a byte there is no upper end).
    std::string end(prefix);
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
    OwnedStatement owned;
    KV_TRY(prepare(c,
                   end.empty() ? "SELECT album_artist, artist, path, id FROM media WHERE path >= ?1 AND +kind = 'audio' "
                                 "AND +missing = 0"
                               : "SELECT album_artist, artist, path, id FROM media WHERE path >= ?1 AND path < ?2 AND "
                                 "+kind = 'audio' AND +missing = 0",
                   owned));
    KV_TRY(bind_text(c, owned, 1, prefix));
    if (!end.empty()) {
        end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
        KV_TRY(bind_text(c, owned, 2, end));
    }
    return visit_group_artist_paths(c, owned, visit);
}

namespace {

// Calls `visit` with the groups of `kind`, up to date: the kept ones, or (inside a transaction,
// where none are kept) a set built for the call.
StorageStatus visit_group_set(Connection& c, MediaGroupKind kind, const std::function<void(GroupSet&)>& visit) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) {
        GroupSet groups(kind);
        KV_TRY(groups.scan(c, kEveryGroupRow, 0, false));
        visit(groups);
        return {};
    }
    auto& cache = connection_state<GroupCache>(c, kind == MediaGroupKind::Album ? &kAlbumCacheKey : &kArtistCacheKey);
    const uint64_t reads = cache.watch.reads();
    auto followed = follow(c, kind, cache, *stamp);
    if (!followed || !*followed) {
        // Half-applied changes are dropped with the groups.
        cache.stamp.reset();
        cache.groups.reset();
        cache.outside.clear();
        if (!followed) return storage_fail(std::move(followed.error()));
        GroupSet groups(kind);
        KV_TRY(cache.watch.read(c, true, [&](int64_t) -> StorageStatus {
            KV_TRY(groups.scan(c, kEveryGroupRow, 0, false));
            return {};
        }));
        cache.groups = std::move(groups);
    }
    cache.stamp = cache.watch.as_read(*stamp, reads);
    visit(*cache.groups);
    return {};
}

}  // namespace

StorageStatus visit_media_groups(Connection& c, MediaGroupKind kind,
                                 const std::function<void(const std::vector<MediaGroupRow>&)>& visit) {
    return visit_group_set(c, kind, [&](GroupSet& groups) { visit(groups.rows()); });
}

StorageStatus visit_media_group_changes(
    Connection& c, MediaGroupKind kind, uint64_t since,
    const std::function<std::vector<std::size_t>(const std::vector<MediaGroupRow>&)>& outside,
    const std::function<void(const std::vector<MediaGroupRow>&, const MediaGroupChanges&)>& visit) {
    return visit_group_set(c, kind, [&](GroupSet& groups) {
        const std::vector<std::size_t> changed = outside(groups.rows());
        if (!changed.empty() && groups.next_version()) {
            for (std::size_t at : changed) groups.mark(at);
        }
        visit(groups.rows(), groups.changes_since(since));
    });
}

StorageResult<std::vector<MediaGroupRow>> list_media_groups(Connection& c, MediaGroupKind kind) {
    std::vector<MediaGroupRow> out;
    KV_TRY(visit_media_groups(c, kind, [&](const std::vector<MediaGroupRow>& rows) { out = rows; }));
    return out;
}

}  // namespace kestova::storage
