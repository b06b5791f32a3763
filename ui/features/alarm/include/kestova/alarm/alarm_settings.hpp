// The music alarm's settings, their stored form, the state the screens watch, and the schedule.
//
// Stored form: the settings store key "alarm" holds one JSON object written whole, keys in the
// order enabled, hour, minute, days (sorted ascending), source (by name), volume, gradual.
// Reading never fails: anything that is not an object gives the defaults, and each member that is
// missing or of the wrong type falls back to its own default (hour and minute must be integers
// written without a decimal point and are clamped; days outside 1..7 are dropped; volume is
// clamped to 0.1..1.0).
//
// The schedule is computed in local wall-clock time: the candidates are hour:minute on today and
// the seven following calendar days in the given zone, so a ring stays at 07:00 across a clock
// change (the day before a change is 23 or 25 hours long). A time that the change skips is moved
// on by the length of the gap (02:30 becomes 03:30); a repeated time rings once, at its second
// occurrence, as QDateTime resolves it.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QTimeZone>

#include <optional>
#include <set>
#include <string_view>

namespace kestova::alarm {

enum class AlarmSource { mix, favorites, all };

QString alarm_source_name(AlarmSource source);

struct AlarmSettings {
    bool enabled = false;
    int hour = 7;            // 0..23, local time
    int minute = 0;          // 0..59
    std::set<int> days;      // 1 = Monday ... 7 = Sunday; empty: a one-shot alarm
    AlarmSource source = AlarmSource::mix;
    double volume = 0.6;     // 0.1..1.0; kept as stored, nothing uses it
    bool gradual = true;

    // The stored JSON text read leniently (text that is not JSON gives the defaults).
    static AlarmSettings fromText(std::string_view stored);
    QJsonValue toJson() const;
    bool operator==(const AlarmSettings&) const = default;
};

struct AlarmState {
    AlarmSettings settings;
    std::optional<QDateTime> next;          // none: nothing scheduled
    bool exactAllowed = true;
    bool ringing = false;
    std::optional<QDateTime> snoozedUntil;
    bool operator==(const AlarmState&) const = default;
};

// The next ring strictly after `now`, or none when the alarm is disabled.
std::optional<QDateTime> nextAlarm(const AlarmSettings& settings, const QDateTime& now,
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace kestova::alarm
