// Folder walks and the reconciliation of the library with what they found.
#include "kestova/library/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <future>
#include <system_error>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <unicode/unistr.h>

#include "kestova/library/indexer.hpp"
#include "kestova/library/tags.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/wal_checkpoints.hpp"
#include "text.hpp"

namespace kestova::library {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 7> kVideoExtensions{"mp4", "m4v", "webm", "mkv", "mov", "avi", "ogv"};
// "m4b" (audiobooks) beside the common audio formats: the focus catalogue finds audiobooks among
// the scanned rows, so scans must add them.
constexpr std::array<std::string_view, 10> kAudioExtensions{"mp3",  "m4a", "m4b", "flac", "ogg",
                                                            "oga",  "opus", "wav", "aac",  "weba"};

bool valid_utf8(std::string_view s) { return platform::decode_utf8_lossy(s) == s; }

// Full Unicode lower-casing; ASCII takes the short way.
std::string lower_text(std::string_view s) {
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return detail::ascii_lower(s);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).toLower().toUTF8String(out);
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Hidden entries and the download engines' unfinished files and working folders.
bool skipped_name(std::string_view raw_name) {
    const std::string name = detail::ascii_lower(platform::decode_utf8_lossy(raw_name));
    return name.starts_with('.') || ends_with(name, ".part") || ends_with(name, ".part.d") ||
           ends_with(name, ".ytdl") || name.find(".part-frag") != std::string::npos;
}

// The components of a path as given, without empty and "." components, so repeated separators
// and a trailing separator do not make two paths differ. The same components as iterating a
// std::filesystem::path, without building one (a scan compares every known row with it).
class Components {
public:
    explicit Components(std::string_view p) : rest_(p) {
        if (!p.empty() && p.find_first_not_of('/') == std::string_view::npos) {
            root_ = p.size() == 1 ? std::string_view("/") : p;  // "//" and longer: one component
            rest_ = {};
        } else if (!p.empty() && p.front() == '/') {
            root_ = "/";
        }
    }
    // The next component; empty at the end.
    std::string_view next() {
        if (!root_.empty()) return std::exchange(root_, std::string_view{});
        while (!rest_.empty()) {
            const std::size_t start = rest_.find_first_not_of('/');
            if (start == std::string_view::npos) break;
            rest_.remove_prefix(start);
            const std::size_t end = rest_.find('/');
            const std::string_view part = rest_.substr(0, end);
            rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
            if (part != ".") return part;
        }
        rest_ = {};
        return {};
    }

private:
    std::string_view rest_;
    std::string_view root_;
};

bool text_within(std::string_view path, std::string_view folder) {
    Components p(path);
    Components f(folder);
    for (std::string_view part = f.next(); !part.empty(); part = f.next())
        if (p.next() != part) return false;
    return true;
}

std::string path_key(std::string_view p) {
    std::string key;
    Components parts(p);
    for (std::string_view c = parts.next(); !c.empty(); c = parts.next()) {
        key += c;
        key.push_back('\0');
    }
    return key;
}

// The kind of a file name by its last extension; see media_kind_for_path.
std::optional<storage::MediaKind> kind_of_name(std::string_view name) {
    if (name == "." || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;  // no extension, or a dot file
    const std::string_view raw = name.substr(dot + 1);
    if (raw.empty() || !valid_utf8(raw)) return std::nullopt;
    const std::string lower = lower_text(raw);
    if (std::find(kVideoExtensions.begin(), kVideoExtensions.end(), lower) != kVideoExtensions.end())
        return storage::MediaKind::Video;
    if (std::find(kAudioExtensions.begin(), kAudioExtensions.end(), lower) != kAudioExtensions.end())
        return storage::MediaKind::Audio;
    return std::nullopt;
}

// The title of a file name; see title_from_path.
std::string title_of_name(std::string_view name) {
    std::string_view stem = name;
    if (name != "." && name != "..")
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) stem = name.substr(0, dot);
    if (!stem.empty() && valid_utf8(stem) && !detail::trim_unicode(stem).empty()) return std::string(stem);
    return "Untitled";
}

std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool metadata_readable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// What a file's metadata says of it, in the units of its row.
struct Stamp {
    uint64_t size = 0;
    int64_t modified_ms = 0;  // modification time, milliseconds since 1970
};

Stamp stamp_of(const struct stat& st) {
    const int64_t ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return {static_cast<uint64_t>(st.st_size), ms};
}

// A file to reconcile, with the facts read before the lock is taken.
struct Found {
    std::string text;  // the path's text (invalid sequences replaced)
    std::string title;
    storage::MediaKind kind{};
    std::optional<Stamp> stamp;  // nothing when its metadata cannot be read (stored size 0)
};

Found found_file(const std::string& path, storage::MediaKind kind, std::optional<Stamp> stamp) {
    Found f;
    f.text = valid_utf8(path) ? path : platform::decode_utf8_lossy(path);
    f.title = title_of_name(file_name_of(path));
    f.kind = kind;
    f.stamp = stamp;
    return f;
}

Found found_file(const std::string& path) {
    struct stat st {};
    std::optional<Stamp> stamp;
    if (::stat(path.c_str(), &st) == 0) stamp = stamp_of(st);
    return found_file(path, kind_of_name(file_name_of(path)).value_or(storage::MediaKind::Video), stamp);
}

// Whether the name is that of a tag write's temporary file (".<name>.kestova-tags.tmp").
bool tag_temp_name(std::string_view name) {
    constexpr std::string_view kSuffix = ".kestova-tags.tmp";
    return name.size() > kSuffix.size() + 1 && name.front() == '.' && ends_with(name, kSuffix);
}

// The walk: `on_file(path text, kind, dir_fd, name)` for each media file and `on_skipped(folder
// prefix, name)` for each entry skipped by its name, in walk order. See scan.hpp for the rules.
template <class OnFile, class OnSkipped>
void walk(const fs::path& folder, std::size_t entry_cap, OnFile on_file, OnSkipped on_skipped) {
    std::vector<std::pair<std::string, int>> stack{{folder.native(), 0}};
    std::size_t entries = 0;
    while (!stack.empty()) {
        auto [dir_path, depth] = std::move(stack.back());
        stack.pop_back();
        DIR* dir = ::opendir(dir_path.c_str());
        if (!dir) continue;  // missing or no access: nothing from it
        const int dir_fd = ::dirfd(dir);
        std::string prefix = dir_path;
        if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (++entries > entry_cap) {
                ::closedir(dir);
                return;
            }
            if (skipped_name(name)) {
                on_skipped(prefix, name);
                continue;
            }
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (depth < kScanDepthLimit) stack.emplace_back(prefix + std::string(name), depth + 1);
                continue;
            }
            if (type != DT_REG) continue;  // links of any kind, devices, sockets
            if (auto kind = kind_of_name(name)) on_file(prefix + std::string(name), *kind, dir_fd, entry->d_name);
        }
        ::closedir(dir);
    }
}

// What one reconciliation knows before the lock: the known rows whose files are gone from disk
// (id and path as read then).
struct PreRead {
    std::vector<std::pair<int64_t, std::string>> gone;
};

// `candidates` picks the rows to check; the files just found need no check. With `under`, only
// the rows whose path text begins with it are read (an index range: the rows a folder's walk can
// meet), else every present row. The rows are listed under the Library's lock, their files
// checked after it.
template <class Pick>
Result<PreRead> gone_known_rows(Library& library, const std::vector<Found>& found, Pick candidates,
                                std::optional<std::string_view> under = std::nullopt) {
    // Made at the first known row: a folder new to the library has none.
    std::optional<std::unordered_set<std::string_view>> present;
    std::vector<std::pair<int64_t, std::string>> unseen;
    auto listed = library.with_connection([&](storage::Connection& c) {
        auto visit = [&](int64_t id, std::string_view path) {
            if (!present) {
                present.emplace(found.size());
                for (const Found& f : found) present->insert(f.text);
            }
            if (candidates(path) && !present->contains(path)) unseen.emplace_back(id, std::string(path));
        };
        return under ? storage::visit_present_media_under(c, *under, visit) : storage::visit_present_media(c, visit);
    });
    if (!listed) return fail(listed.error().to_error());
    PreRead pre;
    for (auto& row : unseen)
        if (!metadata_readable(row.second)) pre.gone.push_back(std::move(row));
    return pre;
}

struct Reconciled {
    ScanCounts counts;
    uint32_t changed = 0;             // known rows whose file changed since the row was written
    bool dropped_query_indexes = false;  // a bulk load: the caller has them rebuilt at its end
};

// A bulk load (at least this many new rows, and at least as many as the table held) inserts
// without the query indexes: rebuilding them once afterwards is several times cheaper than
// keeping them up to date row by row (a fresh library of 100,000 files is the usual case).
constexpr std::size_t kBulkLoadRows = 4096;

// The bulk-load rule for one scan call over several folders: decided by the first folder that
// adds kBulkLoadRows rows, and kept for the folders after it, whose rows would otherwise soon
// be fewer than the table's and go in with every index kept row by row.
struct BulkLoad {
    bool decided = false;
    bool dropped = false;
};

storage::StorageResult<int64_t> media_row_count(storage::Connection& c) {
    auto st = c.prepare("SELECT count(*) FROM media");
    if (!st) return storage::storage_fail(std::move(st.error()));
    auto row = st->step();
    if (!row) return storage::storage_fail(std::move(row.error()));
    return *row ? st->integer(0) : 0;
}

// Rebuilds the query indexes a bulk load dropped, on every way out of the scan.
struct IndexRebuild {
    Library& library;
    bool pending = false;
    ~IndexRebuild() {
        if (pending)
            (void)library.with_connection([](storage::Connection& c) { return storage::ensure_query_indexes(c); });
    }
};

// The statements of one reconciliation, in one transaction under the Library's lock. Rows known
// only after the pre-read (written meanwhile by another service) are left as they are. New rows
// go in with multi-row statements, and the missing flags of many rows with one statement each
// way; a known file whose size differs from its row, or that was modified after its row, gets
// its tags read again (a tag write whose row update did not happen, or an outside tag editor).
// `read_known(c)` lists the known rows that the files may match (every row, or those under the
// walked folder); gone rows are marked missing when they are still present at the same path.
template <class ReadKnown, class InScope>
storage::StorageResult<Reconciled> reconcile(storage::Connection& c, const std::vector<Found>& files,
                                             const PreRead& pre, ReadKnown read_known, InScope in_scope,
                                             BulkLoad& bulk) {
    Reconciled out;
    ScanCounts& counts = out.counts;
    auto presence = read_known(c);
    if (!presence) return storage::storage_fail(std::move(presence.error()));
    auto removed = storage::load_removed_paths(c);
    if (!removed) return storage::storage_fail(std::move(removed.error()));
    // Immediate: the transaction reads (the row count of a bulk load) before it writes, and a
    // deferred one whose snapshot another connection wrote past meanwhile fails at its first
    // write with "database is locked" at once, without waiting; this one waits for the lock.
    auto tx = storage::Transaction::begin(c, storage::Transaction::Mode::Immediate);
    if (!tx) return storage::storage_fail(std::move(tx.error()));

    std::unordered_map<std::string_view, std::size_t> known;  // path → index in presence
    known.reserve(presence->size());
    for (std::size_t i = 0; i < presence->size(); ++i) known.emplace((*presence)[i].path, i);

    const int64_t now = storage::now_millis();
    std::vector<const Found*> fresh;
    std::vector<int64_t> restored;
    std::vector<bool> restored_now(presence->size(), false);
    struct Changed {
        int64_t id;
        Stamp stamp;
    };
    std::vector<Changed> changed;
    for (const Found& f : files) {
        if (!removed->empty() && removed->contains(f.text)) continue;
        if (auto it = known.find(f.text); it != known.end()) {
            const storage::MediaPresence& row = (*presence)[it->second];
            if (row.missing && !restored_now[it->second]) {
                restored_now[it->second] = true;
                restored.push_back(row.id);
            }
            if (f.stamp && (f.stamp->size != row.size_bytes || f.stamp->modified_ms > row.modified_at))
                changed.push_back({row.id, *f.stamp});
            continue;
        }
        fresh.push_back(&f);
    }
    // In path order: the path index then grows at one end instead of everywhere. A folder's walk
    // comes sorted already.
    auto by_path = [](const Found* a, const Found* b) { return a->text < b->text; };
    if (!std::is_sorted(fresh.begin(), fresh.end(), by_path)) std::sort(fresh.begin(), fresh.end(), by_path);
    std::vector<storage::NewMedia> added(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        added[i].path = fresh[i]->text;
        added[i].title = fresh[i]->title;
        added[i].kind = fresh[i]->kind;
        added[i].size_bytes = fresh[i]->stamp ? fresh[i]->stamp->size : 0;
    }
    if (!bulk.decided && added.size() >= kBulkLoadRows) {
        auto rows = media_row_count(c);
        if (!rows) return storage::storage_fail(std::move(rows.error()));
        bulk.decided = true;
        bulk.dropped = static_cast<int64_t>(added.size()) >= *rows;
    }
    // Dropped again for each folder of the load: a connection opened meanwhile adds them back.
    if (bulk.dropped && !added.empty()) {
        if (auto r = storage::drop_query_indexes(c); !r) return storage::storage_fail(std::move(r.error()));
        out.dropped_query_indexes = true;
    }
    if (auto r = bulk.dropped ? storage::upsert_media_bulk(c, added) : storage::upsert_media_batch(c, added); !r)
        return storage::storage_fail(std::move(r.error()));
    if (auto r = storage::set_media_missing_batch(c, restored, false); !r) return storage::storage_fail(std::move(r.error()));
    for (const Changed& ch : changed) {
        // Never a stored time before the file's own, so that a file dated in the future is
        // read again once, not at every scan.
        const int64_t at = std::max(now, ch.stamp.modified_ms);
        if (auto r = storage::mark_media_changed(c, ch.id, ch.stamp.size, at); !r)
            return storage::storage_fail(std::move(r.error()));
    }

    std::vector<int64_t> missing;
    if (!pre.gone.empty()) {
        std::unordered_map<int64_t, std::string_view> gone;  // id → path when found gone
        std::vector<int64_t> ids;
        for (const auto& [id, path] : pre.gone) {
            gone.emplace(id, path);
            ids.push_back(id);
        }
        auto now_known = storage::list_media_presence_of(c, ids);
        if (!now_known) return storage::storage_fail(std::move(now_known.error()));
        for (const auto& row : *now_known)
            if (!row.missing && gone.at(row.id) == row.path && in_scope(row.path)) missing.push_back(row.id);
    }
    if (auto r = storage::set_media_missing_batch(c, missing, true); !r) return storage::storage_fail(std::move(r.error()));
    if (auto r = tx->commit(); !r) return storage::storage_fail(std::move(r.error()));
    counts.added = static_cast<uint32_t>(added.size());
    counts.restored = static_cast<uint32_t>(restored.size());
    counts.missing = static_cast<uint32_t>(missing.size());
    out.changed = static_cast<uint32_t>(changed.size());
    return out;
}

// A folder's media files with their facts, in path order; stale tag temporary files in the walked folders are
// removed on the way (left by a save that was killed before its rename; running saves keep theirs).
std::vector<Found> walk_for_scan(const std::string& folder) {
    std::vector<Found> files;
    std::vector<std::string> temps;
    walk(
        fs::path(folder), kScanEntryCap,
        [&](const std::string& p, storage::MediaKind kind, int dir_fd, const char* name) {
            struct stat st {};
            std::optional<Stamp> stamp;
            if (::fstatat(dir_fd, name, &st, 0) == 0) stamp = stamp_of(st);
            files.push_back(found_file(p, kind, stamp));
        },
        [&](const std::string& prefix, std::string_view name) {
            if (tag_temp_name(name)) temps.push_back(prefix + std::string(name));
        });
    for (const auto& temp : temps) (void)remove_stale_tag_temp(temp);
    // Sorted here, on the walk's own thread, for the reconciliation's inserts in path order.
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.text < b.text; });
    return files;
}

bool anything(const Reconciled& r) { return r.counts.added || r.counts.missing || r.counts.restored || r.changed; }

}  // namespace

std::optional<storage::MediaKind> media_kind_for_path(const fs::path& path) {
    return kind_of_name(path.filename().native());
}

std::string title_from_path(const fs::path& path) { return title_of_name(path.filename().native()); }

bool path_within(const fs::path& path, const fs::path& folder) { return text_within(path.native(), folder.native()); }

std::vector<fs::path> scan_media_folder(const fs::path& folder, std::size_t entry_cap) {
    std::vector<fs::path> found;
    walk(folder, entry_cap, [&](std::string p, storage::MediaKind, int, const char*) { found.emplace_back(std::move(p)); },
         [](const std::string&, std::string_view) {});
    return found;
}

Result<ScanCounts> scan_folders(Library& library, const std::vector<std::string>& folders) {
    // The walk of the next folder runs on a thread of its own while this one is reconciled
    // (inline when no thread can be started); at most one walk runs ahead.
    auto walk_ahead = [](const std::string& folder) {
        try {
            return std::async(std::launch::async, walk_for_scan, std::cref(folder));
        } catch (const std::system_error&) {
            return std::async(std::launch::deferred, walk_for_scan, std::cref(folder));
        }
    };
    // Each folder's transaction fills the log past the checkpoint size: its copy into the
    // database file runs beside the next folder's work. Declared before the index rebuild, so
    // that the rebuild's checkpoint is done before the scan answers.
    std::optional<storage::BackgroundCheckpoints> checkpoints;
    library.with_connection([&](storage::Connection& c) { checkpoints.emplace(c); });
    ScanCounts totals;
    IndexRebuild rebuild{library};
    BulkLoad bulk;
    std::future<std::vector<Found>> ahead;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder_text = folders[i];
        std::future<std::vector<Found>> next;
        if (i + 1 < folders.size()) next = walk_ahead(folders[i + 1]);
        const std::vector<Found> files = i == 0 ? walk_for_scan(folder_text) : ahead.get();
        ahead = std::move(next);

        // Every walked path's text begins with the walk's prefix (invalid sequences replaced, as
        // in the paths): the rows under it are all the walk can meet.
        const std::string prefix =
            platform::decode_utf8_lossy(folder_text.ends_with('/') ? folder_text : folder_text + '/');
        auto in_scope = [&](std::string_view stored) { return text_within(stored, folder_text); };
        auto pre = gone_known_rows(library, files, in_scope, prefix);
        if (!pre) return fail(std::move(pre.error()));

        auto under_folder = [&](storage::Connection& c) { return storage::list_media_presence_under(c, prefix); };
        auto done = library.with_connection(
            [&](storage::Connection& c) { return reconcile(c, files, *pre, under_folder, in_scope, bulk); });
        if (!done) return fail(done.error().to_error());
        rebuild.pending = rebuild.pending || done->dropped_query_indexes;
        if (anything(*done)) {
            run_change_hook(library);
            raise_wake(library);
        }
        totals.added += done->counts.added;
        totals.missing += done->counts.missing;
        totals.restored += done->counts.restored;
    }
    raise_wake(library);
    bump_change_counter();
    return totals;
}

Result<ScanCounts> sync_listed_files(Library& library, const std::vector<std::string>& files) {
    std::vector<Found> accepted;
    std::unordered_set<std::string> listed;  // path keys
    for (const std::string& text : files) {
        if (accepted.size() >= kListedCap) break;
        const fs::path p(text);
        if (!p.is_absolute() || !media_kind_for_path(p)) continue;
        std::string key = path_key(text);
        if (listed.contains(key)) continue;
        if (!is_regular_file(text)) continue;
        listed.insert(std::move(key));
        Found f = found_file(text);
        f.text = text;  // stored as given
        accepted.push_back(std::move(f));
    }
    auto not_listed = [&](std::string_view stored) { return !listed.contains(path_key(stored)); };
    auto pre = gone_known_rows(library, accepted, not_listed);
    if (!pre) return fail(std::move(pre.error()));

    auto every_row = [](storage::Connection& c) { return storage::list_media_presence(c); };
    BulkLoad bulk;
    auto done = library.with_connection(
        [&](storage::Connection& c) { return reconcile(c, accepted, *pre, every_row, not_listed, bulk); });
    if (!done) return fail(done.error().to_error());
    IndexRebuild rebuild{library, done->dropped_query_indexes};
    if (anything(*done)) {
        run_change_hook(library);
        raise_wake(library);
    }
    raise_wake(library);
    bump_change_counter();
    return done->counts;
}

}  // namespace kestova::library
