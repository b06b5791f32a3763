// Starting a program that outlives the app (the update installer).
//
// The program is the file open at `fd` (read from it; never looked up again by name, so the file
// that was verified through `fd` is the one that runs). It starts in a session of its own
// (setsid), with no arguments but its name, the caller's working folder and environment, standard
// input and output on the null device, and nothing else of the app's open descriptors. The call
// waits only for the intermediate process that detaches it.
//
// Threads: any thread (the fork runs only async-signal-safe calls before the exec).
//
// Failure: the system's text of the fork, of the exec (reported back through a pipe) or of the
// null device.
#pragma once

#include "kestova/common/error.hpp"

namespace kestova::platform {

Status start_detached_from_fd(int fd);

}  // namespace kestova::platform
