// Covers chosen by the user: making them with ffmpeg and recording them on the row.
#include <kestova/library/cover_store.hpp>
#include <kestova/library/covers.hpp>
#include <kestova/library/probe_run.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>
#include <kestova/storage/task_store.hpp>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>
#include <variant>

namespace kestova::library {
namespace {

namespace fs = std::filesystem;

// `path` lies strictly inside `folder`, comparing the components as given.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    // Whole components are compared, so "/a/bc" is not inside "/a/b". The folder itself is not
    // inside either: its components run out together with the path's, which the final test
    // refuses.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
        ++p;
    }
    return p != path.end();
}

// `lies_inside` does not resolve "..", so "/thumbs/../x.jpg" would pass as lying in "/thumbs";
// callers rule out such paths with this test.
bool has_parent_step(const fs::path& path) {
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

// The folder resolved, or the path unchanged when it does not exist (nothing can lie in it then).
fs::path resolved_folder(const fs::path& folder) {
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    return ec ? folder : real;
}

// The application's own picture, judged on `path` against the folders as given.
bool owned_in(const fs::path& path, const fs::path& thumbnails, const fs::path& sources, const fs::path& covers) {
    // The sources folder lies within the thumbnails folder, so it has to be excluded here:
    // pictures from download sources are not the application's own to delete.
    if (lies_inside(path, thumbnails)) return !lies_inside(path, sources);
    return lies_inside(path, covers);
}

// The frame grab's error as the library error of the same kind (its message carries the prefix).
LibraryError frame_error(const Error& error) {
    constexpr std::string_view kThumbnail = "thumbnail could not be created: ";
    constexpr std::string_view kMetadata = "metadata could not be read: ";
    // The matching prefix is cut off so that it does not appear twice: "metadata could not be
    // read: no stream" becomes a metadata error with the text "no stream". A message with neither
    // prefix is kept whole as a thumbnail error.
    const std::string& text = error.message();
    if (text.starts_with(kMetadata)) return LibraryError::metadata(text.substr(kMetadata.size()));
    if (text.starts_with(kThumbnail)) return LibraryError::thumbnail(text.substr(kThumbnail.size()));
    return LibraryError::thumbnail(text);
}

// Serves both stills and frames: `seconds` is empty for a picture and set for a video frame. It
// only makes the file; recording it on the row is left to `set_custom_cover`.
CoverResult<fs::path> make_cover(Library& library, const storage::MediaRecord& row, const fs::path& input,
                                 std::optional<double> seconds) {
    const ProbeTools tools = find_probe_tools(library);
    const auto* converter = std::get_if<ConverterTools>(&tools);
    if (converter == nullptr) return library_fail(LibraryError::cover("FFmpeg is needed for covers"));

    const fs::path folder = covers_folder(library.thumbnails_folder());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return library_fail(LibraryError::file_system(ec.message()));

    // The time in the name gives a new cover a path of its own, so the row's current picture stays
    // in place until the row has been updated.
    const fs::path output = folder / cover_file_name(row.id, storage::now_millis());
    // A budget of 0 threads is raised to 1.
    const uint64_t threads = std::max<uint64_t>(library.budget().ffmpeg_threads, 1);
    Status made = extract_video_frame_blocking(converter->ffmpeg, seconds, input.string(), output.string(), threads,
                                               kCoverLongestEdge);
    if (!made) return library_fail(frame_error(made.error()));
    return output;
}

}  // namespace

std::string_view cover_error_code(const LibraryError& error) noexcept {
    switch (error.kind()) {
        case LibraryError::Kind::Storage:
            // Only a row that was not found gets its own code; other storage errors share
            // "library" with the kinds not listed here.
            return error.storage_error().kind() == storage::StorageError::Kind::NotFound ? "not_found" : "library";
        case LibraryError::Kind::Cover: return "cover_refused";
        case LibraryError::Kind::Gone: return "file_missing";
        default: return "library";
    }
}

std::optional<CoverMode> parse_cover_mode(std::string_view text) noexcept {
    if (text == "none") return CoverMode::none;
    if (text == "image") return CoverMode::image;
    if (text == "frame") return CoverMode::frame;
    if (text == "source") return CoverMode::source;
    return std::nullopt;
}

// Judges the extension alone, without its dot and in ASCII lower case, so "A.JPG" qualifies; the
// content is not opened.
bool is_cover_picture(const fs::path& path) {
    std::string ext = path.extension().string();
    if (ext.empty()) return false;
    ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "webp" || ext == "bmp" || ext == "gif";
}

double cover_frame_time(std::optional<double> requested, std::optional<double> duration) noexcept {
    // A missing, negative, infinite or NaN request becomes 0.
    double t = requested && std::isfinite(*requested) && *requested > 0 ? *requested : 0.0;
    // Keeps the grab half a second before the end: a request of 100 in a video of 60 seconds gives
    // 59.5, and a video of 0.3 seconds gives 0. With an unknown duration the request stands as it
    // is.
    if (duration && std::isfinite(*duration)) t = std::min(t, std::max(*duration - 0.5, 0.0));
    return t;
}

std::string cover_file_name(int64_t media_id, int64_t now_ms) {
    return std::to_string(media_id) + "-" + std::to_string(now_ms) + ".jpg";
}

bool is_source_image(const Library& library, const fs::path& path) {
    return is_source_image(path, library.thumbnails_folder());
}

// Follows the row's task to its thumbnail and accepts it only when it is an image in the sources
// folder. A failed read of the task counts as no picture, not as an error.
std::optional<fs::path> source_picture(Library& library, const storage::MediaRecord& row) {
    if (!row.task_id) return std::nullopt;
    auto task = library.with_connection([&](storage::Connection& c) { return storage::get_task(c, *row.task_id); });
    if (!task || !task->thumbnail) return std::nullopt;
    fs::path picture = *task->thumbnail;
    if (!is_source_image(library, picture)) return std::nullopt;
    return picture;
}

void delete_owned_thumbnail(const Library& library, const fs::path& path) {
    // A path ending in a separator has an empty last component, which `lies_inside` would take for
    // an entry in the folder; it is refused here together with ".." steps.
    if (path.empty() || !path.has_filename() || has_parent_step(path)) return;
    const fs::path& thumbnails = library.thumbnails_folder();
    if (!owned_in(path, thumbnails, sources_folder(thumbnails), covers_folder(thumbnails))) return;

    // The same decision on the real folders, so a link inside them cannot lead elsewhere.
    const fs::path real_thumbnails = resolved_folder(thumbnails);
    // Only the parent is resolved; the last component stays as given, so that a link is judged by
    // where it lies and not by its target.
    const fs::path real_path = resolved_folder(path.parent_path()) / path.filename();
    if (!owned_in(real_path, real_thumbnails, resolved_folder(sources_folder(thumbnails)),
                  resolved_folder(covers_folder(thumbnails))))
        return;

    std::error_code ec;
    // `symlink_status` does not follow links. Regular files and links pass; a directory or a path
    // that does not exist ends the call.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) return;
    fs::remove(path, ec);  // a link goes, never what it points to
}

// The order protects the files: the row is changed first, and the old picture is deleted only once
// that has succeeded. Takes over `picture`, which is removed again when the update fails, because
// no row refers to it then.
CoverResult<storage::MediaRecord> set_custom_cover(Library& library, const storage::MediaRecord& row,
                                                   const std::optional<fs::path>& picture) {
    const std::optional<std::string> stored = picture ? std::optional<std::string>(picture->string()) : std::nullopt;
    auto updated = library.with_connection([&](storage::Connection& c) -> storage::StorageResult<storage::MediaRecord> {
        // `cover_custom` is set even when the thumbnail becomes null, so having no cover is
        // recorded as a choice too.
        auto changed = c.execute("UPDATE media SET thumbnail = ?2, cover_custom = 1 WHERE id = ?1", row.id, stored);
        if (!changed) return storage::storage_fail(std::move(changed.error()));
        // The row may have been deleted since the caller read it; an update that touches no row is
        // then reported as not found.
        if (*changed == 0) return storage::storage_fail(storage::StorageError::not_found(std::to_string(row.id)));
        return storage::get_media_by_id(c, row.id);
    });
    if (!updated) {
        if (picture) {
            std::error_code ec;
            fs::remove(*picture, ec);
        }
        return library_fail(std::move(updated.error()));
    }
    // Skipped when old and new path are equal, as the deletion would take away the picture just
    // recorded.
    if (row.thumbnail && (!stored || *row.thumbnail != *stored)) delete_owned_thumbnail(library, *row.thumbnail);
    library.run_change_hook();
    return std::move(*updated);
}

// Checks the request completely before ffmpeg is started. The row is read first, so an unknown id
// is reported before an unknown mode.
CoverResult<storage::MediaRecord> change_cover(Library& library, int64_t media_id, std::string_view mode,
                                               const std::optional<std::string>& picture,
                                               std::optional<double> seconds) {
    auto read = library.with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, media_id); });
    if (!read) return library_fail(std::move(read.error()));
    const storage::MediaRecord row = std::move(*read);

    const std::optional<CoverMode> which = parse_cover_mode(mode);
    if (!which) return library_fail(LibraryError::cover("unknown cover mode"));

    fs::path input;
    std::optional<double> time;
    switch (*which) {
        case CoverMode::none:
            // Needs no picture and therefore returns before `make_cover`; removing a cover works
            // without ffmpeg.
            return set_custom_cover(library, row, std::nullopt);
        case CoverMode::image: {
            if (!picture) return library_fail(LibraryError::cover("no picture given"));
            input = *picture;
            if (!is_cover_picture(input)) return library_fail(LibraryError::cover("not a supported picture"));
            std::error_code ec;
            const uintmax_t size = fs::file_size(input, ec);
            if (ec) return library_fail(LibraryError::file_system(ec.message()));
            if (size == 0 || size > kMaxCoverPictureBytes)
                return library_fail(LibraryError::cover("picture too large"));
            break;
        }
        case CoverMode::frame: {
            if (row.kind == storage::MediaKind::Audio)
                return library_fail(LibraryError::cover("only videos have frames"));
            input = row.path;
            std::error_code ec;
            if (!fs::is_regular_file(input, ec))
                return library_fail(LibraryError::gone());
            // Set in this mode alone; for an image or a source picture `time` stays empty and no
            // position is passed on.
            time = cover_frame_time(seconds, row.duration_secs);
            break;
        }
        case CoverMode::source: {
            auto found = source_picture(library, row);
            if (!found) return library_fail(LibraryError::cover("the source gave no thumbnail"));
            input = std::move(*found);
            break;
        }
    }

    auto made = make_cover(library, row, input, time);
    if (!made) return library_fail(std::move(made.error()));
    return set_custom_cover(library, row, *made);
}

}  // namespace kestova::library
