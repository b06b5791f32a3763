// The tag editor's calls (tagsGet, tagsSave, tagsCover) on the running indexer's Library, and the
// tempo read of libraryBpm.
//
// The tag and cover calls answer short codes instead of messages: "not_found" (no row with the
// id), "library" (any other storage or library failure), "invalid_name", "tags_unsupported",
// "tags_write", "file_missing", "cover_refused"; before indexerStart, "indexer not started".
// The Library's lock is held around statements only, never while a file is read, written or
// moved; the change hook runs with the lock released.
#include "kestova/app/api/bodies.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/file_names.hpp"
#include "kestova/download/final_placement.hpp"
#include "kestova/library/cover_store.hpp"
#include "kestova/library/health.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/media_item.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/library/tags.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_store.hpp"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace kestova::app::api {
namespace {

namespace fs = std::filesystem;
namespace lib = kestova::library;
namespace st = kestova::storage;

tl::unexpected<Error> storage_code(const st::StorageError& e) {
    return fail(e.kind() == st::StorageError::Kind::NotFound ? "not_found" : "library");
}

tl::unexpected<Error> library_code(const lib::LibraryError& e) {
    if (e.kind() == lib::LibraryError::Kind::Storage) return storage_code(e.storage_error());
    if (e.kind() == lib::LibraryError::Kind::InvalidName) return fail("invalid_name");
    if (e.kind() == lib::LibraryError::Kind::Gone) return fail("file_missing");
    if (e.kind() == lib::LibraryError::Kind::Cover) return fail("cover_refused");
    return fail("library");
}

lib::TagFields to_library_fields(const TagFields& f) {
    return lib::TagFields{f.title,      f.artist,      f.album,   f.albumArtist, f.year,
                          f.genre,      f.trackNumber, f.discNumber, f.comment, f.lyrics};
}

constexpr std::string_view kFallbackStem = "download";

// The rename of tagsSave: one sanitised name, in the file's own folder, never replacing a file.
Result<Unit> rename_media(lib::Library& library, int64_t id, std::string_view new_name) {
    auto row = library.with_connection([&](st::Connection& c) { return st::get_media_by_id(c, id); });
    if (!row) return storage_code(row.error());
    const fs::path current = row->path;
    const std::string extension = current.extension().string();
    if (extension.size() < 2) return fail("invalid_name");
    auto name = download::sanitize_file_name(new_name, std::string_view(extension).substr(1));
    if (!name) return fail("invalid_name");
    // The sanitiser names a download "download" when nothing usable is left of its title; a name
    // the user typed that leaves nothing usable ("???", "...") is refused instead.
    if (name->starts_with(kFallbackStem) && name->size() == kFallbackStem.size() + extension.size() &&
        new_name.find(kFallbackStem) == std::string_view::npos)
        return fail("invalid_name");
    const fs::path folder = current.parent_path();
    if (folder.empty()) return fail("invalid_name");
    if (current.filename().string() == *name) return Unit{};

    auto moved = download::move_to_final_name(current, folder, *name);
    if (!moved) return fail("library");
    const std::string final_path = moved->string();
    auto stored = library.with_connection([&](st::Connection& c) {
        return st::move_media_path(c, id, final_path, lib::title_from_path(*moved));
    });
    if (!stored) return storage_code(stored.error());
    library.run_change_hook();
    return Unit{};
}

// The tag columns of the row as stored (no normalisation).
st::StorageResult<TagFields> stored_tag_fields(lib::Library& library, int64_t id) {
    return library.with_connection([&](st::Connection& c) -> st::StorageResult<TagFields> {
        auto q = c.prepare(
            "SELECT title, artist, album, album_artist, year, genre, track_no, disc_no, comment, lyrics "
            "FROM media WHERE id = ?1");
        if (!q) return st::storage_fail(std::move(q.error()));
        if (auto b = q->bind(1, id); !b) return st::storage_fail(std::move(b.error()));
        auto stepped = q->step();
        if (!stepped) return st::storage_fail(std::move(stepped.error()));
        if (!*stepped) return st::storage_fail(st::StorageError::not_found(std::to_string(id)));
        // Every column by its row-record rule; the first unreadable one fails the read.
        st::StorageStatus bad;
        auto take = [&bad](auto read) {
            using Value = typename decltype(read)::value_type;
            if (read) return std::move(*read);
            if (bad) bad = st::storage_fail(std::move(read.error()));
            return Value{};
        };
        TagFields f;
        f.title = take(q->opt_text(0));
        f.artist = take(q->opt_text(1));
        f.album = take(q->opt_text(2));
        f.albumArtist = take(q->opt_text(3));
        f.year = take(q->year(4));
        f.genre = take(q->opt_text(5));
        f.trackNumber = take(q->small_count(6));
        f.discNumber = take(q->small_count(7));
        f.comment = take(q->opt_text(8));
        f.lyrics = take(q->opt_text(9));
        if (!bad) return st::storage_fail(std::move(bad.error()));
        return f;
    });
}

}  // namespace

Result<TagSheet> body(fn::tagsGet, int64_t id) {
    auto library = lib::library_of_indexer();
    if (!library) return fail(std::move(library.error()));
    lib::Library& lib = **library;

    auto row = lib::refresh_missing(lib, id);
    if (!row) return library_code(row.error());

    auto fields = stored_tag_fields(lib, id);
    if (!fields) return storage_code(fields.error());

    TagSheet sheet;
    sheet.fields = std::move(*fields);
    sheet.canWrite = row->kind == st::MediaKind::Audio && lib::is_taggable_audio(row->path);
    sheet.hasPicture = lib::source_picture(lib, *row).has_value();
    return sheet;
}

Result<LibraryItem> body(fn::tagsSave, int64_t id, TagFields fields, bool write_file, OptText new_name) {
    auto library = lib::library_of_indexer();
    if (!library) return fail(std::move(library.error()));
    lib::Library& lib = **library;

    // What the editor was shown: a field it sends back unchanged leaves the file's key alone.
    std::optional<lib::TagFields> before;
    if (write_file) {
        auto stored = stored_tag_fields(lib, id);
        if (!stored) return storage_code(stored.error());
        before = to_library_fields(*stored);
    }

    if (new_name) {
        const std::string_view name = text::trim_white(*new_name);
        if (!name.empty())
            if (auto renamed = rename_media(lib, id, name); !renamed) return fail(std::move(renamed.error()));
    }

    auto row = lib.with_connection([&](st::Connection& c) { return st::get_media_by_id(c, id); });
    if (!row) return storage_code(row.error());

    const lib::TagFields clamped = lib::clamp_tag_fields(to_library_fields(fields));
    // The written file's new size goes into the row with its tags, so that a scan does not take
    // the file for one changed behind its row.
    std::optional<int64_t> written_size;
    if (write_file) {
        const fs::path path = row->path;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return fail("file_missing");
        if (!lib::is_taggable_audio(path)) return fail("tags_unsupported");
        if (auto written = lib::write_tags(path, clamped, before); !written)
            return fail(std::string(lib::tag_error_code(written.error().kind)));
        if (const auto size = fs::file_size(path, ec); !ec) written_size = static_cast<int64_t>(size);
    }

    auto updated = lib.with_connection([&](st::Connection& c) -> st::StorageResult<st::MediaRecord> {
        auto was = st::get_media_by_id(c, id);
        if (!was) return st::storage_fail(std::move(was.error()));
        const auto before = st::stamp_before_write(c);
        auto changed = c.execute(
            "UPDATE media SET title = coalesce(?2, title), artist = ?3, album = ?4, album_artist = ?5, year = ?6, "
            "genre = ?7, track_no = ?8, disc_no = ?9, comment = ?10, lyrics = ?11, tags_read = 1, modified_at = ?12, "
            "size_bytes = coalesce(?13, size_bytes) WHERE id = ?1",
            id, clamped.title, clamped.artist, clamped.album, clamped.album_artist, clamped.year, clamped.genre,
            clamped.track_number, clamped.disc_number, clamped.comment, clamped.lyrics, st::now_millis(), written_size);
        if (!changed) return st::storage_fail(std::move(changed.error()));
        if (*changed == 0) return st::storage_fail(st::StorageError::not_found(std::to_string(id)));
        st::DeclaredChange change;
        change.media_id = id;
        change.columns = st::media_column::kTags;
        change.was = std::make_shared<const st::MediaRecord>(std::move(*was));
        st::declare_change_since(c, before, std::move(change));
        return st::get_media_by_id(c, id);
    });
    if (!updated) return storage_code(updated.error());
    // A file written again goes through a temporary file beside it; else only the row changed.
    if (write_file) {
        lib.run_change_hook();
    } else {
        lib::run_rows_change_hook(lib);
    }
    return lib::media_record_to_item(std::move(*updated));
}

Result<LibraryItem> body(fn::tagsCover, int64_t id, Text mode, OptText picture, std::optional<double> seconds) {
    auto library = lib::library_of_indexer();
    if (!library) return fail(std::move(library.error()));
    auto row = lib::change_cover(**library, id, mode, picture, seconds);
    if (!row) return fail(std::string(lib::cover_error_code(row.error())));
    return lib::media_record_to_item(std::move(*row));
}

std::optional<double> body(fn::libraryBpm, Text file) { return lib::read_bpm(file); }

}  // namespace kestova::app::api
