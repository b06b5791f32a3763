#include "kestova/engine/deferred_engine.hpp"

#include <qcoro/qcorosignal.h>

namespace kestova::engine {

DeferredEngine::DeferredEngine(Make make, WhenOpened whenOpened, Open open, QObject* parent)
    : MediaEngine(parent), make_(std::move(make)), open_(std::move(open)) {
    whenOpened(this, [this] { makePlayers(); });
}

DeferredEngine::~DeferredEngine() { dispose(); }

void DeferredEngine::makePlayers() {
    if (inner_ || disposed_) return;
    inner_ = make_();
    inner_->setPositionsShown(positionsShown_);
    fromInner_ = inner_->snapshots();
    fromInner_.listen([this](const PlaybackSnapshot& s) { hub_.publish(s); });
    Q_EMIT settled();
}

MediaEngine* DeferredEngine::players() {
    makePlayers();
    return inner_.get();
}

QCoro::Task<std::shared_ptr<MediaEngine>> DeferredEngine::awaitPlayers() {
    if (!inner_ && !disposed_) {
        open_();
        // The opening may have been there already: its call-back is posted, never made here.
        co_await qCoro(this, &DeferredEngine::settled);
    }
    // A copy named first: g++ 12 moves a member named in co_return out of the object.
    std::shared_ptr<MediaEngine> players = inner_;
    co_return players;
}

void DeferredEngine::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (inner_) {
        fromInner_.cancel();
        inner_->dispose();
    } else {
        Q_EMIT settled();  // the waiting operations end
    }
    hub_.close();
}

void DeferredEngine::setPositionsShown(bool shown) {
    positionsShown_ = shown;
    if (inner_) inner_->setPositionsShown(shown);
}

PlaybackSnapshot DeferredEngine::current() const { return inner_ ? inner_->current() : idle_snapshot(); }

EngineCapabilities DeferredEngine::capabilities() const {
    MediaEngine* p = const_cast<DeferredEngine*>(this)->players();
    return p ? p->capabilities() : EngineCapabilities{};
}

QQuickItem* DeferredEngine::buildVideoView(std::optional<double> aspectRatio, VideoFit fit) {
    MediaEngine* p = players();
    return p ? p->buildVideoView(aspectRatio, fit) : nullptr;
}

MpvEngine* DeferredEngine::videoEngine() {
    MediaEngine* p = players();
    return p ? p->videoEngine() : nullptr;
}

// Each operation: the players (kept alive across the call), then the same operation on them.
#define KV_DEFERRED(call)                                         \
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers(); \
    if (p) co_await p->call;

QCoro::Task<void> DeferredEngine::open(MediaSource source, bool autoplay, std::optional<microseconds> startAt) {
    KV_DEFERRED(open(std::move(source), autoplay, startAt))
}
QCoro::Task<void> DeferredEngine::prepareNext(std::optional<MediaSource> source, microseconds crossfade) {
    KV_DEFERRED(prepareNext(std::move(source), crossfade))
}
QCoro::Task<void> DeferredEngine::play() { KV_DEFERRED(play()) }
QCoro::Task<void> DeferredEngine::pause() { KV_DEFERRED(pause()) }
QCoro::Task<void> DeferredEngine::stop() { KV_DEFERRED(stop()) }
QCoro::Task<void> DeferredEngine::seek(microseconds position) { KV_DEFERRED(seek(position)) }
QCoro::Task<void> DeferredEngine::setVolume(double volume) { KV_DEFERRED(setVolume(volume)) }
QCoro::Task<void> DeferredEngine::setSpeed(double speed) { KV_DEFERRED(setSpeed(speed)) }
QCoro::Task<void> DeferredEngine::setRepeatMode(RepeatSetting mode) { KV_DEFERRED(setRepeatMode(mode)) }
QCoro::Task<void> DeferredEngine::selectAudioTrack(QString id) { KV_DEFERRED(selectAudioTrack(std::move(id))) }
QCoro::Task<void> DeferredEngine::selectSubtitleTrack(std::optional<QString> id) {
    KV_DEFERRED(selectSubtitleTrack(std::move(id)))
}
QCoro::Task<void> DeferredEngine::loadExternalSubtitle(QUrl address) {
    KV_DEFERRED(loadExternalSubtitle(std::move(address)))
}
QCoro::Task<void> DeferredEngine::setSubtitleScale(double scale) { KV_DEFERRED(setSubtitleScale(scale)) }
QCoro::Task<void> DeferredEngine::setSubtitleDelay(microseconds delay) { KV_DEFERRED(setSubtitleDelay(delay)) }
QCoro::Task<void> DeferredEngine::setAudioDelay(microseconds delay) { KV_DEFERRED(setAudioDelay(delay)) }
QCoro::Task<void> DeferredEngine::setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) {
    KV_DEFERRED(setAbLoop(a, b))
}
QCoro::Task<void> DeferredEngine::frameStep() { KV_DEFERRED(frameStep()) }
QCoro::Task<void> DeferredEngine::setVideoEnabled(bool on) { KV_DEFERRED(setVideoEnabled(on)) }
QCoro::Task<void> DeferredEngine::setSpeechAids(bool skipSilence, bool voiceBoost) {
    KV_DEFERRED(setSpeechAids(skipSilence, voiceBoost))
}
QCoro::Task<void> DeferredEngine::applyPreferences(EnginePreferences prefs) {
    KV_DEFERRED(applyPreferences(std::move(prefs)))
}

#undef KV_DEFERRED

QCoro::Task<std::optional<QString>> DeferredEngine::hardwareDecoder() {
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers();
    if (!p) co_return std::nullopt;
    co_return co_await p->hardwareDecoder();
}

QCoro::Task<std::vector<AudioOutput>> DeferredEngine::audioOutputs() {
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers();
    if (!p) co_return std::vector<AudioOutput>{};
    co_return co_await p->audioOutputs();
}

QCoro::Task<bool> DeferredEngine::setEqualizer(std::optional<std::vector<double>> gains) {
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers();
    if (!p) co_return false;
    co_return co_await p->setEqualizer(std::move(gains));
}

}  // namespace kestova::engine
