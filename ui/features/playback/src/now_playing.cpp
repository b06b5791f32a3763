#include "kestova/playback/now_playing.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/playback/vinyl.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_services.hpp"

namespace kestova::playback {

QStringList now_tab_names() { return {QStringLiteral("lyrics"), QStringLiteral("queue"), QStringLiteral("sound")}; }

NowTab now_tab_of(const QString& value) {
    if (value == QLatin1String("queue")) return NowTab::queue;
    if (value == QLatin1String("sound")) return NowTab::sound;
    return NowTab::lyrics;
}

NowLayout now_layout(double width, double height) {
    const double picture = std::max(0.0, std::min({360.0, height - 250, width - 40}));
    const double column = std::max(0.0, std::min(width - 40, std::max(picture, 430.0)));
    return NowLayout{picture, column};
}

QString rate_label(double rate) {
    if (!std::isfinite(rate)) rate = 1.0;
    QString text = rate == std::round(rate) ? QString::number(static_cast<long long>(std::llround(rate)))
                                            : QString::number(rate, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QChar(0x00D7);
}

QString now_subtitle(const std::optional<QString>& artist, const std::optional<QString>& album) {
    QStringList parts;
    if (artist && !artist->isEmpty()) parts << *artist;
    // An episode carries its series as both artist and album: said once.
    if (album && !album->isEmpty() && !(artist && *artist == *album)) parts << *album;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString sleep_chip_text(const SleepTimer& timer, const QDateTime& now, const QString& endOfTrack, const QString& idle) {
    if (timer.endsAt) {
        const qint64 left = std::max<qint64>(0, now.msecsTo(*timer.endsAt));
        return QString::number(left / 60000 + 1) + QStringLiteral(" min");
    }
    return timer.atEndOfTrack ? endOfTrack : idle;
}

bool neutral_backdrop(bool loaded, bool reduceTransparency, bool coverBackdrop) {
    return loaded && (reduceTransparency || !coverBackdrop);
}

QCoro::Task<void> toggleCurrentFavorite(state::Container& container) {
    const QueueEntry* current = container.read(queueProvider).current();
    if (!current || !current->libraryId) co_return;
    const int64_t id = *current->libraryId;
    const bool wanted = !current->favorite;
    ui::CorvaLibraryApi library(ui::CorvaLib::instance(), container.read(app::databasePathProvider));
    co_await library.setFavorite(id, wanted);
    container.notifier(queueProvider).markFavorite(id, wanted);
    container.invalidate(shell::favoritesCountProvider);
}

NowPlayingModel::NowPlayingModel(QObject* parent) : QObject(parent) {}
NowPlayingModel::~NowPlayingModel() = default;

void NowPlayingModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void NowPlayingModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* NowPlayingModel::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void NowPlayingModel::subscribe() {
    if (!complete_ && !container_) return;
    queue_watch_.cancel();
    vinyl_watch_.cancel();
    sleep_watch_.cancel();
    location_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("now playing: no state container; the screen stays empty");
        return;
    }
    try {
        queue_watch_ = c->watch(queueProvider, [this](const auto&) { readAll(); });
        vinyl_watch_ = c->watch(vinylModeProvider, [this](const auto&) { readAll(); });
        sleep_watch_ = c->watch(sleepTimerProvider, [this](const auto&) { readAll(); });
        location_watch_ = c->watch(shell::lastLocationProvider, [this](const auto&) { readAll(); });
    } catch (...) {
        qWarning("now playing: watching the playback state failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
    readAll();
}

void NowPlayingModel::readAll() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        const QueueState queue = c->read(queueProvider);
        const QueueEntry* current = queue.current();
        std::optional<QueueEntry> entry = current ? std::optional<QueueEntry>(*current) : std::nullopt;
        if (entry != entry_) {
            entry_ = std::move(entry);
            emit entryChanged();
        }
        const bool vinyl = c->read(vinylModeProvider);
        if (vinyl != vinyl_) {
            vinyl_ = vinyl;
            emit vinylChanged();
        }
        SleepTimer sleep = c->read(sleepTimerProvider);
        if (!(sleep == sleep_)) {
            sleep_ = std::move(sleep);
            emit sleepChanged();
        }
        const QString location = c->read(shell::lastLocationProvider);
        bool neutral = false;
        if (auto appearance = c->read(app::appearanceProvider))
            neutral = neutral_backdrop(appearance->loaded(), appearance->value().reduceTransparency,
                                       appearance->value().coverBackdrop);
        if (location != last_location_ || neutral != neutral_backdrop_) {
            last_location_ = location;
            neutral_backdrop_ = neutral;
            emit lastLocationChanged();
        }
    } catch (...) {
        qWarning("now playing: reading the playback state failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
}

QString NowPlayingModel::sleepText(const QString& endOfTrack, const QString& idle) const {
    return sleep_chip_text(sleep_, QDateTime::currentDateTimeUtc(), endOfTrack, idle);
}

template <class F>
void NowPlayingModel::act(const char* what, F f) {
    try {
        state::Container* c = effectiveContainer();
        if (!c) throw std::runtime_error("no state container");
        f(*c);
    } catch (...) {
        qWarning("now playing: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

QRectF NowPlayingModel::takeCoverOrigin(bool reduced) {
    std::optional<QRectF> origin;
    act("cover origin", [&](state::Container& c) { origin = c.read(coverOriginProvider)->take(); });
    return origin && !reduced ? *origin : QRectF();
}

void NowPlayingModel::back() {
    act("back", [this](state::Container& c) {
        if (auto router = c.read(router::routerProvider)) router->replace(last_location_);
    });
}

void NowPlayingModel::toggleFavorite() {
    act("favourite", [](state::Container& c) { run_logged(toggleCurrentFavorite(c), "favourite"); });
}

void NowPlayingModel::toggleVinyl() {
    act("record", [](state::Container& c) { c.notifier(vinylModeProvider).toggle(); });
}

void NowPlayingModel::showVideo() {
    act("show the video", [](state::Container& c) { run_logged(showVideoAgain(c), "show the video"); });
}

void NowPlayingModel::sleepAfter(int minutes) {
    act("sleep timer", [minutes](state::Container& c) {
        c.notifier(sleepTimerProvider).after(std::chrono::minutes(std::max(1, minutes)));
    });
}

void NowPlayingModel::sleepAtEndOfTrack() {
    act("sleep timer", [](state::Container& c) { c.notifier(sleepTimerProvider).atEndOfTrack(); });
}

void NowPlayingModel::sleepCancel() {
    act("sleep timer", [](state::Container& c) { c.notifier(sleepTimerProvider).cancel(); });
}

void NowPlayingModel::watchClip() {
    act("watch the clip", [](state::Container& c) {
        const QueueState queue = c.read(queueProvider);
        const QueueEntry* e = queue.current();
        if (!e || !e->onlineVideoId || e->isVideo) return;
        c.read(onlineActionsProvider)->playClip(*e, currentSnapshot(c).position);
    });
}

}  // namespace kestova::playback
