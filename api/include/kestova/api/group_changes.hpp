// Keeping a list of album or artist groups current from libraryGroupChanges answers.
//
// The core lists groups in the order of their names without regard to ASCII case (SQLite's NOCASE:
// ASCII letters folded, then bytes compared); no two groups share a name in that order. An answer
// holds the groups added or changed since the token it was asked with, in that order, and the
// names of those gone; a changed group may be spelt differently than before (the smallest spelling
// of its tracks is its name), so a group is matched by its folded name, not its spelling.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"

namespace kestova::api {

// The order of the core's group list: a before b.
inline bool group_name_before(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// `kept` (the full list as of the answer whose token was sent) becomes the full list as of
// `changes`: the whole list when `changes.full`, else the kept groups without those removed or
// changed, with the changed ones in their places. The kept list must be in the core's order.
inline void merge_group_changes(std::vector<LibraryGroup>& kept, LibraryGroupChanges changes) {
    if (changes.full) {
        kept = std::move(changes.groups);
        return;
    }
    const auto before = [](const LibraryGroup& g, std::string_view name) { return group_name_before(g.name, name); };
    const auto same = [](std::string_view a, std::string_view b) {
        return !group_name_before(a, b) && !group_name_before(b, a);
    };
    // Changed groups replace theirs in place; the new ones are put in after.
    std::vector<LibraryGroup> added;
    for (auto& group : changes.groups) {
        const auto at = std::lower_bound(kept.begin(), kept.end(), group.name, before);
        if (at != kept.end() && same(at->name, group.name)) {
            *at = std::move(group);
        } else {
            added.push_back(std::move(group));
        }
    }
    if (added.empty() && changes.removed.empty()) return;
    // A few are put in one by one; more (or removals) in one pass over the list.
    constexpr std::size_t kFewAdded = 8;
    if (changes.removed.empty() && added.size() <= kFewAdded) {
        for (auto& group : added) {
            const auto at = std::lower_bound(kept.begin(), kept.end(), group.name, before);
            kept.insert(at, std::move(group));
        }
        return;
    }
    std::vector<std::string> gone = std::move(changes.removed);
    std::sort(gone.begin(), gone.end(), [](const std::string& a, const std::string& b) { return group_name_before(a, b); });
    std::vector<LibraryGroup> out;
    out.reserve(kept.size() + added.size());
    auto next = added.begin();
    auto removed = gone.begin();
    for (auto& group : kept) {
        while (next != added.end() && group_name_before(next->name, group.name)) out.push_back(std::move(*next++));
        while (removed != gone.end() && group_name_before(*removed, group.name)) ++removed;
        if (removed == gone.end() || !same(*removed, group.name)) out.push_back(std::move(group));
    }
    while (next != added.end()) out.push_back(std::move(*next++));
    kept = std::move(out);
}

}  // namespace kestova::api
