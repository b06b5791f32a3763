// Reports of crashes on standard error: the signal or the unhandled exception, then the stack of
// the crashing thread, then the process ends the way it would have without the report.
//
// install_crash_report() puts a handler in front of the default action of SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT, and a hook in front of the existing std::terminate handler. The
// signal handler uses only async-signal-safe calls (write, backtrace_symbols_fd; backtrace() is
// called once while installing so that the unwinder is loaded before any crash), then restores
// the default action and raises the signal again, so the process dies by that signal. A
// std::terminate writes its stack and then runs the earlier handler, which names the exception
// and aborts; the abort then adds one line naming the signal, not a second stack.
//
// The handler runs on the crashing thread's alternate signal stack when it has one, which is
// what lets a stack overflow be reported at all: sigaltstack is per thread, so every thread that
// may overflow must call use_alternate_signal_stack() itself (the bridge's workers do). A thread
// without one still reports every other crash on its own stack.
#pragma once

namespace kestova::bridge {

// Idempotent and thread-safe; a failure to install leaves the default actions in place.
void install_crash_report() noexcept;

// Gives the calling thread an alternate signal stack of its own, kept until the thread ends.
// Does nothing when the thread already has one.
void use_alternate_signal_stack() noexcept;

}  // namespace kestova::bridge
