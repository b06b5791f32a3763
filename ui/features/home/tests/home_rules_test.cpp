/*
 * Checks the rules behind the home's daily mix, its most played list, its resume figures and its
 * rows of groups, by calling free functions on small inputs built in memory. The helpers at the
 * top make library items with consecutive ids and cut results down to their ids, so that a
 * comparison covers content and order at once. Rules with many edge cases run from tables, and the
 * last test compares its function with a plain stable sort. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <set>

#include "kestova/home/home_data.hpp"
#include "kestova/home/phone_home.hpp"

using namespace kestova;
using namespace kestova::home;

namespace {

// The duration is optional so that a test can pass std::nullopt for a track of unknown length; the
// title follows from the id.
api::LibraryItem track(int64_t id, std::optional<double> duration = 180.0) {
    api::LibraryItem t;
    t.id = id;
    t.title = "t" + std::to_string(id);
    t.duration = duration;
    return t;
}

// Ids run from `from` to `from + count - 1`: tracks(5, 12) gives 5 to 16. They ascend, which the
// shuffle test relies on.
std::vector<api::LibraryItem> tracks(int from, int count) {
    std::vector<api::LibraryItem> out;
    for (int i = 0; i < count; ++i) out.push_back(track(from + i));
    return out;
}

std::vector<int64_t> ids_of(const std::vector<api::LibraryItem>& items) {
    std::vector<int64_t> ids;
    for (const auto& t : items) ids.push_back(t.id);
    return ids;
}

}  // namespace

TEST(DaySeed, DateAndDayPartGiveTheSeeds) {
    const QDateTime evening(QDate(2027, 3, 1), QTime(19, 30), Qt::LocalTime);
    EXPECT_EQ(daySeed(evening), 20270301);
    // The figure fits four times the day seed plus the day part: 4 × 20270301 + 3 = 81081207.
    // Changing the formula changes the mix drawn for a given day.
    EXPECT_EQ(dailyMixSeed(evening, 3), 81081207);
    EXPECT_EQ(daySeed(QDateTime(QDate(2026, 12, 17), QTime(0, 0), Qt::LocalTime)), 20261217);
    // The local date counts, not the UTC one.
    const QDateTime lateUtc(QDate(2026, 12, 17), QTime(23, 30), QTimeZone::utc());
    // In a zone one hour ahead of UTC this moment is 00:30 on 18 December, so both sides give
    // 20261218. Where local time is UTC the two dates agree anyway.
    EXPECT_EQ(daySeed(lateUtc), daySeed(lateUtc.toLocalTime()));
}

TEST(SeededShuffle, SameSeedSameOrderAndAPermutation) {
    const auto items = tracks(1, 40);
    const auto a = seededShuffle(items, 20270301);
    const auto b = seededShuffle(items, 20270301);
    const auto c = seededShuffle(items, 20270302);
    EXPECT_EQ(ids_of(a), ids_of(b));
    EXPECT_NE(ids_of(a), ids_of(c));
    EXPECT_NE(ids_of(a), ids_of(items));
    // The input ids ascend from 1 to 40, so sorting the shuffled ids must give them back; a lost
    // or doubled track would show here.
    auto sorted = ids_of(a);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ids_of(items));
    EXPECT_EQ(items.front().id, 1);  // the input stays as it was
    EXPECT_TRUE(seededShuffle(std::vector<api::LibraryItem>{}, 1).empty());
    // The index must lie in [0, n). With n = 1 only 0 is left, and an index equal to n would read
    // past the end of a list.
    for (int n : {1, 2, 7, 1000}) {
        const int i = seeded_index(n, 20261217);
        EXPECT_GE(i, 0);
        EXPECT_LT(i, n);
    }
}

TEST(MostPlayedIds, CountsAudioPlaysOnlyAndCapsAtFifty) {
    std::vector<Play> history;
    // With ten plays, id 99 would lead the list if videos counted. The audio ids rank by plays: 2
    // with five, 1 with three, 3 with one.
    for (int i = 0; i < 10; ++i) history.push_back({99, true});  // a video watched ten times
    for (int i = 0; i < 3; ++i) history.push_back({1, false});
    for (int i = 0; i < 5; ++i) history.push_back({2, false});
    history.push_back({3, false});
    const auto ids = mostPlayedIds(history);
    EXPECT_EQ(ids, (std::vector<int64_t>{2, 1, 3}));

    std::vector<Play> many;
    // Eighty different ids with one play apiece, so it is the cap that brings the result to 50,
    // not a lack of candidates.
    for (int id = 1; id <= 80; ++id) many.push_back({id, false});
    EXPECT_EQ(mostPlayedIds(many).size(), 50u);
}

TEST(ResumeItemFigures, RemainingAndProgress) {
    // An empty remainingMs means that the time left is unknown, which differs from 0, where
    // nothing is left.
    struct Case {
        std::optional<double> duration;
        int position;
        std::optional<int64_t> remainingMs;
        double progress;
    } cases[] = {
        {std::nullopt, 30, std::nullopt, 0.0},  // no duration
        {0.0, 30, 0, 0.0},                      // a duration that is not above 0
        {200.0, 50, 150000, 0.25},
        {100.0, 150, 0, 1.0},                   // a position beyond the duration
        {100.0004, 50, 50000, 50.0 / 100.0},    // rounded to whole milliseconds
    };
    for (const auto& c : cases) {
        ResumeItem r{track(1, c.duration), seconds(c.position), std::nullopt, std::nullopt};
        const auto left = r.remaining();
        // This has to stop the test on a mismatch: the dereference of c.remainingMs below needs a
        // value on both sides.
        ASSERT_EQ(left.has_value(), c.remainingMs.has_value());
        if (left) {
            EXPECT_EQ(left->count(), *c.remainingMs);
        }
        // The last case shows that progress uses the rounded duration too: 50 / 100.0004 is about
        // 0.499998, too far from the expected 0.5 for this comparison.
        EXPECT_DOUBLE_EQ(r.progress(), c.progress);
    }
}

TEST(MixKinds, NamesAndFallback) {
    // Moment is also the fallback, so it is the round trips of discover and mostPlayed that prove
    // the names are recognised.
    for (MixKind k : {MixKind::moment, MixKind::discover, MixKind::mostPlayed})
        EXPECT_EQ(mix_kind_of(mix_kind_name(k)), k);
    EXPECT_EQ(mix_kind_of(QString()), MixKind::moment);
    EXPECT_EQ(mix_kind_of(QStringLiteral("radio")), MixKind::moment);
    EXPECT_EQ(mix_kind_of(QStringLiteral("MostPlayed")), MixKind::moment);
}

TEST(DailyMixReuse, StoredMixRules) {
    const QString day = QStringLiteral("2027-03-01");
    // Enough stored ids must still be found among the playable tracks. The cases fit a threshold
    // of ten or the library's size, whichever is smaller: six for this list, ten for the list of
    // 25.
    const auto six = tracks(1, 6);
    const auto many = tracks(1, 25);
    // The parts are pasted in as raw JSON, so a case can give a field the wrong type, such as "3"
    // in quotes for the part. Text values must therefore bring their own escaped quotes.
    auto stored_ids = [&](const QString& ids, const QString& part = QStringLiteral("3"),
                          const QString& storedDay = QStringLiteral("\"2027-03-01\"")) {
        return QStringLiteral("{\"day\":%1,\"part\":%2,\"ids\":%3}").arg(storedDay, part, ids);
    };
    // An empty `expected` means that the stored mix is refused. `playable` points at one of the
    // two lists above, which must outlive the table.
    struct Case {
        const char* what;
        std::optional<QString> stored;
        const std::vector<api::LibraryItem>* playable;
        std::optional<std::vector<int64_t>> expected;
    } cases[] = {
        {"no stored value", std::nullopt, &many, std::nullopt},
        {"not JSON", QStringLiteral("{oops"), &many, std::nullopt},
        {"not an object", QStringLiteral("[1,2,3]"), &many, std::nullopt},
        {"six of six resolve", stored_ids("[1,2,3,4,5,6]"), &six, std::vector<int64_t>{1, 2, 3, 4, 5, 6}},
        {"five of six resolve", stored_ids("[1,2,3,4,5,60]"), &six, std::nullopt},
        {"nine of 25 resolve", stored_ids("[1,2,3,4,5,6,7,8,9,90,91]"), &many, std::nullopt},
        {"ten of 25 resolve, order kept, strays skipped",
         stored_ids("[10,9,\"8\",7.5,null,8,7,6,5,4,3,2,1,400]"), &many,
         std::vector<int64_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"another day part", stored_ids("[1,2,3,4,5,6]", "2"), &six, std::nullopt},
        {"the part as text", stored_ids("[1,2,3,4,5,6]", "\"3\""), &six, std::nullopt},
        {"another day", stored_ids("[1,2,3,4,5,6]", "3", "\"2027-02-28\""), &six, std::nullopt},
        {"ids not an array", stored_ids("{\"a\":1}"), &six, std::nullopt},
        {"an empty mix is never reused", stored_ids("[]"), &six, std::nullopt},
    };
    // The day and part asked for stay fixed, so a refusal comes from the stored text or the
    // playable list. In the case with strays, \"8\", 7.5, null and the unknown 400 drop out and
    // the ten others keep their stored order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = reusable_daily_mix(c.stored, day, 3, *c.playable);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(ids_of(*got), *c.expected);
        }
    }
    // Exactly ten resolving in a large library is enough.
    EXPECT_TRUE(reusable_daily_mix(stored_ids("[1,2,3,4,5,6,7,8,9,10]"), day, 3, many).has_value());
}

TEST(DailyMixReuse, WrittenTextReadsBack) {
    const auto picks = tracks(5, 12);
    const QString text = daily_mix_text(QStringLiteral("2026-12-17"), 2, picks);
    // The order of the keys is part of the check. A QJsonObject sorts its keys, so writing through
    // one would put "ids" before "part" and fail here.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"day\":\"2026-12-17\",\"part\":2,\"ids\":[5,6,")));
    const auto back = reusable_daily_mix(text, QStringLiteral("2026-12-17"), 2, picks);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(ids_of(*back), ids_of(picks));
    // An empty mix still gives complete JSON, though reading it back never yields a mix to reuse.
    EXPECT_EQ(daily_mix_text(QStringLiteral("2026-12-17"), 0, {}),
              QStringLiteral("{\"day\":\"2026-12-17\",\"part\":0,\"ids\":[]}"));
}

// The home's rows of albums and artists: the same groups, in the same order, as a stable sort of
// every group cut to the row, ties kept in library order; the list holds the row only.
TEST(PhoneHomeRules, FirstGroupsAreAStableSortsFirstAndHoldOnlyThose) {
    std::vector<api::LibraryGroup> groups;
    for (int i = 0; i < 1000; ++i) {
        api::LibraryGroup g;
        g.name = "g" + std::to_string(i);
        g.lastAdded = (i * 7919) % 13;  // many ties
        // Only five values over 1000 groups, so 200 groups tie on each and the library order
        // decides among them.
        g.plays = static_cast<uint64_t>((i * 31) % 5);
        groups.push_back(g);
    }
    const auto newest = [](const api::LibraryGroup& a, const api::LibraryGroup& b) { return a.lastAdded > b.lastAdded; };
    const auto played = [](const api::LibraryGroup& a, const api::LibraryGroup& b) { return a.plays > b.plays; };
    // The two lambdas have different types; std::function lets one array hold both.
    const std::function<bool(const api::LibraryGroup&, const api::LibraryGroup&)> orders[] = {newest, played};
    for (const auto& before : orders) {
        // The counts cover an empty row, ordinary rows, one short of the whole list, the whole
        // list and more than it holds.
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{999}, std::size_t{1000},
                                  std::size_t{5000}}) {
            std::vector<api::LibraryGroup> expected = groups;
            std::stable_sort(expected.begin(), expected.end(), before);
            // Without the clamp, a count of 5000 would pad the expected list with 4000 default
            // groups.
            expected.resize(std::min(count, expected.size()));
            const std::vector<api::LibraryGroup> got = first_groups(groups, count, before);
            EXPECT_EQ(got, expected) << count;
            // Copying the 1000 groups and cutting the copy to 8 with resize would pass the
            // comparison above but keep room for 1000; this check rules that out.
            EXPECT_EQ(got.capacity(), got.size()) << count;
        }
    }
    EXPECT_TRUE(first_groups({}, 8, newest).empty());
}
