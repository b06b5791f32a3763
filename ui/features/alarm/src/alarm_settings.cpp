#include "kestova/alarm/alarm_settings.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cmath>

namespace kestova::alarm {

namespace {

// An integral JSON number (Qt's parser keeps 7.0 as the integer 7, so the two read alike).
std::optional<int> integer_of(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const QVariant raw = v.toVariant();
    if (raw.typeId() != QMetaType::LongLong && raw.typeId() != QMetaType::Int) return std::nullopt;
    const qint64 n = raw.toLongLong();
    return int(std::clamp<qint64>(n, -1000000, 1000000));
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

AlarmSettings AlarmSettings::fromJson(const QJsonValue& stored) {
    AlarmSettings s;
    if (!stored.isObject()) return s;
    const QJsonObject o = stored.toObject();
    s.enabled = o.value(QLatin1String("enabled")) == QJsonValue(true);
    if (auto h = integer_of(o.value(QLatin1String("hour")))) s.hour = std::clamp(*h, 0, 23);
    if (auto m = integer_of(o.value(QLatin1String("minute")))) s.minute = std::clamp(*m, 0, 59);
    const QJsonValue days = o.value(QLatin1String("days"));
    if (days.isArray()) {
        for (const QJsonValue& d : days.toArray()) {
            if (auto n = integer_of(d); n && *n >= 1 && *n <= 7) s.days.insert(*n);
        }
    }
    const QString source = o.value(QLatin1String("source")).toString();
    for (AlarmSource candidate : {AlarmSource::mix, AlarmSource::favorites, AlarmSource::all}) {
        if (alarm_source_name(candidate) == source) s.source = candidate;
    }
    const QJsonValue volume = o.value(QLatin1String("volume"));
    if (volume.isDouble() && std::isfinite(volume.toDouble())) s.volume = std::clamp(volume.toDouble(), 0.1, 1.0);
    s.gradual = o.value(QLatin1String("gradual")) != QJsonValue(false);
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
    for (int i = 0; i <= 7; ++i) {
        const QDate day = today.addDays(i);
        QDateTime candidate(day, QTime(settings.hour, settings.minute), zone);
        if (!candidate.isValid()) {
            // The time falls in the gap of a clock change: it rings the gap's length later, at the
            // same instant as the wall-clock time under the offset in force before the change.
            const int before = zone.offsetFromUtc(QDateTime(day, QTime(0, 0), zone));
            candidate = QDateTime(day, QTime(settings.hour, settings.minute), QTimeZone(before)).toTimeZone(zone);
        }
        if (!(candidate > now)) continue;
        if (settings.days.empty() || settings.days.count(day.dayOfWeek())) return candidate;
    }
    return std::nullopt;
}

}  // namespace kestova::alarm
