// The kept album and artist groups (see media_query.hpp for what a group is) with what changed in
// them since an earlier answer on the same connection, so that a reader that keeps the groups it
// was given can take in the changes alone.
//
// Every answer carries a token: the kept set it came from and how far that set had moved. Asked
// with the token of an earlier answer of the same set, the changes are the groups added or changed
// since (positions in the rows, in their order) and the names of the groups gone since; with any
// other token (0, another connection's, one from before the set was built again) the answer is
// every group, marked full. A token is never reused within a process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestova/storage/media_query.hpp"

namespace kestova::storage {

struct MediaGroupChanges {
    uint64_t token = 0;
    bool full = true;
    std::vector<std::size_t> changed;   // positions in the rows; every position when full
    std::vector<std::string> removed;   // names as last answered; empty when full
};

// Brings the kept groups of `kind` up to date (as visit_media_groups does), then calls `outside`
// with them: it answers the positions of groups whose answer changed for a reason the groups do
// not see (the artist pictures), which count as changed from then on. Then calls `visit` with the
// rows and the changes since `since`. Both run under the connection's use, the rows valid during
// the call only.
StorageStatus visit_media_group_changes(
    Connection& c, MediaGroupKind kind, uint64_t since,
    const std::function<std::vector<std::size_t>(const std::vector<MediaGroupRow>&)>& outside,
    const std::function<void(const std::vector<MediaGroupRow>&, const MediaGroupChanges&)>& visit);

}  // namespace kestova::storage
