/*
 * Sorts library rows whose file is missing into groups by cause, and repairs rows by pointing them
 * at a file's new place. health_missing first clears the flag on rows whose file is back, then
 * files the others under an absent volume, a move or the lost group, using volume_root and an
 * index of present rows. relocate_media does the repair for one row; relocate_found and
 * relocate_in call it for each row they can pair with a path. Database work in health_missing and
 * relocate_media runs inside short lock scopes, and the change hook and the wake come after the
 * commit, with the lock released.
 */
#include "kestova/library/missing_files.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "kestova/api/utf8.hpp"
#include "kestova/library/cover_store.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::library {
namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_drive(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}
// Length of "<server>\<share>" at the start of `s` (both present), else 0.
std::size_t server_share_length(std::string_view s) {
    // With "srv\share\a.mp4", a stops at index 3 and b at index 9, so the result is 9. When
    // nothing follows the share, b is the end and the whole text counts. An empty server or share
    // gives 0.
    auto a = std::find_if(s.begin(), s.end(), is_separator);
    if (a == s.begin() || a == s.end()) return 0;
    auto b = std::find_if(a + 1, s.end(), is_separator);
    if (b == a + 1) return 0;
    return static_cast<std::size_t>(b - s.begin());
}

// The drive or share prefix of a path written the Windows way ("E:", "\\server\share",
// "\\?\E:", "\\?\UNC\server\share", "\\?\<name>"), recognised on the text so that rows stored
// with such paths group by their drive on every platform.
std::optional<std::string> windows_prefix(std::string_view s) {
    // The letter keeps the case it was written in, so "e:" and "E:" are different prefixes and
    // form different groups.
    if (is_drive(s)) return std::string(s.substr(0, 2));
    if (s.size() < 2 || !is_separator(s[0]) || !is_separator(s[1])) return std::nullopt;
    std::string_view rest = s.substr(2);
    if (rest.size() >= 2 && rest[0] == '?' && rest[1] == '\\') {
        std::string_view v = rest.substr(2);
        // Four characters for "\\?\" and two for the drive: "\\?\E:\a.mp4" gives "\\?\E:".
        if (is_drive(v)) return std::string(s.substr(0, 4 + 2));
        if (v.size() >= 4 && (v.substr(0, 3) == "UNC" || v.substr(0, 3) == "unc") && v[3] == '\\') {
            std::size_t n = server_share_length(v.substr(4));
            // Four characters for "\\?\", four for "UNC\", then the server and share:
            // "\\?\UNC\srv\share\a.mp4" has n = 9 and gives the first 17 characters.
            if (n) return std::string(s.substr(0, 4 + 4 + n));
            // Stops here because the branch below would otherwise take "UNC" itself for a volume
            // name.
            return std::nullopt;
        }
        auto end = std::find(v.begin(), v.end(), '\\');
        if (end == v.begin()) return std::nullopt;
        return std::string(s.substr(0, 4 + static_cast<std::size_t>(end - v.begin())));
    }
    std::size_t n = server_share_length(rest);
    if (n) return std::string(s.substr(0, 2 + n));
    return std::nullopt;
}

// How many leading components name the volume for a rooted path, or 0 when it has none.
std::size_t root_depth(const std::vector<std::string>& c) {
    if (c.empty()) return 0;
    if (c[0] == "Volumes" || c[0] == "mnt") return 2;
    // The depth counts the fixed folder too: "/media/user/disk/a.mp4" has its volume at
    // "/media/user/disk", three components down, while "/mnt/usb/a.mp4" needs only two.
    if (c[0] == "media") return 3;
    if (c[0] == "run") return c.size() > 1 && c[1] == "media" ? 4 : 0;
    // "self" and "emulated" are not treated as volumes, so a missing file below them is judged as
    // moved or lost, never as an absent volume.
    if (c[0] == "storage") return c.size() > 1 && c[1] != "self" && c[1] != "emulated" ? 2 : 0;
    return 0;
}

// Identifies a file by name and size. The name must come from lowercase_file_name on both the
// storing and the searching side, or equal files would not meet.
struct PresentKey {
    std::string name;
    uint64_t size;
    bool operator==(const PresentKey&) const = default;
};
struct PresentKeyHash {
    std::size_t operator()(const PresentKey& k) const noexcept {
        // The product wraps around, which is harmless for a hash. Keys that still collide are told
        // apart by operator==.
        return std::hash<std::string>()(k.name) ^ (std::hash<uint64_t>()(k.size) * 0x9E3779B97F4A7C15ull);
    }
};

struct PresentRow {
    std::string path;
    uint64_t size;
};

// Component texts of a rooted path without "." and ".." (its normal components).
std::vector<std::string> normal_components(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& c : p.relative_path()) {
        const std::string& t = c.native();
        // A trailing slash yields an empty last component, which would otherwise count towards the
        // depth that volume_root compares. ".." is left out, not resolved.
        if (t.empty() || t == "." || t == "..") continue;
        out.push_back(t);
    }
    return out;
}

api::MissingFileInfo file_info(const storage::MediaRecord& row, std::optional<std::string> suggested = std::nullopt) {
    api::MissingFileInfo f;
    f.id = row.id;
    f.path = row.path;
    f.title = row.title;
    f.isVideo = row.kind != storage::MediaKind::Audio;
    f.suggestedPath = std::move(suggested);
    return f;
}

// A group under construction, found again by its key.
struct GroupList {
    // Groups stay in the order in which they were first met. The map holds indexes, not pointers,
    // because growing the vector can move its elements.
    std::vector<api::MissingGroupInfo> groups;
    std::unordered_map<std::string, std::size_t> by_key;

    // The reference holds only until the next call that adds a group, so callers append their file
    // at once. For a known key the cause, label and detail passed in are ignored.
    api::MissingGroupInfo& get(const std::string& key, api::MissingCause cause, std::string label,
                               std::optional<std::string> detail) {
        auto [it, fresh] = by_key.try_emplace(key, groups.size());
        if (fresh) {
            api::MissingGroupInfo g;
            g.cause = cause;
            g.key = key;
            g.label = std::move(label);
            g.detail = std::move(detail);
            groups.push_back(std::move(g));
        }
        return groups[it->second];
    }
};

bool exists_on_disk(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    // An error while asking, such as a refused access, counts as absent.
    return !ec && fs::exists(st);
}

}  // namespace

std::optional<fs::path> volume_root(const fs::path& path) {
    const std::string& text = path.native();
    // The backslash makes "E:" the root of the drive; without it Windows reads the text as the
    // current folder on that drive. Elsewhere "E:\" is just an ordinary relative name that
    // normally does not exist, so such rows end up under an absent volume.
    if (auto prefix = windows_prefix(text)) return fs::path(*prefix + "\\");
    if (text.empty() || !is_separator(text[0])) return std::nullopt;
    std::vector<std::string> c = normal_components(path);
    std::size_t n = root_depth(c);
    // The path must reach below its volume: "/mnt/usb/a.mp4" gives "/mnt/usb", but "/mnt/usb"
    // itself gives nothing.
    if (n == 0 || c.size() <= n) return std::nullopt;
    std::string root;
    for (std::size_t i = 0; i < n; ++i) root += "/" + c[i];
    return fs::path(root);
}

std::string lowercase_file_name(const fs::path& path) {
    if (!path.has_filename()) return {};
    return lower_text(platform::decode_utf8_lossy(path.filename().native()));
}

std::string parent_folder_text(const fs::path& path) {
    if (!path.has_relative_path()) return {};  // a root has no parent
    return platform::decode_utf8_lossy(path.parent_path().native());
}

LibraryResult<std::vector<api::MissingGroupInfo>> health_missing(Library& library) {
    // 1–2. Rows whose file is back at the stored path become present again, in one transaction.
    std::vector<storage::MediaRecord> missing;
    {
        // The rows are taken out of the lock scope so that the disk checks below, which can be
        // slow, do not hold the lock.
        auto guard = library.lock();
        auto rows = storage::list_missing_media(*guard);
        if (!rows) return library_fail(std::move(rows.error()));
        missing = std::move(*rows);
    }
    std::vector<int64_t> back;
    for (const auto& r : missing)
        if (file_present(r.path)) back.push_back(r.id);
    if (!back.empty()) {
        {
            auto guard = library.lock();
            auto tx = storage::Transaction::begin(*guard, storage::Transaction::Mode::Immediate);
            if (!tx) return library_fail(std::move(tx.error()));
            for (int64_t id : back)
                if (auto s = storage::set_media_missing(*guard, id, false); !s) return library_fail(std::move(s.error()));
            if (auto s = tx->commit(); !s) return library_fail(std::move(s.error()));
        }
        run_rows_change_hook(library);
        raise_wake(library);
    }

    // 3. The missing rows again and the present-file index.
    std::vector<PresentRow> present;
    {
        // The lock was released in between and some rows may have come back, so the list is read
        // afresh. Reading both lists under one lock keeps them consistent with each other.
        auto guard = library.lock();
        auto rows = storage::list_missing_media(*guard);
        if (!rows) return library_fail(std::move(rows.error()));
        missing = std::move(*rows);
        auto st = guard->prepare("SELECT id, path, size_bytes FROM media WHERE missing = 0");
        if (!st) return library_fail(std::move(st.error()));
        for (;;) {
            auto step = st->step();
            if (!step) return library_fail(std::move(step.error()));
            if (!*step) break;
            auto path = st->text(1);
            if (!path) return library_fail(std::move(path.error()));
            auto size = st->count(2);
            if (!size) return library_fail(std::move(size.error()));
            // Size 0 cannot tell files apart, so such rows are never offered as the new place of a
            // missing one.
            if (*size != 0) present.push_back({std::move(*path), *size});
        }
    }
    std::unordered_map<PresentKey, std::vector<std::string>, PresentKeyHash> index;
    index.reserve(present.size());
    // The key is complete before push_back runs and empties p.path. Rows with equal name and size
    // share one entry.
    for (auto& p : present) index[PresentKey{lowercase_file_name(p.path), p.size}].push_back(std::move(p.path));

    // 4. Each missing row, in path order: absent volume, moved, else lost.
    std::unordered_map<std::string, bool> volume_exists;
    GroupList volumes, moved;
    std::vector<api::MissingFileInfo> lost;
    for (const auto& row : missing) {
        const fs::path path(row.path);
        // The volume is checked first, so a file on an unplugged drive is not reported as moved
        // just because a copy exists elsewhere. The map keeps the answer, so each root costs one
        // disk check however many rows lie on it.
        if (auto root = volume_root(path)) {
            const std::string root_text = root->native();
            auto [it, fresh] = volume_exists.try_emplace(root_text, false);
            if (fresh) it->second = exists_on_disk(*root);
            if (!it->second) {
                volumes.get("volume:" + root_text, api::MissingCause::volumeAbsent, platform::decode_utf8_lossy(root_text),
                            std::nullopt)
                    .files.push_back(file_info(row));
                continue;
            }
        }
        if (row.size_bytes != 0) {
            auto it = index.find(PresentKey{lowercase_file_name(path), row.size_bytes});
            if (it != index.end()) {
                // The first candidate with another path becomes the suggestion. For example,
                // "/m/a/x.flac" of 5000 bytes matches a present "/m/b/x.flac" of 5000 bytes and
                // joins the group "moved:/m/a>/m/b", together with other files that made the same
                // move.
                auto found = std::find_if(it->second.begin(), it->second.end(), [&](const std::string& p) { return p != row.path; });
                if (found != it->second.end()) {
                    std::string old_folder = parent_folder_text(path);
                    std::string new_folder = parent_folder_text(*found);
                    moved.get("moved:" + old_folder + ">" + new_folder, api::MissingCause::moved, old_folder, new_folder)
                        .files.push_back(file_info(row, *found));
                    continue;
                }
            }
        }
        lost.push_back(file_info(row));
    }

    // 5. Volume groups, moved groups, then the lost rows.
    std::vector<api::MissingGroupInfo> out = std::move(volumes.groups);
    for (auto& g : moved.groups) out.push_back(std::move(g));
    if (!lost.empty()) {
        api::MissingGroupInfo g;
        g.cause = api::MissingCause::notFound;
        g.key = "lost";
        g.files = std::move(lost);
        out.push_back(std::move(g));
    }
    return out;
}

LibraryResult<storage::MediaRecord> relocate_media(Library& library, int64_t id, const fs::path& path) {
    // The target is only looked up: a relative path would name a file relative to wherever the
    // process happens to run, and a text that is not UTF-8 could not be stored as the same path.
    if (!path.is_absolute()) return library_fail(LibraryError::invalid_name());
    if (!file_present(path)) return library_fail(LibraryError::gone());
    if (!api::is_valid_utf8(path.native())) return library_fail(LibraryError::invalid_name());
    const std::string text = path.native();

    std::optional<storage::MediaRecord> absorbed;
    storage::MediaRecord moved_row;
    {
        auto guard = library.lock();
        auto row = storage::get_media_by_id(*guard, id);
        if (!row) return library_fail(std::move(row.error()));
        // The kind is judged from the path alone. An unknown id is reported before this check.
        if (!media_kind_for_path(path)) return library_fail(LibraryError::invalid_name());
        auto there = storage::get_media_by_path(*guard, text);
        if (!there) return library_fail(std::move(there.error()));
        // Another row may already hold the target path. If row 7 moves to the path of row 12, row
        // 12 is absorbed; if row 7 holds the path itself, nothing is.
        if (*there && (*there)->id != id) absorbed = std::move(**there);

        auto tx = storage::Transaction::begin(*guard, storage::Transaction::Mode::Immediate);
        if (!tx) return library_fail(std::move(tx.error()));
        if (absorbed) {
            // The merge needs both rows, so it comes before the delete, and the delete comes
            // before the move so that two rows never hold the same path.
            if (auto s = storage::merge_duplicate_media(*guard, absorbed->id, id); !s) return library_fail(std::move(s.error()));
            if (auto s = storage::delete_media(*guard, absorbed->id); !s) return library_fail(std::move(s.error()));
        }
        if (auto s = storage::forget_removed_path(*guard, text); !s) return library_fail(std::move(s.error()));
        if (auto s = storage::move_media_path(*guard, id, text, row->title); !s) return library_fail(std::move(s.error()));
        if (auto s = storage::set_media_missing(*guard, id, false); !s) return library_fail(std::move(s.error()));
        if (auto s = tx->commit(); !s) return library_fail(std::move(s.error()));

        // Read again so that the caller, and the thumbnail comparison below, see the row as it
        // stands after the merge and the move.
        auto again = storage::get_media_by_id(*guard, id);
        if (!again) return library_fail(std::move(again.error()));
        moved_row = std::move(*again);
    }
    // The absorbed row's own picture goes with it, unless the kept row shows the same file.
    if (absorbed && absorbed->thumbnail && absorbed->thumbnail != moved_row.thumbnail)
        delete_owned_thumbnail(library, *absorbed->thumbnail);
    run_rows_change_hook(library);
    raise_wake(library);
    return moved_row;
}

uint32_t relocate_found(Library& library, const std::vector<int64_t>& ids, const std::vector<std::string>& paths) {
    uint32_t done = 0;
    // Ids and paths are paired by position, and the surplus of the longer list is ignored. Each
    // pair is committed on its own, so a failure leaves the earlier ones in place and is merely
    // not counted.
    for (std::size_t i = 0; i < ids.size() && i < paths.size(); ++i)
        if (relocate_media(library, ids[i], fs::path(paths[i]))) ++done;
    return done;
}

api::RelocateResult relocate_in(Library& library, const std::vector<int64_t>& ids, const fs::path& folder) {
    struct Found {
        fs::path path;
        uint64_t size;
    };
    std::unordered_map<std::string, std::vector<Found>> by_name;
    // A relative folder is not scanned; the map stays empty and every row found below counts as
    // notFound.
    if (folder.is_absolute()) {
        for (auto& p : scan_media_folder(folder)) {
            std::error_code ec;
            uintmax_t size = fs::file_size(p, ec);
            // The name must be taken before the next line moves p away. A file whose size cannot
            // be read is kept with size 0, which never equals a known size.
            std::string name = lowercase_file_name(p);
            by_name[std::move(name)].push_back({std::move(p), ec ? 0 : static_cast<uint64_t>(size)});
        }
    }

    api::RelocateResult result;
    for (int64_t id : ids) {
        auto row = library.with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, id); });
        // An id whose row cannot be read enters neither count, so the two counts can add up to
        // less than the number of ids.
        if (!row) continue;
        // Points into by_name, which is not changed after the scan, so it stays valid through the
        // call below.
        const fs::path* target = nullptr;
        if (auto it = by_name.find(lowercase_file_name(row->path)); it != by_name.end()) {
            // With a known size, both name and size must agree. Without one, the name alone
            // decides, but only if the folder holds it once: two files called "a.mp3" leave the
            // row unmatched.
            if (row->size_bytes != 0) {
                for (const auto& f : it->second)
                    if (f.size == row->size_bytes) {
                        target = &f.path;
                        break;
                    }
            } else if (it->second.size() == 1) {
                target = &it->second.front().path;
            }
        }
        if (target && relocate_media(library, id, *target))
            ++result.relocated;
        else
            ++result.notFound;
    }
    return result;
}

}  // namespace kestova::library
