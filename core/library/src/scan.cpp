// Folder walks and the reconciliation of the library with what they found.
#include "kestova/library/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <unicode/unistr.h>

#include "kestova/library/indexer.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/storage/media_store.hpp"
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
// and a trailing separator do not make two paths differ.
std::vector<std::string> components(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
        const std::string& s = part.native();
        if (s.empty() || s == ".") continue;
        out.push_back(s);
    }
    return out;
}

std::string path_key(const fs::path& p) {
    std::string key;
    for (const auto& c : components(p)) {
        key += c;
        key.push_back('\0');
    }
    return key;
}

// The file's length, or nothing when its metadata cannot be read.
std::optional<uint64_t> file_length(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool metadata_readable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file to reconcile, with the facts read before the lock is taken.
struct Found {
    std::string text;  // the path's text (invalid sequences replaced)
    std::string title;
    storage::MediaKind kind{};
    uint64_t size = 0;
};

Found found_file(const fs::path& p) {
    Found f;
    f.text = platform::decode_utf8_lossy(p.native());
    f.title = title_from_path(p);
    f.kind = media_kind_for_path(p).value_or(storage::MediaKind::Video);
    f.size = file_length(p.native()).value_or(0);
    return f;
}

// What one reconciliation needs to know about known rows before the lock: which of them are
// gone from disk. `candidates` picks the rows to check.
template <class Pick>
Result<std::unordered_set<std::string>> gone_known_rows(Library& library, Pick candidates) {
    auto presence = library.with_connection([](storage::Connection& c) { return storage::list_media_presence(c); });
    if (!presence) return fail(presence.error().to_error());
    std::unordered_set<std::string> gone;
    for (const auto& row : *presence) {
        if (row.missing || !candidates(row.path)) continue;
        if (!metadata_readable(row.path)) gone.insert(row.path);
    }
    return gone;
}

// The statements of one reconciliation, in one transaction under the Library's lock. Rows known
// only after the pre-read (written meanwhile by another service) are left as they are.
template <class InScope>
storage::StorageResult<ScanCounts> reconcile(storage::Connection& c, const std::vector<Found>& files,
                                             const std::unordered_set<std::string>& gone, InScope in_scope) {
    ScanCounts counts;
    auto presence = storage::list_media_presence(c);
    if (!presence) return storage::storage_fail(std::move(presence.error()));
    auto removed = storage::load_removed_paths(c);
    if (!removed) return storage::storage_fail(std::move(removed.error()));
    auto tx = storage::Transaction::begin(c);
    if (!tx) return storage::storage_fail(std::move(tx.error()));

    std::unordered_map<std::string_view, std::pair<int64_t, bool>> known;
    known.reserve(presence->size());
    for (const auto& row : *presence) known.emplace(row.path, std::make_pair(row.id, row.missing));

    for (const Found& f : files) {
        if (removed->contains(f.text)) continue;
        if (auto it = known.find(f.text); it != known.end()) {
            if (it->second.second) {
                if (auto r = storage::set_media_missing(c, it->second.first, false); !r)
                    return storage::storage_fail(std::move(r.error()));
                it->second.second = false;
                ++counts.restored;
            }
            continue;
        }
        storage::NewMedia m;
        m.path = f.text;
        m.title = f.title;
        m.kind = f.kind;
        m.size_bytes = f.size;
        auto stored = storage::upsert_media(c, m);
        if (!stored) return storage::storage_fail(std::move(stored.error()));
        ++counts.added;
    }

    if (!presence->empty()) {
        for (const auto& row : *presence) {
            if (row.missing || !in_scope(row.path) || !gone.contains(row.path)) continue;
            if (auto r = storage::set_media_missing(c, row.id, true); !r) return storage::storage_fail(std::move(r.error()));
            ++counts.missing;
        }
    }
    if (auto r = tx->commit(); !r) return storage::storage_fail(std::move(r.error()));
    return counts;
}

bool anything(const ScanCounts& c) { return c.added || c.missing || c.restored; }

}  // namespace

std::optional<storage::MediaKind> media_kind_for_path(const fs::path& path) {
    const fs::path ext = path.extension();
    if (ext.empty()) return std::nullopt;
    std::string_view raw = ext.native();
    raw.remove_prefix(1);  // the dot
    if (raw.empty() || !valid_utf8(raw)) return std::nullopt;
    const std::string lower = lower_text(raw);
    if (std::find(kVideoExtensions.begin(), kVideoExtensions.end(), lower) != kVideoExtensions.end())
        return storage::MediaKind::Video;
    if (std::find(kAudioExtensions.begin(), kAudioExtensions.end(), lower) != kAudioExtensions.end())
        return storage::MediaKind::Audio;
    return std::nullopt;
}

std::string title_from_path(const fs::path& path) {
    const std::string stem = path.stem().native();
    if (!stem.empty() && valid_utf8(stem) && !detail::trim_unicode(stem).empty()) return stem;
    return "Untitled";
}

bool path_within(const fs::path& path, const fs::path& folder) {
    const auto p = components(path);
    const auto f = components(folder);
    if (f.size() > p.size()) return false;
    return std::equal(f.begin(), f.end(), p.begin());
}

std::vector<fs::path> scan_media_folder(const fs::path& folder, std::size_t entry_cap) {
    std::vector<fs::path> found;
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
                return found;
            }
            if (skipped_name(name)) continue;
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
            fs::path p(prefix + std::string(name));
            if (media_kind_for_path(p)) found.push_back(std::move(p));
        }
        ::closedir(dir);
    }
    return found;
}

Result<ScanCounts> scan_folders(Library& library, const std::vector<std::string>& folders) {
    ScanCounts totals;
    for (const std::string& folder_text : folders) {
        const fs::path folder(folder_text);
        std::vector<Found> files;
        for (const auto& p : scan_media_folder(folder)) files.push_back(found_file(p));
        auto in_scope = [&](const std::string& stored) { return path_within(fs::path(stored), folder); };
        auto gone = gone_known_rows(library, in_scope);
        if (!gone) return fail(std::move(gone.error()));

        auto counts = library.with_connection(
            [&](storage::Connection& c) { return reconcile(c, files, *gone, in_scope); });
        if (!counts) return fail(counts.error().to_error());
        if (anything(*counts)) {
            run_change_hook(library);
            raise_wake(library);
        }
        totals.added += counts->added;
        totals.missing += counts->missing;
        totals.restored += counts->restored;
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
        std::string key = path_key(p);
        if (listed.contains(key)) continue;
        if (!is_regular_file(text)) continue;
        listed.insert(std::move(key));
        Found f = found_file(p);
        f.text = text;  // stored as given
        accepted.push_back(std::move(f));
    }
    auto not_listed = [&](const std::string& stored) { return !listed.contains(path_key(fs::path(stored))); };
    auto gone = gone_known_rows(library, not_listed);
    if (!gone) return fail(std::move(gone.error()));

    auto counts = library.with_connection(
        [&](storage::Connection& c) { return reconcile(c, accepted, *gone, not_listed); });
    if (!counts) return fail(counts.error().to_error());
    if (anything(*counts)) {
        run_change_hook(library);
        raise_wake(library);
    }
    raise_wake(library);
    bump_change_counter();
    return *counts;
}

}  // namespace kestova::library
