/*
 * Turns the DJ library, the watched folders, the playlists and the mixer's state into rows, track
 * ids, figures and label texts, keeping nothing between calls. The entries from djFolderEntries
 * and djGenreEntries are the input of djScopeMenu, whose values are the scope strings that
 * djScopeLabel reads back. The prefix "genre:" is written in djSourceTracks and djScopeMenu and
 * parsed in djScopeLabel, so it has to change in all three together. The analysis panel goes
 * through three steps: counts from the state, figures from the counts, texts from the figures.
 */
#include "dj_sources_rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "kestova/api/music_rows.hpp"
#include "kestova/common/text.hpp"

namespace kestova::dj {

namespace {

// Makes an owned copy, so a returned row does not depend on the lifetime of the view it was built
// from.
std::string str(std::string_view s) { return std::string(s); }
std::string num(long long n) { return std::to_string(n); }

}  // namespace

// Compares only the field that the kind uses, so leftovers in the other one do not matter. A new
// kind needs a case here and in hash(); without one it would reach the last return and be unequal
// even to itself.
bool DjSource::operator==(const DjSource& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::all: return true;
    case Kind::playlist: return playlist == o.playlist;
    case Kind::genre: return text::unicode_lower(text) == text::unicode_lower(o.text);
    case Kind::folder: return text == o.text;
    }
    return false;
}

std::size_t DjSource::hash() const {
    // The kinds get different multiples as a start value, so a genre and a folder with the same
    // text do not hash alike.
    const std::size_t k = static_cast<std::size_t>(kind) * 0x9E3779B97F4A7C15ull;
    switch (kind) {
    case Kind::all: return k;
    case Kind::playlist: return k ^ std::hash<std::int64_t>{}(playlist);
    // Has to lower the text exactly as == does: equal sources with different hashes would not be
    // found again in an unordered container.
    case Kind::genre: return k ^ std::hash<std::string>{}(text::unicode_lower(text));
    case Kind::folder: return k ^ std::hash<std::string>{}(text);
    }
    return k;
}

std::string djFolderLabel(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    // Runs one step past the end so that the last part is closed without a trailing slash; the
    // size test comes first because path[i] is not a character of the path there. Empty parts are
    // skipped, so "D:\Audio\Rock\" still gives "Audio › Rock".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSlash(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.empty()) return str(path);
    if (parts.size() == 1) return str(parts[0]);
    return str(parts[parts.size() - 2]) + " \u203A " + str(parts.back());
}

std::vector<DjGenreEntry> djGenreEntries(const std::vector<api::LibraryItem>& library) {
    std::vector<DjGenreEntry> entries;
    std::unordered_map<std::string, std::size_t> byKey;
    for (const api::LibraryItem& track : library) {
        if (!api::is_music(track)) continue;
        const auto genre = djGenre(track);
        if (!genre) continue;
        // The map holds positions in `entries`, not pointers, because push_back may move the
        // elements. A new key is given the current size, which is the place the push_back below
        // fills. Tracks with "Rock", "rock", "Jazz" give Rock 2, Jazz 1.
        auto [it, added] = byKey.try_emplace(text::unicode_lower(*genre), entries.size());
        if (added)
            entries.push_back({*genre, 1});
        else
            ++entries[it->second].count;
    }
    // Sorting makes the positions in byKey stale, so it has to follow the counting. Being stable,
    // it leaves genres with equal counts in the order the library first names them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DjGenreEntry& a, const DjGenreEntry& b) { return a.count > b.count; });
    // Cut only after the sort, so the genres dropped are those with the fewest tracks.
    if (entries.size() > 12) entries.resize(12);
    return entries;
}

int djTracksInFolder(const std::vector<api::LibraryItem>& library, std::string_view folder) {
    int n = 0;
    for (const api::LibraryItem& track : library)
        if (api::is_music(track) && djInFolder(track.path, folder)) ++n;
    return n;
}

std::vector<DjFolderEntry> djFolderEntries(const std::vector<api::LibraryItem>& library,
                                           const std::vector<DjWatchedFolder>& folders,
                                           const std::function<bool(const std::string&)>& online) {
    std::vector<DjFolderEntry> entries;
    for (const DjWatchedFolder& folder : folders) {
        // Each folder scans the whole library, so the cost grows with folders times tracks.
        const int count = djTracksInFolder(library, folder.path);
        if (!folder.music && count == 0) continue;
        // Without an `online` function every folder counts as connected; calling an empty
        // std::function would throw.
        entries.push_back({count, djFolderLabel(folder.path), online ? online(folder.path) : true, folder.path});
    }
    return entries;
}

// itemCount is taken as it is, without looking at the DJ library, so it can be larger than the
// number of ids djSourceTracks returns for the same playlist.
std::vector<DjPlaylistEntry> djPlaylistEntries(const std::vector<api::PlaylistInfo>& playlists) {
    std::vector<DjPlaylistEntry> entries;
    entries.reserve(playlists.size());
    for (const api::PlaylistInfo& p : playlists)
        entries.push_back({p.id, p.name, static_cast<int>(p.itemCount)});
    return entries;
}

std::vector<TrackId> djSourceTracks(const DjSource& source, const std::vector<api::LibraryItem>& library,
                                    const std::optional<api::PlaylistDetail>& playlist) {
    std::vector<TrackId> ids;
    switch (source.kind) {
    case DjSource::Kind::all:
        ids.reserve(library.size());
        for (const api::LibraryItem& t : library) ids.push_back(t.id);
        break;
    case DjSource::Kind::playlist: {
        // A detail that belongs to another playlist gives an empty list, not the wrong tracks.
        if (!playlist || playlist->info.id != source.playlist) break;
        // Built once so that each playlist entry costs one lookup. The loop below walks the
        // playlist, not the library, which keeps its order and repeats: entries 5, 9, 5 stay 5, 9,
        // 5.
        std::unordered_map<TrackId, bool> inLibrary;
        inLibrary.reserve(library.size());
        for (const api::LibraryItem& t : library) inLibrary.emplace(t.id, api::is_music(t));
        for (const api::LibraryItem& item : playlist->items) {
            auto it = inLibrary.find(item.id);
            if (it != inLibrary.end() && it->second) ids.push_back(item.id);
        }
        break;
    }
    case DjSource::Kind::folder:
        for (const api::LibraryItem& t : library)
            if (api::is_music(t) && djInFolder(t.path, source.text)) ids.push_back(t.id);
        break;
    case DjSource::Kind::genre: {
        const std::string scope = "genre:" + source.text;
        for (const api::LibraryItem& t : library)
            if (api::is_music(t) && djInScope(t, scope)) ids.push_back(t.id);
        break;
    }
    }
    return ids;
}

DjAnalysisCounts djAnalysisCounts(const DjState& state) {
    DjAnalysisCounts n;
    const auto tracks = state.analysisTracks();
    for (const api::LibraryItem& t : *tracks) {
        if (!api::is_music(t)) continue;
        // Raised before the analyses are looked up, so `analysed` can never exceed `inScope`.
        ++n.inScope;
        if (state.analyses->count(t.id)) ++n.analysed;
    }
    return n;
}

DjAnalysisFigures djAnalysisFigures(const DjState& state) { return djAnalysisFigures(state, djAnalysisCounts(state)); }

DjAnalysisFigures djAnalysisFigures(const DjState& state, const DjAnalysisCounts& counts) {
    DjAnalysisFigures f;
    f.analysed = counts.analysed;
    f.inScope = counts.inScope;
    // An empty scope is not done: without the first test, 0 of 0 would count as complete.
    const bool allAnalysed = f.inScope >= 1 && f.analysed >= f.inScope;
    const auto clamp01 = [](double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; };
    // During a run the bar follows the run's own counters, so 3 of 4 gives 0.75 whatever the scope
    // counts say. Otherwise it shows the scope, 7 of 10 as 0.7, and stays 0 for an empty scope.
    if (state.analysing && state.analysisTotal > 0)
        f.fraction = clamp01(static_cast<double>(state.analysed) / state.analysisTotal);
    else if (f.inScope >= 1)
        f.fraction = clamp01(static_cast<double>(f.analysed) / f.inScope);
    // Running is tested first, so a repeated run over a fully analysed scope does not read as
    // done.
    f.state = state.analysing ? DjAnalysisFigures::State::running
              : allAnalysed   ? DjAnalysisFigures::State::done
                              : DjAnalysisFigures::State::paused;
    return f;
}

DjAnalysisTexts djAnalysisTexts(const l10n::L10n& texts, const DjAnalysisFigures& f) {
    DjAnalysisTexts t;
    const std::string a = num(f.analysed), n = num(f.inScope);
    t.counter = a + "/" + n;
    t.barValue = l10n::fill(texts.djSrcAnalysisValue(), {{"analysed", a}, {"total", n}});
    switch (f.state) {
    case DjAnalysisFigures::State::running:
        t.stateWord = str(texts.djSrcRunning());
        t.button = str(texts.djSrcPause());
        t.buttonLabel = str(texts.djSrcPauseLabel());
        break;
    case DjAnalysisFigures::State::done:
        t.stateWord = str(texts.djSrcDone());
        t.button = str(texts.djSrcRunAgain());
        t.buttonLabel = str(texts.djSrcAnalyseLabel());
        break;
    case DjAnalysisFigures::State::paused:
        t.stateWord = str(texts.djSrcPaused());
        t.button = str(texts.djSrcResume());
        t.buttonLabel = str(texts.djSrcAnalyseLabel());
        break;
    }
    return t;
}

std::string djScopeLabel(const l10n::L10n& texts, const std::optional<std::string>& scope) {
    if (!scope) return str(texts.djSrcAllMusic());
    constexpr std::string_view kGenre = "genre:";
    // substr shortens its length to what is there, so a scope shorter than the prefix is compared
    // whole and does not throw.
    if (std::string_view(*scope).substr(0, kGenre.size()) == kGenre)
        return l10n::fill(texts.djSrcGenreScope(), {{"name", std::string_view(*scope).substr(kGenre.size())}});
    return djFolderLabel(*scope);
}

std::vector<DjScopeItem> djScopeMenu(const l10n::L10n& texts, const std::vector<DjFolderEntry>& folders,
                                     const std::vector<DjGenreEntry>& genres) {
    std::vector<DjScopeItem> items;
    items.push_back({str(texts.djSrcAllMusic()), "", false, false});
    for (const DjFolderEntry& f : folders) {
        // A folder that is not connected keeps its path as value; only its text and `dim` differ.
        if (f.online)
            items.push_back({f.label, f.path, false, false});
        else
            items.push_back({f.label + " (" + str(texts.djSrcNotConnected()) + ")", f.path, true, false});
    }
    if (!genres.empty()) items.push_back({"", "", false, true});
    // The count goes into the text only, so the value "genre:Rock" stays the same when tracks are
    // added.
    for (const DjGenreEntry& g : genres)
        items.push_back({l10n::fill(texts.djSrcGenreScope(), {{"name", g.name}}) + " (" + num(g.count) + ")",
                         "genre:" + g.name, false, false});
    return items;
}

std::string djSourceRowName(const l10n::L10n& texts, std::string_view name, bool notConnected) {
    return notConnected ? str(name) + " \u00B7 " + str(texts.djSrcNotConnected()) : str(name);
}

std::string djSourceRowLabel(const l10n::L10n& texts, std::string_view name, int count, bool notConnected) {
    std::string label = l10n::fill(texts.djSrcRowLabel(), {{"name", name}, {"count", num(count)}});
    if (notConnected) label += ", " + str(texts.djSrcNotConnected());
    return label;
}

std::string djFolderAddedText(const l10n::L10n& texts, int count, std::string_view label) {
    // Negative counts share the text for none, and the number is filled in only from 2 upwards.
    if (count <= 0) return l10n::fill(texts.djSrcAddedNone(), {{"folder", label}});
    if (count == 1) return l10n::fill(texts.djSrcAddedOne(), {{"folder", label}});
    return l10n::fill(texts.djSrcAddedMany(), {{"folder", label}, {"count", num(count)}});
}

}  // namespace kestova::dj
