/*
 * Reads alarm settings from stored JSON text, writes them back as JSON and works out the next ring
 * from them. fromText() and toJson() share their key names and, through alarm_source_name(), the
 * names of the sources, so a name changed on one side only makes stored values fall back to
 * defaults. nextAlarm() expects hour and minute in range, as fromText() leaves them.
 */
#include "kestova/alarm/alarm_settings.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kestova/json/json.hpp"

namespace kestova::alarm {

namespace {

// An integer as written in the stored text: a number without a decimal point or an exponent
// (7.0 is not one), brought into a range that every caller then clamps to its own.
std::optional<int> integer_of(const json::Value* v) {
    if (!v) return std::nullopt;
    // Clamped before the cast, since 5000000000 does not fit an int; it becomes 1000000, and as an
    // hour then 23.
    if (const auto* n = v->get_if<std::int64_t>()) return int(std::clamp<std::int64_t>(*n, -1000000, 1000000));
    if (const auto* n = v->get_if<std::uint64_t>()) return int(std::min<std::uint64_t>(*n, 1000000));
    return std::nullopt;
}

// Whole numbers count as well, so a volume stored as 1 reads like 1.0.
std::optional<double> number_of(const json::Value* v) {
    if (!v) return std::nullopt;
    if (const auto* d = v->get_if<double>()) return *d;
    if (const auto* n = v->get_if<std::int64_t>()) return double(*n);
    if (const auto* n = v->get_if<std::uint64_t>()) return double(*n);
    return std::nullopt;
}

bool is_bool(const json::Value* v, bool value) {
    const bool* b = v ? v->get_if<bool>() : nullptr;
    return b && *b == value;
}

}  // namespace

QString alarm_source_name(AlarmSource source) {
    switch (source) {
    case AlarmSource::favorites: return QStringLiteral("favorites");
    case AlarmSource::all: return QStringLiteral("all");
    case AlarmSource::mix: break;
    }
    return QStringLiteral("mix");
}

AlarmSettings AlarmSettings::fromText(std::string_view stored) {
    AlarmSettings s;
    const auto parsed = json::parse(stored);
    if (!parsed || !parsed->is_object()) return s;
    const json::Value& o = *parsed;
    // A missing or non-boolean value leaves the alarm off.
    s.enabled = is_bool(o.find("enabled"), true);
    if (auto h = integer_of(o.find("hour"))) s.hour = std::clamp(*h, 0, 23);
    if (auto m = integer_of(o.find("minute"))) s.minute = std::clamp(*m, 0, 59);
    if (const json::Value* days = o.find("days"); days && days->is_array()) {
        for (const json::Value& d : *days->get_if<json::Array>()) {
            // Days out of range are dropped, not clamped, or a 9 would turn into Sunday.
            if (auto n = integer_of(&d); n && *n >= 1 && *n <= 7) s.days.insert(*n);
        }
    }
    if (const json::Value* source = o.find("source"); source && source->is_string()) {
        for (AlarmSource candidate : {AlarmSource::mix, AlarmSource::favorites, AlarmSource::all}) {
            if (alarm_source_name(candidate).toStdString() == *source->get_if<std::string>()) s.source = candidate;
        }
    }
    // NaN compares false with both bounds and would slip through the clamp. A stored 0 becomes
    // 0.1.
    if (auto volume = number_of(o.find("volume")); volume && std::isfinite(*volume)) s.volume = std::clamp(*volume, 0.1, 1.0);
    // The opposite default to enabled: only an explicit false switches the rising volume off.
    s.gradual = !is_bool(o.find("gradual"), false);
    return s;
}

QJsonValue AlarmSettings::toJson() const {
    QJsonArray dayList;
    for (int d : days) dayList.append(d);  // std::set keeps them ascending
    QJsonObject o;
    o.insert(QLatin1String("enabled"), enabled);
    o.insert(QLatin1String("hour"), hour);
    o.insert(QLatin1String("minute"), minute);
    o.insert(QLatin1String("days"), dayList);
    o.insert(QLatin1String("source"), alarm_source_name(source));
    o.insert(QLatin1String("volume"), volume);
    o.insert(QLatin1String("gradual"), gradual);
    return o;
}

std::optional<QDateTime> nextAlarm(const AlarmSettings& settings, const QDateTime& now, const QTimeZone& zone) {
    if (!settings.enabled) return std::nullopt;
    const QDate today = now.toTimeZone(zone).date();
    // Eight days are tried, as today's weekday may be the only one chosen: on a Tuesday at 08:00,
    // a 07:00 alarm for {2} is found at i = 7.
    for (int i = 0; i <= 7; ++i) {
        const QDate day = today.addDays(i);
        QDateTime candidate(day, QTime(settings.hour, settings.minute), zone);
        if (!candidate.isValid()) {
            // The time falls in the gap of a clock change: it rings the gap's length later, at the
            // same instant as the wall-clock time under the offset in force before the change.
            const int before = zone.offsetFromUtc(QDateTime(day, QTime(0, 0), zone));
            // For example, 02:30 on the night Paris moves from +1 to +2 is taken at +1, which is
            // 01:30 UTC, and so rings at 03:30 local time.
            candidate = QDateTime(day, QTime(settings.hour, settings.minute), QTimeZone(before)).toTimeZone(zone);
        }
        // Strictly later, so at 07:00 sharp a 07:00 alarm moves on to a following day instead of
        // ringing twice.
        if (!(candidate > now)) continue;
        if (settings.days.empty() || settings.days.count(day.dayOfWeek())) return candidate;
    }
    return std::nullopt;
}

}  // namespace kestova::alarm
