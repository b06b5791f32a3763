// The track browser's rules: the four sources the table can show, the lists the sources column
// derives from the DJ library, the watched folders and the playlists, the analysis panel's
// figures, the scope label and menu, and the texts of adding a folder.
//
// Pure functions of their arguments; texts in the language of the given L10n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {

// What the table shows: all music, one playlist, one genre or one watched folder.
struct DjSource {
    enum class Kind { all, playlist, genre, folder };
    Kind kind = Kind::all;
    std::int64_t playlist = 0;  // the playlist's id
    std::string text;           // the genre as shown, or the folder's path as stored

    static DjSource all() { return {}; }
    static DjSource playlistOf(std::int64_t id) { return {Kind::playlist, id, {}}; }
    static DjSource genreOf(std::string name) { return {Kind::genre, 0, std::move(name)}; }
    static DjSource folderOf(std::string path) { return {Kind::folder, 0, std::move(path)}; }

    // Genres compare ignoring case; folders by exact text (case and slashes count).
    bool operator==(const DjSource& o) const;
    // Agrees with ==.
    std::size_t hash() const;
};

struct DjGenreEntry {
    std::string name;  // as the first track of the genre writes it
    int count = 0;
    bool operator==(const DjGenreEntry&) const = default;
};

struct DjPlaylistEntry {
    std::int64_t id = 0;
    std::string name;
    int count = 0;  // the playlist's own number of entries
    bool operator==(const DjPlaylistEntry&) const = default;
};

// A watched folder as the browser needs it (the library's WatchedFolder without Qt).
struct DjWatchedFolder {
    std::string path;
    bool music = true;  // kind music; video and focus folders are listed only when they hold music
};

struct DjFolderEntry {
    int count = 0;      // DJ library tracks inside, only music (api::is_music)
    std::string label;  // djFolderLabel of the path
    bool online = true; // the folder exists (as last checked)
    std::string path;
    bool operator==(const DjFolderEntry&) const = default;
};

// "D:\Audio\Rock" → "Audio › Rock"; "E:\" → "E:"; a path without any part is returned unchanged.
std::string djFolderLabel(std::string_view path);

// At most 12 genres by djGenre, most tracks first; one entry per lower-cased genre.
std::vector<DjGenreEntry> djGenreEntries(const std::vector<api::LibraryItem>& library);

// One entry per watched folder that is listed, in the folders' order. `online` answers whether a
// folder exists now (a cached answer: the browser never touches the disk while it builds).
std::vector<DjFolderEntry> djFolderEntries(const std::vector<api::LibraryItem>& library,
                                           const std::vector<DjWatchedFolder>& folders,
                                           const std::function<bool(const std::string&)>& online);

// DJ library tracks inside the folder, only music (api::is_music).
int djTracksInFolder(const std::vector<api::LibraryItem>& library, std::string_view folder);

std::vector<DjPlaylistEntry> djPlaylistEntries(const std::vector<api::PlaylistInfo>& playlists);

// The tracks the table receives for the source, by id in the source's order (a playlist's
// repeated entries kept, its entries outside the DJ library dropped). `playlist` is the shown
// playlist's detail, none while it loads, failed or does not exist.
std::vector<TrackId> djSourceTracks(const DjSource& source, const std::vector<api::LibraryItem>& library,
                                    const std::optional<api::PlaylistDetail>& playlist);

// The analysis panel: analysed and in-scope tracks, the bar's fraction and the run's state.
struct DjAnalysisFigures {
    enum class State { running, done, paused };
    int analysed = 0;
    int inScope = 0;
    double fraction = 0;
    State state = State::paused;
    bool operator==(const DjAnalysisFigures&) const = default;
};
DjAnalysisFigures djAnalysisFigures(const DjState& state);
// The same from counts taken before: they change only with the library, the analyses and the
// scope, while the run's counters change with every analysed track.
struct DjAnalysisCounts {
    int analysed = 0;
    int inScope = 0;
};
DjAnalysisCounts djAnalysisCounts(const DjState& state);
DjAnalysisFigures djAnalysisFigures(const DjState& state, const DjAnalysisCounts& counts);

struct DjAnalysisTexts {
    std::string counter;     // "7/10"
    std::string barValue;    // the bar's accessibility value
    std::string stateWord;   // "Running", "Done", "Paused"
    std::string button;      // "PAUSE", "RUN AGAIN", "RESUME"
    std::string buttonLabel; // the button's accessibility label
};
DjAnalysisTexts djAnalysisTexts(const l10n::L10n& texts, const DjAnalysisFigures& figures);

// "All music", "Genre <name>" or the folder's label.
std::string djScopeLabel(const l10n::L10n& texts, const std::optional<std::string>& scope);

struct DjScopeItem {
    std::string text;
    std::string value;     // "" for all music, a folder's path, or "genre:" + name
    bool dim = false;      // a folder that is not connected
    bool divider = false;  // the line between folders and genres (no text, no value)
    bool operator==(const DjScopeItem&) const = default;
};
std::vector<DjScopeItem> djScopeMenu(const l10n::L10n& texts, const std::vector<DjFolderEntry>& folders,
                                     const std::vector<DjGenreEntry>& genres);

// The name a source row shows ("Music · not connected") and its accessibility label.
std::string djSourceRowName(const l10n::L10n& texts, std::string_view name, bool notConnected);
std::string djSourceRowLabel(const l10n::L10n& texts, std::string_view name, int count, bool notConnected);

// The toast at the end of adding a folder.
std::string djFolderAddedText(const l10n::L10n& texts, int count, std::string_view label);

}  // namespace kestova::dj
