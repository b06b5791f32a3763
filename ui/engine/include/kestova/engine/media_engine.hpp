// The media engine contract: what everything that plays sound or pictures talks to.
//
// An engine is observed, not polled. Every change of state is a new immutable PlaybackSnapshot:
// current() holds the latest one at once, and snapshots() hands each published snapshot to its
// listeners on a later turn of the event loop, in publication order (a new listener receives only
// snapshots published after it started listening). current() may be newer than the last published
// snapshot: positions between two publications and the buffered extent only update it.
//
// Operations return tasks that complete when the engine has handed the request to its player; none
// of them waits for the player's resulting events, which arrive later as snapshots. Player errors
// never fail an operation: they arrive as snapshots carrying an error.
//
// Units: positions and durations are microseconds; a duration of 0 means "not known yet". Volume
// is 0..1, speed a factor.
//
// Threads: the UI thread only. Nothing is locked.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/app_services/settings_data.hpp"
#include "kestova/state/broadcast.hpp"
#include "kestova/state/container.hpp"

class QQuickItem;

namespace kestova::engine {

using std::chrono::microseconds;
using app::EnginePreferences;

// What an engine opens. Engines compare sources by `uri`.
struct MediaSource {
    QUrl uri;                              // file: address of a local file, or the item's own address
    std::optional<QString> title;
    std::optional<QUrl> streamUrl;         // opened instead of uri when present
    std::map<QString, QString> headers;    // HTTP headers sent with the stream

    MediaSource() = default;
    explicit MediaSource(QUrl uri, std::optional<QString> title = std::nullopt);
    static MediaSource file(const QString& path, std::optional<QString> title = std::nullopt);
    MediaSource withStream(QUrl stream, std::map<QString, QString> headers = {}) const;
    // The address the player opens: streamUrl when present, else uri.
    const QUrl& address() const { return streamUrl ? *streamUrl : uri; }
    bool operator==(const MediaSource&) const = default;
};

enum class PlaybackStatus { idle, loading, playing, paused, ended, error };
enum class RepeatSetting { off, one, all };

struct PlaybackError {
    QString message;  // as the player reported it
    bool operator==(const PlaybackError&) const = default;
};

// One audio or subtitle track; equal when the ids are equal.
struct TrackInfo {
    QString id;  // the player's own identifier
    std::optional<QString> title, language, codec;
    // title, language and codec that are present and not empty, joined with " · "; else "Piste <id>".
    QString label() const;
    bool operator==(const TrackInfo& o) const { return id == o.id; }
};

struct ChapterInfo {
    microseconds start{0};
    std::optional<QString> title;
    bool operator==(const ChapterInfo&) const = default;
};

// An audio output device; "auto" is the system default (with an empty name). Equal by id.
struct AudioOutput {
    QString id;
    QString name;
    bool operator==(const AudioOutput& o) const { return id == o.id; }
};

struct VideoSize {
    double width = 0, height = 0;
    bool operator==(const VideoSize&) const = default;
};

struct PlaybackSnapshot {
    PlaybackStatus status = PlaybackStatus::idle;
    std::optional<MediaSource> source;
    microseconds position{0};
    microseconds duration{0};
    bool buffering = false;
    microseconds buffered{0};
    double volume = 1.0;
    double speed = 1.0;
    RepeatSetting repeat = RepeatSetting::off;
    std::vector<TrackInfo> audioTracks;
    std::vector<TrackInfo> subtitleTracks;
    std::optional<QString> selectedAudio;
    std::optional<QString> selectedSubtitle;  // none: subtitles off
    std::optional<VideoSize> videoSize;       // none for audio and until both dimensions are known
    std::optional<PlaybackError> error;       // may stay attached after playback recovered
    std::vector<ChapterInfo> chapters;        // in the player's order

    // Index of the last chapter, in list order, that starts at or before `at` (the snapshot's
    // position when none); -1 when there is none.
    int chapterAt(std::optional<microseconds> at = std::nullopt) const;
    bool operator==(const PlaybackSnapshot&) const = default;
};

// The shared idle snapshot every engine starts with.
const PlaybackSnapshot& idle_snapshot();

// 24 optional features of the contract. Both engines have every one except `crossfade` (only the
// crossfading engine) and `skipSilence` (neither).
struct EngineCapabilities {
    enum Flag : std::size_t {
        audioOutput, exclusiveAudio, gapless, normalize, hardwareDecoding, subtitleLanguage,
        sidecarSubtitles, equalizer, audioOutputList, voiceBoost, videoMenu, aspectRatio, crop,
        audioSync, decoderLine, abLoop, chapterList, crossfade, audioTracks, subtitleTracks,
        externalSubtitles, frameStep, playbackSpeed, skipSilence, kCount
    };
    static_assert(crossfade == 17 && skipSilence == 23 && kCount == 24);
    std::array<bool, kCount> flags{};
    bool has(Flag f) const { return flags[f]; }
    bool operator==(const EngineCapabilities&) const = default;
};

enum class VideoFit { contain, cover };

class MpvEngine;

class MediaEngine : public QObject {
public:
    using QObject::QObject;
    ~MediaEngine() override = default;

    virtual state::Stream<PlaybackSnapshot> snapshots() = 0;
    virtual PlaybackSnapshot current() const = 0;
    virtual EngineCapabilities capabilities() const = 0;

    // Replaces whatever plays: publishes `loading` with the new source at once, withdraws any
    // prepared successor, starts at startAt when given, and ends `paused` when autoplay is off.
    virtual QCoro::Task<void> open(MediaSource source, bool autoplay = true,
                                   std::optional<microseconds> startAt = std::nullopt) = 0;
    // The item that follows the current one (none withdraws it). Reaching it publishes a `playing`
    // snapshot of the successor and no `ended` for the item left. A crossfade above zero applies
    // only to an engine with the crossfade capability.
    virtual QCoro::Task<void> prepareNext(std::optional<MediaSource> source, microseconds crossfade = {}) = 0;
    virtual QCoro::Task<void> play() = 0;  // from `ended` it first returns to 0
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> stop() = 0;  // publishes idle without source; volume, speed, repeat kept
    virtual QCoro::Task<void> seek(microseconds position) = 0;  // clamped to 0 .. a known duration
    virtual QCoro::Task<void> setVolume(double volume) = 0;     // clamped to 0..1
    virtual QCoro::Task<void> setSpeed(double speed) = 0;       // clamped to 0.25..4
    virtual QCoro::Task<void> setRepeatMode(RepeatSetting mode) = 0;
    virtual QCoro::Task<void> selectAudioTrack(QString id) = 0;
    virtual QCoro::Task<void> selectSubtitleTrack(std::optional<QString> id) = 0;
    virtual QCoro::Task<void> loadExternalSubtitle(QUrl address) = 0;
    virtual QCoro::Task<void> setSubtitleScale(double scale) = 0;  // clamped to 0.5..3
    virtual QCoro::Task<void> setSubtitleDelay(microseconds delay) = 0;
    virtual QCoro::Task<void> setAudioDelay(microseconds delay) = 0;
    virtual QCoro::Task<void> setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) = 0;
    virtual QCoro::Task<void> frameStep() = 0;
    virtual QCoro::Task<void> setVideoEnabled(bool on) = 0;
    virtual QCoro::Task<std::optional<QString>> hardwareDecoder() = 0;
    virtual QCoro::Task<std::vector<AudioOutput>> audioOutputs() = 0;
    // Six band gains in dB, or none / all zero to remove the equalizer. True when applied or removed;
    // false when the engine cannot equalise or the list does not hold six gains.
    virtual QCoro::Task<bool> setEqualizer(std::optional<std::vector<double>> gains) = 0;
    virtual QCoro::Task<void> setSpeechAids(bool skipSilence, bool voiceBoost) = 0;
    virtual QCoro::Task<void> applyPreferences(EnginePreferences prefs) = 0;
    // A new video item showing this engine's video output; the caller owns it (set a parent).
    virtual QQuickItem* buildVideoView(std::optional<double> aspectRatio, VideoFit fit) = 0;
    // The player whose video output the views show.
    virtual MpvEngine* videoEngine() = 0;
    // Whether something shows the position (a visible window with a view of it; shown until told
    // otherwise). While shown, a playing engine publishes its position at the player's pace, about
    // four times a second; while not, about once a second, which is all that resume points, the
    // media-controls position and the judging of an early end need. Starts, seeks and pauses are
    // published at once either way. An engine without positions of its own ignores it.
    virtual void setPositionsShown(bool shown) { (void)shown; }
    // Releases the players and closes snapshots(); nothing is published afterwards.
    virtual void dispose() = 0;
};

// A volume and a speed as the engines take them: clamped to 0..1 and 0.25..4; a volume that is not
// a number counts as 0, a speed that is not as 1.
double clamped_volume(double volume);
double clamped_speed(double speed);

// The crossfade volumes (incoming, outgoing) at progress t (clamped to 0..1) for the base volume v.
std::pair<double, double> crossfadeVolumes(double v, double t);

// Whether a header can be sent: the name is an HTTP token (RFC 9110) and neither the name nor the
// value holds CR, LF or NUL.
bool header_acceptable(const QString& name, const QString& value);

// ---------------------------------------------------------------------------------------------
// The broadcast of an engine's snapshots (see broadcast.hpp): delivery on a later turn of the
// event loop to the listeners registered at publishing.
using SnapshotHub = state::Broadcast<PlaybackSnapshot>;

}  // namespace kestova::engine
