/*
 * Builds the data of two home pages from a play history, saved positions, library queries and
 * catalogue lookups. compute_home and compute_phone_home await their sources one after another, so
 * an exception that no step catches ends the whole computation. Both walk the history in its given
 * order to fill a resume list through resume_of. The phone version reads the clock once and hands
 * that time to daily_mix, which tries the stored mix before it picks and stores a new one.
 */
#include "home_compute.hpp"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "kestova/state/container.hpp"

Q_LOGGING_CATEGORY(kvHome, "kestova.home")

namespace kestova::home {

namespace {

inline constexpr int kHomeResume = 3;
inline constexpr int kHomeMostPlayed = 12;
inline constexpr uint32_t kHomePage = 50;
inline constexpr int kGroupRow = 8;
inline constexpr int kRecentPlays = 3;
inline constexpr int64_t kMonthSecs = 2592000;

// A plain cast of a total above 9,223,372,036,854,775,807 would turn negative, so such a total is
// held at that maximum; 42 stays 42.
int64_t clamp_total(uint64_t total) {
    return total > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(total);
}

std::vector<Play> plays_of(const std::vector<HistoryEntry>& history) {
    std::vector<Play> plays;
    plays.reserve(history.size());
    for (const auto& e : history) plays.push_back(Play{e.id, e.video});
    return plays;
}

// The catalogue entry of an accepted item: the cinema's for a video, the focus catalogue's else.
QCoro::Task<ResumeItem> resume_of(const HomeSources& s, api::LibraryItem item, seconds position) {
    ResumeItem r{std::move(item), position, std::nullopt, std::nullopt};
    if (r.item.video) {
        r.cinema = co_await s.cinema(r.item.id);
    } else {
        r.focus = co_await s.focus(r.item.id);
    }
    co_return r;
}

}  // namespace

QCoro::Task<HomeData> compute_home(HomeSources s) {
    const std::vector<HistoryEntry> history = co_await s.history();
    HomeData data;

    std::unordered_set<int64_t> seen;
    for (const HistoryEntry& e : history) {
        if (data.resume.size() >= static_cast<size_t>(kHomeResume)) break;
        // The id is marked before the checks below, so an item rejected once is not looked up
        // again for its older plays: of the plays 7, 7, 4 the second 7 is skipped.
        if (!seen.insert(e.id).second) continue;
        const std::optional<seconds> position = co_await s.savedPosition(e.id);
        if (!position || position->count() <= 0) continue;
        std::optional<api::LibraryItem> item = co_await s.library->item(e.id);
        if (!item || item->missing) continue;
        ResumeItem r = co_await resume_of(s, std::move(*item), *position);
        data.resume.push_back(std::move(r));
    }

    AutoList mostPlayed{AutoListKind::mostPlayed, {}, 0};
    const std::vector<int64_t> ids = mostPlayedIds(plays_of(history));
    // The limit counts ids, not accepted tracks: if 2 of the first 12 are unknown or missing, the
    // list holds 10 and the 13th id is not tried.
    for (size_t i = 0; i < ids.size() && i < static_cast<size_t>(kHomeMostPlayed); ++i) {
        std::optional<api::LibraryItem> item = co_await s.library->item(ids[i]);
        if (item && !item->missing) mostPlayed.tracks.push_back(std::move(*item));
    }

    ui::TracksQuery recentQuery;
    recentQuery.limit = kHomePage;
    recentQuery.recent = true;
    const api::LibraryPage recent = co_await s.library->tracks(recentQuery);

    ui::TracksQuery favoritesQuery;
    favoritesQuery.limit = kHomePage;
    favoritesQuery.favoritesOnly = true;
    const api::LibraryPage favorites = co_await s.library->tracks(favoritesQuery);

    if (!mostPlayed.tracks.empty()) {
        mostPlayed.count = static_cast<int64_t>(mostPlayed.tracks.size());
        data.lists.push_back(std::move(mostPlayed));
    }
    if (!recent.items.empty())
        data.lists.push_back(AutoList{AutoListKind::recentlyAdded, recent.items, static_cast<int64_t>(recent.items.size())});
    // The count is the library's total and can exceed the tracks held: 120 favourites give one
    // page of 50 and a count of 120.
    if (!favorites.items.empty())
        data.lists.push_back(AutoList{AutoListKind::favorites, favorites.items, clamp_total(favorites.total)});
    data.empty = history.empty() && recent.total == 0;
    co_return data;
}

QCoro::Task<std::vector<api::LibraryItem>> daily_mix(const PhoneSources& s, const std::vector<api::LibraryItem>& playable,
                                                     const std::vector<HistoryEntry>& history, QDateTime now) {
    const QString day = s.dayKey(now);
    const int part = s.dayPart(now);
    const QString key = QString::fromLatin1(kDailyMixKey);
    // Reading and decoding share this try, so an exception from either leads to a new pick instead
    // of failing the snapshot.
    try {
        const std::optional<QString> stored = co_await s.readStore(key);
        if (auto reused = reusable_daily_mix(stored, day, part, playable)) co_return std::move(*reused);
    } catch (...) {
        qCInfo(kvHome) << "stored daily mix unreadable:" << state::error_text(std::current_exception());
    }
    std::vector<int64_t> historyIds;
    historyIds.reserve(history.size());
    for (const auto& e : history) historyIds.push_back(e.id);
    // Picking stands outside both try blocks, so its failure reaches the caller. The seed differs
    // by day part: 17 December 2026, part 2, gives 20261217 × 4 + 2 = 81044870.
    std::vector<api::LibraryItem> picks = co_await s.picks(playable, now, part, dailyMixSeed(now, part), historyIds);
    try {
        co_await s.writeStore(key, daily_mix_text(day, part, picks));
    } catch (...) {
        qCWarning(kvHome) << "daily mix not stored:" << state::error_text(std::current_exception());
    }
    co_return picks;
}

QCoro::Task<PhoneHome> compute_phone_home(PhoneSources s) {
    const QDateTime now = s.now();
    const int64_t seed = daySeed(now);
    const std::vector<HistoryEntry> history = co_await s.history();
    PhoneHome home;

    // Every id is fetched at most once during one computation; unknown ids are remembered as none.
    std::map<int64_t, std::optional<api::LibraryItem>> items;
    // The coroutine reads `items` and `s` through this closure, so `fetch` must outlive each call;
    // awaiting every call at once ensures that. An item in both the resume and the most-played
    // list is asked for once.
    auto fetch = [&items, &s](int64_t id) -> QCoro::Task<std::optional<api::LibraryItem>> {
        auto it = items.find(id);
        if (it != items.end()) co_return it->second;
        std::optional<api::LibraryItem> item = co_await s.library->item(id);
        items.emplace(id, item);
        co_return item;
    };

    std::unordered_set<int64_t> seen;
    for (const HistoryEntry& e : history) {
        if (home.resume.size() >= static_cast<size_t>(kPhoneResumeLimit)) break;
        if (!seen.insert(e.id).second) continue;
        std::optional<api::LibraryItem> item = co_await fetch(e.id);
        if (!item || item->missing) continue;
        // Copies the item before it is moved into the resume entry. Since each accepted item goes
        // to both lists, the recent plays are the first 3 resume items, each with the time of its
        // first entry in the history.
        if (home.recentPlays.size() < static_cast<size_t>(kRecentPlays)) home.recentPlays.push_back(RecentPlay{*item, e.at});
        const std::optional<seconds> position = co_await s.savedPosition(e.id);
        // Unlike in compute_home, an item without a saved position stays in the list, at 0.
        ResumeItem r = co_await resume_of(s, std::move(*item), position.value_or(seconds(0)));
        home.resume.push_back(std::move(r));
    }

    for (int64_t id : mostPlayedIds(plays_of(history))) {
        std::optional<api::LibraryItem> item = co_await fetch(id);
        if (item && !item->missing && !item->video) home.mostPlayed.push_back(std::move(*item));
    }

    ui::TracksQuery playableQuery;
    playableQuery.limit = kPlayableLimit;
    api::LibraryPage playablePage = co_await s.library->tracks(playableQuery);
    std::vector<api::LibraryItem> playable;
    playable.reserve(playablePage.items.size());
    // Missing tracks are dropped after the query's limit was applied: 1,500 fetched with 20
    // missing leave 1,480.
    for (auto& t : playablePage.items)
        if (!t.missing) playable.push_back(std::move(t));

    ui::TracksQuery neverQuery;
    neverQuery.limit = kNeverPlayedLimit;
    neverQuery.neverPlayed = true;
    const api::LibraryPage never = co_await s.library->tracks(neverQuery);
    home.neverPlayedCount = clamp_total(never.total);

    ui::TracksQuery favQuery;
    favQuery.limit = 1;
    favQuery.favoritesOnly = true;
    // Results are named: g++ 12 destroys a temporary of a co_await expression twice.
    const api::LibraryPage favorites = co_await s.library->tracks(favQuery);
    home.favoriteCount = clamp_total(favorites.total);

    ui::TracksQuery addedQuery;
    addedQuery.limit = 1;
    // A rolling window of 30 × 86,400 s, turned into milliseconds: at 1,800,000,000 s it starts at
    // 1,797,408,000,000 ms.
    addedQuery.addedSinceMs = (now.toSecsSinceEpoch() - kMonthSecs) * 1000;
    const api::LibraryPage added = co_await s.library->tracks(addedQuery);
    home.addedThisMonth = clamp_total(added.total);

    const std::string albumKind = "album", artistKind = "artist";
    const std::vector<api::LibraryGroup> albums = co_await s.library->groups(albumKind);
    const std::vector<api::LibraryGroup> artists = co_await s.library->groups(artistKind);
    {
        home.recentAlbums = first_groups(albums, kGroupRow, [](const auto& a, const auto& b) { return a.lastAdded > b.lastAdded; });
        home.artists = first_groups(artists, kGroupRow, [](const auto& a, const auto& b) {
            return a.plays != b.plays ? a.plays > b.plays : a.trackCount > b.trackCount;
        });

        std::vector<const api::LibraryGroup*> candidates;
        for (const auto& a : albums)
            if (a.cover && !a.cover->empty()) candidates.push_back(&a);
        // Albums with a cover are preferred; when none has one, all of them compete. Without any
        // album the draw is skipped, as seeded_index needs a count above 0.
        if (candidates.empty())
            for (const auto& a : albums) candidates.push_back(&a);
        if (!candidates.empty())
            home.randomAlbum = *candidates[static_cast<size_t>(seeded_index(static_cast<int>(candidates.size()), seed))];
    }

    const JournalFigures journal = co_await s.journal(now);
    home.days = journal.days;
    home.topArtist = journal.topArtist;
    if (home.topArtist) {
        const QString wanted = home.topArtist->name;
        // The match ignores case and the loop runs to the end, so of "Kora" and "KORA" the later
        // one is kept. Without a match the group stays none.
        for (const auto& a : artists)
            if (QString::fromStdString(a.name).compare(wanted, Qt::CaseInsensitive) == 0) home.topArtistGroup = a;
    }

    home.dailyMix = co_await daily_mix(s, playable, history, now);
    // Uses the same `now` as the mix, so the two agree even if the clock has passed into another
    // day part meanwhile.
    home.dayPart = s.dayPart(now);
    std::vector<api::LibraryItem> neverPlayed;
    for (const auto& t : never.items)
        if (!t.missing) neverPlayed.push_back(t);
    // Seeded by the day alone: the order holds across day parts while the never-played list stays
    // the same.
    home.discover = seededShuffle(neverPlayed, seed);
    home.isEmpty = playable.empty() && home.resume.empty();
    co_return home;
}

}  // namespace kestova::home
