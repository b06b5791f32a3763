// The plain rules of the home records: mix kinds, resume figures, play counts, day seeds, the
// seeded shuffle and the stored daily mix.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "kestova/home/home_data.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/playback/seeded_random.hpp"

namespace kestova::home {

// mix_kind_of compares against these exact strings and HomeActions::openMix puts them into a
// route, so changing one changes both.
QString mix_kind_name(MixKind kind) {
    switch (kind) {
        case MixKind::moment: return QStringLiteral("moment");
        case MixKind::discover: return QStringLiteral("discover");
        case MixKind::mostPlayed: return QStringLiteral("mostPlayed");
    }
    // Reached only by a value outside the enumerators; it falls back to the same kind that
    // mix_kind_of uses for unknown names.
    return QStringLiteral("moment");
}

// Tries each listed kind against its own name, case-sensitively; an empty or unknown name gives
// moment. A new kind has to be added to this list as well as to mix_kind_name.
MixKind mix_kind_of(const QString& name) {
    for (MixKind k : {MixKind::moment, MixKind::discover, MixKind::mostPlayed})
        if (name == mix_kind_name(k)) return k;
    return MixKind::moment;
}

namespace {
// Rejecting NaN and infinity first keeps llround away from values it cannot convert. A length of
// 12.3456 seconds becomes 12346.
std::optional<int64_t> duration_ms(const api::LibraryItem& item) {
    if (!item.duration || !std::isfinite(*item.duration)) return std::nullopt;
    return static_cast<int64_t>(std::llround(*item.duration * 1000.0));
}
}  // namespace

// No value means that the length is unknown, which differs from zero left. A position past the end
// counts as finished: 130 s into a 100 s item gives 0, not -30 s.
std::optional<milliseconds> ResumeItem::remaining() const {
    const auto total = duration_ms(item);
    if (!total) return std::nullopt;
    const int64_t left = *total - std::chrono::duration_cast<milliseconds>(position).count();
    return milliseconds(std::max<int64_t>(0, left));
}

// An unknown or zero length reads as 0, which also keeps the division defined. 30 s into a 120 s
// item gives 0.25.
double ResumeItem::progress() const {
    const auto total = duration_ms(item);
    if (!total || *total <= 0) return 0.0;
    const double p = static_cast<double>(std::chrono::duration_cast<milliseconds>(position).count()) /
                     static_cast<double>(*total);
    return std::clamp(p, 0.0, 1.0);
}

// Videos are skipped and ties keep the order of first appearance. A history of 7, 9, 9, 7, 5
// counts 7 twice, 9 twice and 5 once, and so returns 7, 9, 5.
std::vector<int64_t> mostPlayedIds(const std::vector<Play>& history) {
    // Counted in history order, so that the first appearance fixes each id's place before sorting.
    std::vector<std::pair<int64_t, int>> counts;
    // Maps each id to its index in counts, so that counting stays quick while the vector keeps the
    // order.
    std::unordered_map<int64_t, size_t> at;
    for (const Play& p : history) {
        if (p.video) continue;
        auto [it, added] = at.try_emplace(p.id, counts.size());
        if (added) counts.emplace_back(p.id, 0);
        ++counts[it->second].second;
    }
    // The sort has to be stable, or ids with equal counts could change places between runs.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<int64_t> ids;
    for (const auto& [id, n] : counts) {
        if (ids.size() >= static_cast<size_t>(kMostPlayedIds)) break;
        ids.push_back(id);
    }
    return ids;
}

// Relies on the last entry of days being today.
int64_t PhoneHome::todaySeconds() const { return days.empty() ? 0 : days.back().seconds; }

int64_t PhoneHome::weekSeconds() const {
    int64_t sum = 0;
    for (const auto& d : days) sum += d.seconds;
    return sum;
}

// The local date decides, so the seed changes at local midnight: 9 March 2024 gives 20240309.
int64_t daySeed(const QDateTime& time) {
    const QDate d = time.toLocalTime().date();
    return int64_t{d.year()} * 10000 + d.month() * 100 + d.day();
}

// The factor leaves room for day parts 0 to 3 without touching the next day's seeds: 20240309 with
// part 2 gives 80961238.
int64_t dailyMixSeed(const QDateTime& time, int dayPart) { return daySeed(time) * 4 + dayPart; }

// Count and seed are the only inputs; a count of zero or less gives an empty list.
std::vector<int> seeded_order(int count, int64_t seed) {
    std::vector<int> order(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    playback::SeededRandom random(static_cast<uint64_t>(seed));
    playback::fisher_yates(order, random);
    return order;
}

// An empty range also answers 0, so the caller must check for an empty list before using the
// result as an index.
int seeded_index(int count, int64_t seed) {
    if (count <= 0) return 0;
    playback::SeededRandom random(static_cast<uint64_t>(seed));
    return static_cast<int>(random.below(static_cast<uint64_t>(count)));
}

std::vector<api::LibraryGroup> first_groups(
    const std::vector<api::LibraryGroup>& groups, std::size_t count,
    const std::function<bool(const api::LibraryGroup&, const api::LibraryGroup&)>& before) {
    // Sorts positions instead of groups, so that only the chosen groups are copied.
    std::vector<std::size_t> at(groups.size());
    std::iota(at.begin(), at.end(), std::size_t{0});
    const std::size_t n = std::min(count, at.size());
    // partial_sort is not stable, so groups that compare equal in both directions are ordered by
    // their original position.
    std::partial_sort(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n), at.end(), [&](std::size_t a, std::size_t b) {
        if (before(groups[a], groups[b])) return true;
        if (before(groups[b], groups[a])) return false;
        return a < b;
    });
    std::vector<api::LibraryGroup> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(groups[at[i]]);
    return out;
}

std::optional<std::vector<api::LibraryItem>> reusable_daily_mix(const std::optional<QString>& stored,
                                                                const QString& day, int part,
                                                                const std::vector<api::LibraryItem>& playable) {
    if (!stored) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue storedDay = o.value(QStringLiteral("day"));
    const QJsonValue storedPart = o.value(QStringLiteral("part"));
    const QJsonValue ids = o.value(QStringLiteral("ids"));
    // The type is checked first because toString turns any other type into an empty string.
    if (!storedDay.isString() || storedDay.toString() != day) return std::nullopt;
    // Compared as doubles, so a stored 1.5 is not cut down to match part 1.
    if (!storedPart.isDouble() || storedPart.toDouble() != static_cast<double>(part)) return std::nullopt;
    if (!ids.isArray()) return std::nullopt;

    std::unordered_map<int64_t, const api::LibraryItem*> byId;
    // The pointers refer into playable and are used only within this call. For a repeated id the
    // first item wins.
    for (const auto& t : playable) byId.emplace(t.id, &t);
    std::vector<api::LibraryItem> resolved;
    for (const QJsonValue& v : ids.toArray()) {
        if (!v.isDouble()) continue;
        const double d = v.toDouble();
        // Only whole numbers inside the exact range of a double name an id.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0) continue;
        auto it = byId.find(static_cast<int64_t>(d));
        if (it != byId.end()) resolved.push_back(*it->second);
    }
    // A small library lowers the bar to its own size; with nothing playable the bar is 0, and the
    // empty check still refuses the mix.
    const size_t needed = std::min<size_t>(kMixReuseAtLeast, playable.size());
    if (resolved.empty() || resolved.size() < needed) return std::nullopt;
    return resolved;
}

// Writes the form that reusable_daily_mix reads back: day as a string, part as a number, ids as an
// array of numbers.
QString daily_mix_text(const QString& day, int part, const std::vector<api::LibraryItem>& picks) {
    // Written by hand so that the keys keep their order (QJsonObject sorts them).
    QString ids;
    for (const auto& t : picks) {
        if (!ids.isEmpty()) ids += QLatin1Char(',');
        ids += QString::number(t.id);
    }
    // A one-element array lets Qt do the quoting and escaping; the outer brackets are then cut
    // off, so ["2024-03-09"] leaves the quoted date alone.
    const QString dayJson = QString::fromUtf8(QJsonDocument(QJsonArray{day}).toJson(QJsonDocument::Compact));
    return QStringLiteral("{\"day\":%1,\"part\":%2,\"ids\":[%3]}")
        .arg(dayJson.mid(1, dayJson.size() - 2))
        .arg(part)
        .arg(ids);
}

}  // namespace kestova::home
