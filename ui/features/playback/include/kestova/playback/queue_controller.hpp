// The play queue: what the media engine plays, and the small controllers that act with it (sleep
// timer, audio-only mode).
//
// QueueController (queueProvider) holds the entries, the play order, the position, shuffle and
// repeat. It is the only part that opens sources in the engine or hands it a prepared successor:
// it loads the current entry (after the DJ mixer handed the audio back, the missing-file check and
// the playback memory's start), prepares the next one for gapless or crossfaded succession,
// follows the engine when it moved on by itself, advances at the end of an entry, extends a music
// queue that runs out with similar library tracks, and resolves and recovers online streams.
//
// Every state change is published before the operation's first wait, so screens see the new
// position before the engine acts on it. After each wait an operation checks that its entry is
// still the current one (by identity) and stops silently when it is not: the later of two quick
// loads wins.
//
// Failures: errors of the engine, the playback memory and the DJ owner fail the operation's task
// and leave the state as it was published before the failing step; the presence check counts its
// own errors as "present"; online resolution never throws (its failure goes to
// onlinePlaybackProvider). Snapshot handlers and timers catch and log everything.
//
// Threads: UI thread only; nothing is locked.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/app_services/settings_data.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/seeded_random.hpp"
#include "kestova/playback/smart_queue.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

struct QueueState {
    std::vector<EntryRef> entries;  // in the order they were added; never reordered
    std::vector<int> order;         // indexes into entries, in play order (may omit removed ones)
    int position = -1;              // index into order; -1 = none
    bool shuffle = false;
    RepeatSetting repeat = RepeatSetting::off;

    // entries[order[position]] while 0 <= position < order.size(), else none.
    const QueueEntry* current() const;
    EntryRef currentRef() const;
    // position + 1 < order.size(), or repeat all with a non-empty order.
    bool hasNext() const;
    // position > 0, or repeat all with a non-empty order.
    bool hasPrevious() const;
    std::vector<EntryRef> upcoming() const;
    // The entry at a place of the order, or none.
    EntryRef at(int place) const;
    bool operator==(const QueueState&) const = default;
};

// The place of the order to prepare next: none with repeat one; position + 1 inside the order;
// 0 with repeat all and more than one entry; else none.
std::optional<int> next_place(const QueueState& s);
// The order with `indexes` inserted after the position (`next`) or appended.
std::vector<int> order_with(const QueueState& s, const std::vector<int>& indexes, bool next);

// An entry whose file was found missing when it was loaded; `skipped`: the queue moved on.
struct SkippedMissing {
    EntryRef entry;
    bool skipped = false;
    bool operator==(const SkippedMissing&) const = default;
};
class SkippedMissingNotifier : public state::Notifier<std::optional<SkippedMissing>> {
public:
    std::optional<SkippedMissing> build(state::Ref) override { return std::nullopt; }
    void publish(SkippedMissing notice) { setState(std::move(notice)); }
};
extern const state::NotifierProvider<SkippedMissingNotifier> skippedMissingProvider;

// Whether the file of a library item is present now (the core's health check; errors: present).
using PresenceCheck = std::function<QCoro::Task<bool>(int64_t libraryId)>;
extern const state::Provider<PresenceCheck> presenceCheckProvider;
// The tempo from a file's tags (the core's libraryBpm).
using BpmLoader = std::function<QCoro::Task<std::optional<double>>(QString path)>;
extern const state::Provider<BpmLoader> bpmLoaderProvider;
// The tempo of the media at a URI: none for a URI that is not a file and for any error.
extern const state::FutureFamily<std::optional<double>, QString> trackBpmProvider;

// The playback preferences, or none while they load.
std::optional<app::PlaybackPrefs> loaded_playback_prefs(state::Container& container);

class QueueController : public state::Notifier<QueueState> {
public:
    QueueController();
    ~QueueController() override;
    QueueState build(state::Ref ref) override;

    // Replaces the queue with `entries` (shuffled unless shuffle is off or inOrder), positioned
    // at `start` (clamped) and loads it; an empty list does nothing.
    QCoro::Task<void> playAll(std::vector<QueueEntry> entries, int start = 0, bool inOrder = false,
                              bool fromStart = false);
    // Adds entries after the current one (`next`) or at the end; with nothing current, plays them.
    QCoro::Task<void> enqueue(std::vector<QueueEntry> entries, bool next);
    QCoro::Task<void> next();
    // Loads the current entry again (an online entry is resolved again); nothing without one.
    QCoro::Task<void> reload();
    QCoro::Task<void> previous();  // back to the start after 3 s, else the previous entry
    QCoro::Task<void> togglePlay();
    // Pauses and stays paused: a load already under way (the move on at the end of an entry)
    // opens its entry paused, and an entry paused within its first second rests at its start (in
    // a gapless seam the next entry reads a position below zero while the end of the one before
    // still sounds). Loads asked for afterwards play as usual.
    QCoro::Task<void> pause();
    QCoro::Task<void> cycleRepeat();  // off -> all -> one -> off
    QCoro::Task<void> toggleShuffle();
    QCoro::Task<void> playUpcoming(int index);
    void moveUpcoming(int from, int to);
    void removeUpcoming(int index);
    void clearUpcoming();
    void markFavorite(int64_t libraryId, bool favorite);
    // A queue of up to 25 library tracks similar to `entry`; answers the number of picks.
    QCoro::Task<int> startRadio(QueueEntry entry, QString unknownArtist);
    // `entry` takes the current slot and loads, continuing at the playing position when the new
    // entry resolved (an online track's clip) or at `startAt`.
    QCoro::Task<void> replaceCurrent(QueueEntry entry, std::optional<microseconds> startAt = std::nullopt);

    // Hands the engine the entry that follows (gapless or crossfaded), or withdraws it.
    QCoro::Task<void> prepareNext();
    // The generator of shuffles and picks (tests seed it).
    SeededRandom& random() { return random_; }

private:
    struct LoadArgs {
        bool fromStart = false;
        std::optional<MediaSource> resolved;
        bool skipped = false;
        std::optional<microseconds> startAt;
    };
    std::shared_ptr<MediaEngine> engine() const;
    std::optional<app::PlaybackPrefs> prefs() const;
    bool djOwns() const;
    std::vector<int> orderFor(const std::vector<EntryRef>& entries, int first, bool shuffle);
    QCoro::Task<void> load(LoadArgs args);
    QCoro::Task<void> advance(bool skipped);
    void onSnapshot(const PlaybackSnapshot& s);
    QCoro::Task<void> endOfEntry();
    QCoro::Task<void> follow(PlaybackSnapshot s);
    QCoro::Task<void> continueIfEnding();
    QCoro::Task<std::vector<api::LibraryItem>> closeTracks(std::vector<TrackKey> keys, int count,
                                                           std::set<int64_t> exclude);
    QCoro::Task<std::optional<MediaSource>> resolveOnline(EntryRef entry, bool fresh, bool report);
    void watchOnline(const PlaybackSnapshot& s);
    QCoro::Task<void> reopenOnline(EntryRef entry, microseconds position);

    SeededRandom random_;
    int missingSkips_ = 0;
    uint64_t loads_ = 0;  // counts the loads begun: only the newest goes on after a wait
    uint64_t pausedThrough_ = 0;  // the loads begun up to this one open paused (pause())
    std::optional<QUrl> engineItem_;  // the item of the engine's last snapshot
    std::optional<QString> reopenedVideoId_;
    microseconds lastOnlinePosition_{0};
    bool continuing_ = false;
    state::Stream<PlaybackSnapshot> snapshots_;
    std::shared_ptr<bool> alive_;  // false once the controller's build is thrown away
};
extern const state::NotifierProvider<QueueController> queueProvider;

// ---------------------------------------------------------------------------------------------
// Sleep timer: stops the sound after a time, or at the end of the playing entry.

struct SleepTimer {
    std::optional<QDateTime> endsAt;  // a timed stop
    bool atEndOfTrack = false;
    bool operator==(const SleepTimer&) const = default;
};

class SleepTimerController : public state::Notifier<SleepTimer> {
public:
    SleepTimer build(state::Ref ref) override;
    // A timed stop after `duration`: the DJ decks (when they own the audio) and the engine pause.
    void after(std::chrono::milliseconds duration);
    // Stop when the current entry ends: the engine stops repeating and nothing is prepared.
    void atEndOfTrack();
    // Off; the engine repeats again when the queue's repeat is one and the next entry is prepared.
    void cancel();

private:
    void fire();
    std::unique_ptr<ClockTimer> timer_;
};
extern const state::NotifierProvider<SleepTimerController> sleepTimerProvider;

// ---------------------------------------------------------------------------------------------
// Audio-only mode: a video going on as sound alone.

class AudioOnly : public state::Notifier<bool> {
public:
    bool build(state::Ref ref) override;
    // Publishes a new value, then switches the engine's video output off (true) or on (false).
    QCoro::Task<void> set(bool value);

private:
    state::Subscription queueWatch_;
};
extern const state::NotifierProvider<AudioOnly> audioOnlyProvider;

// Audio-only on, then the music player ("/now" on the desktop, "/player" replacing the page on
// the phone).
QCoro::Task<void> listenOnly(state::Container& container);
// Audio-only off, then the video page "/listen/cinema/watch" (replacing the page on the phone).
QCoro::Task<void> showVideoAgain(state::Container& container);
// Whether opening the entry shows the video page: a video while audio-only mode is off.
bool opensVideoPage(const state::Ref& ref, const QueueEntry& entry);
bool opensVideoPage(state::Container& container, const QueueEntry& entry);

// Hooks with no implementation on this platform: both give none.
struct AutoLibraryApi {};
struct HomeWidgetApi {};
extern const state::Provider<std::shared_ptr<AutoLibraryApi>> autoLibraryApiProvider;
extern const state::Provider<std::shared_ptr<HomeWidgetApi>> homeWidgetApiProvider;
extern const state::Provider<bool> autoLibraryProvider;
extern const state::Provider<bool> homeWidgetProvider;

}  // namespace kestova::playback
