/*
 * A listener's taste is learned from tracks started, finished and skipped, and kept as one JSON
 * text under a single key. Taste is a value whose changes return a new one: it holds a fading
 * score, the last start and day-part counts for a track, and weights between tracks finished one
 * after the other. TasteController holds the current value and queues the changes; each waits for
 * the first load, is applied in memory and then has the whole profile written. While the stored
 * profile cannot be read, changes are set aside and replayed on it once a read succeeds.
 */
#include "kestova/playback/taste.hpp"

#include <QtCore/QTime>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/playback/stored_json.hpp"
#include "playback_memory_queue.hpp"

namespace kestova::playback {

namespace {

using stored::Json;

const QString kTasteKey = QStringLiteral("kv:taste:v1");
constexpr int64_t kDayMs = 24LL * 3600 * 1000;

double clamp_score(double s) { return std::clamp(s, Taste::kMinScore, Taste::kMaxScore); }

// Milliseconds of a JSON number truncated to an integer, or none outside the range of dates.
std::optional<int64_t> time_of(const Json& v) {
    if (const std::optional<int64_t> i = stored::integer(v)) {
        if (!stored::time_in_range(*i)) return std::nullopt;
        return *i;
    }
    if (!v.is_number_float()) return std::nullopt;
    // The range is tested before the cast, because converting a double that does not fit an
    // integer is undefined. The limit is 100 million days of 86,400,000 ms on either side of 1970.
    const double d = std::trunc(v.get<double>());
    if (!std::isfinite(d) || d < -8.64e15 || d > 8.64e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

// The counts are taken whole or not at all: a list of another length, or one bad number in it,
// gives four zeros. So [3, 1, -1, 0] does not leave a half-read 3 and 1 behind.
std::array<int, 4> parts_of(const Json& v) {
    std::array<int, 4> out{};
    if (!v.is_array() || v.size() != 4) return out;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<int64_t> n = stored::integer(v[i]);
        if (!n || *n < 0 || *n > std::numeric_limits<int>::max()) return {};
        out[i] = static_cast<int>(*n);
    }
    return out;
}

// The tracks with `id` set to `entry`, bounded to kMaxTracks at `nowMs`: every entry gets a keep
// value (its faded score's size, plus 1 when it started within the last 7 whole days); the
// lowest go and the rest stay in keep order, lowest first.
TasteTracks with_track(const TasteTracks& tracks, int64_t id, const TrackTaste& entry, int64_t nowMs) {
    // A known track, or a new one while there is room, needs no ranking. The size is tested again
    // because parse applies no limit, so a stored profile may already be too large.
    if (tracks.contains(id) || tracks.size() < Taste::kMaxTracks) {
        TasteTracks next = tracks;
        next.set(id, entry);
        if (next.size() <= Taste::kMaxTracks) return next;
    }
    std::vector<TasteTracks::Entry> all;
    all.reserve(tracks.size() + 1);
    for (const auto& e : tracks)
        if (e.first != id) all.push_back(e);
    all.emplace_back(id, entry);
    if (all.size() <= Taste::kMaxTracks) return TasteTracks(std::move(all));
    struct Keep {
        double keep;
        std::size_t index;
    };
    std::vector<Keep> keeps;
    keeps.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TrackTaste& t = all[i].second;
        // The sign is dropped, so a clear dislike is worth remembering as much as a liking: -2
        // outranks 1.
        double keep = std::abs(Taste::decayed(t.updatedMs, nowMs, t.score));
        // The division counts whole days: 6 days and 23 hours give 6 and earn the bonus, exactly 7
        // days do not.
        if (t.lastPlayedMs && (nowMs - *t.lastPlayedMs) / kDayMs < 7) keep += 1;
        keeps.push_back(Keep{keep, i});
    }
    // The sort is stable, so among equal values the earlier entries go first. The new entry stands
    // last and outlasts its equals, but it is ranked like the others and can itself be dropped.
    std::stable_sort(keeps.begin(), keeps.end(), [](const Keep& a, const Keep& b) { return a.keep < b.keep; });
    std::vector<TasteTracks::Entry> kept;
    kept.reserve(Taste::kMaxTracks);
    for (std::size_t i = keeps.size() - Taste::kMaxTracks; i < keeps.size(); ++i)
        kept.push_back(std::move(all[keeps[i].index]));
    return TasteTracks(std::move(kept));
}

// Adds 1 to the weight of one direction, then removes the weakest link if there are too many. A
// call adds at most one link, so removing one is enough to stop the growth. Among equal weights
// the first in the map's order goes.
void add_link(TasteLinks& links, int64_t from, int64_t to) {
    OrderedMap<int64_t, double>& map = links.slot(from);
    map.slot(to) += 1.0;
    if (map.size() <= Taste::kMaxLinks) return;
    const auto& entries = map.entries();
    std::size_t weakest = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].second < entries[weakest].second) weakest = i;
    map.erase(entries[weakest].first);
}

// Works on its own copy and strengthens both directions, so finishing B after A also counts for A
// after B. Above the limit, the tracks with the smallest sum of outgoing weights lose their whole
// list; links from other tracks to them remain. With a limit of 800, two new tracks make 802 and
// two are dropped.
TasteLinks linked(TasteLinks links, int64_t a, int64_t b) {
    add_link(links, a, b);
    add_link(links, b, a);
    if (links.size() <= Taste::kMaxLinkedTracks) return links;
    struct Sum {
        double sum;
        std::size_t index;
    };
    std::vector<Sum> sums;
    const auto& entries = links.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        double sum = 0;
        for (const auto& [id, w] : entries[i].second) sum += w;
        sums.push_back(Sum{sum, i});
    }
    std::stable_sort(sums.begin(), sums.end(), [](const Sum& x, const Sum& y) { return x.sum < y.sum; });
    // The losers are marked instead of the winners being copied in sorted order, so the remaining
    // tracks keep their places.
    std::vector<bool> drop(entries.size(), false);
    for (std::size_t i = 0; i < entries.size() - Taste::kMaxLinkedTracks; ++i) drop[sums[i].index] = true;
    std::vector<TasteLinks::Entry> kept;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!drop[i]) kept.push_back(entries[i]);
    return TasteLinks(std::move(kept));
}

}  // namespace

// Cuts the local day into four parts of six hours: hour 5 gives 0, 13 gives 2 and 23 gives 3. The
// result is used as an index into the four counts of a track.
int dayPart(const QDateTime& time) { return time.toLocalTime().time().hour() / 6; }

QDateTime TrackTaste::updated() const { return QDateTime::fromMSecsSinceEpoch(updatedMs); }

std::optional<QDateTime> TrackTaste::lastPlayed() const {
    if (!lastPlayedMs) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*lastPlayedMs);
}

// ---------------------------------------------------------------------------------------------
// Taste

Taste::Taste() : tracks_(std::make_shared<const TasteTracks>()), links_(std::make_shared<const TasteLinks>()) {}

// Both maps are held as shared pointers to const. Copying a Taste is therefore cheap, and a change
// has to swap in a new map, which leaves older copies as they were.
Taste::Taste(TasteTracks tracks, TasteLinks links)
    : tracks_(std::make_shared<const TasteTracks>(std::move(tracks))),
      links_(std::make_shared<const TasteLinks>(std::move(links))) {}

// Halves the score for each kHalfLifeDays passed, so 4 becomes 2 after one and 1 after two. Time
// is counted in whole minutes, and an age under a minute leaves the score alone. So does an update
// time in the future, which would otherwise make the score grow.
double Taste::decayed(int64_t updatedMs, int64_t nowMs, double score) {
    const int64_t minutes = (nowMs - updatedMs) / 60000;
    const double days = static_cast<double>(minutes) / 1440.0;
    if (!(days > 0)) return score;
    return score * std::pow(0.5, days / kHalfLifeDays);
}

double Taste::scoreAt(int64_t id, int64_t nowMs) const {
    const TrackTaste* t = tracks_->find(id);
    return t ? decayed(t->updatedMs, nowMs, t->score) : 0.0;
}

double Taste::score(int64_t id, const QDateTime& now) const { return scoreAt(id, now.toMSecsSinceEpoch()); }

std::optional<QDateTime> Taste::lastPlayed(int64_t id) const {
    const TrackTaste* t = tracks_->find(id);
    return t ? t->lastPlayed() : std::nullopt;
}

// The share of a track's full plays that fell in one part of the day: counts of 1, 0, 3 and 0 give
// 0.75 for part 2. An unknown track, a part outside 0 to 3 and a track without full plays give 0.
double Taste::partShare(int64_t id, int part) const {
    const TrackTaste* t = tracks_->find(id);
    if (!t || part < 0 || part > 3) return 0;
    const int sum = t->parts[0] + t->parts[1] + t->parts[2] + t->parts[3];
    return sum > 0 ? static_cast<double>(t->parts[part]) / sum : 0.0;
}

double Taste::link(int64_t from, int64_t to) const {
    const OrderedMap<int64_t, double>* map = links_->find(from);
    if (!map) return 0;
    const double* w = map->find(to);
    return w ? *w : 0.0;
}

Taste Taste::withScore(int64_t id, int64_t nowMs, double delta, bool full) const {
    TrackTaste next;
    const TrackTaste* old = tracks_->find(id);
    // The old score is faded to now before the change is added, and the time is then set to now,
    // so no stretch of time is faded twice. A score of 2 from one half-life ago counts as 1, and a
    // finish makes it 2 again.
    next.score = clamp_score(scoreAt(id, nowMs) + delta);
    if (old) {
        next.parts = old->parts;
        next.lastPlayedMs = old->lastPlayedMs;
    }
    if (full) ++next.parts[dayPart(QDateTime::fromMSecsSinceEpoch(nowMs))];
    next.updatedMs = nowMs;
    Taste out = *this;
    out.tracks_ = std::make_shared<const TasteTracks>(with_track(*tracks_, id, next, nowMs));
    return out;
}

Taste Taste::started(int64_t id, const QDateTime& now) const {
    const int64_t nowMs = now.toMSecsSinceEpoch();
    const TrackTaste* old = tracks_->find(id);
    // A known track keeps its score and its update time, so the fading goes on from the old
    // moment. A new one starts at 0, and only its last start says anything yet.
    TrackTaste next = old ? *old : TrackTaste{{}, 0, nowMs, std::nullopt};
    next.lastPlayedMs = nowMs;
    Taste out = *this;
    out.tracks_ = std::make_shared<const TasteTracks>(with_track(*tracks_, id, next, nowMs));
    return out;
}

Taste Taste::finished(int64_t id, const QDateTime& now, std::optional<int64_t> previous) const {
    Taste out = withScore(id, now.toMSecsSinceEpoch(), +1, true);
    // A track played twice running gets no link to itself.
    if (previous && *previous != id) out.links_ = std::make_shared<const TasteLinks>(linked(*links_, *previous, id));
    return out;
}

// Takes away as much as a finish adds, but touches neither the day parts nor the links.
Taste Taste::skipped(int64_t id, const QDateTime& now) const {
    return withScore(id, now.toMSecsSinceEpoch(), -1, false);
}

namespace {

void put_int(std::string& out, int64_t v) {
    // The longest 64-bit integer takes 20 characters with its sign, so the conversion cannot run
    // out of room.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// The shortest text that reads back as `v`, always with a fraction or an exponent (1.0, not 1).
void put_real(std::string& out, double v) {
    if (v == std::trunc(v) && std::abs(v) < 1e15) {  // the common case of link weights
        put_int(out, static_cast<int64_t>(v));
        out += ".0";
        return;
    }
    char buf[32];
    // JSON has no NaN or infinity, so 0 is written for them. Large whole numbers can come out as
    // bare digits: 1234567890123456 has neither point nor exponent and gets its ".0" below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0);
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// A score with 3 decimal places, trailing zeros after the first dropped (1.0, 0.25, 0.333): the
// shortest text of the rounded number.
void put_score(std::string& out, double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, clamp_score(v), std::chars_format::fixed, 3);
    while (end[-1] == '0' && end[-2] != '.') --end;
    out.append(buf, end);
}

}  // namespace

// Written directly: the profile is rewritten whole after every change (up to 3,000 tracks and
// 800 × 16 links), and no key needs escaping.
QString Taste::encode() const {
    // The text has the tracks under "t" as score, update time, last start or null, and day parts,
    // and the links under "n", for example
    // {"t":{"7":[1.5,1000,null,[0,1,0,0]]},"n":{"7":{"9":2.0}}}. parse depends on these positions.
    std::string out;
    // Only an estimate that saves regrowing; a longer text still fits.
    out.reserve(tracks_->size() * 56 + links_->size() * 16 * 14 + 32);
    out += "{\"t\":{";
    bool first = true;
    for (const auto& [id, t] : *tracks_) {
        if (!std::exchange(first, false)) out += ',';
        out += '"';
        put_int(out, id);
        out += "\":[";
        put_score(out, t.score);
        out += ',';
        put_int(out, t.updatedMs);
        out += ',';
        if (t.lastPlayedMs) {
            put_int(out, *t.lastPlayedMs);
        } else {
            out += "null";
        }
        out += ",[";
        for (int i = 0; i < 4; ++i) {
            if (i) out += ',';
            put_int(out, t.parts[static_cast<std::size_t>(i)]);
        }
        out += "]]";
    }
    out += "},\"n\":{";
    first = true;
    for (const auto& [from, map] : *links_) {
        if (!std::exchange(first, false)) out += ',';
        out += '"';
        put_int(out, from);
        out += "\":{";
        bool inner = true;
        for (const auto& [to, w] : map) {
            if (!std::exchange(inner, false)) out += ',';
            out += '"';
            put_int(out, to);
            out += "\":";
            put_real(out, w);
        }
        out += '}';
    }
    out += "}}";
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// One bad entry does not cost the rest: unusable tracks and links are skipped, and only text that
// is not a JSON object gives an empty profile. The size limits are left to later changes.
Taste Taste::parse(const std::optional<QString>& text) {
    const std::optional<Json> json = stored::read(text);
    if (!json || !json->is_object()) return Taste();
    std::vector<TasteTracks::Entry> tracks;
    if (auto t = json->find("t"); t != json->end() && t->is_object()) {
        tracks.reserve(t->size());
        for (const auto& [key, value] : t->items()) {
            // Three elements are enough for a track; the day parts are an optional fourth and stay
            // at zero when absent.
            const std::optional<int64_t> id = stored::decimal(key);
            if (!id || !value.is_array() || value.size() < 3 || !value[0].is_number() || !value[1].is_number())
                continue;
            const double score = value[0].get<double>();
            const std::optional<int64_t> updated = time_of(value[1]);
            if (!updated || !std::isfinite(score)) continue;
            TrackTaste track;
            track.score = clamp_score(score);
            track.updatedMs = *updated;
            if (value[2].is_number()) {
                track.lastPlayedMs = time_of(value[2]);
                if (!track.lastPlayedMs) continue;  // an unreadable time drops this entry only
            }
            if (value.size() >= 4) track.parts = parts_of(value[3]);
            tracks.emplace_back(*id, track);
        }
    }
    std::vector<TasteLinks::Entry> links;
    if (auto n = json->find("n"); n != json->end() && n->is_object()) {
        for (const auto& [key, value] : n->items()) {
            const std::optional<int64_t> from = stored::decimal(key);
            if (!from || !value.is_object()) continue;
            OrderedMap<int64_t, double> inner;
            for (const auto& [k, w] : value.items()) {
                const std::optional<int64_t> to = stored::decimal(k);
                if (!to || !w.is_number()) continue;
                const double weight = w.get<double>();
                // Finding the weakest link and summing the weights rely on positive, finite
                // numbers, so others are not let in. A track left without links is not listed.
                if (weight > 0 && std::isfinite(weight)) inner.set(*to, weight);
            }
            if (!inner.empty()) links.emplace_back(*from, std::move(inner));
        }
    }
    return Taste(TasteTracks(std::move(tracks)), TasteLinks(std::move(links)));
}

// ---------------------------------------------------------------------------------------------
// TasteController

using Change = std::function<Taste(const Taste&)>;

// Held by shared pointer in the running coroutines, so a load or a queued change can end in order
// after the controller is destroyed. The owner is cleared at that point, so it must be tested
// again after an await before it is used.
struct TasteController::Shared {
    TasteController* owner = nullptr;  // null once the controller is gone
    state::Container* container = nullptr;
    detail::Latch firstLoad;
    detail::SerialQueue queue;
    bool storedRead = false;      // the stored profile was read (absent counts as read)
    std::vector<Change> pending;  // changes made while the stored profile could not be read

    // Reads the stored profile; once read, the state is that profile with the pending changes.
    QCoro::Task<void> load(std::shared_ptr<PlaybackStore> store) {
        std::optional<QString> text;
        try {
            text = co_await store->read(kTasteKey);
        } catch (...) {
            qWarning("taste: the stored profile could not be read: %s",
                     qPrintable(state::error_text(std::current_exception())));
            // Leaves storedRead false, which makes the next update set its change aside and try
            // the read again.
            co_return;
        }
        if (!owner) co_return;
        Taste taste = Taste::parse(text);
        // The changes are replayed in the order they were made, on top of the stored profile. The
        // result replaces the state in memory, which already had them, so they do not count twice.
        for (const Change& c : pending) taste = c(taste);
        pending.clear();
        storedRead = true;
        owner->setState(std::move(taste));
    }
};

TasteController::TasteController() : shared_(std::make_shared<Shared>()) { shared_->owner = this; }

TasteController::~TasteController() { shared_->owner = nullptr; }

Taste TasteController::build(state::Ref ref) {
    std::shared_ptr<Shared> sh = shared_;
    if (sh->container) return state();  // a rebuild keeps the profile of the run
    sh->container = &ref.container();
    std::shared_ptr<PlaybackStore> store;
    try {
        store = ref.read(playbackStoreProvider);
    } catch (...) {
        qWarning("taste: no playback store: %s", qPrintable(state::error_text(std::current_exception())));
    }
    if (store) {
        // The pointers are passed as parameters, not captured: a coroutine keeps its parameters in
        // its frame, while captures would vanish with the temporary lambda at the end of this
        // statement.
        run_logged(
            [](std::shared_ptr<Shared> sh, std::shared_ptr<PlaybackStore> store) -> QCoro::Task<void> {
                co_await sh->load(store);
                // Reached after a failed read too, since load catches that failure. If the latch
                // stayed shut, every update would wait for ever.
                sh->firstLoad.open();
            }(sh, store),
            QStringLiteral("taste: loading"));
    } else {
        // With no store there is nothing to wait for, so updates are let through at once.
        sh->firstLoad.open();
    }
    return Taste();
}

QCoro::Task<void> TasteController::loaded() { return shared_->firstLoad.wait(); }

bool TasteController::isLoaded() const { return shared_->firstLoad.isOpen(); }

// The serial queue takes the changes one by one, so each is applied to the result of the one
// before it. The state changes before the write: if the write fails, the change still counts in
// memory and goes out with the next write, which holds the whole profile. Failures are logged and
// do not reach the caller.
QCoro::Task<void> TasteController::update(std::function<Taste(const Taste&, const QDateTime&)> change) {
    std::shared_ptr<Shared> sh = shared_;
    auto job = [sh, change = std::move(change)]() -> QCoro::Task<void> {
        co_await sh->firstLoad.wait();
        if (!sh->owner || !sh->container) co_return;
        // The time is taken once and bound into the change, so a later replay fades and stamps
        // scores as of this moment and not of the replay.
        const QDateTime now = sh->container->read(clockProvider)->now();
        Change applied = [change, now](const Taste& t) { return change(t, now); };
        sh->owner->setState(applied(sh->owner->state()));
        const std::shared_ptr<PlaybackStore> store = sh->container->read(playbackStoreProvider);
        if (!sh->storedRead) {
            // Must be added before the load, which replays the pending changes and would otherwise
            // replace the state with one that lacks this change.
            sh->pending.push_back(std::move(applied));
            co_await sh->load(store);
            if (!sh->storedRead || !sh->owner) co_return;  // never write over a profile not read
        }
        PlaybackBatch batch;
        // Encoded only now, so that after a late load the text holds the stored profile together
        // with the replayed changes.
        batch.emplace_back(kTasteKey, sh->owner->state().encode());
        try {
            co_await store->write(std::move(batch));
        } catch (...) {
            qWarning("taste: the profile could not be written: %s",
                     qPrintable(state::error_text(std::current_exception())));
        }
    };
    try {
        co_await sh->queue.run(std::move(job));
    } catch (...) {
        qWarning("taste: a change failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

QCoro::Task<void> TasteController::started(int64_t id) {
    return update([id](const Taste& t, const QDateTime& now) { return t.started(id, now); });
}

QCoro::Task<void> TasteController::finished(int64_t id, std::optional<int64_t> previous) {
    return update([id, previous](const Taste& t, const QDateTime& now) { return t.finished(id, now, previous); });
}

QCoro::Task<void> TasteController::skipped(int64_t id) {
    return update([id](const Taste& t, const QDateTime& now) { return t.skipped(id, now); });
}

QCoro::Task<void> TasteController::idle() {
    // The local copy keeps the queue alive during the wait, even if the controller is destroyed
    // meanwhile.
    std::shared_ptr<Shared> sh = shared_;
    co_await sh->queue.idle();
}

const state::NotifierProvider<TasteController> tasteProvider =
    state::NotifierProvider<TasteController>().named("taste");

}  // namespace kestova::playback
