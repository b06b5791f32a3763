#include "kestova/playback/playback_bar_model.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <exception>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"

namespace kestova::playback {

BarLayout bar_layout(double windowWidth) {
    const bool compact = windowWidth < kCompactBelow;
    return BarLayout{compact, compact ? 240 : 320, compact ? 70 : 96};
}

long long seek_target_ms(double fraction, long long durationMs) {
    if (!std::isfinite(fraction)) return 0;
    return std::llround(fraction * static_cast<double>(durationMs));
}

double seek_step(long long durationMs) { return durationMs > 0 ? 5000.0 / static_cast<double>(durationMs) : 0.05; }

PlaybackBarModel::PlaybackBarModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        if (failure_) emit entryChanged();
    });
}

QString PlaybackBarModel::failureTitle() const {
    if (!failure_) return {};
    return onlineProblemText(l10n::L10nQml::instance()->current(), failure_->kind).title;
}
PlaybackBarModel::~PlaybackBarModel() = default;

void PlaybackBarModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void PlaybackBarModel::setWindowWidth(double width) {
    if (width == width_) return;
    const bool was = compact();
    width_ = width;
    if (was != compact()) emit layoutChanged();
}

void PlaybackBarModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* PlaybackBarModel::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void PlaybackBarModel::subscribe() {
    if (!complete_ && !container_) return;
    queue_watch_.cancel();
    snapshot_watch_.cancel();
    engine_watch_.cancel();
    resolving_watch_.cancel();
    failure_watch_.cancel();
    bpm_watch_.cancel();
    bpm_address_.clear();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("playback bar: no state container; the bar stays empty");
        return;
    }
    try {
        queue_watch_ = c->watch(queueProvider, [this](const QueueState&) { readQueue(); });
        snapshot_watch_ = c->watch(playbackProvider, [this](const auto&) { readSnapshot(); });
        engine_watch_ = c->watch(mediaEngineProvider, [this](const auto&) { readSnapshot(); });
        resolving_watch_ = c->watch(onlineResolvingProvider, [this](const bool&) { readQueue(); });
        failure_watch_ = c->watch(onlineFailureProvider, [this](const auto&) { readQueue(); });
    } catch (...) {
        qWarning("playback bar: watching the playback state failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
    readQueue();
    readSnapshot();
}

void PlaybackBarModel::readQueue() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        QueueState next = c->read(queueProvider);
        const QueueEntry* current = next.current();
        std::optional<QueueEntry> entry = current ? std::optional<QueueEntry>(*current) : std::nullopt;
        const bool entryDiffers = entry != entry_;
        if (entryDiffers) {
            const QString address = entry ? entry->source.uri.toString() : QString();
            if (address != last_address_) {
                last_address_ = address;
                ++cover_generation_;  // a new view key for the cover of another media
            }
            entry_ = std::move(entry);
        }
        const bool resolving = c->read(onlineResolvingProvider);
        std::optional<OnlineFailureInfo> failure = c->read(onlineFailureProvider);
        const bool failureDiffers = failure != failure_;
        failure_ = std::move(failure);
        const bool queueDiffers = next.shuffle != queue_.shuffle || next.repeat != queue_.repeat ||
                                  next.hasNext() != queue_.hasNext() || resolving != resolving_;
        queue_ = std::move(next);
        resolving_ = resolving;
        if (entryDiffers || failureDiffers) emit entryChanged();
        if (queueDiffers) emit queueChanged();
        watchBpm();
    } catch (...) {
        qWarning("playback bar: reading the queue failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

// The tempo follows the current entry's source; a tempo that arrives for an earlier entry is
// dropped with its subscription.
void PlaybackBarModel::watchBpm() {
    const QString address = entry_ ? entry_->source.uri.toString() : QString();
    if (address == bpm_address_ && (bpm_watch_.active() || address.isEmpty())) return;
    bpm_address_ = address;
    bpm_watch_.cancel();
    setBpm(0);
    state::Container* c = effectiveContainer();
    if (!c || address.isEmpty()) return;
    try {
        const auto read = [this](const state::AsyncValue<std::optional<double>>& v) {
            const std::optional<double>* bpm = v.value();
            setBpm(bpm && *bpm && std::isfinite(**bpm) && **bpm > 0 ? **bpm : 0);
        };
        bpm_watch_ = c->watch(trackBpmProvider(address), read, true);
    } catch (...) {
        qWarning("playback bar: reading the tempo failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void PlaybackBarModel::setBpm(double bpm) {
    if (bpm == bpm_) return;
    bpm_ = bpm;
    emit bpmChanged();
}

void PlaybackBarModel::readSnapshot() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        PlaybackSnapshot next = currentSnapshot(*c);
        if (next == snapshot_) return;
        snapshot_ = std::move(next);
        emit snapshotChanged();
    } catch (...) {
        qWarning("playback bar: reading the snapshot failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
}

long long PlaybackBarModel::durationWholeMs() const {
    return std::max<long long>(0, snapshot_.duration.count() / 1000);
}

double PlaybackBarModel::positionMs() const { return static_cast<double>(snapshot_.position.count()) / 1000.0; }
double PlaybackBarModel::bufferedMs() const {
    return static_cast<double>(snapshot_.buffered.count()) / 1000.0;
}

std::shared_ptr<MediaEngine> PlaybackBarModel::engine() const {
    state::Container* c = effectiveContainer();
    return c ? c->read(mediaEngineProvider) : nullptr;
}

template <class F>
void PlaybackBarModel::act(const char* what, F f) {
    const QString name = QStringLiteral("playback bar: ") + QLatin1String(what);
    try {
        state::Container* c = effectiveContainer();
        if (!c) throw std::runtime_error("no state container");
        f(*c);
    } catch (...) {
        qWarning("%s failed: %s", qPrintable(name), qPrintable(state::error_text(std::current_exception())));
    }
}

void PlaybackBarModel::go(const QString& location) {
    act("navigation", [&](state::Container& c) {
        if (auto router = c.read(router::routerProvider)) router->go(location);
    });
}

void PlaybackBarModel::openNowPlaying(const QRectF& coverRect) {
    if (!entry_) return;
    const QueueEntry entry = *entry_;
    act("open now playing", [&](state::Container& c) {
        auto router = c.read(router::routerProvider);
        if (!router) return;
        if (opensVideoPage(c, entry)) {
            router->go(QStringLiteral("/listen/cinema/watch"));
        } else if (!entry.focusKey) {
            const std::optional<QRectF> rect = coverRect.isValid() ? std::optional<QRectF>(coverRect) : std::nullopt;
            c.read(coverOriginProvider)->capture(coverViewKey(), rect);
            router->go(QStringLiteral("/now"));
        } else {
            router->go(QStringLiteral("/listen/focus/player"));
        }
    });
}

void PlaybackBarModel::toggleShuffle() {
    act("shuffle", [](state::Container& c) { run_logged(c.notifier(queueProvider).toggleShuffle(), "shuffle"); });
}

void PlaybackBarModel::previous() {
    if (!entry_) return;
    act("previous", [](state::Container& c) { run_logged(c.notifier(queueProvider).previous(), "previous"); });
}

void PlaybackBarModel::togglePlay() {
    if (!entry_) return;
    act("play", [](state::Container& c) { run_logged(c.notifier(queueProvider).togglePlay(), "play"); });
}

void PlaybackBarModel::next() {
    if (!hasNext()) return;
    act("next", [](state::Container& c) { run_logged(c.notifier(queueProvider).next(), "next"); });
}

void PlaybackBarModel::cycleRepeat() {
    act("repeat", [](state::Container& c) { run_logged(c.notifier(queueProvider).cycleRepeat(), "repeat"); });
}

void PlaybackBarModel::seek(double fraction) {
    const long long durationMs = durationWholeMs();
    if (durationMs <= 0) return;  // no length: the slider is disabled
    const long long target = seek_target_ms(fraction, durationMs);
    act("seek", [target](state::Container& c) {
        if (auto e = c.read(mediaEngineProvider)) run_logged(e->seek(microseconds(target * 1000)), "seek");
    });
}

void PlaybackBarModel::setVolume(double volume) {
    act("volume", [volume](state::Container& c) {
        if (auto e = c.read(mediaEngineProvider)) run_logged(e->setVolume(std::clamp(volume, 0.0, 1.0)), "volume");
    });
}

void PlaybackBarModel::toggleMute() {
    const double current = snapshot_.volume;
    act("mute", [current](state::Container& c) {
        auto e = c.read(mediaEngineProvider);
        if (!e) return;
        const double next = c.read(muteProvider)->toggle(current);
        run_logged(e->setVolume(next), "mute");
    });
}

void PlaybackBarModel::openLyrics() { go(QStringLiteral("/now?tab=lyrics")); }
void PlaybackBarModel::openQueue() { go(QStringLiteral("/now?tab=queue")); }

void PlaybackBarModel::enterMiniPlayer() {
    act("mini player", [](state::Container& c) { run_logged(c.notifier(miniPlayerProvider).enter(), "mini player"); });
}

}  // namespace kestova::playback
