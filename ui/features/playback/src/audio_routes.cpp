/*
 * Tells the app which audio route is in use and which outputs can be chosen. The route is derived
 * from the output named in the playback preferences: it is pushed once when they have loaded and
 * again on each change notice. Both ways hold the pipe weakly and stop when it is gone or
 * cancelled. The list of outputs is asked from the media engine and is empty without one.
 */
#include "kestova/playback/audio_routes.hpp"

#include <QtCore/QHashFunctions>
#include <QtCore/QTimer>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::playback {

// Text under which per-output settings are stored. Trimming and lower case let " Buds" and "buds"
// share one entry, while speaker and wired ignore the name.
QString AudioRoute::key() const {
    switch (kind) {
    case AudioRouteKind::speaker: return QStringLiteral("speaker");
    case AudioRouteKind::wired: return QStringLiteral("wired");
    case AudioRouteKind::bluetooth: return QStringLiteral("bluetooth:") + name.trimmed().toLower();
    case AudioRouteKind::output: return QStringLiteral("output:") + name.trimmed().toLower();
    }
    return QStringLiteral("output:") + name.trimmed().toLower();
}

// Hashes the name as given, not the normalised form that key() uses.
size_t qHash(const AudioRoute& route, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(route.kind), route.name);
}

const state::Provider<std::shared_ptr<AudioRouteSource>> audioRouteSourceProvider =
    state::Provider<std::shared_ptr<AudioRouteSource>>([](state::Ref) { return std::shared_ptr<AudioRouteSource>(); })
        .named("audioRouteSource");

namespace {
using RoutePipe = state::Pipe<std::optional<AudioRoute>>;

AudioRoute route_of(const app::PlaybackPrefs& prefs) {
    return AudioRoute{AudioRouteKind::output, prefs.engine.audioOutput};
}

// Delivers the route once the preferences have loaded. A load that fails ends as loaded with the
// defaults and without a change notice, hence the check on a timer as well.
void deliver_when_loaded(std::weak_ptr<RoutePipe> pipe, std::weak_ptr<app::PlaybackPrefsController> prefs) {
    // Polls every 50 ms until the preferences are loaded, and ends by itself once either side is
    // gone or the listener has cancelled.
    auto p = pipe.lock();
    auto c = prefs.lock();
    if (!p || !c || p->cancelled()) return;
    if (c->loaded()) {
        p->push(route_of(c->value()));
        return;
    }
    QTimer::singleShot(50, [pipe, prefs] { deliver_when_loaded(pipe, prefs); });
}
}  // namespace

const state::StreamProvider<std::optional<AudioRoute>> audioRouteProvider =
    state::StreamProvider<std::optional<AudioRoute>>([](state::Ref ref) {
        ref.watch(audioRouteSourceProvider);  // no platform source: the preferences decide
        auto [stream, pipe] = state::Stream<std::optional<AudioRoute>>::pipe();
        const std::shared_ptr<app::PlaybackPrefsController>& prefs = ref.read(app::playbackPrefsProvider);
        if (!prefs) return stream;
        std::weak_ptr<RoutePipe> weakPipe = pipe;
        // onChanged is a single slot, so the handler found there is kept and called first; without
        // that, its owner would hear no more changes.
        auto earlier = prefs->onChanged;
        prefs->onChanged = [earlier, weakPipe](const app::PlaybackPrefs& p) {
            if (earlier) earlier(p);
            if (auto live = weakPipe.lock(); live && !live->cancelled()) live->push(route_of(p));
        };
        deliver_when_loaded(weakPipe, prefs);
        // The pipe lives while the stream is listened to; keep it until this build goes.
        ref.onDispose([pipe = pipe] { pipe->close(); });
        return stream;
    }).named("audioRoute");

const state::FutureProvider<std::vector<engine::AudioOutput>> audioOutputsProvider =
    state::FutureProvider<std::vector<engine::AudioOutput>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<engine::AudioOutput>> {
            // The local shared pointer keeps the engine alive across the co_await.
            std::shared_ptr<MediaEngine> engine = ref.watch(mediaEngineProvider);
            if (!engine) co_return std::vector<engine::AudioOutput>{};
            std::vector<engine::AudioOutput> outputs = co_await engine->audioOutputs();
            co_return outputs;
        })
        .named("audioOutputs");

}  // namespace kestova::playback
