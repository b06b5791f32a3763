/*
 * Supplies the album and artist pages of the library: it loads groups and their tracks, sorts and
 * filters them, formats counts, sizes and durations, and remembers how each kind is displayed.
 * groupsProvider keeps the last list with a token and asks the core only for later changes, while
 * groupTracksProvider loads the tracks of one group. A hook registered at start-up invalidates
 * both at each library refresh. The sorting, layout and page functions work on plain data passed
 * to them; GroupViewsController holds the chosen sort and list mode and writes both kinds under
 * one settings key.
 */
#include "kestova/library/groups.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include "kestova/api/group_changes.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvGroups, "kestova.library.groups")

namespace kestova::library {

using l10n::Text;

namespace {

// Contains a non-ASCII character, so it has to be read as UTF-8 when it becomes a QString. Adding
// a char pointer to a QString does that, and the join in group_page names the encoding itself.
constexpr const char* kSeparator = " · ";
const QString kViewsKey = QStringLiteral("groupViews");

QString text_of(const l10n::L10n& texts, Text key) { return qtext(texts.text(key)); }
// Lower-casing is how names are matched and sorted here without regard to case, so both sides of a
// comparison need it.
QString lower(const std::string& s) { return QString::fromStdString(s).toLower(); }

// The value of a future provider once it has settled (read again after every change).
template <class T>
QCoro::Task<T> settled(QPointer<state::Container> c, state::FutureProvider<T> p) {
    if (!c) throw state::StateError("groups: the state container is gone");
    if (c->read(p).isLoading()) {
        // The gate is shared with the watcher, which may be called several times; only the first
        // open has an effect.
        auto gate = std::make_shared<Gate>();
        state::Subscription watch = c->watch(p, [gate](const state::AsyncValue<T>& v) {
            if (!v.isLoading()) gate->open();
        });
        // Read again after subscribing: a value that has settled by now might not be announced any
        // more, and the wait would then not end.
        if (!c->read(p).isLoading()) gate->open();
        Gate::Awaiter wait{gate};
        co_await wait;
    }
    if (!c) throw state::StateError("groups: the state container is gone");
    T value = c->read(p).requireValue();
    co_return value;
}

// Every library refresh renews the groups and the tracks of every group page.
const bool kRefreshHook = [] {
    // This registration is the link to refreshLibrary, which knows nothing of groups itself. It
    // runs during static initialisation, and the bool exists so that it does. The rank sets its
    // place among the other hooks.
    add_library_refresh_hook(30, [](state::Container& c) { invalidateGroups(c); });
    return true;
}();

}  // namespace

// The name is the JSON key of the stored views, the prefix in state_key and the kind sent to the
// core, so a change here affects all three.
QString group_kind_name(GroupKind kind) {
    return kind == GroupKind::artist ? QStringLiteral("artist") : QStringLiteral("album");
}

std::optional<GroupKind> group_kind_of(const QString& name) {
    if (name == QLatin1String("album")) return GroupKind::album;
    if (name == QLatin1String("artist")) return GroupKind::artist;
    return std::nullopt;
}

// The kind comes first so that an album and an artist of the same name get different keys, such as
// album:X and artist:X.
std::string state_key(const GroupKey& key) {
    return group_kind_name(key.kind).toStdString() + ":" + key.name.toStdString();
}

namespace {

// The groups of each kind as last answered by the core, with the answer's token, kept for the
// library the API reads: a later load asks only for what changed since.
struct KeptGroups {
    // Stays 0 until the first answer, so 0 is what the first request sends.
    uint64_t token = 0;
    // Null until the first answer, which is how follow_groups tells "nothing loaded yet" from an
    // empty library.
    SharedGroups groups;
};
using KeptGroupKinds = std::map<GroupKind, std::shared_ptr<KeptGroups>>;

const state::Provider<std::shared_ptr<KeptGroupKinds>> keptGroupsProvider =
    state::Provider<std::shared_ptr<KeptGroupKinds>>([](state::Ref ref) {
        // Watched for the dependency alone: a new library API rebuilds this map, so a token from
        // the old library is not sent to the new one.
        ref.watch(libraryApiProvider);
        return std::make_shared<KeptGroupKinds>();
    }).named("keptGroups");

// Brings `kept` up to date and answers it: the same list when nothing changed, else a new one
// (the list answered before stays as it was for those who hold it). A load that started later may
// have moved the kept groups meanwhile: the changes answered since the older token are then asked
// again from the newer one (a few times at most, then the kept groups as they are).
QCoro::Task<SharedGroups> follow_groups(std::shared_ptr<ui::LibraryApi> api, std::string kind,
                                        std::shared_ptr<KeptGroups> kept) {
    // Suppose two loads both send token 5. The first to return moves the kept token to 7; the
    // second then finds 7 instead of 5, throws its own answer away and asks again with 7.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint64_t sent = kept->token;
        api::LibraryGroupChanges changes = co_await api->groupChanges(kind, sent);
        // No co_await lies between this test and the end of the merge, so on a single thread no
        // other load can alter kept in between.
        if (kept->token != sent) continue;
        kept->token = changes.token;
        // Keeping the pointer lets holders see that the list is the same one. A first load or a
        // full answer does not leave here even when it is empty, since it has to set a list.
        if (kept->groups && !changes.full && changes.groups.empty() && changes.removed.empty()) break;
        std::vector<api::LibraryGroup> merged;
        // The merge works on a copy, because the kept list is const and shared with those who
        // received it. A full answer starts from an empty list, which also drops groups that no
        // longer exist.
        if (kept->groups && !changes.full) merged = *kept->groups;
        api::merge_group_changes(merged, std::move(changes));
        kept->groups = std::make_shared<const std::vector<api::LibraryGroup>>(std::move(merged));
        break;
    }
    // Guarantees a non-null result whichever way the loop ended.
    if (!kept->groups) kept->groups = std::make_shared<const std::vector<api::LibraryGroup>>();
    // Named: QCoro's co_return moves from the expression it is given, even a kept member.
    SharedGroups shown = kept->groups;
    co_return shown;
}

}  // namespace

const state::FutureFamily<SharedGroups, GroupKind> groupsProvider =
    state::FutureFamily<SharedGroups, GroupKind>(
        [](state::Ref ref, const GroupKind& kind) -> QCoro::Task<SharedGroups> {
            std::string name = group_kind_name(kind).toStdString();
            // Both providers are watched before the first wait, so a new API runs this load again
            // with a fresh map.
            std::shared_ptr<ui::LibraryApi> api = ref.watch(libraryApiProvider);
            std::shared_ptr<KeptGroupKinds> kinds = ref.watch(keptGroupsProvider);
            // A reference into the map, copied to kept before the wait: the load then shares the
            // KeptGroups object even if the map is replaced. Overlapping loads of one kind meet in
            // this same object.
            std::shared_ptr<KeptGroups>& slot = (*kinds)[kind];
            if (!slot) slot = std::make_shared<KeptGroups>();
            std::shared_ptr<KeptGroups> kept = slot;
            QCoro::Task<SharedGroups> followed =
                follow_groups(std::move(api), std::move(name), std::move(kept));
            co_return co_await std::move(followed);
        })
        .named("groups")
        .keepAlive();

const state::FutureFamily<std::vector<api::LibraryItem>, GroupKey> groupTracksProvider =
    state::FutureFamily<std::vector<api::LibraryItem>, GroupKey>(
        [](state::Ref ref, const GroupKey& key) -> QCoro::Task<std::vector<api::LibraryItem>> {
            // One page is loaded and no further one requested, so a group shows at most the 500
            // tracks that group_tracks_query asks for.
            ui::TracksQuery query = group_tracks_query(key);
            std::shared_ptr<ui::LibraryApi> api = ref.watch(libraryApiProvider);
            api::LibraryPage page = co_await api->tracks(std::move(query));
            co_return std::move(page.items);
        })
        .named("groupTracks")
        .keepAlive();

// Both families are dropped as a whole, but keptGroupsProvider is left alone: the next load still
// sends the last token and can be answered with the changes only.
void invalidateGroups(state::Container& container) {
    container.invalidate(groupsProvider);
    container.invalidate(groupTracksProvider);
}

// Only the filter of the key's own kind is set. The name goes out as given, without the
// lower-casing used for comparisons in this code.
ui::TracksQuery group_tracks_query(const GroupKey& key) {
    ui::TracksQuery q;
    q.limit = 500;
    q.offset = 0;
    if (key.kind == GroupKind::album) q.album = key.name.toStdString();
    if (key.kind == GroupKind::artist) q.artist = key.name.toStdString();
    return q;
}

QString group_location(const GroupKey& key) {
    const QString path = key.kind == GroupKind::artist ? QStringLiteral("/listen/music/artists/artist")
                                                       : QStringLiteral("/listen/music/albums/album");
    return router::build_location(path, {{QStringLiteral("name"), key.name}});
}

// Both shells use the same location; they differ only in the call, go on the desktop and push
// elsewhere.
void openGroup(state::Container& container, const GroupKey& key) {
    std::shared_ptr<router::Router> r = container.read(router::routerProvider);
    if (container.read(router::desktopShellProvider)) {
        r->go(group_location(key));
    } else {
        r->push(group_location(key));
    }
}

// Waits for the tracks if they are still loading. An empty group leaves the present queue and
// shuffle mode untouched. start is an index into the tracks, and the entries keep their order, so
// it fits both lists.
QCoro::Task<void> playGroup(state::Container& container, GroupKey key, bool shuffle, int start) {
    QPointer<state::Container> c(&container);
    const std::vector<api::LibraryItem> items = co_await settled(c, groupTracksProvider(key));
    if (items.empty() || !c) co_return;
    playback::QueueController& queue = c->notifier(playback::queueProvider);
    // toggleShuffle only flips the mode, hence the comparison. It comes before playAll so that the
    // new entries arrive with the wanted mode already set.
    if (c->read(playback::queueProvider).shuffle != shuffle) co_await queue.toggleShuffle();
    // The container may have gone during the wait. The queue reference taken before it is not used
    // again; the notifier is fetched anew below.
    if (!c) co_return;
    std::vector<playback::QueueEntry> entries;
    entries.reserve(items.size());
    const std::optional<QString> unknownArtist =
        qtext(l10n::L10nQml::instance()->current().text(Text::artistUnknown));
    for (const auto& item : items) entries.push_back(queueEntryOf(item, unknownArtist));
    co_await c->notifier(playback::queueProvider).playAll(std::move(entries), start);
}

// Caps instead of wrapping: 2^63 would turn negative in a plain cast and becomes 2^63 - 1 here.
// The totals in group_summary depend on values that are never negative.
int64_t signed_count(uint64_t value) {
    constexpr uint64_t top = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return value > top ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
}

// Counts in powers of 1024, with KB as the smallest unit and GB as the largest. Below 10 one
// decimal may be shown, from 10 on none: 1536 bytes give 1.5 in KB, and 15728640 bytes give 15 in
// MB. The separators follow the locale.
QString formatSize(const l10n::L10n& texts, uint64_t bytes) {
    const double x = static_cast<double>(signed_count(bytes));
    double value = 0;
    Text unit = Text::groupUnitKb;
    if (x < 1048576.0) {
        value = x / 1024.0;
    } else if (x < 1073741824.0) {
        value = x / 1048576.0;
        unit = Text::groupUnitMb;
    } else {
        value = x / 1073741824.0;
        unit = Text::groupUnitGb;
    }
    // Rounded here, halves away from zero, so that the formatter's own rounding never decides.
    const bool small = value < 10;
    // small was decided before rounding: 9.96 becomes 10.0 here and is shown as 10, since the
    // pattern leaves out a zero decimal.
    value = small ? std::round(value * 10.0) / 10.0 : std::round(value);
    const std::string locale = l10n::intl_locale(texts.localeName());
    const std::string number = l10n::format_number(locale, value, small ? "#,##0.#" : "#,##0");
    return QString::fromStdString(number) + text_of(texts, unit);
}

// Minutes are cut, not rounded: 3725 s are 62 minutes and give "1 h 2 min", while 59 s give "0
// min".
QString durationWords(double seconds) {
    // A negative, infinite or NaN length counts as 0; llround has no usable result for the last
    // two.
    const int64_t total = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    const int64_t hours = total / 3600;
    const int64_t minutes = total / 60;
    if (hours < 1) return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes - 60 * hours);
}

// Gives the same number for the same name in every run, unlike the randomly seeded hash inside
// QHash. Upper and lower case give different numbers.
int group_seed(const QString& name) {
    uint32_t h = 2166136261u;  // FNV-1a over the UTF-16 code units
    for (QChar ch : name) {
        h ^= ch.unicode();
        // Wrapping at 32 bits is part of the hash, and it is well defined because h is unsigned.
        h *= 16777619u;
    }
    // The top bit is cleared so that the int is not negative. An empty name skips the loop and
    // gives 18652613.
    return static_cast<int>(h & 0x7fffffffu);
}

QString cover_url(const QString& path) {
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// ---------------------------------------------------------------------------------------------

QString sort_name(GroupSort sort) {
    // group_views_json stores these names. A renamed one is no longer recognised by
    // group_views_of, and the default sort takes its place.
    switch (sort) {
        case GroupSort::added: return QStringLiteral("added");
        case GroupSort::name: return QStringLiteral("name");
        case GroupSort::artist: return QStringLiteral("artist");
        case GroupSort::year: return QStringLiteral("year");
        case GroupSort::plays: return QStringLiteral("plays");
        case GroupSort::tracks: return QStringLiteral("tracks");
    }
    return QStringLiteral("name");
}

// Accepts every sort by name. Whether a kind of group offers it is a separate question, answered
// by offered_sorts.
std::optional<GroupSort> group_sort_of(const QString& name) {
    for (GroupSort s : {GroupSort::added, GroupSort::name, GroupSort::artist, GroupSort::year, GroupSort::plays,
                        GroupSort::tracks})
        if (sort_name(s) == name) return s;
    return std::nullopt;
}

// The first entry is also the default in default_view, so reordering changes what is shown without
// a stored choice. A sort missing here is ignored when it is read from the settings.
const std::vector<GroupSort>& offered_sorts(GroupKind kind) {
    static const std::vector<GroupSort> albums{GroupSort::added, GroupSort::name, GroupSort::artist, GroupSort::year,
                                               GroupSort::plays};
    static const std::vector<GroupSort> artists{GroupSort::name, GroupSort::plays, GroupSort::tracks};
    return kind == GroupKind::artist ? artists : albums;
}

QString sortLabel(const l10n::L10n& texts, GroupSort sort) {
    switch (sort) {
        case GroupSort::added: return text_of(texts, Text::groupSortAdded);
        case GroupSort::name: return text_of(texts, Text::groupSortName);
        case GroupSort::artist: return text_of(texts, Text::groupSortArtist);
        case GroupSort::year: return text_of(texts, Text::groupSortYear);
        case GroupSort::plays: return text_of(texts, Text::groupSortPlays);
        case GroupSort::tracks: return text_of(texts, Text::groupSortTracks);
    }
    return {};
}

QString filter_name(AlbumFilter filter) {
    switch (filter) {
        case AlbumFilter::lossless: return QStringLiteral("lossless");
        case AlbumFilter::downloaded: return QStringLiteral("downloaded");
        case AlbumFilter::compilation: return QStringLiteral("compilation");
        case AlbumFilter::noCover: return QStringLiteral("noCover");
    }
    return {};
}

// An empty or unknown name gives nullopt, which albumMatches and group_order take as no filter at
// all.
std::optional<AlbumFilter> album_filter_of(const QString& name) {
    for (AlbumFilter f : {AlbumFilter::lossless, AlbumFilter::downloaded, AlbumFilter::compilation, AlbumFilter::noCover})
        if (filter_name(f) == name) return f;
    return std::nullopt;
}

// Albums start with added and artists with name, both with the list mode off.
GroupView default_view(GroupKind kind) { return GroupView{offered_sorts(kind).front(), false}; }

// The result has an entry for both kinds, and bad or missing parts fall back one by one.
// {"artist":{"sort":"year","list":true}} gives albums their default and artists the list mode with
// the name sort, since year is not offered for artists.
GroupViews group_views_of(const QJsonValue& stored) {
    const QJsonObject all = stored.isObject() ? stored.toObject() : QJsonObject();
    GroupViews views;
    for (GroupKind kind : {GroupKind::album, GroupKind::artist}) {
        GroupView view = default_view(kind);
        const QJsonValue entry = all.value(group_kind_name(kind));
        if (entry.isObject()) {
            const QJsonObject o = entry.toObject();
            const QJsonValue sort = o.value(QStringLiteral("sort"));
            for (GroupSort s : offered_sorts(kind))
                if (sort.isString() && sort.toString() == sort_name(s)) view.sort = s;
            const QJsonValue list = o.value(QStringLiteral("list"));
            view.list = list.isBool() && list.toBool();
        }
        views[kind] = view;
    }
    return views;
}

QJsonObject group_views_json(const GroupViews& views) {
    QJsonObject out;
    for (const auto& [kind, view] : views)
        out.insert(group_kind_name(kind),
                   QJsonObject{{QStringLiteral("sort"), sort_name(view.sort)}, {QStringLiteral("list"), view.list}});
    return out;
}

// Answers indexes into groups, so the caller's list must not change while they are in use. Sorted
// by added, the groups (B, 5), (A, 9), (a, 5) give 1, 2, 0: the latest first, then a before b by
// name.
std::vector<int> group_order(const std::vector<api::LibraryGroup>& groups, GroupSort sort,
                             std::optional<AlbumFilter> filter) {
    struct Keyed {
        int index;
        QString name;
        std::optional<QString> artist;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(groups.size());
    for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
        const api::LibraryGroup& g = groups[static_cast<std::size_t>(i)];
        if (!albumMatches(g, filter)) continue;
        Keyed k{i, lower(g.name), std::nullopt};
        // detail is read as the artist's name here, whereas artist_album_count reads it as a
        // number for artist groups. The lower-case copies are made once per group, not in each
        // comparison.
        if (sort == GroupSort::artist && g.detail) k.artist = lower(*g.detail);
        keyed.push_back(std::move(k));
    }
    // Years sort downwards, so -1 puts groups without a year behind the dated ones.
    auto year = [](const api::LibraryGroup& g) { return g.year ? static_cast<int64_t>(*g.year) : int64_t{-1}; };
    // Must be a strict weak ordering, or the behaviour of the sort is undefined. Each case
    // therefore returns only when the values differ, and equal ones go on to the name.
    auto before = [&](const Keyed& a, const Keyed& b) -> bool {
        const api::LibraryGroup& x = groups[static_cast<std::size_t>(a.index)];
        const api::LibraryGroup& y = groups[static_cast<std::size_t>(b.index)];
        switch (sort) {
            case GroupSort::added:
                if (x.lastAdded != y.lastAdded) return x.lastAdded > y.lastAdded;
                break;
            case GroupSort::name: break;
            case GroupSort::artist:
                // Groups without an artist go last. After this line either both have one or
                // neither has, and two without are ordered by name.
                if (a.artist.has_value() != b.artist.has_value()) return a.artist.has_value();
                if (a.artist && *a.artist != *b.artist) return QString::compare(*a.artist, *b.artist) < 0;
                break;
            case GroupSort::year:
                if (year(x) != year(y)) return year(x) > year(y);
                break;
            case GroupSort::plays:
                if (x.plays != y.plays) return x.plays > y.plays;
                break;
            case GroupSort::tracks:
                if (x.trackCount != y.trackCount) return x.trackCount > y.trackCount;
                break;
        }
        // Names run upwards in all sorts, although dates and counts run downwards.
        return QString::compare(a.name, b.name) < 0;
    };
    // Groups that compare equal keep the order in which they came in.
    std::stable_sort(keyed.begin(), keyed.end(), before);
    std::vector<int> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.index);
    return out;
}

// Copies the groups themselves; where indexes are enough, group_order avoids that cost.
std::vector<api::LibraryGroup> sortGroups(const std::vector<api::LibraryGroup>& groups, GroupSort sort) {
    std::vector<api::LibraryGroup> out;
    out.reserve(groups.size());
    for (int i : group_order(groups, sort, std::nullopt)) out.push_back(groups[static_cast<std::size_t>(i)]);
    return out;
}

// Without a filter each group passes. noCover asks only whether a cover is set, not what it holds.
bool albumMatches(const api::LibraryGroup& group, std::optional<AlbumFilter> filter) {
    if (!filter) return true;
    switch (*filter) {
        case AlbumFilter::lossless: return group.highResolution;
        case AlbumFilter::downloaded: return group.downloaded;
        case AlbumFilter::compilation: return group.compilation;
        case AlbumFilter::noCover: return !group.cover.has_value();
    }
    return true;
}

QString albums_count_text(const l10n::L10n& texts, int64_t count) {
    return counted(texts, Text::groupAlbumsZero, Text::groupAlbumsOne, Text::groupAlbumsOther, count);
}

// For artist groups detail carries the number of albums as text: "12" gives 12, while a missing,
// non-numeric, negative or too large value gives 0.
int64_t artist_album_count(const api::LibraryGroup& group) {
    if (!group.detail) return 0;
    bool ok = false;
    const qlonglong n = QString::fromStdString(*group.detail).toLongLong(&ok);
    return ok && n >= 0 ? n : 0;
}

namespace {
// b must not be negative, or the subtraction itself would overflow. With a three below the maximum
// and b = 5, the result is the maximum.
int64_t saturating_add(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}
}  // namespace

// For artists only the number of groups enters the text. For albums the track and byte totals are
// added with a cap, so huge values cannot turn negative, and a total size of 0 is left out.
QString group_summary(const l10n::L10n& texts, GroupKind kind, const std::vector<api::LibraryGroup>& groups) {
    const auto count = static_cast<int64_t>(groups.size());
    if (kind == GroupKind::artist)
        return counted(texts, Text::groupArtistsZero, Text::groupArtistsOne, Text::groupArtistsOther, count) +
               kSeparator + text_of(texts, Text::groupArtistsGrouped);
    int64_t tracks = 0, bytes = 0;
    for (const auto& g : groups) {
        tracks = saturating_add(tracks, signed_count(g.trackCount));
        bytes = saturating_add(bytes, signed_count(g.sizeBytes));
    }
    QString out = albums_count_text(texts, count) + kSeparator +
                  counted(texts, Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther, tracks);
    if (bytes > 0) out += kSeparator + formatSize(texts, static_cast<uint64_t>(bytes));
    return out;
}

// Derives the tile from the width so that tiles, gaps and margins fill the row. The 40 taken off
// on phones is twice the side margin of 20, and the 64 elsewhere is twice 32, so each pair has to
// change together.
GroupGrid group_grid(GroupKind kind, double width, bool phone) {
    GroupGrid g;
    const bool albums = kind == GroupKind::album;
    if (phone) {
        // Phones have a fixed number of columns, and only the tile varies. At width 390 albums get
        // (390 - 40 - 2 * 10) / 3 = 110 per tile and cells 168 high.
        g.columns = albums ? 3 : 2;
        g.gap = albums ? 10 : 18;
        g.tile = std::max(0.0, (width - 40 - (g.columns - 1) * g.gap) / g.columns);
        g.rowSpacing = albums ? 10 : 22;
        g.cellHeight = g.tile + (albums ? 58 : 34);
        g.sideMargin = 20;
        g.bottomMargin = 28;
        return g;
    }
    g.gap = albums ? 16 : 24;
    const double target = albums ? 180 : 160;
    // n tiles need only n - 1 gaps, hence the one gap added to the width. Albums at width 1000 get
    // floor(952 / 196) = 4 columns and tiles of (936 - 48) / 4 = 222. Tiles are narrower than the
    // target only where the minimum of two columns applies.
    g.columns = std::max(2, static_cast<int>(std::floor((width - 64 + g.gap) / (target + g.gap))));
    // A width smaller than the margins and gaps gives a tile of 0 instead of a negative size.
    g.tile = std::max(0.0, (width - 64 - (g.columns - 1) * g.gap) / g.columns);
    g.rowSpacing = albums ? 16 : 24;
    g.cellHeight = g.tile + (albums ? 62 : 56);
    g.sideMargin = 32;
    g.bottomMargin = 24;
    return g;
}

// ---------------------------------------------------------------------------------------------

std::optional<GroupViews> GroupViewsController::build(state::Ref ref) {
    // A load from an earlier build holds the old flag, and clearing it makes that load drop its
    // result. The new flag has to exist before load is called, since load copies alive_ at its
    // start.
    if (alive_) *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    // This small coroutine owns the task of load as its parameter and logs what escapes from it.
    // It captures nothing, so it does not matter that the closure ends with this statement.
    [](QCoro::Task<void> load) -> QCoro::Task<void> {
        try {
            co_await load;
        } catch (const std::exception& e) {
            qCWarning(kvGroups) << "group views:" << e.what();
        }
    }(load(ref));
    // nullopt means that nothing has been loaded or chosen yet; view answers with the defaults
    // until then.
    return std::nullopt;
}

QCoro::Task<void> GroupViewsController::load(state::Ref ref) {
    auto alive = alive_;
    QJsonValue stored;
    try {
        std::shared_ptr<playback::SettingsStore> store = ref.read(playback::settingsStoreProvider);
        stored = co_await store->read(kViewsKey);
    } catch (const std::exception& e) {
        qCWarning(kvGroups) << "group views not read:" << e.what();
        // A failed read is treated like an empty store, so the state still receives the defaults.
        stored = QJsonValue();
    }
    // A choice made while the read ran wins over the stored one.
    if (!*alive || !ref.mounted() || state().has_value()) co_return;
    setState(group_views_of(stored));
}

// A load still waiting shares this flag and reads it first, so it stops before touching the
// destroyed controller.
GroupViewsController::~GroupViewsController() {
    if (alive_) *alive_ = false;
}

// Usable before the load has ended: the default stands in for an unset state and for a kind the
// state does not contain.
GroupView GroupViewsController::view(GroupKind kind) const {
    const std::optional<GroupViews>& now = state();
    if (now) {
        auto it = now->find(kind);
        if (it != now->end()) return it->second;
    }
    return default_view(kind);
}

// The choice is shown before it is stored, and a failed write is only logged, so it then lasts
// until the controller is rebuilt or destroyed. Setting the state also keeps a load still running
// from replacing it. After the wait no member is used.
QCoro::Task<void> GroupViewsController::set(GroupKind kind, GroupView view) {
    GroupViews next = state().value_or(GroupViews{});
    next[kind] = view;
    setState(next);
    const QJsonObject json = group_views_json(next);
    try {
        std::shared_ptr<playback::SettingsStore> store = ref().read(playback::settingsStoreProvider);
        co_await store->write(kViewsKey, QJsonValue(json));
    } catch (const std::exception& e) {
        qCWarning(kvGroups) << "group views not stored:" << e.what();
    }
}

const state::NotifierProvider<GroupViewsController> groupViewsProvider =
    state::NotifierProvider<GroupViewsController>().named("groupViews");

// ---------------------------------------------------------------------------------------------

GroupPage group_page(const l10n::L10n& texts, const GroupKey& key, const std::vector<api::LibraryGroup>* groups,
                     const std::vector<api::LibraryGroup>* albumGroups, const std::vector<api::LibraryItem>& tracks) {
    // groups and albumGroups may be null; the page then lacks its group or its albums, while the
    // totals still come from the tracks.
    GroupPage page;
    const QString name = key.name.toLower();
    const bool artist = key.kind == GroupKind::artist;
    if (groups)
        for (const auto& g : *groups)
            if (lower(g.name) == name) {
                page.group = g;
                break;
            }
    if (page.group && page.group->cover) page.cover = page.group->cover;
    // The cover of the group comes first; the first track with a thumbnail only stands in for a
    // missing one.
    if (!page.cover)
        for (const auto& t : tracks)
            if (t.thumbnail) {
                page.cover = t.thumbnail;
                break;
            }
    if (artist && albumGroups) {
        // The artist's albums are the albums the artist's tracks are on (a compilation included),
        // the rule by which the artists list counts them.
        std::set<QString> onTracks;
        for (const auto& t : tracks)
            if (t.album) onTracks.insert(lower(*t.album));
        for (const auto& g : *albumGroups)
            if (onTracks.count(lower(g.name))) page.albums.push_back(g);
        // Latest year first. An album without a year counts as 0 and goes to the end, and equal
        // years keep the order of albumGroups.
        std::stable_sort(page.albums.begin(), page.albums.end(), [](const auto& a, const auto& b) {
            return a.year.value_or(0) > b.year.value_or(0);
        });
    }
    double seconds = 0;
    int64_t plays = 0;
    std::set<std::string> formats;
    for (const auto& t : tracks) {
        // A track of unknown length adds nothing, so the total covers only the tracks whose length
        // is known.
        seconds += t.duration.value_or(0);
        plays = saturating_add(plays, t.playCount);
        if (t.quality) formats.insert(*t.quality);
    }
    // Set only when all tracks with a known quality share the same one. Tracks without a quality
    // are ignored, and two different ones leave it unset.
    if (formats.size() == 1) page.singleFormat = *formats.begin();

    QStringList parts;
    // Parts that would say nothing are left out before the join, so no separator stands alone; the
    // track count is the one part that is always there.
    if (artist && !page.albums.empty()) parts << albums_count_text(texts, static_cast<int64_t>(page.albums.size()));
    parts << counted(texts, Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther,
                     static_cast<int64_t>(tracks.size()));
    if (seconds > 0) parts << durationWords(seconds);
    // No text for zero is passed, which works because this part appears only when plays is above
    // 0.
    if (artist && plays > 0) parts << counted(texts, std::nullopt, Text::groupPlayedOnce, Text::groupPlayedOther, plays);
    page.details = parts.join(QString::fromUtf8(kSeparator));

    if (artist) {
        std::vector<int> played;
        // Collects indexes into tracks, so the page has to be used with the same track list. Play
        // counts of 0, 3, 7, 3 give 2, 1, 3: unplayed tracks are left out, ties keep the track
        // order, and at most five remain.
        for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
            if (tracks[static_cast<std::size_t>(i)].playCount > 0) played.push_back(i);
        std::stable_sort(played.begin(), played.end(), [&](int a, int b) {
            return tracks[static_cast<std::size_t>(a)].playCount > tracks[static_cast<std::size_t>(b)].playCount;
        });
        if (played.size() > 5) played.resize(5);
        page.mostPlayed = std::move(played);
    }
    return page;
}

}  // namespace kestova::library
