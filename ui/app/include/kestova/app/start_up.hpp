// The UI module's entry: brings the app up in a fixed order inside the runner's window.
//
// Order: the core client (load the core, check its interface hash, initApp); the media layer (libmpv's
// numeric locale); the window (minimum 960 x 640, 1280 x 800, centred); the data
// folder (app_data_dir(), created with its parents); appOpenDatabase. A problem code replaces the
// whole UI with the database-problem screen, whose Close ends the process with exit code 1, and
// nothing else runs. Otherwise: the launch arguments, the provider container (launched-with-media
// override), the root view over the router (first route "/listen"), the system media
// synchronisation, the launch file (played as a queue of one, the library's entry when the library
// holds it) and then the launch link, and last the handler of "args" on
// "org.kestova.media/open_with".
//
// A failure before the root view (core missing or rejected, data folder not creatable) shows a
// small error window whose Close exits with code 1. A failure while opening the launch file or
// link is logged and start-up still installs the handler for later launches.
//
// The window stays hidden until the first screen is set; `contentReady` runs once then, and the
// runner shows the window. Closing the main app's window goes through the exit guard.
//
// Test probe: with KESTOVA_TEST_PROBE=1 the app writes "probe: ..." lines to standard output (the
// screen shown, its texts, every route change, the first frame) and reads commands from standard
// input, one per line: "press-close" (the Close button of the problem or error screen),
// "close-window" (the system's close of the window), "screenshot <png path>", "route",
// "routes" (every location of the route table, as router::visit_locations lists them),
// "go <location>" (the router goes there),
// "window" (its geometry and whether it is maximised), "resize <w> <h>" and
// "item <objectName> <property>" (a property of the first item of that name), "drag <from> <to>"
// and "slide <name> <fx0> <fy0> <fx1> <fy1>" (mouse drags), "context <name>" (a right click),
// "focus <name>", "key <sequence>" (modifiers included, "Ctrl+Right"); a name "outer/inner" is an
// item named inner inside the first one named outer;
// "hotkeys" (answers "probe: hotkeys <n>", the capture hot keys' registrations answered so far),
// "playback" (answers "probe: playback <status> <position ms>
// <duration ms> <title>").
// With KESTOVA_STARTUP_TIMING=1 the time from process start to the first frame goes to standard
// error as "kestova: first frame after <n> ms (<m> ms after the UI module started)", and each step
// of the start as "kestova: start <step> at <n> ms".
//
// Threads: the UI thread. run_app catches everything; nothing escapes into the event loop.
#pragma once

#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class QQuickView;

namespace kestova::app {

struct AppearancePrefs;

QCoro::Task<void> run_app(QQuickView* view, QStringList arguments, std::function<void()> contentReady);

// Milliseconds since the process started (from /proc), or -1 when unknown.
double process_age_ms();

// With KESTOVA_STARTUP_TIMING=1: "kestova: start <step> at <n> ms" on standard error, the process's
// age when a step of the start begins; nothing otherwise.
void startup_mark(const char* step);

// Hands an appearance record to the theme (mode, play colour, density), the text scale, the motion
// setting (which the router's page transitions follow) and the texts. UI thread only.
void apply_appearance(const AppearancePrefs& prefs);

}  // namespace kestova::app
