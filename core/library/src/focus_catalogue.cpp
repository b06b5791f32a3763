// The focus catalogue (see focus_catalogue.hpp).
#include "kestova/library/focus_catalogue.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "kestova/library/media_item.hpp"
#include "kestova/library/media_naming.hpp"
#include "kestova/library/status.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::library {
namespace fs = std::filesystem;
using api::FocusKind;
using storage::MediaRecord;

namespace {

// Matches a whole entry, byte for byte, so the word must already be normalized.
template <std::size_t N>
bool in_list(const std::string_view (&list)[N], std::string_view word) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Matches an entry anywhere in the text, even inside a longer word.
template <std::size_t N>
bool contains_any(std::string_view text, const std::string_view (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// Expects a genre already passed through normalize_focus_word. Audiobook and podcast words count
// anywhere in the text, with audiobook winning when both occur. Course words are held to a
// stricter test, the whole genre or one whole word of it, so that they do not match inside
// unrelated words.
std::optional<FocusKind> genre_kind(const std::string& genre) {
    if (contains_any(genre, kAudiobookWords)) return FocusKind::audiobook;
    if (contains_any(genre, kPodcastWords)) return FocusKind::podcast;
    if (in_list(kCourseWords, genre)) return FocusKind::course;
    // Each entry pairs a code point with its byte offset: the first is tested as a word character,
    // the second cuts the word out of the original string.
    const auto cps = decode_utf8(genre);
    std::size_t start = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const bool end = i + 1 == cps.size();
        if (end || !is_word_char(cps[i].first)) {
            const std::string_view word =
                std::string_view(genre).substr(cps[start].second, cps[i].second - cps[start].second);
            // Two separators in a row leave an empty word between them, which is skipped.
            if (!word.empty() && in_list(kCourseWords, word)) return FocusKind::course;
            start = i + 1;
        }
    }
    return std::nullopt;
}

std::string file_name_lower(const MediaRecord& r) { return unicode_lower(text_of(path_of(r.path).filename())); }

// The focus kind and program of a row, when it is focus material.
std::optional<std::pair<FocusKind, std::string>> classify_row(const MediaRecord& r) {
    // The kind has to be known first, because the program name depends on it: the artist can name
    // a podcast but not a course or an audiobook.
    const auto kind = classify_focus_kind(r.genre, r.path);
    if (!kind) return std::nullopt;
    return std::pair{*kind, focus_program_name(*kind, r.album, r.artist, r.path, r.title)};
}

// focus_part_order over rows whose lower-cased file names are given.
bool part_less(const MediaRecord& a, std::string_view name_a, const MediaRecord& b, std::string_view name_b) {
    // A row without a disc number sorts as disc 0, ahead of disc 1.
    const uint32_t da = a.disc_no.value_or(0), db = b.disc_no.value_or(0);
    if (da != db) return da < db;
    // Numbered tracks go before unnumbered ones. Past this line both rows have a track number or
    // neither has, which is why the next line can read both after testing one.
    if (a.track_no.has_value() != b.track_no.has_value()) return a.track_no.has_value();
    if (a.track_no && *a.track_no != *b.track_no) return *a.track_no < *b.track_no;
    // The file name decides between rows with equal numbers or none, so "part 2" comes before
    // "part 10".
    return natural_compare(name_a, name_b) < 0;
}

}  // namespace

// Brings genres and folder names to the form the word lists are searched in: " Audio_Book "
// becomes "audio book".
std::string normalize_focus_word(std::string_view word) {
    std::string out = unicode_lower(trim_white(word));
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// The name must equal a listed word as a whole; one that merely contains such a word gives
// nothing. This is narrower than the genre test, since folder names are free text.
std::optional<FocusKind> focus_word_kind(std::string_view name) {
    const std::string w = normalize_focus_word(name);
    if (in_list(kPodcastWords, w)) return FocusKind::podcast;
    if (in_list(kAudiobookWords, w)) return FocusKind::audiobook;
    if (in_list(kCourseWords, w)) return FocusKind::course;
    return std::nullopt;
}

// Tries the clues in a fixed order and takes the first that answers: the genre, the names along
// the path, the file extension, and last the general path test. A genre that is blank or matches
// nothing does not rule the row out; the path is still tried.
std::optional<FocusKind> classify_focus_kind(const std::optional<std::string>& genre, std::string_view path) {
    if (genre) {
        const std::string g = normalize_focus_word(*genre);
        if (!g.empty()) {
            if (auto k = genre_kind(g)) return k;
        }
    }
    const fs::path p = path_of(path);
    // Walks from the file name outwards, so the nearest matching folder wins over one further up.
    for (fs::path at = p; at.has_filename();) {
        if (auto k = focus_word_kind(text_of(at.filename()))) return k;
        // A relative path runs out of parents, and a root is its own parent; without this test the
        // walk could repeat the same path for ever.
        if (!at.has_parent_path() || at.parent_path() == at) break;
        at = at.parent_path();
    }
    // Lower-cased first, so ".M4B" counts too. Being tested after the folders, an .m4b file inside
    // a podcast folder stays a podcast.
    if (unicode_lower(text_of(p.extension())) == ".m4b") return FocusKind::audiobook;
    if (is_focus_path(p)) return FocusKind::course;
    return std::nullopt;
}

// Picks the first usable name: the album, the containing folder, the artist for podcasts, and
// finally the title. Blank values are passed over, so an album of spaces does not become a program
// name.
std::string focus_program_name(FocusKind kind, const std::optional<std::string>& album,
                               const std::optional<std::string>& artist, std::string_view path,
                               std::string_view title) {
    if (album) {
        if (auto a = trim_white(*album); !a.empty()) return std::string(a);
    }
    const fs::path folder = path_of(path).parent_path();
    const std::string folder_name(trim_white(text_of(folder.filename())));
    // A folder that is itself a focus word tells the kind and not the program; using it would lump
    // all the loose files in that folder into one program.
    if (!folder_name.empty() && !focus_word_kind(folder_name)) return folder_name;
    if (kind == FocusKind::podcast && artist) {
        if (auto a = trim_white(*artist); !a.empty()) return std::string(a);
    }
    return std::string(title);
}

// Returns -1, 0 or 1, comparing runs of digits by value and everything else by byte. Strings that
// differ only in leading zeros, such as "track 07" and "track 7", compare equal, so 0 does not
// mean identical text.
int natural_compare(std::string_view a, std::string_view b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    // A byte walk compares like a code-point walk: UTF-8 keeps code-point order, and digits are
    // single bytes that never occur inside a multi-byte sequence.
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            std::string_view ra = a.substr(i, ie - i), rb = b.substr(j, je - j);
            while (!ra.empty() && ra.front() == '0') ra.remove_prefix(1);
            while (!rb.empty() && rb.front() == '0') rb.remove_prefix(1);
            // With leading zeros gone, the longer run is the larger number, and runs of equal
            // length compare digit by digit. "2" against "10" is settled by length alone. Nothing
            // is converted to an integer, so a run of any length cannot overflow.
            if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
            if (int c = ra.compare(rb); c != 0) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        // Plain char may be signed, which would put the bytes of non-ASCII letters before ASCII
        // ones; unsigned values keep the code-point order.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    // When one string runs out first, the shorter one goes first, as "part" before "part 1".
    return i == a.size() ? -1 : 1;
}

// Lower-cases both file names on every call, which suits single comparisons;
// collect_focus_programs sorts with part_less and stored names instead.
bool focus_part_order(const MediaRecord& a, const MediaRecord& b) {
    return part_less(a, file_name_lower(a), b, file_name_lower(b));
}

// Builds the programs afresh from the audio rows on each call. Programs come back sorted by
// lower-cased name and the rows within each in part order, which build_focus_item relies on for
// its part numbers.
storage::StorageResult<std::vector<FocusGroup>> collect_focus_programs(storage::Connection& c) {
    storage::MediaPageQuery q;
    q.kind = storage::MediaKind::Audio;
    q.sort = storage::MediaSort::Added;
    q.limit = 0;
    auto page = storage::query_media_page(c, q);
    if (!page) return storage::storage_fail(std::move(page.error()));

    std::vector<FocusGroup> groups;
    std::unordered_map<std::string, std::size_t> by_key;
    for (MediaRecord& row : page->rows) {
        auto focus = classify_row(row);
        if (!focus) continue;
        auto& [kind, program] = *focus;
        // Names that differ only in case share a program, while the kind at the end keeps a
        // podcast and a course of the same name apart.
        std::string key = unicode_lower(program);
        key.push_back('\0');
        key.push_back(static_cast<char>('0' + static_cast<int>(kind)));
        // The map holds positions and not pointers, because the vector may move its groups as it
        // grows. A new key gets the current size, which is where the next line puts its group.
        auto [it, fresh] = by_key.try_emplace(std::move(key), groups.size());
        // The first row met gives the program its spelling; later rows with other letter case join
        // under it.
        if (fresh) groups.push_back(FocusGroup{std::move(program), kind, {}});
        groups[it->second].rows.push_back(std::move(row));
    }
    for (FocusGroup& g : groups) {
        // The file names are lower-cased once per row, not once per comparison.
        std::vector<std::pair<std::string, MediaRecord>> keyed;
        keyed.reserve(g.rows.size());
        // std::move is just a cast here, so the name is computed from an intact record before the
        // pair takes it over. The named list further down relies on the same thing.
        for (MediaRecord& r : g.rows) keyed.emplace_back(file_name_lower(r), std::move(r));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
            return part_less(x.second, x.first, y.second, y.first);
        });
        g.rows.clear();
        for (auto& [name, r] : keyed) g.rows.push_back(std::move(r));
    }
    std::vector<std::pair<std::string, FocusGroup>> named;
    named.reserve(groups.size());
    for (FocusGroup& g : groups) named.emplace_back(unicode_lower(g.name), std::move(g));
    // Programs of different kinds can share a lower-cased name; the stable sort leaves those in
    // the order they were first met.
    std::stable_sort(named.begin(), named.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    groups.clear();
    for (auto& [key, g] : named) groups.push_back(std::move(g));
    return groups;
}

// The index must be below the number of rows in the group.
api::FocusItem build_focus_item(const FocusGroup& group, std::size_t index) {
    const MediaRecord& row = group.rows[index];
    api::FocusItem item;
    // The group is const and may be used for further items, so the conversion gets a clone to
    // consume.
    item.item = media_record_to_item(clone_media_record(row));
    item.kind = group.kind;
    item.program = group.name;
    // The number is the position in the sorted program, not the track tag: index 0 is part 1 even
    // if its track number is 5.
    item.partNumber = static_cast<uint32_t>(index + 1);
    item.partCount = static_cast<uint32_t>(group.rows.size());
    item.addedAt = row.added_at;
    return item;
}

storage::StorageResult<api::FocusLibrary> focus_library(storage::Connection& c) {
    auto groups = collect_focus_programs(c);
    if (!groups) return storage::storage_fail(std::move(groups.error()));
    api::FocusLibrary lib;
    lib.programs.reserve(groups->size());
    for (FocusGroup& g : *groups) {
        api::FocusProgram p;
        p.kind = g.kind;
        p.partCount = static_cast<uint32_t>(g.rows.size());
        p.lastAdded = g.rows.front().added_at;  // a group holds at least one row
        for (const MediaRecord& r : g.rows) {
            // The first row in part order with either name settles the author. Within a row the
            // album artist is preferred, but an artist on part 1 still wins over an album artist
            // on part 2.
            if (!p.author) {
                if (r.album_artist) p.author = r.album_artist;
                else if (r.artist) p.author = r.artist;
            }
            // Parts of unknown length add nothing, so the total can be lower than the real playing
            // time.
            if (r.duration_secs) p.totalDuration += *r.duration_secs;
            if (!p.cover && r.thumbnail) p.cover = r.thumbnail;
            p.lastAdded = std::max(p.lastAdded, r.added_at);
        }
        switch (g.kind) {
            case FocusKind::podcast: ++lib.podcasts; break;
            case FocusKind::course: ++lib.courses; break;
            case FocusKind::audiobook: ++lib.audiobooks; break;
        }
        lib.totalDuration += p.totalDuration;
        p.name = std::move(g.name);
        lib.programs.push_back(std::move(p));
    }
    return lib;
}

// Finds a program by name regardless of case. An unknown name gives an empty list and not an
// error.
storage::StorageResult<std::vector<api::FocusItem>> focus_program(storage::Connection& c, std::string_view name) {
    auto groups = collect_focus_programs(c);
    if (!groups) return storage::storage_fail(std::move(groups.error()));
    const std::string wanted = unicode_lower(name);
    std::vector<api::FocusItem> out;
    for (FocusGroup& g : *groups) {
        if (unicode_lower(g.name) != wanted) continue;
        out.reserve(g.rows.size());
        for (std::size_t i = 0; i < g.rows.size(); ++i) out.push_back(build_focus_item(g, i));
        // Stops at the first match, so of two programs with the same name but different kinds, one
        // is returned.
        break;
    }
    return out;
}

// An empty optional means the row is gone, is not audio or is not focus material; errors are kept
// for storage failures.
storage::StorageResult<std::optional<api::FocusItem>> focus_entry(storage::Connection& c, int64_t id) {
    auto row = storage::get_media_by_id(c, id);
    if (!row) {
        if (row.error().kind() == storage::StorageError::Kind::NotFound) return std::optional<api::FocusItem>{};
        return storage::storage_fail(std::move(row.error()));
    }
    if (row->kind != storage::MediaKind::Audio) return std::optional<api::FocusItem>{};
    auto focus = classify_row(*row);
    if (!focus) return std::optional<api::FocusItem>{};
    // The row alone cannot tell its part number or the part count, so the whole catalogue is
    // collected and the row looked up in its program.
    const std::string wanted = unicode_lower(focus->second);

    auto groups = collect_focus_programs(c);
    if (!groups) return storage::storage_fail(std::move(groups.error()));
    for (const FocusGroup& g : *groups) {
        if (unicode_lower(g.name) != wanted) continue;
        for (std::size_t i = 0; i < g.rows.size(); ++i) {
            // Matching the id, and going on to the next group when it is not found, also covers
            // programs of different kinds that share a name.
            if (g.rows[i].id == id) return std::optional<api::FocusItem>{build_focus_item(g, i)};
        }
    }
    return std::optional<api::FocusItem>{};
}

}  // namespace kestova::library
