// The adjustments of the video being watched: a forced aspect, the fill (crop) mode, the audio and
// subtitle delays, the subtitle size and the A–B loop.
//
// VideoAdjustController (videoAdjustProvider, app-wide, never disposed by itself) holds one
// immutable VideoAdjust. It sends the engine-side values (delays, size, loop) to the current
// engine and returns to neutral when another source starts playing; the picture-side values
// (aspect, fill) are only read by the watch screen's video view. Nothing is stored.
//
// Every operation sets the new state before it talks to the engine; a failing engine command
// leaves the new state and fails the operation's task. Without an engine the state changes and
// nothing is sent. A rebuild (the engine provider changed) starts neutral without sending.
// Operations read the engine at the moment of the call and send their commands one after the
// other; separate operations are not serialised.
//
// UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QUrl>

#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::cinema {

using std::chrono::microseconds;
using std::chrono::milliseconds;

inline constexpr std::array<double, 7> kSubtitleSizes{0.6, 0.8, 1.0, 1.2, 1.4, 1.7, 2.0};
inline constexpr int kDelayLimitMs = 10000;
inline constexpr int kAudioDelayStepMs = 50;
inline constexpr int kSubtitleDelayStepMs = 100;

struct VideoAdjust {
    std::optional<QString> aspect;  // "16:9", "4:3", "21:9", "1:1"; none: the video's own
    bool fill = false;              // cover the view and crop
    int audioDelayMs = 0;
    int subDelayMs = 0;
    double subScale = 1.0;
    std::optional<microseconds> abA, abB;  // B only while A is set

    std::optional<double> aspectRatio() const;
    bool operator==(const VideoAdjust&) const = default;
};
// The neutral value.
inline const VideoAdjust kNeutralAdjust{};

class VideoAdjustController : public state::Notifier<VideoAdjust> {
public:
    VideoAdjust build(state::Ref ref) override;

    VideoAdjust setFill(bool fill);
    VideoAdjust setAspect(std::optional<QString> aspect);
    QCoro::Task<void> nudgeAudio(int direction);      // ±50 ms, within ±10 s
    QCoro::Task<void> nudgeSubtitles(int direction);  // ±100 ms, within ±10 s
    QCoro::Task<void> stepSubtitleSize(int direction);
    // One step of the loop at `position`: sets A; then B after A (or moves A back); then clears both.
    QCoro::Task<void> abStep(microseconds position);

private:
    QCoro::Task<void> reset();
    std::shared_ptr<playback::MediaEngine> engine() const;

    std::weak_ptr<playback::MediaEngine> engine_;
    std::optional<QUrl> source_;
    std::shared_ptr<bool> alive_;
};

extern const state::NotifierProvider<VideoAdjustController> videoAdjustProvider;

}  // namespace kestova::cinema
