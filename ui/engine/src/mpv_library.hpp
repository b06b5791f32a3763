// libmpv, opened at run time (see mpv_library.cpp): the engine calls libmpv's functions by their
// own names; these say when and whether the library is there.
//
// Any thread.
#pragma once

#include <functional>

class QObject;

namespace kestova::engine {

// Starts opening libmpv on a thread of its own (once; later calls do nothing) and returns at
// once. Calling it is optional: the first libmpv call opens the library itself, or waits for the
// opening under way.
void preload_media_library();

// Calls `opened` on the application's thread once the library has been opened (or found
// missing), if `context` still exists then; always on a later turn of the event loop. Called on
// the application's thread.
void when_media_library_opened(QObject* context, std::function<void()> opened);

// Whether libmpv was opened with every function the engine uses (opens it first if need be).
bool media_library_loaded();

}  // namespace kestova::engine
