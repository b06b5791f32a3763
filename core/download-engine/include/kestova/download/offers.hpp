// The download choices shown for an analysed link (build_offers) and the fixed choices that need
// no analysis (format_selectors), with the format tests and display names they are made of.
// Every choice carries the format request the extractor gets when the user picks it; the lists
// keep the order in which they are built.
//
// Pure functions; any thread; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>

#include "kestova/download/extractor_answer.hpp"
#include "kestova/download/format_request.hpp"

namespace kestova::download {

struct Offer {
    std::optional<std::uint64_t> size;  // estimated bytes of the result
    FormatSpec spec;
    std::string label;   // first line: "1080p", "MP3 · 320 kbps"
    std::string detail;  // second line: "MP4 · H.264 · 30 fps"
    std::string ext;     // of the resulting file
    std::optional<std::string> badge;  // "Best quality" or "Recommended"
    bool operator==(const Offer&) const = default;
};

struct OfferSet {
    std::vector<Offer> video;
    std::vector<Offer> audio;
    std::vector<Offer> subtitles;
};

// Video (at most 8, highest first), audio and subtitle choices of an answer. Protected formats,
// formats without an id and formats whose id could not be started are left out.
OfferSet build_offers(const RawInfo& info, bool ffmpeg_available);

// The preset choices (1080p to 360p, MP3 and M4A); no subtitles, no sizes.
OfferSet format_selectors(bool ffmpeg_available);

// At most 40 subtitle choices, by language code in byte order; "live_chat" is never one.
std::vector<Offer> subtitle_offers(const RawInfo& info, bool ffmpeg_available);

// The bridge record of a choice: its id is the format request's JSON text.
api::FormatOffer to_format_offer(const Offer& offer);

// "H.264", "VP9", "AV1", "HEVC", "VP8", "AAC", "Opus", "Vorbis", "MP3", "FLAC" or "Other codec".
std::string_view codec_display_name(std::string_view codec);
// "WebM" for webm, else the extension in ASCII capitals.
std::string container_label(std::string_view ext);

// The codec when present, not empty and not "none".
std::optional<std::string_view> known_codec(const std::optional<std::string>& codec);
bool is_video_format(const RawFormat& f);
bool carries_audio(const RawFormat& f);
bool is_audio_only(const RawFormat& f);
bool is_h264_mp4(const RawFormat& f);
bool is_m4a_format(const RawFormat& f);
bool is_webm_format(const RawFormat& f);

}  // namespace kestova::download
