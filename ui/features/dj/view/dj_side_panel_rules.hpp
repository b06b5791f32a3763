// The side panel's rows: the party's queue, the current suggestions with their reasons, and the
// history with the exclusions, as texts in the language of the given L10n.
//
// Pure functions of the mixer's state (the suggestions are computed by the caller).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestova/dj/dj_model.hpp"
#include "kestova/dj/dj_suggestions.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {

// "QUEUE · 3".
std::string djQueueTabLabel(const l10n::L10n& texts, int count);

struct DjQueueRow {
    int index = 0;         // from 0
    TrackId id = 0;
    std::string position;  // index + 1
    std::string title;
    std::string detail;    // the artist or "—"; on the first row followed by ", locked" / ", next track"
    std::string bpm;       // the effective BPM with one decimal, or "—"
    bool first = false;    // the next track: carries the lock button instead of move-up
    bool locked = false;   // first row only
    bool canMoveUp = false;
    bool operator==(const DjQueueRow&) const = default;
};
std::vector<DjQueueRow> djQueueRows(const l10n::L10n& texts, const DjState& state);

// "REFERENCE B  124 BPM  EN. 4", or "REFERENCE: NO DECK LOADED" while the audible deck is empty.
std::string djSuggestionsHeader(const l10n::L10n& texts, const DjState& state);

struct DjSuggestionRow {
    TrackId id = 0;
    std::string bpm;  // the effective BPM without decimals, or "—"
    std::string title;
    std::string reasons;
    bool operator==(const DjSuggestionRow&) const = default;
};
std::vector<DjSuggestionRow> djSuggestionRows(const l10n::L10n& texts, const DjState& state,
                                              const std::vector<DjSuggestion>& suggestions);

enum class DjHistoryTone { playing, preloaded, played, skipped, error };

struct DjHistoryRow {
    std::int64_t entry = 0;
    TrackId id = 0;
    std::string time;    // "09:05" on the local clock
    std::string title;
    std::string detail;  // the artist or "—", then ", deck A" when the entry has a deck
    std::string status;
    DjHistoryTone tone = DjHistoryTone::played;
    std::string label;   // the row as one text for assistive technology
    bool operator==(const DjHistoryRow&) const = default;
};
// Hours and minutes of a moment on the local clock.
using DjLocalClock = std::function<std::pair<int, int>(DjTime)>;
std::pair<int, int> djLocalHourMinute(DjTime at);
// Newest first; entries whose track is no longer in the DJ library are left out.
std::vector<DjHistoryRow> djHistoryRows(const l10n::L10n& texts, const DjState& state,
                                        const DjLocalClock& clock = djLocalHourMinute);

// "2 tracks left out · artists left out: a, b"; empty when nothing is left out.
std::string djExclusionNote(const l10n::L10n& texts, const DjState& state);
// The reset button works while the history, the played tracks or an exclusion is not empty.
bool djCanResetHistory(const DjState& state);

// 123.56 → "123.6"; none → "—".
std::string djBpmText(std::optional<double> bpm, int decimals);

}  // namespace kestova::dj
