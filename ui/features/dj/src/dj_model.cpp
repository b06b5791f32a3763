/*
 * Builds changed copies of the mixer's state, converts its records to and from JSON, and holds the
 * rules that match tracks by folder, genre, artist, tempo and energy. A state is not edited in
 * place here: copy() takes a change whose empty fields mean unchanged, so the frozen collections
 * pass to the new state unless the change replaces them. The text rules compare in lower case, so
 * both sides of a comparison have to be normalised alike.
 */
#include "kestova/dj/dj_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kestova/common/text.hpp"

namespace kestova::dj {

namespace {

// The position is the enum's value: both conversions below cast between index and DjHistoryStatus,
// so the order must follow the enum. The names are also stored with the history, so changing one
// makes older entries fail to load.
constexpr std::array<std::string_view, 4> kHistoryStatusNames{"preloaded", "played", "skipped", "error"};

template <class T>
void take(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}

}  // namespace

std::string_view djHistoryStatusName(DjHistoryStatus s) { return kHistoryStatusNames[static_cast<std::size_t>(s)]; }

std::optional<DjHistoryStatus> djHistoryStatusFromName(std::string_view name) {
    for (std::size_t i = 0; i < kHistoryStatusNames.size(); ++i)
        if (kHistoryStatusNames[i] == name) return static_cast<DjHistoryStatus>(i);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Records

DjDeck DjDeck::copy(const DjDeckChange& change) const {
    DjDeck d = *this;
    take(d.cue, change.cue);
    take(d.loading, change.loading);
    take(d.snapshot, change.snapshot);
    take(d.volume, change.volume);
    return d;
}

JsonOut DjHistoryEntry::toJson() const {
    return JsonOut::object({
        {"id", id},
        {"track", track},
        {"at", static_cast<std::int64_t>(at.time_since_epoch().count())},
        {"status", std::string(djHistoryStatusName(status))},
        {"deck", deck ? JsonOut(*deck) : JsonOut()},
    });
}

std::optional<DjHistoryEntry> DjHistoryEntry::fromJson(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jsonInteger(value.find("id"));
    const auto track = jsonInteger(value.find("track"));
    const auto at = jsonInteger(value.find("at"));
    const std::string* status = jsonText(value.find("status"));
    // These four are required, and one missing drops the whole entry. The deck is optional: null
    // or a number other than 0 and 1 leaves it empty and keeps the entry.
    if (!id || !track || !at || !status) return std::nullopt;
    const auto s = djHistoryStatusFromName(*status);
    if (!s) return std::nullopt;
    DjHistoryEntry e;
    e.id = *id;
    e.track = *track;
    e.at = DjTime(std::chrono::milliseconds(*at));
    e.status = *s;
    if (const auto deck = jsonInteger(value.find("deck")); deck && (*deck == 0 || *deck == 1))
        e.deck = static_cast<int>(*deck);
    return e;
}

JsonOut DjSessionInfo::toJson() const {
    return JsonOut::object({
        {"id", id},
        {"name", name},
        {"updated", static_cast<std::int64_t>(updated.time_since_epoch().count())},
    });
}

std::optional<DjSessionInfo> DjSessionInfo::fromJson(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const std::string* id = jsonText(value.find("id"));
    const std::string* name = jsonText(value.find("name"));
    // An empty id is refused, but an empty name is allowed; djSessionName() puts a default text in
    // its place.
    if (!id || id->empty() || !name) return std::nullopt;
    DjSessionInfo info;
    info.id = *id;
    info.name = std::string(text::trim_white(*name));
    // A missing time becomes 0, which restore() reads as no known save time.
    info.updated = DjTime(std::chrono::milliseconds(jsonInteger(value.find("updated")).value_or(0)));
    return info;
}

// ---------------------------------------------------------------------------------------------
// The state

DjState DjState::copy(const DjStateChange& c) const {
    DjState s = *this;
    take(s.decks, c.decks);
    take(s.queue, c.queue);
    take(s.library, c.library);
    take(s.analyses, c.analyses);
    take(s.bpmOverrides, c.bpmOverrides);
    take(s.analysisErrors, c.analysisErrors);
    take(s.played, c.played);
    take(s.excluded, c.excluded);
    take(s.crossfader, c.crossfader);
    take(s.master, c.master);
    take(s.fadeSeconds, c.fadeSeconds);
    take(s.autoMix, c.autoMix);
    take(s.complement, c.complement);
    take(s.transitioning, c.transitioning);
    take(s.busy, c.busy);
    take(s.analysing, c.analysing);
    take(s.analysed, c.analysed);
    take(s.analysisTotal, c.analysisTotal);
    // The field is itself optional, so an empty value in the change can only mean unchanged.
    // Removing a message needs its clear flag below; the same goes for prepared, analysisScope and
    // transitionSeconds.
    if (c.message) s.message = c.message;
    if (c.prepared) s.prepared = c.prepared;
    take(s.autoSuspended, c.autoSuspended);
    if (c.savedAt) s.savedAt = c.savedAt;
    if (c.analysisScope) s.analysisScope = c.analysisScope;
    take(s.backgroundAnalysis, c.backgroundAnalysis);
    take(s.lockedNext, c.lockedNext);
    take(s.history, c.history);
    take(s.excludedArtists, c.excludedArtists);
    take(s.sessionId, c.sessionId);
    take(s.sessionName, c.sessionName);
    take(s.sessions, c.sessions);
    take(s.showWaves, c.showWaves);
    take(s.showJogs, c.showJogs);
    if (c.transitionSeconds) s.transitionSeconds = c.transitionSeconds;
    take(s.sessionPaused, c.sessionPaused);
    // The clear flags come last, so they win when a change carries both a value and its flag.
    if (c.clearMessage) s.message.reset();
    if (c.clearPrepared) s.prepared.reset();
    if (c.clearAnalysisScope) s.analysisScope.reset();
    if (c.clearTransitionSeconds) s.transitionSeconds.reset();
    return s;
}

bool DjState::playing() const {
    return std::any_of(decks->begin(), decks->end(),
                       [](const DjDeck& d) { return d.snapshot.status == engine::PlaybackStatus::playing; });
}

std::optional<double> DjState::effectiveBpm(TrackId id) const {
    if (auto it = bpmOverrides->find(id); it != bpmOverrides->end()) return it->second;
    if (auto it = analyses->find(id); it != analyses->end()) return it->second.bpm;
    return std::nullopt;
}

Frozen<std::vector<api::LibraryItem>> DjState::analysisTracks() const {
    if (!analysisScope) return library;
    std::vector<api::LibraryItem> in;
    for (const api::LibraryItem& item : *library)
        if (djInScope(item, *analysisScope)) in.push_back(item);
    return freeze(std::move(in));
}

bool DjState::artistExcluded(const api::LibraryItem& item) const {
    const std::string key = djArtistKey(item);
    // Without the check for an empty key, an empty entry in the set would exclude every track that
    // has no artist.
    return !key.empty() && excludedArtists->count(key) > 0;
}

DjListView DjState::listView() const {
    const auto deckTrack = [&](std::size_t i) -> std::optional<TrackId> {
        const DjDeck& d = (*decks)[i];
        if (!d.item) return std::nullopt;
        return d.item->id;
    };
    // The fields are filled by position, so their order must match DjListView. The view gets plain
    // get() results, so the frozen values must stay alive while it is used.
    return DjListView{library.get(),  analyses.get(), analysisErrors.get(), bpmOverrides.get(), played.get(),
                      excluded.get(), excludedArtists.get(), queue.get(), lockedNext, complement, history.get(),
                      deckTrack(0), deckTrack(1), crossfader >= 0.5, analysisScope};
}

// A field added to the state needs a term here and a line in copy(); without the term, two states
// that differ only in it compare equal.
bool DjState::operator==(const DjState& o) const {
    return decks == o.decks && queue == o.queue && library == o.library && analyses == o.analyses &&
           bpmOverrides == o.bpmOverrides && analysisErrors == o.analysisErrors && played == o.played &&
           excluded == o.excluded && crossfader == o.crossfader && master == o.master &&
           fadeSeconds == o.fadeSeconds && autoMix == o.autoMix && complement == o.complement &&
           transitioning == o.transitioning && busy == o.busy && analysing == o.analysing &&
           analysed == o.analysed && analysisTotal == o.analysisTotal && message == o.message &&
           prepared == o.prepared && autoSuspended == o.autoSuspended && savedAt == o.savedAt &&
           analysisScope == o.analysisScope && backgroundAnalysis == o.backgroundAnalysis &&
           lockedNext == o.lockedNext && history == o.history && excludedArtists == o.excludedArtists &&
           sessionId == o.sessionId && sessionName == o.sessionName && sessions == o.sessions &&
           showWaves == o.showWaves && showJogs == o.showJogs && transitionSeconds == o.transitionSeconds &&
           sessionPaused == o.sessionPaused;
}

// ---------------------------------------------------------------------------------------------
// Rules

namespace {

std::string folderForm(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '\\', '/');
    while (!s.empty() && s.back() == '/') s.pop_back();
    return text::unicode_lower(s);
}

}  // namespace

bool djInFolder(std::string_view path, std::string_view folder) {
    const std::string f = folderForm(folder);
    if (f.empty()) return false;
    const std::string p = folderForm(path);
    // The slash test keeps out a sibling with the same beginning: /musical/a.mp3 starts with
    // /music but has an a where the slash must be. The size test comes first, so the index is in
    // range, and it also leaves out the folder itself.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool djInScope(const api::LibraryItem& track, std::string_view scope) {
    constexpr std::string_view kGenre = "genre:";
    // The prefix is matched with its case, the genre after it without. A track whose genre
    // djGenre() rejects matches no genre scope.
    if (scope.substr(0, kGenre.size()) == kGenre) {
        const auto genre = djGenre(track);
        return genre && text::unicode_lower(*genre) == text::unicode_lower(scope.substr(kGenre.size()));
    }
    return djInFolder(track.path, scope);
}

std::optional<std::string> djGenre(const api::LibraryItem& track) {
    if (!track.genre) return std::nullopt;
    const std::string genre(text::trim_white(*track.genre));
    if (genre.empty()) return std::nullopt;
    // Compared with the lowered text, so an entry here must be in lower case. The caller gets the
    // tag trimmed but with its own case.
    static constexpr std::array<std::string_view, 14> kPlaceholders{
        "other",   "others", "autre",         "autres",        "unknown", "inconnu", "genre",
        "genre inconnu", "unknown genre", "music", "musique", "none", "misc", "default"};
    const std::string lower = text::unicode_lower(genre);
    if (std::find(kPlaceholders.begin(), kPlaceholders.end(), lower) != kPlaceholders.end()) return std::nullopt;
    return genre;
}

Frozen<std::map<TrackId, int>> djEnergyLevels(const Frozen<std::map<TrackId, DjAnalysis>>& analyses) {
    // One memory for the app, on the UI thread: the last map asked about and its levels.
    static auto* source = new Frozen<std::map<TrackId, DjAnalysis>>();
    static auto* cache = new Frozen<std::map<TrackId, int>>(freeze(std::map<TrackId, int>{}));
    if (analyses && *source == analyses) return *cache;
    std::vector<std::pair<double, TrackId>> byEnergy;
    if (analyses)
        for (const auto& [id, a] : *analyses) byEnergy.emplace_back(a.energy, id);
    std::stable_sort(byEnergy.begin(), byEnergy.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<TrackId, int> levels;
    const std::size_t n = byEnergy.size();
    // Splits the tracks into five near-equal groups by rank, not by the energy value. Ten tracks
    // give 1, 1, 2, 2, 3, 3, 4, 4, 5, 5; three give 1, 2 and 4. Equal energies keep the map's id
    // order through the stable sort.
    for (std::size_t i = 0; i < n; ++i)
        levels[byEnergy[i].second] = static_cast<int>(i * 5 / std::max<std::size_t>(n, 1)) + 1;
    *source = analyses;
    *cache = freeze(std::move(levels));
    return *cache;
}

bool djTempoClose(std::optional<double> reference, std::optional<double> candidate) {
    // Written as not greater than 0, so that a NaN reference is refused too.
    if (!reference || !candidate || !(*reference > 0)) return false;
    const double r = *candidate / *reference;
    // Half and double tempo count as close. Against 120, a candidate of 62 gives r = 0.517 and 2r
    // = 1.033, inside the 6 percent, while 90 fits none of the three.
    for (double x : {r, 2 * r, r / 2})
        if (std::abs(x - 1) <= 0.06) return true;
    return false;
}

// withSession() normalises the stored artist names the same way; the lookup in artistExcluded()
// depends on both agreeing.
std::string djArtistKey(const api::LibraryItem& item) {
    if (!item.artist) return {};
    return text::unicode_lower(text::trim_white(*item.artist));
}

}  // namespace kestova::dj
