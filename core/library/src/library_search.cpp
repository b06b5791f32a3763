// The library-wide search (see library_search.hpp).
#include "kestova/library/library_search.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "kestova/library/cinema_catalogue.hpp"
#include "kestova/library/focus_catalogue.hpp"
#include "kestova/library/media_item.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_query.hpp"

namespace kestova::library {

// Answers a text search in two passes: the exact query page comes first, then fuzzy matches fill
// the remaining places when that page found little. Each row becomes one hit through search_hit,
// which consumes the row and files it under cinema, focus or music. A failure of either storage
// call ends the search, and hits already gathered are dropped.
bool search_has_terms(std::string_view query) { return storage::fts_match_expression(query).has_value(); }

api::SearchHit search_hit(storage::MediaRecord row) {
    api::SearchHit hit;
    if (row.kind != storage::MediaKind::Audio) {
        hit.section = api::SearchSection::cinema;
        // Built from a copy, because the row is still needed whole for hit.item at the end.
        hit.cinema = build_cinema_item(clone_media_record(row));
    } else if (auto kind = classify_focus_kind(row.genre, row.path)) {
        hit.section = api::SearchSection::focus;
        hit.focusKind = kind;
        hit.program = focus_program_name(*kind, row.album, row.artist, row.path, row.title);
    } else {
        hit.section = api::SearchSection::music;
    }
    // The row is given away last: the classification and the program name above read its fields.
    hit.item = media_record_to_item(std::move(row));
    return hit;
}

storage::StorageResult<api::SearchResults> library_search(storage::Connection& c, std::string_view query,
                                                          uint32_t limit) {
    api::SearchResults out;
    if (!search_has_terms(query)) return out;
    // A limit of 0 still asks for one hit.
    const uint32_t cap = std::clamp<uint32_t>(limit, 1, kSearchMaxHits);

    storage::MediaPageQuery q;
    q.text = std::string(query);
    q.sort = storage::MediaSort::Title;
    q.limit = cap;
    auto page = storage::query_media_page(c, q);
    if (!page) return storage::storage_fail(std::move(page.error()));
    out.total = page->total;
    out.hits.reserve(page->rows.size());
    std::unordered_set<int64_t> seen;
    for (storage::MediaRecord& row : page->rows) {
        seen.insert(row.id);
        out.hits.push_back(search_hit(std::move(row)));
    }

    // The total counts matches beyond this page too, so a small page of a large result gets no
    // fuzzy rows.
    if (page->total <= kFuzzyFillBelow && out.hits.size() < cap) {
        auto fuzzy = storage::fuzzy_search_media(c, query, cap);
        if (!fuzzy) return storage::storage_fail(std::move(fuzzy.error()));
        for (storage::MediaRecord& row : *fuzzy) {
            if (out.hits.size() >= cap) break;
            // The fuzzy pass can return rows the first pass already gave; insert answers false for
            // a known id.
            if (!seen.insert(row.id).second) continue;
            out.hits.push_back(search_hit(std::move(row)));
            ++out.total;
        }
    }
    return out;
}

}  // namespace kestova::library
