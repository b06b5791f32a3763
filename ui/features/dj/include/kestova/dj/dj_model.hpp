// The DJ mixer's state: one immutable value (DjState) that the controller replaces on every
// change, its records (DjDeck, DjHistoryEntry, DjSessionInfo, DjMessage) and enumerations, and the
// small shared rules of scope, genre, energy level and tempo.
//
// Collections in the state are frozen: shared, never changed in place. An operation that changes
// one copies it, changes the copy and puts it into a new state through copy(); an unchanged
// collection keeps its identity from one state to the next, and listView() compares by identity.
//
// Texts are UTF-8. Times are milliseconds since 1970 (UTC). Pure values; the energy-level memory
// of djEnergyLevels belongs to the UI thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/dj/dj_analysis.hpp"
#include "kestova/dj/dj_json.hpp"
#include "kestova/engine/media_engine.hpp"

namespace kestova::dj {

template <class T>
using Frozen = std::shared_ptr<const T>;
template <class T>
Frozen<T> freeze(T value) {
    return std::make_shared<const T>(std::move(value));
}

using TrackId = std::int64_t;
using DjTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

// The artists left out of a party, trimmed and in lower case, each once, in the order they were
// left out.
class DjArtists {
public:
    DjArtists() = default;
    DjArtists(std::initializer_list<std::string> artists) {
        for (const std::string& a : artists) insert(a);
    }
    // Appends the artist unless it is there already; answers whether it was added.
    bool insert(std::string artist) {
        if (count(artist)) return false;
        artists_.push_back(std::move(artist));
        return true;
    }
    std::size_t count(const std::string& artist) const {
        return std::find(artists_.begin(), artists_.end(), artist) != artists_.end() ? 1 : 0;
    }
    bool empty() const noexcept { return artists_.empty(); }
    std::size_t size() const noexcept { return artists_.size(); }
    std::vector<std::string>::const_iterator begin() const noexcept { return artists_.begin(); }
    std::vector<std::string>::const_iterator end() const noexcept { return artists_.end(); }
    bool operator==(const DjArtists&) const = default;

private:
    std::vector<std::string> artists_;
};

enum class DjDeckStatus { empty, loaded, preparing, muted, audible, error };
enum class DjHistoryStatus { preloaded, played, skipped, error };
enum class DjNotice {
    libraryFailed,
    bpmNotSaved,
    sessionNotSaved,
    actionFailed,
    audioError,
    autoSuspended,
    pauseDeckFirst,
    fileMissing,
    artistExcluded,
    titleExcluded,
    queueEmptyCompleting,
    addToQueue,
    endOfSelection,
    unavailableSkipped,
    queueIsEmpty,
    nextDeckPlaying,
    pausedAuto,
    paused,
    analysisSuspended,
    ffmpegMissing,
    focusRefused,
    sessionSetAside,
    prefsSetAside,
    bpmSetAside,
};
enum class DjReasonKind {
    tempoClose,
    tempoNear,
    halfDouble,
    fadeAdvised,
    bpmOnly,
    uncertain,
    unknownTempo,
    sameEnergy,
    energyUp,
    calmer,
    artistHeard,
    favorite,
    oftenPlayed,
    notPlayed,
};

std::string_view djHistoryStatusName(DjHistoryStatus s);
std::optional<DjHistoryStatus> djHistoryStatusFromName(std::string_view name);

struct DjMessage {
    DjNotice notice;
    std::optional<std::string> detail;
    bool operator==(const DjMessage&) const = default;
};

struct DjDeckChange {
    std::optional<std::chrono::milliseconds> cue;
    std::optional<bool> loading;
    std::optional<engine::PlaybackSnapshot> snapshot;
    std::optional<double> volume;
};

struct DjDeck {
    std::optional<api::LibraryItem> item;
    engine::PlaybackSnapshot snapshot = engine::idle_snapshot();
    double volume = 1.0;
    std::chrono::milliseconds cue{0};
    bool loading = false;

    // The item is always kept: a new track makes a new deck value.
    DjDeck copy(const DjDeckChange& change = {}) const;
    bool operator==(const DjDeck&) const = default;
};

struct DjHistoryEntry {
    std::int64_t id = 0;
    TrackId track = 0;
    std::optional<int> deck;
    DjTime at{};
    DjHistoryStatus status = DjHistoryStatus::preloaded;

    // {"id", "track", "at" (ms since 1970), "status" (member name), "deck" (index or null)}.
    JsonOut toJson() const;
    // Integer id, track and at and a status naming a member, else none; deck only as 0 or 1.
    static std::optional<DjHistoryEntry> fromJson(const json::Value& value);
    DjHistoryEntry withStatus(DjHistoryStatus s) const {
        DjHistoryEntry e = *this;
        e.status = s;
        return e;
    }
    bool operator==(const DjHistoryEntry&) const = default;
};

struct DjSessionInfo {
    std::string id;    // never empty
    std::string name;  // trimmed, may be empty
    DjTime updated{};

    JsonOut toJson() const;
    // A non-empty text id and a text name, else none; "updated" when an integer, else 0.
    static std::optional<DjSessionInfo> fromJson(const json::Value& value);
    bool operator==(const DjSessionInfo&) const = default;
};

struct DjListView;
struct DjStateChange;

struct DjState {
    Frozen<std::vector<DjDeck>> decks = freeze(std::vector<DjDeck>(2));
    Frozen<std::vector<api::LibraryItem>> queue = freeze(std::vector<api::LibraryItem>{});
    Frozen<std::vector<api::LibraryItem>> library = freeze(std::vector<api::LibraryItem>{});
    Frozen<std::map<TrackId, DjAnalysis>> analyses = freeze(std::map<TrackId, DjAnalysis>{});
    Frozen<std::map<TrackId, double>> bpmOverrides = freeze(std::map<TrackId, double>{});
    Frozen<std::map<TrackId, std::string>> analysisErrors = freeze(std::map<TrackId, std::string>{});
    Frozen<std::set<TrackId>> played = freeze(std::set<TrackId>{});
    Frozen<std::set<TrackId>> excluded = freeze(std::set<TrackId>{});
    double crossfader = 0.0;
    double master = 0.8;
    double fadeSeconds = 8.0;
    bool autoMix = false;  // "auto": Auto DJ is on
    bool complement = false;
    bool transitioning = false;
    bool busy = true;
    bool analysing = false;
    int analysed = 0;
    int analysisTotal = 0;
    std::optional<DjMessage> message;
    std::optional<TrackId> prepared;
    bool autoSuspended = false;
    std::optional<DjTime> savedAt;
    std::optional<std::string> analysisScope;
    bool backgroundAnalysis = true;
    bool lockedNext = false;
    Frozen<std::vector<DjHistoryEntry>> history = freeze(std::vector<DjHistoryEntry>{});
    Frozen<DjArtists> excludedArtists = freeze(DjArtists{});
    std::string sessionId = "default";
    std::string sessionName;
    Frozen<std::vector<DjSessionInfo>> sessions = freeze(std::vector<DjSessionInfo>{});
    bool showWaves = true;
    bool showJogs = true;
    std::optional<double> transitionSeconds;
    bool sessionPaused = false;

    // A new value with the given fields replaced; a clear flag empties its field and wins over a
    // value given for it. savedAt and sessionId can be replaced, never emptied.
    DjState copy(const DjStateChange& change) const;

    bool playing() const;
    std::optional<double> effectiveBpm(TrackId id) const;
    // The library itself without a scope, else its items in the scope, in library order.
    Frozen<std::vector<api::LibraryItem>> analysisTracks() const;
    bool artistExcluded(const api::LibraryItem& item) const;
    DjListView listView() const;

    // Same fields; collections compared by identity.
    bool operator==(const DjState& o) const;
};

struct DjStateChange {
    std::optional<Frozen<std::vector<DjDeck>>> decks;
    std::optional<Frozen<std::vector<api::LibraryItem>>> queue;
    std::optional<Frozen<std::vector<api::LibraryItem>>> library;
    std::optional<Frozen<std::map<TrackId, DjAnalysis>>> analyses;
    std::optional<Frozen<std::map<TrackId, double>>> bpmOverrides;
    std::optional<Frozen<std::map<TrackId, std::string>>> analysisErrors;
    std::optional<Frozen<std::set<TrackId>>> played;
    std::optional<Frozen<std::set<TrackId>>> excluded;
    std::optional<double> crossfader;
    std::optional<double> master;
    std::optional<double> fadeSeconds;
    std::optional<bool> autoMix;
    std::optional<bool> complement;
    std::optional<bool> transitioning;
    std::optional<bool> busy;
    std::optional<bool> analysing;
    std::optional<int> analysed;
    std::optional<int> analysisTotal;
    std::optional<DjMessage> message;
    std::optional<TrackId> prepared;
    std::optional<bool> autoSuspended;
    std::optional<DjTime> savedAt;
    std::optional<std::string> analysisScope;
    std::optional<bool> backgroundAnalysis;
    std::optional<bool> lockedNext;
    std::optional<Frozen<std::vector<DjHistoryEntry>>> history;
    std::optional<Frozen<DjArtists>> excludedArtists;
    std::optional<std::string> sessionId;
    std::optional<std::string> sessionName;
    std::optional<Frozen<std::vector<DjSessionInfo>>> sessions;
    std::optional<bool> showWaves;
    std::optional<bool> showJogs;
    std::optional<double> transitionSeconds;
    std::optional<bool> sessionPaused;
    bool clearMessage = false;
    bool clearPrepared = false;
    bool clearAnalysisScope = false;
    bool clearTransitionSeconds = false;
};

// What the track browser's rows depend on; equal when every part is (collections by identity).
struct DjListView {
    const void* library;
    const void* analyses;
    const void* analysisErrors;
    const void* bpmOverrides;
    const void* played;
    const void* excluded;
    const void* excludedArtists;
    const void* queue;
    bool lockedNext;
    bool complement;
    const void* history;
    std::optional<TrackId> deckA;
    std::optional<TrackId> deckB;
    bool crossfaderAtB;
    std::optional<std::string> analysisScope;
    bool operator==(const DjListView&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Rules of scope, genre, energy level and tempo

// Whether the file path lies inside the folder (either slash, trailing slashes, letter case).
bool djInFolder(std::string_view path, std::string_view folder);
// "genre:<name>" compares the track's genre ignoring case; any other scope is a folder.
bool djInScope(const api::LibraryItem& track, std::string_view scope);
// The trimmed genre; none when absent, empty or a placeholder word ("other", "unknown", ...).
std::optional<std::string> djGenre(const api::LibraryItem& track);
// Levels 1 to 5 by energy quintile; the answer for the same map object is remembered.
Frozen<std::map<TrackId, int>> djEnergyLevels(const Frozen<std::map<TrackId, DjAnalysis>>& analyses);
// Whether the candidate is within 6 % of the reference, or of its double or half.
bool djTempoClose(std::optional<double> reference, std::optional<double> candidate);

// The trimmed, lower-cased artist of the item; empty when it has none.
std::string djArtistKey(const api::LibraryItem& item);

}  // namespace kestova::dj
