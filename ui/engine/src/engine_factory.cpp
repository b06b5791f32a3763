/*
 * Sets up the media layer and builds the engines, either at once or deferred until the media
 * library has been opened.
 */
#include "kestova/engine/engine_factory.hpp"

#include <clocale>

#include "kestova/engine/crossfade_engine.hpp"
#include "kestova/engine/deferred_engine.hpp"
#include "mpv_library.hpp"

namespace kestova::engine {

// libmpv refuses to work under a numeric locale other than "C". Qt's application object sets the
// locale from the environment on Unix, so this has to run after it is constructed.
void init_media_layer() { std::setlocale(LC_NUMERIC, "C"); }

void start_media_layer() { preload_media_library(); }

std::shared_ptr<MediaEngine> createPlatformEngine(const MpvEngine::Config& config) {
    return std::make_shared<CrossfadeEngine>(std::make_unique<MpvEngine>(config), std::make_unique<MpvEngine>(config));
}

std::shared_ptr<MediaEngine> createDeferredPlatformEngine() {
    return std::make_shared<DeferredEngine>([] { return createPlatformEngine(); }, &when_media_library_opened,
                                            &preload_media_library,
                                            CrossfadeEngine::over(MpvEngine::playerCapabilities()));
}

}  // namespace kestova::engine
