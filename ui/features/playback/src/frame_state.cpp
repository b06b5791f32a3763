/*
 * Small shared memories for the player's frame: where a cover was last seen on screen, and the
 * volume to return to after muting. Each provider hands out one shared object.
 */
#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

#include "kestova/playback/playback_state.hpp"

#include <utility>

namespace kestova::playback {

// A missing rectangle is recorded too and replaces an older one, so rectOf() gives none both for
// an unknown key and for a cover captured without a place.
void CoverOrigin::capture(const QString& key, std::optional<QRectF> rect) {
    rects_[key] = rect;
    latest_ = rect;
}

std::optional<QRectF> CoverOrigin::take() { return std::exchange(latest_, std::nullopt); }

std::optional<QRectF> CoverOrigin::rectOf(const QString& key) const {
    auto it = rects_.find(key);
    return it == rects_.end() ? std::nullopt : it->second;
}

const state::Provider<std::shared_ptr<CoverOrigin>> coverOriginProvider =
    state::Provider<std::shared_ptr<CoverOrigin>>([](state::Ref) { return std::make_shared<CoverOrigin>(); })
        .named("coverOrigin");

// Returns the volume to set: 0.6 gives 0, and the next call with 0 gives 0.6 back. Full volume is
// used when nothing audible is remembered.
double MuteController::toggle(double current) noexcept {
    if (!muted(current)) {
        remembered_ = current;
        return 0.0;
    }
    return muted(remembered_) ? 1.0 : remembered_;
}

const state::Provider<std::shared_ptr<MuteController>> muteProvider =
    state::Provider<std::shared_ptr<MuteController>>([](state::Ref) { return std::make_shared<MuteController>(); })
        .named("mute");

}  // namespace kestova::playback
