// The playback state as the rest of the UI reads it: the basics (playback_core.hpp), the play
// queue with its neighbours, the sleep timer and audio-only mode (queue_controller.hpp), the
// stores (stores.hpp), the system media synchronisation (system_media_sync.hpp), and the small
// pieces of state the frame shows: the cover flight's origin, the mini player (mini_player.hpp), the mute memory.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

#include "kestova/playback/mini_player.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/playback/system_media_sync.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// Where a cover was last seen on screen, by its view key; the now-playing screen starts its cover
// flight from there.
class CoverOrigin {
public:
    void capture(const QString& key, std::optional<QRectF> rect);  // none: that view is not laid out
    std::optional<QRectF> rectOf(const QString& key) const;
    // The latest capture, once: the next flying cover takes it and later ones stand in place.
    std::optional<QRectF> take();

private:
    std::map<QString, std::optional<QRectF>> rects_;
    std::optional<QRectF> latest_;
};
extern const state::Provider<std::shared_ptr<CoverOrigin>> coverOriginProvider;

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

}  // namespace kestova::playback

