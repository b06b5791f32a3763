// The cinema's data: the core's catalogue of films, series and personal videos, the watched state
// of every video (resume positions, seen, the order of the last plays), the user's own "watched"
// marks, the videos to continue, the episode of a series to offer next, and the hand-over of
// videos to the play queue.
//
// - CinemaApi (cinemaApiProvider): the catalogue, one series, one video; every call reads the
//   database path first; a core error reaches the caller unchanged (CoreError).
// - cinemaLibraryProvider, seriesProvider(name): the catalogue and the series records, kept until
//   invalidated (Retry, a library refresh, a tag edit from the video menu).
// - SeenMarks (seenMarksProvider): marks (id, seen, time of the mark), oldest first, at most 5000.
//   They are stored under "videoSeenMarks" as a JSON array of [id, seen, at] triples in insertion
//   order, because the settings store writes objects back with their members sorted by name (an
//   object would lose the order that eviction relies on). The older object form
//   {"<id>": [seen, at]} is still read, in the order of the mark times. A mark asked for before the
//   stored marks have loaded waits for them, so no stored mark is ever overwritten; marks publish
//   at once and are written one after another, the newest map last. A failed read counts as no
//   marks, a failed write is logged and the marks stay in memory.
// - playStateProvider(kind) ("video" or "audio"), watchStateProvider: the watched state, rebuilt
//   when the queue's current library id, the playback memory or (video) the marks change, when
//   the memory has noted a new play (the last position of the entry before saved) and when the
//   history is cleared. watchStateProvider passes on the kept playStateProvider("video"):
//   invalidating it (the watch screen closing) reads the history and positions again.
// - cinemaResumeProvider: at most 8 present videos with a resume position, most recent play first.
// - nextEpisode, progressOf, reachedEnd (library::reachedEnd), videoEntry, playVideos: rules.
//
// UI thread only. The rules are functions of their inputs.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::cinema {

using std::chrono::milliseconds;

class CinemaApi {
public:
    virtual ~CinemaApi() = default;
    virtual QCoro::Task<api::CinemaLibrary> library() = 0;
    virtual QCoro::Task<std::optional<api::SeriesDetail>> series(QString name) = 0;
    virtual QCoro::Task<std::optional<api::CinemaItem>> item(int64_t id) = 0;
};

// Over the core's cinemaLibrary, cinemaSeries and cinemaItem, for the database of `container`.
class CorvaCinemaApi final : public CinemaApi {
public:
    explicit CorvaCinemaApi(state::Container& container);
    QCoro::Task<api::CinemaLibrary> library() override;
    QCoro::Task<std::optional<api::SeriesDetail>> series(QString name) override;
    QCoro::Task<std::optional<api::CinemaItem>> item(int64_t id) override;

private:
    QPointer<state::Container> container_;
};

struct WatchState {
    std::map<int64_t, milliseconds> positions;  // resume positions, each above zero
    std::set<int64_t> seen;
    std::vector<int64_t> recent;  // most recent play first, each id once

    std::optional<milliseconds> resumeOf(int64_t id) const;
    bool isSeen(int64_t id) const { return seen.count(id) != 0; }
    bool operator==(const WatchState&) const = default;
};

struct SeenMark {
    int64_t id = 0;
    bool seen = false;
    int64_t at = 0;  // ms since 1970
    bool operator==(const SeenMark&) const = default;
};
inline constexpr std::size_t kSeenMarksLimit = 5000;

struct SeenMarksState {
    std::vector<SeenMark> marks;  // insertion order, oldest first; each id once
    bool loaded = false;
    bool operator==(const SeenMarksState&) const = default;
};

// The stored value as marks (see above); anything malformed is skipped member by member.
std::vector<SeenMark> seen_marks_from_json(const QJsonValue& stored);
QJsonValue seen_marks_to_json(const std::vector<SeenMark>& marks);
// `marks` with each of `ids` moved to the end as (seen, at), the oldest dropped beyond the limit.
std::vector<SeenMark> with_marks(std::vector<SeenMark> marks, const std::vector<int64_t>& ids, bool seen, int64_t at);

class SeenMarks : public state::Notifier<SeenMarksState> {
public:
    SeenMarks();
    ~SeenMarks() override;
    SeenMarksState build(state::Ref ref) override;
    // Completes once the stored marks have been read (at once afterwards).
    QCoro::Task<void> loaded();
    // Sets the seen flag of `ids` now; completes when the new marks are written (a failed write
    // is logged, not thrown).
    QCoro::Task<void> mark(std::vector<int64_t> ids, bool seen);

private:
    std::shared_ptr<library::SerialQueue> load_;
    std::shared_ptr<library::SerialQueue> writes_;
};

enum class Taken { dependency, source };

// The value of a future provider once it has one, as a dependency of `ref`'s build. The dependency
// is taken after the wait, so that the provider's first answer does not restart this build. Taken
// as the `source` (a provider that only passes on a kept one's value), an invalidation of this
// provider makes p read again (Ref::watchSource).
template <class T>
QCoro::Task<T> settled_value(state::Ref ref, state::FutureProvider<T> p, Taken taken = Taken::dependency) {
    // A container that goes first ends the wait, and the build is unmounted.
    co_await library::untilSettled(ref.container(), p);
    if (!ref.mounted()) throw state::StateError("rebuilt while waiting");
    const state::AsyncValue<T>& v = taken == Taken::source ? ref.watchSource(p) : ref.watch(p);
    co_return v.requireValue();
}

extern const state::Provider<std::shared_ptr<CinemaApi>> cinemaApiProvider;
extern const state::FutureProvider<api::CinemaLibrary> cinemaLibraryProvider;
extern const state::FutureFamily<std::optional<api::SeriesDetail>, QString> seriesProvider;
extern const state::NotifierProvider<SeenMarks> seenMarksProvider;
extern const state::FutureFamily<WatchState, QString> playStateProvider;
extern const state::FutureProvider<WatchState> watchStateProvider;
extern const state::FutureProvider<std::vector<api::CinemaItem>> cinemaResumeProvider;

// The watched state of `kind` from the play history (newest first), the saved positions (read one
// after the other, only for unfinished newest plays) and the marks (none for audio).
QCoro::Task<WatchState> compute_watch_state(std::vector<playback::PlayEntry> history, QString kind,
                                            std::vector<SeenMark> marks,
                                            std::function<QCoro::Task<std::optional<std::chrono::seconds>>(int64_t)> saved);

// The length of a catalogue entry's library item in whole milliseconds; none when not recorded.
std::optional<milliseconds> focusDuration(const api::LibraryItem& item);
// 0..1: 1 when seen, else resume position over length (0 without either).
double progressOf(const api::CinemaItem& item, const WatchState& state);

struct NextEpisode {
    api::CinemaItem episode;
    std::optional<milliseconds> resumeAt;
};
std::optional<NextEpisode> nextEpisode(const api::SeriesDetail& detail, const WatchState& state);

using EpisodeLabel = std::function<QString(const api::CinemaItem&)>;
playback::QueueEntry videoEntry(const api::CinemaItem& item, const std::optional<QString>& label);
// The kept items (present ones plus items[start]) as entries, and the start's place among them.
std::pair<std::vector<playback::QueueEntry>, int> video_queue(const std::vector<api::CinemaItem>& items, int start,
                                                               const EpisodeLabel& label);
// Hands the videos to the queue in their order (never shuffled); `items` is not empty and `start`
// a valid index.
QCoro::Task<void> playVideos(state::Container& container, std::vector<api::CinemaItem> items, int start = 0,
                             bool fromStart = false, EpisodeLabel label = {});

}  // namespace kestova::cinema
