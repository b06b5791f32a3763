// The one error of the storage layer.
//
// Every fallible storage operation answers its value or a StorageError. Its message() is the text
// users and services see; to_error() turns it into the core's Error, with the wrapped SQLite,
// migration or JSON error as the first cause for the kinds that wrap one. Building or formatting
// an error never fails.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "kestova/common/error.hpp"

namespace kestova::storage {

// The failure of one SQLite call, or of converting a column value.
struct SqliteError {
    int code = 0;           // extended result code; 0 for a column conversion
    std::string message;    // SQLite's message (or the conversion's)
    std::string detail() const;  // the generic text of the code, for the cause chain
};

class StorageError {
public:
    enum class Kind { Sqlite, Migration, NotFound, Transition, Corrupted, Settings, Invalid, TooNew, Backup, UpgradeFailed };

    static StorageError sqlite(SqliteError e);
    // `message` is the runner's message; `cause` the SQLite error behind it, when there is one.
    static StorageError migration(std::string message, std::string cause = {});
    static StorageError not_found(std::string id);
    static StorageError transition(std::string from, std::string to);
    static StorageError corrupted(std::string column);
    static StorageError settings(std::string json_message);
    static StorageError invalid(std::string text);
    static StorageError too_new(int64_t found, int64_t supported);
    static StorageError backup(std::string text);
    static StorageError upgrade_failed(int64_t from, int64_t to, std::string reason);

    Kind kind() const noexcept { return kind_; }
    // The display text, e.g. "task 42 not found" or "database error: disk I/O error".
    std::string message() const;
    // The kind name with its fields, for diagnostics only.
    std::string debug() const;
    // The core's error value: message() with the wrapped error as cause where there is one.
    Error to_error() const;

    const SqliteError& sqlite_error() const noexcept { return sqlite_; }
    const std::string& text() const noexcept { return text_; }
    int64_t first() const noexcept { return a_; }
    int64_t second() const noexcept { return b_; }

private:
    Kind kind_ = Kind::Sqlite;
    SqliteError sqlite_;
    std::string text_;   // id, column, refusal, reason, runner or JSON message
    std::string text2_;  // the second state word of Transition, the cause of Migration
    int64_t a_ = 0, b_ = 0;
};

template <class T>
using StorageResult = tl::expected<T, StorageError>;
using StorageStatus = tl::expected<void, StorageError>;

inline tl::unexpected<StorageError> storage_fail(StorageError e) { return tl::unexpected<StorageError>(std::move(e)); }

// The message as an owned text.
inline std::string storage_error_text(const StorageError& e) { return e.message(); }

// The same result on success; otherwise a Backup error whose text is the failed error's message,
// so that every backup failure reaches its reader as one text.
template <class T>
StorageResult<T> error_text_of_result(StorageResult<T> r) {
    if (r) return r;
    return storage_fail(StorageError::backup(r.error().message()));
}

}  // namespace kestova::storage
