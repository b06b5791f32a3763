// The play history as the history screen lists it: the playback memory's entries joined with their
// library, cinema and focus items, and the day grouping of the lines.
//
// - historyProvider: the rows in history order (newest first); an entry whose media left the
//   library is left out; every distinct id is looked up once per computation, one call after
//   another. Computed again when the current queue entry's library id changes (through
//   currentLibraryIdProvider, which only tells a change of that id), when the playback memory has
//   noted a play (written after the entry changed), when the history is cleared and when
//   invalidated. A failed lookup fails the whole computation.
// - HistoryRow: position, duration (the entry's, else the item's; none without either) and
//   finished (the entry's own duration only: within 5 s of the end, or at 95 % or more).
// - dayOf: local midnight of a time. day_label: "Today" and "Yesterday" by the calendar-day
//   difference (QDate::daysTo), so a day of 23 or 25 hours changes nothing; any other day by the
//   localized "yMMMMEEEEd" pattern with its first letter in upper case.
// - clearHistory: PlaybackMemory::clearHistory (the empty history written behind the memory's
//   pending updates); a failed write fails the call and leaves the views as they are.
//
// UI thread only for the providers; the rules are functions of their inputs.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

enum class HistorySection { music, cinema, focus };

struct HistoryRow {
    playback::PlayEntry entry;
    api::LibraryItem item;
    HistorySection section = HistorySection::music;
    std::optional<api::CinemaItem> cinema;
    std::optional<api::FocusItem> focus;

    int64_t positionMs() const { return entry.position * 1000; }
    std::optional<int64_t> durationMs() const;
    bool finished() const;
    // 1 when finished, 0 without a (non-zero) duration, else position over duration in 0..1.
    double progress() const;
};

// The finished rule of the cinema and focus screens, on an entry's own duration.
bool reachedEnd(const playback::PlayEntry& entry);

QDateTime dayOf(const QDateTime& time);
QString day_label(const l10n::L10n& texts, const QDate& today, const QDate& day);

// The cinema and focus entries of a library id (the core's cinemaItem and focusEntry).
class MediaKindsApi {
public:
    virtual ~MediaKindsApi() = default;
    virtual QCoro::Task<std::optional<api::CinemaItem>> cinema(int64_t id) = 0;
    virtual QCoro::Task<std::optional<api::FocusItem>> focus(int64_t id) = 0;
};
extern const state::Provider<std::shared_ptr<MediaKindsApi>> mediaKindsApiProvider;

class CurrentLibraryIdNotifier : public state::Notifier<std::optional<int64_t>> {
public:
    std::optional<int64_t> build(state::Ref ref) override;

private:
    state::Subscription queue_;
};
extern const state::NotifierProvider<CurrentLibraryIdNotifier> currentLibraryIdProvider;

extern const state::FutureProvider<std::vector<HistoryRow>> historyProvider;

QCoro::Task<void> clearHistory(state::Container& container);

}  // namespace kestova::library
