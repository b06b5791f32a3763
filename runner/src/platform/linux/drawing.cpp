/*
 * Supplies the memo's location and the OpenGL renderer name on which the drawing choice rests.
 */
#include "platform/drawing.hpp"

#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#include <cstdlib>

namespace kestova::runner::platform {

// The app's local folder, as its other caches take it: LOCALAPPDATA where set, else the user's
// cache folder.
std::string drawing_memo_path() {
    // Empty variables count as unset, and a relative XDG_CACHE_HOME or HOME is passed over.
    std::string base;
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) {
        base = local;
    } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    return base + "/org.kestova.media/drawing";
}

// An empty result makes is_software_renderer() answer true, so a failed context leads to software
// drawing.
std::string opengl_renderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, because the driver owns the string.
    std::string renderer = name ? name : "";
    context.doneCurrent();
    return renderer;
}

}  // namespace kestova::runner::platform
