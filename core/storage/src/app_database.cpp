/*
 * Opens the database in a data folder, upgrades it when needed and answers one outcome for both
 * success and failure. The schema version found there decides the path: a newer one is refused
 * untouched, zero or the current one goes straight to preparation, and the rest are copied to the
 * backups folder first, so that no upgrade starts without a finished copy.
 */
#include "kestova/storage/app_database.hpp"

#include <system_error>

#include "kestova/storage/backup.hpp"
#include "kestova/storage/database.hpp"

namespace kestova::storage {
namespace fs = std::filesystem;

DatabaseOpenOutcome open_app_database(const fs::path& data_folder) {
    DatabaseOpenOutcome out;
    const fs::path database = data_folder / kDatabaseFileName;
    const fs::path backups = data_folder / kBackupsFolderName;
    out.database_path = database.string();
    auto problem = [&](const char* code, std::string detail) {
        out.code = code;
        out.detail = std::move(detail);
        return out;
    };

    // An empty folder would put the database in whatever the working directory happens to be.
    if (data_folder.empty()) return problem("open", "no data folder given");
    std::error_code ec;
    fs::create_directories(data_folder, ec);
    if (ec) return problem("open", ec.message());

    auto opened = Connection::open(out.database_path);
    if (!opened) return problem("open", opened.error().message());
    Connection c = std::move(*opened);
    // Set before the version is read, so that a lock held elsewhere is waited for instead of
    // failing at once.
    c.set_busy_timeout(kBusyTimeoutMs);
    auto version = schema_version(c);
    if (!version) return problem("open", version.error().message());
    const int64_t v = *version;
    const int64_t newest = static_cast<int64_t>(build_migrations().size());

    if (v > newest) {
        out.code = "too_new";
        out.found = v;
        out.supported = newest;
        return out;
    }
    // With 12 migrations, versions 0 and 12 need no copy, while 11 falls through to the backup.
    if (v == 0 || v == newest) {
        auto prepared = prepare_connection(std::move(c));
        if (!prepared) return problem("open", prepared.error().message());
        out.schema_before = v;
        out.schema_after = newest;
        return out;
    }
    auto copy = backup_before_upgrade(c, database, backups, v);
    if (!copy) return problem("backup", copy.error().message());
    out.backup_path = copy->string();
    auto prepared = prepare_connection(std::move(c));
    // Filled in before the result is checked, so an upgrade_failed outcome also carries both
    // versions and the backup path.
    out.schema_before = v;
    out.schema_after = newest;
    if (!prepared) return problem("upgrade_failed", prepared.error().message());
    return out;
}

}  // namespace kestova::storage
