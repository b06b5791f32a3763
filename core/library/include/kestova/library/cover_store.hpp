// Covers: the one picture a media row shows (its `thumbnail` column), chosen by the user.
//
// `change_cover` sets a row's cover from a picture file, from a frame of its video or from the
// picture its download source left, or clears it. Every new cover is made by ffmpeg as a JPEG in
// the covers folder (covers.hpp), named "<media id>-<ms since 1970>.jpg", its longer side at most
// 1000 pixels, and recorded with `set_custom_cover`, which marks the cover as the user's (probing
// then keeps it) and deletes the picture it replaces when that picture is the application's own.
//
// Threads: blocking (file-system work, one ffmpeg run with a time limit of 60 s); call from a
// worker. The Library's lock is held only around the row reads and the update, never while ffmpeg
// runs; the change hook runs after the lock is released.
//
// Failure: a LibraryError; `cover_error_code` gives the short code the API answers. A failed
// conversion leaves the row and its cover unchanged; a failed update removes the new picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/library/health.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/records.hpp"
#include "kestova/storage/storage_error.hpp"

namespace kestova::library {

inline constexpr uint64_t kMaxCoverPictureBytes = 31457280;  // 30 MiB
inline constexpr uint32_t kCoverLongestEdge = 1000;

// Failures are LibraryErrors (health.hpp): Storage (NotFound: no such row), Cover ("cover refused:
// <detail>"), Gone (the row's file is not on disk), FileSystem, or Thumbnail and Metadata from
// the frame grab (probe_run.hpp).
template <class T>
using CoverResult = LibraryResult<T>;

std::string_view cover_error_code(const LibraryError& error) noexcept;

// The cover modes, compared exactly: "none", "image", "frame", "source".
enum class CoverMode { none, image, frame, source };
std::optional<CoverMode> parse_cover_mode(std::string_view text) noexcept;

// jpg, jpeg, png, webp, bmp, gif, compared after ASCII lower-casing.
bool is_cover_picture(const std::filesystem::path& path);

// The time of a frame cover: the requested time, 0 when absent, not finite or negative, and at
// most max(duration - 0.5, 0) when the duration is known.
double cover_frame_time(std::optional<double> requested, std::optional<double> duration) noexcept;

// "<media id>-<now_ms>.jpg".
std::string cover_file_name(int64_t media_id, int64_t now_ms);

// A picture saved from a download source (covers.hpp) for this Library's thumbnails folder.
bool is_source_image(const Library& library, const std::filesystem::path& path);

// The usable picture the row's download task left: the task's thumbnail when it passes
// is_source_image (an existing regular file in the sources folder). Nothing in every other case,
// a task that is gone or unreadable included.
std::optional<std::filesystem::path> source_picture(Library& library, const storage::MediaRecord& row);

// Deletes `path` when it is the application's own picture: inside the thumbnails folder but not
// its sources folder, or inside the covers folder. A path with a ".." component is refused; the
// decision holds both for the path as stored and for its folder resolved (links followed), so a
// stored path cannot reach outside those folders. Only a file or a link is removed, never a
// folder. Errors are ignored.
void delete_owned_thumbnail(const Library& library, const std::filesystem::path& path);

// Stores `picture` (nothing: clears) as the row's cover and marks it the user's, then deletes the
// row's old picture when it differs and is the application's own. Answers the row read again.
// A failed update or read-back deletes `picture` and fails with the storage error (NotFound when
// the row is gone).
CoverResult<storage::MediaRecord> set_custom_cover(Library& library, const storage::MediaRecord& row,
                                                   const std::optional<std::filesystem::path>& picture);

// The tagsCover call without its code mapping: reads the row, checks the mode's input, makes the
// cover and records it. `picture` serves "image", `seconds` serves "frame".
// Refusals: "not a supported picture", "picture too large" (empty or above 30 MiB), "only videos
// have frames", "the source gave no thumbnail", "FFmpeg is needed for covers" (no converter; an
// external prober does not serve), and an unknown mode or a missing picture path.
CoverResult<storage::MediaRecord> change_cover(Library& library, int64_t media_id, std::string_view mode,
                                               const std::optional<std::string>& picture,
                                               std::optional<double> seconds);

}  // namespace kestova::library
