/*
 * Works out the side panel's texts and rows from a DjState and the language's texts, changing
 * neither. The queue, suggestion and history builders share the small helpers for BPM figures,
 * artists and clock digits, so an unknown value looks the same in each of them. The history takes
 * the most steps: it finds the tracks in the library, then the newest entry of each deck, and then
 * walks the entries backwards to put the latest on top. The view model compares the results with
 * the rows it holds, so equal state has to give equal output.
 */
#include "dj_side_panel_rules.hpp"

#include <array>
#include <cmath>
#include <ctime>
#include <unordered_map>

#include "kestova/dj/dj_mix.hpp"

namespace kestova::dj {

namespace {

// Shown in place of an unknown artist, BPM or energy level.
constexpr const char* kDash = "\u2014";

std::string str(std::string_view s) { return std::string(s); }

// A missing artist and an empty one are treated alike.
std::string artistOf(const api::LibraryItem& item) {
    return item.artist && !item.artist->empty() ? *item.artist : std::string(kDash);
}

// Pads a single digit, 7 to "07", and leaves 12 as it is; meant for hours and minutes, which are
// not negative.
std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

std::string djBpmText(std::optional<double> bpm, int decimals) {
    // Infinity and NaN are sorted out here because llround gives no defined number for them.
    if (!bpm || !std::isfinite(*bpm)) return kDash;
    // Written by hand: the numeric locale of the process is not ours to trust.
    const double scale = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    // Rounding once, on the scaled number, lets a carry reach the whole part: 127.96 with one
    // decimal becomes 1280 and then "128.0". Rounding the fraction alone would have to handle that
    // carry separately.
    const long long scaled = std::llround(*bpm * scale);
    // The sign is kept apart because the whole part can be 0: -0.5 gives -5, then whole 0, and
    // still reads "-0.5". A value that rounds to 0, such as -0.04, gets no minus.
    const bool negative = scaled < 0;
    const long long whole = std::llabs(scaled) / static_cast<long long>(scale);
    std::string text = (negative ? "-" : "") + std::to_string(whole);
    if (decimals > 0) {
        // The remainder has lost its leading zeros: 120.05 with two decimals is 12005, remainder
        // 5, and must be filled up to "05" or it would read as 120.5.
        std::string frac = std::to_string(std::llabs(scaled) % static_cast<long long>(scale));
        while (static_cast<int>(frac.size()) < decimals) frac = "0" + frac;
        text += "." + frac;
    }
    return text;
}

std::string djQueueTabLabel(const l10n::L10n& texts, int count) {
    return l10n::fill(texts.djSideQueueTab(), {{"count", std::to_string(count)}});
}

std::vector<DjQueueRow> djQueueRows(const l10n::L10n& texts, const DjState& state) {
    std::vector<DjQueueRow> rows;
    const auto& queue = *state.queue;
    rows.reserve(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const api::LibraryItem& item = queue[i];
        DjQueueRow row;
        row.index = static_cast<int>(i);
        row.id = item.id;
        // Counted from 1 for the reader, while index stays counted from 0 for the controller's
        // calls.
        row.position = std::to_string(i + 1);
        row.title = item.title;
        row.detail = artistOf(item);
        row.first = i == 0;
        // Only the first row can be locked, and its detail also says whether it is locked or
        // simply next.
        if (row.first) {
            row.locked = state.lockedNext;
            row.detail += ", " + str(state.lockedNext ? texts.djSideLocked() : texts.djSideNextTrack());
        }
        // Nothing moves before a locked next track.
        row.canMoveUp = i >= 1 && !(i == 1 && state.lockedNext);
        // One decimal in the queue; the suggestions and their header use whole numbers.
        row.bpm = djBpmText(state.effectiveBpm(item.id), 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string djSuggestionsHeader(const l10n::L10n& texts, const DjState& state) {
    // The reference is the track on the deck that the crossfader's position selects; deck 0 is
    // shown as A and the other as B.
    const int deck = djAudibleDeck(state.crossfader);
    const auto& item = (*state.decks)[static_cast<std::size_t>(deck)].item;
    if (!item) return str(texts.djSideNoReference());
    const auto bpm = state.effectiveBpm(item->id);
    // Tested here as well as in djBpmText, so that an unknown tempo gives a bare dash without
    // "BPM" behind it.
    const std::string bpmPart = bpm && std::isfinite(*bpm) ? djBpmText(bpm, 0) + " BPM" : std::string(kDash);
    const auto levels = djEnergyLevels(state.analyses);
    // A track may have no energy level, which also shows as a dash. The iterator points into the
    // map that levels holds, so levels has to outlive it.
    auto level = levels->find(item->id);
    const std::string energy = level != levels->end() ? std::to_string(level->second) : std::string(kDash);
    return str(texts.djSideReference()) + (deck == 0 ? "A" : "B") + "  " + bpmPart + str(texts.djSideEnergy()) + energy;
}

std::vector<DjSuggestionRow> djSuggestionRows(const l10n::L10n& texts, const DjState& state,
                                              const std::vector<DjSuggestion>& suggestions) {
    std::vector<DjSuggestionRow> rows;
    rows.reserve(suggestions.size());
    // Every suggestion gives exactly one row, in the same order. The view model pairs rows and
    // tracks by index, so skipping one here would attach the wrong track to the rows after it.
    for (const DjSuggestion& s : suggestions)
        rows.push_back({s.track.id, djBpmText(state.effectiveBpm(s.track.id), 0), s.track.title,
                        djReasonsText(texts, s.reasons)});
    return rows;
}

std::pair<int, int> djLocalHourMinute(DjTime at) {
    // The count is in milliseconds and is cut to whole seconds, which is enough for hours and
    // minutes.
    const std::time_t t = static_cast<std::time_t>(at.time_since_epoch().count() / 1000);
    std::tm local{};
    // The reentrant form writes into the local struct and not into a buffer shared by the whole
    // process.
    localtime_r(&t, &local);
    return {local.tm_hour, local.tm_min};
}

std::vector<DjHistoryRow> djHistoryRows(const l10n::L10n& texts, const DjState& state, const DjLocalClock& clock) {
    const auto& history = *state.history;
    // Only the history's tracks are looked up: one pass over the library, ended once all are found.
    std::unordered_map<TrackId, const api::LibraryItem*> library;
    // emplace keeps the first entry for a key, so a track played three times is one key and counts
    // once in missing.
    for (const DjHistoryEntry& e : history) library.emplace(e.track, nullptr);
    std::size_t missing = library.size();
    for (const api::LibraryItem& t : *state.library) {
        if (missing == 0) break;
        auto it = library.find(t.id);
        // The null test keeps a repeated id in the library from lowering missing twice, which
        // would end the search before all tracks are found. The first match is kept.
        if (it != library.end() && !it->second) {
            it->second = &t;
            --missing;
        }
    }

    // The newest entry of each deck, and whether that deck plays the entry's track.
    std::array<std::optional<std::size_t>, 2> newest{};
    // Later entries overwrite earlier ones, as the history runs from oldest to newest. With
    // entries on decks 0, 1 and 0, newest ends as 2 for deck 0 and 1 for deck 1.
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].deck && (*history[i].deck == 0 || *history[i].deck == 1))
            newest[static_cast<std::size_t>(*history[i].deck)] = i;
    const auto current = [&](std::size_t i) {
        const DjHistoryEntry& e = history[i];
        if (!e.deck || (*e.deck != 0 && *e.deck != 1) || e.status != DjHistoryStatus::played) return false;
        const auto d = static_cast<std::size_t>(*e.deck);
        const DjDeck& deck = (*state.decks)[d];
        // A track played twice on a deck has two matching entries; the index test lets only the
        // later one show as playing.
        return newest[d] == i && deck.item && deck.item->id == e.track &&
               deck.snapshot.status == engine::PlaybackStatus::playing;
    };

    std::vector<DjHistoryRow> rows;
    // The index is unsigned, so it is tested before it is lowered: three entries give 2, 1, 0, and
    // an empty history skips the loop.
    for (std::size_t k = history.size(); k-- > 0;) {
        const DjHistoryEntry& e = history[k];
        auto it = library.find(e.track);
        // An entry whose track is not in the library has no title or artist to show and gets no
        // row.
        if (it == library.end() || !it->second) continue;
        const api::LibraryItem& item = *it->second;
        DjHistoryRow row;
        row.entry = e.id;
        row.id = e.track;
        const auto [h, m] = clock(e.at);
        row.time = twoDigits(h) + ":" + twoDigits(m);
        row.title = item.title;
        const std::string deckPart =
            e.deck && (*e.deck == 0 || *e.deck == 1) ? str(texts.djSideDeck()) + (*e.deck == 0 ? "A" : "B") : "";
        row.detail = artistOf(item) + deckPart;
        // Replaces the plain played status while the deck still plays this entry's track.
        if (current(k)) {
            row.tone = DjHistoryTone::playing;
            row.status = str(texts.djSidePlaying());
        } else {
            switch (e.status) {
            case DjHistoryStatus::preloaded:
                row.tone = DjHistoryTone::preloaded;
                row.status = str(texts.djSidePreloaded());
                break;
            case DjHistoryStatus::played:
                row.tone = DjHistoryTone::played;
                row.status = str(texts.djSidePlayed());
                break;
            case DjHistoryStatus::skipped:
                row.tone = DjHistoryTone::skipped;
                row.status = str(texts.djSideSkipped());
                break;
            case DjHistoryStatus::error:
                row.tone = DjHistoryTone::error;
                row.status = str(texts.djSideError());
                break;
            }
        }
        // Joins the row's parts into one text. No comma is put before deckPart, which is empty for
        // an entry without a deck.
        row.label = row.time + ", " + row.title + deckPart + ", " + row.status;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string djExclusionNote(const l10n::L10n& texts, const DjState& state) {
    std::string tracks;
    const std::size_t n = state.excluded->size();
    if (n == 1)
        tracks = str(texts.djSideExcludedOne());
    else if (n > 1)
        tracks = l10n::fill(texts.djSideExcludedMany(), {{"count", std::to_string(n)}});
    std::string artists;
    if (!state.excludedArtists->empty()) {
        artists = str(texts.djSideExcludedArtists());
        bool first = true;
        for (const std::string& a : *state.excludedArtists) {
            if (!first) artists += ", ";
            artists += a;
            first = false;
        }
    }
    // The dot stands only between two filled parts. With one part filled that part is returned
    // alone, and with none the note is empty.
    if (!tracks.empty() && !artists.empty()) return tracks + " \u00B7 " + artists;
    return tracks.empty() ? artists : tracks;
}

bool djCanResetHistory(const DjState& state) {
    // Each of the four is tested by itself: an exclusion can be left to reset even when the
    // history list is empty.
    return !state.history->empty() || !state.played->empty() || !state.excluded->empty() ||
           !state.excludedArtists->empty();
}

}  // namespace kestova::dj
