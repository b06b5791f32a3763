// What the play queue needs of its neighbours, each behind its provider: the clock, the DJ mixer's
// claim on the audio, the playback memory, the online streams and the library's tracks.
//
// Where the neighbour is not built yet its provider holds a least form that says so in its
// comment; the owning feature overrides the provider's build when it lands, the callers stay.
//
// Threads: UI thread only. Failures: as each interface says.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// ---------------------------------------------------------------------------------------------
// Time

// A running timer; destroying it cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// Wall time and timers, replaceable so that tests of time-outs do not sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds of a monotonic clock (stopwatches); by default the wall time of now().
    virtual int64_t monotonicMs() const { return now().toMSecsSinceEpoch(); }
    // Calls `fire` after `after` (and then every `after` when `periodic`) until the timer is gone.
    virtual std::unique_ptr<ClockTimer> start(std::chrono::milliseconds after, bool periodic,
                                              std::function<void()> fire) = 0;
};
// The system clock with Qt timers.
extern const state::Provider<std::shared_ptr<Clock>> clockProvider;

// ---------------------------------------------------------------------------------------------
// The DJ mixer

// The owner of the audio output while a DJ session has it (the DJ controller).
class DjAudioOwner {
public:
    virtual ~DjAudioOwner() = default;
    virtual QCoro::Task<void> next() = 0;           // the DJ's manual next
    virtual QCoro::Task<void> toggleSession() = 0;  // play or pause the whole mix
    virtual QCoro::Task<void> pauseAll() = 0;       // pause both decks
    virtual QCoro::Task<void> release() = 0;        // pause, stop the mix, clear the owner, save
    // The global shortcuts' level, seek and tempo keys, which act on the mix while it owns the
    // audio: the master ± 0.05 (mute: 0, or 0.8 when already 0), the audible deck ± 10 s or its
    // speed ± 0.01.
    enum class Shortcut { louder, quieter, mute, seekBack, seekForward, slower, faster };
    virtual QCoro::Task<void> shortcut(Shortcut key) = 0;
};

// The current owner, or none. The DJ controller claims the audio with claim(this).
class DjOwnerNotifier : public state::Notifier<std::shared_ptr<DjAudioOwner>> {
public:
    std::shared_ptr<DjAudioOwner> build(state::Ref ref) override;
    void claim(std::shared_ptr<DjAudioOwner> owner);
    void clear();
    // Waits for the owner's release, then clears the owner; at once without owner. A failing
    // release fails this before the owner is cleared.
    QCoro::Task<void> release();
};
extern const state::NotifierProvider<DjOwnerNotifier> djAudioOwnerProvider;

// What the system media controls show of a DJ session. The DJ mixer publishes it through set().
struct DjTrack {
    QString title;
    std::optional<QString> artist;
    std::optional<QString> cover;
    bool operator==(const DjTrack&) const = default;
};
struct DjDeck {
    std::optional<DjTrack> track;
    PlaybackSnapshot snapshot;
    bool operator==(const DjDeck&) const = default;
};
struct DjState {
    DjDeck decks[2];
    double crossfader = 0;  // 0 = first deck, 1 = second deck
    int queueLength = 0;    // waiting tracks
    bool complement = false;
    bool anyPlaying() const;
    bool operator==(const DjState& o) const {
        return decks[0] == o.decks[0] && decks[1] == o.decks[1] && crossfader == o.crossfader &&
               queueLength == o.queueLength && complement == o.complement;
    }
};
class DjStateNotifier : public state::Notifier<DjState> {
public:
    DjState build(state::Ref ref) override;
    void set(DjState next) { setState(std::move(next)); }
};
extern const state::NotifierProvider<DjStateNotifier> djProvider;

// ---------------------------------------------------------------------------------------------
// The playback memory: PlaybackMemory and playbackMemoryProvider (playback_memory.hpp).

// ---------------------------------------------------------------------------------------------
// Online streams

enum class OnlineFailureKind { tools, network, slow, blocked, unavailable, canceled, other };

// A failed resolution. `slow` is an expired time limit.
class OnlineFailure : public std::runtime_error {
public:
    OnlineFailure(OnlineFailureKind kind, QString detail);
    OnlineFailureKind kind() const noexcept { return kind_; }
    const QString& detail() const noexcept { return detail_; }
    // Any error as a failure: an OnlineFailure as it is, the core's error by ofText of its message,
    // anything else by ofText of its text.
    static OnlineFailure of(const std::exception_ptr& error);
    // The core's "<kind>: <detail>" texts: a leading lower-case word and a colon name the kind
    // (`other` when no kind has that name), the rest is the detail; a text without that head is
    // `other` with the whole text. Only the detail's first line is kept, trimmed.
    static OnlineFailure ofText(const QString& text);
    // "tools", "network", … as on the wire.
    static QString kindName(OnlineFailureKind kind);

private:
    OnlineFailureKind kind_;
    QString detail_;
};

// Resolves the stream of an online item. Least form until the online sources are built: every
// resolution fails with kind `unavailable`.
class OnlineStreams {
public:
    virtual ~OnlineStreams() = default;
    // The same source (uri and title) carrying the stream address; fails with OnlineFailure.
    // `fresh` refuses a cached address, `ahead` marks a resolution in advance of need, `clip`
    // asks for the video clip instead of the sound alone.
    virtual QCoro::Task<MediaSource> resolve(MediaSource source, QString videoId, bool fresh, bool ahead, bool clip);
};
extern const state::Provider<std::shared_ptr<OnlineStreams>> onlineStreamsProvider;

struct OnlinePlayback {
    EntryRef entry;
    bool resolving = false;
    std::optional<QString> failure;  // the failure's detail
    std::optional<OnlineFailureKind> failureKind;
    bool operator==(const OnlinePlayback&) const = default;
};
class OnlinePlaybackNotifier : public state::Notifier<OnlinePlayback> {
public:
    OnlinePlayback build(state::Ref ref) override;
    void resolving(EntryRef entry);
    void done(const EntryRef& entry);  // clears the state while it belongs to `entry`
    void failed(EntryRef entry, const OnlineFailure& failure);
    void clear();
};
extern const state::NotifierProvider<OnlinePlaybackNotifier> onlinePlaybackProvider;
// True while the stream of the queue's current entry (that very entry) is being resolved.
extern const state::Provider<bool> onlineResolvingProvider;

// The player screens' actions on an online entry: its clip in its place, and "Get" (obtaining it
// into the library). Least form until the online sources override it at start-up: both refuse
// with "online playback is not available".
class OnlineActions {
public:
    virtual ~OnlineActions() = default;
    // The clip of `entry` replaces the current entry, going on at `at`; the watch screen opens.
    virtual void playClip(const QueueEntry& entry, std::optional<std::chrono::microseconds> at);
    // Obtains `entry`; `context` (a view or its model) finds the window's format question and
    // toasts.
    virtual void obtain(QObject* context, const QueueEntry& entry);
};
extern const state::Provider<std::shared_ptr<OnlineActions>> onlineActionsProvider;

// ---------------------------------------------------------------------------------------------
// The library

// The library's tracks as the radio reads them. Least form until the library screens are built:
// the core's libraryTracks and libraryItem on the opened database; core errors are thrown.
class LibraryApi {
public:
    virtual ~LibraryApi() = default;
    // Up to `limit` tracks from `offset`, sorted by title (all kinds, favourites or not).
    virtual QCoro::Task<api::LibraryPage> tracks(uint32_t limit, uint32_t offset);
    virtual QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id);
    // Counts one play of the item (the core's libraryNotePlayed).
    virtual QCoro::Task<void> notePlayed(int64_t id);
    std::string dbPath;
};
extern const state::Provider<std::shared_ptr<LibraryApi>> libraryApiProvider;

}  // namespace kestova::playback
