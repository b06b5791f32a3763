// libmpv, opened at run time (see mpv_library.cpp): the engine calls libmpv's functions by their
// own names; these two say when and whether the library is there.
//
// Any thread.
#pragma once

namespace kestova::engine {

// Starts opening libmpv on a thread of its own; returns at once. Calling it is optional: the
// first libmpv call opens the library itself, or waits for the opening under way.
void preload_media_library();

// Whether libmpv was opened with every function the engine uses (opens it first if need be).
bool media_library_loaded();

}  // namespace kestova::engine
