/*
 * Feeds the cinema screens with the catalogue and with what the user has watched, and turns
 * catalogue items into a play queue. Catalogue reads go from the providers through CinemaApi to
 * the core library. The watch state has two sources: the play history with its saved positions,
 * and the user's own seen marks, which SeenMarks loads on build and writes back after a change.
 * playStateProvider merges both and rebuilds when one of them changes; the resume row, the
 * progress values and the next episode derive from its result. Marks must be loaded before a new
 * one is added, which is why mark() waits for loaded().
 */
#include "kestova/cinema/cinema_data.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cmath>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvCinema, "kestova.cinema")

namespace kestova::cinema {

namespace {

constexpr const char* kSeenMarksKey = "videoSeenMarks";

// Throws while the core library is not initialised. The callers reach it inside a coroutine, so
// the error travels in the task they return instead of leaving the call itself.
ui::CorvaLibApiImpl& ready() {
    if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
    return ui::CorvaLib::instance().api();
}

// Takes a JSON number as an integer if it is finite, has no fraction and lies within ±2^53, the
// range where a double still holds each integer exactly; 12.5 or a string gives none. The range
// test also keeps the cast to int64_t defined.
std::optional<int64_t> whole(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.007199254740992e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

}  // namespace

// ------------------------------------------------------------------------------------ catalogue

CorvaCinemaApi::CorvaCinemaApi(state::Container& container) : container_(&container) {}

namespace {
// Reads the path anew for each request, so a changed path takes effect with the next one. The
// QPointer turns null when the container is destroyed; that case throws here instead of being
// dereferenced.
std::string db_of(const QPointer<state::Container>& c) {
    if (!c) throw std::runtime_error("the state container is gone");
    return c->read(library::dbPathProvider).toStdString();
}
}  // namespace

QCoro::Task<api::CinemaLibrary> CorvaCinemaApi::library() {
    const std::string db = db_of(container_);
    co_return co_await ready().cinemaLibrary(db);
}

QCoro::Task<std::optional<api::SeriesDetail>> CorvaCinemaApi::series(QString name) {
    const std::string db = db_of(container_);
    const std::string n = name.toStdString();
    co_return co_await ready().cinemaSeries(db, n);
}

QCoro::Task<std::optional<api::CinemaItem>> CorvaCinemaApi::item(int64_t id) {
    const std::string db = db_of(container_);
    co_return co_await ready().cinemaItem(db, id);
}

const state::Provider<std::shared_ptr<CinemaApi>> cinemaApiProvider =
    state::Provider<std::shared_ptr<CinemaApi>>([](state::Ref ref) -> std::shared_ptr<CinemaApi> {
        return std::make_shared<CorvaCinemaApi>(ref.container());
    }).named("cinemaApi");

const state::FutureProvider<api::CinemaLibrary> cinemaLibraryProvider =
    state::FutureProvider<api::CinemaLibrary>([](state::Ref ref) -> QCoro::Task<api::CinemaLibrary> {
        const std::shared_ptr<CinemaApi> cinema = ref.watch(cinemaApiProvider);
        co_return co_await cinema->library();
    }).named("cinemaLibrary");

const state::FutureFamily<std::optional<api::SeriesDetail>, QString> seriesProvider =
    state::FutureFamily<std::optional<api::SeriesDetail>, QString>(
        [](state::Ref ref, const QString& name) -> QCoro::Task<std::optional<api::SeriesDetail>> {
            const std::shared_ptr<CinemaApi> cinema = ref.watch(cinemaApiProvider);
            // The parameter is a reference and the coroutine may outlive what it refers to, so the
            // name is copied before the first suspension.
            const QString n = name;
            co_return co_await cinema->series(n);
        })
        .named("series");

namespace {
// A library refresh reloads the catalogue and every series page.
const bool kRefreshHook = [] {
    // Registered during static initialisation; the bool exists to give the lambda a variable to
    // initialise.
    library::add_library_refresh_hook(40, [](state::Container& c) {
        c.invalidate(cinemaLibraryProvider);
        c.invalidate(seriesProvider);
    });
    return true;
}();
}  // namespace

// ---------------------------------------------------------------------------------- watch state

std::optional<milliseconds> WatchState::resumeOf(int64_t id) const {
    // No entry means nothing to resume: compute_watch_state keeps positions above zero only, and
    // none for a seen video.
    auto it = positions.find(id);
    if (it == positions.end()) return std::nullopt;
    return it->second;
}

// Folds history and marks into one state. The history has to come newest first, because the first
// entry of an id is taken as its latest play and later ones are skipped. Marks are applied
// afterwards so that they can overrule the history. The parameters are taken by value, since the
// coroutine suspends at the saved positions and must own what it is still walking through.
QCoro::Task<WatchState> compute_watch_state(
    std::vector<playback::PlayEntry> history, QString kind, std::vector<SeenMark> marks,
    std::function<QCoro::Task<std::optional<std::chrono::seconds>>(int64_t)> saved) {
    WatchState state;
    std::map<int64_t, int64_t> lastPlay;
    for (const playback::PlayEntry& e : history) {
        if (e.kind != kind || lastPlay.count(e.id)) continue;
        state.recent.push_back(e.id);
        lastPlay[e.id] = e.at.toMSecsSinceEpoch();
        // A play that reached the end counts as seen, so its saved position is not even asked for.
        if (library::reachedEnd(e)) {
            state.seen.insert(e.id);
            continue;
        }
        const std::optional<std::chrono::seconds> at = co_await saved(e.id);
        if (at && at->count() > 0) state.positions[e.id] = std::chrono::duration_cast<milliseconds>(*at);
    }
    for (const SeenMark& m : marks) {
        // The later event wins. With a last play at 5000, a mark from 4000 is ignored because the
        // video was played again after it, while one from 5000 or later applies. An id without a
        // play gets -1, which lets a mark with a time of 0 or more through.
        auto it = lastPlay.find(m.id);
        const int64_t last = it == lastPlay.end() ? -1 : it->second;
        if (m.at < last) continue;
        // Marking as seen also removes the resume position, which keeps the two sets disjoint.
        // Marking as unseen leaves a position from the history in place; a video that had reached
        // its end comes out with neither.
        if (m.seen) {
            state.seen.insert(m.id);
            state.positions.erase(m.id);
        } else {
            state.seen.erase(m.id);
        }
    }
    co_return state;
}

// --------------------------------------------------------------------------------- seen marks

std::vector<SeenMark> seen_marks_from_json(const QJsonValue& stored) {
    // Rebuilds the list with the oldest change first, the order that the limit at the end relies
    // on. Entries of the wrong shape are skipped one by one, so a damaged entry does not cost the
    // others.
    std::vector<SeenMark> marks;
    auto add = [&marks](const SeenMark& m) {
        // A repeated id replaces its earlier mark and moves to the back: marks for 7, 9, 7 leave
        // 9, 7.
        std::erase_if(marks, [&](const SeenMark& o) { return o.id == m.id; });
        marks.push_back(m);
    };
    if (stored.isArray()) {
        for (const QJsonValue& v : stored.toArray()) {
            const QJsonArray triple = v.toArray();
            if (!v.isArray() || triple.size() != 3 || !triple[1].isBool()) continue;
            const std::optional<int64_t> id = whole(triple[0]);
            const std::optional<int64_t> at = whole(triple[2]);
            if (id && at) add(SeenMark{*id, triple[1].toBool(), *at});
        }
    } else if (stored.isObject()) {
        // The object form: member names are the ids; its order is lost, so the mark times decide.
        const QJsonObject object = stored.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool ok = false;
            const qlonglong id = it.key().toLongLong(&ok);
            const QJsonArray pair = it.value().toArray();
            if (!ok || !it.value().isArray() || pair.size() != 2 || !pair[0].isBool()) continue;
            const std::optional<int64_t> at = whole(pair[1]);
            if (at) marks.push_back(SeenMark{id, pair[0].toBool(), *at});
        }
        std::stable_sort(marks.begin(), marks.end(), [](const SeenMark& a, const SeenMark& b) { return a.at < b.at; });
    }
    // The surplus goes from the front, where the oldest marks are. If the limit were 3, five marks
    // would lose the first two.
    if (marks.size() > kSeenMarksLimit)
        marks.erase(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(marks.size() - kSeenMarksLimit));
    return marks;
}

// Writes triples of id, flag and time, the array form that seen_marks_from_json reads. An array
// keeps the order of the marks, which an object keyed by id would lose.
QJsonValue seen_marks_to_json(const std::vector<SeenMark>& marks) {
    QJsonArray out;
    for (const SeenMark& m : marks)
        out.append(QJsonArray{static_cast<double>(m.id), m.seen, static_cast<double>(m.at)});
    return out;
}

// Puts one fresh mark per id at the back, where the limit spares it longest. An older mark of the
// same id is removed first, so the list does not hold an id twice.
std::vector<SeenMark> with_marks(std::vector<SeenMark> marks, const std::vector<int64_t>& ids, bool seen, int64_t at) {
    for (int64_t id : ids) {
        std::erase_if(marks, [id](const SeenMark& m) { return m.id == id; });
        marks.push_back(SeenMark{id, seen, at});
    }
    if (marks.size() > kSeenMarksLimit)
        marks.erase(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(marks.size() - kSeenMarksLimit));
    return marks;
}

SeenMarks::SeenMarks() = default;
SeenMarks::~SeenMarks() = default;

// Returns the unloaded state at once and lets the stored marks arrive later through setState. Both
// queues are made anew, so work left from an earlier build does not hold up this one.
SeenMarksState SeenMarks::build(state::Ref ref) {
    load_ = std::make_shared<library::SerialQueue>();
    writes_ = std::make_shared<library::SerialQueue>();
    const std::shared_ptr<playback::SettingsStore> store = ref.read(playback::settingsStoreProvider);
    auto queue = load_;
    queue->run([this, alive = lifetime(), queue, store]() -> QCoro::Task<void> {
        SeenMarksState next;
        // Set before the read, so that a failed read also ends the loading, with an empty list and
        // a log line.
        next.loaded = true;
        try {
            const QJsonValue stored = co_await store->read(QString::fromLatin1(kSeenMarksKey));
            next.marks = seen_marks_from_json(stored);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "seen marks not read:" << e.what();
        }
        // The read may finish after the notifier was destroyed or built again. The lifetime tells
        // the first, the comparison of queues the second, and in this order: load_ is a member and
        // must not be read from a destroyed object.
        if (!alive.expired() && queue == load_) setState(std::move(next));
    });
    return SeenMarksState{};
}

QCoro::Task<void> SeenMarks::loaded() {
    const std::weak_ptr<const void> alive = lifetime();
    // An empty task is put behind the load, and its turn comes once the load has finished. The
    // local pointer keeps the queue in existence during the wait even if load_ is replaced. Before
    // the first build there is no queue and nothing to wait for.
    auto queue = load_;
    if (!queue) co_return;
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await queue->run(std::move(nothing));
    (void)alive;
}

QCoro::Task<void> SeenMarks::mark(std::vector<int64_t> ids, bool seen) {
    const std::weak_ptr<const void> alive = lifetime();
    // The load replaces the whole state when it arrives, so a mark set before that would be lost.
    // After the wait the notifier itself may be gone, hence the check.
    co_await loaded();
    if (alive.expired()) co_return;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    SeenMarksState next{with_marks(state().marks, ids, seen, now), true};
    // The state changes before the write starts, so the screens follow at once and a failed write
    // costs the stored copy, not the shown one.
    setState(next);
    // Writes go one after another; each writes the marks as they are when its turn comes, so the
    // newest map is the one stored last.
    auto writes = writes_;
    const std::shared_ptr<playback::SettingsStore> store = ref().read(playback::settingsStoreProvider);
    std::function<QCoro::Task<void>()> write = [this, alive, store]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;
        const QJsonValue value = seen_marks_to_json(state().marks);
        try {
            co_await store->write(QString::fromLatin1(kSeenMarksKey), value);
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "seen marks not written:" << e.what();
        }
    };
    co_await writes->run(std::move(write));
}

const state::NotifierProvider<SeenMarks> seenMarksProvider = state::NotifierProvider<SeenMarks>().named("seenMarks");

// The first three watches discard their values; they are there so that a change of library, a
// cleared history or a newly noted play causes a rebuild. Marks are applied to the kind "video"
// alone.
const state::FutureFamily<WatchState, QString> playStateProvider =
    state::FutureFamily<WatchState, QString>([](state::Ref ref, const QString& kind) -> QCoro::Task<WatchState> {
        (void)ref.watch(library::currentLibraryIdProvider);
        (void)ref.watch(playback::playHistoryClearsProvider);
        // The new entry's play and the last position of the one before are written after the
        // entry changed: read again once they are.
        (void)ref.watch(playback::playsNotedProvider);
        const std::shared_ptr<playback::PlaybackMemory> memory = ref.watch(playback::playbackMemoryProvider);
        const QString k = kind;
        std::vector<SeenMark> marks;
        if (k == QLatin1String("video")) {
            const SeenMarksState& s = ref.watch(seenMarksProvider);
            if (!s.loaded) {
                // The marks' arrival rebuilds this provider; this build then has nothing to add.
                co_await ref.notifier(seenMarksProvider).loaded();
                if (!ref.mounted()) co_return WatchState{};
            }
            // Read again instead of through `s`, which was taken before the wait and may no longer
            // be the current state.
            marks = ref.read(seenMarksProvider).marks;
        }
        if (!memory) co_return WatchState{};
        std::vector<playback::PlayEntry> history = co_await memory->history();
        std::function<QCoro::Task<std::optional<std::chrono::seconds>>(int64_t)> saved =
            [memory](int64_t id) { return memory->savedPosition(id); };
        co_return co_await compute_watch_state(std::move(history), k, std::move(marks), std::move(saved));
    })
        .keepAlive()
        .named("playState");


const state::FutureProvider<WatchState> watchStateProvider =
    state::FutureProvider<WatchState>([](state::Ref ref) -> QCoro::Task<WatchState> {
        const state::FutureProvider<WatchState> video = playStateProvider(QStringLiteral("video"));
        co_return co_await settled_value(ref, video, Taken::source);
    }).named("watchState");

const state::FutureProvider<std::vector<api::CinemaItem>> cinemaResumeProvider =
    state::FutureProvider<std::vector<api::CinemaItem>>([](state::Ref ref) -> QCoro::Task<std::vector<api::CinemaItem>> {
        const std::shared_ptr<CinemaApi> cinema = ref.watch(cinemaApiProvider);
        const WatchState state = co_await settled_value(ref, watchStateProvider);
        std::vector<api::CinemaItem> kept;
        // Goes from the newest play back and asks the catalogue for one item at a time, so the row
        // keeps the order of watching and the lookups stop at the eighth hit. Videos that are
        // missing or no longer in the catalogue do not use up a place.
        for (int64_t id : state.recent) {
            if (!state.resumeOf(id)) continue;
            std::optional<api::CinemaItem> item = co_await cinema->item(id);
            if (item && !item->item.missing) kept.push_back(std::move(*item));
            if (kept.size() >= 8) break;
        }
        co_return kept;
    }).named("cinemaResume");

// -------------------------------------------------------------------------------------- rules

std::optional<milliseconds> focusDuration(const api::LibraryItem& item) {
    if (!item.duration) return std::nullopt;
    return milliseconds(library::duration_ms(*item.duration));
}

// A seen video is full even without a known duration. Otherwise it is position over duration, 30
// of 120 minutes giving 0.25, clamped because a saved position can lie beyond the catalogue's
// duration. An unknown or zero duration gives 0 and avoids the division.
double progressOf(const api::CinemaItem& item, const WatchState& state) {
    if (state.isSeen(item.item.id)) return 1;
    const std::optional<milliseconds> r = state.resumeOf(item.item.id);
    const std::optional<milliseconds> t = focusDuration(item.item);
    if (!r || !t || t->count() == 0) return 0;
    return std::clamp(static_cast<double>(r->count()) / static_cast<double>(t->count()), 0.0, 1.0);
}

// The most recently played episode that is still present decides. With a position it is resumed;
// unseen without one it starts over; seen, the one after it follows. With episodes 1 to 3 and 2
// just finished, that is 3.
std::optional<NextEpisode> nextEpisode(const api::SeriesDetail& detail, const WatchState& state) {
    std::vector<const api::CinemaItem*> candidates;
    for (const api::CinemaItem& e : detail.episodes)
        if (!e.item.missing) candidates.push_back(&e);
    if (candidates.empty()) return std::nullopt;
    for (int64_t id : state.recent) {
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [id](const api::CinemaItem* c) { return c->item.id == id; });
        if (it == candidates.end()) continue;
        const api::CinemaItem& last = **it;
        if (auto at = state.resumeOf(id)) return NextEpisode{last, at};
        if (!state.isSeen(id)) return NextEpisode{last, std::nullopt};
        if (it + 1 != candidates.end()) return NextEpisode{**(it + 1), std::nullopt};
        break;
    }
    // Reached when no present episode was played, or when the last one was and is seen: the first
    // unseen episode comes next, and once none is left, the series begins again.
    for (const api::CinemaItem* c : candidates)
        if (!state.isSeen(c->item.id)) return NextEpisode{*c, std::nullopt};
    return NextEpisode{*candidates.front(), std::nullopt};
}

// Starts from the library's general entry and overrides what differs for a video. The label
// replaces the title of episodes only; the artist is the series, else the year, else empty. The
// poster is preferred over the thumbnail.
playback::QueueEntry videoEntry(const api::CinemaItem& item, const std::optional<QString>& label) {
    playback::QueueEntry e = library::queueEntryOf(item.item, std::nullopt);
    if (item.kind == api::CinemaKind::episode && label) e.title = *label;
    if (item.series) {
        e.artist = QString::fromStdString(*item.series);
    } else if (item.year) {
        e.artist = QString::number(*item.year);
    } else {
        e.artist.reset();
    }
    e.album = item.series ? std::optional<QString>(QString::fromStdString(*item.series)) : std::nullopt;
    e.cover = item.poster ? std::optional<QString>(QString::fromStdString(*item.poster))
              : item.item.thumbnail ? std::optional<QString>(QString::fromStdString(*item.item.thumbnail))
                                    : std::nullopt;
    e.isVideo = true;
    e.focusKey.reset();
    e.onlineVideoId.reset();
    return e;
}

// Leaves out missing items except the chosen one, and returns where that one ended up. With four
// items, the second missing and start 2, the queue has three entries and the place is 1.
std::pair<std::vector<playback::QueueEntry>, int> video_queue(const std::vector<api::CinemaItem>& items, int start,
                                                               const EpisodeLabel& label) {
    std::vector<playback::QueueEntry> entries;
    int place = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const api::CinemaItem& item = items[static_cast<std::size_t>(i)];
        if (item.item.missing && i != start) continue;
        if (i == start) place = static_cast<int>(entries.size());
        entries.push_back(videoEntry(item, label ? std::optional<QString>(label(item)) : std::nullopt));
    }
    return {std::move(entries), place};
}

QCoro::Task<void> playVideos(state::Container& container, std::vector<api::CinemaItem> items, int start,
                             bool fromStart, EpisodeLabel label) {
    // The empty case must leave first: the clamp below would otherwise get an upper bound of -1,
    // under its lower one, which std::clamp does not allow.
    if (items.empty()) co_return;
    start = std::clamp(start, 0, static_cast<int>(items.size()) - 1);
    auto [entries, place] = video_queue(items, start, label);
    co_await container.notifier(playback::queueProvider).playAll(std::move(entries), place, true, fromStart);
}

}  // namespace kestova::cinema
