// Copies of the database taken before an upgrade, in the "backups" folder beside it.
//
// A copy is named <stem>-schema<N>-<ms>.db (stem: the database file name without extension,
// "database" when there is none) and written with VACUUM INTO on the given connection, before
// that connection is migrated. Afterwards only the three newest copies of the stem remain.
// Failures: the folder cannot be made, or the path is not UTF-8: Backup; the copy fails: Sqlite,
// and the partial file it left is removed before pruning, so pruning never removes the last good
// copy. Pruning problems never fail the backup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/sqlite.hpp"

namespace kestova::storage {

inline constexpr std::size_t kBackupsKept = 3;

struct BackupEntry {
    int64_t stamp{};
    std::filesystem::path path;
};

// Answers the path of the new copy.
StorageResult<std::filesystem::path> backup_before_upgrade(Connection& c, const std::filesystem::path& database,
                                                           const std::filesystem::path& backups, int64_t schema);
// Entries named <prefix><anything>-<signed integer>.db, in folder order; empty when unreadable.
std::vector<BackupEntry> list_backup_files(const std::filesystem::path& backups, std::string_view prefix);

}  // namespace kestova::storage
