// Which of the sources a browser tab plays are media: the page scan's video and audio sources and
// the tab's network responses feed one candidate list per tab, free of duplicates and bounded.
//
// The browser code owns each tab's list and calls these functions on the browser's thread (the
// response handler holds the browser state's lock). The functions keep no state of their own;
// `note_media_*` answer whether the list changed, which the caller turns into a browser event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/url/url.hpp"

namespace kestova::links {

enum class MediaKind : uint8_t { Video = 0, Audio = 1, Hls = 2, Dash = 3, Unknown = 255 };

struct MediaCandidate {
    std::optional<uint64_t> size;  // content length, when a response told it
    std::string url;               // as parsed, without its fragment
    std::string host;              // empty when the address has none
    std::string name;              // last path segment as written, at most 200 characters
    bool from_page = false;        // reported by the page scan rather than a network response
    MediaKind kind = MediaKind::Unknown;
    // Host followed by path: two addresses that differ only in scheme, port or query are one
    // candidate.
    std::string identity;

    bool operator==(const MediaCandidate&) const = default;
};

// One tab's candidates in the order found (the first stays first), never more than
// kMaxMediaCandidates.
struct MediaCandidates {
    std::vector<MediaCandidate> items;
    bool saw_blob = false;  // the page scan reported a "blob:" source
};

inline constexpr std::size_t kMaxMediaCandidates = 50;
inline constexpr std::size_t kMaxMediaUrlBytes = 4096;
// Plain video and audio responses below this size are taken for previews and probes.
inline constexpr uint64_t kMinMediaResponseBytes = 262'144;

// An absolute http(s) address with a host, at most kMaxMediaUrlBytes long, without its fragment;
// absent otherwise.
std::optional<url::Url> parse_media_url(std::string_view text);

// The kind of media a response with `content_type` (empty when absent) for `address` carries;
// Unknown for what is not media, stream segments included.
MediaKind classify_media(std::string_view content_type, const url::Url& address);

// A source from the page scan; `element_kind` is the tag it came from ("video", "audio").
// A "blob:" source is never listed, it only sets saw_blob.
bool note_media_request(MediaCandidates& list, std::string_view element_kind, std::string_view address);

// A response the tab received; `destination` is the request's "Sec-Fetch-Dest" header.
bool note_media_response(MediaCandidates& list, std::string_view address, std::string_view content_type,
                         uint16_t status, std::optional<uint64_t> content_length,
                         std::optional<std::string_view> destination);

// What a request seen before its response tells of what it loads: the resource type that the
// browser gives it (a media element's own fetch, a script's XHR or fetch, a page or a frame).
enum class RequestResource : uint8_t { Media, Script, Document, Frame, Other };

// "media", "xhr", "document", "iframe"; Other for every other word.
RequestResource request_resource_of(std::string_view word);

// A request the tab made, seen before any response (so without a content type or a size): the
// address alone tells the kind. Playlists count whatever loads them; a video or audio file counts
// when a media element, a script, a page or a frame asks for it, without a size.
bool note_media_fetch(MediaCandidates& list, std::string_view address, RequestResource resource);

// Called when the tab navigates to a new page.
void clear_media_candidates(MediaCandidates& list);

}  // namespace kestova::links
