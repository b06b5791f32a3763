/*
 * Converts recorder settings and the recent-recordings list to and from JSON, and holds the rules
 * for changing that list. Reading is tolerant: a bad setting falls back on its own, and a bad list
 * entry is skipped, so one damaged value does not cost the rest. The list functions return new
 * lists and leave their input alone. The controller's add() and remove() pass such functions to
 * changeLoaded(), which makes the change.
 */
#include "kestova/recorder/recorder_settings.hpp"

#include <QtCore/QVariant>

#include <cmath>

namespace kestova::recorder {

namespace {

// JSON has a single number type, so isDouble() is true for integers too. The variant's type tells
// them apart: 3 is accepted, 3.5 gives nothing instead of being cut to 3.
std::optional<qint64> integer_of(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const QVariant raw = v.toVariant();
    if (raw.typeId() != QMetaType::LongLong && raw.typeId() != QMetaType::Int) return std::nullopt;
    return raw.toLongLong();
}

// Matches exactly, including case: "MP4" is not "mp4" and gives the fallback.
QString one_of(const QJsonValue& v, std::initializer_list<const char*> allowed, const QString& fallback) {
    if (!v.isString()) return fallback;
    for (const char* a : allowed) {
        if (v.toString() == QLatin1String(a)) return v.toString();
    }
    return fallback;
}

// An empty string counts as no value, so a blank window title or folder reads back as unset.
std::optional<QString> text_of(const QJsonValue& v) {
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
    return std::nullopt;
}

// No conversion is attempted: 1 or "true" is not a boolean and gives the fallback.
bool bool_or(const QJsonValue& v, bool fallback) { return v.isBool() ? v.toBool() : fallback; }

QJsonValue text_or_null(const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null); }

}  // namespace

RecorderSettings RecorderSettings::fromJson(const QJsonValue& stored) {
    RecorderSettings s;
    if (!stored.isObject()) return s;
    const QJsonObject o = stored.toObject();
    // s starts with the member defaults, and each is passed as its own fallback, so an unknown
    // value leaves the field as it was.
    s.source = one_of(o.value(QLatin1String("source")), {"screen", "window", "region"}, s.source);
    // The range test comes before the cast, so a huge stored number cannot overflow int. The index
    // may still exceed the screens present; RecorderScreenModel::monitor() deals with that.
    if (auto m = integer_of(o.value(QLatin1String("monitor"))); m && *m >= 0 && *m <= 1000000) s.monitor = int(*m);
    s.window = text_of(o.value(QLatin1String("window")));
    const QJsonValue region = o.value(QLatin1String("region"));
    // The array holds x, y, width and height, while ScreenRect takes left, top, right and bottom.
    // [100, 50, 640, 480] becomes {100, 50, 740, 530}. A wrong length, a value that is not a
    // number or a side under 16 leaves the region unset.
    if (region.isArray() && region.toArray().size() == 4) {
        const QJsonArray a = region.toArray();
        bool numbers = true;
        for (const QJsonValue& v : a) numbers = numbers && v.isDouble() && std::isfinite(v.toDouble());
        if (numbers && a[2].toDouble() >= 16 && a[3].toDouble() >= 16) {
            const double x = a[0].toDouble(), y = a[1].toDouble();
            s.region = ScreenRect{x, y, x + a[2].toDouble(), y + a[3].toDouble()};
        }
    }
    s.format = one_of(o.value(QLatin1String("format")), {"mp4", "mkv", "webm", "gif"}, s.format);
    const QJsonValue fps = o.value(QLatin1String("fps"));
    // Compared as doubles before the cast, so 30.5 is refused instead of being cut to 30.
    if (fps.isDouble() && (fps.toDouble() == 24 || fps.toDouble() == 30 || fps.toDouble() == 60)) s.fps = int(fps.toDouble());
    s.quality = one_of(o.value(QLatin1String("quality")), {"medium", "high", "original"}, s.quality);
    // These four fallbacks are written out here, not taken from s as above, so a changed member
    // default does not reach them.
    s.systemAudio = bool_or(o.value(QLatin1String("systemAudio")), true);
    s.mic = bool_or(o.value(QLatin1String("mic")), false);
    s.cursor = bool_or(o.value(QLatin1String("cursor")), true);
    s.countdown = bool_or(o.value(QLatin1String("countdown")), true);
    s.folder = text_of(o.value(QLatin1String("folder")));
    return s;
}

QJsonObject RecorderSettings::toJson() const {
    QJsonObject o;
    o.insert(QLatin1String("source"), source);
    o.insert(QLatin1String("monitor"), monitor);
    o.insert(QLatin1String("window"), text_or_null(window));
    // Writes the size, not the right and bottom edges, to match what fromJson() reads. Without a
    // region the key is left out, whereas window and folder are written as null; both forms read
    // back as unset.
    if (region) {
        // std::lround: halves away from zero.
        o.insert(QLatin1String("region"), QJsonArray{qint64(std::lround(region->left)), qint64(std::lround(region->top)),
                                                     qint64(std::lround(region->width())),
                                                     qint64(std::lround(region->height()))});
    }
    o.insert(QLatin1String("format"), format);
    o.insert(QLatin1String("fps"), fps);
    o.insert(QLatin1String("quality"), quality);
    o.insert(QLatin1String("systemAudio"), systemAudio);
    o.insert(QLatin1String("mic"), mic);
    o.insert(QLatin1String("cursor"), cursor);
    o.insert(QLatin1String("countdown"), countdown);
    o.insert(QLatin1String("folder"), text_or_null(folder));
    return o;
}

// Accepts both kinds of separator and cuts after the last of either: "C:\clips/a.mp4" gives
// "a.mp4". A path with no separator is returned whole.
QString RecentRecording::name() const {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

RecentList recent_from_json(const QJsonValue& stored) {
    RecentList out;
    if (!stored.isArray()) return out;
    for (const QJsonValue& v : stored.toArray()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        const QJsonValue path = o.value(QLatin1String("path")), seconds = o.value(QLatin1String("seconds")),
                         format = o.value(QLatin1String("format"));
        const std::optional<qint64> size = integer_of(o.value(QLatin1String("size")));
        // An entry needs all four fields with the right types, or it is skipped whole. Seconds may
        // have a fraction, but the size must be an integer. The order of the remaining entries is
        // kept.
        if (!path.isString() || !seconds.isDouble() || !size || !format.isString()) continue;
        out.push_back(RecentRecording{path.toString(), seconds.toDouble(), *size, format.toString()});
    }
    return out;
}

QJsonArray recent_to_json(const RecentList& list) {
    QJsonArray a;
    for (const RecentRecording& r : list) {
        QJsonObject o;
        o.insert(QLatin1String("path"), r.path);
        o.insert(QLatin1String("seconds"), r.seconds);
        o.insert(QLatin1String("size"), qint64(r.size));
        o.insert(QLatin1String("format"), r.format);
        a.append(o);
    }
    return a;
}

// Puts the new recording first and drops an older entry with the same path, so saving over a file
// moves it to the top instead of listing it twice. With b, a in the list, adding a again gives a,
// b.
RecentList recent_with(const RecentList& list, const RecentRecording& recording) {
    RecentList out{recording};
    for (const RecentRecording& r : list) {
        // The new entry already counts towards kRecentMax, so adding a new path to a full list
        // pushes out the last one.
        if (out.size() >= kRecentMax) break;
        if (r.path != recording.path) out.push_back(r);
    }
    return out;
}

QCoro::Task<void> RecentRecordingsController::add(RecentRecording recording) {
    // Named first: g++ 12 destroys a capturing lambda in a co_await's full-expression twice.
    std::function<RecentList(const RecentList&)> fn = [recording](const RecentList& l) { return recent_with(l, recording); };
    co_await changeLoaded(std::move(fn));
}

QCoro::Task<void> RecentRecordingsController::remove(QString path) {
    // Removes each entry with this path and keeps the order of the others; an unknown path leaves
    // the list as it was. The function is a named variable before the co_await, for the reason
    // given in add().
    std::function<RecentList(const RecentList&)> fn = [path](const RecentList& l) {
        RecentList out;
        for (const RecentRecording& r : l) {
            if (r.path != path) out.push_back(r);
        }
        return out;
    };
    co_await changeLoaded(std::move(fn));
}

const state::NotifierProvider<RecorderSettingsController> recorderSettingsProvider =
    state::NotifierProvider<RecorderSettingsController>().named("recorderSettings");
const state::NotifierProvider<RecentRecordingsController> recentRecordingsProvider =
    state::NotifierProvider<RecentRecordingsController>().named("recentRecordings");

}  // namespace kestova::recorder
