// Online play of the video site: the rules applied to the extractor's answers for its search and
// for the resolution of one video's audio stream. Which search hits are kept, which watch address
// a video id has, which request headers of a stream are passed on, when a stream address expires,
// which subtitle tracks and which HLS manifest are offered.
//
// The site's addresses are settings of the core: build defaults that `set_video_site_hosts`
// replaces (tests point them at loopback servers).
//
// The resolution answer is read like the other extractor answers (extractor_answer.hpp): keys not
// listed are skipped, a listed key given twice refuses the answer. `formats`, `subtitles` and
// `http_headers` are taken as whole values first, so a key repeated inside them keeps its later
// value; a value of the wrong JSON type there refuses the answer.
//
// Pure functions (the hosts behind their own lock); any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include <kestova/json/json.hpp>

#include "kestova/api/records.hpp"
#include "kestova/download/extractor_answer.hpp"
#include "kestova/url/url.hpp"

namespace kestova::download {

struct VideoSiteHosts {
    std::string watch_prefix;   // the watch address up to the id ("https://<web host>/watch?v=")
    std::string main_domain;    // the domain that serves subtitle tracks
    std::string stream_domain;  // the domain that serves HLS manifests
    std::string image_domain;   // the domain that serves preview pictures
    // The search page a search's words are given to as "search_query" ("http://127.0.0.1:<port>/results?");
    // empty: the extractor's own search keyword for the site, which it resolves itself.
    std::string search_prefix = {};
};
VideoSiteHosts video_site_hosts();
void set_video_site_hosts(VideoSiteHosts hosts);

struct RawManifestFormat {
    std::optional<std::string> protocol;
    std::optional<std::string> manifest_url;
    bool operator==(const RawManifestFormat&) const = default;
};

struct RawSubtitleTrack {
    std::optional<std::string> ext;
    std::optional<std::string> url;
    bool operator==(const RawSubtitleTrack&) const = default;
};

struct RawStream {
    std::optional<std::string> id;
    std::optional<std::string> url;
    std::optional<std::string> ext;
    std::optional<double> abr;  // kbit/s
    std::optional<std::string> acodec;
    std::optional<std::string> vcodec;
    std::optional<bool> is_live;
    json::Value has_drm;  // null when absent
    std::optional<std::vector<RawManifestFormat>> formats;
    std::optional<std::string> protocol;
    std::optional<double> duration;  // seconds
    std::optional<std::map<std::string, std::vector<RawSubtitleTrack>>> subtitles;  // by language code
    std::optional<std::string> live_status;
    std::optional<std::map<std::string, std::string>> http_headers;  // by name
};

// The answer, or the reader's description of its first fault.
tl::expected<RawStream, std::string> parse_raw_stream(std::string_view answer);

// Any byte outside ASCII letters, digits, "-" and "_" (false for the empty text).
bool contains_non_id_char(std::string_view text);
// An id of exactly 11 such bytes.
bool is_video_id(std::string_view text);
// The watch prefix followed by the id, for a video id; none otherwise.
std::optional<std::string> watch_url_for_id(std::string_view id);

// The playable hits of a search answer's entries, in order, each id once (the first kept copy).
std::vector<api::OnlineTrack> filter_search_results(std::vector<RawEntry> entries);

// The headers passed on with a stream, in the map's order: User-Agent, Accept, Accept-Language,
// Referer, Origin and Sec-Fetch-Mode (any letter case, kept as written) whose value is at most
// 1024 bytes without control characters (C0, DEL, C1) — so never a CR, LF or NUL.
std::vector<std::pair<std::string, std::string>> kept_stream_headers(
    const std::optional<std::map<std::string, std::string>>& headers);

// The Unix time carried by the address: its first "expire" query pair, else the segment after an
// "expire" path segment; a decimal u64 with an optional "+".
std::optional<uint64_t> stream_url_expiry(const url::Url& address);
// That time, or now plus one hour.
uint64_t expiry_or_default(std::optional<uint64_t> expiry);
// Whole seconds since 1970 of the system clock (0 before 1970).
uint64_t unix_now();

// None for an absent codec or "none"; the text otherwise.
std::optional<std::string> codec_or_none(const std::optional<std::string>& codec);

// (language code, address) of the first https "vtt" track of each language served by the main
// domain or a subdomain of it; "live_chat" is left out.
std::vector<std::pair<std::string, std::string>> vtt_subtitle_tracks(
    const std::optional<std::map<std::string, std::vector<RawSubtitleTrack>>>& subtitles);

// The first https "m3u8…" manifest served by the stream domain or a subdomain of it.
std::optional<std::string> pick_audio_stream(const std::optional<std::vector<RawManifestFormat>>& formats);

// The host is `domain` or ends with "." and `domain`.
bool host_within(const url::Url& address, std::string_view domain);

}  // namespace kestova::download
