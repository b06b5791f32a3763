/*
 * Stands in for an engine whose players cannot be made until a library has been opened. Until
 * then, settings and other operations that need no player are kept by kind and standIn_ answers
 * for the state, while operations such as open() and play() ask for the opening and wait for
 * settled(). makePlayers() creates the inner engine, forwards its snapshots, replays the kept
 * calls and then wakes the waiting ones. From then on calls go straight to the inner engine. If
 * dispose() comes first, the waiting operations wake to a null engine and do nothing.
 */
#include "kestova/engine/deferred_engine.hpp"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

#include "engine_log.hpp"

namespace kestova::engine {

DeferredEngine::DeferredEngine(Make make, WhenOpened whenOpened, Open open, std::optional<EngineCapabilities> known,
                               QObject* parent)
    : MediaEngine(parent), make_(std::move(make)), open_(std::move(open)), known_(known) {
    // The call-back makes the players whenever the opening is reported, even if no operation on
    // this object asked for it.
    whenOpened(this, [this] { makePlayers(); });
}

DeferredEngine::~DeferredEngine() { dispose(); }

// Reached from the call-back and from players(), whichever is first; later calls do nothing. The
// order matters: snapshots are forwarded before the replay, so its effects are published, and
// settled() comes last, so a waiting open() starts after the kept settings have been handed over.
void DeferredEngine::makePlayers() {
    if (inner_ || disposed_) return;
    inner_ = make_();
    inner_->setPositionsShown(positionsShown_);
    fromInner_ = inner_->snapshots();
    fromInner_.listen([this](const PlaybackSnapshot& s) { hub_.publish(s); });
    for (KeptCall& k : std::exchange(kept_, {})) detach_logged(k.call(*inner_), "an operation kept for the players");
    Q_EMIT settled();
}

// Returns false when the caller must go through awaitPlayers() instead. Of each kind only the
// latest call stays, at its new place: volume 0.2, seek, volume 0.5 is replayed as seek, volume
// 0.5. Once asked_ is set nothing more is kept, since a pause() made after a waiting play() would
// otherwise be replayed before it.
bool DeferredEngine::keep(Kept kind, Call call) {
    if (inner_ || disposed_ || asked_) return false;
    std::erase_if(kept_, [kind](const KeptCall& k) { return k.kind == kind; });
    kept_.push_back(KeptCall{kind, std::move(call)});
    return true;
}

void DeferredEngine::publishStandIn() { hub_.publish(standIn_); }

// For callers that need an answer at once and cannot wait: the players are made here, without
// asking for the opening first. The result is null only when dispose() came before any players
// were made.
MediaEngine* DeferredEngine::players() {
    makePlayers();
    return inner_.get();
}

// Gives the players, or null when the object was disposed of before they were made. The shared
// pointer lets the caller keep them alive while it waits for an operation on them.
QCoro::Task<std::shared_ptr<MediaEngine>> DeferredEngine::awaitPlayers() {
    if (!inner_ && !disposed_) {
        asked_ = true;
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
    // Set before settled() is emitted, so that makePlayers() makes nothing more and the woken
    // operations find no engine.
    disposed_ = true;
    kept_.clear();
    if (inner_) {
        fromInner_.cancel();
        inner_->dispose();
    } else {
        Q_EMIT settled();  // the waiting operations end
    }
    hub_.close();
}

// Remembered as well as passed on, because makePlayers() hands the last value to the new engine.
void DeferredEngine::setPositionsShown(bool shown) {
    positionsShown_ = shown;
    if (inner_) inner_->setPositionsShown(shown);
}

PlaybackSnapshot DeferredEngine::current() const { return inner_ ? inner_->current() : standIn_; }

EngineCapabilities DeferredEngine::capabilities() const {
    // Known capabilities spare making the players just to be asked about them. Without them the
    // players are made now, which changes the object and so needs the const_cast.
    if (known_) return *known_;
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

namespace {
// A kept operation's completion: a later turn of the event loop, as for one the players answer.
QCoro::Task<void> later_turn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

// The equalizer's replay; its answer was given when it was kept.
QCoro::Task<void> equalize(MediaEngine& engine, std::optional<std::vector<double>> gains) {
    // This coroutine holds the gains by value, as the kept call they came from is destroyed once
    // makePlayers() has started the replay.
    co_await engine.setEqualizer(std::move(gains));
}
}  // namespace

// Each operation that needs the players: the players (kept alive across the call), then the same
// operation on them.
#define KV_DEFERRED(call)                                           \
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers(); \
    if (p) co_await p->call;

// Each operation kept until the players exist (see keep()); `before` changes the stand-in first.
#define KV_KEPT(kind, call, before)                                                        \
    if (keep(Kept::kind, [=](MediaEngine& e) { return e.call; })) {                        \
        before;                                                                            \
        co_await later_turn();                                                             \
        co_return;                                                                         \
    }                                                                                      \
    KV_DEFERRED(call)

QCoro::Task<void> DeferredEngine::open(MediaSource source, bool autoplay, std::optional<microseconds> startAt) {
    KV_DEFERRED(open(std::move(source), autoplay, startAt))
}
QCoro::Task<void> DeferredEngine::prepareNext(std::optional<MediaSource> source, microseconds crossfade) {
    // Withdrawing a successor is no reason to open the library, so it is kept; announcing one
    // needs the players.
    if (!source) {
        KV_KEPT(withdrawNext, prepareNext(std::nullopt, crossfade), {})
    } else {
        KV_DEFERRED(prepareNext(std::move(source), crossfade))
    }
}
// Asks for the players, unlike pause(), which is only kept while nothing has asked for them.
QCoro::Task<void> DeferredEngine::play() { KV_DEFERRED(play()) }
QCoro::Task<void> DeferredEngine::pause() { KV_KEPT(pause, pause(), {}) }
QCoro::Task<void> DeferredEngine::stop() { KV_KEPT(stop, stop(), publishStandIn()) }
QCoro::Task<void> DeferredEngine::seek(microseconds position) { KV_KEPT(seek, seek(position), {}) }
QCoro::Task<void> DeferredEngine::setVolume(double volume) {
    KV_KEPT(volume, setVolume(volume), {
        standIn_.volume = clamped_volume(volume);
        publishStandIn();
    })
}
QCoro::Task<void> DeferredEngine::setSpeed(double speed) {
    KV_KEPT(speed, setSpeed(speed), {
        standIn_.speed = clamped_speed(speed);
        publishStandIn();
    })
}
QCoro::Task<void> DeferredEngine::setRepeatMode(RepeatSetting mode) {
    KV_KEPT(repeat, setRepeatMode(mode), {
        standIn_.repeat = mode;
        publishStandIn();
    })
}
QCoro::Task<void> DeferredEngine::selectAudioTrack(QString id) { KV_KEPT(audioTrack, selectAudioTrack(id), {}) }
QCoro::Task<void> DeferredEngine::selectSubtitleTrack(std::optional<QString> id) {
    KV_KEPT(subtitleTrack, selectSubtitleTrack(id), {})
}
QCoro::Task<void> DeferredEngine::loadExternalSubtitle(QUrl address) {
    KV_KEPT(externalSubtitle, loadExternalSubtitle(address), {})
}
QCoro::Task<void> DeferredEngine::setSubtitleScale(double scale) { KV_KEPT(subtitleScale, setSubtitleScale(scale), {}) }
QCoro::Task<void> DeferredEngine::setSubtitleDelay(microseconds delay) {
    KV_KEPT(subtitleDelay, setSubtitleDelay(delay), {})
}
QCoro::Task<void> DeferredEngine::setAudioDelay(microseconds delay) { KV_KEPT(audioDelay, setAudioDelay(delay), {}) }
QCoro::Task<void> DeferredEngine::setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) {
    KV_KEPT(abLoop, setAbLoop(a, b), {})
}
QCoro::Task<void> DeferredEngine::frameStep() { KV_KEPT(frameStep, frameStep(), {}) }
QCoro::Task<void> DeferredEngine::setVideoEnabled(bool on) { KV_KEPT(video, setVideoEnabled(on), {}) }
QCoro::Task<void> DeferredEngine::setSpeechAids(bool skipSilence, bool voiceBoost) {
    KV_KEPT(speechAids, setSpeechAids(skipSilence, voiceBoost), {})
}
QCoro::Task<void> DeferredEngine::applyPreferences(EnginePreferences prefs) {
    KV_KEPT(preferences, applyPreferences(prefs), {})
}

#undef KV_KEPT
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
    if (known_) {
        // The players answer the contract: their answer is known before they exist.
        const bool answer = known_->has(EngineCapabilities::equalizer) && (!gains || gains->size() == 6);
        if (keep(Kept::equalizer, [gains](MediaEngine& e) { return equalize(e, gains); })) {
            co_await later_turn();
            co_return answer;
        }
    }
    // Without known capabilities the answer can only come from the players, so this waits for
    // them.
    const std::shared_ptr<MediaEngine> p = co_await awaitPlayers();
    if (!p) co_return false;
    co_return co_await p->setEqualizer(std::move(gains));
}

}  // namespace kestova::engine
