// Film and series naming: what the names of files and folders, and the files found beside a
// video, say about it. Title cleaning, a trailing year, the episode marker of a release name
// (S01E02 or 1x02) with the series name and episode title around it, the folder that stands for a
// series, artwork images, elements of an NFO file and the subtitle files of a video.
//
// Pure functions over texts and folders, any thread; none touches the database and none fails:
// a folder or file that cannot be read counts as absent. Texts read from NFO files are only ever
// returned as display texts; no path is built from them. Paths are built only from the caller's
// folder and fixed or caller-given base names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kestova/common/text.hpp>

namespace kestova::library {

// The words that end an episode title (compared with the lower-cased word).
inline constexpr std::string_view kReleaseTags[] = {
    "2160p", "1080p", "1080i", "720p", "576p", "480p", "4k", "uhd", "x264", "x265", "h264", "h265",
    "hevc", "avc", "xvid", "divx", "web", "webrip", "web-dl", "webdl", "hdtv", "hdrip", "bluray",
    "blu-ray", "bdrip", "brrip", "dvdrip", "remux", "multi", "vostfr", "vf", "vff", "french",
    "truefrench", "english", "proper", "repack", "10bit", "hdr", "dts", "ac3", "aac", "ddp5", "dd5",
    "amzn", "nf", "dsnp", "hmax"};
// Image extensions, in the order they are tried.
inline constexpr std::string_view kArtworkExtensions[] = {"jpg", "jpeg", "png", "webp"};
inline constexpr std::string_view kSubtitleExtensions[] = {"srt", "ass", "ssa", "vtt"};
// How much of an NFO file is read.
inline constexpr std::size_t kNfoReadLimit = 262144;

// What a release name says: "Show.Name.2008.S01E02.The.Pilot.1080p" gives series "Show Name",
// year 2008, season 1, episode 2, episode title "The Pilot".
struct EpisodeMarker {
    std::optional<std::string> series;
    std::optional<int32_t> year;
    uint32_t season = 0;
    uint32_t episode = 0;
    std::optional<std::string> episode_title;
    bool operator==(const EpisodeMarker&) const = default;
};

// One subtitle file beside a video.
struct SubtitleFile {
    std::filesystem::path path;
    std::string format;                   // the lower-cased extension
    std::optional<std::string> language;  // the lower-cased suffix after the video's stem
};

// "." and "_" become spaces, white space collapses to single spaces, and white space, "-", ":",
// "·" and "–" go from both ends. May be empty.
std::string clean_title(std::string_view text);

// A trailing year of 1900 to 2100, bare or in () or []: "Heat (1995)" gives ("Heat", 1995).
// A single word, or a last word that is no such year, comes back unchanged without a year.
std::pair<std::string, std::optional<int32_t>> split_title_year(std::string_view text);

// The first episode marker that starts a word: "S" + 1–2 digits + "E" + 1–3 digits not followed by
// a digit, or 1–2 digits + "x" + 2–3 digits not followed by a letter or digit (either case).
std::optional<EpisodeMarker> parse_episode_marker(std::string_view text);

// The folder that stands for the video's series: its folder, or that folder's parent when the
// folder is a season folder ("Season 2", "saison 2", "S02"). None for a file without a named folder.
std::optional<std::filesystem::path> series_folder(const std::filesystem::path& video);

// The first regular file folder/(name + "." + extension), base names first, then extensions.
std::optional<std::filesystem::path> find_artwork(const std::filesystem::path& folder,
                                                  std::span<const std::string> base_names);
// find_artwork with "poster", "folder", "cover".
std::optional<std::filesystem::path> find_folder_art(const std::filesystem::path& folder);

// The text of the first <name>…</name> element (exact, case-sensitive, no attributes), trimmed,
// unwrapped from a CDATA section, with the five XML entities replaced (&amp; last). A plain text
// search, not an XML parser. None when absent or empty.
std::optional<std::string> nfo_text(std::string_view document, std::string_view name);

// The first kNfoReadLimit bytes of a regular file as UTF-8, invalid sequences replaced by U+FFFD.
// None when the file is absent, not a regular file or cannot be read.
std::optional<std::string> read_nfo_file(const std::filesystem::path& file);

// The entries of a folder; empty when it cannot be listed. Unreadable entries are skipped.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder);

// The subtitle files among `entries` of the video whose lower-cased file stem is `video_stem`: a
// subtitle extension, and a lower-cased stem that is the video's, or the video's followed by "-",
// "." or "_" and an optional language suffix.
std::vector<SubtitleFile> subtitle_files(std::span<const std::filesystem::path> entries, std::string_view video_stem);

// Text helpers shared by the catalogues (see common/text.hpp): full Unicode lower-casing (root
// locale), trimming Unicode white space, and the code points of a UTF-8 text with the byte offset
// of each (and the text's size at the end), malformed bytes decoding as U+FFFD one at a time.
using text::decode_utf8;
using text::trim_white;
using text::unicode_lower;
// A letter or digit in the Unicode sense (Alphabetic, or general category N*).
bool is_word_char(char32_t c);
// A path of a stored UTF-8 text, and the UTF-8 text of a path's part.
std::filesystem::path path_of(std::string_view text);
std::string text_of(const std::filesystem::path& path);

}  // namespace kestova::library
