/*
 * Holds what the engines share: media sources, track labels, value limits, detached tasks, chapter
 * lookup, the crossfade curve and the check of request headers.
 */
#include "kestova/engine/media_engine.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <numbers>
#include <utility>

#include "engine_log.hpp"

Q_LOGGING_CATEGORY(kvEngine, "kestova.engine")

namespace kestova::engine {

MediaSource::MediaSource(QUrl u, std::optional<QString> t) : uri(std::move(u)), title(std::move(t)) {}

MediaSource MediaSource::file(const QString& path, std::optional<QString> title) {
    return MediaSource(QUrl::fromLocalFile(path), std::move(title));
}

// The address in uri stays the item's identity while the stream address and headers are replaced;
// anything else starts from its default.
MediaSource MediaSource::withStream(QUrl stream, std::map<QString, QString> h) const {
    MediaSource copy(uri, title);
    copy.streamUrl = std::move(stream);
    copy.headers = std::move(h);
    return copy;
}

QString TrackInfo::label() const {
    QStringList parts;
    for (const auto* part : {&title, &language, &codec})
        if (*part && !(*part)->isEmpty()) parts << **part;
    if (parts.isEmpty()) return QStringLiteral("Piste ") + id;
    return parts.join(QStringLiteral(" \u00B7 "));
}

// NaN and infinity become 0, so a broken value is silent and never loud.
double clamped_volume(double volume) { return std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0); }
double clamped_speed(double speed) { return std::clamp(std::isfinite(speed) ? speed : 1.0, 0.25, 4.0); }

namespace {
QCoro::Task<void> logged(QCoro::Task<void> task, const char* what) {
    try {
        co_await task;
    } catch (...) {
        qCWarning(kvEngine, "%s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}
}  // namespace

// QCoro tasks start at once and run on after the Task object is gone. `what` is kept only as a
// pointer, so it must outlive the task, as a string literal does.
void detach_logged(QCoro::Task<void> task, const char* what) { logged(std::move(task), what); }

// The last chapter that starts at or before the position: with starts at 0, 60 and 120 s, 75 s
// gives 1. Before the first start, or without chapters, it gives -1.
int PlaybackSnapshot::chapterAt(std::optional<microseconds> at) const {
    const microseconds p = at.value_or(position);
    int found = -1;
    for (size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].start <= p) found = static_cast<int>(i);
    return found;
}

const PlaybackSnapshot& idle_snapshot() {
    static const PlaybackSnapshot idle;
    return idle;
}

// Returns the incoming and the outgoing volume. Sine and cosine levels are lowered by up to 15 %
// in the middle, and the cube root suits a player that cubes its volume. At t = 0.5 both levels
// are 0.707 * 0.85 = 0.601, so both volumes are 0.844 * v.
std::pair<double, double> crossfadeVolumes(double v, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double k = 1.0 - 0.15 * std::sin(std::numbers::pi * t);
    auto shape = [v](double level) {
        level = std::clamp(level, 0.0, 1.0);
        return (level == 1.0 ? 1.0 : std::cbrt(level)) * v;
    };
    return {shape(std::sin(std::numbers::pi * t / 2) * k), shape(std::cos(std::numbers::pi * t / 2) * k)};
}

bool header_acceptable(const QString& name, const QString& value) {
    if (name.isEmpty()) return false;
    // tchar = "!" / "#" / "$" / "%" / "&" / "'" / "*" / "+" / "-" / "." / "^" / "_" / "`" / "|" / "~"
    //         / DIGIT / ALPHA
    static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!alnum && !extra.contains(c)) return false;
    }
    // A line break in a value would end the header and begin another. An empty value passes.
    for (QChar c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(u'\0')) return false;
    return true;
}

}  // namespace kestova::engine
