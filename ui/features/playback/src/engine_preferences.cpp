#include "kestova/playback/engine_preferences.hpp"

#include <memory>
#include <optional>

#include <QtCore/QObject>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::playback {

namespace {

QString interface_language() { return l10n::L10nQml::instance()->language(); }

// What one build of the provider has handed to its engine. Subtitles that the user has not chosen
// follow the interface language, also when it changes.
struct Applier {
    std::weak_ptr<MediaEngine> engine;
    std::optional<app::PlaybackPrefs> prefs;
    std::optional<app::EnginePreferences> applied;
    bool alive = true;
    QObject context;  // the language watch ends with the applier

    void apply(const app::PlaybackPrefs& p) {
        prefs = p;
        applyEffective();
    }
    void applyEffective() {
        if (!alive || !prefs) return;
        const app::EnginePreferences wanted = app::effective_engine(*prefs, interface_language());
        if (wanted == applied) return;
        std::shared_ptr<MediaEngine> e = engine.lock();
        if (!e) return;
        applied = wanted;
        run_logged(e->applyPreferences(wanted), QStringLiteral("applying the engine preferences"));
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
        if (auto a = weak.lock()) a->apply(p);
    };
    QObject::connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, &applier->context,
                     [weak] {
                         if (auto a = weak.lock()) a->applyEffective();
                     });
    if (prefs->loaded()) applier->apply(prefs->value());
    // The applier lives as long as this build.
    ref.onDispose([applier] { applier->alive = false; });
    return true;
}).named("enginePreferences");

}  // namespace kestova::playback
