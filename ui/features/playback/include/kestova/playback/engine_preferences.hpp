// The engine part of the playback preferences, handed to the media engine.
//
// enginePreferencesProvider has no value of its own (always true): while it is watched it hands
// EnginePreferences (subtitle language, side-car subtitles, exclusive output, output device,
// hardware decoding, normalisation) to the engine's applyPreferences() once the preferences have
// loaded, and again whenever they change; a change of the other playback preferences alone does
// not reach the engine. Before the preferences have loaded, and after a failed load, the engine
// keeps its own settings. The start-up watches it for the life of the app, which also keeps the
// preferences and the engine alive.
//
// Threads: UI thread only. A failing applyPreferences() is logged.
#pragma once

#include "kestova/state/container.hpp"

namespace kestova::playback {

extern const state::Provider<bool> enginePreferencesProvider;

}  // namespace kestova::playback
