#include "kestova/storage/media_fuzzy.hpp"

#include <memory>

#include "kestova/storage/fuzzy_match.hpp"
#include "kestova/storage/media_store.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// The rows of the last scan on a connection, and what the database looked like then: the
// connection's data version (which moves when another connection commits) and the changes made
// through the connection itself. While both stay, the present rows are the same and the scan can
// be skipped.
struct ScanCache {
    int64_t data_version = 0;
    int64_t total_changes = 0;
    bool valid = false;
    FuzzyRows rows;
};

// Its address is the key of the cache among the connection's module states.
constexpr char kScanCacheKey = 0;

StorageResult<int64_t> data_version(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA data_version"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({0, "PRAGMA data_version returned no row"}));
    return st.integer(0);
}

StorageStatus scan_present_rows(Connection& c, FuzzyRows& rows) {
    rows.clear();
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT id, title, coalesce(artist, ''), coalesce(album, '') "
                                     "FROM media WHERE missing = 0"));
    for (;;) {
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) break;
        KV_TRY_ASSIGN(int64_t id, st.integer(0));
        KV_TRY_ASSIGN(std::string_view title, st.text_view(1));
        KV_TRY_ASSIGN(std::string_view artist, st.text_view(2));
        KV_TRY_ASSIGN(std::string_view album, st.text_view(3));
        rows.add(id, title, artist, album);
    }
    return {};
}

// The present rows as the database holds them now, from the connection's cache when nothing has
// changed since it was filled. Inside a transaction the rows are read afresh and not kept: a
// rollback would take back changes that the counters above have already seen.
StorageResult<const FuzzyRows*> present_rows(Connection& c, FuzzyRows& scratch) {
    if (c.in_transaction()) {
        KV_TRY(scan_present_rows(c, scratch));
        return &scratch;
    }
    std::shared_ptr<void>& slot = c.module_state(&kScanCacheKey);
    if (!slot) slot = std::make_shared<ScanCache>();
    auto& cache = *static_cast<ScanCache*>(slot.get());
    // Both are read before the scan: a commit by another connection during the scan then leaves
    // an older version in the key, and the next call scans again.
    KV_TRY_ASSIGN(const int64_t version, data_version(c));
    const int64_t changes = c.total_changes();
    if (cache.valid && cache.data_version == version && cache.total_changes == changes) return &cache.rows;
    cache.valid = false;
    KV_TRY(scan_present_rows(c, cache.rows));
    cache.data_version = version;
    cache.total_changes = changes;
    cache.valid = true;
    return &cache.rows;
}

}  // namespace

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
