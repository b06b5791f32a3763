/*
 * Plays through two engines, an active one and a standby, and publishes the active one's snapshots
 * as its own. A successor announced with a crossfade is opened silent and paused on the standby;
 * when the active item nears its end, forward() starts crossover(), which swaps the roles, and
 * tick() then moves both volumes until endFade() stops the outgoing engine. A non-null fadeTimer_
 * means a fade is running or starting, and armed_ means the standby holds pendingNext_ ready to
 * start. Either engine can be the active one after a fade, but open() and stop() first go back to
 * the primary through reset().
 */
#include "kestova/engine/crossfade_engine.hpp"

#include <QtCore/QPointer>

#include <algorithm>
#include <exception>

#include "engine_log.hpp"

namespace kestova::engine {
namespace {

using namespace std::chrono;

// Twenty volume steps a second: a fade of 6 s takes about 120.
constexpr milliseconds kFadeTick(50);

void detach(QCoro::Task<void> task, const char* what) { detach_logged(std::move(task), what); }

}  // namespace

CrossfadeEngine::CrossfadeEngine(std::unique_ptr<MediaEngine> primary, std::unique_ptr<MediaEngine> secondary,
                                 Clock clock, QObject* parent)
    : MediaEngine(parent), primary_(std::move(primary)), secondary_(std::move(secondary)), active_(primary_.get()),
      clock_(clock ? std::move(clock) : Clock([] { return steady_clock::now(); })) {
    // Both players are listened to for the whole life of this object; forward() drops what the one
    // that is not active reports, so a swap of roles needs no new subscription.
    fromPrimary_ = primary_->snapshots();
    fromPrimary_.listen([this](const PlaybackSnapshot& s) { forward(primary_.get(), s); });
    fromSecondary_ = secondary_->snapshots();
    fromSecondary_.listen([this](const PlaybackSnapshot& s) { forward(secondary_.get(), s); });
}

CrossfadeEngine::~CrossfadeEngine() { dispose(); }

// disposed_ is set first, so that forward(), followPace() and setVolume() leave the players and
// the hub alone from here on. The subscriptions end before the players do, so nothing they report
// while closing is passed on. The destructor calls this again, hence the early return.
void CrossfadeEngine::dispose() {
    if (disposed_) return;
    disposed_ = true;
    cancelTimer();
    fromPrimary_.cancel();
    fromSecondary_.cancel();
    hub_.close();
    primary_->dispose();
    secondary_->dispose();
}

// A player's own volume is 0 while it is armed and moves during a fade; listeners get the volume
// last asked for instead.
PlaybackSnapshot CrossfadeEngine::withVolume(PlaybackSnapshot s) const {
    s.volume = volume_;
    return s;
}

PlaybackSnapshot CrossfadeEngine::current() const { return withVolume(active_->current()); }

EngineCapabilities CrossfadeEngine::over(EngineCapabilities players) {
    players.flags[EngineCapabilities::crossfade] = true;
    return players;
}

EngineCapabilities CrossfadeEngine::capabilities() const { return over(primary_->capabilities()); }

void CrossfadeEngine::setPositionsShown(bool shown) {
    shown_ = shown;
    followPace();
}

void CrossfadeEngine::followPace() {
    // An armed fade starts on a position: the active engine keeps the player's pace for it even
    // while nothing shows the position.
    const bool close = shown_ || (armed_ && pendingNext_);
    // forward() comes here for each snapshot of the active engine, so the players are told only
    // when the pace changes.
    if (close == closePace_ || disposed_) return;
    closePace_ = close;
    primary_->setPositionsShown(close);
    secondary_->setPositionsShown(close);
}

void CrossfadeEngine::forward(MediaEngine* from, const PlaybackSnapshot& s) {
    if (from != active_ || disposed_) return;
    followPace();
    hub_.publish(withVolume(s));
    // With a length of 6 s and an item of 180 s the fade starts at the first position from 174 s
    // on. An item of 12 s gets none, as 2 * 6 < 12 is false: the fade must take less than half of
    // the item. A duration of zero fails the same test.
    const bool trigger = pendingNext_ && armed_ && !fadeTimer_ && s.status == PlaybackStatus::playing &&
                         2 * length_ < s.duration && s.duration - s.position <= length_;
    if (trigger) detach(crossover(), "the crossfade");
}

// The roles and flags change before the first wait, so a snapshot that arrives meanwhile already
// sees the new state. The length is copied to fadeLength_ because prepareNext() may set another
// length_ for the following item while this fade runs.
QCoro::Task<void> CrossfadeEngine::crossover() {
    MediaEngine* outgoing = active_;
    MediaEngine* incoming = standby();
    fadeLength_ = length_;
    pendingNext_.reset();
    armed_ = false;
    active_ = incoming;
    outgoing_ = outgoing;
    // The timer exists from here on, so that no second trigger starts while the incoming engine
    // is being started.
    fadeTimer_ = new QTimer(this);
    fadeTimer_->setInterval(kFadeTick);
    QTimer* timer = fadeTimer_;
    // Detached: the engine (and with it `incoming`) may be destroyed while a step waits.
    const QPointer<CrossfadeEngine> self(this);
    co_await incoming->setVolume(0);
    if (!self) co_return;
    co_await incoming->play();
    if (!self || fadeTimer_ != timer) co_return;  // paused, reset or disposed meanwhile
    // Listeners learn of the new item here, without waiting for the next snapshot of the incoming
    // engine.
    hub_.publish(withVolume(incoming->current()));
    // The fade is timed from the moment play() has returned, so a slow start does not use up part
    // of it.
    fadeStart_ = clock_();
    connect(timer, &QTimer::timeout, this, [this] {
        try {
            tick();
        } catch (...) {
            qCWarning(kvEngine, "a crossfade step failed: %s", qPrintable(state::error_text(std::current_exception())));
        }
    });
    timer->start();
}

// Progress comes from the clock and not from counting ticks, so late ticks do not lengthen the
// fade: 1500 ms into 6000 ms gives t = 0.25. A length of zero gives t = 1 at once and avoids the
// division.
void CrossfadeEngine::tick() {
    const auto lengthMs = duration_cast<milliseconds>(fadeLength_).count();
    const auto elapsedMs = duration_cast<milliseconds>(clock_() - fadeStart_).count();
    const double t = lengthMs > 0 ? std::clamp(static_cast<double>(elapsedMs) / static_cast<double>(lengthMs), 0.0, 1.0) : 1.0;
    const auto [in, out] = crossfadeVolumes(volume_, t);
    detach(active_->setVolume(in), "a crossfade volume");
    detach(outgoing_->setVolume(out), "a crossfade volume");
    if (t >= 1.0) detach(endFade(outgoing_), "the end of a crossfade");
}

// deleteLater() is needed because tick() can lead here from the timer's own timeout signal.
// Clearing the pointer is what tells the other methods, and a crossover() still waiting, that the
// fade is over.
void CrossfadeEngine::cancelTimer() {
    if (!fadeTimer_) return;
    fadeTimer_->stop();
    fadeTimer_->deleteLater();
    fadeTimer_ = nullptr;
}

QCoro::Task<void> CrossfadeEngine::armStandby(MediaSource source) {
    MediaEngine* standbyEngine = standby();
    const QPointer<CrossfadeEngine> self(this);
    co_await standbyEngine->setVolume(0);
    if (!self) co_return;
    co_await standbyEngine->open(source, false);
    if (!self) co_return;
    // While the engine was opening, the announcement may have been withdrawn or replaced, or a
    // fade may have begun; only a source that is still the announced one is armed.
    if (pendingNext_ && pendingNext_->uri == source.uri && !fadeTimer_) armed_ = true;
    followPace();
}

QCoro::Task<void> CrossfadeEngine::endFade(MediaEngine* outgoing) {
    cancelTimer();
    outgoing_ = nullptr;
    // An engine that has become the active one again must keep playing.
    if (outgoing == active_) co_return;
    // Detached from tick(): the engine may be destroyed while a step waits.
    const QPointer<CrossfadeEngine> self(this);
    // Stopped before its volume is restored, or the end of the outgoing item would be heard at
    // full volume.
    co_await outgoing->stop();
    if (!self) co_return;
    co_await outgoing->setVolume(volume_);
    if (!self) co_return;
    co_await active_->setVolume(volume_);
    if (!self) co_return;
    // A successor announced during the fade had to wait for this engine to be free.
    if (pendingNext_ && !armed_ && !fadeTimer_) co_await armStandby(*pendingNext_);
}

// Cuts a running fade short in favour of the incoming item; without a fade it does nothing. The
// outgoing engine is the standby here, since crossover() has already swapped the roles.
QCoro::Task<void> CrossfadeEngine::finishFade() {
    if (!fadeTimer_) co_return;
    cancelTimer();
    outgoing_ = nullptr;
    MediaEngine* outgoing = standby();
    co_await outgoing->stop();
    co_await outgoing->setVolume(volume_);
    co_await active_->setVolume(volume_);
    if (pendingNext_ && !armed_ && !fadeTimer_) co_await armStandby(*pendingNext_);
}

// Ends any fade, forgets the successor and makes the primary active again. The announcement is
// cleared before the first wait, so an armStandby() still under way cannot arm it afterwards.
QCoro::Task<void> CrossfadeEngine::reset() {
    cancelTimer();
    outgoing_ = nullptr;
    pendingNext_.reset();
    armed_ = false;
    if (active_ == secondary_.get()) {
        co_await secondary_->stop();
        active_ = primary_.get();
    } else if (secondary_->current().source) {
        co_await secondary_->stop();
    }
    co_await primary_->setVolume(volume_);
    co_await secondary_->setVolume(volume_);
}

QCoro::Task<void> CrossfadeEngine::open(MediaSource source, bool autoplay, std::optional<microseconds> startAt) {
    co_await reset();
    co_await primary_->open(std::move(source), autoplay, startAt);
}

// A successor with a crossfade is handled by this class; otherwise it is left to the active
// player. With exclusive output the second way is taken whatever the length.
QCoro::Task<void> CrossfadeEngine::prepareNext(std::optional<MediaSource> source, microseconds crossfade) {
    if (source && crossfade > microseconds(0) && !exclusive_) {
        // The player must not hold a successor of its own while the standby is to take over.
        co_await active_->prepareNext(std::nullopt);
        // Announcing the same address with the same length again changes nothing, so the standby
        // is not opened twice.
        if (!pendingNext_ || pendingNext_->uri != source->uri || crossfade != length_) {
            pendingNext_ = source;
            length_ = crossfade;
            armed_ = false;
            // During a fade the standby still sounds the outgoing item, and the end of the fade
            // stops it: the announcement is armed when the fade is over.
            if (fadeTimer_) co_return;
            co_await armStandby(*source);
        }
        co_return;
    }
    if (pendingNext_) {
        pendingNext_.reset();
        armed_ = false;
        // During a fade the standby is the outgoing engine, which endFade() stops.
        if (!fadeTimer_) co_await standby()->stop();
    }
    // Named first: g++ 12 destroys a conditional's temporary inside a co_await expression twice.
    std::optional<MediaSource> successor;
    // Only the primary is handed a successor; when the secondary is active, the call just clears
    // what it may hold.
    if (active_ == primary_.get()) successor = std::move(source);
    co_await active_->prepareNext(std::move(successor));
}

QCoro::Task<void> CrossfadeEngine::play() { co_await active_->play(); }

QCoro::Task<void> CrossfadeEngine::pause() {
    co_await finishFade();
    co_await active_->pause();
}

QCoro::Task<void> CrossfadeEngine::stop() {
    co_await reset();
    co_await primary_->stop();
}

QCoro::Task<void> CrossfadeEngine::seek(microseconds position) { co_await active_->seek(position); }

QCoro::Task<void> CrossfadeEngine::setVolume(double volume) {
    volume_ = clamped_volume(volume);
    // During a fade nothing is written here: the next tick scales both engines from the new
    // volume_.
    if (!fadeTimer_) co_await active_->setVolume(volume_);
    if (!disposed_) hub_.publish(current());
}

// The standby gets the speed too, so that an item faded in runs at the same one.
QCoro::Task<void> CrossfadeEngine::setSpeed(double speed) {
    co_await standby()->setSpeed(speed);
    co_await active_->setSpeed(speed);
}

QCoro::Task<void> CrossfadeEngine::setRepeatMode(RepeatSetting mode) {
    co_await standby()->setRepeatMode(mode);
    co_await active_->setRepeatMode(mode);
}

QCoro::Task<void> CrossfadeEngine::selectAudioTrack(QString id) { co_await active_->selectAudioTrack(std::move(id)); }
QCoro::Task<void> CrossfadeEngine::selectSubtitleTrack(std::optional<QString> id) {
    co_await active_->selectSubtitleTrack(std::move(id));
}
QCoro::Task<void> CrossfadeEngine::loadExternalSubtitle(QUrl address) {
    co_await active_->loadExternalSubtitle(std::move(address));
}
QCoro::Task<void> CrossfadeEngine::setSubtitleScale(double scale) { co_await active_->setSubtitleScale(scale); }
QCoro::Task<void> CrossfadeEngine::setSubtitleDelay(microseconds delay) { co_await active_->setSubtitleDelay(delay); }
QCoro::Task<void> CrossfadeEngine::setAudioDelay(microseconds delay) { co_await active_->setAudioDelay(delay); }
QCoro::Task<void> CrossfadeEngine::setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) {
    co_await active_->setAbLoop(a, b);
}
QCoro::Task<void> CrossfadeEngine::frameStep() { co_await active_->frameStep(); }
QCoro::Task<std::optional<QString>> CrossfadeEngine::hardwareDecoder() { co_return co_await active_->hardwareDecoder(); }

QCoro::Task<void> CrossfadeEngine::setVideoEnabled(bool on) {
    co_await secondary_->setVideoEnabled(on);
    co_await primary_->setVideoEnabled(on);
}

QCoro::Task<void> CrossfadeEngine::setSpeechAids(bool skipSilence, bool voiceBoost) {
    co_await secondary_->setSpeechAids(skipSilence, voiceBoost);
    co_await primary_->setSpeechAids(skipSilence, voiceBoost);
}

QCoro::Task<bool> CrossfadeEngine::setEqualizer(std::optional<std::vector<double>> gains) {
    // The secondary gets a copy, and the primary, whose answer is returned, gets the original; the
    // move must come last.
    co_await secondary_->setEqualizer(gains);
    co_return co_await primary_->setEqualizer(std::move(gains));
}

QCoro::Task<void> CrossfadeEngine::applyPreferences(EnginePreferences prefs) {
    exclusive_ = prefs.exclusiveAudio;
    if (exclusive_) {
        // Exclusive output cannot mix two players: settle a running fade as pause does and
        // withdraw an armed one, but keep the active engine and its item playing.
        co_await finishFade();
        if (pendingNext_) {
            pendingNext_.reset();
            armed_ = false;
            co_await standby()->stop();
        }
    }
    co_await secondary_->applyPreferences(prefs);
    co_await primary_->applyPreferences(prefs);
}

QCoro::Task<std::vector<AudioOutput>> CrossfadeEngine::audioOutputs() { co_return co_await primary_->audioOutputs(); }

QQuickItem* CrossfadeEngine::buildVideoView(std::optional<double> aspectRatio, VideoFit fit) {
    return primary_->buildVideoView(aspectRatio, fit);
}

}  // namespace kestova::engine
