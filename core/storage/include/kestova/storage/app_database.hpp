// The start-up check of the library database: open or create <data folder>/kestova.db, back it
// up into <data folder>/backups before upgrading an older schema, migrate it, and report the
// outcome. Never fails: every problem is a code in the outcome ("open", "too_new", "backup",
// "upgrade_failed"; empty when the database is ready). Keeps nothing open: its own short-lived
// connection is closed before it answers. Any thread; other connections to the file are arbitrated
// by SQLite's locking and the busy timeout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kestova::storage {

inline constexpr const char* kDatabaseFileName = "kestova.db";
inline constexpr const char* kBackupsFolderName = "backups";

struct DatabaseOpenOutcome {
    std::string code;
    std::string database_path;
    int64_t schema_before = 0;  // success and "upgrade_failed"
    int64_t schema_after = 0;   // success and "upgrade_failed"
    int64_t found = 0;          // "too_new"
    int64_t supported = 0;      // "too_new"
    std::optional<std::string> backup_path;
    std::optional<std::string> detail;  // "open", "backup", "upgrade_failed": the failure's message
};

DatabaseOpenOutcome open_app_database(const std::filesystem::path& data_folder);

}  // namespace kestova::storage
