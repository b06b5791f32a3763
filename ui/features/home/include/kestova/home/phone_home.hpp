// One snapshot of the user's listening for the music home page and the mix pages.
//
// phoneHomeProvider computes a PhoneHome from the library queries, the playback memory (history,
// saved positions, listening journal, taste profile) and the playback store, with the local time
// read once at the start. It watches the current entry's library id, the plays the playback
// memory noted (playback::playsNotedProvider), the library revision and the playback memory; the
// pages invalidate it to refresh it; it lives as long as the container.
//
// The daily mix is picked once per day part and kept under the playback-store key
// "kv:dailyMix:v1" as {"day": "YYYY-MM-DD", "part": 0..3, "ids": [...]}: within the same day and
// day part the stored mix is reused while at least min(10, playable tracks) of its ids (and at
// least one) still name playable tracks; otherwise a new mix is picked and stored. Reading,
// decoding and writing that key never fail the snapshot.
//
// Everything that looks random (the discover order, the album of the day, the daily mix) comes
// from the project's own seeded generator and Fisher-Yates shuffle, seeded with daySeed, so the
// same inputs give the same result on every run and every standard library.
//
// Failures: the history, positions and journal read as empty on their own errors; a failing
// library query, group query, item, cinema or focus lookup fails the snapshot.
//
// UI thread only.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::home {

inline constexpr int kPlayableLimit = 1500;
inline constexpr int kNeverPlayedLimit = 200;
inline constexpr int kPhoneResumeLimit = 8;
inline constexpr int kMixReuseAtLeast = 10;
inline constexpr const char* kDailyMixKey = "kv:dailyMix:v1";

struct DaySeconds {
    QDateTime day;  // local midnight
    int64_t seconds = 0;
    bool operator==(const DaySeconds&) const = default;
};
struct ArtistSeconds {
    QString name;
    int64_t seconds = 0;
    bool operator==(const ArtistSeconds&) const = default;
};
struct RecentPlay {
    api::LibraryItem item;
    QDateTime at;
    bool operator==(const RecentPlay&) const = default;
};

struct PhoneHome {
    std::vector<ResumeItem> resume;               // up to 8 distinct items, newest first
    std::vector<api::LibraryItem> mostPlayed;     // up to 50 audio tracks, most played first
    std::vector<api::LibraryGroup> recentAlbums;  // up to 8, most recently added first
    std::vector<api::LibraryGroup> artists;       // up to 8, most played first
    std::vector<api::LibraryItem> dailyMix;       // up to 30
    int dayPart = 0;                              // 0 night, 1 morning, 2 afternoon, 3 evening
    int64_t neverPlayedCount = 0;
    int64_t favoriteCount = 0;
    int64_t addedThisMonth = 0;                   // added in the last 30 days
    std::vector<api::LibraryItem> discover;       // up to 200 never-played tracks, order of the day
    std::optional<api::LibraryGroup> randomAlbum; // the album of the day
    std::vector<DaySeconds> days;                 // 7 days, six days ago first
    std::optional<ArtistSeconds> topArtist;       // over those 7 days
    std::optional<api::LibraryGroup> topArtistGroup;
    std::vector<RecentPlay> recentPlays;          // the last 3 distinct items played
    bool isEmpty = false;                         // no playable track and no resume item

    int64_t todaySeconds() const;  // the last day's seconds, 0 without days
    int64_t weekSeconds() const;   // the sum over days
    bool operator==(const PhoneHome&) const = default;
};

// year * 10000 + month * 100 + day of the local date of `time` (17 December 2026: 20261217).
int64_t daySeed(const QDateTime& time);
// The seed of the daily mix generator: daySeed * 4 + day part.
int64_t dailyMixSeed(const QDateTime& time, int dayPart);

// The order of a list of `count` items shuffled by the seeded generator (a permutation of 0..count-1).
std::vector<int> seeded_order(int count, int64_t seed);
// A shuffled copy of `items`; the same list and seed always give the same order.
template <class T>
std::vector<T> seededShuffle(const std::vector<T>& items, int64_t seed) {
    const std::vector<int> order = seeded_order(static_cast<int>(items.size()), seed);
    std::vector<T> out;
    out.reserve(items.size());
    for (int i : order) out.push_back(items[static_cast<size_t>(i)]);
    return out;
}
// An index below `count` (count > 0) drawn from the generator seeded with `seed`.
int seeded_index(int count, int64_t seed);

// The first `count` of `groups` in the order `before` gives, equal ones in their order in
// `groups` (as a stable sort), in a list that holds only those: the library's groups themselves
// (83,000 albums at a million tracks) are never copied.
std::vector<api::LibraryGroup> first_groups(
    const std::vector<api::LibraryGroup>& groups, std::size_t count,
    const std::function<bool(const api::LibraryGroup&, const api::LibraryGroup&)>& before);

// The stored daily mix's tracks when they may be reused for `day` and `part`, else none. `stored`
// is the store's text (none when absent); `playable` the playable tracks.
std::optional<std::vector<api::LibraryItem>> reusable_daily_mix(const std::optional<QString>& stored,
                                                                const QString& day, int part,
                                                                const std::vector<api::LibraryItem>& playable);
// The JSON text stored for a mix: {"day":..., "part":..., "ids":[...]} in that key order.
QString daily_mix_text(const QString& day, int part, const std::vector<api::LibraryItem>& picks);

extern const state::FutureProvider<PhoneHome> phoneHomeProvider;

}  // namespace kestova::home
