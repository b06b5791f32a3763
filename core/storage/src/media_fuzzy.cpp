#include "kestova/storage/media_fuzzy.hpp"

#include <optional>

#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/fuzzy_match.hpp"
#include "kestova/storage/media_store.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// The rows of the last scan on a connection and the database stamp they were read under.
struct ScanCache {
    std::optional<DatabaseStamp> stamp;
    FuzzyRows rows;
};

// Its address is the key of the cache among the connection's module states.
constexpr char kScanCacheKey = 0;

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
// changed since it was filled. Inside a transaction the rows are read afresh and not kept.
StorageResult<const FuzzyRows*> present_rows(Connection& c, FuzzyRows& scratch) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) {
        KV_TRY(scan_present_rows(c, scratch));
        return &scratch;
    }
    auto& cache = connection_state<ScanCache>(c, &kScanCacheKey);
    if (cache.stamp == stamp) return &cache.rows;
    cache.stamp.reset();
    KV_TRY(scan_present_rows(c, cache.rows));
    cache.stamp = stamp;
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
