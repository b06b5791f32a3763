#include <kestova/library/library_queries.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <unordered_set>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>
#include <time.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <kestova/common/text.hpp>
#include <kestova/library/indexer.hpp>
#include <kestova/library/media_item.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/database_stamp.hpp>
#include <kestova/storage/media_appends.hpp>
#include <kestova/storage/media_fuzzy.hpp>
#include <kestova/storage/media_groups.hpp>
#include <kestova/storage/media_store.hpp>

#include "text.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::MediaKind;
using storage::MediaSort;

tl::unexpected<Error> storage_failure(const storage::StorageError& e) { return fail(e.to_error()); }

// Full Unicode lower case; plain ASCII texts (nearly every name) skip ICU.
std::string lower(std::string_view s) {
    if (std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        return detail::ascii_lower(s);
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// Runs of white space become one space, none at the ends.
std::string collapse_spaces(std::string_view s) {
    std::string out;
    bool pending_space = false;
    std::size_t i = 0;
    while (i < s.size()) {
        // One code point: a lead byte and its continuation bytes.
        std::size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0u) == 0x80u) ++n;
        const std::string_view cp = s.substr(i, n);
        i += n;
        if (detail::trim_unicode(cp).empty()) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out.append(cp);
    }
    return out;
}

// The first regular file among <name>.jpg, .jpeg, .png and .webp in `folder`.
std::optional<std::string> find_image(const fs::path& folder, std::string_view name) {
    static constexpr std::array<std::string_view, 4> kExtensions = {"jpg", "jpeg", "png", "webp"};
    for (auto ext : kExtensions) {
        fs::path candidate = folder / (std::string(name) + "." + std::string(ext));
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return std::nullopt;
}

// The folder that holds `path` ("/" for a file at the root); empty when the path names none.
std::string_view parent_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Where the picture of one artist group may lie: the first two folders holding its tracks, each
// with whether tracks of another artist lie there too.
struct ArtistFolders {
    std::string key;   // the lower-cased group artist
    std::string name;  // the first form seen
    std::vector<std::pair<std::string, bool>> folders;
};

// A hash of texts that looks up by string_view, so that a scan finds what it met before without
// copying each row's text.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// The artist folders as a scan of the present tracks in table order meets them, the artists in
// the order met so that the search is deterministic. Rows added later have higher ids and come
// last in that order, so taking them in after the others gives what a new scan gives.
class ArtistFolderScan {
public:
    // Whether the track counts for its artist (it lies in a folder).
    bool visit(std::string_view artist, std::string_view path) {
        const std::string_view folder_text = parent_folder(path);
        if (folder_text.empty()) return false;
        auto spelling = spellings_.find(artist);
        if (spelling == spellings_.end()) {
            std::string key = lower(artist);
            auto [it, inserted] = positions_.try_emplace(key, artists_.size());
            if (inserted) {
                touched_.push_back(artists_.size());
                artists_.push_back({std::move(key), std::string(artist), {}});
            }
            spelling = spellings_.emplace(std::string(artist), it->second).first;
        }
        const std::size_t at = spelling->second;
        auto folder = folders_.find(folder_text);
        if (folder == folders_.end()) {
            folder = folders_.emplace(std::string(folder_text), Folder{at}).first;
        } else if (folder->second.artist != at && !folder->second.shared) {
            // Until now only its first artist had it among their folders.
            folder->second.shared = true;
            touched_.push_back(folder->second.artist);
        }
        auto& list = artists_[at].folders;
        if (list.size() < 2 && std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == folder_text; }) ==
                                   list.end()) {
            list.emplace_back(folder->first, false);
            touched_.push_back(at);
        }
        return true;
    }
    // The artists (indexes in artists()) whose folders, or whose folders' sharing, changed since
    // the last call; sorted, each once.
    std::vector<std::size_t> take_touched() {
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
        return std::exchange(touched_, {});
    }
    // Reads the present tracks above `after_id` (with `one_row`: the track `after_id`) into the
    // scan; the ids of those that count for their artist are added to `counted`, when given, and
    // `each` is told what each of them gave (its artist and folder).
    Status read(Connection& c, int64_t after_id, std::vector<int64_t>* counted = nullptr, bool one_row = false,
                const std::function<void(int64_t, std::string_view, std::string_view)>& each = {}) {
        auto scanned = storage::for_each_group_artist_path(
            c,
            [&](std::string_view artist, std::string_view path, int64_t id) {
                if (!visit(artist, path)) return;
                if (counted) counted->push_back(id);
                if (each) each(id, artist, parent_folder(path));
            },
            after_id, one_row);
        if (!scanned) return storage_failure(scanned.error());
        return {};
    }
    // Brings the scan up to date after tracks that it held changed their artist or folder (or
    // came or went): `folders` and the artists of `spellings` (group artists as stored) are
    // read again from their tracks now, as a scan in table order would meet them.
    Status repair(Connection& c, const std::set<std::string>& spellings, const std::set<std::string>& folders) {
        std::set<std::size_t> artists;
        for (const std::string& folder : folders) {
            // The tracks directly in the folder: the first one's artist, and whether another's lie there.
            std::vector<std::pair<int64_t, std::size_t>> met;  // id, artist
            const std::string prefix = folder.back() == '/' ? folder : folder + "/";
            auto read = storage::for_each_group_artist_path_under(c, prefix, [&](std::string_view artist, std::string_view path, int64_t id) {
                if (parent_folder(path) != folder) return;
                met.emplace_back(id, index_of(artist));
            });
            if (!read) return storage_failure(read.error());
            std::sort(met.begin(), met.end());
            for (const auto& entry : met) {
                touched_.push_back(entry.second);
                artists.insert(entry.second);
            }
            if (met.empty()) {
                if (auto gone = folders_.find(std::string_view(folder)); gone != folders_.end()) folders_.erase(gone);
                continue;
            }
            Folder kept{met.front().second};
            kept.shared = std::any_of(met.begin(), met.end(), [&](const auto& entry) { return entry.second != kept.artist; });
            folders_.insert_or_assign(folder, kept);
        }
        for (const std::string& spelling : spellings) artists.insert(index_of(spelling));
        for (const std::size_t at : artists) {
            // Every spelling of the artist: its first two folders, by the tracks' order.
            std::vector<std::string_view> names;
            for (const auto& [spelling, index] : spellings_)
                if (index == at) names.push_back(spelling);
            std::vector<std::pair<int64_t, std::string>> met;  // id, folder
            for (std::string_view name : names) {
                auto read = storage::for_each_path_of_group_artist(c, name, [&](std::string_view artist, std::string_view path, int64_t id) {
                    const std::string_view folder = parent_folder(path);
                    if (folder.empty() || index_of(artist) != at) return;
                    met.emplace_back(id, std::string(folder));
                });
                if (!read) return storage_failure(read.error());
            }
            std::sort(met.begin(), met.end());
            met.erase(std::unique(met.begin(), met.end()), met.end());
            auto& list = artists_[at].folders;
            list.clear();
            for (const auto& [id, folder] : met) {
                if (list.size() == 2) break;
                if (std::none_of(list.begin(), list.end(), [&](const auto& p) { return p.first == folder; })) {
                    // The folder map holds every folder a track of the scan lies in.
                    if (folders_.find(std::string_view(folder)) == folders_.end()) folders_.emplace(folder, Folder{at});
                    list.emplace_back(folder, false);
                }
            }
            touched_.push_back(at);
        }
        return {};
    }
    // The artists, each folder marked when tracks of another artist lie there too.
    const std::vector<ArtistFolders>& artists() {
        for (auto& artist : artists_) {
            for (auto& [folder, shared] : artist.folders) shared = folders_.find(folder)->second.shared;
        }
        return artists_;
    }

private:
    struct Folder {
        std::size_t artist;   // the first artist met in it (index in artists_)
        bool shared = false;  // tracks of another artist lie there too
    };
    // The artist of a spelling (index in artists_), added when the scan has not met it yet.
    std::size_t index_of(std::string_view artist) {
        if (auto spelling = spellings_.find(artist); spelling != spellings_.end()) return spelling->second;
        std::string key = lower(artist);
        auto [it, inserted] = positions_.try_emplace(key, artists_.size());
        if (inserted) artists_.push_back({std::move(key), std::string(artist), {}});
        spellings_.emplace(std::string(artist), it->second);
        return it->second;
    }
    TextMap<Folder> folders_;
    TextMap<std::size_t> spellings_;  // artist as stored → index in artists_
    TextMap<std::size_t> positions_;  // artist key → index in artists_
    std::vector<ArtistFolders> artists_;
    std::vector<std::size_t> touched_;
};

// What the picture search keeps with a connection: the artist folders as last scanned, until the
// database changes (rows added since are taken in, see media_appends.hpp); and the pictures found
// in each folder, until the folder's modification time (or the folder itself) changes, which it
// does whenever an entry is added, removed or renamed.
struct PictureCache {
    struct FolderPictures {
        struct timespec modified {};
        dev_t device = 0;
        ino_t inode = 0;
        std::unordered_map<std::string, std::optional<std::string>> found;  // by picture name
    };
    std::optional<storage::DatabaseStamp> stamp;
    std::optional<ArtistFolderScan> scan;
    uint64_t scan_version = 0;  // one more whenever the scan is made again
    storage::MediaAppendWatch watch;
    // The tracks read after the scan was made that count for no artist (a file stored before the
    // indexer read its tags, a video): however they are written since, reading them again as they
    // are now brings the scan up to date (a track read twice adds nothing).
    std::unordered_set<int64_t> outside;
    // The tracks read after the scan was made that count for an artist, by the artist and folder
    // they gave it (up to kMaxOutside): another connection's write that leaves both as they were
    // (the indexer's probe of a new file) leaves the scan as it is.
    std::unordered_map<int64_t, std::pair<std::string, std::string>> counted;
    std::unordered_map<std::string, FolderPictures> folders;
    // The pictures found by the last search, while the scan is the one it searched (the artists
    // whose folders rows added since changed are searched again) and no scan or other change that
    // may have touched the library's folders came since (folder_change_counter; the indexer's tag
    // and probe writes touch none). A folder changed too lately to trust its time is looked in
    // again at every call.
    // The artists whose search met such a folder are searched again at the next call.
    struct Found {
        uint64_t scan_version = 0;
        uint64_t changes = 0;  // folder_change_counter() before the search
        std::unordered_map<std::string, std::string> images;
        std::vector<std::size_t> unsettled;  // indexes in the scan's artists
    };
    std::optional<Found> found;
};

constexpr char kPictureCacheKey = 0;

// Past this many tracks outside the scan, a write to the others makes the scan again.
constexpr std::size_t kMaxOutside = 4096;

// What a track gives the artist folders: its group artist (as stored) and its folder, when it
// counts for an artist.
std::optional<std::pair<std::string, std::string>> folder_part(const storage::MediaRecord& r) {
    if (r.kind != MediaKind::Audio || r.missing) return std::nullopt;
    const auto artist = storage::group_artist(r.album_artist ? std::optional<std::string_view>(*r.album_artist) : std::nullopt,
                                              r.artist ? std::optional<std::string_view>(*r.artist) : std::nullopt);
    const std::string_view folder = parent_folder(r.path);
    if (!artist || folder.empty()) return std::nullopt;
    return std::make_pair(std::string(*artist), std::string(folder));
}

// The artists and folders of the scan that changed tracks stood in or stand in now, to be read again.
struct FolderRepairs {
    std::set<std::string> artists, folders;
    std::vector<int64_t> ids;  // the changed tracks, whose part now is added before the repair

    void add(const std::optional<std::pair<std::string, std::string>>& part) {
        if (!part) return;
        artists.insert(part->first);
        folders.insert(part->second);
    }
    bool empty() const { return artists.empty() && folders.empty() && ids.empty(); }
    // Adds the changed tracks' parts now, then reads their artists and folders again.
    Status run(Connection& c, PictureCache& cache) {
        for (const int64_t id : ids) {
            cache.counted.erase(id);
            cache.outside.erase(id);
            auto now = storage::get_media_by_id(c, id);
            if (!now && now.error().kind() != storage::StorageError::Kind::NotFound) return storage_failure(now.error());
            if (now) add(folder_part(*now));
        }
        return cache.scan->repair(c, artists, folders);
    }
};

// Brings the kept folders to `stamp` without a new scan where it can; false when they must be
// scanned again.
Result<bool> follow_folders(Connection& c, PictureCache& cache, const storage::DatabaseStamp& stamp) {
    if (!cache.scan || !cache.stamp) return false;
    if (cache.stamp == stamp) return true;
    // Plays and favourites name no column the folders are read from; the other changes of tracks
    // outside the scan are read again, and those of tracks it holds have the artists and folders
    // they stood in and stand in now read again.
    std::vector<int64_t> reread;
    FolderRepairs repairs;
    const auto note_change = [&](int64_t id, const storage::MediaRecord& was) {
        if (const auto counted = cache.counted.find(id); counted != cache.counted.end()) {
            repairs.artists.insert(counted->second.first);
            repairs.folders.insert(counted->second.second);
        }
        repairs.add(folder_part(was));
        repairs.ids.push_back(id);
    };
    auto declared = cache.watch.follow_declared(
        c, *cache.stamp, stamp,
        [&](const std::vector<storage::DeclaredChange>& held, int64_t) -> storage::StorageResult<bool> {
            reread.clear();
            repairs = {};
            for (const auto& change : held) {
                if (cache.outside.count(change.media_id)) {
                    reread.push_back(change.media_id);
                } else if (change.kind == storage::ChangeKind::Updated &&
                           (change.columns & ~storage::media_column::kPlays) == 0) {
                    continue;
                } else if (!change.was) {
                    return false;
                } else {
                    note_change(change.media_id, *change.was);
                }
            }
            return true;
        });
    if (!declared) return storage_failure(declared.error());
    if (*declared == storage::MediaAppendWatch::Follow::Again) return false;
    if (*declared == storage::MediaAppendWatch::Follow::Done && reread.empty()) {
        if (auto ran = repairs.run(c, cache); !ran) return tl::unexpected(std::move(ran.error()));
        return true;
    }
    // Other connections' writes (the indexer's tag edits, removals, health checks and probes): the
    // tracks outside the scan are read again; the others through what they were before the writes.
    const bool moved = cache.stamp->data_version != stamp.data_version;
    if (!cache.watch.only_appended(moved)) {
        const auto written = cache.watch.take_rows_as_written_by_others(c, moved);
        if (!written) return false;
        for (const auto& row : *written) {
            if (cache.outside.count(row.id)) {
                reread.push_back(row.id);
                continue;
            }
            if (const auto counted = cache.counted.find(row.id);
                counted != cache.counted.end() && row.was.empty() == false) {
                // Read alone again, a track read after the scan that gives what it gave changes nothing.
                bool same = true;
                for (const auto& was : row.was) same = same && folder_part(was) == std::optional(counted->second);
                auto now = storage::get_media_by_id(c, row.id);
                if (same && now && folder_part(*now) == std::optional(counted->second)) continue;
            }
            for (const auto& was : row.was) repairs.add(folder_part(was));
            if (const auto counted = cache.counted.find(row.id); counted != cache.counted.end()) {
                repairs.artists.insert(counted->second.first);
                repairs.folders.insert(counted->second.second);
            }
            repairs.ids.push_back(row.id);
        }
    }
    std::sort(reread.begin(), reread.end());
    reread.erase(std::unique(reread.begin(), reread.end()), reread.end());
    Status taken;
    const auto note = [&](int64_t id, std::string_view artist, std::string_view folder) {
        if (cache.counted.size() < kMaxOutside) cache.counted.emplace(id, std::make_pair(std::string(artist), std::string(folder)));
    };
    auto read = cache.watch.read(c, false, [&](int64_t from_id) -> storage::StorageStatus {
        std::vector<int64_t> counted;
        for (const int64_t id : reread) {
            if (taken = cache.scan->read(c, id, &counted, true, note); !taken) return {};
            if (!counted.empty() && counted.back() == id) cache.outside.erase(id);
        }
        if (!repairs.empty()) {
            if (taken = repairs.run(c, cache); !taken) return {};
        }
        counted.clear();
        if (taken = cache.scan->read(c, from_id, &counted, false, note); !taken) return {};
        // The tracks added that count for no artist.
        return storage::note_rows_outside(c, from_id, counted, cache.outside, kMaxOutside);
    });
    if (!read) return storage_failure(read.error());
    if (!taken) return tl::unexpected(std::move(taken.error()));
    return cache.watch.only_appended(false);
}

Result<const std::vector<ArtistFolders>*> artist_folders(Connection& c, PictureCache& cache,
                                                        std::optional<ArtistFolderScan>& scratch) {
    auto stamp = storage::database_stamp(c);
    if (!stamp) return storage_failure(stamp.error());
    if (!*stamp) {
        scratch.emplace();
        if (auto read = scratch->read(c, 0); !read) return tl::unexpected(std::move(read.error()));
        return &scratch->artists();
    }
    const uint64_t reads = cache.watch.reads();
    auto followed = follow_folders(c, cache, **stamp);
    if (!followed || !*followed) {
        cache.stamp.reset();
        cache.scan.reset();
        cache.outside.clear();
        cache.counted.clear();
        ++cache.scan_version;
        if (!followed) return tl::unexpected(std::move(followed.error()));
        ArtistFolderScan scan;
        Status scanned;
        auto read = cache.watch.read(c, true, [&](int64_t) -> storage::StorageStatus {
            scanned = scan.read(c, 0);
            return {};
        });
        if (!read) return storage_failure(read.error());
        if (!scanned) return tl::unexpected(std::move(scanned.error()));
        cache.scan = std::move(scan);
        // Only the folders of present artists (and their parents) stay remembered.
        std::unordered_map<std::string, PictureCache::FolderPictures> kept;
        for (const auto& artist : cache.scan->artists()) {
            for (const auto& [folder, shared] : artist.folders) {
                for (const std::string& f : {folder, fs::path(folder).parent_path().string()}) {
                    if (auto it = cache.folders.find(f); it != cache.folders.end()) kept.insert(std::move(*it));
                }
            }
        }
        cache.folders = std::move(kept);
    }
    cache.stamp = cache.watch.as_read(**stamp, reads);
    return &cache.scan->artists();
}

std::atomic<uint64_t> g_folder_checks{0};

// find_image through the folder's entry in the cache: one stat of the folder while it is unchanged.
// `settled` is cleared when the folder changed too lately for its answer to be kept.
std::optional<std::string> cached_image(PictureCache& cache, const std::string& folder, std::string_view name,
                                        bool& settled) {
    struct stat st {};
    g_folder_checks.fetch_add(1, std::memory_order_relaxed);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        cache.folders.erase(folder);
        return std::nullopt;
    }
    auto& entry = cache.folders[folder];
    if (entry.modified.tv_sec != st.st_mtim.tv_sec || entry.modified.tv_nsec != st.st_mtim.tv_nsec ||
        entry.device != st.st_dev || entry.inode != st.st_ino) {
        entry = {st.st_mtim, st.st_dev, st.st_ino, {}};
    }
    // A folder changed within the last two seconds may change again within the same tick of the
    // file system's clock without a new time: its answers are not kept.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec < 2) {
        settled = false;
        entry.found.clear();
        return find_image(folder, name);
    }
    auto [it, fresh] = entry.found.try_emplace(std::string(name));
    if (fresh) it->second = find_image(folder, name);
    return it->second;
}

// Pictures of the artist groups, keyed by the lower-cased group artist; those of the last search
// while nothing they depend on may have changed, so that a repeated call touches no folder.
Result<const std::unordered_map<std::string, std::string>*> find_artist_images(
    Connection& c, std::unordered_map<std::string, std::string>& scratch_images) {
    auto& cache = storage::connection_state<PictureCache>(c, &kPictureCacheKey);
    std::optional<ArtistFolderScan> scratch;
    auto artists = artist_folders(c, cache, scratch);
    if (!artists) return tl::unexpected(std::move(artists.error()));
    const uint64_t changes = folder_change_counter();
    const std::vector<std::size_t> touched = scratch ? std::vector<std::size_t>{} : cache.scan->take_touched();
    const bool kept = !scratch && cache.found && cache.found->scan_version == cache.scan_version &&
                      cache.found->changes == changes;
    if (kept && touched.empty() && cache.found->unsettled.empty()) return &cache.found->images;
    bool settled = true;
    auto find_image = [&](const fs::path& folder, std::string_view name) {
        return cached_image(cache, folder.string(), name, settled);
    };
    auto search = [&](const ArtistFolders& artist) -> std::optional<std::string> {
        std::optional<std::string> wanted;  // the artist's name as a folder name is compared
        for (const auto& [folder, shared] : artist.folders) {
            std::optional<std::string> image;
            // A folder shared with other artists is never taken for this artist's own picture.
            if (!shared) image = find_image(folder, "artist");
            if (!image) {
                const fs::path parent = fs::path(folder).parent_path();
                const std::string parent_name = parent.filename().string();
                if (!wanted) wanted = collapse_spaces(lower(artist.name));
                if (!parent_name.empty() && parent.string() != folder && collapse_spaces(lower(parent_name)) == *wanted) {
                    image = find_image(parent, "artist");
                    if (!image) image = find_image(parent, "folder");
                }
            }
            if (image) return image;
        }
        return std::nullopt;
    };
    // Searches the artist at `at`, noting it when it met a folder changed too lately.
    std::vector<std::size_t> unsettled;
    auto search_at = [&](std::size_t at, const ArtistFolders& artist) {
        settled = true;
        auto image = search(artist);
        if (!settled) unsettled.push_back(at);
        return image;
    };
    if (kept) {
        // Only the artists the added rows changed, and those whose folders changed too lately,
        // are searched again.
        std::vector<std::size_t> again = touched;
        again.insert(again.end(), cache.found->unsettled.begin(), cache.found->unsettled.end());
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
        auto& images = cache.found->images;
        for (std::size_t at : again) {
            const ArtistFolders& artist = (**artists)[at];
            if (auto image = search_at(at, artist)) {
                images.insert_or_assign(artist.key, std::move(*image));
            } else {
                images.erase(artist.key);
            }
        }
        cache.found->unsettled = std::move(unsettled);
        return &images;
    }
    cache.found.reset();
    std::unordered_map<std::string, std::string>& images = scratch_images;
    for (std::size_t at = 0; at < (**artists).size(); ++at) {
        const ArtistFolders& artist = (**artists)[at];
        if (auto image = search_at(at, artist)) images.emplace(artist.key, std::move(*image));
    }
    if (scratch) return &images;
    cache.found = PictureCache::Found{cache.scan_version, changes, std::move(images), std::move(unsettled)};
    return &cache.found->images;
}

// A group as the calls answer it, borrowing the kept group's texts (and an artist's picture):
// written as an api::LibraryGroup is, byte for byte, so that the full list is written straight
// from the kept groups (some 80,000 albums in a library of a million tracks) rather than copied
// into records that are thrown away once written.
struct GroupReply {
    std::string_view name;
    std::optional<std::string_view> detail;
    uint64_t trackCount{};
    double totalDuration{};
    std::optional<int32_t> year;
    std::optional<std::string_view> cover;
    int64_t lastAdded{};
    uint64_t plays{};
    uint64_t sizeBytes{};
    bool highResolution{};
    bool downloaded{};
    bool compilation{};
    KV_FIELDS(GroupReply, name, detail, trackCount, totalDuration, year, cover, lastAdded, plays, sizeBytes,
              highResolution, downloaded, compilation);
};
static_assert(api::WireTwinOf<GroupReply, api::LibraryGroup>, "a group reply writes what an api::LibraryGroup does");

GroupReply to_group(const storage::MediaGroupRow& row) {
    GroupReply g;
    g.name = row.name;
    g.detail = text::viewed(row.detail);
    g.trackCount = row.item_count;
    g.totalDuration = row.total_duration;
    g.year = row.year;
    g.cover = text::viewed(row.thumbnail);
    g.lastAdded = row.last_added.value_or(0);
    g.plays = row.plays;
    g.sizeBytes = row.size;
    g.highResolution = row.hi_res.value_or(false);
    g.downloaded = row.downloaded.value_or(false);
    g.compilation = row.various_artists.value_or(false);
    return g;
}

api::LibraryGroup owned_group(const GroupReply& g) {
    return {std::string(g.name), text::owned(g.detail), g.trackCount, g.totalDuration, g.year, text::owned(g.cover),
            g.lastAdded, g.plays, g.sizeBytes, g.highResolution, g.downloaded, g.compilation};
}

Result<std::optional<api::LibraryItem>> optional_item(storage::StorageResult<std::optional<storage::MediaRecord>> r) {
    if (!r) return storage_failure(r.error());
    if (!*r) return std::optional<api::LibraryItem>();
    return std::optional<api::LibraryItem>(media_record_to_item(std::move(**r)));
}

Status require_changed(storage::StorageResult<int64_t> changed, int64_t id) {
    if (!changed) return storage_failure(changed.error());
    if (*changed == 0) return storage_failure(storage::StorageError::not_found(std::to_string(id)));
    return {};
}

}  // namespace

uint64_t picture_folder_checks() noexcept { return g_folder_checks.load(std::memory_order_relaxed); }

MediaSort tracks_sort(std::string_view text) {
    if (text == "added") return MediaSort::Added;
    if (text == "duration") return MediaSort::Duration;
    if (text == "artist") return MediaSort::Artist;
    if (text == "album") return MediaSort::Album;
    if (text == "format") return MediaSort::Format;
    if (text == "plays") return MediaSort::Plays;
    return MediaSort::Title;
}

Result<api::LibraryPage> library_tracks(Connection& c, const TracksRequest& r) {
    storage::MediaPageQuery q;
    q.kind = MediaKind::Audio;
    q.text = r.search;
    q.album = r.album;
    q.group_artist = r.artist;
    q.favorites_only = r.favorites_only;
    q.never_played = r.never_played;
    q.hi_res = r.hi_res;
    q.added_since = r.added_since;
    q.sort = tracks_sort(r.sort);
    q.reverse = r.reverse;
    q.offset = r.offset;
    q.limit = std::clamp<uint32_t>(r.limit, 1, kMaxTracksPage);

    auto page = storage::query_media_page(c, q);
    if (!page) return storage_failure(page.error());
    api::LibraryPage out;
    out.total = page->total;
    out.items = media_records_to_items(std::move(page->rows));

    const bool plain_search = !detail::trim_unicode(r.search).empty() && !r.album && !r.artist && !r.favorites_only &&
                              !r.never_played && !r.hi_res && !r.added_since && r.offset == 0;
    // The fill tops the page up to the asked size, never past the page limit (a limit of 0
    // therefore never fills).
    const std::size_t wanted = std::min(r.limit, kMaxTracksPage);
    if (plain_search && page->total < kFuzzyFillBelow && out.items.size() < wanted) {
        auto hits = storage::fuzzy_search_media(c, r.search, static_cast<uint32_t>(wanted));
        if (!hits) return storage_failure(hits.error());
        std::set<int64_t> listed;
        for (const auto& item : out.items) listed.insert(item.id);
        for (auto& hit : *hits) {
            if (out.items.size() >= wanted) break;
            if (hit.kind != MediaKind::Audio || !listed.insert(hit.id).second) continue;
            out.items.push_back(media_record_to_item(std::move(hit)));
            ++out.total;
        }
    }
    return out;
}

Status check_grouping(std::string_view grouping) {
    if (grouping == "album" || grouping == "artist") return {};
    return fail("unknown grouping: " + std::string(grouping));
}

namespace {

// The pictures of the artists (keyed by lower-cased name), found for a groups call.
using ArtistImages = std::unordered_map<std::string, std::string>;

// The artist pictures as of the last groups changes answered on a connection.
struct AnsweredImages {
    ArtistImages images;
};
constexpr char kAnsweredImagesKey = 0;

// The pictures a groups call of `grouping` shows: none for albums, else those found now (in
// `scratch` or kept with the connection).
Result<const ArtistImages*> group_images(Connection& c, std::string_view grouping, ArtistImages& scratch) {
    if (auto ok = check_grouping(grouping); !ok) return tl::unexpected(std::move(ok.error()));
    if (grouping != "artist") return &scratch;
    return find_artist_images(c, scratch);
}

// A group as the calls answer it: an artist's picture, when found, is its cover. Valid while the
// row and the pictures are.
GroupReply group_reply(const storage::MediaGroupRow& row, const ArtistImages& images) {
    GroupReply g = to_group(row);
    if (!images.empty()) {
        if (auto it = images.find(lower(row.name)); it != images.end()) g.cover = it->second;
    }
    return g;
}

storage::MediaGroupKind group_kind(std::string_view grouping) {
    return grouping == "artist" ? storage::MediaGroupKind::Artist : storage::MediaGroupKind::Album;
}

// Calls `start` with the number of groups of `grouping`, then `reply` with each as answered, in
// the list's order, under the connection's use.
template <class Start, class Reply>
Status visit_group_replies(Connection& c, std::string_view grouping, Start&& start, Reply&& reply) {
    ArtistImages scratch;
    auto images = group_images(c, grouping, scratch);
    if (!images) return tl::unexpected(std::move(images.error()));
    auto listed = storage::visit_media_groups(c, group_kind(grouping), [&](const std::vector<storage::MediaGroupRow>& rows) {
        start(rows.size());
        for (const auto& row : rows) reply(group_reply(row, **images));
    });
    if (!listed) return storage_failure(listed.error());
    return {};
}

}  // namespace

Result<std::vector<api::LibraryGroup>> library_groups(Connection& c, std::string_view grouping) {
    std::vector<api::LibraryGroup> groups;
    auto listed = visit_group_replies(
        c, grouping, [&](std::size_t count) { groups.reserve(count); },
        [&](const GroupReply& g) { groups.push_back(owned_group(g)); });
    if (!listed) return tl::unexpected(std::move(listed.error()));
    return groups;
}

Status write_library_groups(Connection& c, std::string_view grouping, api::Writer& w) {
    return visit_group_replies(
        c, grouping, [&](std::size_t count) { w.put_count(count); }, [&](const GroupReply& g) { api::write(w, g); });
}

Result<api::LibraryGroupChanges> library_group_changes(Connection& c, std::string_view grouping, uint64_t since) {
    ArtistImages scratch;
    auto images = group_images(c, grouping, scratch);
    if (!images) return tl::unexpected(std::move(images.error()));
    const ArtistImages& now = **images;
    // The artists whose picture differs from the last answer's count as changed.
    const auto pictures_changed = [&](const std::vector<storage::MediaGroupRow>& rows) {
        std::vector<std::size_t> changed;
        if (grouping != "artist") return changed;
        ArtistImages& answered = storage::connection_state<AnsweredImages>(c, &kAnsweredImagesKey).images;
        if (answered == now) return changed;
        std::unordered_set<std::string> differ;
        for (const auto& [key, image] : now) {
            if (auto it = answered.find(key); it == answered.end() || it->second != image) differ.insert(key);
        }
        for (const auto& [key, image] : answered) {
            if (!now.count(key)) differ.insert(key);
        }
        for (std::size_t at = 0; at < rows.size(); ++at) {
            if (differ.count(lower(rows[at].name))) changed.push_back(at);
        }
        answered = now;
        return changed;
    };
    api::LibraryGroupChanges out;
    auto listed = storage::visit_media_group_changes(
        c, group_kind(grouping), since, pictures_changed,
        [&](const std::vector<storage::MediaGroupRow>& rows, const storage::MediaGroupChanges& changes) {
            out.token = changes.token;
            out.full = changes.full;
            out.removed = changes.removed;
            out.groups.reserve(changes.changed.size());
            for (std::size_t at : changes.changed) out.groups.push_back(owned_group(group_reply(rows[at], now)));
        });
    if (!listed) return storage_failure(listed.error());
    return out;
}

Result<api::LibrarySummary> library_summary(Connection& c, uint32_t recent) {
    api::LibrarySummary out;
    {
        auto st = c.prepare(
            "SELECT count(*), coalesce(sum(kind = 'audio'), 0), coalesce(sum(kind = 'video'), 0) "
            "FROM media WHERE missing = 0");
        if (!st) return storage_failure(st.error());
        auto row = st->step();
        if (!row) return storage_failure(row.error());
        if (*row) {
            auto all = st->count(0);
            auto audio = st->count(1);
            auto video = st->count(2);
            if (!all) return storage_failure(all.error());
            if (!audio) return storage_failure(audio.error());
            if (!video) return storage_failure(video.error());
            out.mediaCount = *all;
            out.audioCount = *audio;
            out.videoCount = *video;
        }
    }
    if (recent > 0) {
        storage::MediaPageQuery q;
        q.sort = MediaSort::Added;
        q.limit = std::min(recent, kMaxRecentItems);
        auto page = storage::query_media_page(c, q);
        if (!page) return storage_failure(page.error());
        out.recent = media_records_to_items(std::move(page->rows));
    }
    auto version = storage::schema_version(c);
    if (!version) return storage_failure(version.error());
    out.schemaVersion = *version;
    return out;
}

Result<std::optional<api::LibraryItem>> library_item(Connection& c, int64_t id) {
    auto row = storage::get_media_by_id(c, id);
    if (!row && row.error().kind() == storage::StorageError::Kind::NotFound) return std::optional<api::LibraryItem>();
    if (!row) return storage_failure(row.error());
    return std::optional<api::LibraryItem>(media_record_to_item(std::move(*row)));
}

Result<std::optional<api::LibraryItem>> library_item_by_path(Connection& c, const std::string& path) {
    return optional_item(storage::get_media_by_path(c, path));
}

Result<int64_t> library_add_file(Connection& c, const std::string& path, const std::string& title, bool video,
                                 uint64_t size_bytes) {
    storage::NewMedia m;
    m.path = path;
    m.title = title;
    m.kind = video ? MediaKind::Video : MediaKind::Audio;
    m.size_bytes = size_bytes;
    auto row = storage::upsert_media(c, m);
    if (!row) return storage_failure(row.error());
    return row->id;
}

Status library_note_played(Connection& c, int64_t id) {
    const auto before = storage::stamp_before_write(c);
    // The statement answers whether the new count is an integer, which makes the old one the
    // new one less one (a count that was absent, a real or at the largest integer is not).
    auto st = c.prepare("UPDATE media SET play_count = play_count + 1, last_played_at = ?2 WHERE id = ?1 "
                        "RETURNING typeof(play_count) = 'integer'");
    if (!st) return storage_failure(st.error());
    if (auto bound = st->bind_all(id, storage::now_millis()); !bound) return storage_failure(bound.error());
    auto row = st->step();
    if (!row) return storage_failure(row.error());
    if (!*row) return storage_failure(storage::StorageError::not_found(std::to_string(id)));
    auto counted = st->flag(0);
    if (!counted) return storage_failure(counted.error());
    // The write is complete (and, outside a transaction, committed) once the statement is done.
    auto done = st->step();
    if (!done) return storage_failure(done.error());
    storage::DeclaredChange change;
    change.media_id = id;
    change.columns = storage::media_column::kPlayCount | storage::media_column::kLastPlayedAt;
    if (*counted) change.play_count_delta = 1;
    storage::declare_change_since(c, before, std::move(change));
    return {};
}

Status library_set_favorite(Connection& c, int64_t id, bool favorite) {
    const auto before = storage::stamp_before_write(c);
    if (auto ok = require_changed(c.execute("UPDATE media SET favorite = ?2 WHERE id = ?1", id, favorite), id); !ok) {
        return ok;
    }
    storage::DeclaredChange change;
    change.media_id = id;
    change.columns = storage::media_column::kFavorite;
    storage::declare_change_since(c, before, std::move(change));
    return {};
}

}  // namespace kestova::library
