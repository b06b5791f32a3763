// The smart queue's pure functions: taste weights, weighted orders, spreading, similarity, radio
// picks and the daily mix, with a seeded generator so that every run sees the same draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "kestova/playback/smart_queue.hpp"

namespace kestova::playback {
namespace {

using namespace std::chrono_literals;

// Checks how tracks are weighted, ordered, spread and picked, from single functions up to the
// whole daily mix. Small builders make library items, track keys and taste tables, which the
// functions take together with a fixed time and a seeded generator. Time-dependent results are
// measured against this constant instead of the clock, so ages such as "2 hours ago" stay exact.
// Several tests also compare generators afterwards, because the number of draws is part of what
// must stay the same. The last test holds the library's daily mix against a plain step-by-step
// version written here.
const QDateTime kNow = QDateTime(QDate(2026, 3, 14), QTime(15, 0));

// A real taste profile built from a table: scores as they read at kNow.
struct TableTaste {
    struct Track {
        double score = 0;
        std::optional<QDateTime> lastPlayed;
        // Four counts, matching the parts 0 to 3 that a daily mix can be asked for.
        std::array<int, 4> parts{};
    };
    std::map<int64_t, Track> tracks;
    // Outer key is the track a link starts from, inner key the track it leads to, with the link's
    // weight as value.
    std::map<int64_t, std::map<int64_t, double>> links;

    // Converts implicitly and builds a fresh profile each time, so a table can be changed freely
    // until it is handed over; later changes do not reach a profile already made.
    operator Taste() const {  // NOLINT: the tests hand the table where a profile is read
        TasteTracks t;
        for (const auto& [id, track] : tracks) {
            TrackTaste e;
            e.parts = track.parts;
            e.score = track.score;
            // Stamping the score with kNow means no time has passed when it is read at kNow, so
            // the table's number is what the functions see.
            e.updatedMs = kNow.toMSecsSinceEpoch();
            // A track without a play time keeps the field's default, which is how a scored but
            // never played track is written.
            if (track.lastPlayed) e.lastPlayedMs = track.lastPlayed->toMSecsSinceEpoch();
            t.set(id, e);
        }
        TasteLinks l;
        for (const auto& [from, to] : links)
            for (const auto& [id, weight] : to) l.slot(from).set(id, weight);
        return Taste(std::move(t), std::move(l));
    }
};

// The default path puts tracks of one artist and album into one folder, and the folder counts as
// likeness too. Empty artist or album strings leave the field unset, which is different from an
// empty name.
api::LibraryItem item(int64_t id, std::string artist, std::string album = {}, std::string path = {}) {
    api::LibraryItem t;
    t.id = id;
    t.title = "Track " + std::to_string(id);
    t.path = path.empty() ? "/music/" + artist + "/" + album + "/" + std::to_string(id) + ".flac" : path;
    if (!artist.empty()) t.artist = artist;
    if (!album.empty()) t.album = album;
    return t;
}

// Takes the texts as they are, without normalising them, so tests that want a match must write
// them in the same form.
TrackKey key(std::optional<QString> artist, std::optional<QString> album = std::nullopt) {
    TrackKey k;
    k.artist = artist;
    k.album = album;
    return k;
}

// Keeps the order, for tests that compare whole sequences.
std::vector<int64_t> ids(const std::vector<api::LibraryItem>& items) {
    std::vector<int64_t> out;
    for (const auto& t : items) out.push_back(t.id);
    return out;
}

// Drops order and duplicates; a set as large as the list it came from proves that no track was
// picked twice.
std::set<int64_t> id_set(const std::vector<api::LibraryItem>& items) {
    std::set<int64_t> out;
    for (const auto& t : items) out.insert(t.id);
    return out;
}

TEST(SmartQueue, TasteWeights) {
    TableTaste table;
    table.tracks[1] = {10, std::nullopt, {}};
    table.tracks[2] = {-5, std::nullopt, {}};
    table.tracks[3] = {10, kNow.addSecs(-2 * 3600), {}};
    table.tracks[4] = {10, kNow.addSecs(-3 * 3600), {}};
    // Eleven hours is recent for the daily mix's gap of 12 hours, though not for the 3 hours used
    // in the other cases.
    table.tracks[5] = {0, kNow.addSecs(-11 * 3600), {}};
    const ProfileTaste taste{Taste(table)};
    // The expected weights equal e^(0.35 * score) with the score held between -4 and 3: e^1.05 is
    // 2.857651 and e^-1.4 is 0.246597. A favourite multiplies this by 1.4, giving 4.000711, and a
    // play within the gap by 0.3.
    struct Case {
        std::optional<int64_t> id;
        bool favorite;
        std::chrono::milliseconds gap;
        double weight;
    } cases[] = {
        {std::nullopt, false, 3h, 1.0},      // no id: the taste is not read
        {std::nullopt, true, 3h, 1.4},
        {99, false, 3h, 1.0},                // no entry: score 0
        {1, false, 3h, 2.857651},            // score 10 counts as 3
        {1, true, 3h, 4.000711},
        {2, false, 3h, 0.246597},            // -5 counts as -4
        {3, false, 3h, 2.857651 * 0.3},      // played 2 hours ago
        {4, false, 3h, 2.857651},            // exactly 3 hours ago: not recent
        {5, false, 12h, 0.3},                // the daily mix's gap
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tasteWeight(taste, c.id, kNow, c.favorite, c.gap), c.weight, 1e-5)
            << (c.id ? *c.id : -1) << " favourite " << c.favorite;
}

TEST(SmartQueue, KeysNormaliseAndFindTheFolder) {
    // Normalising trims white space and lowers case, accented letters included. Blank, null and
    // absent text all become "no value", so that two tracks without an artist do not look alike.
    struct Case {
        std::optional<QString> text;
        std::optional<QString> norm;
    } norms[] = {{QStringLiteral("  The ÉCHO\t"), QStringLiteral("the écho")},
                 {QStringLiteral("   "), std::nullopt},
                 {QString(), std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const Case& c : norms) EXPECT_EQ(TrackKey::norm(c.text), c.norm) << c.text.value_or("(none)").toStdString();

    // The folder is the part before the last slash of either kind, in lower case with its
    // separators kept. A file directly under the root or without any slash has no folder.
    struct Folder {
        QString path;
        std::optional<QString> folder;
    } folders[] = {{QStringLiteral("C:\\Music\\Abba\\Gold.mp3"), QStringLiteral("c:\\music\\abba")},
                   {QStringLiteral("D:/Music\\Mixed/x.mp3"), QStringLiteral("d:/music\\mixed")},
                   {QStringLiteral("/Music/A/b.mp3"), QStringLiteral("/music/a")},
                   {QStringLiteral("/top.mp3"), std::nullopt},
                   {QStringLiteral("bare.mp3"), std::nullopt}};
    for (const Folder& f : folders) EXPECT_EQ(TrackKey::folderOf(f.path), f.folder) << f.path.toStdString();

    // An item and the entry made from it describe the same track.
    api::LibraryItem t = item(7, " Abba ", "Gold", "/Music/Abba/Gold/01.flac");
    const TrackKey fromItem = TrackKey::ofItem(t);
    EXPECT_EQ(fromItem.artist, QStringLiteral("abba"));
    EXPECT_EQ(fromItem.folder, QStringLiteral("/music/abba/gold"));
    // Goes through the entry's address and back, so the path must survive the conversion to a URL
    // for both keys to agree.
    EXPECT_EQ(TrackKey::ofEntry(queue_entry_of(t, std::nullopt)), fromItem);
    QueueEntry online;
    // This address is not a local file, so there is no folder to compare.
    online.source.uri = QUrl(QStringLiteral("kestova-online://video/abc"));
    online.title = QStringLiteral("Clip");
    EXPECT_EQ(TrackKey::ofEntry(online).folder, std::nullopt);
}

TEST(SmartQueue, WeightedOrder) {
    SeededRandom random(1);
    EXPECT_TRUE(weightedOrder({}, random).empty());

    // Equal weights: every permutation of three comes up about equally often.
    std::map<std::vector<int>, int> seen;
    // Three equal weights have six orders, so 6000 rounds should give about 1000 of each. The
    // standard deviation is near 29, which leaves the margin of 150 more than five times as wide.
    for (int i = 0; i < 6000; ++i) ++seen[weightedOrder({1, 1, 1}, random)];
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150);

    // A weight of 0 (or below) sorts behind a positive one almost always.
    int behind = 0;
    // Counts the rounds in which index 1, the sole positive weight, comes first.
    for (int i = 0; i < 500; ++i) behind += weightedOrder({0, 1, -3}, random)[0] == 1;
    EXPECT_GE(behind, 499);

    // Tiny weights keep their draws apart: r^(1/w) would underflow to 0 and leave them in list order.
    std::set<std::vector<int>> tiny;
    // With a weight of 1e-6 the exponent is a million, and 0.5 to that power is 0 in a double.
    // Eight items have 40320 orders, so 20 draws should hardly repeat; identical keys would give
    // the same order each time.
    for (int i = 0; i < 20; ++i) tiny.insert(weightedOrder(std::vector<double>(8, 1e-6), random));
    EXPECT_GT(tiny.size(), 15u);

    // One seed, one order, drawn once per weight.
    SeededRandom a(42), b(42), c(42);
    EXPECT_EQ(weightedOrder({1, 2, 3, 4, 5}, a), weightedOrder({1, 2, 3, 4, 5}, b));
    // Generator c is advanced by hand five times, once for each weight that a has drawn for. If
    // the next values agree, weightedOrder() used exactly five draws.
    for (int i = 0; i < 5; ++i) c.next();
    EXPECT_EQ(a.next(), c.next()) << "one draw per weight";
}

TEST(SmartQueue, SpreadArtists) {
    // Artist x on album p; the cases pair it with another artist on the same album, so the album
    // rule is tested apart from the artist rule.
    const TrackKey X = key(QStringLiteral("x"), QStringLiteral("p"));
    struct Case {
        const char* what;
        std::vector<TrackKey> keys;
        std::optional<TrackKey> before;
        int maxRun;
        std::vector<int> order;
    } cases[] = {
        {"one artist keeps the given order", {key("a"), key("a"), key("a")}, std::nullopt, 1, {0, 1, 2}},
        {"a dominant artist alternates", {key("a"), key("a"), key("a"), key("b")}, std::nullopt, 1, {0, 3, 1, 2}},
        {"an album does not follow itself", {X, key("y", "p"), key("z", "q")}, std::nullopt, 1, {0, 2, 1}},
        {"nothing fits: the first is taken", {X, key("y", "p"), key("z", "p")}, std::nullopt, 1, {0, 1, 2}},
        {"the track before counts", {key("a"), key("b"), key("c")}, key("a"), 1, {1, 0, 2}},
        {"runs of two", {key("a"), key("a"), key("a"), key("b"), key("c")}, std::nullopt, 2, {0, 1, 3, 2, 4}},
        {"absent artists never match", {key(std::nullopt), key(std::nullopt), key(std::nullopt)}, std::nullopt, 1,
         {0, 1, 2}},
    };
    // The start order is 0, 1, 2 and so on, and the first position that fits is taken each time.
    // For a a a b with runs of one: 0 is taken, 1 and 2 are passed over for 3, then 1 fits, and 2
    // is left over although it repeats the artist.
    for (const Case& c : cases) {
        std::vector<int> positions(c.keys.size());
        std::iota(positions.begin(), positions.end(), 0);
        EXPECT_EQ(spreadArtists(positions, c.keys, c.before, c.maxRun), c.order) << c.what;
    }
    EXPECT_TRUE(spreadArtists({}, {}).empty());
    // Positions are spread as given, a subset included.
    EXPECT_EQ(spreadArtists({3, 1, 0}, {key("b"), key("a"), key("x"), key("a")}), (std::vector<int>{3, 0, 1}));
}

TEST(SmartQueue, SmartShuffleOrder) {
    // Gives every artist an album of its own, so the album rule never separates tracks that the
    // artist rule would allow.
    auto entry = [](int64_t id, const char* artist) {
        QueueEntry e = queue_entry_of(item(id, artist, "Album " + std::string(artist)), std::nullopt);
        return std::make_shared<const QueueEntry>(e);
    };
    SeededRandom random(3);
    // A single track leaves nothing to shuffle and comes back as it is.
    EXPECT_EQ(smartShuffleOrder({entry(1, "a")}, 0, kNow, random, TasteReader::none()), (std::vector<int>{0}));
    const std::vector<EntryRef> queue{entry(1, "a"), entry(2, "a"), entry(3, "b"), entry(4, "b"), entry(5, "c"),
                                      entry(6, "c")};
    // An index inside the queue puts that track first. Both -1 and 9 lie outside the six entries
    // and stand for no current track, so the first place is then not checked.
    for (int current : {-1, 2, 9}) {
        const std::vector<int> order = smartShuffleOrder(queue, current, kNow, random, TasteReader::none());
        ASSERT_EQ(order.size(), 6u);
        if (current == 2) {
            EXPECT_EQ(order[0], 2);
        }
        // Sorting brings equal indexes together; six indexes without a neighbouring pair means
        // that none was repeated.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_NE(queue[order[i]]->artist, queue[order[i - 1]]->artist) << "current " << current;
    }
}

TEST(SmartQueue, Similarity) {
    TableTaste table;
    TrackKey seed = TrackKey::ofItem(item(1, "A", "P", "/m/a/p/1.flac"));
    TrackKey seed2 = TrackKey::ofItem(item(2, "A", "P", "/m/a/p/2.flac"));
    // Written with other case and spacing than the seeds, so artist, album and folder match just
    // because the keys are normalised.
    const TrackKey candidate = TrackKey::ofItem(item(3, "a ", "p", "/M/A/P/3.flac"));
    table.links[1][3] = 2;
    table.links[2][3] = 2;
    const ProfileTaste taste{Taste(table)};
    // Matching artist, album and folder make 4.8. The link of weight 2 adds 2.5 * 2 / (2 + 2) =
    // 1.25, together 6.05.
    EXPECT_NEAR(similarity({seed}, candidate, taste), 6.05, 1e-9);
    // The links of both seeds are summed to 4 and give 2.5 * 4 / (4 + 2), about 1.67. The 4.8 is
    // counted once, however many seeds match, and the link part stays below 2.5.
    EXPECT_NEAR(similarity({seed, seed2}, candidate, taste), 4.8 + 2.5 * 4 / 6, 1e-9);
    EXPECT_EQ(similarity({}, candidate, taste), 0);
    // Absent fields match nothing; a link alone counts.
    EXPECT_EQ(similarity({key(std::nullopt)}, key(std::nullopt), taste), 0);
    // Has an id but no artist, album or folder, so what is left is the link's 1.25.
    TrackKey linkedOnly;
    linkedOnly.id = 3;
    EXPECT_NEAR(similarity({seed}, linkedOnly, taste), 1.25, 1e-9);
}

TEST(SmartQueue, RadioPicks) {
    std::vector<api::LibraryItem> library;
    // Artists repeat every 8 tracks and albums every 5, so tracks that share an artist mostly
    // differ in album.
    for (int i = 1; i <= 40; ++i) library.push_back(item(i, "artist" + std::to_string(i % 8), "album" + std::to_string(i % 5)));
    library[0].video = true;
    library[1].missing = true;
    // The seed is not in the library itself; it shares an artist with tracks 3, 11, 19, 27 and 35,
    // and its album with none.
    const std::vector<TrackKey> seeds{TrackKey::ofItem(item(100, "artist3", "none"))};
    SeededRandom random(5);
    EXPECT_TRUE(radioPicks(0, {}, library, kNow, random, seeds, TasteReader::none()).empty());
    // With close tracks required, a seed that resembles nothing yields an empty list instead of a
    // filler.
    EXPECT_TRUE(radioPicks(5, {}, library, kNow, random, {key(QStringLiteral("nobody"))}, TasteReader::none(), true).empty());

    // Of 40 tracks, the video, the missing one and the two excluded drop out, which leaves 36 to
    // choose 25 from.
    const std::vector<api::LibraryItem> picks = radioPicks(25, {3, 4}, library, kNow, random, seeds, TasteReader::none());
    ASSERT_EQ(picks.size(), 25u);
    const std::set<int64_t> picked = id_set(picks);
    EXPECT_EQ(picked.size(), 25u);
    for (int64_t left : {1, 2, 3, 4}) EXPECT_EQ(picked.count(left), 0u) << left;
    // Spread with runs of two after the seed's artist.
    for (std::size_t i = 2; i < picks.size(); ++i)
        EXPECT_FALSE(picks[i].artist == picks[i - 1].artist && picks[i].artist == picks[i - 2].artist);

    // Only close tracks: those of the seed's artist (ids 11, 19, 27, 35; 3 is excluded).
    const auto close = radioPicks(10, {3}, library, kNow, random, seeds, TasteReader::none(), true);
    // Ten were asked for but four qualify; the list stays short and is not filled up with distant
    // tracks.
    EXPECT_EQ(id_set(close), (std::set<int64_t>{11, 19, 27, 35}));

    // Two generators with one seed must lead to the same picks in the same order, so whole lists
    // are compared here, not sets.
    SeededRandom a(9), b(9);
    EXPECT_EQ(ids(radioPicks(10, {}, library, kNow, a, seeds, TasteReader::none())),
              ids(radioPicks(10, {}, library, kNow, b, seeds, TasteReader::none())));
}

TEST(SmartQueue, RadioPicksTakeMusicOnlyWhileTheDailyMixKeepsSpokenWord) {
    std::vector<api::LibraryItem> library;
    for (int i = 1; i <= 12; ++i) {
        library.push_back(item(i, "Vera", "Lessons"));
        // Tracks 1 to 3 are music; from 4 on, odd ids are courses and even ids audiobooks. Artist
        // and album are the same throughout, so likeness cannot be what separates them.
        if (i > 3) library.back().focusKind = i % 2 ? api::FocusKind::course : api::FocusKind::audiobook;
    }
    const std::vector<TrackKey> seeds{TrackKey::ofItem(library[0])};
    SeededRandom random(3);
    // Ten are wanted, yet the nine spoken tracks do not qualify and track 1 is excluded, so 2 and
    // 3 remain.
    EXPECT_EQ(id_set(radioPicks(10, {1}, library, kNow, random, seeds, TasteReader::none())),
              (std::set<int64_t>{2, 3}));
    // Being a seed does not exclude a track: with an empty exclusion set, track 1 is picked as
    // well.
    EXPECT_EQ(id_set(radioPicks(10, {}, library, kNow, random, seeds, TasteReader::none(), true)),
              (std::set<int64_t>{1, 2, 3}));
    // The mix draws from the same 12 tracks and returns them all, spoken ones included.
    EXPECT_EQ(dailyMixPicks(library, kNow, 1, random, {1}, TasteReader::none()).size(), 12u);
}

TEST(SmartQueue, DailyMixShape) {
    std::vector<api::LibraryItem> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back(item(i, "artist" + std::to_string(i % 4)));
    SeededRandom random(11);
    const auto all = dailyMixPicks(twelve, kNow, 2, random, {3, 5}, TasteReader::none());
    // A pool smaller than the mix is used up completely. The set shows that all 12 are there, the
    // length below that none is there twice.
    EXPECT_EQ(id_set(all).size(), 12u);
    EXPECT_EQ(all.size(), 12u);

    std::vector<api::LibraryItem> videos = twelve;
    // Videos are no material for the mix, so a library of nothing else gives an empty one.
    for (auto& t : videos) t.video = true;
    EXPECT_TRUE(dailyMixPicks(videos, kNow, 2, random, {}, TasteReader::none()).empty());

    std::vector<api::LibraryItem> big;
    for (int i = 1; i <= 500; ++i) big.push_back(item(i, "artist" + std::to_string(i % 40), "album" + std::to_string(i % 90)));
    // Index 9 holds track 10, which must therefore not turn up in the mix.
    big[9].missing = true;
    const auto mix = dailyMixPicks(big, kNow, 1, random, {1, 2, 3, 4, 5, 6}, TasteReader::none());
    // Thirty is the full length, reached here because the pool is far larger.
    ASSERT_EQ(mix.size(), 30u);
    const std::set<int64_t> mixed = id_set(mix);
    EXPECT_EQ(mixed.size(), 30u);
    EXPECT_EQ(mixed.count(10), 0u);
    // Neighbours must differ in artist, which is stricter than the runs of two that radio picks
    // allow.
    for (std::size_t i = 1; i < mix.size(); ++i) EXPECT_NE(mix[i].artist, mix[i - 1].artist);

    SeededRandom a(77), b(77);
    EXPECT_EQ(ids(dailyMixPicks(big, kNow, 1, a, {1, 2}, TasteReader::none())),
              ids(dailyMixPicks(big, kNow, 1, b, {1, 2}, TasteReader::none())));
}

TEST(SmartQueue, DailyMixTakesLovedTracksNotHeardForOverFortyFourDays) {
    std::vector<api::LibraryItem> pool;
    for (int i = 1; i <= 400; ++i) pool.push_back(item(i, "artist" + std::to_string(i)));
    struct Case {
        // Age is counted in whole days and must exceed 44. At 45 days the track qualifies; 44 days
        // and 23 hours still count as 44 and do not.
        qint64 agoSecs;
        bool always;
    } cases[] = {{45LL * 86400, true}, {44LL * 86400 + 23 * 3600, false}};
    for (const Case& c : cases) {
        TableTaste table;
        // Track 200 is the one entry in the taste table, so when it is old enough it has a place
        // among the loved tracks and appears for every seed.
        table.tracks[200] = {2.0, kNow.addSecs(-c.agoSecs), {}};
        const Taste taste = table;
        int present = 0;
        for (uint64_t seed = 0; seed < 20; ++seed) {
            SeededRandom random(seed);
            const auto mix = ids(dailyMixPicks(pool, kNow, 0, random, {}, taste));
            // Adds 1 for a mix that holds the track. In the second case it may still come in
            // through the general draw, so the total is expected to be below 20, not 0.
            present += std::count(mix.begin(), mix.end(), 200);
        }
        if (c.always)
            EXPECT_EQ(present, 20) << c.agoSecs;
        else
            EXPECT_LT(present, 20) << c.agoSecs;
    }
}

}  // namespace
}  // namespace kestova::playback

namespace kestova::playback {
namespace {

// The daily mix written step by step from the public pieces, as plainly as it reads: the library
// function (one pass, shared weights, partial orders) must pick and order exactly the same.
std::vector<int64_t> plain_daily_mix(const std::vector<api::LibraryItem>& items, const QDateTime& now, int part,
                                     RandomBits& random, const std::vector<int64_t>& recent, const TasteReader& taste) {
    std::vector<api::LibraryItem> pool;
    for (const auto& t : items)
        if (!t.video && !t.missing) pool.push_back(t);
    // Three factors: the taste weight with a gap of 12 hours, a bonus for play count and one for
    // the part of the day. Seven plays give 0.5 * ln 8 + 1, about 2.04; a share of 1 gives 2.5.
    // With no plays and no share both are 1.
    const auto loved = [&](const api::LibraryItem& t) {
        return tasteWeight(taste, t.id, now, t.favorite, std::chrono::hours(12)) *
               (0.5 * std::log(t.playCount + 1.0) + 1) * (1.5 * taste.partShare(t.id, part) + 1);
    };
    // Shared by all the steps, so a track taken in one of them is passed over in the next.
    std::set<int64_t> taken;
    std::vector<api::LibraryItem> picks;
    const auto takeWeighted = [&](const std::vector<api::LibraryItem>& list, int k) {
        std::vector<double> w;
        for (const auto& t : list) w.push_back(loved(t));
        // The whole list is ordered first, one draw per track, even if k is already 0. The
        // comparison of the generators depends on this, so the draw must not be skipped or cut
        // short.
        for (int p : weightedOrder(w, random)) {
            if (k < 1) break;
            // Just newly taken tracks use up k; a track from an earlier step costs nothing and the
            // loop goes on to the next.
            if (taken.insert(list[p].id).second) {
                picks.push_back(list[p]);
                --k;
            }
        }
    };
    std::vector<api::LibraryItem> lovedTracks;
    for (const auto& t : pool) {
        // Any one of the three is enough: a score above 0.5, a favourite mark, or at least three
        // plays.
        const bool liked = taste.score(t.id, now) > 0.5 || t.favorite || t.playCount > 2;
        const bool recentOne = std::find(recent.begin(), recent.end(), t.id) != recent.end();
        const auto last = taste.lastPlayed(t.id);
        // A track without a profile entry or play time counts as old. Otherwise the integer
        // division drops the part day: 44 days and 23 hours give 44, which is not above 44.
        const bool old = !taste.has(t.id) || !last || last->msecsTo(now) / 86400000 > 44;
        if (liked && !recentOne && old) lovedTracks.push_back(t);
    }
    takeWeighted(lovedTracks, 6);
    // Takes the first five recent ids; the minimum keeps the range inside a shorter or empty list.
    const std::vector<int64_t> latest(recent.begin(), recent.begin() + std::min<std::size_t>(5, recent.size()));
    std::vector<TrackKey> seeds;
    // Seeds follow the order of the recent ids. An id that is not in the pool, because it is
    // unknown, a video or missing, gives no seed.
    for (int64_t id : latest)
        for (const auto& t : pool)
            if (t.id == id) {
                seeds.push_back(TrackKey::ofItem(t));
                break;
            }
    // Without seeds the radio step is left out entirely and uses no draws.
    if (!seeds.empty()) {
        std::set<int64_t> excluded(taken.begin(), taken.end());
        // The seeds' own ids are excluded too, so this step brings tracks like the latest ones,
        // not those tracks again.
        excluded.insert(latest.begin(), latest.end());
        for (const auto& t : radioPicks(10, excluded, pool, now, random, seeds, taste))
            if (taken.insert(t.id).second) picks.push_back(t);
    }
    // Fills up to 30. After at most 6 loved and 10 similar tracks, at least 14 places are open
    // here. The whole pool is weighted again, and the tracks already taken are skipped.
    takeWeighted(pool, 30 - static_cast<int>(picks.size()));
    std::vector<TrackKey> keys;
    // Keys and picks share their indexes, which the spreading below relies on as it works with
    // positions.
    for (const auto& t : picks) keys.push_back(TrackKey::ofItem(t));
    std::vector<int64_t> out;
    // Equal weights make a plain shuffle with one draw per pick; the spreading then works on that
    // order. Spreading before shuffling would undo the separation.
    for (int p : spreadArtists(weightedOrder(std::vector<double>(picks.size(), 1.0), random), keys))
        out.push_back(picks[p].id);
    return out;
}

TEST(SmartQueue, DailyMixFollowsTheStepsExactly) {
    std::vector<api::LibraryItem> library;
    for (int i = 1; i <= 600; ++i) {
        // Every seventh artist has an accent, a capital and outer spaces, so both versions must
        // normalise names in the same way.
        api::LibraryItem t = item(i, i % 7 == 0 ? " Caf\u00c9 Noir " : "artist" + std::to_string(i % 25),
                                  "album" + std::to_string(i % 60));
        // The periods 17, 5, 41 and 43 have no common factor, so the marks fall on different
        // mixtures of tracks instead of always on the same ones.
        t.favorite = i % 17 == 0;
        t.playCount = i % 5 == 0 ? i % 9 : 0;
        t.video = i % 41 == 0;
        t.missing = i % 43 == 0;
        library.push_back(t);
    }
    TableTaste table;
    // Every third track gets a taste, with scores from -4 to 8 and ages on both sides of the
    // 44-day limit. Track 49, for example, scores 6 and was last played 49 days and 1 hour ago, so
    // it is a loved track.
    for (int i = 1; i <= 600; i += 3)
        table.tracks[i] = {double(i % 13) - 4, kNow.addSecs(-int64_t(i % 9 == 1 ? 0 : i % 90) * 86400 - (i % 24) * 3600),
                           {i % 3, i % 2, i % 4, 1}};
    // Links lead from tracks 1 to 30 to others, such as 1 to 8 and 2 to 15, with weights from 1 to
    // 3.
    for (int i = 1; i <= 30; ++i) table.links[i][i * 7 % 600 + 1] = 1 + i % 3;
    const ProfileTaste taste{Taste(table)};
    // The first five ids are looked up as seeds; 9999 is in no library, so four are found. The
    // last two, 12 and 21, are merely kept out of the loved tracks.
    const std::vector<int64_t> recent{4, 7, 1, 300, 9999, 12, 21};
    for (int part = 0; part < 4; ++part)
        for (uint64_t seed : {1u, 2u, 3u}) {
            // Both versions start from equal generators, so a difference in the result comes from
            // the steps and not from chance.
            SeededRandom a(seed), b(seed);
            EXPECT_EQ(ids(dailyMixPicks(library, kNow, part, a, recent, taste)),
                      plain_daily_mix(library, kNow, part, b, recent, taste))
                << "part " << part << " seed " << seed;
            // Equal lists alone would not reveal an extra draw made after the last pick; the next
            // value of both generators does.
            EXPECT_EQ(a.next(), b.next()) << "the same number of draws";
        }
}

}  // namespace
}  // namespace kestova::playback
