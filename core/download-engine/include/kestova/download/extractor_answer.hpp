// The extractor's single-JSON answer (yt-dlp's dump of one link, playlist or search), read into
// the few fields the core uses; every other key is skipped unread.
//
// Every field is optional. Counts, numbers and flags are read leniently: a value of another JSON
// type reads as absent. Texts, lists and maps must have their JSON type (null reads as absent) or
// the whole answer is refused. Each record is read from an object, or from an array holding its
// fields positionally in the order declared below.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include <kestova/json/json.hpp>

namespace kestova::download {

// Answers longer than this are refused unread.
inline constexpr std::size_t kMaxExtractorAnswerBytes = 32u << 20;

struct RawThumbnail {
    std::optional<std::string> url;
    std::optional<std::uint32_t> width;
    bool operator==(const RawThumbnail&) const = default;
};

struct RawSubtitle {
    std::optional<std::string> ext;
    std::optional<std::string> name;  // display name of the language
    bool operator==(const RawSubtitle&) const = default;
};

struct RawFormat {
    std::optional<std::string> format_id;
    std::optional<std::string> ext;
    std::optional<std::string> vcodec;
    std::optional<std::string> acodec;
    std::optional<std::uint32_t> height;
    std::optional<double> fps;
    std::optional<double> abr;  // kbit/s
    std::optional<double> tbr;  // kbit/s
    std::optional<std::uint64_t> filesize;
    std::optional<std::uint64_t> filesize_approx;
    std::optional<std::string> protocol;
    json::Value has_drm;  // as the answer gives it; null when absent (see format_has_drm)
    bool operator==(const RawFormat&) const;
};

struct RawEntry {
    std::optional<std::string> type;  // "_type"; "playlist" for a nested playlist
    std::optional<std::string> id;
    std::optional<std::string> channel;
    std::optional<std::string> uploader;
    std::optional<std::string> live_status;
    std::optional<std::string> url;
    std::optional<std::string> webpage_url;
    std::optional<std::string> title;  // or the site's placeholder for an unavailable item
    std::optional<double> duration;    // seconds
    std::optional<std::string> ie_key;
    std::optional<std::string> thumbnail;
    std::optional<std::vector<RawThumbnail>> thumbnails;
};

// The subtitle files by language code, codes in ascending byte order.
using RawSubtitles = std::map<std::string, std::vector<RawSubtitle>>;

struct RawInfo {
    std::optional<std::string> type;  // "_type"; "playlist" for a playlist
    std::optional<std::string> title;
    std::optional<std::string> uploader;
    std::optional<std::string> channel;
    std::optional<double> duration;  // seconds
    std::optional<std::string> upload_date;
    std::optional<std::string> release_date;
    std::optional<std::string> thumbnail;
    std::optional<std::string> license;
    std::optional<std::string> webpage_url;
    std::optional<std::string> extractor_key;
    std::optional<bool> is_live;
    std::optional<std::string> live_status;
    std::optional<std::vector<RawFormat>> formats;
    // The single format of an answer without a format list.
    std::optional<std::string> format_id;
    std::optional<std::string> ext;
    std::optional<std::string> vcodec;
    std::optional<std::string> acodec;
    std::optional<std::uint32_t> height;
    std::optional<std::uint64_t> filesize;
    std::optional<std::uint64_t> filesize_approx;
    std::optional<std::vector<RawEntry>> entries;  // of a playlist or a search
    std::optional<RawSubtitles> subtitles;
    std::optional<std::uint64_t> playlist_count;
};

// The answer taken whole. Fails with "extractor output too large" above
// kMaxExtractorAnswerBytes, else with "unreadable extractor output: " and the first fault
// (its kind, the key or record concerned, its line and column).
tl::expected<RawInfo, std::string> parse_extractor_info(std::string_view answer);

// The answer's formats in its order; without any, the one format of the top-level fields when it
// names a format_id; else none.
std::vector<RawFormat> collect_formats(const RawInfo& info);

// true for has_drm true or any text but "false"; false for false, absent or any other value.
bool format_has_drm(const RawFormat& format);

}  // namespace kestova::download
