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

enum class Drawing { hardware, software, undecided };

// Before the application object: the drawing this machine was last found to need. Where that was
// the software renderer, it is picked at once and OpenGL is not loaded at all (loading a software
// rasteriser's driver costs the start about 100 ms); otherwise the answer is `undecided` and the
// caller prepares the OpenGL scene graph. The variables Qt reads for its own choice
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) decide when set.
Drawing prepare_drawing();

// After the application object, before the first window: picks the drawing for every window of
// the process and returns it. Where prepare_drawing() left it undecided, OpenGL is asked for its
// renderer and the answer is remembered for the next start.
Drawing choose_drawing(Drawing prepared);

// A start that trusted the remembered answer asks again in a short process of its own, so that a
// machine that gains or loses its graphics processor is drawn right from the next start on.
// start_drawing_check() runs the program with kCheckDrawing; that process calls check_drawing(),
// which asks OpenGL, remembers the answer and returns the exit status.
inline constexpr const char* kCheckDrawing = "--check-drawing";
void start_drawing_check();
int check_drawing(int& argc, char** argv);

// Where the answer is kept: a small file in the user's cache folder ("" when there is none).
std::string drawing_memo_path();

}  // namespace kestova::runner::platform
