// CrossfadeEngine: the engine the application plays through, over two library player engines.
//
// One of the two is active at any moment and its snapshots are published as this engine's own
// (with the volume the caller set); the other one is the standby, whose snapshots (errors
// included) are not published. prepareNext(source, crossfade > 0) loads the source paused and
// silent in the standby; the fade starts on the first playing snapshot of the active engine with
// at most the crossfade length left, when the item is longer than twice that length. The volumes
// then follow crossfadeVolumes() on a 50 ms tick and the incoming engine becomes the active one.
// Without a crossfade length, gapless succession is left to the active engine while the primary
// is active; while the secondary is active no successor is prepared, so the next item opens in
// the primary, which also owns the video view and lists the audio outputs.
//
// pause() during a fade finishes it at once (the outgoing item stops, both engines return to the
// engine volume) and then pauses. Exclusive audio arms no crossfade; switching it on finishes a
// running fade the same way, withdraws an armed one and leaves the active engine playing: the
// current item never stops and nothing advances because of it.
//
// Threads: the UI thread. Failures of the two engines' operations reach the caller; a failure
// inside the fade's own steps is logged.
#pragma once

#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "kestova/engine/media_engine.hpp"

namespace kestova::engine {

class CrossfadeEngine final : public MediaEngine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    CrossfadeEngine(std::unique_ptr<MediaEngine> primary, std::unique_ptr<MediaEngine> secondary,
                    Clock clock = {}, QObject* parent = nullptr);
    ~CrossfadeEngine() override;

    state::Stream<PlaybackSnapshot> snapshots() override { return hub_.stream(); }
    PlaybackSnapshot current() const override;
    EngineCapabilities capabilities() const override;
    // The capabilities of a crossfading engine over players that have `players`.
    static EngineCapabilities over(EngineCapabilities players);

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
    MpvEngine* videoEngine() override { return primary_->videoEngine(); }
    // Handed to both engines; while a fade is armed they keep the player's pace regardless.
    void setPositionsShown(bool shown) override;
    void dispose() override;

    MediaEngine& primary() const { return *primary_; }
    MediaEngine& secondary() const { return *secondary_; }
    bool primaryActive() const { return active_ == primary_.get(); }
    bool fading() const { return fadeTimer_ != nullptr; }
    bool armed() const { return armed_; }

private:
    MediaEngine* standby() const { return active_ == primary_.get() ? secondary_.get() : primary_.get(); }
    void forward(MediaEngine* from, const PlaybackSnapshot& s);
    QCoro::Task<void> crossover();
    void tick();
    // Opens `source` paused and silent in the standby; arms it unless a newer announcement or a
    // fade came meanwhile.
    QCoro::Task<void> armStandby(MediaSource source);
    QCoro::Task<void> endFade(MediaEngine* outgoing);
    QCoro::Task<void> finishFade();
    QCoro::Task<void> reset();
    void cancelTimer();
    void followPace();
    PlaybackSnapshot withVolume(PlaybackSnapshot s) const;

    std::unique_ptr<MediaEngine> primary_, secondary_;
    MediaEngine* active_;
    Clock clock_;
    SnapshotHub hub_;
    state::Stream<PlaybackSnapshot> fromPrimary_, fromSecondary_;
    double volume_ = 1.0;
    bool exclusive_ = false;
    std::optional<MediaSource> pendingNext_;
    microseconds length_{0};
    bool armed_ = false;
    QTimer* fadeTimer_ = nullptr;
    std::chrono::steady_clock::time_point fadeStart_{};
    microseconds fadeLength_{0};
    MediaEngine* outgoing_ = nullptr;
    bool disposed_ = false;
    bool shown_ = true;      // as last set
    bool closePace_ = true;  // as handed to the two engines
};

}  // namespace kestova::engine
