// The cinema catalogue (see cinema_catalogue.hpp).
#include "kestova/library/cinema_catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "kestova/library/media_item.hpp"
#include "kestova/library/media_naming.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"
#include "text.hpp"

namespace kestova::library {
namespace fs = std::filesystem;
using api::CinemaItem;
using api::CinemaKind;
using storage::MediaRecord;

namespace {

// Counted in code points, not bytes, when `cinema_series` cuts the plot, so a long text never ends
// in the middle of a multi-byte character.
constexpr std::size_t kPlotMaxChars = 2000;

// The grouping key of a series: trimmed and lower-cased, so " Dark " and "dark" fall into one
// group. `cinema_library` groups by it and `cinema_series` looks up by it; both must build the key
// the same way, or a listed series could not be opened by its name. An absent series gives the
// empty key.
std::string series_key(const std::optional<std::string>& series) {
    return series ? unicode_lower(trim_white(*series)) : std::string();
}

// Accepts a whole number and nothing after it: "1999" and "+1999" give 1999, while "1999-05",
// "1999 " and "" give nothing. The plus sign is removed by hand because `from_chars` does not
// accept one.
std::optional<int32_t> parse_year(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// episode_order over items whose lower-cased titles are given.
bool episode_less(const CinemaItem& a, std::string_view title_a, const CinemaItem& b, std::string_view title_b) {
    // An item without a season sorts before those that have one, and within a season an item
    // without an episode number comes first. Numbers are compared as numbers, so episode 2
    // precedes episode 10; the title decides only when both numbers agree or are absent on both
    // sides.
    if (a.season.has_value() != b.season.has_value()) return !a.season.has_value();
    if (a.season && *a.season != *b.season) return *a.season < *b.season;
    if (a.episode.has_value() != b.episode.has_value()) return !a.episode.has_value();
    if (a.episode && *a.episode != *b.episode) return *a.episode < *b.episode;
    return title_a < title_b;
}

// Lower-cases each title once and sorts the pairs, instead of converting two titles at every
// comparison. The sort is stable: items equal in season, episode and title keep the order they
// arrived in.
void sort_episodes(std::vector<CinemaItem>& episodes) {
    std::vector<std::pair<std::string, CinemaItem>> keyed;
    keyed.reserve(episodes.size());
    // `std::move(e)` is only a cast here; the item is moved when the pair is constructed, after
    // the lower-cased title has been computed from it.
    for (CinemaItem& e : episodes) keyed.emplace_back(unicode_lower(e.item.title), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return episode_less(x.second, x.first, y.second, y.first);
    });
    episodes.clear();
    for (auto& [title, e] : keyed) episodes.push_back(std::move(e));
}

// Stable sort by a lower-cased text key.
template <class T, class Key>
void sort_by_lower(std::vector<T>& items, Key key) {
    // The same keyed sort as in `sort_episodes`, for a single text key. `key` may return a
    // reference into the item, since the lower-cased copy is finished before the item is moved
    // into the pair.
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    for (T& t : items) keyed.emplace_back(unicode_lower(key(t)), std::move(t));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    items.clear();
    for (auto& [k, t] : keyed) items.push_back(std::move(t));
}

// The answer depends on the order of the input: with sorted episodes it is the folder of the
// earliest episode that has one.
std::optional<fs::path> first_series_folder(const std::vector<CinemaItem>& ordered) {
    for (const CinemaItem& e : ordered) {
        if (auto f = series_folder(path_of(e.item.path))) return f;
    }
    return std::nullopt;
}

std::optional<std::string> first_thumbnail(const std::vector<CinemaItem>& ordered) {
    for (const CinemaItem& e : ordered) {
        if (e.item.thumbnail) return e.item.thumbnail;
    }
    return std::nullopt;
}

// Episodes without a year are passed over; years 2012, none and 2010 give 2010. Nothing when no
// episode has a year.
std::optional<int32_t> smallest_year(const std::vector<CinemaItem>& items) {
    std::optional<int32_t> year;
    for (const CinemaItem& e : items) {
        if (e.year && (!year || *e.year < *year)) year = e.year;
    }
    return year;
}

std::optional<std::string> text_of_opt(const std::optional<fs::path>& p) {
    if (!p) return std::nullopt;
    return text_of(*p);
}

}  // namespace

// Decides in a fixed order: an album that is not blank makes the row an episode of that album,
// else an episode marker makes it one, else the length separates films from personal videos. The
// row is taken by value and its fields are read before it is handed on at the end.
CinemaItem build_cinema_item(MediaRecord row) {
    CinemaItem out;
    const fs::path path = path_of(row.path);
    // The file name is asked first; the row's title is parsed only when the name holds no marker.
    std::optional<EpisodeMarker> marker = parse_episode_marker(text_of(path.stem()));
    if (!marker) marker = parse_episode_marker(row.title);

    // An album of nothing but white space counts as absent, otherwise such rows would be gathered
    // in a series without a visible name.
    const bool album = row.album && !trim_white(*row.album).empty();
    if (album) {
        out.kind = CinemaKind::episode;
        out.series = row.album;
    } else if (marker) {
        out.kind = CinemaKind::episode;
        if (marker->series) {
            out.series = marker->series;
        } else if (auto folder = series_folder(path)) {
            // The marker names no series, so the folder's name supplies it, cleaned and with a
            // year split off; the year found there is dropped.
            auto [title, year] = split_title_year(clean_title(text_of(folder->filename())));
            if (!title.empty()) out.series = std::move(title);
        }
        // Last resort when neither marker nor folder gave a name: the title. An episode therefore
        // always has a series, which the grouping by `series_key` relies on.
        if (!out.series) out.series = row.title;
    } else {
        // A missing or NaN duration does not qualify, so a video that has not been measured is
        // listed as personal until its length is known.
        const bool long_enough = row.duration_secs && !std::isnan(*row.duration_secs) && *row.duration_secs >= kFilmMinSeconds;
        out.kind = long_enough ? CinemaKind::film : CinemaKind::personal;
    }
    if (out.kind == CinemaKind::episode) {
        // The row's own numbers win over the marker. A row with an album, track 5, no disc and no
        // marker becomes season 1, episode 5; without the track its episode number stays empty,
        // whereas the season falls back to 1.
        out.season = row.disc_no ? row.disc_no : marker ? std::optional<uint32_t>(marker->season) : std::optional<uint32_t>(1);
        out.episode = row.track_no ? row.track_no : marker ? std::optional<uint32_t>(marker->episode) : std::nullopt;
        if (marker) out.episodeTitle = marker->episode_title;
    }
    out.year = row.year ? row.year : marker ? marker->year : std::nullopt;
    out.genre = row.genre;
    out.addedAt = row.added_at;
    out.width = row.width;
    out.height = row.height;
    out.videoCodec = row.video_codec;
    // Must stay the last use of `row`: the record is moved from here, and the fields above would
    // be read from an emptied record if this came earlier.
    out.item = media_record_to_item(std::move(row));
    return out;
}

storage::StorageResult<std::vector<CinemaItem>> list_cinema_items(storage::Connection& c) {
    storage::MediaPageQuery q;
    q.kind = storage::MediaKind::Video;
    q.sort = storage::MediaSort::Added;
    q.limit = 0;
    auto page = storage::query_media_page(c, q);
    if (!page) return storage::storage_fail(std::move(page.error()));
    std::vector<CinemaItem> items;
    items.reserve(page->rows.size());
    for (MediaRecord& row : page->rows) items.push_back(build_cinema_item(std::move(row)));
    return items;
}

// The comparison for single pairs; it lower-cases both titles on each call, which `sort_episodes`
// avoids for whole lists.
bool episode_order(const CinemaItem& a, const CinemaItem& b) {
    return episode_less(a, unicode_lower(a.item.title), b, unicode_lower(b.item.title));
}

// Paths whose folders differ only in letter case share a key. A bare file name has no parent and
// gives the empty key.
std::string folder_key(std::string_view path) {
    const fs::path p = path_of(path);
    if (!p.has_parent_path()) return {};
    return unicode_lower(text_of(p.parent_path()));
}

// Sorting comes first because the name, poster and thumbnail are taken from the earliest episode
// that can supply them. An empty list is allowed and leaves the name empty and the counts at 0.
api::SeriesSummary summarize_series(std::vector<CinemaItem> episodes) {
    sort_episodes(episodes);
    api::SeriesSummary s;
    for (const CinemaItem& e : episodes) {
        if (auto folder = series_folder(path_of(e.item.path))) {
            s.poster = text_of_opt(find_folder_art(*folder));
            // Stops at the first episode with a series folder even when that folder holds no art;
            // later episodes' folders are not searched.
            break;
        }
    }
    if (!episodes.empty() && episodes.front().series) s.name = *episodes.front().series;
    // A set, so that ten episodes of seasons 1 and 2 count as two seasons.
    std::set<uint32_t> seasons;
    for (const CinemaItem& e : episodes) {
        if (e.season) seasons.insert(*e.season);
    }
    if (!episodes.empty()) {
        // Starts from a real episode's time, so the maximum is always a time one of the episodes
        // has.
        s.lastAdded = episodes.front().addedAt;
        for (const CinemaItem& e : episodes) s.lastAdded = std::max(s.lastAdded, e.addedAt);
    }
    s.seasonCount = static_cast<uint32_t>(seasons.size());
    s.episodeCount = static_cast<uint32_t>(episodes.size());
    s.thumbnail = first_thumbnail(episodes);
    s.year = smallest_year(episodes);
    return s;
}

storage::StorageResult<api::CinemaLibrary> cinema_library(storage::Connection& c) {
    auto items = list_cinema_items(c);
    if (!items) return storage::storage_fail(std::move(items.error()));

    // This pass counts the videos of each folder before any item is distributed, because the
    // poster choice for a film needs the complete count. `keys[i]` belongs to `items[i]`, so the
    // second pass must not reorder or remove items.
    std::unordered_map<std::string, std::size_t> per_folder;
    std::vector<std::string> keys;
    keys.reserve(items->size());
    for (const CinemaItem& it : *items) {
        keys.push_back(folder_key(it.item.path));
        ++per_folder[keys.back()];
    }

    api::CinemaLibrary lib;
    std::vector<std::vector<CinemaItem>> groups;
    std::unordered_map<std::string, std::size_t> group_of;
    for (std::size_t i = 0; i < items->size(); ++i) {
        CinemaItem& it = (*items)[i];
        switch (it.kind) {
            case CinemaKind::episode: {
                // The map holds an index into `groups`, which stays valid when the vector grows. A
                // new key is given the current size, the position the group added next will have:
                // the first series gets 0, the second 1.
                auto [at, fresh] = group_of.try_emplace(series_key(it.series), groups.size());
                if (fresh) groups.emplace_back();
                groups[at->second].push_back(std::move(it));
                break;
            }
            case CinemaKind::personal:
                lib.personal.push_back(std::move(it));
                break;
            case CinemaKind::film: {
                const fs::path path = path_of(it.item.path);
                const std::string stem = text_of(path.stem());
                std::vector<std::string> names = {stem + "-poster", stem + ".poster", stem};
                // "poster" and "folder" name no particular film, so they are tried only when this
                // is the folder's single video row. With two videos side by side both would
                // otherwise show the same picture. Episodes and personal videos count too.
                if (per_folder[keys[i]] == 1) {
                    names.emplace_back("poster");
                    names.emplace_back("folder");
                }
                it.poster = text_of_opt(find_artwork(path.parent_path(), names));
                lib.films.push_back(std::move(it));
                break;
            }
        }
    }
    // Films and series are sorted without regard to case; equal names keep the order in which the
    // query delivered them.
    sort_by_lower(lib.films, [](const CinemaItem& f) -> const std::string& { return f.item.title; });
    lib.series.reserve(groups.size());
    for (auto& g : groups) lib.series.push_back(summarize_series(std::move(g)));
    sort_by_lower(lib.series, [](const api::SeriesSummary& s) -> const std::string& { return s.name; });
    return lib;
}

// Rebuilds all cinema items and keeps the episodes whose key matches, so the name may differ in
// case or surrounding white space. An unknown series is a successful empty answer; an error means
// that the storage failed.
storage::StorageResult<std::optional<api::SeriesDetail>> cinema_series(storage::Connection& c, std::string_view name) {
    auto items = list_cinema_items(c);
    if (!items) return storage::storage_fail(std::move(items.error()));
    const std::string wanted = unicode_lower(trim_white(name));
    std::vector<CinemaItem> episodes;
    for (CinemaItem& it : *items) {
        if (it.kind == CinemaKind::episode && series_key(it.series) == wanted) episodes.push_back(std::move(it));
    }
    if (episodes.empty()) return std::optional<api::SeriesDetail>{};
    sort_episodes(episodes);

    api::SeriesDetail d;
    const std::optional<fs::path> folder = first_series_folder(episodes);
    std::optional<int32_t> nfo_year;
    std::optional<std::string> nfo_genre;
    // The folder's `tvshow.nfo` is optional. What it gives for year and genre is kept aside and
    // preferred below over the values of the episodes; a year that is not a plain number is
    // ignored.
    if (folder) {
        if (auto doc = read_nfo_file(*folder / "tvshow.nfo")) {
            if (auto plot = nfo_text(*doc, "plot")) d.plot = std::string(detail::first_code_points(*plot, kPlotMaxChars));
            if (auto year = nfo_text(*doc, "year")) nfo_year = parse_year(*year);
            nfo_genre = nfo_text(*doc, "genre");
        }
    }

    std::set<std::string> languages, formats;
    // Episodes of one season usually share a folder; with this map a folder of 20 episodes is read
    // once instead of 20 times.
    std::map<fs::path, std::vector<fs::path>> listed;  // one listing per folder
    for (CinemaItem& e : episodes) {
        const fs::path path = path_of(e.item.path);
        const fs::path parent = path.parent_path();
        auto at = listed.find(parent);
        if (at == listed.end()) at = listed.emplace(parent, list_folder(parent)).first;
        std::set<std::string> own;
        for (SubtitleFile& sub : subtitle_files(at->second, unicode_lower(text_of(path.stem())))) {
            // The format is recorded before the language check, so a subtitle without a language
            // still adds to the series' formats.
            formats.insert(sub.format);
            if (!sub.language) continue;
            std::string_view lang = *sub.language;
            // Cuts the tag at the first dot or underscore: "en.forced" becomes "en" and "pt_BR"
            // becomes "pt", while "pt-BR" stays whole. Without either character `find_first_of`
            // gives `npos` and the full text remains.
            lang = lang.substr(0, lang.find_first_of("._"));
            std::string lower = unicode_lower(lang);
            own.insert(lower);
            languages.insert(std::move(lower));
        }
        e.subtitleLanguages.assign(own.begin(), own.end());
    }

    // Prefers the spelling stored with the first episode over the one the caller asked with.
    d.name = episodes.front().series ? *episodes.front().series : std::string(name);
    if (folder) {
        d.poster = text_of_opt(find_folder_art(*folder));
        static const std::string kBackdrops[] = {"fanart", "backdrop", "background"};
        d.backdrop = text_of_opt(find_artwork(*folder, kBackdrops));
    }
    if (!d.backdrop) d.backdrop = first_thumbnail(episodes);
    d.year = nfo_year ? nfo_year : smallest_year(episodes);
    d.genre = nfo_genre;
    if (!d.genre) {
        for (const CinemaItem& e : episodes) {
            if (e.genre) {
                d.genre = e.genre;
                break;
            }
        }
    }
    for (const CinemaItem& e : episodes) {
        // The first episode with a known height speaks for the series, and the codec comes from
        // that same episode: height 1080 with codec "HEVC" gives "1080p hevc", without a codec
        // "1080p".
        if (!e.height) continue;
        std::string q = std::to_string(*e.height) + "p";
        if (e.videoCodec) q += " " + unicode_lower(*e.videoCodec);
        d.quality = std::move(q);
        break;
    }
    d.subtitleLanguages.assign(languages.begin(), languages.end());
    d.subtitleFormats.assign(formats.begin(), formats.end());
    // Moved last, since the name, year, genre and quality above are still read from `episodes`.
    d.episodes = std::move(episodes);
    return std::optional<api::SeriesDetail>{std::move(d)};
}

// A missing row and an audio row both answer an empty optional, so the caller need not tell them
// apart; other storage errors are passed on.
storage::StorageResult<std::optional<CinemaItem>> cinema_item(storage::Connection& c, int64_t id) {
    auto row = storage::get_media_by_id(c, id);
    if (!row) {
        if (row.error().kind() == storage::StorageError::Kind::NotFound) return std::optional<CinemaItem>{};
        return storage::storage_fail(std::move(row.error()));
    }
    if (row->kind == storage::MediaKind::Audio) return std::optional<CinemaItem>{};
    return std::optional<CinemaItem>{build_cinema_item(std::move(*row))};
}

}  // namespace kestova::library
