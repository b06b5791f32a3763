#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

#include "kestova/playback/playback_state.hpp"

#include <utility>

namespace kestova::playback {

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

MiniState MiniController::build(state::Ref) { return MiniState{}; }

QCoro::Task<void> MiniController::enter() {
    if (state().compact) co_return;
    qInfo("playback: the mini player is not available in this build");
}

QCoro::Task<void> MiniController::toggle() {
    if (!state().compact) {
        co_await enter();
        co_return;
    }
    MiniState s = state();
    s.compact = false;
    setState(s);
}

const state::NotifierProvider<MiniController> miniPlayerProvider =
    state::NotifierProvider<MiniController>().named("miniPlayer");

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

namespace {
// The frame reads these two by name: whether the window is the compact mini player, and whether a
// DJ session owns the audio (a non-null value while it does).
const bool kExposed = [] {
    state::exposeToQml(QStringLiteral("miniPlayer"), miniPlayerProvider, [](const MiniState& s) {
        return QVariant(QVariantMap{{QStringLiteral("compact"), s.compact},
                                    {QStringLiteral("alwaysOnTop"), s.alwaysOnTop}});
    });
    state::exposeToQml(QStringLiteral("djAudioOwner"), djAudioOwnerProvider,
                       [](const std::shared_ptr<DjAudioOwner>& owner) { return owner ? QVariant(true) : QVariant(); });
    return true;
}();
}  // namespace

}  // namespace kestova::playback
