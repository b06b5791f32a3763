// The entries of a playlist answer that the user can be shown and offered: at most 200, each at
// its position, with the checked link to download it by. Entries that cannot be downloaded on
// their own (nested playlists, channel tabs, placeholders of private or deleted items) keep their
// place without a link.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/download/extractor_answer.hpp"

namespace kestova::download {

inline constexpr std::size_t kMaxPlaylistEntries = 200;

struct PlaylistEntry {
    std::uint32_t position = 0;        // in the answer, from 1
    std::optional<std::string> link;   // normalized by the download-link check
    std::optional<std::string> title;  // as the answer gives it
    std::optional<double> duration;    // seconds, positive and finite
    std::optional<std::string> thumbnail;
    bool operator==(const PlaylistEntry&) const = default;
};

struct PlaylistEntries {
    std::vector<PlaylistEntry> entries;
    std::optional<std::uint64_t> playlist_count;  // as the answer gives it
    bool truncated = false;  // more than 200 entries, or a playlist_count above 200
};

PlaylistEntries parse_playlist_entries(const RawInfo& info);

// The widest picture at most 480 pixels wide (no width counts as 0; the later on a tie), else the
// last picture with a link, else the entry's thumbnail.
std::optional<std::string> pick_entry_thumbnail(const RawEntry& entry);

}  // namespace kestova::download
