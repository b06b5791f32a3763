/*
 * Turns the raw listing of a playlist into numbered entries, each with a link when it can be
 * downloaded by itself. The listing is cut at kMaxPlaylistEntries, and an entry without a usable
 * link stays in the list, so positions match the source. Thumbnail choice is shared with the
 * search results.
 */
#include "kestova/download/playlist_entries.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <kestova/common/text.hpp>
#include <kestova/links/link_checks.hpp>

namespace kestova::download {
namespace {

constexpr std::uint32_t kMaxListedThumbnailWidth = 480;

// Compares after trimming and lower-casing, so " [Private Video] " matches; a missing title is not
// a placeholder.
bool is_placeholder(const std::optional<std::string>& title) {
    static constexpr std::array<std::string_view, 4> kPlaceholders{"[private video]", "[deleted video]",
                                                                   "[unavailable video]", "[private]"};
    if (!title) return false;
    const std::string folded = text::unicode_lower(text::trim_white(*title));
    return std::find(kPlaceholders.begin(), kPlaceholders.end(), folded) != kPlaceholders.end();
}

// Nested playlists, channel tabs and placeholders are never downloaded one by one.
bool stands_alone(const RawEntry& entry) {
    if (entry.type == "playlist") return false;
    if (entry.ie_key && (entry.ie_key->ends_with("Tab") || entry.ie_key->ends_with("Playlist"))) return false;
    return !is_placeholder(entry.title);
}

std::optional<std::string> entry_link(const RawEntry& entry) {
    if (!stands_alone(entry)) return std::nullopt;
    // A refused `url` is not final: `webpage_url` is tried next, and the first link that validates
    // wins.
    for (const auto* candidate : {&entry.url, &entry.webpage_url}) {
        if (!*candidate) continue;
        if (auto link = links::validate_download_link(**candidate)) return link->href();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> pick_entry_thumbnail(const RawEntry& entry) {
    const RawThumbnail* widest = nullptr;
    const RawThumbnail* last = nullptr;
    if (entry.thumbnails) {
        for (const RawThumbnail& t : *entry.thumbnails) {
            if (!t.url) continue;
            last = &t;
            const std::uint32_t width = t.width.value_or(0);
            // An unknown width counts as 0, and of equal widths the later one wins. Widths 120,
            // 480 and 1280 give 480; a lone 1280 is left to `last`.
            if (width <= kMaxListedThumbnailWidth && (!widest || width >= widest->width.value_or(0))) widest = &t;
        }
    }
    if (widest) return widest->url;
    if (last) return last->url;
    return entry.thumbnail;
}

PlaylistEntries parse_playlist_entries(const RawInfo& info) {
    PlaylistEntries result;
    result.playlist_count = info.playlist_count;
    const std::size_t n = info.entries ? info.entries->size() : 0;
    // The announced count alone can set this, even if few entries arrived.
    result.truncated = n > kMaxPlaylistEntries || (info.playlist_count && *info.playlist_count > kMaxPlaylistEntries);
    const std::size_t kept = std::min(n, kMaxPlaylistEntries);
    result.entries.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const RawEntry& raw = (*info.entries)[i];
        PlaylistEntry entry;
        entry.position = static_cast<std::uint32_t>(i + 1);
        entry.link = entry_link(raw);
        entry.title = raw.title;
        // Zero, negative, NaN and infinite durations are left unset.
        if (raw.duration && *raw.duration > 0 && std::isfinite(*raw.duration)) entry.duration = raw.duration;
        entry.thumbnail = pick_entry_thumbnail(raw);
        result.entries.push_back(std::move(entry));
    }
    return result;
}

}  // namespace kestova::download
