// The alarm's next ring over weekdays, one-shot alarms and the clock changes of Paris, and the
// stored form of its settings.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <ctime>

#include "kestova/alarm/alarm_screen_model.hpp"
#include "kestova/alarm/alarm_settings.hpp"

using namespace kestova::alarm;

namespace {

// The local zone of these tests is Paris whatever the runner sets, before anything reads it.
const bool kLocalIsParis = [] {
    // Setting the variable is not enough for a C library that has already read the zone, so
    // tzset() makes it read TZ again. Both run during static initialisation, ahead of kParis below
    // and of every test body.
    qputenv("TZ", "Europe/Paris");
    tzset();
    // The value carries nothing; it gives the lambda a constant to initialise, which is what makes
    // it run.
    return true;
}();
const QTimeZone kParis("Europe/Paris");

// Suits wall times that occur once. The repeated 02:30 of 25 October is written in the table as
// 01:30 UTC, because the wall time alone does not say which of the two is meant.
QDateTime paris(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), kParis);
}

}  // namespace

TEST(NextAlarm, WeekdaysOneShotsAndClockChanges) {
    const struct {
        const char* name;
        bool enabled;
        int hour, minute;
        // 1 is Monday and 7 is Sunday; an empty set means a one-shot alarm.
        std::set<int> days;
        QDateTime now;
        std::optional<QDateTime> next;
        // Real elapsed seconds, not the difference between wall clocks. Friday 12:00 to Monday
        // 06:30 reads as 66.5 h, but the spring change takes one away, so that case expects 65.5
        // h.
        qint64 secsAhead;  // -1: not checked
    } cases[] = {
        // 1 December 2026 is a Tuesday.
        {"one-shot later today", true, 7, 0, {}, paris(2026, 12, 1, 6, 59, 30), paris(2026, 12, 1, 7, 0), 30},
        {"one-shot at the exact minute moves to tomorrow", true, 7, 0, {}, paris(2026, 12, 1, 7, 0, 0, 0),
         paris(2026, 12, 2, 7, 0), 86400},
        {"one-shot past the end of the month", true, 7, 0, {}, paris(2026, 11, 30, 8, 0), paris(2026, 12, 1, 7, 0), -1},
        {"one-shot past the end of the year", true, 6, 45, {}, paris(2026, 12, 31, 23, 0), paris(2027, 1, 1, 6, 45), -1},
        {"only weekday is today, time passed: a week later", true, 7, 0, {2}, paris(2026, 12, 1, 8, 0),
         paris(2026, 12, 8, 7, 0), 7 * 86400 - 3600},
        {"weekend from a Friday", true, 9, 30, {6, 7}, paris(2026, 12, 4, 10, 0), paris(2026, 12, 5, 9, 30), -1},
        {"disabled with days", false, 7, 0, {1, 2, 3}, paris(2026, 12, 1, 6, 0), std::nullopt, -1},
        // Clocks go forward on Sunday 29 March 2026 at 02:00 and back on Sunday 25 October at 03:00.
        {"daily across the spring change stays at 07:00 (23 h)", true, 7, 0, {1, 2, 3, 4, 5, 6, 7},
         paris(2026, 3, 28, 7, 0), paris(2026, 3, 29, 7, 0), 23 * 3600},
        {"Sunday one-shot across the autumn change stays at 07:00 (25 h)", true, 7, 0, {},
         paris(2026, 10, 24, 7, 0), paris(2026, 10, 25, 7, 0), 25 * 3600},
        {"Monday after the spring change", true, 6, 30, {1}, paris(2026, 3, 27, 12, 0), paris(2026, 3, 30, 6, 30),
         (2 * 24 + 18) * 3600 + 30 * 60 - 3600},
        {"a time the spring change skips rings after the gap", true, 2, 30, {7}, paris(2026, 3, 28, 12, 0),
         paris(2026, 3, 29, 3, 30), 14 * 3600 + 30 * 60},
        {"a time the autumn change repeats rings once, at its second occurrence", true, 2, 30, {7},
         paris(2026, 10, 24, 12, 0), QDateTime(QDate(2026, 10, 25), QTime(1, 30), QTimeZone::utc()), 15 * 3600 + 30 * 60},
    };
    for (const auto& c : cases) {
        AlarmSettings s;
        s.enabled = c.enabled;
        s.hour = c.hour;
        s.minute = c.minute;
        s.days = c.days;
        const auto next = nextAlarm(s, c.now, kParis);
        // Has to stop the test on a mismatch, since both optionals are dereferenced below. When
        // both are empty, as for the disabled alarm, nothing is left to compare.
        ASSERT_EQ(next.has_value(), c.next.has_value()) << c.name;
        if (!next) continue;
        // Compares instants, so an expectation in UTC can be held against a result in Paris time:
        // 01:30 UTC is the second 02:30, already in winter time, while the first was 00:30 UTC.
        EXPECT_EQ(next->toMSecsSinceEpoch(), c.next->toMSecsSinceEpoch())
            << c.name << ": " << next->toString(Qt::ISODate).toStdString();
        if (c.secsAhead >= 0) {
            EXPECT_EQ(c.now.secsTo(*next), c.secsAhead) << c.name;
        }
    }
}

TEST(NextAlarm, UsesTheSystemZoneByDefault) {
    // The tests run with TZ=Europe/Paris: a local now the day before the spring change.
    AlarmSettings s;
    // Only this field is set; 07:00 and the empty day set come from the defaults.
    s.enabled = true;
    const QDateTime now(QDate(2026, 3, 28), QTime(8, 0));
    const auto next = nextAlarm(s, now);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date(), QDate(2026, 3, 29));
    EXPECT_EQ(next->time(), QTime(7, 0));
    // 08:00 to 07:00 the next day reads as 23 h, less the hour skipped at 02:00.
    EXPECT_EQ(now.secsTo(*next), 22 * 3600);
}

TEST(AlarmSettingsJson, LenientReading) {
    const AlarmSettings defaults;
    // Valid JSON that is not an object gives the defaults too.
    EXPECT_EQ(AlarmSettings::fromText(R"([1, 2])"), defaults);
    EXPECT_EQ(AlarmSettings::fromText("null"), defaults);
    // Whole numbers out of range move to the nearest bound, unlike values of the wrong kind, which
    // fall back to the default.
    const AlarmSettings clamped = AlarmSettings::fromText(R"({"hour": 25, "minute": -3})");
    EXPECT_EQ(clamped.hour, 23);
    EXPECT_EQ(clamped.minute, 0);
    EXPECT_EQ(AlarmSettings::fromText(R"({"hour": "7", "minute": 30})").hour, 7);
    // 9.5 is neither cut to 9 nor rounded to 10; the field keeps its default.
    EXPECT_EQ(AlarmSettings::fromText(R"({"hour": 9.5, "minute": 5.5})").hour, 7);  // not integers
    EXPECT_EQ(AlarmSettings::fromText(R"({"hour": 9.5, "minute": 5.5})").minute, 0);
    // Written with a decimal point or an exponent, a whole number is not an integer either.
    const AlarmSettings pointed = AlarmSettings::fromText(R"({"hour": 9.0, "minute": 30.0, "days": [2.0, 3, 4e0]})");
    EXPECT_EQ(pointed.hour, 7);
    EXPECT_EQ(pointed.minute, 0);
    EXPECT_EQ(pointed.days, (std::set<int>{3}));
    EXPECT_EQ(AlarmSettings::fromText(R"({"hour": 9, "minute": 30})").minute, 30);
    // The closing brace is missing, so even the readable members before the break are ignored.
    EXPECT_EQ(AlarmSettings::fromText(R"({"enabled": true, "hour": 9)"), defaults);  // not JSON
    // Bad entries drop out one by one without losing the list: 0 and 8 lie outside 1 to 7, "2" is
    // a string, 2.5 is no integer, and the second 3 merges into the first.
    EXPECT_EQ(AlarmSettings::fromText(R"({"days": [0, 3, 8, "2", 3, 2.5]})").days, (std::set<int>{3}));
    EXPECT_TRUE(AlarmSettings::fromText(R"({"days": "1,2"})").days.empty());
    EXPECT_EQ(AlarmSettings::fromText(R"({"source": "radio"})").source, AlarmSource::mix);
    EXPECT_EQ(AlarmSettings::fromText(R"({"source": "favorites"})").source, AlarmSource::favorites);
    // Volume is held between 0.1 and 1.0, so a stored 0 still gives an audible level; a string
    // gives the default 0.6.
    EXPECT_EQ(AlarmSettings::fromText(R"({"volume": 5})").volume, 1.0);
    EXPECT_EQ(AlarmSettings::fromText(R"({"volume": 0})").volume, 0.1);
    EXPECT_EQ(AlarmSettings::fromText(R"({"volume": "0.3"})").volume, 0.6);
    EXPECT_FALSE(AlarmSettings::fromText(R"({"enabled": "true"})").enabled);
    EXPECT_TRUE(AlarmSettings::fromText(R"({"enabled": true})").enabled);
    // Only a JSON boolean counts: 0 is not read as false, and the default true stays.
    EXPECT_TRUE(AlarmSettings::fromText(R"({"gradual": 0})").gradual);
    EXPECT_FALSE(AlarmSettings::fromText(R"({"gradual": false})").gradual);
}

TEST(AlarmSettingsJson, WrittenWholeWithDaysSortedAndReadBack) {
    AlarmSettings s;
    // Every field gets a value other than its default, so one lost in writing or reading would
    // make the final comparison fail.
    s.enabled = true;
    s.hour = 6;
    s.minute = 45;
    s.days.insert(7);
    s.days.insert(1);
    s.source = AlarmSource::all;
    s.volume = 0.35;
    s.gradual = false;
    const QJsonObject o = s.toJson().toObject();
    EXPECT_EQ(o.value("days").toArray(), (QJsonArray{1, 7}));
    EXPECT_EQ(o.value("source").toString(), QStringLiteral("all"));
    // One key per setting; a new setting that is written out has to raise this count.
    EXPECT_EQ(o.size(), 7);
    // Through text, as the store keeps it.
    EXPECT_EQ(AlarmSettings::fromText(QJsonDocument(o).toJson().toStdString()), s);
}

TEST(AlarmTexts, RingTimeAndWeekdayLabelsPerLocale) {
    const QDateTime at(QDate(2026, 12, 1), QTime(7, 0));
    EXPECT_EQ(alarm_when(at, "en"), QStringLiteral("Tuesday, December 1 · 07:00"));
    // The weekday opens the text with a capital, although French writes it in lower case, and the
    // time has 24-hour form in both languages.
    EXPECT_EQ(alarm_when(at, "fr"), QStringLiteral("Mardi 1 décembre · 07:00"));
    const QStringList fr = alarm_day_labels("fr");
    // Checked first because first() on an empty list is invalid. Labels run from Monday to Sunday,
    // so index 0 belongs to day 1 of the settings.
    ASSERT_EQ(fr.size(), 7);
    EXPECT_EQ(fr.first(), QStringLiteral("lun"));  // the locale writes "lun."
    EXPECT_EQ(alarm_day_labels("en").last(), QStringLiteral("Sun"));
}
