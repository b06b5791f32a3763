// Opening the window system.
//
// Qt ends the process with a long account of its platform plug-ins when the window system cannot
// be opened (no DISPLAY or WAYLAND_DISPLAY, a display that does not answer, an unknown
// QT_QPA_PLATFORM). open_application() says it plainly instead: one line, kNoDisplayText after
// the program's name, on standard error, and exit code kNoDisplayExit. Qt's own messages of a
// successful start are passed on unchanged, in order. QT_QPA_PLATFORM=offscreen needs no display.
//
// Threads: the main thread, before anything else of Qt runs.
#pragma once

#include <QtGui/QGuiApplication>

#include <memory>

namespace kestova::runner {

inline constexpr char kNoDisplayText[] =
    "no display was found. To run without one, use a virtual display: xvfb-run -a ./scripts/run";
inline constexpr int kNoDisplayExit = 1;

std::unique_ptr<QGuiApplication> open_application(int& argc, char** argv);

}  // namespace kestova::runner
