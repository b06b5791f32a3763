/*
 * Keeps one audio language per series, so that the next video of that series starts with the same
 * choice. rememberSeriesAudio writes the language under a key made from the album name.
 * seriesAudioProvider listens to the engine's snapshots and hands each new source to reselect,
 * which reads the key back and picks the first track in that language. Store and engine failures
 * are logged and playback goes on with the track it has.
 */
#include "kestova/cinema/series_audio.hpp"

#include <QtCore/QLoggingCategory>

#include "kestova/playback/queue_controller.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvCinema)

namespace kestova::cinema {

// The album name stands for the series. A null entry, one that is not a video, or a missing or
// empty album gives nullopt, and both the writing and the reading side then do nothing.
std::optional<QString> seriesOf(const playback::QueueEntry* entry) {
    if (!entry || !entry->isVideo || !entry->album || entry->album->isEmpty()) return std::nullopt;
    return *entry->album;
}

QString seriesAudioKey(const QString& series) { return QStringLiteral("kv:series-audio:") + series; }

QCoro::Task<void> rememberSeriesAudio(std::shared_ptr<playback::PlaybackStore> store, playback::QueueEntry entry,
                                      engine::TrackInfo track) {
    const std::optional<QString> series = seriesOf(&entry);
    // The language is what a later file is matched by, so a track without one stores nothing and
    // an earlier choice stays in place.
    if (!series || !track.language || track.language->isEmpty() || !store) co_return;
    playback::PlaybackBatch batch{{seriesAudioKey(*series), *track.language}};
    try {
        co_await store->write(std::move(batch));
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "series audio not stored:" << e.what();
    }
}

namespace {

struct Listener {
    std::optional<QUrl> handled;
    state::Stream<playback::PlaybackSnapshot> snapshots;
    // Shared with every running reselect, which may still wait for the store when the provider is
    // disposed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

QCoro::Task<void> reselect(QPointer<state::Container> c, std::shared_ptr<playback::MediaEngine> engine,
                           std::shared_ptr<bool> alive, playback::PlaybackSnapshot s) {
    try {
        if (!c) co_return;
        // The container is used before the first co_await and not after it, so the QPointer check
        // above is enough.
        const std::optional<QString> series = seriesOf(c->read(playback::queueProvider).current());
        if (!series) co_return;
        const std::shared_ptr<playback::PlaybackStore> store = c->read(playback::playbackStoreProvider);
        std::optional<QString> language;
        try {
            language = co_await store->read(seriesAudioKey(*series));
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "series audio not read:" << e.what();
        }
        // A failed read also ends here, with language still empty. The flag is looked at after the
        // wait because the provider may have been disposed meanwhile.
        if (!language || !*alive) co_return;
        for (const engine::TrackInfo& t : s.audioTracks) {
            // The first track in the language wins; one without a language never matches.
            if (t.language != *language) continue;
            if (s.selectedAudio != t.id) co_await engine->selectAudioTrack(t.id);
            co_return;
        }
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "series audio not selected:" << e.what();
    }
}

}  // namespace

const state::Provider<bool> seriesAudioProvider = state::Provider<bool>([](state::Ref ref) {
    const std::shared_ptr<playback::MediaEngine> engine = ref.watch(playback::mediaEngineProvider);
    if (!engine) return false;
    auto listener = std::make_shared<Listener>();
    listener->snapshots = engine->snapshots();
    QPointer<state::Container> c(&ref.container());
    std::weak_ptr<playback::MediaEngine> weakEngine = engine;
    listener->snapshots.listen([listener, c, weakEngine](const playback::PlaybackSnapshot& s) {
        if (!s.source || listener->handled == s.source->uri) return;
        // Returns before handled is set, so a later snapshot of the same source, with its track
        // list filled, still gets its turn.
        if (s.audioTracks.size() < 2) return;
        listener->handled = s.source->uri;  // before the store read: one source is handled once
        auto engine = weakEngine.lock();
        if (!engine) return;
        reselect(c, engine, listener->alive, s);
    });
    ref.onDispose([listener] {
        *listener->alive = false;
        listener->snapshots.cancel();
    });
    return true;
}).named("seriesAudio");

const state::Provider<std::shared_ptr<ScreenControl>> screenControlProvider =
    state::Provider<std::shared_ptr<ScreenControl>>([](state::Ref) { return std::shared_ptr<ScreenControl>(); })
        .named("screenControl");

bool PipMode::build(state::Ref ref) {
    (void)ref.watch(screenControlProvider);
    ref.onDispose([] {});
    return false;
}

const state::NotifierProvider<PipMode> pipModeProvider = state::NotifierProvider<PipMode>().named("pipMode");

}  // namespace kestova::cinema
