#include "kestova/playback/engine_preferences.hpp"

#include <memory>
#include <optional>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::playback {

namespace {

// What one build of the provider has handed to its engine.
struct Applier {
    std::weak_ptr<MediaEngine> engine;
    std::optional<app::EnginePreferences> applied;
    bool alive = true;

    void apply(const app::EnginePreferences& prefs) {
        if (!alive || prefs == applied) return;
        std::shared_ptr<MediaEngine> e = engine.lock();
        if (!e) return;
        applied = prefs;
        run_logged(e->applyPreferences(prefs), QStringLiteral("applying the engine preferences"));
    }
};

}  // namespace

const state::Provider<bool> enginePreferencesProvider = state::Provider<bool>([](state::Ref ref) {
    const std::shared_ptr<MediaEngine> engine = ref.watch(mediaEngineProvider);
    const std::shared_ptr<app::PlaybackPrefsController> prefs = ref.watch(app::playbackPrefsProvider);
    if (!engine || !prefs) return true;
    auto applier = std::make_shared<Applier>();
    applier->engine = engine;
    std::weak_ptr<Applier> weak = applier;
    auto earlier = prefs->onChanged;
    prefs->onChanged = [earlier, weak](const app::PlaybackPrefs& p) {
        if (earlier) earlier(p);
        if (auto a = weak.lock()) a->apply(p.engine);
    };
    if (prefs->loaded()) applier->apply(prefs->value().engine);
    // The applier lives as long as this build.
    ref.onDispose([applier] { applier->alive = false; });
    return true;
}).named("enginePreferences");

}  // namespace kestova::playback
