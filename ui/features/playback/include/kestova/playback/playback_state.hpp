// The playback state as the frame reads it: the play queue and its controller, the media engine
// and its snapshots, the DJ audio owner, the tempo of a track, the origin of the cover flight and
// the mute memory.
//
// Every piece sits behind its provider so that the playback subsystem replaces the builds (a real
// engine in mediaEngineProvider, its snapshot stream in playbackProvider) without touching the
// views that read them. In this build there is no engine and no DJ session: the queue holds what
// playAll gave it, nothing loads, and every snapshot is the idle one.
//
// Units: positions and durations are microseconds (std::chrono::microseconds); a duration of zero
// means the media has no length (yet). Volume is 0..1, speed a factor.
//
// Threads: UI thread only. Failures: the controller's operations complete with the engine's or
// the DJ owner's error; callers catch and log (no exception reaches the event loop).
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/state/container.hpp"

namespace kestova::playback {

using std::chrono::microseconds;

// What an entry plays. A file source has a path; any other source has a URI (and may carry HTTP
// headers). The address identifies the entry's media.
struct MediaSource {
    QString uri;
    QString filePath;
    QString title;
    std::vector<std::pair<QString, QString>> headers;

    static MediaSource file(QString path, QString title = {});
    bool isFile() const noexcept { return !filePath.isEmpty(); }
    const QString& address() const noexcept { return isFile() ? filePath : uri; }
    bool operator==(const MediaSource&) const = default;
};

struct QueueEntry {
    MediaSource source;
    QString title;
    std::optional<QString> artist;
    std::optional<int64_t> libraryId;
    bool favorite = false;
    std::optional<QString> album;
    std::optional<double> duration;   // seconds
    std::optional<QString> quality;
    std::optional<QString> coverKey;  // the cover art and the cover tones
    bool video = false;
    std::optional<QString> focusKey;  // podcast, course and audiobook entries

    // The seed of placeholder covers: the library id, else a stable hash of the title.
    int64_t seed() const;
    bool operator==(const QueueEntry&) const = default;
};

enum class RepeatSetting { off, one, all };
QString repeat_name(RepeatSetting repeat);  // "off", "one", "all"

struct QueueState {
    std::vector<QueueEntry> entries;
    std::vector<int> order;  // indexes into entries, in play order
    int position = -1;       // index into order; -1 = none
    bool shuffle = false;
    RepeatSetting repeat = RepeatSetting::off;

    // entries[order[position]] while 0 <= position < order.size(), else none.
    const QueueEntry* current() const;
    // position + 1 < order.size(), or repeat all with a non-empty order.
    bool hasNext() const;
    bool operator==(const QueueState&) const = default;
};

enum class PlaybackStatus { idle, loading, playing, paused, ended, error };

// Immutable engine state.
struct PlaybackSnapshot {
    PlaybackStatus status = PlaybackStatus::idle;
    microseconds position{0};
    microseconds duration{0};
    bool buffering = false;
    microseconds bufferedPosition{0};
    double volume = 1.0;
    double speed = 1.0;
    std::optional<QString> error;  // the engine's message
    bool operator==(const PlaybackSnapshot&) const = default;
};

// The player. The playback subsystem provides it; this build has none.
class MediaEngine {
public:
    struct Capabilities {
        bool crossfade = false;
    };
    virtual ~MediaEngine() = default;
    virtual PlaybackSnapshot snapshot() const = 0;
    // Every later snapshot, in order.
    virtual state::Stream<PlaybackSnapshot> snapshots() = 0;
    // The source loaded now, none before the first load.
    virtual std::optional<MediaSource> loadedSource() const = 0;
    virtual Capabilities capabilities() const = 0;
    virtual QCoro::Task<void> load(QueueEntry entry, bool fromStart) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seek(microseconds position) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;  // 0..1; the next snapshot carries it
    virtual QCoro::Task<void> setSpeed(double rate) = 0;
};

// The DJ controller while a DJ session owns the audio output.
class DjAudioOwner {
public:
    virtual ~DjAudioOwner() = default;
    virtual QCoro::Task<void> toggleSession() = 0;  // plays or pauses the whole mix
    virtual QCoro::Task<void> next() = 0;
};

// The current engine, or none.
extern const state::Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider;
// The current DJ audio owner, or none.
extern const state::Provider<std::shared_ptr<DjAudioOwner>> djAudioOwnerProvider;
// The engine's snapshots; silent while there is no engine.
extern const state::StreamProvider<PlaybackSnapshot> playbackProvider;

// The latest snapshot of the stream, else the engine's current one, else the idle snapshot. Inside
// a build it makes the caller depend on both providers.
PlaybackSnapshot currentSnapshot(const state::Ref& ref);
PlaybackSnapshot currentSnapshot(state::Container& container);

// The play queue.
class QueueController : public state::Notifier<QueueState> {
public:
    QueueState build(state::Ref ref) override;

    // Makes `entries` the queue (shuffled unless shuffle is off or inOrder), positioned at `start`
    // (clamped) and loaded; an empty list does nothing.
    QCoro::Task<void> playAll(std::vector<QueueEntry> entries, int start = 0, bool inOrder = false,
                              bool fromStart = false);
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> next();
    QCoro::Task<void> previous();
    QCoro::Task<void> toggleShuffle();
    QCoro::Task<void> cycleRepeat();  // off -> all -> one -> off
    QCoro::Task<void> reloadCurrent();

private:
    std::shared_ptr<MediaEngine> engine();
    QCoro::Task<void> loadCurrent(bool fromStart);
};

extern const state::NotifierProvider<QueueController> queueProvider;

// The tempo of the media at an address, in beats per minute; none until analysed (always none in
// this build).
extern const state::FutureFamily<std::optional<double>, QString> trackBpmProvider;

// Where a cover was last seen on screen, by its view key; the now-playing screen starts its cover
// flight from there.
class CoverOrigin {
public:
    void capture(const QString& key, std::optional<QRectF> rect);  // none: that view is not laid out
    std::optional<QRectF> rectOf(const QString& key) const;

private:
    std::map<QString, std::optional<QRectF>> rects_;
};
extern const state::Provider<std::shared_ptr<CoverOrigin>> coverOriginProvider;

// Whether the entry opens the video page: a video (there is no audio-only setting yet).
bool opensVideoPage(const state::Ref& ref, const QueueEntry& entry);

// Whether the main window is the compact mini player. The mini-player view does not exist yet:
// entering is refused with a log line, so the window never turns into an empty compact frame.
struct MiniState {
    bool compact = false;
    bool alwaysOnTop = false;
    bool operator==(const MiniState&) const = default;
};
class MiniController : public state::Notifier<MiniState> {
public:
    MiniState build(state::Ref ref) override;
    QCoro::Task<void> enter();
    QCoro::Task<void> toggle();
};
extern const state::NotifierProvider<MiniController> miniPlayerProvider;

// The volume that unmuting restores. Muting stores the current volume and sets 0; unmuting
// restores the stored one, or 1.0 when it is 0.001 or less.
class MuteController {
public:
    static constexpr double kMutedAt = 0.001;
    static bool muted(double volume) noexcept { return volume <= kMutedAt; }
    // The volume to set from the current one.
    double toggle(double current) noexcept;
    double remembered() const noexcept { return remembered_; }

private:
    double remembered_ = 1.0;
};
extern const state::Provider<std::shared_ptr<MuteController>> muteProvider;

// Lets a task run on by itself; its failure is logged under `what`, never thrown into the loop.
void run_logged(QCoro::Task<void> task, QString what);

}  // namespace kestova::playback
