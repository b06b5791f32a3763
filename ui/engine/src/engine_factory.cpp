#include "kestova/engine/engine_factory.hpp"

#include <clocale>

#include "kestova/engine/crossfade_engine.hpp"
#include "mpv_library.hpp"

namespace kestova::engine {

void init_media_layer() {
    std::setlocale(LC_NUMERIC, "C");
    preload_media_library();  // opened while the window and its views are made
}

std::shared_ptr<MediaEngine> createPlatformEngine(const MpvEngine::Config& config) {
    return std::make_shared<CrossfadeEngine>(std::make_unique<MpvEngine>(config), std::make_unique<MpvEngine>(config));
}

}  // namespace kestova::engine
