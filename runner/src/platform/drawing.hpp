// How the app's windows are drawn: on the graphics processor through Qt Quick's hardware scene
// graph, or by Qt Quick's software renderer.
//
// The hardware scene graph redraws the whole window for any change. With a graphics processor that
// costs little; where the only OpenGL is a software rasteriser (Mesa's llvmpipe on a machine or a
// virtual display without a GPU), every frame of a moving position or a scrolling wave is the whole
// window rasterised on the processor's cores. The software renderer repaints only the regions that
// changed, so it is the one chosen there. A machine with a GPU keeps the hardware scene graph.
//
// Threads: the UI thread, after the application object and before the first window.
#pragma once

#include <string>
#include <string_view>

namespace kestova::runner::platform {

// True when `renderer` (as OpenGL names its renderer) is a software rasteriser's.
bool is_software_renderer(std::string_view renderer);

// The renderer of a default OpenGL context of the display, or "" when none can be made current.
std::string opengl_renderer();

enum class Drawing { hardware, software };

// Picks the drawing for every window of the process and returns it. The variables Qt reads for
// its own choice (QT_QUICK_BACKEND, QSG_RHI_BACKEND) still decide when set, without a probe.
Drawing choose_drawing();

}  // namespace kestova::runner::platform
