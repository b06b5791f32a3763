/*
 * Turns an extractor's JSON answer into RawInfo records and answers simple questions about them.
 * The RecordFields specializations at the top bind JSON keys to struct members;
 * parse_extractor_info hands the text to json::read_record, which works from these tables, and
 * turns a failure into a message. The parsed RawInfo then goes to collect_formats, which gives one
 * list of formats whether the answer had a list or described a single format at its top level.
 * format_has_drm interprets the loosely typed DRM flag of one such format.
 */
#include "kestova/download/extractor_answer.hpp"

#include <array>

#include <kestova/json/records.hpp>

namespace kestova::json {

using download::RawEntry;
using download::RawFormat;
using download::RawInfo;
using download::RawSubtitle;
using download::RawThumbnail;

template <>
struct RecordFields<RawThumbnail> {
    static constexpr std::string_view name = "RawThumbnail";
    // The array deduces its element type and its length from the initializers, so the field<>()
    // calls in one table must all yield the same type. This specialization and those below have to
    // stay ahead of the read_record<RawInfo> call, which would otherwise instantiate without them.
    static constexpr std::array fields{field<&RawThumbnail::url>("url"), field<&RawThumbnail::width>("width")};
};

template <>
struct RecordFields<RawSubtitle> {
    static constexpr std::string_view name = "RawSubtitle";
    static constexpr std::array fields{field<&RawSubtitle::ext>("ext"), field<&RawSubtitle::name>("name")};
};

template <>
struct RecordFields<RawFormat> {
    static constexpr std::string_view name = "RawFormat";
    static constexpr std::array fields{
        field<&RawFormat::format_id>("format_id"),
        field<&RawFormat::ext>("ext"),
        field<&RawFormat::vcodec>("vcodec"),
        field<&RawFormat::acodec>("acodec"),
        field<&RawFormat::height>("height"),
        field<&RawFormat::fps>("fps"),
        field<&RawFormat::abr>("abr"),
        field<&RawFormat::tbr>("tbr"),
        field<&RawFormat::filesize>("filesize"),
        field<&RawFormat::filesize_approx>("filesize_approx"),
        field<&RawFormat::protocol>("protocol"),
        field<&RawFormat::has_drm>("has_drm"),
    };
};

template <>
struct RecordFields<RawEntry> {
    static constexpr std::string_view name = "RawEntry";
    static constexpr std::array fields{
        field<&RawEntry::type>("_type"),
        field<&RawEntry::id>("id"),
        field<&RawEntry::channel>("channel"),
        field<&RawEntry::uploader>("uploader"),
        field<&RawEntry::live_status>("live_status"),
        field<&RawEntry::url>("url"),
        field<&RawEntry::webpage_url>("webpage_url"),
        field<&RawEntry::title>("title"),
        field<&RawEntry::duration>("duration"),
        field<&RawEntry::ie_key>("ie_key"),
        field<&RawEntry::thumbnail>("thumbnail"),
        field<&RawEntry::thumbnails>("thumbnails"),
    };
};

template <>
struct RecordFields<RawInfo> {
    static constexpr std::string_view name = "RawInfo";
    static constexpr std::array fields{
        field<&RawInfo::type>("_type"),
        field<&RawInfo::title>("title"),
        field<&RawInfo::uploader>("uploader"),
        field<&RawInfo::channel>("channel"),
        field<&RawInfo::duration>("duration"),
        field<&RawInfo::upload_date>("upload_date"),
        field<&RawInfo::release_date>("release_date"),
        field<&RawInfo::thumbnail>("thumbnail"),
        field<&RawInfo::license>("license"),
        field<&RawInfo::webpage_url>("webpage_url"),
        field<&RawInfo::extractor_key>("extractor_key"),
        field<&RawInfo::is_live>("is_live"),
        field<&RawInfo::live_status>("live_status"),
        field<&RawInfo::formats>("formats"),
        field<&RawInfo::format_id>("format_id"),
        field<&RawInfo::ext>("ext"),
        field<&RawInfo::vcodec>("vcodec"),
        field<&RawInfo::acodec>("acodec"),
        field<&RawInfo::height>("height"),
        field<&RawInfo::filesize>("filesize"),
        field<&RawInfo::filesize_approx>("filesize_approx"),
        field<&RawInfo::entries>("entries"),
        field<&RawInfo::subtitles>("subtitles"),
        field<&RawInfo::playlist_count>("playlist_count"),
    };
};

}  // namespace kestova::json

namespace kestova::download {

// has_drm holds a JSON value of varying type, so it is compared through its serialized text. The
// flag true and the string "true" therefore count as different, although format_has_drm answers
// true for both.
bool RawFormat::operator==(const RawFormat& o) const {
    return format_id == o.format_id && ext == o.ext && vcodec == o.vcodec && acodec == o.acodec &&
           height == o.height && fps == o.fps && abr == o.abr && tbr == o.tbr && filesize == o.filesize &&
           filesize_approx == o.filesize_approx && protocol == o.protocol && has_drm.dump() == o.has_drm.dump();
}

tl::expected<RawInfo, std::string> parse_extractor_info(std::string_view answer) {
    auto info = json::read_record<RawInfo>(answer, {.max_bytes = kMaxExtractorAnswerBytes});
    // An oversized answer gets a fixed message; every other parse failure carries the parser's own
    // description after the prefix.
    if (info) return std::move(*info);
    if (info.error().kind == json::ParseError::Kind::too_large) return tl::unexpected(std::string("extractor output too large"));
    return tl::unexpected("unreadable extractor output: " + std::string(info.error().description()));
}

// An empty `formats` list is treated like an absent one. The format is then built from the
// top-level keys: an answer with format_id "22" and height 720 but no list yields one format with
// these two values. Without a top-level format_id the result is empty, even when other format keys
// are set. The fields not copied here (fps, abr, tbr, protocol, has_drm) have no top-level key in
// RawInfo's table and keep their defaults.
std::vector<RawFormat> collect_formats(const RawInfo& info) {
    if (info.formats && !info.formats->empty()) return *info.formats;
    if (!info.format_id) return {};
    RawFormat only;
    only.format_id = info.format_id;
    only.ext = info.ext;
    only.vcodec = info.vcodec;
    only.acodec = info.acodec;
    only.height = info.height;
    only.filesize = info.filesize;
    only.filesize_approx = info.filesize_approx;
    return {std::move(only)};
}

// A boolean is taken as it is. For a string, everything except exactly "false" counts as
// protected, so "maybe" gives true. A value of another type, such as a number or null, gives
// false.
bool format_has_drm(const RawFormat& format) {
    if (const bool* flag = format.has_drm.get_if<bool>()) return *flag;
    if (const std::string* text = format.has_drm.get_if<std::string>()) return *text != "false";
    return false;
}

}  // namespace kestova::download
