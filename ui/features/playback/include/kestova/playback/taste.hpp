// The taste profile: for each library track how much the listener likes it (a score that fades
// with a half-life of 45 days from its last change), when it last started, in which part of the
// day it is played to the end, and which tracks are finished one after the other (links).
//
// Taste is an immutable value; started/finished/skipped give a new profile. Bounds after every
// change: 3000 tracks, 800 tracks with links, 16 links per track. The stored form (encode/parse)
// is one JSON object under "kv:taste:v1"; parse() never fails: unreadable text gives the empty
// profile, a malformed entry (a time out of range included) drops that entry only.
//
// TasteController (tasteProvider) holds the run's profile: it starts empty, loads the stored one
// once, and after every change writes the whole profile back. Changes are applied and written
// one at a time in the order they were asked for, each after the load, so an older profile never
// overwrites a newer one. A failed load is retried before the next write; while the stored
// profile cannot be read nothing is written (the changes wait in memory and are applied to the
// stored profile once it could be read). Write failures are logged and otherwise ignored.
//
// Times: QDateTime in local time; internally milliseconds since 1970-01-01 UTC.
// Threads: the value anywhere; the controller on the UI thread only.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/playback/listen_records.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The part of the local day: the hour divided by 6 (0: 00:00-05:59 ... 3: 18:00-23:59).
int dayPart(const QDateTime& time);

struct TrackTaste {
    std::array<int, 4> parts{};  // finishes per day part
    double score = 0;            // -5..10, at `updated`
    int64_t updatedMs = 0;       // when the score last changed; the fading runs from here
    std::optional<int64_t> lastPlayedMs;  // when the track last started

    QDateTime updated() const;
    std::optional<QDateTime> lastPlayed() const;
    bool operator==(const TrackTaste&) const = default;
};

using TasteTracks = OrderedMap<int64_t, TrackTaste>;
using TasteLinks = OrderedMap<int64_t, OrderedMap<int64_t, double>>;

class Taste {
public:
    static constexpr std::size_t kMaxTracks = 3000;
    static constexpr std::size_t kMaxLinkedTracks = 800;
    static constexpr std::size_t kMaxLinks = 16;
    static constexpr double kMinScore = -5, kMaxScore = 10;
    static constexpr double kHalfLifeDays = 45;

    Taste();  // the empty profile
    Taste(TasteTracks tracks, TasteLinks links);

    const TasteTracks& tracks() const noexcept { return *tracks_; }
    const TasteLinks& links() const noexcept { return *links_; }
    bool has(int64_t id) const { return tracks_->contains(id); }
    bool empty() const noexcept { return tracks_->empty() && links_->empty(); }

    // The faded score at `now`; 0 without entry.
    double score(int64_t id, const QDateTime& now) const;
    double scoreAt(int64_t id, int64_t nowMs) const;
    std::optional<QDateTime> lastPlayed(int64_t id) const;
    // The share of the track's finishes in day part `part` (0..1); 0 without entry or finishes.
    double partShare(int64_t id, int part) const;
    // The link weight from `from` to `to`; 0 when absent.
    double link(int64_t from, int64_t to) const;

    Taste started(int64_t id, const QDateTime& now) const;
    Taste finished(int64_t id, const QDateTime& now, std::optional<int64_t> previous) const;
    Taste skipped(int64_t id, const QDateTime& now) const;

    QString encode() const;
    static Taste parse(const std::optional<QString>& text);

    // `score` faded from `updatedMs` to `nowMs` (whole minutes; unchanged when not after it).
    static double decayed(int64_t updatedMs, int64_t nowMs, double score);

    // The same profile object (a cheap identity test; copies share it).
    bool sameAs(const Taste& o) const noexcept { return tracks_ == o.tracks_ && links_ == o.links_; }
    bool operator==(const Taste& o) const {
        return sameAs(o) || (*tracks_ == *o.tracks_ && *links_ == *o.links_);
    }

private:
    Taste withScore(int64_t id, int64_t nowMs, double delta, bool full) const;
    std::shared_ptr<const TasteTracks> tracks_;
    std::shared_ptr<const TasteLinks> links_;
};

class PlaybackStore;

class TasteController : public state::Notifier<Taste> {
public:
    TasteController();
    ~TasteController() override;
    // Starts loading the stored profile; the empty profile until it arrives.
    Taste build(state::Ref ref) override;

    // Completes (never with an error) once the first load attempt has ended; at once when it has.
    QCoro::Task<void> loaded();
    bool isLoaded() const;

    // The change with the current local time, then the whole profile written. Failures are
    // logged inside; the tasks never fail.
    QCoro::Task<void> started(int64_t id);
    QCoro::Task<void> finished(int64_t id, std::optional<int64_t> previous);
    QCoro::Task<void> skipped(int64_t id);
    // Completes when every change asked for so far has been applied and its write has ended.
    QCoro::Task<void> idle();

private:
    struct Shared;
    QCoro::Task<void> update(std::function<Taste(const Taste&, const QDateTime&)> change);
    std::shared_ptr<Shared> shared_;
};
extern const state::NotifierProvider<TasteController> tasteProvider;

}  // namespace kestova::playback
