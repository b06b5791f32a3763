/*
 * Finds media rows that look like copies of one work and ranks the copies best first. Rows of the
 * same kind and folded title are clustered by close duration and compatible artist, then each
 * cluster of two or more becomes a group whose versions are ordered by quality. One entry point
 * works on records already in memory; the other reads the database in two short locked passes with
 * the clustering done between them. Both go through the same clustering, ranking and final
 * sorting, and the clustering relies on its input being in id order.
 */
#include "kestova/library/duplicates.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "kestova/api/utf8.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/media_item.hpp"
#include "kestova/storage/media_store.hpp"
#include "text.hpp"

namespace kestova::library {
namespace {

// In seconds, and inclusive: a row exactly 2.0 away from a cluster's anchor still joins it.
constexpr double kDurationTolerance = 2.0;

// Gives "flac" for "a/b.flac", with the case kept as it is in the path; the caller lower-cases it.
std::optional<std::string> extension_text(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (ext.size() < 2) return std::nullopt;  // no extension, or a bare dot
    ext.erase(0, 1);
    // A path may hold bytes that are not UTF-8, and this text ends up in the format field of the
    // API record, so such an extension counts as none.
    if (!api::is_valid_utf8(ext)) return std::nullopt;
    return ext;
}

// Compares exactly, so the name must already be lower-cased; version_facts does that before
// calling.
bool is_lossless_format(const std::string& f) {
    static constexpr std::string_view kLossless[] = {"flac", "alac", "wav", "ape", "wavpack", "tta", "truehd"};
    for (auto l : kLossless)
        if (f == l) return true;
    // The PCM codecs differ in what follows the prefix, so the prefix alone decides: "pcm_s16le"
    // and "pcm_f32le" both count.
    return f.size() >= 4 && f.compare(0, 4, "pcm_") == 0;
}

struct GroupKey {
    storage::MediaKind kind;
    std::string title;
    // Equality covers the same two fields the hash mixes, so equal keys hash alike, and titles
    // whose hashes collide are still told apart.
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    std::size_t operator()(const GroupKey& k) const noexcept {
        return std::hash<std::string>()(k.title) * 31u + static_cast<std::size_t>(k.kind);
    }
};

// Needs at least one row, because the group's kind and title are read from the front version.
// Callers pass clusters of two or more.
DuplicateGroup rank_cluster(std::vector<storage::MediaRecord> rows) {
    DuplicateGroup g;
    g.versions.reserve(rows.size());
    for (auto& r : rows) {
        // The facts must be taken before the row is moved into the version, since they are read
        // from its path and codecs.
        VersionFacts f = version_facts(r);
        g.versions.push_back({std::move(r), std::move(f)});
    }
    // Best first: lossless, then greater height, then higher bitrate, then larger file. An unknown
    // height or bitrate counts as 0 and so loses to a known one. A 1080-line video at 4000 kbps
    // therefore goes before a 720-line one at 8000. Full ties keep the incoming order, which is
    // shorter duration, then lower id.
    std::stable_sort(g.versions.begin(), g.versions.end(), [](const DuplicateVersionRow& a, const DuplicateVersionRow& b) {
        if (a.facts.lossless != b.facts.lossless) return a.facts.lossless;
        uint32_t ha = a.row.height.value_or(0), hb = b.row.height.value_or(0);
        if (ha != hb) return ha > hb;
        uint32_t ka = a.facts.kbps.value_or(0), kb = b.facts.kbps.value_or(0);
        if (ka != kb) return ka > kb;
        return a.row.size_bytes > b.row.size_bytes;
    });
    const auto& first = g.versions.front().row;
    g.kind = first.kind;
    g.title = first.title;
    // Artist and album are searched separately from the best version down, so a best copy without
    // tags still yields a labelled group, and the two values may come from different rows.
    for (const auto& v : g.versions)
        if (v.row.artist) {
            g.artist = v.row.artist;
            break;
        }
    for (const auto& v : g.versions)
        if (v.row.album) {
            g.album = v.row.album;
            break;
        }
    return g;
}

}  // namespace

// Folds a title or artist name for comparison: white space is dropped at both ends, inner runs
// become one space, and letters are lower-cased. "  The \t Wall " becomes "the wall". A text of
// nothing but white space gives an empty key.
std::string title_key(std::string_view text) {
    // ASCII text (most titles) needs no case tables: its white space is 0x09–0x0D and the space.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out;
        out.reserve(text.size());
        bool pending_space = false;
        for (char c : text) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                // A space is remembered here and written when the next visible character arrives.
                // Leading space is never remembered because the output is still empty, and
                // trailing space is never written because nothing follows it.
                pending_space = !out.empty();
                continue;
            }
            if (pending_space) out.push_back(' ');
            pending_space = false;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return out;
    }
    icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString joined;
    bool pending_space = false;
    for (int32_t i = 0; i < in.length();) {
        UChar32 cp = in.char32At(i);
        // A code point outside the basic plane takes two UTF-16 units, so the step must follow its
        // length or the next read would land inside a surrogate pair.
        i += U16_LENGTH(cp);
        if (u_isUWhiteSpace(cp)) {
            pending_space = joined.length() > 0;
            continue;
        }
        if (pending_space) joined.append(static_cast<UChar>(0x20));
        pending_space = false;
        joined.append(cp);
    }
    // The root locale keeps keys independent of the machine's language; under Turkish rules "I"
    // would fold differently. Lower-casing the joined string as a whole also lets mappings that
    // depend on neighbouring letters, such as the Greek final sigma, work.
    joined.toLower(icu::Locale::getRoot());
    std::string out;
    joined.toUTF8String(out);
    return out;
}

// Derives format, losslessness and average bitrate from the row alone, without opening the file.
VersionFacts version_facts(const storage::MediaRecord& row) {
    VersionFacts f;
    bool audio = row.kind == storage::MediaKind::Audio;
    const auto& codec = audio ? row.audio_codec : row.video_codec;
    // The codec found in the file wins over the extension, as a container such as .m4a can hold
    // either a lossy or a lossless stream.
    std::optional<std::string> raw = codec ? codec : extension_text(row.path);
    if (raw) f.format = lower_text(*raw);
    // Lossless is reported for audio rows alone; a video keeps false whatever its codec, so
    // ranking starts with height for videos.
    f.lossless = audio && f.format && is_lossless_format(*f.format);
    // Without a positive duration and a size the bitrate stays unset instead of becoming a
    // division by zero or a misleading 0.
    if (row.duration_secs && *row.duration_secs > 0 && row.size_bytes != 0) {
        // Bytes to kilobits per second: 30,000,000 bytes over 240 seconds is 240,000,000 bits /
        // 240 / 1000 = 1000 kbps. This is the whole file's average, so embedded covers and other
        // streams count too.
        double k = std::round(static_cast<double>(row.size_bytes) * 8.0 / *row.duration_secs / 1000.0);
        if (!(k >= 0)) k = 0;  // also catches NaN
        // Converting a double beyond the range of uint32_t is undefined, so a huge size over a
        // tiny duration is held at the maximum.
        f.kbps = k >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(k);
    }
    return f;
}

namespace {

// What clustering needs of a row; the full rows are read only for the rows that end in a set.
struct Candidate {
    int64_t id;
    storage::MediaKind kind;
    std::string title;
    double duration;
    std::optional<std::string> artist;
};

// The clusters of two or more candidates, as indexes into `rows` (which are in id order), each
// in shorter-duration-then-lower-id order.
std::vector<std::vector<std::size_t>> cluster_candidates(const std::vector<Candidate>& rows) {
    std::unordered_map<GroupKey, std::vector<std::size_t>, GroupKeyHash> groups;
    // Indexes are appended in ascending order, so every group starts out in id order.
    for (std::size_t i = 0; i < rows.size(); ++i) groups[GroupKey{rows[i].kind, title_key(rows[i].title)}].push_back(i);

    // The anchor is the duration of the first member and does not move as others join, which keeps
    // a chain of small steps from stretching a cluster. With durations 200, 201.5 and 203, the
    // third is 3 from the anchor and opens a new cluster, although it is 1.5 from the second.
    struct Cluster {
        std::optional<std::string> artist;
        double anchor = 0;
        std::vector<std::size_t> rows;
    };
    std::vector<std::vector<std::size_t>> out;
    for (auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        // Stability matters: equal durations keep their id order, which gives the order promised
        // above. Sorting first also makes each anchor the shortest duration of its cluster.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return rows[a].duration < rows[b].duration; });
        std::vector<Cluster> clusters;
        for (std::size_t i : members) {
            std::optional<std::string> artist;
            if (rows[i].artist) artist = title_key(*rows[i].artist);
            const double d = rows[i].duration;
            Cluster* home = nullptr;
            for (auto& c : clusters) {
                if (std::fabs(d - c.anchor) > kDurationTolerance) continue;
                // An unknown artist on either side is no conflict; two known artists must fold to
                // the same key.
                if (artist && c.artist && *artist != *c.artist) continue;
                home = &c;
                break;
            }
            if (home) {
                // A cluster opened by a row without an artist takes the first artist that joins.
                // With rows of no artist, "A" and "B" at 200, 200.5 and 201 seconds, "A" joins and
                // fixes the artist, so "B" has to start its own cluster.
                if (!home->artist) home->artist = std::move(artist);
                home->rows.push_back(i);
            } else {
                clusters.push_back(Cluster{std::move(artist), d, {i}});
            }
        }
        for (auto& c : clusters)
            if (c.rows.size() >= 2) out.push_back(std::move(c.rows));
    }
    return out;
}

// Sorted by the lower-cased title (byte order), then by the id of the first version.
std::vector<DuplicateGroup> sort_sets(std::vector<DuplicateGroup> sets) {
    // The sort works on small key and index pairs, so titles are lower-cased once and whole groups
    // are not swapped about. The groups are moved out afterwards, because the comparison still
    // reads their first version.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) order.emplace_back(lower_text(sets[i].title), i);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return sets[a.second].versions.front().row.id < sets[b.second].versions.front().row.id;
    });
    std::vector<DuplicateGroup> sorted;
    sorted.reserve(sets.size());
    for (auto& [_, i] : order) sorted.push_back(std::move(sets[i]));
    return sorted;
}

// The prefilter key of the candidate statement's own rules: the kind text and the title without
// spaces at either end, ASCII letters lower-cased (SQLite's trim and lower).
std::string prefilter_key(std::string_view kind, std::string_view title) {
    std::size_t b = title.find_first_not_of(' ');
    std::size_t e = title.find_last_not_of(' ');
    std::string key(kind);
    // The zero byte marks where the kind ends, so the end of a kind cannot run into the start of a
    // title.
    key.push_back('\0');
    // A title that is empty or all spaces adds nothing, so such titles of one kind share a key.
    if (b != std::string_view::npos) key += detail::ascii_lower(title.substr(b, e - b + 1));
    return key;
}

}  // namespace

// Groups records the caller already holds and consumes them. The missing flag is not looked at
// here, so the caller decides which rows to pass.
std::vector<DuplicateGroup> group_duplicates(std::vector<storage::MediaRecord> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const storage::MediaRecord& a, const storage::MediaRecord& b) { return a.id < b.id; });
    // Clustering compares durations, so rows without one cannot take part. They must go before the
    // candidates are built, because an index into the candidates is later used as an index into
    // the records.
    std::erase_if(records, [](const storage::MediaRecord& r) { return !r.duration_secs; });
    std::vector<Candidate> rows;
    rows.reserve(records.size());
    for (const auto& r : records) rows.push_back({r.id, r.kind, r.title, *r.duration_secs, r.artist});
    std::vector<DuplicateGroup> sets;
    for (const auto& cluster : cluster_candidates(rows)) {
        std::vector<storage::MediaRecord> members;
        // A row joins at most one cluster, so no record is moved out twice.
        for (std::size_t i : cluster) members.push_back(std::move(records[i]));
        sets.push_back(rank_cluster(std::move(members)));
    }
    return sort_sets(std::move(sets));
}

// Takes the library lock itself, twice, and leaves it free while keys are built and clusters
// formed, so other users of the library wait for the reads alone. An error in reading any row
// fails the whole search.
LibraryResult<std::vector<DuplicateGroup>> find_duplicate_sets(Library& library) {
    // 1. Under the lock, the few columns clustering needs of every present row with a duration.
    struct Light {
        int64_t id;
        std::string kind;
        std::string title;
        double duration;
        std::optional<std::string> artist;
    };
    std::vector<Light> light;
    {
        auto guard = library.lock();
        // The id order is what cluster_candidates expects of its input, and the later steps
        // preserve it.
        auto st = guard->prepare(
            "SELECT id, kind, title, duration_secs, artist FROM media "
            "WHERE missing = 0 AND duration_secs IS NOT NULL ORDER BY id");
        if (!st) return library_fail(std::move(st.error()));
        for (;;) {
            auto step = st->step();
            if (!step) return library_fail(std::move(step.error()));
            if (!*step) break;
            auto id = st->integer(0);
            auto kind = st->text(1);
            auto title = st->text(2);
            auto duration = st->real(3);
            auto artist = st->opt_text(4);
            if (!id) return library_fail(std::move(id.error()));
            if (!kind) return library_fail(std::move(kind.error()));
            if (!title) return library_fail(std::move(title.error()));
            if (!duration) return library_fail(std::move(duration.error()));
            if (!artist) return library_fail(std::move(artist.error()));
            light.push_back({*id, std::move(*kind), std::move(*title), *duration, std::move(*artist)});
        }
    }

    // 2. The prefilter without the lock: only rows whose kind and trimmed, ASCII-folded title
    //    repeat go further; a kind text other than video or audio among them fails the search.
    //    The keys are counted by their hashes first (16 bytes a row, where every key kept with its
    //    count took some 150 bytes: 150 MB at a million rows); only rows that share a hash are
    //    compared by their keys.
    std::vector<std::pair<std::size_t, uint32_t>> hashed;  // (hash of the key, row)
    hashed.reserve(light.size());
    // A 32-bit row index beside a 64-bit hash keeps the pair at the 16 bytes mentioned above.
    for (uint32_t i = 0; i < light.size(); ++i)
        hashed.emplace_back(std::hash<std::string>{}(prefilter_key(light[i].kind, light[i].title)), i);
    std::sort(hashed.begin(), hashed.end());
    std::vector<bool> repeated(light.size(), false);
    std::vector<std::pair<std::string, uint32_t>> run;  // the keys of one hash, with their rows
    for (std::size_t b = 0, e = 0; b < hashed.size(); b = e) {
        for (e = b + 1; e < hashed.size() && hashed[e].first == hashed[b].first;) ++e;
        // A hash that occurs once cannot belong to a repeated key, so its key is never built
        // again.
        if (e - b < 2) continue;
        run.clear();
        for (std::size_t k = b; k < e; ++k)
            run.emplace_back(prefilter_key(light[hashed[k].second].kind, light[hashed[k].second].title), hashed[k].second);
        // Different keys can share a hash, so the run is sorted by the real keys. If three rows
        // share a hash with keys A, A and B, the two A rows are marked and B is not.
        std::sort(run.begin(), run.end());
        for (std::size_t x = 0, y = 0; x < run.size(); x = y) {
            for (y = x + 1; y < run.size() && run[y].first == run[x].first;) ++y;
            if (y - x >= 2)
                for (std::size_t k = x; k < y; ++k) repeated[run[k].second] = true;
        }
    }
    std::vector<Candidate> rows;
    for (std::size_t i = 0; i < light.size(); ++i) {
        if (!repeated[i]) continue;
        auto kind = storage::parse_media_kind(light[i].kind);
        if (!kind) return library_fail(storage::StorageError::corrupted("kind"));
        // The strings are moved out of the light rows, which are not read again after this loop.
        rows.push_back({light[i].id, *kind, std::move(light[i].title), light[i].duration, std::move(light[i].artist)});
    }
    auto clusters = cluster_candidates(rows);
    if (clusters.empty()) return std::vector<DuplicateGroup>{};

    // 3. The full rows of the clustered ones. A row changed meanwhile (gone, missing, retitled …)
    //    leaves its cluster, which then needs two rows still.
    std::vector<DuplicateGroup> sets;
    std::vector<std::vector<storage::MediaRecord>> full(clusters.size());
    {
        auto guard = library.lock();
        for (std::size_t k = 0; k < clusters.size(); ++k) {
            for (std::size_t i : clusters[k]) {
                auto r = storage::get_media_by_id(*guard, rows[i].id);
                if (!r) {
                    // A row deleted between the two locked passes merely drops out; other storage
                    // errors end the search.
                    if (r.error().kind() == storage::StorageError::Kind::NotFound) continue;
                    return library_fail(std::move(r.error()));
                }
                const Candidate& c = rows[i];
                // Each value the clustering relied on must still be the same, otherwise the row
                // might no longer belong with the others. A duration that has since been cleared
                // compares unequal and drops the row as well.
                if (r->missing || r->kind != c.kind || r->title != c.title || r->duration_secs != c.duration ||
                    r->artist != c.artist)
                    continue;
                full[k].push_back(std::move(*r));
            }
        }
    }
    // Ranking needs nothing but the rows read above, so it runs after the lock is released. The
    // cluster order was kept while reading, and ties in the ranking fall back on it.
    for (auto& members : full)
        if (members.size() >= 2) sets.push_back(rank_cluster(std::move(members)));
    return sort_sets(std::move(sets));
}

// Consumes the group, keeping its best-first version order.
api::DuplicateSet duplicate_set_to_record(DuplicateGroup group) {
    api::DuplicateSet out;
    out.isVideo = group.kind != storage::MediaKind::Audio;
    out.title = std::move(group.title);
    out.artist = std::move(group.artist);
    out.album = std::move(group.album);
    out.versions.reserve(group.versions.size());
    for (auto& v : group.versions) {
        api::DuplicateVersion dv;
        dv.sizeBytes = v.row.size_bytes;
        dv.height = v.row.height;
        dv.format = std::move(v.facts.format);
        dv.lossless = v.facts.lossless;
        dv.kbps = v.facts.kbps;
        // This takes the row over, so the size and height have to be copied out before it.
        dv.item = media_record_to_item(std::move(v.row));
        out.versions.push_back(std::move(dv));
    }
    return out;
}

}  // namespace kestova::library
