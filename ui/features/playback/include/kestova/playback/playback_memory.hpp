// The playback memory: what was played, kept in the playback-state store.
//
// PlaybackMemory (playbackMemoryProvider, one per container) follows the engine's snapshots and
// keeps the resume position of each library item ("kv:position:<id>"), the play history
// ("kv:playHistory:v1", newest first, at most 200 plays), the listening time per day and month
// ("kv:listenJournal:v1", "kv:listenMonths:v1") and feeds the taste profile (tasteProvider) with
// the tracks that started, were finished or skipped. The queue controller asks startFor() where
// an entry starts and waits for started() before it opens an entry (or calls it right after the
// engine moved on to a prepared entry by itself). Other screens only read: history(),
// savedPosition(), resumeEnabled(), listenJournal(), listenMonths().
//
// Reading never fails outwards: a failed or unreadable read gives the empty value (no position,
// resuming on). Writing: every read-modify-write of the stored keys runs through one serial queue,
// so two updates of a key never overlap and none drops the other's addition. An update whose read
// fails writes nothing, and the listening seconds it would have carried stay on the clock for the
// next write. Write failures are logged and ignored; nothing is retried. A save writes the resume
// position in a batch of its own before the history and listening records, so that a record the
// store refuses never loses the position; every record is also bounded in bytes (kRecordBytes).
//
// Starts run one at a time in the order they were called (a start that the engine's own move to a
// prepared entry triggered and a start the user asked for may overlap); the last one called gives
// the current entry.
//
// Threads: UI thread only. Handlers of snapshots and timers catch and log every error.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/playback/listen_records.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/taste.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

class Clock;
class ClockTimer;

// One play of the history.
struct PlayEntry {
    int64_t id = 0;  // library id
    QString title;
    QString kind = QStringLiteral("audio");  // "audio" or "video"
    QDateTime at;                            // local start time
    int64_t position = 0;                    // last saved position, whole seconds
    double duration = 0;                     // seconds (millisecond precision); 0 when unknown

    PlayEntry withPosition(int64_t seconds) const;
    // {"id", "title", "kind", "at" (ms since 1970 UTC), "position", "duration" (always a real)}
    QJsonObject toJson() const;
    // None unless an object with an integer "id", a string "title" and a numeric "at" in range.
    static std::optional<PlayEntry> fromJson(const QJsonValue& value);
    bool operator==(const PlayEntry&) const = default;
};

inline constexpr int kHistoryLimit = 200;

// The stored list, elements that do not read dropped; empty for none or unreadable text.
std::vector<PlayEntry> parseHistory(const std::optional<QString>& text);
// The stored text: titles clipped (clipped_record_text), at most kRecordBytes, the oldest plays
// left out first.
QString encodeHistory(const std::vector<PlayEntry>& list);
// The list unchanged when its newest element is the same item started less than 6 hours before
// `entry`; else `entry` in front, cut to 200 elements.
std::vector<PlayEntry> notePlayed(const std::vector<PlayEntry>& list, const PlayEntry& entry);
// The newest element of `id` with its position set (negative as 0); the list unchanged without one.
std::vector<PlayEntry> noteStopped(const std::vector<PlayEntry>& list, int64_t id, int64_t seconds);
// "kv:position:" followed by the id.
QString positionKey(int64_t id);
// The resume text: the whole seconds of `position`, or none (nothing to resume) under 5 s in or
// under 5 s before the end.
std::optional<QString> resumeValue(microseconds position, microseconds duration);

class PlaybackStore;

class PlaybackMemory {
public:
    // Subscribes to the engine of the container's mediaEngineProvider when there is one.
    explicit PlaybackMemory(state::Ref ref);
    PlaybackMemory(const PlaybackMemory&) = delete;
    PlaybackMemory& operator=(const PlaybackMemory&) = delete;
    virtual ~PlaybackMemory();

    // Where to resume the entry: its saved position when it is a library item and resuming is on.
    virtual QCoro::Task<std::optional<microseconds>> startFor(EntryRef entry);
    // The entry begins; `skipped`: the user skipped the one before it. Completes when the old
    // entry's save and judgement and the new entry's history line are done.
    virtual QCoro::Task<void> started(EntryRef entry, bool skipped = false);

    QCoro::Task<std::vector<PlayEntry>> history();
    // Empties the play history, behind every update asked for before it (a save under way
    // cannot write the old list back afterwards); then playHistoryClearsProvider counts one more.
    // A failed write fails the call and counts nothing.
    QCoro::Task<void> clearHistory();
    // The stored resume position in whole seconds, or none.
    QCoro::Task<std::optional<std::chrono::seconds>> savedPosition(int64_t id);
    // False only when "kv:resume" is exactly "0".
    QCoro::Task<bool> resumeEnabled();
    QCoro::Task<ListenJournal> listenJournal();
    QCoro::Task<ListenMonths> listenMonths();

    // Ends the snapshot subscription and the timer; listening time on the clock is not written,
    // and updates still waiting for the store are dropped (the store goes with the container).
    void dispose();

    // Completes when every start and every write asked for so far has ended (tests, shut-down).
    QCoro::Task<void> idle();

private:
    struct Writes;
    std::shared_ptr<PlaybackStore> store() const;
    QCoro::Task<std::optional<std::optional<QString>>> readKey(QString key, const char* what) const;
    int64_t elapsedMs() const;
    int64_t pendingSeconds() const;
    void onSnapshot(const PlaybackSnapshot& s);
    void syncClock(const PlaybackSnapshot& s);
    int64_t takeHeard();
    void judge(bool skipped);
    void finishedNow(int64_t id);
    QCoro::Task<void> save(microseconds position, microseconds duration);
    QCoro::Task<void> writeJournal();
    void startClock();
    void stopClock();
    QCoro::Task<void> flush();
    QCoro::Task<void> begin(EntryRef entry, bool skipped);

    state::Container* container_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Writes> writes_;
    std::shared_ptr<MediaEngine> engine_;
    state::Stream<PlaybackSnapshot> snapshots_;
    std::shared_ptr<bool> alive_;

    // the current entry
    std::optional<int64_t> currentId_;
    std::optional<QUrl> currentSource_;
    microseconds lastSaved_{0};
    std::optional<PlaybackSnapshot> lastSnapshot_;
    bool clocked_ = false;
    std::optional<QString> artist_;
    bool tasted_ = false;
    std::optional<microseconds> entryDuration_;
    int64_t heardMs_ = 0;
    bool judged_ = false;

    // the listening clock: a stopwatch on the clock's monotonic time
    std::optional<int64_t> runningSinceMs_;  // none while stopped
    int64_t elapsedMs_ = 0;                  // elapsed before runningSinceMs_
    int64_t carryMs_ = 0;
    std::unique_ptr<ClockTimer> timer_;

    // across entries
    std::optional<int64_t> lastFinishedId_;
    std::optional<QDateTime> lastFinishedAt_;
};
extern const state::Provider<std::shared_ptr<PlaybackMemory>> playbackMemoryProvider;

// How many times the play history was emptied: what is computed from the history (the history
// screen, the watched states) watches it and reads the history again.
class PlayHistoryClears : public state::Notifier<int> {
public:
    int build(state::Ref) override { return 0; }
    void add() { setState(state() + 1); }
};
inline const state::NotifierProvider<PlayHistoryClears> playHistoryClearsProvider =
    state::NotifierProvider<PlayHistoryClears>().named("playHistoryClears");

// How many plays the memory has noted in the play history, each once the entry before it has its
// last position saved: what is computed from the history while playback goes on (the watched
// states) watches it and reads the history again. A change of the current entry comes before
// both writes.
class PlaysNoted : public state::Notifier<int> {
public:
    int build(state::Ref) override { return 0; }
    void add() { setState(state() + 1); }
};
inline const state::NotifierProvider<PlaysNoted> playsNotedProvider = state::NotifierProvider<PlaysNoted>().named("playsNoted");

}  // namespace kestova::playback
