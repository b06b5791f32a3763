/*
 * Chooses and orders tracks: the smart shuffle, radio picks, the daily mix and the queue panel's
 * suggestions. They share one path: a weight is worked out for each candidate from taste, and for
 * the radio also from closeness to seed tracks; a weighted random draw orders the candidates; then
 * spread rearranges the drawn ones so that artists and albums do not bunch up. Texts are compared
 * in normalised form, and interned as small integers for the spreading. Randomness, the time and
 * the taste data are passed in, so equal inputs with an equally seeded generator give equal
 * results.
 */
#include "kestova/playback/smart_queue.hpp"

#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kestova/api/music_rows.hpp"
#include "kestova/playback/queue_controller.hpp"

namespace kestova::playback {

namespace {

// The floor for weights used as divisors in order_keys. With a weight of 0, a draw of ln(1) = 0
// would give 0/0, a NaN key, and the sort's comparison would no longer be a valid ordering.
constexpr double kMinWeight = 0.000001;
constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Stands in when there is no taste profile: each track counts as unknown, so its taste weight is
// 1.0, or 1.4 for a favourite.
class NoTaste final : public TasteReader {
public:
    bool has(int64_t) const override { return false; }
    double score(int64_t, const QDateTime&) const override { return 0; }
    std::optional<QDateTime> lastPlayed(int64_t) const override { return std::nullopt; }
    double partShare(int64_t, int) const override { return 0; }
    std::vector<std::pair<int64_t, double>> linksFrom(int64_t) const override { return {}; }
};

// ---------------------------------------------------------------------------------------------
// Normalised texts as UTF-8: ASCII, the common case, is trimmed and lower-cased here; other texts
// go through Qt's Unicode rules. An empty result is an absent field.

// The white space that QString::trimmed removes, within ASCII.
bool ascii_space(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The index of the last "/" or "\\" of a path, or npos.
std::size_t last_separator(const std::string& path) {
    for (std::size_t i = path.size(); i-- > 0;)
        if (path[i] == '/' || path[i] == '\\') return i;
    return std::string::npos;
}

// `text` normalised (trimmed when `trim`, lower-cased) into `out`.
void normalise(std::string_view text, bool trim, std::string& out) {
    // Both branches have to give what TrackKey::norm and folderOf give for the same text, because
    // the results are compared with texts made there. The test covers the whole text, so a single
    // non-ASCII byte sends it through Qt.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii) {
        const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        out = (trim ? q.trimmed() : q).toLower().toStdString();
        return;
    }
    if (trim) {
        while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
        while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
    }
    out.assign(text.begin(), text.end());
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
}

// The three compared texts of a track, normalised; empty = absent.
struct Texts {
    std::string artist, album, folder;

    void of(const api::LibraryItem& item) {
        artist.clear();
        album.clear();
        folder.clear();
        if (item.artist) normalise(*item.artist, true, artist);
        if (item.album) normalise(*item.album, true, album);
        // A file directly under the root ("/a.mp3", cut 0) or a path without a separator has no
        // folder. Folder names are lower-cased but not trimmed, as in TrackKey::folderOf.
        const std::size_t cut = last_separator(item.path);
        if (cut != std::string::npos && cut > 0) normalise(std::string_view(item.path.data(), cut), false, folder);
    }
    void of(const TrackKey& k) {
        artist = k.artist ? k.artist->toStdString() : std::string();
        album = k.album ? k.album->toStdString() : std::string();
        folder = k.folder ? k.folder->toStdString() : std::string();
    }
};

// Two absent texts do not match; otherwise all tracks without an artist would count as one artist.
bool same(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

// One compared text of a library item as met in a pass over many items: ASCII text is compared in
// place (trimmed, case-insensitively), other text is normalised once into `scratch`.
struct Field {
    // Points either into the item's own string or into scratch. The item must therefore outlive
    // the comparison, and a Field must not be copied while in use, since the copy's view would
    // still point into the first one's scratch.
    std::string_view text;  // empty = absent
    bool normalised = false;
    std::string scratch;

    void set(std::string_view raw, bool trim) {
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        if (!ascii) {
            normalise(raw, trim, scratch);
            text = scratch;
            normalised = true;
            return;
        }
        if (trim) {
            while (!raw.empty() && ascii_space(raw.front())) raw.remove_prefix(1);
            while (!raw.empty() && ascii_space(raw.back())) raw.remove_suffix(1);
        }
        text = raw;
        normalised = false;
    }
    void clear() { text = {}; }
    // Equal to a normalised text (absent matches nothing).
    bool is(const std::string& norm) const {
        // Comparing sizes first is valid for text that is not yet normalised, because lower-casing
        // ASCII keeps its length. This also rejects unequal texts cheaply.
        if (norm.empty() || text.size() != norm.size()) return false;
        if (normalised) return text == norm;
        // From the end: paths and numbered names of one library share long beginnings.
        for (std::size_t i = norm.size(); i-- > 0;) {
            char ch = text[i];
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (ch != norm[i]) return false;
        }
        return true;
    }
};

// Meant to be reused over a whole pass: each call of `of` sets or clears all three fields, so
// nothing is carried over from the previous item.
struct ItemFields {
    Field artist, album, folder;
    void of(const api::LibraryItem& item) {
        if (item.artist) artist.set(*item.artist, true); else artist.clear();
        if (item.album) album.set(*item.album, true); else album.clear();
        const std::size_t cut = last_separator(item.path);
        if (cut != std::string::npos && cut > 0) folder.set(std::string_view(item.path.data(), cut), false);
        else folder.clear();
    }
};

// ---------------------------------------------------------------------------------------------
// Keys as small integers for the spreading: every text of one call is interned once, so that
// comparisons and the artist counts are integer work. -1 is an absent field.

struct Compact {
    int artist = -1;
    int album = -1;
};

bool same(int a, int b) { return a >= 0 && a == b; }

class KeyTable {
public:
    // Artist and album share one numbering, so a self-titled album gets the same number as its
    // artist. That does no harm, as artists are compared with artists and albums with albums.
    Compact of(const Texts& t) { return Compact{intern(t.artist), intern(t.album)}; }
    Compact of(const TrackKey& k) {
        texts_.of(k);
        return of(texts_);
    }
    Compact of(const api::LibraryItem& item) {
        texts_.of(item);
        return of(texts_);
    }
    int size() const { return static_cast<int>(ids_.size()); }

private:
    int intern(const std::string& text) {
        if (text.empty()) return -1;
        // A known text keeps its first number, a new one gets the next: "abba", "gold", "abba"
        // give 0, 1, 0. Numbers run from 0 to size() - 1, which lets spread use them as vector
        // indexes.
        return ids_.try_emplace(text, static_cast<int>(ids_.size())).first->second;
    }
    std::unordered_map<std::string, int> ids_;
    Texts texts_;
};

// ---------------------------------------------------------------------------------------------
// Weighted order

// One key per weight, in list order: ln(r) / w with r = 1 − u in (0, 1].
std::vector<double> order_keys(const std::vector<double>& weights, RandomBits& random) {
    std::vector<double> keys(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Taking 1 - u keeps 0 out of the logarithm. Keys are zero or negative, and a larger
        // weight pulls them towards 0: r = 0.5 gives about -0.69 at weight 1 and -0.35 at weight
        // 2, so the heavier track tends to come first. One number is drawn per weight, however few
        // positions are needed later.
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
    // Breaking ties by position makes the order fully determined by the keys, so the partial and
    // the full sort agree on the head.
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
    // Reorders the positions greedily, keeping the drawn order where the artist and album rules
    // allow it. With maxRun 1, no albums and the artists A A A B B, A holds more than half and
    // goes first; then A is blocked and B follows, and the result is A B A B A. The positions
    // index into keys, and textCount must exceed each artist number in them.
    std::vector<int> remaining = positions;
    std::vector<int> result;
    result.reserve(positions.size());
    int lastArtist = before ? before->artist : -1;
    int lastAlbum = before ? before->album : -1;
    // The preceding track counts as the first of a run: with maxRun 2, one more by the same artist
    // may follow directly; with maxRun 1, none while another choice exists.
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
        // More than half of what remains can belong to one artist at most, so the first hit is the
        // answer. Such an artist has to be placed whenever it is not blocked, or its tracks would
        // pile up at the end. The album rule is passed over in that case.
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
            // When each remaining track breaks a rule, the earliest is taken anyway. The rules are
            // preferences: no position is dropped, and the loop removes one per round and so ends.
            if (take == remaining.size()) take = 0;
        }
        const int p = remaining[take];
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(take));
        result.push_back(p);
        const Compact& k = keys[p];
        if (k.artist >= 0) --counts[k.artist];
        // An absent artist equals nothing, so the run starts again at 1 and such tracks never
        // block each other.
        run = same(k.artist, lastArtist) ? run + 1 : 1;
        lastArtist = k.artist;
        lastAlbum = k.album;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Taste and similarity

// The taste weight from a track's facts (none: not in the profile).
double weight_from(const std::optional<TasteReader::Facts>& facts, int64_t nowMs, bool favorite, int64_t gapMs) {
    // Without an entry the score is 0 and nothing was played: e^0 × the favourite's factor.
    if (!facts) return favorite ? 1.4 : 1.0;
    // The clamp bounds the score's factor between about 0.25 (score -4) and 2.86 (score 3), so no
    // track vanishes or takes over by score alone. A favourite with score 0 played within the gap
    // gets 1 × 1.4 × 0.3 = 0.42.
    double w = std::exp(0.35 * std::clamp(facts->score, -4.0, 3.0));
    if (favorite) w *= 1.4;
    if (facts->lastPlayedMs && nowMs - *facts->lastPlayedMs < gapMs) w *= 0.3;
    return w;
}

double weight_of(const TasteReader& taste, std::optional<int64_t> id, const QDateTime& now, int64_t nowMs,
                 bool favorite, int64_t gapMs) {
    // An entry without a library id cannot be looked up in the profile and is weighed like a track
    // the profile does not know.
    if (!id) return favorite ? 1.4 : 1.0;
    return weight_from(taste.facts(*id, now), nowMs, favorite, gapMs);
}

struct Seed {
    std::optional<int64_t> id;
    Texts texts;
};

// The seeds, and the sum of the co-listening weights from the seeds with an id to each track.
struct Seeds {
    std::vector<Seed> seeds;
    std::vector<std::pair<int64_t, double>> links;  // sorted by id, one pair per id

    Seeds(const std::vector<TrackKey>& keys, const TasteReader& taste) {
        seeds.reserve(keys.size());
        for (const TrackKey& k : keys) {
            Seed s;
            s.id = k.id;
            s.texts.of(k);
            seeds.push_back(std::move(s));
            if (!k.id) continue;
            for (const auto& [to, weight] : taste.linksFrom(*k.id))
                if (weight > 0) links.emplace_back(to, weight);
        }
        // Sorting brings equal ids together, so one pass can add them up: (7, 0.5) and (7, 1.0)
        // from two seeds become (7, 1.5). The sums stay sorted by id, which the binary search in
        // similar relies on.
        std::sort(links.begin(), links.end());
        std::vector<std::pair<int64_t, double>> summed;
        for (const auto& l : links) {
            if (!summed.empty() && summed.back().first == l.first)
                summed.back().second += l.second;
            else
                summed.push_back(l);
        }
        links = std::move(summed);
    }
    bool empty() const { return seeds.empty(); }
};

template <class Track>
double similar(const Seeds& seeds, std::optional<int64_t> id, const Track& t) {
    // The text score is that of the best single seed, not a sum: artist 3, album 1.2, folder 0.6,
    // so 4.8 at most. A candidate matching one seed fully thus beats one matching several seeds in
    // part.
    double best = 0, links = 0;
    for (const Seed& s : seeds.seeds) {
        double m = t.artist.is(s.texts.artist) ? 3 : 0;
        if (t.album.is(s.texts.album)) m += 1.2;
        if (t.folder.is(s.texts.folder)) m += 0.6;
        best = std::max(best, m);
    }
    if (id && !seeds.links.empty()) {
        // The stored weights are positive, so a pair with this very low weight sorts before the
        // entry for the id, and the search lands on that entry if it exists.
        const auto it = std::lower_bound(seeds.links.begin(), seeds.links.end(), std::pair<int64_t, double>(*id, -1e300));
        if (it != seeds.links.end() && it->first == *id) links = it->second;
    }
    // The co-listening part levels off: a sum of 2 adds 1.25, a sum of 6 adds 1.875, and it stays
    // below 2.5. Many links alone therefore cannot outweigh a matching artist.
    return best + 2.5 * links / (links + 2);
}

// A candidate given as normalised texts.
struct Normalised {
    struct Text {
        // Refers to the string without copying it, so the Texts it was made from must stay alive
        // during the comparison.
        const std::string& text;
        bool is(const std::string& norm) const { return same(text, norm); }
    };
    Text artist, album, folder;
};

bool music(const api::LibraryItem& item) { return !item.video && !item.missing; }

// The radio over `items`: indexes into `items`, in the spread order. `tasteWeights`, when given,
// holds each item's taste weight with the radio's gap of 3 hours.
std::vector<std::size_t> radio(int n, const std::set<int64_t>& excluded, const std::vector<const api::LibraryItem*>& items,
                               const QDateTime& now, RandomBits& random, const std::vector<TrackKey>& seedKeys,
                               const TasteReader& taste, bool closeOnly,
                               const std::vector<double>* tasteWeights = nullptr) {
    const Seeds seeds(seedKeys, taste);
    std::vector<std::size_t> candidates;
    std::vector<double> closeness;
    ItemFields fields;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const api::LibraryItem& item = *items[i];
        // Videos, missing files and excluded ids are dropped before the more costly text
        // comparison.
        if (!music(item) || excluded.count(item.id)) continue;
        double s = 0;
        if (!seeds.empty()) {
            fields.of(item);
            s = similar(seeds, item.id, fields);
        }
        // With closeOnly, a track sharing nothing with the seeds is left out altogether. Without
        // seeds each closeness is 0, so closeOnly then yields an empty result.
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
        // The given weights are indexed by the item's place in `items`, not by its place among the
        // candidates.
        const double w = tasteWeights ? (*tasteWeights)[candidates[c]]
                                      : weight_of(taste, item.id, now, nowMs, item.favorite, gapMs);
        // The 0.15 gives unrelated tracks a small chance and lets the draw work without seeds. At
        // equal taste, a track by a seed's artist weighs 3.15 against 0.15, 21 times as much.
        weights[c] = (closeness[c] + 0.15) * w;
    }
    const std::vector<int> top = top_positions(order_keys(weights, random), static_cast<std::size_t>(n));
    KeyTable table;
    std::vector<Compact> pickKeys;
    pickKeys.reserve(top.size());
    for (int c : top) pickKeys.push_back(table.of(*items[candidates[c]]));
    std::optional<Compact> before;
    // The first seed is treated as the track playing just before the picks. It must be interned
    // before table.size() is taken below, so that the count covers all numbers in use.
    if (!seedKeys.empty()) before = table.of(seedKeys.front());
    std::vector<int> places(top.size());
    std::iota(places.begin(), places.end(), 0);
    std::vector<std::size_t> out;
    out.reserve(top.size());
    // Two mappings are undone here: p is a place among the picks, top[p] a place among the
    // candidates, and candidates[...] the index into `items`.
    for (int p : spread(places, pickKeys, before, 2, table.size())) out.push_back(candidates[top[p]]);
    return out;
}

}  // namespace

std::vector<std::pair<int64_t, double>> ProfileTaste::linksFrom(int64_t id) const {
    std::vector<std::pair<int64_t, double>> out;
    if (const auto* links = taste_.links().find(id)) out.assign(links->begin(), links->end());
    return out;
}

std::vector<TrackKey> queueSeeds(const QueueState& queue, std::size_t count) {
    std::vector<TrackKey> seeds;
    // Walks back from the current place, so the current track comes first if it is library audio,
    // then earlier ones. With position 4, count 3 and a video at place 3, the seeds are places 4,
    // 2 and 1. A position of -1 gives none.
    for (int p = queue.position; p >= 0 && seeds.size() < count; --p)
        if (EntryRef e = queue.at(p); e && e->isLibraryAudio()) seeds.push_back(TrackKey::ofEntry(*e));
    return seeds;
}

std::optional<TasteReader::Facts> TasteReader::facts(int64_t id, const QDateTime& now) const {
    // Gathers the facts through the separate virtual calls, so a reader that implements just those
    // still works. ProfileTaste overrides this with a single lookup.
    if (!has(id)) return std::nullopt;
    Facts f;
    f.score = score(id, now);
    if (const std::optional<QDateTime> last = lastPlayed(id); last && last->isValid()) f.lastPlayedMs = last->toMSecsSinceEpoch();
    for (int part = 0; part < 4; ++part) f.shares[static_cast<std::size_t>(part)] = partShare(id, part);
    return f;
}

std::optional<TasteReader::Facts> ProfileTaste::facts(int64_t id, const QDateTime& now) const {
    const TrackTaste* t = taste_.tracks().find(id);
    if (!t) return std::nullopt;
    Facts f;
    f.score = Taste::decayed(t->updatedMs, now.toMSecsSinceEpoch(), t->score);
    f.lastPlayedMs = t->lastPlayedMs;
    // Turns the four counts into shares: 1, 1, 2, 0 become 0.25, 0.25, 0.5, 0. With a sum of 0 the
    // shares keep their initial values, which avoids a division by zero.
    const int sum = t->parts[0] + t->parts[1] + t->parts[2] + t->parts[3];
    if (sum > 0)
        for (std::size_t part = 0; part < 4; ++part) f.shares[part] = static_cast<double>(t->parts[part]) / sum;
    return f;
}

const TasteReader& TasteReader::none() {
    // The static object lives until the program ends, so the returned reference can be kept.
    static const NoTaste empty;
    return empty;
}

// ---------------------------------------------------------------------------------------------
// Keys

std::optional<QString> TrackKey::norm(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Text made up of white space alone becomes absent; "  Abba " becomes "abba".
    QString n = text->trimmed().toLower();
    if (n.isEmpty()) return std::nullopt;
    return n;
}

std::optional<QString> TrackKey::folderOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // lastIndexOf gives -1 when there is no separator, so this covers both a bare file name and a
    // file directly under the root.
    if (cut <= 0) return std::nullopt;
    return path.left(cut).toLower();
}

TrackKey TrackKey::ofEntry(const QueueEntry& entry) {
    TrackKey k;
    k.id = entry.libraryId;
    k.artist = norm(entry.artist);
    k.album = norm(entry.album);
    // Just local files have a folder; an entry with another scheme can match by artist, album or
    // co-listening.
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
    // Asks for all positions, so the result is a full permutation of the weights' indexes.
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
    // The current entry, if there is one, stays in front and is left out of the draw. With an
    // index out of range, such as -1, all entries are shuffled and none counts as preceding.
    // Either way each index appears once in the result.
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
    // weightedOrder returns places in the weights list; they are mapped back to entry indexes
    // here, since keys, and so spread, are indexed by entry.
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
    Texts texts;
    texts.of(candidate);
    return similar(Seeds(seeds, taste), candidate.id, Normalised{{texts.artist}, {texts.album}, {texts.folder}});
}

std::vector<api::LibraryItem> radioPicks(int n, const std::set<int64_t>& excluded,
                                         const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                         RandomBits& random, const std::vector<TrackKey>& seeds,
                                         const TasteReader& taste, bool closeOnly) {
    // What follows music is music: spoken word (audiobooks, podcasts, courses) takes no part here,
    // while the daily mix keeps it.
    std::vector<const api::LibraryItem*> pointers;
    // Pointers avoid copying the large items during the selection; they point into the caller's
    // vector, and just the picks are copied at the end.
    pointers.reserve(items.size());
    for (const api::LibraryItem& item : items)
        if (api::is_music(item)) pointers.push_back(&item);
    std::vector<api::LibraryItem> out;
    for (std::size_t i : radio(n, excluded, pointers, now, random, seeds, taste, closeOnly))
        out.push_back(*pointers[i]);
    return out;
}

std::vector<api::LibraryItem> dailyMixPicks(const std::vector<api::LibraryItem>& items, const QDateTime& now,
                                            int dayPart, RandomBits& random, const std::vector<int64_t>& recentIds,
                                            const TasteReader& taste) {
    constexpr int kMix = 30;
    const int64_t nowMs = now.toMSecsSinceEpoch();
    const int64_t gapMs = std::chrono::milliseconds(std::chrono::hours(12)).count();
    const std::unordered_set<int64_t> recent(recentIds.begin(), recentIds.end());

    // One pass over the items (they are large, the pool is not): the pool, every track's mix
    // weight, and the loved tracks not heard of late.
    const int64_t radioGapMs = std::chrono::milliseconds(std::chrono::hours(3)).count();
    std::vector<const api::LibraryItem*> pool;
    std::vector<double> weights;
    std::vector<double> radioWeights;  // the taste weights the radio step uses
    std::vector<std::size_t> lovedList;
    std::vector<double> lovedWeights;
    for (const api::LibraryItem& t : items) {
        if (!music(t)) continue;
        // One lookup serves both taste weights. They differ in the gap: a track played 5 hours ago
        // is damped to 0.3 in the mix (12 hours) but not in the radio step (3 hours).
        const std::optional<TasteReader::Facts> facts = taste.facts(t.id, now);
        const double share = facts && dayPart >= 0 && dayPart < 4 ? facts->shares[static_cast<std::size_t>(dayPart)] : 0.0;
        // Play count and share of the day part raise the weight and never lower it. For a plain
        // track with score 0, 3 plays and a share of 0.5: 1 × (0.5 × ln 4 + 1) × 1.75, about 2.96.
        // A dayPart outside 0 to 3 counts as share 0.
        const double w = weight_from(facts, nowMs, t.favorite, gapMs) *
                         (t.playCount ? 0.5 * std::log(static_cast<double>(t.playCount) + 1) + 1 : 1.0) * (1.5 * share + 1);
        bool loved = (facts && facts->score > 0.5) || t.favorite || t.playCount > 2;
        if (loved && recent.count(t.id)) loved = false;
        // Not heard for more than 44 whole days (or never, or not in the profile).
        if (loved && facts && facts->lastPlayedMs && (nowMs - *facts->lastPlayedMs) / kDayMs <= 44) loved = false;
        if (loved) {
            // pool.size() is the index this track is about to get, so it must be stored before the
            // push_back below. The three vectors pool, weights and radioWeights grow together and
            // share their indexes.
            lovedList.push_back(pool.size());
            lovedWeights.push_back(w);
        }
        pool.push_back(&t);
        weights.push_back(w);
        radioWeights.push_back(weight_from(facts, nowMs, t.favorite, radioGapMs));
    }
    if (pool.empty()) return {};

    std::unordered_set<int64_t> taken;
    std::vector<std::size_t> picks;  // indexes into the pool
    const auto take = [&](std::size_t i) {
        // The ids in `taken` keep a track from entering the mix twice, whichever step proposes it;
        // a repeat does not use up one of the wanted places.
        if (!taken.insert(pool[i]->id).second) return false;
        picks.push_back(i);
        return true;
    };
    // Orders `list` (pool indexes) by its weights and takes up to k tracks not yet taken. Only the
    // head of the order can be reached: k tracks plus those already taken.
    const auto takeWeighted = [&](const std::vector<std::size_t>* list, const std::vector<double>& w, int k) {
        // With 16 tracks taken and 14 wanted, the first 30 places suffice: even if all 16 stand at
        // the front, 14 others follow.
        const std::size_t reach = static_cast<std::size_t>(std::max(k, 0)) + taken.size();
        for (int p : top_positions(order_keys(w, random), reach)) {
            if (k < 1) break;
            if (take(list ? (*list)[p] : static_cast<std::size_t>(p))) --k;
        }
    };
    takeWeighted(&lovedList, lovedWeights, 6);

    // Tracks close to the latest plays.
    const std::vector<int64_t> latest(recentIds.begin(),
                                      recentIds.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, recentIds.size())));
    std::vector<TrackKey> seeds;
    for (int64_t id : latest) {
        // A track played several times among the latest five gives one seed. Ids that are not in
        // the pool, such as videos, give none.
        if (std::any_of(seeds.begin(), seeds.end(), [&](const TrackKey& k) { return k.id == id; })) continue;
        const auto it = std::find_if(pool.begin(), pool.end(), [&](const api::LibraryItem* t) { return t->id == id; });
        if (it != pool.end()) seeds.push_back(TrackKey::ofItem(**it));
    }
    if (!seeds.empty()) {
        std::set<int64_t> excluded(taken.begin(), taken.end());
        // The radio step must not return the latest plays themselves, but they stay open to the
        // final weighted step, which skips just what is already taken.
        excluded.insert(latest.begin(), latest.end());
        for (std::size_t i : radio(10, excluded, pool, now, random, seeds, taste, false, &radioWeights)) take(i);
    }

    // The rest by how much each track is loved now.
    takeWeighted(nullptr, weights, kMix - static_cast<int>(picks.size()));

    // Shuffled, then spread.
    const std::vector<int> shuffled = weightedOrder(std::vector<double>(picks.size(), 1.0), random);
    KeyTable table;
    std::vector<Compact> pickKeys;
    pickKeys.reserve(picks.size());
    for (std::size_t i : picks) pickKeys.push_back(table.of(*pool[i]));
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
            // Watching the queue makes the suggestions follow it; the clock, the library and the
            // taste profile are just read.
            const QueueState queue = ref.watch(queueProvider);
            const QueueEntry* current = queue.current();
            if (!current || !current->isLibraryAudio()) co_return std::vector<api::LibraryItem>{};
            const std::vector<TrackKey> seeds = queueSeeds(queue);
            std::set<int64_t> excluded;
            // Goes over all entries, played and upcoming, so nothing already in the queue is
            // suggested.
            for (const EntryRef& e : queue.entries)
                if (e->libraryId) excluded.insert(*e->libraryId);
            // Seeding with the current track's id starts the same random sequence each time for
            // that track, so a recomputation does not reshuffle by chance. The id is read after
            // the library audio check above.
            SeededRandom random(static_cast<uint64_t>(*current->libraryId));
            const QDateTime now = ref.read(clockProvider)->now();
            std::shared_ptr<LibraryApi> library = ref.read(libraryApiProvider);
            // Clock, library and container are fetched through ref before the first co_await;
            // after it the coroutine works with these locals, and the shared pointer keeps the
            // library alive while its answer is awaited.
            state::Container& container = ref.container();
            const api::LibraryPage page = co_await library->tracks(3000, 0);
            // The profile has to be loaded before it is read on the next line, or the weights
            // could come from a profile that is still empty.
            co_await container.notifier(tasteProvider).loaded();
            const ProfileTaste taste(container.read(tasteProvider));
            // closeOnly is true, so the panel shows fewer than 3 suggestions, or none, rather than
            // filling up with unrelated tracks.
            co_return radioPicks(3, excluded, page.items, now, random, seeds, taste, true);
        })
        .autoDispose()
        .named("smartQueue");

}  // namespace kestova::playback
