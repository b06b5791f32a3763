/*
 * Copies a database into a backups folder before its schema changes, and keeps the number of such
 * copies bounded. The file name carries the schema version and a time stamp in milliseconds;
 * listing parses that stamp back, and pruning sorts by it, so the name format and the parser must
 * change together. Pruning runs only after a successful copy, so a failed one costs no older
 * backup.
 */
#include "kestova/storage/backup.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "kestova/storage/database.hpp"
#include "kestova/common/text.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace fs = std::filesystem;
namespace {

// Falls back to "database" for a name that is not valid UTF-8, because the listing skips such
// names and pruning would then never find the copies.
std::string stem_of(const fs::path& database) {
    std::string stem = database.filename().empty() ? std::string() : database.stem().string();
    if (stem.empty() || !text::valid_utf8(stem)) return "database";
    return stem;
}

void prune(const fs::path& backups, const std::string& prefix) {
    auto entries = list_backup_files(backups, prefix);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupEntry& a, const BackupEntry& b) { return a.stamp > b.stamp; });
    for (std::size_t i = kBackupsKept; i < entries.size(); ++i) {
        std::error_code ec;
        fs::remove(entries[i].path, ec);  // a file that cannot be deleted stays
    }
}

}  // namespace

// Answers matches in directory order, unsorted. For prefix "library-schema", the name
// "library-schema3-1700.db" leaves "3-1700" in the middle and gives stamp 1700; names without a
// dash or a fully numeric stamp that fits int64 are skipped.
std::vector<BackupEntry> list_backup_files(const fs::path& backups, std::string_view prefix) {
    std::vector<BackupEntry> out;
    std::error_code ec;
    fs::directory_iterator it(backups, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!text::valid_utf8(name)) continue;
        if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - 3, 3, ".db") != 0) continue;
        std::string_view middle(name);
        middle = middle.substr(prefix.size(), name.size() - prefix.size() - 3);
        auto dash = middle.find('-');
        if (dash == std::string_view::npos) continue;
        std::string_view digits = middle.substr(dash + 1);
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        if (digits.empty()) continue;
        int64_t stamp = 0;
        auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), stamp);
        if (err != std::errc() || end != digits.data() + digits.size()) continue;
        out.push_back({stamp, it->path()});
    }
    return out;
}

StorageResult<fs::path> backup_before_upgrade(Connection& c, const fs::path& database, const fs::path& backups,
                                              int64_t schema) {
    std::error_code ec;
    fs::create_directories(backups, ec);
    if (ec) return storage_fail(StorageError::backup(ec.message()));
    if (!fs::is_directory(backups, ec)) {
        return storage_fail(StorageError::backup(backups.string() + " is not a folder"));
    }
    const std::string stem = stem_of(database);
    const fs::path target = backups / (stem + "-schema" + std::to_string(schema) + "-" + std::to_string(now_millis()) + ".db");
    const std::string target_text = target.string();
    if (!text::valid_utf8(target_text)) return storage_fail(StorageError::backup("backup path is not valid UTF-8"));

    // Remembered so that the cleanup below deletes only a file this call created, not one that was
    // already there.
    const bool existed = fs::exists(target, ec);
    // The lambda keeps an early return of KV_TRY inside it, so every failure still reaches the
    // cleanup. VACUUM INTO writes a consistent snapshot, including changes still in the
    // write-ahead log.
    auto copied = [&]() -> StorageStatus {
        KV_TRY_ASSIGN(auto st, c.prepare("VACUUM INTO ?1"));
        KV_TRY(st.bind(1, target_text));
        KV_TRY(st.execute());
        return {};
    }();
    if (!copied) {
        // Never leave a half-written copy behind to compete with the good ones.
        if (!existed) {
            for (const char* suffix : {"", "-journal", "-wal"}) fs::remove(target_text + suffix, ec);
        }
        return storage_fail(std::move(copied.error()));
    }
    // The prefix stops before the version number, so copies of all schema versions share one
    // limit.
    prune(backups, stem + "-schema");
    return target;
}

}  // namespace kestova::storage
