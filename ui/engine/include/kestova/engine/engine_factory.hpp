// The media layer's set-up and the factory of the application's one engine.
//
// init_media_layer() runs once at start-up, after the Qt application exists and before any engine
// is created: Qt sets the process locale from the environment, and libmpv refuses to create a
// player unless numbers are formatted the "C" way (LC_NUMERIC), so it puts that category back.
// start_media_layer() starts opening libmpv on a thread of its own (it is not linked, see
// src/mpv_library.cpp); the application's engine does so itself when a call first needs its
// players, so a run that plays nothing never loads it.
//
// createPlatformEngine() builds two library player engines with the default position interval
// (the primary and the secondary) and the crossfading engine over them. The caller owns it and
// calls dispose() when the engine's life ends (the providers do so when their container goes).
// createDeferredPlatformEngine() is the application's engine: the same players, made when a call
// needs them or once libmpv is open (see DeferredEngine); it knows their capabilities beforehand.
//
// Threads: the UI thread.
#pragma once

#include <memory>

#include "kestova/engine/mpv_engine.hpp"

namespace kestova::engine {

void init_media_layer();
void start_media_layer();

// `config` is for tests and benchmarks (audio and video outputs); the application passes nothing.
std::shared_ptr<MediaEngine> createPlatformEngine(const MpvEngine::Config& config = {});
std::shared_ptr<MediaEngine> createDeferredPlatformEngine();

}  // namespace kestova::engine
