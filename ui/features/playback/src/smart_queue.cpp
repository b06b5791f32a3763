#include "kestova/playback/smart_queue.hpp"

#include <QtCore/QHash>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kestova/playback/queue_controller.hpp"

namespace kestova::playback {

namespace {

constexpr double kMinWeight = 0.000001;
constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

class NoTaste final : public TasteReader {
public:
    bool has(int64_t) const override { return false; }
    double score(int64_t, const QDateTime&) const override { return 0; }
    std::optional<QDateTime> lastPlayed(int64_t) const override { return std::nullopt; }
    double partShare(int64_t, int) const override { return 0; }
    std::vector<std::pair<int64_t, double>> linksFrom(int64_t) const override { return {}; }
};

// ---------------------------------------------------------------------------------------------
// Keys as small integers: every text of one call is interned once, so that comparisons and the
// artist counts of the spreading are integer work. -1 is an absent field.

struct Compact {
    std::optional<int64_t> id;
    int artist = -1;
    int album = -1;
    int folder = -1;
};

bool same(int a, int b) { return a >= 0 && a == b; }

class KeyTable {
public:
    int intern(const std::optional<QString>& text) {
        if (!text) return -1;
        auto it = texts_.constFind(*text);
        if (it == texts_.constEnd()) it = texts_.insert(*text, static_cast<int>(texts_.size()));
        return it.value();
    }
    Compact of(const TrackKey& k) { return Compact{k.id, intern(k.artist), intern(k.album), intern(k.folder)}; }

    // The key of a library item, each distinct raw text normalised only once.
    Compact of(const api::LibraryItem& item) {
        Compact c;
        c.id = item.id;
        c.artist = raw(item.artist);
        c.album = raw(item.album);
        const std::string& path = item.path;
        const std::size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos && cut > 0) {
            const std::string_view dir(path.data(), cut);
            auto it = folders_.find(dir);
            if (it == folders_.end()) {
                const int id = intern(QString::fromUtf8(dir.data(), static_cast<qsizetype>(dir.size())).toLower());
                it = folders_.emplace(dir, id).first;
            }
            c.folder = it->second;
        }
        return c;
    }
    int size() const { return static_cast<int>(texts_.size()); }

private:
    int raw(const std::optional<std::string>& text) {
        if (!text) return -1;
        const std::string_view view(*text);
        auto it = raws_.find(view);
        if (it == raws_.end()) {
            const std::optional<QString> n = TrackKey::norm(QString::fromStdString(*text));
            it = raws_.emplace(view, intern(n)).first;
        }
        return it->second;
    }
    QHash<QString, int> texts_;
    // Views into the items of the call, which outlive the table.
    std::unordered_map<std::string_view, int> raws_;
    std::unordered_map<std::string_view, int> folders_;
};

// ---------------------------------------------------------------------------------------------
// Weighted order

// One key per weight, in list order: ln(r) / w with r = 1 − u in (0, 1].
std::vector<double> order_keys(const std::vector<double>& weights, RandomBits& random) {
    std::vector<double> keys(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double r = 1.0 - random.unit();
        const double w = weights[i] > kMinWeight ? weights[i] : kMinWeight;  // NaN counts as the least
        keys[i] = std::log(r) / w;
    }
    return keys;
}

// The first `count` positions by key, largest first (equal keys by position).
std::vector<int> top_positions(const std::vector<double>& keys, std::size_t count) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const auto larger = [&](int a, int b) { return keys[a] != keys[b] ? keys[a] > keys[b] : a < b; };
    count = std::min(count, order.size());
    if (count < order.size()) {
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(), larger);
        order.resize(count);
    } else {
        std::sort(order.begin(), order.end(), larger);
    }
    return order;
}

// ---------------------------------------------------------------------------------------------
// Spreading

std::vector<int> spread(const std::vector<int>& positions, const std::vector<Compact>& keys,
                        const std::optional<Compact>& before, int maxRun, int textCount) {
    std::vector<int> remaining = positions;
    std::vector<int> result;
    result.reserve(positions.size());
    int lastArtist = before ? before->artist : -1;
    int lastAlbum = before ? before->album : -1;
    int run = before && before->artist >= 0 ? 1 : 0;
    std::vector<int> counts(static_cast<std::size_t>(std::max(textCount, 0)), 0);
    std::vector<int> artists;  // the distinct artists among the positions
    for (int p : positions) {
        const int a = keys[p].artist;
        if (a < 0) continue;
        if (counts[a]++ == 0) artists.push_back(a);
    }
    const auto blocked = [&](int artist) { return same(artist, lastArtist) && run >= maxRun; };
    while (!remaining.empty()) {
        int dominant = -1;
        for (int a : artists)
            if (counts[a] * 2 > static_cast<int>(remaining.size())) {
                dominant = a;
                break;
            }
        std::size_t take = remaining.size();
        if (dominant >= 0 && !blocked(dominant)) {
            for (std::size_t i = 0; i < remaining.size(); ++i)
                if (keys[remaining[i]].artist == dominant) {
                    take = i;
                    break;
                }
        } else {
            for (std::size_t i = 0; i < remaining.size(); ++i) {
                const Compact& k = keys[remaining[i]];
                if (!blocked(k.artist) && !same(k.album, lastAlbum)) {
                    take = i;
                    break;
                }
            }
            if (take == remaining.size()) take = 0;
        }
        const int p = remaining[take];
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(take));
        result.push_back(p);
        const Compact& k = keys[p];
        if (k.artist >= 0) --counts[k.artist];
        run = same(k.artist, lastArtist) ? run + 1 : 1;
        lastArtist = k.artist;
        lastAlbum = k.album;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Taste and similarity

double weight_of(const TasteReader& taste, std::optional<int64_t> id, const QDateTime& now, int64_t nowMs,
                 bool favorite, int64_t gapMs) {
    if (!id) return favorite ? 1.4 : 1.0;
    const bool known = taste.has(*id);
    const double s = std::clamp(known ? taste.score(*id, now) : 0.0, -4.0, 3.0);
    double w = std::exp(0.35 * s);
    if (favorite) w *= 1.4;
    if (known) {
        const std::optional<QDateTime> last = taste.lastPlayed(*id);
        if (last && last->isValid() && nowMs - last->toMSecsSinceEpoch() < gapMs) w *= 0.3;
    }
    return w;
}

struct Seed {
    Compact key;
    std::vector<std::pair<int64_t, double>> links;  // sorted by id
};

std::vector<Seed> seeds_of(const std::vector<TrackKey>& keys, KeyTable& table, const TasteReader& taste) {
    std::vector<Seed> seeds;
    seeds.reserve(keys.size());
    for (const TrackKey& k : keys) {
        Seed s{table.of(k), {}};
        if (k.id) {
            s.links = taste.linksFrom(*k.id);
            std::sort(s.links.begin(), s.links.end());
        }
        seeds.push_back(std::move(s));
    }
    return seeds;
}

double similar(const std::vector<Seed>& seeds, const Compact& c) {
    double best = 0, links = 0;
    for (const Seed& s : seeds) {
        double m = same(s.key.artist, c.artist) ? 3 : 0;
        if (same(s.key.album, c.album)) m += 1.2;
        if (same(s.key.folder, c.folder)) m += 0.6;
        best = std::max(best, m);
        if (s.key.id && c.id && !s.links.empty()) {
            const auto it = std::lower_bound(s.links.begin(), s.links.end(), std::pair<int64_t, double>(*c.id, -1e300));
            if (it != s.links.end() && it->first == *c.id && it->second > 0) links += it->second;
        }
    }
    return best + 2.5 * links / (links + 2);
}

bool music(const api::LibraryItem& item) { return !item.video && !item.missing; }

// The radio over `items` (whose keys `keys` holds, or builds on demand): indexes into `items`.
std::vector<std::size_t> radio(int n, const std::set<int64_t>& excluded, const std::vector<const api::LibraryItem*>& items,
                               const QDateTime& now, RandomBits& random, const std::vector<TrackKey>& seedKeys,
                               const TasteReader& taste, bool closeOnly, KeyTable& table,
                               std::vector<std::optional<Compact>>& keys) {
    const std::vector<Seed> seeds = seeds_of(seedKeys, table, taste);
    std::vector<std::size_t> candidates;
    std::vector<double> closeness;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const api::LibraryItem& item = *items[i];
        if (!music(item) || excluded.count(item.id)) continue;
        if (!keys[i]) keys[i] = table.of(item);
        const double s = similar(seeds, *keys[i]);
        if (closeOnly && !(s > 0)) continue;
        candidates.push_back(i);
        closeness.push_back(s);
    }
    if (candidates.empty() || n < 1) return {};
    const int64_t nowMs = now.toMSecsSinceEpoch();
    const int64_t gapMs = std::chrono::milliseconds(std::chrono::hours(3)).count();
    std::vector<double> weights(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const api::LibraryItem& item = *items[candidates[c]];
        weights[c] = (closeness[c] + 0.15) * weight_of(taste, item.id, now, nowMs, item.favorite, gapMs);
    }
    const std::vector<int> top = top_positions(order_keys(weights, random), static_cast<std::size_t>(n));
    std::vector<Compact> pickKeys;
    pickKeys.reserve(top.size());
    for (int c : top) pickKeys.push_back(*keys[candidates[c]]);
    std::vector<int> places(top.size());
    std::iota(places.begin(), places.end(), 0);
    std::optional<Compact> before;
    if (!seeds.empty()) before = seeds.front().key;
    std::vector<std::size_t> out;
    out.reserve(top.size());
    for (int p : spread(places, pickKeys, before, 2, table.size())) out.push_back(candidates[top[p]]);
    return out;
}

}  // namespace

const TasteReader& TasteReader::none() {
    static const NoTaste empty;
    return empty;
}

// ---------------------------------------------------------------------------------------------
// Keys

std::optional<QString> TrackKey::norm(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString n = text->trimmed().toLower();
    if (n.isEmpty()) return std::nullopt;
    return n;
}

std::optional<QString> TrackKey::folderOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut <= 0) return std::nullopt;
    return path.left(cut).toLower();
}

TrackKey TrackKey::ofEntry(const QueueEntry& entry) {
    TrackKey k;
    k.id = entry.libraryId;
    k.artist = norm(entry.artist);
    k.album = norm(entry.album);
    if (entry.source.uri.scheme() == QLatin1String("file")) k.folder = folderOf(entry.source.uri.toLocalFile());
    return k;
}

TrackKey TrackKey::ofItem(const api::LibraryItem& item) {
    TrackKey k;
    k.id = item.id;
    if (item.artist) k.artist = norm(QString::fromStdString(*item.artist));
    if (item.album) k.album = norm(QString::fromStdString(*item.album));
    k.folder = folderOf(QString::fromStdString(item.path));
    return k;
}

// ---------------------------------------------------------------------------------------------
// The functions

double tasteWeight(const TasteReader& taste, std::optional<int64_t> id, const QDateTime& now, bool favorite,
                   std::chrono::milliseconds recentGap) {
    return weight_of(taste, id, now, now.toMSecsSinceEpoch(), favorite, recentGap.count());
}

std::vector<int> weightedOrder(const std::vector<double>& weights, RandomBits& random) {
    return top_positions(order_keys(weights, random), weights.size());
}

std::vector<int> spreadArtists(const std::vector<int>& positions, const std::vector<TrackKey>& keys,
                               const std::optional<TrackKey>& before, int maxRun) {
    KeyTable table;
    std::vector<Compact> compact;
    compact.reserve(keys.size());
    for (const TrackKey& k : keys) compact.push_back(table.of(k));
    std::optional<Compact> first;
    if (before) first = table.of(*before);
    return spread(positions, compact, first, maxRun, table.size());
}

std::vector<int> smartShuffleOrder(const std::vector<EntryRef>& entries, int current, const QDateTime& now,
                                   RandomBits& random, const TasteReader& taste) {
    const int n = static_cast<int>(entries.size());
    const bool inside = current >= 0 && current < n;
    std::vector<int> candidates;
    std::vector<double> weights;
    for (int i = 0; i < n; ++i) {
        if (i == current) continue;
        candidates.push_back(i);
        weights.push_back(tasteWeight(taste, entries[i]->libraryId, now, entries[i]->favorite));
    }
    std::vector<int> ordered;
    ordered.reserve(candidates.size());
    for (int p : weightedOrder(weights, random)) ordered.push_back(candidates[p]);
    KeyTable table;
    std::vector<Compact> keys;
    keys.reserve(entries.size());
    for (const EntryRef& e : entries) keys.push_back(table.of(TrackKey::ofEntry(*e)));
    std::optional<Compact> before;
    if (inside) before = keys[current];
    std::vector<int> result;
    result.reserve(entries.size());
    if (inside) result.push_back(current);
    for (int i : spread(ordered, keys, before, 1, table.size())) result.push_back(i);
    return result;
}

double similarity(const std::vector<TrackKey>& seeds, const TrackKey& candidate, const TasteReader& taste) {
    KeyTable table;
    const std::vector<Seed> s = seeds_of(seeds, table, taste);
    return similar(s, table.of(candidate));
}

std::vector<api::LibraryItem> radioPicks(int n, const std::set<int64_t>& excluded,
                                         const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                         RandomBits& random, const std::vector<TrackKey>& seeds,
                                         const TasteReader& taste, bool closeOnly) {
    std::vector<const api::LibraryItem*> pointers;
    pointers.reserve(items.size());
    for (const api::LibraryItem& item : items) pointers.push_back(&item);
    KeyTable table;
    std::vector<std::optional<Compact>> keys(items.size());
    std::vector<api::LibraryItem> out;
    for (std::size_t i : radio(n, excluded, pointers, now, random, seeds, taste, closeOnly, table, keys))
        out.push_back(items[i]);
    return out;
}

std::vector<api::LibraryItem> dailyMixPicks(const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                            int dayPart, RandomBits& random, const std::vector<int64_t>& recentIds,
                                            const TasteReader& taste) {
    constexpr std::size_t kMix = 30;
    std::vector<const api::LibraryItem*> pool;
    pool.reserve(items.size());
    for (const api::LibraryItem& item : items)
        if (music(item)) pool.push_back(&item);
    if (pool.empty()) return {};

    const int64_t nowMs = now.toMSecsSinceEpoch();
    const int64_t gapMs = std::chrono::milliseconds(std::chrono::hours(12)).count();
    std::vector<double> loved(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const api::LibraryItem& t = *pool[i];
        const double share = taste.has(t.id) ? taste.partShare(t.id, dayPart) : 0.0;
        loved[i] = weight_of(taste, t.id, now, nowMs, t.favorite, gapMs) *
                   (0.5 * std::log(static_cast<double>(t.playCount) + 1) + 1) * (1.5 * share + 1);
    }

    std::unordered_set<int64_t> taken;
    std::vector<std::size_t> picks;  // indexes into the pool
    const auto take = [&](std::size_t i) {
        if (!taken.insert(pool[i]->id).second) return false;
        picks.push_back(i);
        return true;
    };
    // Orders `list` (pool indexes) by its weights and takes up to k tracks not yet taken. Only the
    // head of the order can be reached: k tracks plus those already taken.
    const auto takeWeighted = [&](const std::vector<std::size_t>& list, const std::vector<double>& weights, int k) {
        const std::vector<int> order = top_positions(order_keys(weights, random), static_cast<std::size_t>(std::max(k, 0)) + taken.size());
        for (int p : order) {
            if (k < 1) break;
            if (take(list[p])) --k;
        }
    };

    // Loved tracks not heard of late.
    const std::unordered_set<int64_t> recent(recentIds.begin(), recentIds.end());
    std::vector<std::size_t> lovedList;
    std::vector<double> lovedWeights;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const api::LibraryItem& t = *pool[i];
        const bool known = taste.has(t.id);
        const bool liked = (known && taste.score(t.id, now) > 0.5) || t.favorite || t.playCount > 2;
        if (!liked || recent.count(t.id)) continue;
        if (known) {
            const std::optional<QDateTime> last = taste.lastPlayed(t.id);
            if (last && last->isValid() && (nowMs - last->toMSecsSinceEpoch()) / kDayMs <= 44) continue;
        }
        lovedList.push_back(i);
        lovedWeights.push_back(loved[i]);
    }
    takeWeighted(lovedList, lovedWeights, 6);

    // Tracks close to the latest plays.
    const std::vector<int64_t> latest(recentIds.begin(), recentIds.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, recentIds.size())));
    std::vector<TrackKey> seeds;
    for (int64_t id : latest) {
        if (std::any_of(seeds.begin(), seeds.end(), [&](const TrackKey& k) { return k.id == id; })) continue;
        const auto it = std::find_if(pool.begin(), pool.end(), [&](const api::LibraryItem* t) { return t->id == id; });
        if (it != pool.end()) seeds.push_back(TrackKey::ofItem(**it));
    }
    KeyTable table;
    std::vector<std::optional<Compact>> keys(pool.size());
    if (!seeds.empty()) {
        std::set<int64_t> excluded(taken.begin(), taken.end());
        excluded.insert(latest.begin(), latest.end());
        for (std::size_t i : radio(10, excluded, pool, now, random, seeds, taste, false, table, keys)) take(i);
    }

    // The rest by how much each track is loved now.
    std::vector<std::size_t> all(pool.size());
    std::iota(all.begin(), all.end(), 0);
    takeWeighted(all, loved, static_cast<int>(kMix) - static_cast<int>(picks.size()));

    // Shuffled, then spread.
    const std::vector<int> shuffled = weightedOrder(std::vector<double>(picks.size(), 1.0), random);
    std::vector<Compact> pickKeys;
    pickKeys.reserve(picks.size());
    for (std::size_t i : picks) {
        if (!keys[i]) keys[i] = table.of(*pool[i]);
        pickKeys.push_back(*keys[i]);
    }
    std::vector<api::LibraryItem> out;
    out.reserve(picks.size());
    for (int p : spread(shuffled, pickKeys, std::nullopt, 1, table.size())) out.push_back(*pool[picks[p]]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The queue panel's suggestions

const state::FutureProvider<std::vector<api::LibraryItem>> smartQueueProvider =
    state::FutureProvider<std::vector<api::LibraryItem>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<api::LibraryItem>> {
            const QueueState queue = ref.watch(queueProvider);
            const QueueEntry* current = queue.current();
            if (!current || !current->isLibraryAudio()) co_return std::vector<api::LibraryItem>{};
            std::vector<TrackKey> seeds;
            for (int p = queue.position; p >= 0 && seeds.size() < 3; --p)
                if (EntryRef e = queue.at(p); e && e->isLibraryAudio()) seeds.push_back(TrackKey::ofEntry(*e));
            std::set<int64_t> excluded;
            for (const EntryRef& e : queue.entries)
                if (e->libraryId) excluded.insert(*e->libraryId);
            SeededRandom random(static_cast<uint64_t>(*current->libraryId));
            const QDateTime now = ref.read(clockProvider)->now();
            std::shared_ptr<LibraryApi> library = ref.read(libraryApiProvider);
            const api::LibraryPage page = co_await library->tracks(3000, 0);
            co_return radioPicks(3, excluded, page.items, now, random, seeds, TasteReader::none(), true);
        })
        .autoDispose()
        .named("smartQueue");

}  // namespace kestova::playback
