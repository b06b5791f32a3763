#include "kestova/links/media_requests.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kestova/common/text.hpp"

namespace kestova::links {

namespace {

constexpr std::size_t kMaxNameScalars = 200;


template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& values) {
    return std::find(values.begin(), values.end(), text) != values.end();
}

template <std::size_t N>
bool ends_with_any(std::string_view text, const std::array<std::string_view, N>& endings) {
    return std::any_of(endings.begin(), endings.end(), [text](std::string_view e) { return text.ends_with(e); });
}

// Adds the candidate unless its identity is listed already (then only a size the listed one
// lacks is taken over) or the list is full. The walk allocates nothing, and the full check comes
// before anything is built.
bool add_candidate(MediaCandidates& list, const url::Url& address, MediaKind kind, std::optional<uint64_t> size,
                   bool from_page) {
    const auto same = [&address](const MediaCandidate& c) {
        const std::string_view id = c.identity;
        return id.size() == address.host.size() + address.path.size() && id.starts_with(address.host) &&
               id.ends_with(address.path);
    };
    for (auto& existing : list.items) {
        if (!same(existing)) continue;
        if (size && !existing.size) {
            existing.size = size;
            return true;
        }
        return false;
    }
    if (list.items.size() >= kMaxMediaCandidates) return false;

    const std::string_view path = address.path;
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    list.items.push_back(MediaCandidate{
        .size = size,
        .url = address.href(),
        .host = address.host,
        .name = std::string(text::first_scalars(last, kMaxNameScalars)),
        .from_page = from_page,
        .kind = kind,
        .identity = address.host + address.path,
    });
    return true;
}

std::optional<std::pair<url::Url, MediaKind>> media_file(MediaCandidates& list, std::string_view address,
                                                         std::string_view content_type, bool& listed);

}  // namespace

std::optional<url::Url> parse_media_url(std::string_view text) {
    if (text.size() > kMaxMediaUrlBytes) return std::nullopt;
    auto parsed = url::parse(text);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || parsed->host_kind == url::HostKind::None ||
        parsed->host.empty())
        return std::nullopt;
    parsed->fragment.reset();
    return parsed;
}

MediaKind classify_media(std::string_view content_type, const url::Url& address) {
    static constexpr std::array<std::string_view, 2> kSegmentTypes{"video/mp2t", "video/iso.segment"};
    static constexpr std::array<std::string_view, 2> kSegmentEndings{".ts", ".m4s"};
    static constexpr std::array<std::string_view, 4> kHlsTypes{"audio/mpegurl", "audio/x-mpegurl",
                                                               "application/x-mpegurl", "application/vnd.apple.mpegurl"};
    static constexpr std::array<std::string_view, 3> kUntyped{"", "binary/octet-stream", "application/octet-stream"};
    static constexpr std::array<std::string_view, 5> kVideoEndings{".mp4", ".webm", ".mkv", ".mov", ".m4v"};
    static constexpr std::array<std::string_view, 6> kAudioEndings{".mp3", ".m4a", ".ogg", ".oga", ".opus", ".flac"};

    const std::string type = text::ascii_lower(text::trim_white(content_type.substr(0, content_type.find(';'))));
    const std::string path = text::ascii_lower(address.path);

    if (is_one_of(type, kSegmentTypes) || ends_with_any(path, kSegmentEndings)) return MediaKind::Unknown;
    if (is_one_of(type, kHlsTypes) || path.ends_with(".m3u8")) return MediaKind::Hls;
    if (type == "application/dash+xml" || path.ends_with(".mpd")) return MediaKind::Dash;
    if (type.starts_with("video/")) return MediaKind::Video;
    if (type.starts_with("audio/")) return MediaKind::Audio;
    if (is_one_of(type, kUntyped)) {
        if (ends_with_any(path, kVideoEndings)) return MediaKind::Video;
        if (ends_with_any(path, kAudioEndings)) return MediaKind::Audio;
    }
    return MediaKind::Unknown;
}

namespace {

// The address and kind of a network source that is a plain video or audio file, for the caller's
// rule; nothing otherwise. A playlist is listed at once, whatever loads it (`listed` tells whether
// the list changed).
std::optional<std::pair<url::Url, MediaKind>> media_file(MediaCandidates& list, std::string_view address,
                                                         std::string_view content_type, bool& listed) {
    auto parsed = parse_media_url(address);
    if (!parsed) return std::nullopt;
    const auto kind = classify_media(content_type, *parsed);
    switch (kind) {
    case MediaKind::Unknown: return std::nullopt;
    case MediaKind::Hls:
    case MediaKind::Dash: listed = add_candidate(list, *parsed, kind, std::nullopt, false); return std::nullopt;
    case MediaKind::Video:
    case MediaKind::Audio: break;
    }
    return std::pair{std::move(*parsed), kind};
}

}  // namespace

bool note_media_request(MediaCandidates& list, std::string_view element_kind, std::string_view address) {
    if (address.starts_with("blob:")) {
        const bool changed = !list.saw_blob;
        list.saw_blob = true;
        return changed;
    }
    const auto parsed = parse_media_url(address);
    if (!parsed) return false;
    auto kind = classify_media({}, *parsed);
    if (kind == MediaKind::Unknown) kind = text::ascii_lower(element_kind) == "audio" ? MediaKind::Audio : MediaKind::Video;
    return add_candidate(list, *parsed, kind, std::nullopt, true);
}

bool note_media_response(MediaCandidates& list, std::string_view address, std::string_view content_type,
                         uint16_t status, std::optional<uint64_t> content_length,
                         std::optional<std::string_view> destination) {
    if (status < 200 || status > 299) return false;
    bool listed = false;
    const auto file = media_file(list, address, content_type, listed);
    if (!file) return listed;
    const auto& [parsed, kind] = *file;
    const bool large = content_length && *content_length >= kMinMediaResponseBytes;
    bool take = false;
    if (!destination || *destination == "video" || *destination == "audio")
        take = large;
    else if (*destination == "iframe" || *destination == "document")
        take = true;
    return take && add_candidate(list, parsed, kind, content_length, false);
}

RequestResource request_resource_of(std::string_view word) {
    if (word == "media") return RequestResource::Media;
    if (word == "xhr") return RequestResource::Script;
    if (word == "document") return RequestResource::Document;
    if (word == "iframe") return RequestResource::Frame;
    return RequestResource::Other;
}

bool note_media_fetch(MediaCandidates& list, std::string_view address, RequestResource resource) {
    bool listed = false;
    const auto file = media_file(list, address, {}, listed);
    if (!file) return listed;
    // No size is known before the response: the size rule of responses cannot hold, and the
    // address naming a media file is what there is to go by.
    return resource != RequestResource::Other && add_candidate(list, file->first, file->second, std::nullopt, false);
}

void clear_media_candidates(MediaCandidates& list) {
    list.items.clear();
    list.saw_blob = false;
}

}  // namespace kestova::links
