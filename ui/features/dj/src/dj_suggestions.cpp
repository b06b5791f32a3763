/*
 * Ranks library tracks by how well they would follow the one on the audible deck, words the
 * reasons for the listener, and works out when a transition starts and how long it lasts.
 * djSuggestions filters the library, scores each candidate against a Reference, then rescores the
 * leaders by what could follow them. The result and the inputs it came from stay in process-wide
 * memory without a lock, so calls must come from one thread. The mix-out and text functions hold
 * no state of their own; djMixOutPoint may pass its result through djSnapMixOut to land on a beat.
 */
#include "kestova/dj/dj_suggestions.hpp"

#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "kestova/api/music_rows.hpp"
#include "kestova/dj/dj_mix.hpp"

namespace kestova::dj {

namespace {

// What a candidate is compared with: either the track on the audible deck or, in the look-ahead, a
// candidate assumed to be playing. An empty optional means unknown, and score then falls back to
// neutral values.
struct Reference {
    std::optional<double> bpm;
    std::optional<double> confidence;
    std::optional<double> energy;
    const api::LibraryItem* track = nullptr;
    std::set<std::string> recentArtists;
};

// The first number of each pair only orders the reasons for display. It does not enter total, so
// changing it changes the wording and not the ranking.
struct Scored {
    std::vector<std::pair<double, DjReason>> reasons;
    double total = 0;
};

// Halves away from zero.
int nearest(double x) { return static_cast<int>(std::round(x)); }

const DjAnalysis* analysisOf(const DjState& s, TrackId id) {
    auto it = s.analyses->find(id);
    return it == s.analyses->end() ? nullptr : &it->second;
}

Reference referenceOf(const DjState& s, const std::map<TrackId, const api::LibraryItem*>& byId,
                      const api::LibraryItem* track, const std::vector<TrackId>& played) {
    Reference r;
    r.track = track;
    int taken = 0;
    // Walks back from the latest played track. An id that is no longer in the library still uses
    // up one of the three places, because continue also runs the increments.
    for (auto it = played.rbegin(); it != played.rend() && taken < 3; ++it, ++taken) {
        auto found = byId.find(*it);
        if (found == byId.end()) continue;
        std::string artist = djArtistKey(*found->second);
        if (!artist.empty()) r.recentArtists.insert(std::move(artist));
    }
    if (!track) return r;
    // The reference's own artist counts as just heard, so a second track by that artist is marked
    // down even when nothing has been played yet.
    if (std::string artist = djArtistKey(*track); !artist.empty()) r.recentArtists.insert(std::move(artist));
    r.bpm = s.effectiveBpm(track->id);
    const DjAnalysis* a = analysisOf(s, track->id);
    // A tempo corrected by hand outranks the analysis and counts as certain. With neither,
    // confidence stays empty and score reads it as 0.
    if (s.bpmOverrides->count(track->id)) {
        r.confidence = 1.0;
    } else if (a) {
        r.confidence = a->confidence;
    }
    if (a) r.energy = a->energy;
    return r;
}

// Bell curve over a relative tempo difference: 1 at no difference, about 0.61 at 5 percent and
// about 0.14 at 10 percent.
double gauss(double x) {
    const double z = std::abs(x) / 0.05;
    return std::exp(-0.5 * z * z);
}

Scored score(const DjState& s, const Reference& ref, const api::LibraryItem& c, std::size_t playedCount) {
    Scored out;
    const DjAnalysis* a = analysisOf(s, c.id);
    const std::optional<double> b = s.effectiveBpm(c.id);
    const bool corrected = s.bpmOverrides->count(c.id) != 0;
    double tempo = 0.5;
    if (b && ref.bpm && *ref.bpm > 0) {
        const double r = *b / *ref.bpm;
        const double direct = gauss(r - 1);
        // Half and double tempo can also be matched, but for at most 0.75. With a reference of
        // 120, a candidate of 60 gives r = 0.5 and one of 240 gives r = 2, and both reach 0.75.
        const double halved = 0.75 * std::max(gauss(2 * r - 1), gauss(r / 2 - 1));
        const double match = std::max(direct, halved);
        double conf = corrected ? 1.0 : (a ? a->confidence : 0.0);
        // A comparison is only as reliable as the weaker of its two tempos.
        conf = std::min(conf, ref.confidence.value_or(0.0));
        const int pct = nearest((r - 1) * 100);
        const double cw = conf * match;
        DjReason reason{DjReasonKind::tempoNear, nearest(*b), pct, corrected};
        double weight = cw;
        if (direct < halved) {
            reason.kind = DjReasonKind::halfDouble;
        } else if (std::abs(pct) <= 1) {
            reason.kind = DjReasonKind::tempoClose;
            // The bonus puts a close tempo ahead of the other reasons when confidence is high: a
            // perfect match weighs 1.1, while energy reaches 0.8 at most.
            weight = cw + 0.1;
        } else if (std::abs(pct) > 6) {
            reason.kind = DjReasonKind::fadeAdvised;
            // A small fixed weight lets nearly any other reason be shown first. The tempo part of
            // the total still uses cw.
            weight = 0.05;
        }
        out.reasons.emplace_back(weight, reason);
        if (conf < 0.5) out.reasons.emplace_back(0.15, DjReason{DjReasonKind::uncertain, {}, {}, false});
        // Blends the match with the neutral 0.5 by confidence. With conf 0.6 and match 0.5 this is
        // 0.3 + 0.2 = 0.5; with conf 0 the match has no influence.
        tempo = cw + (1 - conf) * 0.5;
    } else if (!b) {
        out.reasons.emplace_back(0.2, DjReason{DjReasonKind::unknownTempo, {}, {}, false});
    } else {
        out.reasons.emplace_back(0.2, DjReason{DjReasonKind::bpmOnly, nearest(*b), {}, corrected});
    }

    double energy = 0.5;
    if (a && ref.energy) {
        const double e = a->energy, f = *ref.energy;
        // For the first tracks the aim is slightly above the reference. From four played tracks
        // on, it moves a quarter of the way towards 0.7, so 0.9 aims at 0.85 and 0.3 aims at 0.4.
        // The score falls to 0 at a distance of 0.3 from the aim.
        const double target = playedCount >= 4 ? f + (0.7 - f) * 0.25 : f + 0.05;
        energy = std::clamp(1 - std::abs(e - target) / 0.3, 0.0, 1.0);
        const DjReasonKind kind = e - f > 0.05    ? DjReasonKind::energyUp
                                  : e - f < -0.05 ? DjReasonKind::calmer
                                                  : DjReasonKind::sameEnergy;
        out.reasons.emplace_back(0.8 * energy, DjReason{kind, {}, {}, false});
    }

    double v = 1;
    const std::string artist = djArtistKey(c);
    // Tracks without an artist key skip this test; otherwise they would be taken for one another's
    // artist. A recently heard artist costs more than a shared album.
    if (!artist.empty() && ref.recentArtists.count(artist)) {
        out.reasons.emplace_back(0.6, DjReason{DjReasonKind::artistHeard, {}, {}, false});
        v = 0.1;
    } else if (ref.track && c.album && ref.track->album && *c.album == *ref.track->album) {
        v = 0.5;
    }

    // Logarithmic, so the first plays count most; the value reaches its cap of 1 at 19 plays.
    const double plays = std::min(std::log(static_cast<double>(c.playCount) + 1) / std::log(20.0), 1.0);
    if (c.favorite) out.reasons.emplace_back(0.5, DjReason{DjReasonKind::favorite, {}, {}, false});
    if (c.playCount > 4 && !c.favorite) out.reasons.emplace_back(0.3, DjReason{DjReasonKind::oftenPlayed, {}, {}, false});
    const double taste = 0.5 + 0.3 * (c.favorite ? 1 : 0) + 0.2 * plays;

    // The four weights add up to 1, which keeps the total between 0 and 1 as long as the
    // confidences lie in that range.
    out.total = 0.4 * tempo + 0.25 * energy + 0.2 * v + 0.15 * taste;
    return out;
}

// The played tracks in the order they were heard: the set holds no order, the history does (the
// last "played" entry of a track places it); tracks without such an entry come first.
std::vector<TrackId> playedInOrder(const DjState& s) {
    std::map<TrackId, std::size_t> heard;
    for (std::size_t i = 0; i < s.history->size(); ++i) {
        const DjHistoryEntry& e = (*s.history)[i];
        // Later entries overwrite earlier ones. The + 1 keeps 0 free for tracks without an entry,
        // which therefore sort first.
        if (e.status == DjHistoryStatus::played && s.played->count(e.track)) heard[e.track] = i + 1;
    }
    std::vector<TrackId> ids(s.played->begin(), s.played->end());
    std::stable_sort(ids.begin(), ids.end(), [&](TrackId a, TrackId b) {
        const auto ia = heard.find(a), ib = heard.find(b);
        return (ia == heard.end() ? 0 : ia->second) < (ib == heard.end() ? 0 : ib->second);
    });
    return ids;
}

struct Inputs {
    const void* library = nullptr;
    const void* analyses = nullptr;
    const void* bpmOverrides = nullptr;
    const void* played = nullptr;
    const void* excluded = nullptr;
    const void* excludedArtists = nullptr;
    const void* queue = nullptr;
    std::optional<TrackId> reference;
    std::optional<TrackId> idle;
    std::optional<std::string> scope;
    // The collections are held so that their addresses cannot be reused by new ones.
    std::vector<std::shared_ptr<const void>> held;
    // Compares addresses, not contents, so a collection must be replaced by a new one to be
    // noticed; an edit in place would leave the old list standing. The held pointers take no part.
    bool same(const Inputs& o) const {
        return library == o.library && analyses == o.analyses && bpmOverrides == o.bpmOverrides &&
               played == o.played && excluded == o.excluded && excludedArtists == o.excludedArtists &&
               queue == o.queue && reference == o.reference && idle == o.idle && scope == o.scope;
    }
};

// The memory of the last computation (UI thread).
std::optional<Inputs>& lastInputs() {
    // Allocated once and never deleted, so no destructor runs on it at program exit.
    static auto* memory = new std::optional<Inputs>();
    return *memory;
}
Frozen<std::vector<DjSuggestion>>& lastList() {
    static auto* memory = new Frozen<std::vector<DjSuggestion>>();
    return *memory;
}

}  // namespace

// Does no computing: before djSuggestions has finished a first run, this is a default-constructed
// Frozen.
Frozen<std::vector<DjSuggestion>> djLastSuggestions() { return lastList(); }

Frozen<std::vector<DjSuggestion>> djSuggestions(const DjState& s) {
    const int audible = djAudibleDeck(s.crossfader);
    const DjDeck& refDeck = (*s.decks)[static_cast<std::size_t>(audible)];
    const DjDeck& idleDeck = (*s.decks)[static_cast<std::size_t>(1 - audible)];
    Inputs in;
    in.library = s.library.get();
    in.analyses = s.analyses.get();
    in.bpmOverrides = s.bpmOverrides.get();
    in.played = s.played.get();
    in.excluded = s.excluded.get();
    in.excludedArtists = s.excludedArtists.get();
    in.queue = s.queue.get();
    if (refDeck.item) in.reference = refDeck.item->id;
    if (idleDeck.item) in.idle = idleDeck.item->id;
    in.scope = s.analysisScope;
    if (lastList() && lastInputs() && lastInputs()->same(in)) return lastList();
    // Filled only after the comparison has failed, so a repeated call with unchanged inputs skips
    // these copies.
    in.held = {s.library, s.analyses, s.bpmOverrides, s.played, s.excluded, s.excludedArtists, s.queue};

    std::set<TrackId> onDecks, queued;
    for (const DjDeck& d : *s.decks)
        if (d.item) onDecks.insert(d.item->id);
    for (const api::LibraryItem& q : *s.queue) queued.insert(q.id);
    // The map and the candidate list point into the library, which s keeps alive during the call.
    std::map<TrackId, const api::LibraryItem*> byId;
    for (const api::LibraryItem& item : *s.library) byId.emplace(item.id, &item);

    std::vector<const api::LibraryItem*> candidates;
    candidates.reserve(s.library->size());
    for (const api::LibraryItem& item : *s.library) {
        if (!api::is_music(item) || item.missing || onDecks.count(item.id) || s.played->count(item.id) ||
            s.excluded->count(item.id) || queued.count(item.id))
            continue;
        if (!s.excludedArtists->empty()) {
            const std::string artist = djArtistKey(item);
            // A track with an empty artist key cannot be matched to an excluded artist and stays
            // in.
            if (!artist.empty() && s.excludedArtists->count(artist)) continue;
        }
        if (s.analysisScope && !djInScope(item, *s.analysisScope)) continue;
        candidates.push_back(&item);
    }

    const std::vector<TrackId> played = playedInOrder(s);
    const api::LibraryItem* refTrack = refDeck.item ? &*refDeck.item : nullptr;
    const Reference ref = referenceOf(s, byId, refTrack, played);
    const std::size_t n = s.played->size();

    std::vector<std::pair<Scored, const api::LibraryItem*>> scored;
    scored.reserve(candidates.size());
    for (const api::LibraryItem* c : candidates) scored.emplace_back(score(s, ref, *c, n), c);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& x, const auto& y) { return x.first.total > y.first.total; });

    std::vector<TrackId> aheadPlayed = played;
    // The look-ahead supposes that the current track has been played and the candidate is now the
    // reference, hence also n + 1 below.
    if (refTrack) aheadPlayed.push_back(refTrack->id);
    std::vector<DjSuggestion> out;
    // Bounds the second pass: at most 12 leaders, each tried against the best 60, instead of every
    // pair in the library.
    const std::size_t top = std::min<std::size_t>(12, scored.size());
    const std::size_t pool = std::min<std::size_t>(60, scored.size());
    for (std::size_t i = 0; i < top; ++i) {
        const auto& [own, track] = scored[i];
        const Reference ahead = referenceOf(s, byId, track, aheadPlayed);
        double h = 0;
        for (std::size_t j = 0; j < pool; ++j) {
            if (j == i) continue;
            // Keeps the best follower's score. With a single candidate there is none, and h stays
            // 0.
            h = std::max(h, score(s, ahead, *scored[j].second, n + 1).total);
        }
        std::vector<std::pair<double, DjReason>> reasons = own.reasons;
        std::stable_sort(reasons.begin(), reasons.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        DjSuggestion sug;
        sug.track = *track;
        // A good follower can overturn the first ranking: 0.70 with a follower of 0.90 gives 73,
        // while 0.72 with one of 0.60 gives 70.2.
        sug.score = (own.total * 0.85 + h * 0.15) * 100;
        for (std::size_t k = 0; k < reasons.size() && k < 3; ++k) sug.reasons.push_back(reasons[k].second);
        out.push_back(std::move(sug));
    }
    std::sort(out.begin(), out.end(), [](const DjSuggestion& x, const DjSuggestion& y) {
        // Equal scores fall back to the id, so the order is the same on every run.
        return x.score != y.score ? x.score > y.score : x.track.id < y.track.id;
    });
    // Cut only after the second sort, so that a track from places 9 to 12 can still move up into
    // the list.
    if (out.size() > 8) out.resize(8);
    lastInputs() = std::move(in);
    lastList() = freeze(std::move(out));
    return lastList();
}

// Times are in seconds. An outro longer than the fade puts the middle of the fade on the outro's
// start; otherwise the fade finishes at the end. With end 240 and fade 10, an outro at 220 gives
// 215 and one at 235 gives 230. A track shorter than the fade starts mixing at 0.
DjMixOut djMixOutPoint(double duration, const DjAnalysis* a, const std::vector<std::uint32_t>* beatsMs, double fade) {
    DjMixOut out;
    out.end = std::min(a && a->endAt ? *a->endAt : duration, duration);
    const double outro = std::min(a && a->outroAt ? *a->outroAt : out.end, out.end);
    out.at = std::max(out.end - outro > fade ? outro - fade / 2 : out.end - fade, 0.0);
    if (a && beatsMs && a->confidence >= 0.5) out.at = djSnapMixOut(*beatsMs, out.at, a->startAt.value_or(0.0));
    return out;
}

// Divides the rest of the track by its speed to get real time: 5 seconds left at speed 1.25 last 4
// seconds, which shortens a fade of 8 to 4. The lower bound also covers a position past the end,
// where the rest is negative.
double djTransitionLength(double fade, double end, double position, double speed) {
    return std::max(std::min(fade, (end - position) / std::clamp(speed, 0.1, 4.0)), 0.25);
}

// Moves the mix-out back to the nearest fourth beat, counted from the first beat kept, and never
// forward. beatsMs must be ascending, since the search stops at the first beat past mixOut. With
// beats every 0.5 seconds from 0, 215.3 becomes 214.
double djSnapMixOut(const std::vector<std::uint32_t>& beatsMs, double mixOut, double start) {
    std::vector<double> kept;
    for (std::uint32_t ms : beatsMs) {
        const double t = ms / 1000.0;
        if (t >= start - 0.05) kept.push_back(t);
    }
    // Too few beats to rely on; this also guarantees that gaps is not empty below.
    if (kept.size() < 8) return mixOut;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < kept.size(); ++i) gaps.push_back(kept[i] - kept[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    // The median keeps a few missed or extra beats from distorting the beat length.
    const double beat = gaps[gaps.size() / 2];
    std::optional<double> answer;
    for (std::size_t i = 0; i < kept.size(); i += 4) {
        if (kept[i] > mixOut) break;
        // If the beats stop more than eight beat lengths before mixOut, no grid point qualifies
        // and mixOut is returned unchanged.
        if (mixOut - kept[i] <= 8 * beat + 1e-9) answer = kept[i];
    }
    return answer.value_or(mixOut);
}

std::string djReasonText(const l10n::L10n& t, const DjReason& r) {
    const std::string bpm =
        std::to_string(r.bpm.value_or(0)) + std::string(r.corrected ? t.djReasonBpmCorrected() : t.djReasonBpm());
    const auto tempo = [&](std::string_view words) { return bpm + ", " + std::string(words); };
    switch (r.kind) {
    case DjReasonKind::tempoClose: return tempo(t.djReasonTempoClose());
    case DjReasonKind::tempoNear: {
        const int p = r.percent.value_or(0);
        // Negative numbers bring their own sign, and 0 gets none.
        const std::string signed_ = (p >= 1 ? "+" : "") + std::to_string(p);
        return tempo(l10n::fill(t.djReasonTempoNear(), {{"percent", signed_}}));
    }
    case DjReasonKind::halfDouble: return tempo(t.djReasonHalfDouble());
    case DjReasonKind::fadeAdvised: return tempo(t.djReasonFadeAdvised());
    case DjReasonKind::bpmOnly: return bpm;
    case DjReasonKind::uncertain: return std::string(t.djReasonUncertain());
    case DjReasonKind::unknownTempo: return std::string(t.djReasonUnknownTempo());
    case DjReasonKind::sameEnergy: return std::string(t.djReasonSameEnergy());
    case DjReasonKind::energyUp: return std::string(t.djReasonEnergyUp());
    case DjReasonKind::calmer: return std::string(t.djReasonCalmer());
    case DjReasonKind::artistHeard: return std::string(t.djReasonArtistHeard());
    case DjReasonKind::favorite: return std::string(t.djReasonFavorite());
    case DjReasonKind::oftenPlayed: return std::string(t.djReasonOftenPlayed());
    case DjReasonKind::notPlayed: return std::string(t.djReasonNotPlayed());
    }
    return {};
}

std::string djReasonsText(const l10n::L10n& t, const std::vector<DjReason>& reasons) {
    std::string line;
    for (const DjReason& r : reasons) {
        if (!line.empty()) line += ", ";
        line += djReasonText(t, r);
    }
    // Must come before q.at(0), which needs at least one character.
    if (line.empty()) return line;
    QString q = QString::fromStdString(line);
    // A character outside the basic plane takes two UTF-16 units; splitting the pair would break
    // it. Upper-casing goes through QString because the text is localized and may not start with
    // an ASCII letter.
    const int width = q.at(0).isHighSurrogate() && q.size() > 1 ? 2 : 1;
    q = q.left(width).toUpper() + q.mid(width);
    return q.toStdString();
}

}  // namespace kestova::dj
