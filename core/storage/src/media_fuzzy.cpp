#include "kestova/storage/media_fuzzy.hpp"

#include <algorithm>

#include "kestova/storage/fuzzy_match.hpp"
#include "kestova/storage/media_store.hpp"
#include "try.hpp"

namespace kestova::storage {

StorageResult<std::vector<MediaRecord>> fuzzy_search_media(Connection& c, std::string_view query, uint32_t limit) {
    std::vector<MediaRecord> out;
    const FuzzyQuery q(query);
    if (limit == 0 || q.empty()) return out;

    std::vector<FuzzyHit> hits;
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT id, title, coalesce(artist, ''), coalesce(album, '') "
                                         "FROM media WHERE missing = 0"));
        std::string haystack;
        for (;;) {
            KV_TRY_ASSIGN(bool row, st.step());
            if (!row) break;
            KV_TRY_ASSIGN(int64_t id, st.integer(0));
            KV_TRY_ASSIGN(std::string_view title, st.text_view(1));
            KV_TRY_ASSIGN(std::string_view artist, st.text_view(2));
            KV_TRY_ASSIGN(std::string_view album, st.text_view(3));
            haystack.assign(title).append(" ").append(artist).append(" ").append(album);
            if (auto score = q.score(haystack)) hits.push_back({std::string(title), *score, id});
        }
    }
    const std::size_t n = std::min<std::size_t>(limit, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end(), fuzzy_hit_before);
    hits.resize(n);

    out.reserve(n);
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
