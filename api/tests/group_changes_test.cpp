/*
 * Runs one kept list of groups through merge_group_changes with different sets of changes and
 * compares each result as text. The groups helper builds both the kept list and the change lists
 * from name and play pairs, and listed flattens the merged list. A wrong position, spelling or
 * play count therefore shows up in a single string comparison.
 */
#include "kestova/api/group_changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestova::api {
namespace {

std::vector<LibraryGroup> groups(std::vector<std::pair<std::string, uint64_t>> named) {
    std::vector<LibraryGroup> out;
    for (auto& [name, plays] : named) {
        LibraryGroup g;
        g.name = name;
        g.plays = plays;
        out.push_back(std::move(g));
    }
    return out;
}

// A space follows the last group too, so non-empty expected strings must end in one.
std::string listed(const std::vector<LibraryGroup>& list) {
    std::string out;
    for (const auto& g : list) out += g.name + "=" + std::to_string(g.plays) + " ";
    return out;
}

// The kept list, in the core's order (ASCII letters folded to lower case, then bytes: "_" sorts
// before every letter, "é" after them).
TEST(MergeGroupChanges, ChangedAddedAndRemovedGroupsTakeTheirPlaces) {
    const auto kept = groups({{"_x", 1}, {"Abba", 1}, {"beta", 1}, {"Delta", 1}, {"zed", 1}, {"émile", 1}});
    std::vector<std::pair<std::string, uint64_t>> many;
    // Ten names, Cc to Cl, outnumber the six kept groups and all belong between beta and Delta.
    for (char c = 'c'; c <= 'l'; ++c) many.push_back({std::string("C") + c, 2});
    // Names match with ASCII case folded: BETA replaces beta and brings its own spelling, while
    // ZED removes zed.
    struct Case {
        const char* name;
        LibraryGroupChanges changes;
        std::string expected;
    } cases[] = {
        {"nothing", {}, "_x=1 Abba=1 beta=1 Delta=1 zed=1 émile=1 "},
        {"changed in place, one spelt anew", {7, false, groups({{"BETA", 2}, {"émile", 3}}), {}},
         "_x=1 Abba=1 BETA=2 Delta=1 zed=1 émile=3 "},
        {"a few added, first and last", {7, false, groups({{"aa", 2}, {"Charlie", 2}, {"ü", 2}}), {}},
         "_x=1 aa=2 Abba=1 beta=1 Charlie=2 Delta=1 zed=1 émile=1 ü=2 "},
        {"many added", {7, false, groups(many), {}},
         "_x=1 Abba=1 beta=1 Cc=2 Cd=2 Ce=2 Cf=2 Cg=2 Ch=2 Ci=2 Cj=2 Ck=2 Cl=2 Delta=1 zed=1 émile=1 "},
        {"removed by another spelling, one added", {7, false, groups({{"Echo", 2}}), {"ZED", "abba"}},
         "_x=1 beta=1 Delta=1 Echo=2 émile=1 "},
        {"removed, one changed", {7, false, groups({{"Delta", 5}}), {"_x"}}, "Abba=1 beta=1 Delta=5 zed=1 émile=1 "},
        {"a full list", {7, true, groups({{"Only", 1}}), {}}, "Only=1 "},
    };
    for (auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto list = kept;
        merge_group_changes(list, tc.changes);
        EXPECT_EQ(listed(list), tc.expected);
    }
}

}  // namespace
}  // namespace kestova::api
