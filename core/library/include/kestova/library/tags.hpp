// Tag reading and writing of media files.
//
// The tags a library row keeps (TagFields), the caps applied before they are stored or written,
// and the reader and writer of the files' own tags. Each format has one primary tag: ID3v2 for
// MP3, WAV and AIFF; the Vorbis comment for FLAC, Ogg and Opus; the MP4 atoms for M4A.
//
// Threads: every function may run on any thread. The only state is the process-wide set of tag
// writes in progress (guarded by its own lock), which spares their temporary files from
// remove_stale_tag_temp. The file functions block on file I/O and belong on a worker, never on a
// runtime that must stay responsive.
//
// Failure: the readers answer "nothing" for a file that cannot be read (missing, not audio, a
// format the reader does not know, or a length of 0: a non-audio file named ".mp3" opens as
// valid but empty). The writer answers a TagError whose kind the API turns into its code.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kestova/storage/media_store.hpp"

namespace kestova::library {

// The editable tags of one media row and their caps are the storage layer's: the library reads,
// writes and stores the same fields (see storage/media_store.hpp for the caps).
using storage::TagFields;
using storage::kTagTextCap;
using storage::kCommentCap;
using storage::kLyricsCap;
using storage::clamp_tag_fields;

// True when the file's tags can be written: its extension, ASCII lower-cased, is one of mp3,
// flac, m4a, ogg, opus, wav, aiff, aif. No extension, or one that is not UTF-8: false.
bool is_taggable_audio(const std::filesystem::path& path);

// The temporary file of a tag write: ".<name>.kestova-tags.tmp" in the file's own folder.
std::filesystem::path tag_temp_path(const std::filesystem::path& path);

// How old a tag write's temporary file must be before a scan takes it for a leftover.
inline constexpr std::chrono::minutes kStaleTagTempAge{1};

// Deletes `temp`, the temporary file of a tag write that ended without its rename (a killed
// process), when it is a regular file (not a link) last modified more than kStaleTagTempAge
// before `now` and no write_tags of this process is working on it. The check and the deletion
// happen under the lock of the writes in progress, so a write starting meanwhile keeps its file.
// True when the file was deleted; anything else (young, in use, gone, not a regular file, not
// deletable) leaves it and answers false.
bool remove_stale_tag_temp(const std::filesystem::path& temp,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The tags of the file's primary tag (its first tag when the primary one is absent), passed
// through clamp_tag_fields. Nothing when the file cannot be read or every field is absent.
std::optional<TagFields> read_tags(const std::filesystem::path& path);

// One opening of the file for the indexer: its tags as read_tags answers them, and the length of
// its audio in seconds (always positive) when the file could be read.
struct TagsAndLength {
    std::optional<TagFields> tags;
    std::optional<double> length_secs;
};
TagsAndLength read_tags_and_length(const std::filesystem::path& path);

// The tags a container reports for itself (the prober's format tags, as name and value), read into the row's fields as read_tags reads a file's own: names compared
// in ASCII lower case (title, artist, album, album_artist, genre, comment, lyrics, date, else
// year, else date_released, track, disc), the first non-empty value of a name, the year from a
// date's first four characters, "3/12" as track 3, then clamp_tag_fields. Nothing when every
// field is absent. Pure.
using ContainerTags = std::vector<std::pair<std::string, std::string>>;
std::optional<TagFields> container_tag_fields(const ContainerTags& tags);

// The tempo stored in the file's tags: the first value of a tempo key, trimmed, ',' read as
// '.', between 30 and 300 inclusive. Nothing when the file cannot be read or no value qualifies.
std::optional<double> read_bpm(const std::filesystem::path& path);

// A picture embedded in the file's tags (the front cover when several are present).
struct EmbeddedPicture {
    std::string mime_type;  // as stored, e.g. "image/jpeg"; may be empty
    std::vector<unsigned char> data;
};
std::optional<EmbeddedPicture> read_embedded_picture(const std::filesystem::path& path);

enum class TagFailure {
    missing,      // the path is not an existing regular file
    unsupported,  // the file type takes no tags from this writer
    read,         // the file could not be read as audio
    write,        // copying, writing or replacing failed
};

struct TagError {
    TagFailure kind{};
    std::string message;  // "Tags cannot be written to this file type.", "The file could not be
                          // read: …", "The tags could not be written: …", "the file is no
                          // longer on disk"
};

// The code the tag calls answer: "file_missing", "tags_unsupported" or "tags_write".
std::string_view tag_error_code(TagFailure kind) noexcept;

// Writes `fields` (clamped first) into the file's primary tag, creating it when absent; every
// other key, track and disc totals and pictures stay as they were. Absent fields remove their
// keys; the year is written as the four-digit recording date and plain year items are removed.
//
// `stored` is what the row held before the save. A field equal to its value there was not
// touched by the user and leaves its key exactly as the file has it (every value of it, its
// frame, a full recording date behind an equal year); when every field is equal, the file is not
// rewritten at all. An ID3v2.3 tag stays 2.3; other ID3v2 tags are written as 2.4.
//
// The new content is written into tag_temp_path(path) (an old one is replaced), flushed to disk,
// given the original's permission bits and renamed over the file, so readers see either the old
// or the new file. On failure the file is unchanged and no temporary file is left behind.
tl::expected<void, TagError> write_tags(const std::filesystem::path& path, const TagFields& fields,
                                        const std::optional<TagFields>& stored = std::nullopt);

}  // namespace kestova::library
