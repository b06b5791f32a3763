// DeferredEngine: the application's engine, whose players are made only once libmpv is open.
//
// Opening libmpv loads some two hundred shared libraries and holds the dynamic loader's lock for
// about 200 ms; every other thread that loads a library or first touches a loaded library's
// thread-local storage waits for it meanwhile. The app therefore opens it after its first frame,
// and this engine stands in until then: it answers the idle snapshot, and its operations wait
// for the players and then run on them in the order they were called.
//
// The players are made (once, by `make`) when the first of these comes: the library has been
// opened (`whenOpened` calls back on the engine's thread), or a call needs them. An operation
// that waits asks for the opening (`open`, which may be called many times) and waits for it;
// capabilities(), buildVideoView() and videoEngine() answer at once and make the players on the
// spot (waiting there for an opening under way). snapshots() is one stream for the engine's
// life: nothing until the players are made, then theirs.
//
// dispose() before the players exist: none are ever made, waiting operations end without doing
// anything (hardwareDecoder() answers none, audioOutputs() an empty list, setEqualizer() false).
//
// Threads: the UI thread. Failures of the players' operations reach the caller.
#pragma once

#include <functional>
#include <memory>

#include "kestova/engine/media_engine.hpp"

namespace kestova::engine {

class DeferredEngine final : public MediaEngine {
    Q_OBJECT
public:
    using Make = std::function<std::shared_ptr<MediaEngine>()>;
    // Registers `opened`, to be called on the thread of `context` once the library is open.
    using WhenOpened = std::function<void(QObject* context, std::function<void()> opened)>;
    using Open = std::function<void()>;
    DeferredEngine(Make make, WhenOpened whenOpened, Open open, QObject* parent = nullptr);
    ~DeferredEngine() override;

    // Whether the players exist.
    bool made() const { return inner_ != nullptr; }

    state::Stream<PlaybackSnapshot> snapshots() override { return hub_.stream(); }
    PlaybackSnapshot current() const override;
    EngineCapabilities capabilities() const override;

    QCoro::Task<void> open(MediaSource source, bool autoplay = true,
                           std::optional<microseconds> startAt = std::nullopt) override;
    QCoro::Task<void> prepareNext(std::optional<MediaSource> source, microseconds crossfade = {}) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(microseconds position) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setSpeed(double speed) override;
    QCoro::Task<void> setRepeatMode(RepeatSetting mode) override;
    QCoro::Task<void> selectAudioTrack(QString id) override;
    QCoro::Task<void> selectSubtitleTrack(std::optional<QString> id) override;
    QCoro::Task<void> loadExternalSubtitle(QUrl address) override;
    QCoro::Task<void> setSubtitleScale(double scale) override;
    QCoro::Task<void> setSubtitleDelay(microseconds delay) override;
    QCoro::Task<void> setAudioDelay(microseconds delay) override;
    QCoro::Task<void> setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) override;
    QCoro::Task<void> frameStep() override;
    QCoro::Task<void> setVideoEnabled(bool on) override;
    QCoro::Task<std::optional<QString>> hardwareDecoder() override;
    QCoro::Task<std::vector<AudioOutput>> audioOutputs() override;
    QCoro::Task<bool> setEqualizer(std::optional<std::vector<double>> gains) override;
    QCoro::Task<void> setSpeechAids(bool skipSilence, bool voiceBoost) override;
    QCoro::Task<void> applyPreferences(EnginePreferences prefs) override;
    QQuickItem* buildVideoView(std::optional<double> aspectRatio, VideoFit fit) override;
    MpvEngine* videoEngine() override;
    // Kept until the players are made, then passed on to them.
    void setPositionsShown(bool shown) override;
    void dispose() override;

Q_SIGNALS:
    // The players were made, or the engine was disposed before they were.
    void settled();

private:
    // The players, made now if need be; none after an early dispose().
    MediaEngine* players();
    // The players once they are made; none when the engine was disposed before.
    QCoro::Task<std::shared_ptr<MediaEngine>> awaitPlayers();
    void makePlayers();

    Make make_;
    Open open_;
    std::shared_ptr<MediaEngine> inner_;
    state::Stream<PlaybackSnapshot> fromInner_;
    SnapshotHub hub_;
    bool disposed_ = false;
    bool positionsShown_ = true;
};

}  // namespace kestova::engine
