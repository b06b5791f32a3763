/*
 * Updates, deletes and searches rows of the browser_history table on the caller's connection, and
 * tidies text for it. The writes answer the number of changed rows, so an unknown id gives 0
 * rather than an error.
 */
#include "kestova/storage/browser_history_store.hpp"

#include "kestova/storage/records.hpp"
#include "kestova/common/text.hpp"
#include "try.hpp"

namespace kestova::storage {

std::string clean_history_text(std::string_view t) {
    return std::string(text::first_scalars(text::drop_controls(text::trim_white(t)), 300));
}

// An empty title keeps the stored one, so a visit whose title is not known yet does not erase it.
StorageResult<int64_t> touch_history_visit(Connection& c, int64_t id, int64_t time, const std::string& title) {
    return c.execute("UPDATE browser_history SET visited_at = ?2, title = CASE WHEN ?3 = '' THEN title ELSE ?3 END "
                     "WHERE id = ?1",
                     id, time, title);
}

StorageResult<int64_t> clear_browser_history(Connection& c) { return c.execute("DELETE FROM browser_history"); }

StorageResult<int64_t> delete_history_visit(Connection& c, int64_t id) {
    return c.execute("DELETE FROM browser_history WHERE id = ?1", id);
}

// The wildcards % and _ and the escape character itself are escaped to match literally: "50%"
// becomes "%50\%%". Blank text becomes "%%", which matches any title or address, so the newest
// visits come back up to the limit.
StorageResult<std::vector<HistoryVisit>> search_browser_history(Connection& c, std::string_view t, uint32_t limit) {
    std::string pattern = "%";
    for (char ch : text::trim_white(t)) {
        if (ch == '\\' || ch == '%' || ch == '_') pattern += '\\';
        pattern += ch;
    }
    pattern += '%';
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT id, url, title, visited_at FROM browser_history "
                                     "WHERE title LIKE ?1 ESCAPE '\\' OR url LIKE ?1 ESCAPE '\\' "
                                     "ORDER BY visited_at DESC, id DESC LIMIT ?2"));
    KV_TRY(st.bind_all(pattern, static_cast<int64_t>(limit)));
    return read_all(st, [](const Statement& r) -> StorageResult<HistoryVisit> {
        HistoryVisit v;
        KV_TRY_ASSIGN(v.id, r.integer(0));
        KV_TRY_ASSIGN(v.url, r.text(1));
        KV_TRY_ASSIGN(v.title, r.text(2));
        KV_TRY_ASSIGN(v.visited_at, r.integer(3));
        return v;
    });
}

}  // namespace kestova::storage
