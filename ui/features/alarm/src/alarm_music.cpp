#include "kestova/alarm/alarm_music.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/smart_queue.hpp"
#include "kestova/playback/taste.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvAlarm)

namespace kestova::alarm {

std::vector<api::LibraryItem> alarm_playable(const std::vector<api::LibraryItem>& page) {
    std::vector<api::LibraryItem> out;
    for (const auto& item : page) {
        if (!item.video && !item.missing) out.push_back(item);
    }
    return out;
}

std::vector<api::LibraryItem> alarm_shuffled(std::vector<api::LibraryItem> tracks, playback::RandomBits& random) {
    for (size_t i = tracks.size(); i > 1; --i) std::swap(tracks[i - 1], tracks[random.below(i)]);
    if (tracks.size() > size_t(kShuffledPlayed)) tracks.resize(kShuffledPlayed);
    return tracks;
}

QCoro::Task<std::vector<playback::QueueEntry>> alarm_music(state::Container& container, AlarmSource source) {
    QPointer<state::Container> alive(&container);
    std::vector<playback::QueueEntry> entries;
    try {
        std::shared_ptr<ui::LibraryApi> library = container.read(library::libraryApiProvider);
        ui::TracksQuery query;
        query.favoritesOnly = source == AlarmSource::favorites;
        query.limit = source == AlarmSource::favorites ? kFavoritesAsked : kTracksAsked;
        api::LibraryPage page = co_await library->tracks(query);
        std::vector<api::LibraryItem> kept = alarm_playable(page.items);
        if (source == AlarmSource::favorites && kept.empty()) co_return co_await alarm_music(container, AlarmSource::all);
        playback::SeededRandom random = playback::SeededRandom::fromDevice();
        std::vector<api::LibraryItem> picked;
        if (source == AlarmSource::mix) {
            if (!alive) co_return entries;
            co_await container.notifier(playback::tasteProvider).loaded();
            if (!alive) co_return entries;
            std::vector<int64_t> ids;
            if (std::shared_ptr<playback::PlaybackMemory> memory = container.read(playback::playbackMemoryProvider)) {
                const std::vector<playback::PlayEntry> history = co_await memory->history();
                for (const auto& h : history) ids.push_back(h.id);
            }
            if (!alive) co_return entries;
            const QDateTime now = QDateTime::currentDateTime();
            const playback::Taste taste = container.read(playback::tasteProvider);
            picked = playback::dailyMixPicks(kept, now, playback::dayPart(now), random, ids, taste);
        } else {
            picked = alarm_shuffled(std::move(kept), random);
        }
        for (const auto& item : picked) entries.push_back(library::queueEntryOf(item));
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "no alarm music:" << e.what();
        entries.clear();
    }
    co_return entries;
}

AlarmServices real_alarm_services(state::Container& container) {
    QPointer<state::Container> c(&container);
    AlarmServices s;
    s.now = [] { return QDateTime::currentDateTime(); };
    s.music = [c](AlarmSource source) -> QCoro::Task<std::vector<playback::QueueEntry>> {
        if (!c) co_return std::vector<playback::QueueEntry>{};
        co_return co_await alarm_music(*c, source);
    };
    s.play = [c](std::vector<playback::QueueEntry> entries) -> QCoro::Task<void> {
        if (!c) co_return;
        co_await c->notifier(playback::queueProvider).playAll(std::move(entries), 0, true, true);
    };
    s.engine = [c]() -> std::shared_ptr<playback::MediaEngine> {
        return c ? c->read(playback::mediaEngineProvider) : nullptr;
    };
    s.store = [c]() -> std::shared_ptr<playback::SettingsStore> {
        if (!c) throw state::StateError("alarm: the app is closing");
        return c->read(playback::settingsStoreProvider);
    };
    s.openRoute = [c](QString location) {
        if (!c) return;
        try {
            if (auto router = c->read(router::routerProvider)) router->push(location);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "ringing screen not opened:" << e.what();
        }
    };
    return s;
}

}  // namespace kestova::alarm
