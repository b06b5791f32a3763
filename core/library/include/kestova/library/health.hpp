// Library health: the error kind of the library module, the presence check of one row and the
// two numbers of the health screen.
//
// The health family works on the running indexer's `Library` (indexer.hpp): every statement runs
// on its connection under its lock, held around statements only; the change hook runs after a
// change is committed, with the lock released. Missing files and relocation are in
// missing_files.hpp, duplicates in duplicates.hpp, removal and setting aside in removal.hpp.
//
// Threads: any thread (the API calls run on bridge workers); concurrent calls are serialised only
// by the Library's lock. Failures answer a LibraryError; a storage failure is its Storage kind,
// whose message is the storage error's own (a media id without a row: "task <id> not found").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/storage/records.hpp"
#include "kestova/storage/storage_error.hpp"

namespace kestova::library {

class Library;

// The error of the library module. Messages:
//   Storage      the wrapped storage error's message (its cause chain follows in to_error())
//   FileSystem   "file system error: <detail>"
//   Metadata     "metadata could not be read: <detail>"
//   Thumbnail    "thumbnail could not be created: <detail>"
//   InvalidName  "invalid name"
//   Tags         the tag error's own text
//   Gone         "the file is no longer on disk"
//   Cover        "cover refused: <detail>"
class LibraryError {
public:
    enum class Kind { Storage, FileSystem, Metadata, Thumbnail, InvalidName, Tags, Gone, Cover };

    static LibraryError storage(storage::StorageError e) { return LibraryError(Kind::Storage, {}, std::move(e)); }
    static LibraryError file_system(std::string detail) { return LibraryError(Kind::FileSystem, std::move(detail)); }
    static LibraryError metadata(std::string detail) { return LibraryError(Kind::Metadata, std::move(detail)); }
    static LibraryError thumbnail(std::string detail) { return LibraryError(Kind::Thumbnail, std::move(detail)); }
    static LibraryError invalid_name() { return LibraryError(Kind::InvalidName, {}); }
    static LibraryError tags(std::string text) { return LibraryError(Kind::Tags, std::move(text)); }
    static LibraryError gone() { return LibraryError(Kind::Gone, {}); }
    static LibraryError cover(std::string detail) { return LibraryError(Kind::Cover, std::move(detail)); }

    Kind kind() const noexcept { return kind_; }
    // The detail text (the tag error's text for Tags); empty for the kinds without one.
    const std::string& detail() const noexcept { return detail_; }
    // Only meaningful for Kind::Storage.
    const storage::StorageError& storage_error() const noexcept { return storage_; }

    std::string message() const;
    // The core's error: message(), with the storage error's causes for Kind::Storage.
    Error to_error() const;

private:
    LibraryError(Kind kind, std::string detail, storage::StorageError s = {})
        : kind_(kind), detail_(std::move(detail)), storage_(std::move(s)) {}
    Kind kind_;
    std::string detail_;
    storage::StorageError storage_;
};

template <class T>
using LibraryResult = tl::expected<T, LibraryError>;
using LibraryStatus = tl::expected<void, LibraryError>;

inline tl::unexpected<LibraryError> library_fail(LibraryError e) { return tl::unexpected<LibraryError>(std::move(e)); }
inline tl::unexpected<LibraryError> library_fail(storage::StorageError e) {
    return tl::unexpected<LibraryError>(LibraryError::storage(std::move(e)));
}

// Full Unicode lower-casing (root locale) of UTF-8 text; invalid sequences become U+FFFD.
std::string lower_text(std::string_view text);

// Whether `path` names an existing regular file (following links); a folder counts as absent.
bool file_present(const std::filesystem::path& path);

// Brings the row's missing flag up to date with the disk and answers the row as then stored.
// The file is tested while the lock is held, so two checks of one row never write twice; when
// the flag changed, the change hook runs (lock released) and the row is read again.
// Errors: the row's read or the flag update (then the flag stays and the hook does not run).
LibraryResult<storage::MediaRecord> refresh_missing(Library& library, int64_t id);

// healthCheck: true when the row's file is present after refresh_missing.
LibraryResult<bool> health_check(Library& library, int64_t id);

// healthCounts: rows whose stored missing flag is set (files are not re-checked) and the number
// of sets the duplicate search finds now. Each number is consistent on its own.
LibraryResult<api::HealthCounts> health_counts(Library& library);

}  // namespace kestova::library
