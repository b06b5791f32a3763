// The smart queue: choosing and ordering music by the listener's taste instead of by chance alone.
//
// Pure functions over library items, queue entries and the taste profile, plus smartQueueProvider,
// which feeds the queue panel's suggestions. Every function takes the current time and a random
// generator from its caller, so a seeded generator gives the same result for the same inputs.
// Inputs are never changed; results are new lists. A position is a 0-based index into a list the
// caller passed.
//
// Weighted random choices are weighted random permutations (Efraimidis–Spirakis): one uniform draw
// u per weight w, r = 1 − u in (0, 1], ordered by the key ln(r) / w, largest first. That is the
// order of r^(1/w) without its underflow to 0 for small weights, so small weights keep their
// relative order instead of tying. Spreading by artist is a separate, deterministic step.
//
// Only music of the library takes part: videos, items marked missing, and queue entries that are
// not library audio entries are left out where the functions say so.
//
// Threads: the functions are reentrant (a generator is not shared between threads); the provider
// runs on the UI thread. Failures: the functions do not fail; empty inputs give empty results.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/seeded_random.hpp"
#include "kestova/playback/taste.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

struct QueueState;

// A track described for comparison. Two fields match only when both are present and equal; an
// absent field matches nothing, not even another absent one.
struct TrackKey {
    std::optional<int64_t> id;      // library id; absent for an entry outside the library
    std::optional<QString> artist;  // normalised
    std::optional<QString> album;   // normalised
    std::optional<QString> folder;  // lower-cased folder of the media file

    static TrackKey ofEntry(const QueueEntry& entry);
    static TrackKey ofItem(const api::LibraryItem& item);
    // Trimmed at both ends and lower-cased (Unicode, independent of the locale); none when the
    // text is absent or nothing is left.
    static std::optional<QString> norm(const std::optional<QString>& text);
    // The lower-cased text before the last "/" or "\" of `path`, its separators as given; none
    // without a separator or with only one at the very start.
    static std::optional<QString> folderOf(const QString& path);
    bool operator==(const TrackKey&) const = default;
};

// What the smart queue reads of the taste profile. `has` is asked first for a track; the other
// reads of a track are only asked when it has an entry.
class TasteReader {
public:
    virtual ~TasteReader() = default;
    // The track has an entry in the profile.
    virtual bool has(int64_t id) const = 0;
    // Its faded score at `now`; 0 without entry.
    virtual double score(int64_t id, const QDateTime& now) const = 0;
    // When it last started, or none.
    virtual std::optional<QDateTime> lastPlayed(int64_t id) const = 0;
    // Its count for day part `part` (0..3) over the sum of its four counts; 0 when all are 0.
    virtual double partShare(int64_t id, int part) const = 0;
    // The co-listening links from the track: (other id, weight above 0).
    virtual std::vector<std::pair<int64_t, double>> linksFrom(int64_t id) const = 0;

    // The reads of one track at once, none without entry; a profile may answer them from one
    // lookup. By default from the reads above.
    struct Facts {
        double score = 0;                     // faded to the time asked
        std::optional<int64_t> lastPlayedMs;  // milliseconds since 1970-01-01 UTC
        std::array<double, 4> shares{};       // partShare of each day part
    };
    virtual std::optional<Facts> facts(int64_t id, const QDateTime& now) const;

    // The empty profile.
    static const TasteReader& none();
};

// The reads of a taste profile. Holds a copy, which shares the profile's maps.
class ProfileTaste final : public TasteReader {
public:
    explicit ProfileTaste(Taste taste) : taste_(std::move(taste)) {}
    bool has(int64_t id) const override { return taste_.has(id); }
    double score(int64_t id, const QDateTime& now) const override { return taste_.score(id, now); }
    std::optional<QDateTime> lastPlayed(int64_t id) const override { return taste_.lastPlayed(id); }
    double partShare(int64_t id, int part) const override { return taste_.partShare(id, part); }
    std::vector<std::pair<int64_t, double>> linksFrom(int64_t id) const override;
    std::optional<Facts> facts(int64_t id, const QDateTime& now) const override;

private:
    Taste taste_;
};

// The weight of a track by taste: without id 1.4 for a favourite, else 1.0; with an id
// e^(0.35 × score clamped to −4..3), × 1.4 for a favourite, × 0.3 when it last started less than
// `recentGap` before `now`.
double tasteWeight(const TasteReader& taste, std::optional<int64_t> id, const QDateTime& now, bool favorite,
                   std::chrono::milliseconds recentGap = std::chrono::hours(3));

// A weighted random permutation of 0..n-1 (one draw per weight, in list order); weights below
// 0.000001 count as 0.000001. With equal weights it is a uniform shuffle.
std::vector<int> weightedOrder(const std::vector<double>& weights, RandomBits& random);

// The positions reordered so that one artist follows itself at most `maxRun` times and an album
// does not follow itself, changing the order as little as possible: an artist holding more than
// half of what is left is placed as early as the run limit allows; otherwise the first position
// that fits comes next, or the first position when none fits. `keys` is indexed by position;
// `before` is the track played just before the list.
std::vector<int> spreadArtists(const std::vector<int>& positions, const std::vector<TrackKey>& keys,
                               const std::optional<TrackKey>& before = std::nullopt, int maxRun = 1);

// The play order of a shuffled queue: entry `current` first (when it is within the list), then
// the others by taste-weighted order, spread by artist after the current one.
std::vector<int> smartShuffleOrder(const std::vector<EntryRef>& entries, int current, const QDateTime& now,
                                   RandomBits& random, const TasteReader& taste);

// How close a candidate is to the seeds: the best seed's 3 (same artist) + 1.2 (same album) +
// 0.6 (same folder), plus 2.5 × links / (links + 2) with links the sum of the co-listening
// weights from the seeds to the candidate. 0 without seeds.
double similarity(const std::vector<TrackKey>& seeds, const TrackKey& candidate, const TasteReader& taste);

// Up to `n` library music tracks (api::is_music: no video, no audiobook, podcast or course),
// present and not excluded, chosen by (similarity + 0.15) × taste weight and spread by artist
// (run 2) after the first seed. With `closeOnly` only tracks of similarity above 0 take part.
std::vector<api::LibraryItem> radioPicks(int n, const std::set<int64_t>& excluded,
                                         const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                         RandomBits& random, const std::vector<TrackKey>& seeds,
                                         const TasteReader& taste, bool closeOnly = false);

// The daily mix: at most 30 library music tracks, no id twice: up to 6 loved tracks not heard of
// late, up to 10 tracks close to the 5 most recent plays, and the rest by how much each track is
// loved at this part of the day (0..3), then shuffled and spread by artist. `recentIds` are the
// ids of the play history, most recent first. The generator is drawn from once per loved track,
// per radio candidate, per pool track and per pick, in that order.
std::vector<api::LibraryItem> dailyMixPicks(const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                            int dayPart, RandomBits& random, const std::vector<int64_t>& recentIds,
                                            const TasteReader& taste);

// Up to 3 library tracks similar to the queue's current library audio entry and the two library
// audio entries before it, none of them in the queue; empty while something else is current. It
// follows every change of the queue (not of the library or the taste); the suggestions of one
// track stay the same while the library, the queue and the taste stay the same. Auto-disposed.
extern const state::FutureProvider<std::vector<api::LibraryItem>> smartQueueProvider;

// The same functions over a taste profile.
inline std::vector<int> smartShuffleOrder(const std::vector<EntryRef>& entries, int current, const QDateTime& now,
                                          RandomBits& random, const Taste& taste) {
    return smartShuffleOrder(entries, current, now, random, ProfileTaste(taste));
}
inline std::vector<api::LibraryItem> radioPicks(int n, const std::set<int64_t>& excluded,
                                                const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                                RandomBits& random, const std::vector<TrackKey>& seeds,
                                                const Taste& taste, bool closeOnly = false) {
    return radioPicks(n, excluded, items, now, random, seeds, ProfileTaste(taste), closeOnly);
}
inline std::vector<api::LibraryItem> dailyMixPicks(const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                                   int dayPart, RandomBits& random,
                                                   const std::vector<int64_t>& recentIds, const Taste& taste) {
    return dailyMixPicks(items, now, dayPart, random, recentIds, ProfileTaste(taste));
}

// The seeds of a queue's picks: the keys of the library audio entries from the current position
// back to the start of the play order, at most `count`; the current entry (when it is one) first.
std::vector<TrackKey> queueSeeds(const QueueState& queue, std::size_t count = 3);

}  // namespace kestova::playback
