// What the listen home opens on: the items to pick up again, the automatic lists and whether
// there is anything at all, plus the records the other home pages share.
//
// homeProvider computes one HomeData from the play history and resume positions of the playback
// memory, the library, and the cinema and focus catalogues. Each step awaits the previous one, so
// no two core calls run at once. It recomputes when the current queue entry's library id changes,
// when the playback memory has noted a play (playback::playsNotedProvider: the entry's play and
// the saved position of the one before are written after the entry changed), when the library is
// refreshed (views::libraryRevisionProvider) or the playback memory changes,
// and when it is invalidated; readers keep the previous value while the next one is computed. The
// provider lives as long as the container.
//
// Failures: the history and the saved positions read as empty or none on their own errors; a
// failing library, cinema or focus call fails the whole computation (the provider's error).
// Unknown and missing library items are skipped without a message.
//
// resumeItem starts a ResumeItem where it was left: a focus part plays its programme from that
// part and opens "/listen/focus/player"; a cinema entry plays through the cinema player; anything
// else plays alone through the queue (resuming its saved position); a video then opens
// "/listen/cinema/watch". Routes are pushed only while `shown()` answers true. Playback failures
// fail the task unchanged.
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::l10n {
class L10n;
}

namespace kestova::home {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The automatic lists of the home, in card order (the card's art seed comes from the index).
enum class AutoListKind { mostPlayed, recentlyAdded, favorites };

// The kind of a mix page; the route "/listen/mix" names it in its query parameter "kind".
enum class MixKind { moment, discover, mostPlayed };
QString mix_kind_name(MixKind kind);           // "moment", "discover", "mostPlayed"
MixKind mix_kind_of(const QString& name);      // an absent or unknown name gives moment

// An item the user can pick up again.
struct ResumeItem {
    api::LibraryItem item;
    seconds position{0};                     // the saved resume position; above 0 on the listen home
    std::optional<api::CinemaItem> cinema;   // a video the cinema catalogue knows
    std::optional<api::FocusItem> focus;     // an audio item of the focus catalogue

    // None without a duration; else the duration (whole milliseconds) less the position, at least 0.
    std::optional<milliseconds> remaining() const;
    // 0 without a duration above 0; else position / duration, clamped to 0..1.
    double progress() const;
    bool operator==(const ResumeItem&) const = default;
};

struct AutoList {
    AutoListKind kind = AutoListKind::mostPlayed;
    std::vector<api::LibraryItem> tracks;  // what playing the list queues, in order
    int64_t count = 0;                     // favourites: the library's total, else tracks.size()
    bool operator==(const AutoList&) const = default;
};

struct HomeData {
    std::vector<ResumeItem> resume;  // 0..3, most recently played first
    std::vector<AutoList> lists;     // present lists only, in AutoListKind order
    bool empty = false;              // no history and no track in the library
    bool operator==(const HomeData&) const = default;
};

inline constexpr int kMostPlayedIds = 50;

// One play of the history as the counting needs it.
struct Play {
    int64_t id = 0;
    bool video = false;
};
// The library ids of the audio plays, by number of plays, most first; at most 50. Ids with equal
// counts keep no particular order.
std::vector<int64_t> mostPlayedIds(const std::vector<Play>& history);
// The same over any history whose entries have `id` and a `kind` ("video" or "audio").
inline bool is_video_kind(const QString& kind) { return kind == QStringLiteral("video"); }
inline bool is_video_kind(std::string_view kind) { return kind == "video"; }
template <class Entries>
    requires requires(const Entries& h) { h.begin()->id; is_video_kind(h.begin()->kind); }
std::vector<int64_t> mostPlayedIds(const Entries& history) {
    std::vector<Play> plays;
    plays.reserve(history.size());
    for (const auto& e : history) plays.push_back(Play{static_cast<int64_t>(e.id), is_video_kind(e.kind)});
    return mostPlayedIds(plays);
}

// The cinema and focus catalogues as the home pages read them: none when the catalogue does not
// hold the library id; core errors fail the task. The focus lookup asks the focus catalogue
// (focusApiProvider); the cinema's is not wired yet and answers none for every id.
using CinemaLookup = std::function<QCoro::Task<std::optional<api::CinemaItem>>(int64_t id)>;
using FocusLookup = std::function<QCoro::Task<std::optional<api::FocusItem>>(int64_t id)>;
extern const state::Provider<CinemaLookup> cinemaLookupProvider;
extern const state::Provider<FocusLookup> focusLookupProvider;

// The library id of the queue's current entry, none when nothing is current (the home providers
// watch it so that they recompute when another entry becomes current).
extern const state::Provider<std::optional<int64_t>> currentLibraryIdProvider;

extern const state::FutureProvider<HomeData> homeProvider;

// Starts `item` where it was left (see the contract above); `texts` gives the unknown-artist text.
QCoro::Task<void> resumeItem(state::Container& container, const l10n::L10n& texts, ResumeItem item,
                             std::function<bool()> shown);
// The title shown for a resume item: the cinema resume title when there is a cinema entry, else
// the item's title.
QString resumeTitle(const l10n::L10n& texts, const ResumeItem& item);

}  // namespace kestova::home
