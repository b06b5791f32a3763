// The playback memory's plain values: resume texts, the play history, the listening journal and
// monthly record, and the taste profile (weights, fading, bounds, stored form). The process runs
// in Europe/Paris (memory_main.cpp).
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestova/playback/playback_memory.hpp"

using namespace kestova::playback;
using namespace std::chrono_literals;

// Plain values are built by hand or parsed from literal JSON, put through operations that return a
// changed copy, and compared exactly, with no database or player involved. Times come from fixed
// local or UTC moments handed in as arguments, so results depend on the process's time zone but
// not on the date of the run. Encoded texts are compared character by character, which pins the
// stored form: key order, number format and dropped entries all count. For each record the tests
// go from single additions to its limits and then to malformed or oversized text, and the last
// test repeats the time rules across a clock change.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Wall-clock time in the process's zone. The default of noon keeps a test that gives just a date
// well away from midnight and from the hour of a clock change.
QDateTime local(int y, int mo, int d, int h = 12, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }
// Names an exact instant and hands it over as local time, so a test near a clock change does not
// depend on how an ambiguous or skipped local hour is resolved.
QDateTime utc(int y, int mo, int d, int h, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toLocalTime();
}
// A fixed span of 24 hours in milliseconds, not a calendar day. It is 64 bits wide because
// multiples overflow 32 bits: 90 days are 7,776,000,000 ms.
constexpr int64_t kDay = 24LL * 3600 * 1000;

// Kind and position keep their defaults, "audio" and 0, which the codec and stop tests below rely
// on.
PlayEntry play(int64_t id, const QDateTime& at) {
    PlayEntry e;
    e.id = id;
    e.title = QStringLiteral("Track %1").arg(id);
    e.at = at;
    e.duration = 200;
    return e;
}

// Reduces a history to its ids in list order, so one comparison checks order, repeats and length
// together.
std::vector<int64_t> ids(const std::vector<PlayEntry>& list) {
    std::vector<int64_t> out;
    for (const PlayEntry& e : list) out.push_back(e.id);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resume positions and history

TEST(PlaybackMemoryRecords, ResumeValue) {
    // A position is worth storing when at least 5 s have been played and at least 5 s remain;
    // nullopt means nothing is to be resumed. The rows step across each bound by one second: 4 s
    // against 5 s played, 4 s against 5 s left.
    struct Case {
        microseconds position, duration;
        std::optional<QString> stored;
    } cases[] = {
        {4s, 180s, std::nullopt},          // too close to the start
        {176s, 180s, std::nullopt},        // 4 s before the end
        {5s, 15s, QStringLiteral("5")},    // 5 s in, 10 s left
        {5s, 10s, QStringLiteral("5")},    // exactly 5 s from both ends
        {90'900'000us, 180s, QStringLiteral("90")},  // whole seconds, towards zero
        {30s, 0s, std::nullopt},           // unknown length: nothing left to resume
    };
    for (const Case& c : cases)
        EXPECT_EQ(resumeValue(c.position, c.duration), c.stored) << c.position.count() << " of " << c.duration.count();
    // The key is part of the stored form: with another prefix, positions already saved would no
    // longer be found.
    EXPECT_EQ(positionKey(42), QStringLiteral("kv:position:42"));
}

TEST(PlaybackMemoryRecords, NotePlayedKeepsOnePlayWithinSixHours) {
    const QDateTime t0 = local(2025, 3, 7, 8);
    const std::vector<PlayEntry> once = {play(1, t0)};
    // One second short of six hours the list comes back equal, so the existing play keeps its
    // first start time. At exactly six hours the repeat counts as a new play.
    EXPECT_EQ(notePlayed(once, play(1, t0.addSecs(6 * 3600 - 1))), once);
    EXPECT_EQ(ids(notePlayed(once, play(1, t0.addSecs(6 * 3600)))), (std::vector<int64_t>{1, 1}));
    // Item 1 was last played two minutes earlier, well within six hours, but item 2 has played
    // since, so the repeat gets an entry of its own at the front.
    const std::vector<PlayEntry> between = {play(2, t0.addSecs(60)), play(1, t0)};
    EXPECT_EQ(ids(notePlayed(between, play(1, t0.addSecs(120)))), (std::vector<int64_t>{1, 2, 1}));

    std::vector<PlayEntry> full;
    // Newest first, with ids 1000 down to 801. The play added next would be the 201st, so 801 goes
    // and the list ends with full[198], id 802.
    for (int i = 0; i < kHistoryLimit; ++i) full.push_back(play(1000 - i, t0.addSecs(-i)));
    const std::vector<PlayEntry> next = notePlayed(full, play(7, t0.addSecs(10)));
    ASSERT_EQ(next.size(), 200u);
    EXPECT_EQ(next.front().id, 7);
    EXPECT_EQ(next.back().id, full[198].id);  // the oldest play went
}

TEST(PlaybackMemoryRecords, NoteStoppedSetsTheNewestPlayOfTheItem) {
    const QDateTime t0 = local(2025, 3, 7);
    // Item 1 is listed twice so that the stop can be seen to reach its newest play and leave the
    // older one at 0.
    const std::vector<PlayEntry> list = {play(1, t0), play(2, t0.addSecs(-60)), play(1, t0.addSecs(-120))};
    std::vector<PlayEntry> out = noteStopped(list, 1, 42);
    EXPECT_EQ(out[0].position, 42);
    EXPECT_EQ(out[2].position, 0);
    // A negative position leaves 0 in the entry, and an item without any play in the list leaves
    // the history equal to what it was.
    EXPECT_EQ(noteStopped(list, 2, -3)[1].position, 0);
    EXPECT_EQ(noteStopped(list, 9, 10), list);
}

TEST(PlaybackMemoryRecords, HistoryCodec) {
    PlayEntry e = play(7, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    // The accents must come out as they are and the quotes escaped, which the expected text below
    // spells out.
    e.title = QStringLiteral("Été \"live\"");
    e.duration = 215;
    const QString text = encodeHistory({e, e.withPosition(12)});
    // Cuts the text after the first closing brace and the comma behind it, which gives exactly the
    // first entry because its title holds no brace. The start time is written as a whole number
    // and the duration with a decimal, even for 215.
    EXPECT_EQ(text.left(text.indexOf(QLatin1Char('}')) + 2), QStringLiteral("[{\"id\":7,\"title\":\"Été \\\"live\\\"\",\"kind\":\"audio\",\"at\":1700000000000,"
                                             "\"position\":0,\"duration\":215.0},"));
    EXPECT_EQ(parseHistory(text), (std::vector<PlayEntry>{e, e.withPosition(12)}));
    EXPECT_EQ(PlayEntry::fromJson(e.toJson()), e);

    // Text that is not a JSON array reads as an empty history, while inside an array a bad entry
    // goes alone. An entry needs a whole-number id, a text title and a numeric time, so id 1.5,
    // title 7 and time "5" each lose theirs. A time of 1e300 does not fit a 64-bit count of
    // milliseconds.
    struct Case {
        const char* text;
        std::vector<int64_t> ids;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {"{\"id\":1}", {}},
        {"[1, \"x\", {\"id\":1}, {\"id\":2,\"title\":\"t\",\"at\":5}]", {2}},
        {"[{\"id\":1.5,\"title\":\"t\",\"at\":5}, {\"id\":3,\"title\":7,\"at\":5}, {\"id\":4,\"title\":\"t\",\"at\":\"5\"}]", {}},
        {"[{\"id\":5,\"title\":\"t\",\"at\":1e300}, {\"id\":6,\"title\":\"t\",\"at\":1.7e12}]", {6}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(parseHistory(QString::fromUtf8(c.text))), c.ids) << c.text;
    EXPECT_TRUE(parseHistory(std::nullopt).empty());

    // Faults in the less important fields do not cost the play: fractions are cut off (1000.9 to
    // 1000, 12.9 to 12), an unknown kind becomes audio and a duration that is text becomes 0. A
    // start time of 0 is valid.
    const std::vector<PlayEntry> read = parseHistory(QStringLiteral(
        "[{\"id\":9,\"title\":\"v\",\"kind\":\"video\",\"at\":1000.9,\"position\":12.9},"
        "{\"id\":10,\"title\":\"w\",\"kind\":\"film\",\"at\":0,\"duration\":\"long\"}]"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].kind, QStringLiteral("video"));
    EXPECT_EQ(read[0].at.toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(read[0].position, 12);
    EXPECT_EQ(read[1].kind, QStringLiteral("audio"));
    EXPECT_EQ(read[1].duration, 0.0);
}

// Long tag texts: each title is clipped and the oldest plays go until the text fits its bound.
TEST(PlaybackMemoryRecords, HistoryStaysWithinItsBytes) {
    std::vector<PlayEntry> list;
    for (int64_t id = 1; id <= kHistoryLimit; ++id) {
        // Times fall as ids rise, so the list is newest first and id 1 must survive the longest.
        PlayEntry e = play(id, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 - id * 1000));
        // The id stands at the end, beyond the clipping length, so all titles read back the same
        // and the ids have to tell the plays apart.
        e.title = QString(100'000, QChar(0x20AC)) + QString::number(id);  // three bytes a character
        list.push_back(e);
    }
    const QString text = encodeHistory(list);
    // The bound counts UTF-8 bytes, whereas a QString's size counts UTF-16 units: a euro sign is
    // one unit but three bytes.
    EXPECT_LE(std::size_t(text.toUtf8().size()), kRecordBytes);
    const std::vector<PlayEntry> read = parseHistory(text);
    // The lower limit shows that clipping saves most plays. The upper one shows that clipping
    // alone was not enough, so the dropping of old plays really is exercised.
    ASSERT_GT(read.size(), 100u);
    ASSERT_LT(read.size(), list.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, list[i].id);  // the newest kept, in order
        EXPECT_EQ(read[i].title, QString(kRecordTextChars, QChar(0x20AC)));
    }
    // A surrogate pair is never cut in two.
    const QString pairs = QString(kRecordTextChars - 1, u'a') + QString::fromUcs4(U"\U0001F3B5");
    // The pair starts at the last unit allowed and needs two. A plain cut at the limit would leave
    // half a character, so the result is one unit shorter than the limit.
    EXPECT_EQ(clipped_record_text(pairs), QString(kRecordTextChars - 1, u'a'));
}

// ---------------------------------------------------------------------------------------------
// Listening journal

TEST(ListenJournalTest, AddsSecondsAndTrimmedArtists) {
    const QDateTime now = local(2025, 3, 7, 20);
    ListenJournal j = ListenJournal().add(now, 30, QStringLiteral(" Ana ")).add(now, 10, QStringLiteral("Ana"));
    j = j.add(now, 5, QStringLiteral("   ")).add(now, 5, std::nullopt);
    // The day counts all four additions, 30 + 10 + 5 + 5 = 50, but Ana gets 40: a blank or absent
    // artist adds to the day's total alone.
    EXPECT_EQ(j.encode(), QStringLiteral("{\"2025-03-07\":{\"s\":50,\"a\":{\"Ana\":40}}}"));
    // Zero or negative seconds change nothing, not even by adding Bo with an empty count.
    EXPECT_EQ(j.add(now, 0, QStringLiteral("Bo")), j);
    EXPECT_EQ(j.add(now, -4, QStringLiteral("Bo")), j);
    EXPECT_EQ(ListenJournal().add(now, 3, std::nullopt).encode(), QStringLiteral("{\"2025-03-07\":{\"s\":3,\"a\":{}}}"));
}

TEST(ListenJournalTest, OldDaysDropOutAtTheNextAddition) {
    // 35 days before noon on 10 March is noon on 3 February. The cut-off's own day goes too, so 4
    // February to 10 March remain, which is 35 days counting today.
    const ListenJournal stored = ListenJournal::parse(QStringLiteral(
        "{\"2025-01-28\":{\"s\":5,\"a\":{}},\"2025-02-03\":{\"s\":6,\"a\":{}},\"2025-02-04\":{\"s\":7,\"a\":{}}}"));
    const QDateTime now = local(2025, 3, 10, 12);
    EXPECT_EQ(stored.add(now, 0, std::nullopt), stored);  // nothing added, nothing dropped
    const ListenJournal next = stored.add(now, 1, std::nullopt);
    std::vector<QString> keys;
    for (const auto& [k, d] : next.days()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("2025-02-04"), QStringLiteral("2025-03-10")}));
}

TEST(ListenJournalTest, TheWeakestArtistLeavesTheFullDay) {
    const QDateTime now = local(2025, 3, 7);
    ListenJournal j;
    // Fills the day with forty artists, a0 with 2 s up to a39 with 41 s. A newcomer with 1 s is
    // itself the weakest and goes; with 5 s it outranks a0, which goes instead.
    for (int i = 0; i < 40; ++i) j = j.add(now, i + 2, QStringLiteral("a%1").arg(i));
    const ListenJournal newcomerGoes = j.add(now, 1, QStringLiteral("new"));
    EXPECT_EQ(newcomerGoes.day(ListenJournal::dayKey(now))->artists.size(), 40u);
    EXPECT_FALSE(newcomerGoes.day(ListenJournal::dayKey(now))->artists.contains(QStringLiteral("new")));
    const ListenJournal newcomerStays = j.add(now, 5, QStringLiteral("new"));
    const ListenDay* day = newcomerStays.day(ListenJournal::dayKey(now));
    EXPECT_EQ(day->artists.size(), 40u);
    EXPECT_TRUE(day->artists.contains(QStringLiteral("new")));
    EXPECT_FALSE(day->artists.contains(QStringLiteral("a0")));
}

TEST(ListenJournalTest, LastDaysAndTopArtist) {
    // The seven days end on 2 March and so begin on 24 February. The 23rd lies just outside, and
    // its 99 s would make Old the top artist if the window were one day longer.
    const ListenJournal j = ListenJournal::parse(QStringLiteral(
        "{\"2025-02-23\":{\"s\":99,\"a\":{\"Old\":99}},\"2025-02-24\":{\"s\":5,\"a\":{\"Bo\":5}},"
        "\"2025-02-28\":{\"s\":8,\"a\":{\"Ana\":5,\"Cy\":3}},\"2025-03-02\":{\"s\":4,\"a\":{}}}"));
    const std::vector<DaySeconds> days = j.lastDays(local(2025, 3, 2, 9));
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front().date, QDateTime(QDate(2025, 2, 24), QTime(0, 0)));
    EXPECT_EQ(days.back().date, QDateTime(QDate(2025, 3, 2), QTime(0, 0)));
    std::vector<int64_t> seconds;
    for (const DaySeconds& d : days) seconds.push_back(d.seconds);
    // Days without a record appear as 0, so a caller gets one value for each date, oldest first.
    EXPECT_EQ(seconds, (std::vector<int64_t>{5, 0, 0, 0, 8, 0, 4}));
    EXPECT_EQ(j.topArtist(local(2025, 3, 2)), (ArtistTotal{QStringLiteral("Bo"), 5}));  // tie: met first
    // Listening without a known artist counts as seconds but gives no top artist.
    EXPECT_EQ(ListenJournal().add(local(2025, 3, 2), 9, std::nullopt).topArtist(local(2025, 3, 2)), std::nullopt);
}

TEST(ListenJournalTest, ParseDropsMalformedDays) {
    // A day needs a positive whole number of seconds, else it goes completely; a bad artist count
    // removes that artist alone. The form of the key is not checked ("d6" stays), nor is the total
    // compared with the artists: 9 s remain beside D's 4.
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"not json", "{}"},
        {"[1,2]", "{}"},
        {"{\"d1\":{\"s\":0},\"d2\":{\"s\":-1},\"d3\":{\"s\":2.5},\"d4\":{\"a\":{}},\"d5\":3,\"d6\":{\"s\":2}}",
         "{\"d6\":{\"s\":2,\"a\":{}}}"},
        {"{\"d\":{\"s\":9,\"a\":{\"A\":0,\"B\":1.5,\"C\":\"2\",\"D\":4}}}", "{\"d\":{\"s\":9,\"a\":{\"D\":4}}}"},
        {"{\"d\":{\"s\":9,\"a\":[1]}}", "{\"d\":{\"s\":9,\"a\":{}}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListenJournal::parse(QString::fromUtf8(c.text)).encode(), QString::fromUtf8(c.encoded)) << c.text;
}

// Stored text from elsewhere: the reader keeps 35 days of 40 artists; a day ahead of the clock
// goes at the next addition; long names are clipped and the text stays within its bound.
TEST(ListenJournalTest, ReadAndWrittenRecordsStayBounded) {
    QString text = QStringLiteral("{\"9999-12-31\":{\"s\":5,\"a\":{}}");
    // Sixty days, 1 January to 1 March, each with sixty artists of 1 to 60 s. With the far-off day
    // holding one of the 35 places, the 34 latest others stay, starting on 27 January.
    for (int d = 0; d < 60; ++d) {
        text += QStringLiteral(",\"%1\":{\"s\":9,\"a\":{").arg(ListenJournal::dayKey(local(2025, 1, 1).addDays(d)));
        for (int a = 0; a < 60; ++a) text += QStringLiteral("%1\"%2\":%3").arg(a ? "," : "").arg(a).arg(a + 1);
        text += QStringLiteral("}}");
    }
    text += u'}';
    const ListenJournal read = ListenJournal::parse(text);
    EXPECT_EQ(read.days().size(), std::size_t(ListenJournal::kDays));
    EXPECT_NE(read.day(QStringLiteral("9999-12-31")), nullptr);       // the greatest keys are kept
    EXPECT_EQ(read.day(QStringLiteral("2025-01-26")), nullptr);       // the oldest went
    for (const auto& [key, day] : read.days()) {
        if (key == QLatin1String("9999-12-31")) continue;
        EXPECT_EQ(day.artists.size(), ListenJournal::kArtistsPerDay) << key.toStdString();
        EXPECT_FALSE(day.artists.contains(QStringLiteral("0")));     // the least heard went
    }

    const QDateTime now = local(2025, 3, 1);
    // Reading has no clock and ranks the keys as text, so the year 9999 wins a place there. An
    // addition is given the current time and can tell that the day lies ahead.
    const ListenJournal next = read.add(now, 10, std::nullopt);
    EXPECT_EQ(next.day(QStringLiteral("9999-12-31")), nullptr);
    EXPECT_NE(next.day(QStringLiteral("2025-03-01")), nullptr);

    ListenJournal loud;
    // Days are added in rising order, since an addition drops days later than its own time. The
    // number leads each name so that the names still differ after clipping.
    for (int d = 0; d < ListenJournal::kDays; ++d)
        for (int a = 0; a < int(ListenJournal::kArtistsPerDay); ++a)
            loud = loud.add(now.addDays(d), 1, QString::number(a) + QString(100'000, QChar(0x20AC)));
    const QString encoded = loud.encode();
    EXPECT_LE(std::size_t(encoded.toUtf8().size()), kRecordBytes);
    const ListenJournal back = ListenJournal::parse(encoded);
    const ListenDay* newest = back.day(ListenJournal::dayKey(now.addDays(ListenJournal::kDays - 1)));
    ASSERT_NE(newest, nullptr);
    // Space is made by dropping whole days from the oldest end, so the newest day keeps its full
    // set of artists.
    EXPECT_EQ(newest->artists.size(), ListenJournal::kArtistsPerDay);
    EXPECT_EQ(newest->artists.entries().front().first.size(), kRecordTextChars);
    EXPECT_EQ(back.day(ListenJournal::dayKey(now)), nullptr);  // the oldest day went
}

// ---------------------------------------------------------------------------------------------
// Monthly record

TEST(ListenMonthsTest, AddsAndBoundsMonths) {
    ListenMonths m;
    // Fills January 2023 to December 2024, 24 months. The addition for January 2025 is the 25th
    // month and pushes out 2023-01.
    for (int i = 0; i < 24; ++i) m = m.add(local(2023 + i / 12, i % 12 + 1, 5), 10, std::nullopt, std::nullopt);
    m = m.add(local(2025, 1, 9), 10, QStringLiteral(" Ana "), 42);
    EXPECT_EQ(m.months().size(), 24u);
    EXPECT_FALSE(m.months().contains(QStringLiteral("2023-01")));
    EXPECT_EQ(m.keys().front(), QStringLiteral("2025-01"));
    EXPECT_EQ(ListenMonths().add(local(2025, 3, 7), 10, QStringLiteral("Ana"), 42).encode(),
              QStringLiteral("{\"2025-03\":{\"s\":10,\"d\":{\"7\":10},\"a\":{\"Ana\":10},\"t\":{\"42\":10}}}"));
    EXPECT_EQ(m.add(local(2025, 1, 9), 0, QStringLiteral("Bo"), 1), m);

    ListenMonths full;
    // Tracks 0 to 99 get 2 to 101 s. Track 500 then arrives with 1 s in a full month and, being
    // the weakest, is the one left out.
    for (int i = 0; i < 100; ++i) full = full.add(local(2025, 3, 1), i + 2, std::nullopt, i);
    const ListenMonth month = full.add(local(2025, 3, 2), 1, std::nullopt, 500)[QStringLiteral("2025-03")];
    EXPECT_EQ(month.tracks.size(), 100u);
    EXPECT_FALSE(month.tracks.contains(500));
}

TEST(ListenMonthsTest, MonthAccessors) {
    // Unlike a journal day, a month with 0 s is read and kept, but keys() leaves it out. Day "x"
    // is not a number, and day 4 and track 9 have no seconds, so those three go.
    const ListenMonths m = ListenMonths::parse(QStringLiteral(
        "{\"2024-01\":{\"s\":0},\"2024-02\":{\"s\":30,\"d\":{\"3\":10,\"9\":10,\"x\":5,\"4\":0},"
        "\"a\":{\"Bo\":5,\"Ana\":25},\"t\":{\"7\":5,\"8\":25,\"9\":0}}}"));
    EXPECT_EQ(m.months().size(), 2u);
    EXPECT_EQ(m.keys(), (std::vector<QString>{QStringLiteral("2024-02")}));
    const ListenMonth feb = m[QStringLiteral("2024-02")];
    EXPECT_EQ(feb.activeDays(), 2);
    // Days 3 and 9 tie at 10 s, and the earlier day wins.
    EXPECT_EQ(feb.bestDay(), (std::pair<int, int64_t>{3, 10}));
    EXPECT_EQ(feb.topArtists().front(), (ArtistTotal{QStringLiteral("Ana"), 25}));
    EXPECT_EQ(feb.topTracks(), (std::vector<std::pair<int64_t, int64_t>>{{8, 25}, {7, 5}}));
    // Asking for an absent month gives an empty value, so callers need no check before reading its
    // totals.
    EXPECT_EQ(m[QStringLiteral("1999-01")], ListenMonth{});
    EXPECT_EQ(m[QStringLiteral("1999-01")].bestDay(), std::nullopt);
    EXPECT_EQ(ListenMonths::parse(QStringLiteral("[1]")).months().size(), 0u);
    EXPECT_EQ(ListenMonths::parse(QStringLiteral("{\"a\":{\"s\":1.5},\"b\":{\"s\":2,\"d\":[]}}")).encode(),
              QStringLiteral("{\"b\":{\"s\":2,\"d\":{},\"a\":{},\"t\":{}}}"));
}

TEST(ListenMonthsTest, ReadAndWrittenRecordsStayBounded) {
    QString text = QStringLiteral("{\"9999-12\":{\"s\":5}");
    // Forty months from January 2020 to April 2023, each with 150 tracks. Day 31 is given to all
    // of them, February included, because the reader checks the range 1 to 31 and not the length
    // of the month.
    for (int m = 0; m < 40; ++m) {
        text += QStringLiteral(",\"%1\":{\"s\":9,\"d\":{\"0\":1,\"32\":1,\"99999\":1,\"31\":1},\"t\":{")
                    .arg(ListenMonths::monthKey(local(2020, 1, 1).addMonths(m)));
        for (int t = 0; t < 150; ++t) text += QStringLiteral("%1\"%2\":%3").arg(t ? "," : "").arg(t).arg(t + 1);
        text += QStringLiteral("}}");
    }
    text += u'}';
    const ListenMonths read = ListenMonths::parse(text);
    EXPECT_EQ(read.months().size(), ListenMonths::kMonths);
    for (const auto& [key, month] : read.months()) {
        if (key == QLatin1String("9999-12")) continue;
        EXPECT_EQ(month.tracks.size(), ListenMonths::kTracksPerMonth) << key.toStdString();
        EXPECT_EQ(month.days.size(), 1u) << key.toStdString();  // only 1 to 31 are days
    }
    const ListenMonths next = read.add(local(2023, 5, 2), 10, std::nullopt, std::nullopt);
    EXPECT_FALSE(next.months().contains(QStringLiteral("9999-12")));
    EXPECT_TRUE(next.months().contains(QStringLiteral("2023-05")));

    ListenMonths loud;
    for (int m = 0; m < int(ListenMonths::kMonths); ++m)
        for (int a = 0; a < int(ListenMonths::kArtistsPerMonth); ++a)
            loud = loud.add(local(2023, 1, 1).addMonths(m), 1, QString::number(a) + QString(100'000, QChar(0x20AC)), a);
    const QString encoded = loud.encode();
    EXPECT_LE(std::size_t(encoded.toUtf8().size()), kRecordBytes);
    const ListenMonths back = ListenMonths::parse(encoded);
    // As in the journal, the oldest months pay for the space and the newest keeps its artists.
    EXPECT_EQ(back[QStringLiteral("2024-12")].artists.size(), ListenMonths::kArtistsPerMonth);
    EXPECT_FALSE(back.months().contains(QStringLiteral("2023-01")));  // the oldest month went
}

TEST(ListenMonthsTest, MonthOf) {
    // The key must be exactly two numbers. A month outside 1 to 12 rolls over into the
    // neighbouring year: month 13 of 2024 is January 2025, and month 0 is December 2023.
    struct Case {
        const char* key;
        std::optional<QDate> first;
    } cases[] = {
        {"2024-03", QDate(2024, 3, 1)}, {"2024-13", QDate(2025, 1, 1)}, {"2024-0", QDate(2023, 12, 1)},
        {"2024", std::nullopt},         {"2024-1-1", std::nullopt},      {"x-03", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> at = ListenMonths::monthOf(QString::fromUtf8(c.key));
        EXPECT_EQ(at.has_value(), c.first.has_value()) << c.key;
        // EXPECT lets the test go on after a mismatch, so both sides are checked before they are
        // dereferenced.
        if (at && c.first) {
            EXPECT_EQ(*at, QDateTime(*c.first, QTime(0, 0))) << c.key;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Taste

TEST(TasteTest, Weights) {
    const QDateTime now = local(2025, 3, 7, 14);
    const Taste finished = Taste().finished(1, now, std::nullopt);
    const TrackTaste* t = finished.tracks().find(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->score, 1.0);
    EXPECT_EQ(t->updated(), now);
    EXPECT_EQ(t->lastPlayed(), std::nullopt);
    // 14:00 falls into the third part of the day. Finishing counts towards the part, while the
    // skip below takes a point off and leaves the counts alone.
    EXPECT_EQ(t->parts, (std::array<int, 4>{0, 0, 1, 0}));
    const Taste skipped = Taste().skipped(1, now);
    EXPECT_EQ(skipped.tracks().find(1)->score, -1.0);
    EXPECT_EQ(skipped.tracks().find(1)->parts, (std::array<int, 4>{}));

    // The initialisers run: part counts, score, time the score was set, last play. Scores are held
    // between -5 and 10, so a finish at 10 and a skip at -5 change nothing.
    const Taste top(TasteTracks({{1, TrackTaste{{}, 10, now.toMSecsSinceEpoch(), {}}},
                                 {2, TrackTaste{{}, -5, now.toMSecsSinceEpoch(), {}}}}),
                    {});
    EXPECT_EQ(top.finished(1, now, std::nullopt).score(1, now), 10.0);
    EXPECT_EQ(top.skipped(2, now).score(2, now), -5.0);
    EXPECT_EQ(Taste().score(3, now), 0.0);
}

TEST(TasteTest, Fading) {
    const QDateTime now = local(2025, 6, 20, 12);
    const int64_t ago45 = now.toMSecsSinceEpoch() - 45 * kDay;
    // A score halves every 45 days: 4 becomes 2 after 45 days, and 8 becomes 2 after 90.
    const Taste t(TasteTracks({{1, TrackTaste{{}, 4, ago45, {}}},
                               {2, TrackTaste{{}, 4, now.toMSecsSinceEpoch() + kDay, {}}},
                               {3, TrackTaste{{}, 8, now.toMSecsSinceEpoch() - 90 * kDay, {}}}}),
                  {});
    EXPECT_DOUBLE_EQ(t.score(1, now), 2.0);
    EXPECT_DOUBLE_EQ(t.score(2, now), 4.0);  // changed in the future: unchanged
    EXPECT_DOUBLE_EQ(t.score(3, now), 2.0);
    const Taste finished = t.finished(1, now, std::nullopt);
    // The old score is faded before the point is added: 4 fades to 2, plus 1 is 3. Its time must
    // move to now as well, or the same 45 days would be taken off again at the next reading.
    EXPECT_DOUBLE_EQ(finished.tracks().find(1)->score, 3.0);
    EXPECT_EQ(finished.tracks().find(1)->updated(), now);
    const Taste started = t.started(1, now);  // no fading on a start
    EXPECT_EQ(started.tracks().find(1)->score, 4.0);
    EXPECT_EQ(started.tracks().find(1)->updatedMs, ago45);
    EXPECT_DOUBLE_EQ(started.score(1, now), 2.0);
    EXPECT_EQ(started.lastPlayed(1), now);
    const Taste fresh = Taste().started(5, now);
    EXPECT_EQ(*fresh.tracks().find(5), (TrackTaste{{}, 0, now.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()}));
}

TEST(TasteTest, PartShare) {
    // Track 1 has 2 + 0 + 1 + 1 = 4 counted plays, so its shares are 2/4 and 1/4. Track 2 has none
    // and gets 0 instead of a division by zero.
    const Taste t(TasteTracks({{1, TrackTaste{{2, 0, 1, 1}, 0, 0, {}}}, {2, TrackTaste{{}, 0, 0, {}}}}), {});
    EXPECT_DOUBLE_EQ(t.partShare(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(t.partShare(1, 2), 0.25);
    EXPECT_EQ(t.partShare(2, 0), 0.0);
    EXPECT_EQ(t.partShare(3, 0), 0.0);
}

TEST(TasteTest, Links) {
    const QDateTime now = local(2025, 3, 7);
    // The last argument is the track heard before. Each finish strengthens the link in both
    // directions by 1.
    Taste t = Taste().finished(1, now, std::nullopt).finished(2, now, 1);
    EXPECT_EQ(t.link(1, 2), 1.0);
    EXPECT_EQ(t.link(2, 1), 1.0);
    t = t.finished(2, now, 1);
    EXPECT_EQ(t.link(1, 2), 2.0);
    // Just the links are compared, because the finish still raises track 1's own score.
    EXPECT_EQ(t.finished(1, now, 1).links(), t.links());  // no link to itself

    Taste many;
    // Gives track 1 its full sixteen links, all of weight 1. The second round below raises them to
    // 2, so that a new link of 1 is then the weakest and is refused.
    for (int i = 0; i < 16; ++i) many = many.finished(100 + i, now, 1);
    const Taste weakestGoes = many.finished(200, now, 1);
    EXPECT_EQ(weakestGoes.links().find(1)->size(), 16u);
    EXPECT_EQ(weakestGoes.link(1, 100), 0.0);  // the oldest of the weakest
    EXPECT_EQ(weakestGoes.link(1, 200), 1.0);
    Taste strong = many;
    for (int i = 0; i < 16; ++i) strong = strong.finished(100 + i, now, 1);
    const Taste newcomerGoes = strong.finished(200, now, 1);
    EXPECT_EQ(newcomerGoes.link(1, 200), 0.0);
    EXPECT_EQ(newcomerGoes.link(200, 1), 1.0);  // the other direction stays
    EXPECT_EQ(newcomerGoes.links().find(1)->size(), 16u);
}

TEST(TasteTest, BoundsKeepStrongAndRecentTracks) {
    const QDateTime now = local(2025, 3, 7, 12);
    const int64_t n = now.toMSecsSinceEpoch();
    std::vector<TasteTracks::Entry> tracks;
    // With the two tracks below this makes 3000, the limit, and the start of 6000 is one too many.
    // A play within the last seven days adds 1 to what is compared: 5000 has 1.5, 6000 has 1 and
    // 5001 has 0.9, so 5001 goes. By score alone the track just started would be lost.
    for (int i = 0; i < 2998; ++i) tracks.push_back({i, TrackTaste{{}, 2, n, {}}});
    tracks.push_back({5000, TrackTaste{{}, 0.5, n, n - 7 * kDay + 3'600'000}});  // 6 d 23 h: keep 1.5
    tracks.push_back({5001, TrackTaste{{}, 0.9, n, n - 7 * kDay}});              // 7 d: keep 0.9
    const Taste t = Taste(TasteTracks(tracks), {}).started(6000, now);  // new track: keep 0 + 1
    EXPECT_EQ(t.tracks().size(), 3000u);
    EXPECT_FALSE(t.has(5001));
    EXPECT_TRUE(t.has(5000));
    EXPECT_TRUE(t.has(6000));
}

TEST(TasteTest, Codec) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    Taste t = Taste().finished(5, now, std::nullopt).started(6, now).finished(6, now, 5);
    // Each track is written as score, time of the score, last play and part counts. Track 5 was
    // finished without a recorded start, hence the null.
    EXPECT_EQ(t.encode(), QStringLiteral("{\"t\":{\"5\":[1.0,1700000000000,null,[0,0,0,1]],"
                                         "\"6\":[1.0,1700000000000,1700000000000,[0,0,0,1]]},"
                                         "\"n\":{\"5\":{\"6\":1.0},\"6\":{\"5\":1.0}}}"));
    EXPECT_EQ(Taste::parse(t.encode()), t);
    // Scores are rounded to three decimals when written, so a round trip is exact for the whole
    // scores above but not for a third.
    const Taste third(TasteTracks({{1, TrackTaste{{}, 1.0 / 3, 0, {}}}}), {});
    EXPECT_EQ(third.encode(), QStringLiteral("{\"t\":{\"1\":[0.333,0,null,[0,0,0,0]]},\"n\":{}}"));

    // Entries 1, 2 and x lack a field, a numeric score or a numeric key. Track 3 is held to 10 and
    // its time cut to 2. Part counts are taken as a whole or not at all: three values, a negative
    // or a fraction give four zeros. A last play out of range drops track 8, while text there
    // reads as no play for 9.
    const Taste read = Taste::parse(QStringLiteral(
        "{\"t\":{\"1\":[1,2],\"2\":[\"1\",2,null],\"x\":[1,2,null],\"3\":[12.5,2.9,null,[1,2,3]],"
        "\"4\":[-1,5,7,[1,-1,0,0]],\"5\":[1,5,null,[1,1.5,0,0]],\"6\":[1,5,null,[4,0,0,1]],"
        "\"7\":[1,1e300,null],\"8\":[1,5,-1e300],\"9\":[1,5,\"soon\"]},"
        "\"n\":{\"3\":{\"4\":2,\"5\":0,\"y\":1},\"4\":{\"3\":-1},\"z\":{\"3\":1},\"6\":[1]}}"));
    std::vector<int64_t> kept;
    for (const auto& [id, track] : read.tracks()) kept.push_back(id);
    EXPECT_EQ(kept, (std::vector<int64_t>{3, 4, 5, 6, 9}));  // an unreadable time drops its entry only
    EXPECT_EQ(*read.tracks().find(3), (TrackTaste{{}, 10, 2, {}}));
    EXPECT_EQ(read.tracks().find(4)->parts, (std::array<int, 4>{}));
    EXPECT_EQ(read.tracks().find(4)->lastPlayedMs, 7);
    EXPECT_EQ(read.tracks().find(5)->parts, (std::array<int, 4>{}));
    EXPECT_EQ(read.tracks().find(6)->parts, (std::array<int, 4>{4, 0, 0, 1}));
    EXPECT_EQ(read.tracks().find(9)->lastPlayedMs, std::nullopt);
    // From track 3, the zero weight and the key "y" go and the link to 4 stays. Track 4's one link
    // is negative, which leaves it without an entry.
    EXPECT_EQ(read.links().size(), 1u);
    EXPECT_EQ(read.link(3, 4), 2.0);
    for (const char* text : {"", "not json", "[1]", "{\"t\":3,\"n\":[]}"})
        EXPECT_TRUE(Taste::parse(QString::fromUtf8(text)).empty()) << text;
}

// ---------------------------------------------------------------------------------------------
// Across a change of daylight saving time (Europe/Paris: 30 March 2025 02:00 -> 03:00)

TEST(PlaybackMemoryDst, DaysPartsAndFadingFollowLocalTimeAndRealDurations) {
    // Day parts take the local hour: 04:30 UTC is 05:30 the day before the change, 06:30 after.
    EXPECT_EQ(dayPart(utc(2025, 3, 29, 4, 30)), 0);
    EXPECT_EQ(dayPart(utc(2025, 3, 30, 4, 30)), 1);
    // Summer time is two hours ahead of UTC, so 22:30 is already 00:30 on the 31st; an hour less
    // would still be the 30th.
    EXPECT_EQ(ListenJournal::dayKey(utc(2025, 3, 30, 22, 30)), QStringLiteral("2025-03-31"));

    // The cut-off is 35 × 24 hours back, one hour before the calendar's 35 days here.
    const ListenJournal j = ListenJournal::parse(
        QStringLiteral("{\"2025-02-26\":{\"s\":1,\"a\":{}},\"2025-02-27\":{\"s\":2,\"a\":{}}}"));
    // 840 hours before 00:30 on 3 April is 23:30 on 26 February. Counting calendar days would give
    // 00:30 on the 27th and lose that day too.
    const ListenJournal next = j.add(local(2025, 4, 3, 0, 30), 1, std::nullopt);
    EXPECT_EQ(next.day(QStringLiteral("2025-02-26")), nullptr);
    ASSERT_NE(next.day(QStringLiteral("2025-02-27")), nullptr);

    // Seven local midnights, one of them on the short day.
    const std::vector<DaySeconds> days =
        ListenJournal::parse(QStringLiteral("{\"2025-03-30\":{\"s\":9,\"a\":{}}}")).lastDays(local(2025, 4, 2, 1));
    ASSERT_EQ(days.size(), 7u);
    // Each date is a local midnight reached by calendar steps. Going back 72 hours from midnight
    // on 2 April would land at 23:00 on 29 March and miss the 30th.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(days[i].date, QDateTime(QDate(2025, 3, 27).addDays(i), QTime(0, 0)));
    EXPECT_EQ(days[3].seconds, 9);

    // 45 calendar days over the change are one hour short of 45 × 24 hours: a little over half.
    const QDateTime updated = local(2025, 3, 20, 12), now = local(2025, 5, 4, 12);
    const Taste t(TasteTracks({{1, TrackTaste{{}, 4, updated.toMSecsSinceEpoch(), {}}}}), {});
    // The elapsed time is 64,740 minutes instead of 64,800, which leaves about 2.001. The check
    // after it rules out counting by calendar days, which would give exactly 2.
    EXPECT_DOUBLE_EQ(t.score(1, now), 4 * std::pow(0.5, (45.0 * 1440 - 60) / 1440 / 45));
    EXPECT_GT(t.score(1, now), 2.0);
}
