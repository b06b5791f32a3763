/*
 * Builds storage failures as tagged values and renders them for users, for logs and as a general
 * Error. Each factory sets the kind and fills just the slots that kind needs: two shared texts,
 * two shared integers or a nested SqliteError. message(), debug() and to_error() then switch on
 * the kind and read those slots back, so a factory and its cases have to agree on what each slot
 * holds. to_error() starts from message() and adds causes for the kinds that have more to tell.
 */
#include "kestova/storage/storage_error.hpp"

#include <sqlite3.h>

namespace kestova::storage {

std::string SqliteError::detail() const {
    // Code 0 is SQLITE_OK, which sqlite3_errstr would describe as no error at all; here it marks a
    // value that could not be converted.
    if (code == 0) return "column conversion failed";
    // Code 5, for example, gives "database is locked (code 5)".
    return std::string(sqlite3_errstr(code)) + " (code " + std::to_string(code) + ")";
}

StorageError StorageError::sqlite(SqliteError e) {
    StorageError s;
    s.kind_ = Kind::Sqlite;
    s.sqlite_ = std::move(e);
    return s;
}
// The cause goes to text2_, which message() and debug() leave out for this kind; to_error() passes
// it on.
StorageError StorageError::migration(std::string message, std::string cause) {
    StorageError s;
    s.kind_ = Kind::Migration;
    s.text_ = std::move(message);
    s.text2_ = std::move(cause);
    return s;
}
// Stamps out the factories of the kinds that carry a single text. The second argument must be an
// enumerator of Kind.
#define KV_TEXT_KIND(fn, K)                \
    StorageError StorageError::fn(std::string t) { \
        StorageError s;                     \
        s.kind_ = Kind::K;                  \
        s.text_ = std::move(t);             \
        return s;                           \
    }
KV_TEXT_KIND(not_found, NotFound)
KV_TEXT_KIND(corrupted, Corrupted)
KV_TEXT_KIND(settings, Settings)
KV_TEXT_KIND(invalid, Invalid)
KV_TEXT_KIND(backup, Backup)
#undef KV_TEXT_KIND

StorageError StorageError::transition(std::string from, std::string to) {
    StorageError s;
    s.kind_ = Kind::Transition;
    s.text_ = std::move(from);
    s.text2_ = std::move(to);
    return s;
}
// a_ and b_ mean found and supported here, but from and to in upgrade_failed. Both are int64_t, so
// a swap would still compile.
StorageError StorageError::too_new(int64_t found, int64_t supported) {
    StorageError s;
    s.kind_ = Kind::TooNew;
    s.a_ = found;
    s.b_ = supported;
    return s;
}
StorageError StorageError::upgrade_failed(int64_t from, int64_t to, std::string reason) {
    StorageError s;
    s.kind_ = Kind::UpgradeFailed;
    s.a_ = from;
    s.b_ = to;
    s.text_ = std::move(reason);
    return s;
}

std::string StorageError::message() const {
    switch (kind_) {
        case Kind::Sqlite: return "database error: " + sqlite_.message;
        case Kind::Migration: return "migration error: " + text_;
        case Kind::NotFound: return "task " + text_ + " not found";
        case Kind::Transition: return "invalid task transition from " + text_ + " to " + text2_;
        case Kind::Corrupted: return "corrupted value in column " + text_;
        case Kind::Settings: return "invalid settings value: " + text_;
        case Kind::Invalid: return "refused: " + text_;
        case Kind::TooNew:
            return "database schema " + std::to_string(a_) + " is newer than this version supports (" +
                   std::to_string(b_) + ")";
        case Kind::Backup: return "could not back up the database before upgrading it: " + text_;
        case Kind::UpgradeFailed:
            return "upgrading the database from schema " + std::to_string(a_) + " to " + std::to_string(b_) +
                   " failed: " + text_;
    }
    // Every case returns, so this is reached only if kind_ matches none of them.
    return {};
}

std::string StorageError::debug() const {
    switch (kind_) {
        case Kind::Sqlite: return "Sqlite(" + sqlite_.message + ", " + std::to_string(sqlite_.code) + ")";
        case Kind::Migration: return "Migration(" + text_ + ")";
        case Kind::NotFound: return "NotFound(" + text_ + ")";
        case Kind::Transition: return "Transition(" + text_ + ", " + text2_ + ")";
        case Kind::Corrupted: return "Corrupted(" + text_ + ")";
        case Kind::Settings: return "Settings(" + text_ + ")";
        case Kind::Invalid: return "Invalid(" + text_ + ")";
        case Kind::TooNew:
            return "TooNew { found: " + std::to_string(a_) + ", supported: " + std::to_string(b_) + " }";
        case Kind::Backup: return "Backup(" + text_ + ")";
        case Kind::UpgradeFailed:
            return "UpgradeFailed { from: " + std::to_string(a_) + ", to: " + std::to_string(b_) + ", reason: " +
                   text_ + " }";
    }
    return {};
}

Error StorageError::to_error() const {
    Error e(message());
    switch (kind_) {
        // detail() goes along as a further cause, because message() omits the result code.
        case Kind::Sqlite: e.caused_by(Error::from_parts(sqlite_.message, {sqlite_.detail()})); break;
        case Kind::Migration: {
            std::vector<std::string> causes;
            // An empty cause would otherwise add a blank entry to the chain.
            if (!text2_.empty()) causes.push_back(text2_);
            e.caused_by(Error::from_parts(text_, std::move(causes)));
            break;
        }
        case Kind::Settings: e.caused_by(Error::from_parts(text_, {})); break;
        // For the other kinds message() already contains every slot that was filled.
        default: break;
    }
    return e;
}

}  // namespace kestova::storage
