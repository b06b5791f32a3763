// The embedded browser's visits (table browser_history).
//
// Runs on the connection the caller holds. Deleting or touching an id that no row has changes
// nothing and succeeds (0 rows); database failures are Sqlite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

struct HistoryVisit {
    int64_t id{};
    std::string url, title;
    int64_t visited_at{};  // ms since 1970
};

// Trimmed, control characters dropped, at most 300 characters.
std::string clean_history_text(std::string_view text);
// An empty title keeps the stored one. Answers the changed rows.
StorageResult<int64_t> touch_history_visit(Connection& c, int64_t id, int64_t time, const std::string& title);
StorageResult<int64_t> clear_browser_history(Connection& c);
StorageResult<int64_t> delete_history_visit(Connection& c, int64_t id);
// Literal substring of the title or address (ASCII case ignored), newest first; a blank text
// answers the newest visits.
StorageResult<std::vector<HistoryVisit>> search_browser_history(Connection& c, std::string_view text, uint32_t limit);

}  // namespace kestova::storage
