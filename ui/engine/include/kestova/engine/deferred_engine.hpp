// DeferredEngine: the application's engine, whose players are made only once something needs them.
//
// Opening libmpv loads some two hundred shared libraries (about 30 MB resident with the players'
// threads) and holds the dynamic loader's lock for about 200 ms, during which every other thread
// that loads a library or first touches a loaded library's thread-local storage waits. A run that
// plays nothing should pay for none of it, so this engine stands in until a call needs a player.
//
// What needs the players: open(), play(), prepareNext() of a source, hardwareDecoder(),
// audioOutputs(), buildVideoView(), videoEngine(); capabilities() and setEqualizer() too when the
// capabilities were not given (`known`). Such an operation asks for the opening (`open`, which may
// be called many times), waits for the players and then runs on them; the operations called after
// it wait their turn behind it. buildVideoView(), videoEngine() and capabilities() answer at once
// and make the players on the spot (waiting there for an opening under way).
//
// Until then every other operation is kept (only the last of each kind: a later one replaces it),
// completes on a later turn of the event loop, and is replayed on the players, in the order of
// the calls kept, as soon as they are made and before any operation that waited for them. The
// stand-in's snapshot carries the volume, speed and repeat mode asked for meanwhile, clamped as
// the players would clamp them, and is published when they change (and on stop(), as the
// contract says). setEqualizer() then answers from the contract: true when the capabilities hold
// the equalizer and the gains are none or six.
//
// The players are also made when the library has been opened by someone else (`whenOpened` calls
// back on the engine's thread). snapshots() is one stream for the engine's life: the stand-in's,
// then the players'.
//
// dispose() before the players exist: none are ever made, kept operations are dropped, waiting
// operations end without doing anything (hardwareDecoder() answers none, audioOutputs() an empty
// list, setEqualizer() false).
//
// Threads: the UI thread. Failures of the players' operations reach the caller that waited; those
// of replayed operations are logged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/engine/media_engine.hpp"

namespace kestova::engine {

class DeferredEngine final : public MediaEngine {
    Q_OBJECT
public:
    using Make = std::function<std::shared_ptr<MediaEngine>()>;
    // Registers `opened`, to be called on the thread of `context` once the library is open.
    using WhenOpened = std::function<void(QObject* context, std::function<void()> opened)>;
    using Open = std::function<void()>;
    DeferredEngine(Make make, WhenOpened whenOpened, Open open, std::optional<EngineCapabilities> known = std::nullopt,
                   QObject* parent = nullptr);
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
    using Call = std::function<QCoro::Task<void>(MediaEngine&)>;
    // The operations kept until the players exist, one of each kind.
    enum class Kept {
        pause, stop, seek, volume, speed, repeat, audioTrack, subtitleTrack, externalSubtitle, subtitleScale,
        subtitleDelay, audioDelay, abLoop, frameStep, video, equalizer, speechAids, preferences, withdrawNext
    };
    // Keeps `call` when nothing has asked for the players yet (and they do not exist); false
    // when the call is to wait for them instead.
    bool keep(Kept kind, Call call);
    void publishStandIn();
    // The players, made now if need be; none after an early dispose().
    MediaEngine* players();
    // The players once they are made; none when the engine was disposed before.
    QCoro::Task<std::shared_ptr<MediaEngine>> awaitPlayers();
    void makePlayers();

    struct KeptCall {
        Kept kind;
        Call call;
    };

    Make make_;
    Open open_;
    std::optional<EngineCapabilities> known_;
    std::vector<KeptCall> kept_;
    bool asked_ = false;  // an operation waits for the players
    PlaybackSnapshot standIn_ = idle_snapshot();
    std::shared_ptr<MediaEngine> inner_;
    state::Stream<PlaybackSnapshot> fromInner_;
    SnapshotHub hub_;
    bool disposed_ = false;
    bool positionsShown_ = true;
};

}  // namespace kestova::engine
