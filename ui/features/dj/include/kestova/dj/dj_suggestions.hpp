// What to play next: at most 8 library tracks scored 0 to 100 against the track on the audible
// deck, each with up to three reasons, and the snapping of Auto DJ's mix-out point to a bar start.
//
// The score weighs tempo (direct, half or double), the evening's energy curve, artist variety and
// the listener's taste; the best twelve are ranked again with a one-step look-ahead. The last
// answer is remembered with its inputs (the state's collections by identity, the deck tracks and
// the scope by value) and handed back unchanged while they stay the same.
//
// Threads: the UI thread (the memory is not locked).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {

struct DjReason {
    DjReasonKind kind = DjReasonKind::unknownTempo;
    std::optional<int> bpm;
    std::optional<int> percent;
    bool corrected = false;
    bool operator==(const DjReason&) const = default;
};

struct DjSuggestion {
    api::LibraryItem track;
    double score = 0;
    std::vector<DjReason> reasons;  // 1 to 3, heaviest first
    bool operator==(const DjSuggestion&) const = default;
};

// Best first; the same list object while the inputs are the same.
Frozen<std::vector<DjSuggestion>> djSuggestions(const DjState& state);
// The list of the last computation, none before the first.
Frozen<std::vector<DjSuggestion>> djLastSuggestions();

// The mix-out point (seconds) moved back to the last bar start (every 4th beat from the first one
// at or after start − 0.05 s) that lies at most 8 beats before it; unchanged with fewer than 8 beats.
double djSnapMixOut(const std::vector<std::uint32_t>& beatsMs, double mixOut, double start);

// Where Auto DJ starts mixing the audible track out, in seconds of the track, and the audible end.
struct DjMixOut {
    double at = 0;
    double end = 0;
};
// For a track of `duration` seconds (above 0) with its analysis and beats (each may be none) and a
// fade of `fade` seconds: a fade centred on the outro point when more than one fade separates it
// from the audible end, else one that ends at the audible end; moved back onto a bar start when
// the beat grid is reliable (confidence 0.5 or more).
DjMixOut djMixOutPoint(double duration, const DjAnalysis* analysis, const std::vector<std::uint32_t>* beatsMs,
                       double fade);
// The length of a transition that starts at `position`: the fade, shortened to the time left until
// `end` at the deck's speed (kept to 0.1..4), and at least a quarter of a second.
double djTransitionLength(double fade, double end, double position, double speed);

std::string djReasonText(const l10n::L10n& texts, const DjReason& reason);
// The texts joined with ", ", the first letter a capital.
std::string djReasonsText(const l10n::L10n& texts, const std::vector<DjReason>& reasons);

}  // namespace kestova::dj
