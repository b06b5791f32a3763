/*
 * Holds the viewer's adjustments to the current video and passes them to the engine. Each step
 * method copies the state, changes the copy, publishes it and then calls the engine, so the shown
 * value changes at once and also without an engine. Fill and aspect are published without an
 * engine call, since the video view takes them. The snapshot stream tells when another source
 * begins, and the adjustments then go back to neutral.
 */
#include "kestova/cinema/video_adjust.hpp"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cmath>

#include "kestova/cinema/watch_rules.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvCinema)

namespace kestova::cinema {

std::optional<double> VideoAdjust::aspectRatio() const { return aspect_ratio_of(aspect); }

namespace {
struct Listening {
    state::Stream<playback::PlaybackSnapshot> snapshots;
};
}  // namespace

VideoAdjust VideoAdjustController::build(state::Ref ref) {
    const std::shared_ptr<playback::MediaEngine> engine = ref.watch(playback::mediaEngineProvider);
    engine_ = engine;
    source_.reset();
    alive_ = std::make_shared<bool>(true);
    if (engine) {
        const playback::PlaybackSnapshot now = engine->current();
        // Starts from the source already open, so its next snapshot does not count as a change of
        // file.
        if (now.source) source_ = now.source->uri;
        auto listening = std::make_shared<Listening>();
        listening->snapshots = engine->snapshots();
        std::weak_ptr<bool> alive = alive_;
        listening->snapshots.listen([this, alive](const playback::PlaybackSnapshot& s) {
            // A snapshot without a source leaves source_ as it is, so the same file coming back
            // after such a gap keeps its adjustments.
            if (alive.expired() || !s.source || source_ == s.source->uri) return;
            source_ = s.source->uri;
            // The new source is noted above even when there is nothing to undo, otherwise an
            // adjustment made later would be reset by the next snapshot.
            if (state() == kNeutralAdjust) return;
            playback::run_logged(reset(), QStringLiteral("video adjustments reset"));
        });
        ref.onDispose([listening] { listening->snapshots.cancel(); });
    }
    ref.onDispose([alive = alive_] { *alive = false; });
    return kNeutralAdjust;
}

std::shared_ptr<playback::MediaEngine> VideoAdjustController::engine() const { return engine_.lock(); }

VideoAdjust VideoAdjustController::setFill(bool fill) {
    VideoAdjust next = state();
    next.fill = fill;
    setState(next);
    return next;
}

VideoAdjust VideoAdjustController::setAspect(std::optional<QString> aspect) {
    VideoAdjust next = state();
    next.aspect = std::move(aspect);
    setState(next);
    return next;
}

QCoro::Task<void> VideoAdjustController::nudgeAudio(int direction) {
    VideoAdjust next = state();
    // At the limit a further step leaves the value unchanged. A positive direction makes the delay
    // larger, a negative one smaller.
    next.audioDelayMs = std::clamp(next.audioDelayMs + kAudioDelayStepMs * direction, -kDelayLimitMs, kDelayLimitMs);
    setState(next);
    if (auto e = engine()) co_await e->setAudioDelay(milliseconds(next.audioDelayMs));
}

QCoro::Task<void> VideoAdjustController::nudgeSubtitles(int direction) {
    VideoAdjust next = state();
    next.subDelayMs = std::clamp(next.subDelayMs + kSubtitleDelayStepMs * direction, -kDelayLimitMs, kDelayLimitMs);
    setState(next);
    if (auto e = engine()) co_await e->setSubtitleDelay(milliseconds(next.subDelayMs));
}

QCoro::Task<void> VideoAdjustController::stepSubtitleSize(int direction) {
    VideoAdjust next = state();
    // Index 2 is the starting point when the current scale matches no entry of the table. Sizes
    // are compared with a tolerance because they are doubles.
    int index = 2;
    for (std::size_t i = 0; i < kSubtitleSizes.size(); ++i) {
        if (std::abs(kSubtitleSizes[i] - next.subScale) <= 0.01) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Stops at both ends of the table: index 0 with direction -1 gives -1, which is clamped back
    // to 0.
    index = std::clamp(index + direction, 0, static_cast<int>(kSubtitleSizes.size()) - 1);
    next.subScale = kSubtitleSizes[index];
    setState(next);
    if (auto e = engine()) co_await e->setSubtitleScale(next.subScale);
}

// Successive calls walk through set A, set B, clear. With A at 10 s, a call at 8 s moves A to 8 s,
// one at 20 s starts the loop from 8 s to 20 s, and the next one clears both.
QCoro::Task<void> VideoAdjustController::abStep(microseconds position) {
    VideoAdjust next = state();
    if (!next.abA) {
        next.abA = position;
        setState(next);
        co_return;
    }
    if (!next.abB) {
        // An equal position counts as too early as well, so the engine is not given an empty or
        // reversed loop.
        if (*next.abA >= position) {
            next.abA = position;
            setState(next);
            co_return;
        }
        next.abB = position;
        const microseconds a = *next.abA;
        setState(next);
        if (auto e = engine()) co_await e->setAbLoop(a, position);
        co_return;
    }
    next.abA.reset();
    next.abB.reset();
    setState(next);
    if (auto e = engine()) co_await e->setAbLoop(std::nullopt, std::nullopt);
}

// The old state is kept first, because it tells which engine settings have to be undone; those
// still at neutral cost no call.
QCoro::Task<void> VideoAdjustController::reset() {
    const VideoAdjust previous = state();
    setState(kNeutralAdjust);
    auto e = engine();
    if (!e) co_return;
    // abStep sets B only after A, so A alone shows whether there is anything to clear.
    if (previous.abA) co_await e->setAbLoop(std::nullopt, std::nullopt);
    if (previous.audioDelayMs != 0) co_await e->setAudioDelay(microseconds(0));
    if (previous.subDelayMs != 0) co_await e->setSubtitleDelay(microseconds(0));
    if (std::abs(previous.subScale - 1.0) > 1e-9) co_await e->setSubtitleScale(1.0);
}

const state::NotifierProvider<VideoAdjustController> videoAdjustProvider =
    state::NotifierProvider<VideoAdjustController>().named("videoAdjust");

}  // namespace kestova::cinema
