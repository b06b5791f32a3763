#include "kestova/storage/media_fuzzy.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/fuzzy_match.hpp"
#include "kestova/storage/media_appends.hpp"
#include "kestova/storage/media_store.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// The rows of the last scan on a connection, the database stamp they are valid under, and the
// watch over the rows added since.
struct ScanCache {
    std::optional<DatabaseStamp> stamp;
    FuzzyRows rows;
    MediaAppendWatch watch;
    std::chrono::steady_clock::time_point used;  // the last search that read the rows
};

// Its address is the key of the cache among the connection's module states.
constexpr char kScanCacheKey = 0;

// The searched columns of the present rows; or of those above an id, in the table's order.
constexpr std::string_view kEveryRow =
    "SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE missing = 0";
constexpr std::string_view kRowsAfter =
    "SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE id > ?1 AND +missing = 0";
constexpr std::string_view kOneRow =
    "SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE id = ?1 AND missing = 0";

// Adds the rows `sql` reads (with `id` bound, when not 0) to `rows`, or with `replace` gives the
// rows already held their new texts.
StorageStatus scan_rows(Connection& c, std::string_view sql, int64_t id, FuzzyRows& rows, bool replace = false) {
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    if (id > 0) KV_TRY(st.bind(1, id));
    for (;;) {
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) break;
        KV_TRY_ASSIGN(int64_t id, st.integer(0));
        KV_TRY_ASSIGN(std::string_view title, st.text_view(1));
        KV_TRY_ASSIGN(std::string_view artist, st.text_view(2));
        KV_TRY_ASSIGN(std::string_view album, st.text_view(3));
        if (replace) {
            rows.set(id, title, artist, album);
        } else {
            rows.add(id, title, artist, album);
        }
    }
    return {};
}

// Applies declared changes to the kept rows: a removed row is taken out, and a row whose searched
// columns or presence changed is read again, as it is now (where the changes lead), or taken out
// when it is no longer present.
StorageStatus apply_changes(Connection& c, FuzzyRows& rows, const std::vector<DeclaredChange>& changes) {
    constexpr uint32_t kRead = media_column::kSearched | media_column::kMissing;
    for (const auto& change : changes) {
        if (change.kind == ChangeKind::Removed || (change.columns & kRead) != 0) rows.remove(change.media_id);
        if (change.kind == ChangeKind::Updated && (change.columns & kRead) != 0)
            KV_TRY(scan_rows(c, kOneRow, change.media_id, rows, true));
    }
    return {};
}

// Brings the kept rows to `stamp` without reading every row: declared changes are applied, and
// rows added since (declared or not) are read alone. False when they must be read again. The
// order of the kept rows does not matter: hits are ranked by a total order.
StorageResult<bool> follow(Connection& c, ScanCache& cache, const DatabaseStamp& stamp) {
    if (!cache.stamp) return false;
    if (cache.stamp == stamp) return true;
    KV_TRY_ASSIGN(const auto declared,
                  cache.watch.follow_declared(c, *cache.stamp, stamp,
                                              [&](const std::vector<DeclaredChange>& held, int64_t) -> StorageResult<bool> {
                                                  KV_TRY(apply_changes(c, cache.rows, held));
                                                  return true;
                                              }));
    if (declared != MediaAppendWatch::Follow::Watch) return declared == MediaAppendWatch::Follow::Done;
    bool moved = cache.stamp->data_version != stamp.data_version;
    // The few older rows that other connections wrote (the indexer's tag edits and removals) are
    // read again alone, as they are now; so are those a commit wrote while they were read, in a
    // second pass (the indexer probing a new file as the search runs).
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int64_t> written;
        if (!cache.watch.only_appended(moved)) {
            auto taken = cache.watch.take_rows_written_by_others(c, moved);
            if (!taken) return false;
            written = std::move(*taken);
        }
        KV_TRY(cache.watch.read(c, false, [&](int64_t from_id) -> StorageStatus {
            for (const int64_t id : written) {
                cache.rows.remove(id);
                KV_TRY(scan_rows(c, kOneRow, id, cache.rows, true));
            }
            return scan_rows(c, kRowsAfter, from_id, cache.rows);
        }));
        if (cache.watch.only_appended(false)) return true;
        if (!cache.watch.intact()) return false;
        moved = false;
    }
    return false;
}

// The present rows as the database holds them now, from the connection's cache when it can
// follow what changed since it was filled. Inside a transaction the rows are read afresh and not
// kept.
StorageResult<const FuzzyRows*> present_rows(Connection& c, FuzzyRows& scratch) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) {
        KV_TRY(scan_rows(c, kEveryRow, 0, scratch));
        return &scratch;
    }
    auto& cache = connection_state<ScanCache>(c, &kScanCacheKey);
    const uint64_t reads = cache.watch.reads();
    auto followed = follow(c, cache, *stamp);
    if (!followed || !*followed) {
        cache.stamp.reset();
        cache.rows.clear();
        if (!followed) return storage_fail(std::move(followed.error()));
        KV_TRY(cache.watch.read(c, true, [&](int64_t) { return scan_rows(c, kEveryRow, 0, cache.rows); }));
    }
    cache.stamp = cache.watch.as_read(*stamp, reads);
    cache.used = std::chrono::steady_clock::now();
    return &cache.rows;
}

}  // namespace

std::chrono::steady_clock::duration release_idle_fuzzy_rows(Connection& c, std::chrono::steady_clock::duration idle) {
    std::shared_ptr<void>& slot = c.module_state(&kScanCacheKey);
    if (!slot) return {};
    const auto since = std::chrono::steady_clock::now() - static_cast<ScanCache*>(slot.get())->used;
    if (since < idle) return idle - since;
    slot.reset();
    return {};
}

std::size_t kept_fuzzy_rows(Connection& c) {
    const std::shared_ptr<void>& slot = c.module_state(&kScanCacheKey);
    return slot ? static_cast<const ScanCache*>(slot.get())->rows.size() : 0;
}

StorageResult<std::vector<MediaRecord>> fuzzy_search_media(Connection& c, std::string_view query, uint32_t limit) {
    std::vector<MediaRecord> out;
    const FuzzyQuery q(query);
    if (limit == 0 || q.empty()) return out;

    FuzzyRows scratch;
    KV_TRY_ASSIGN(const FuzzyRows* rows, present_rows(c, scratch));
    const std::vector<FuzzyHit> hits = rank_fuzzy_rows(q, *rows, limit, fuzzy_ranking_threads(rows->size()));

    out.reserve(hits.size());
    for (const auto& h : hits) {
        auto m = get_media_by_id(c, h.media_id);
        if (!m) {
            // Deleted by another connection since the scan: not a failure of the search.
            if (m.error().kind() == StorageError::Kind::NotFound) continue;
            return storage_fail(std::move(m.error()));
        }
        out.push_back(std::move(*m));
    }
    return out;
}

}  // namespace kestova::storage
