// Fatal errors of the core. A broken invariant or a malformed call ends the whole process at once
// with one line on standard error; nothing unwinds and no reply is posted. Because the process
// ends before any other thread runs on, no lock is ever found abandoned.
#pragma once

#include <string_view>

namespace kestova::bridge {

[[noreturn]] void fatal(std::string_view what) noexcept;

// One line on standard error, prefixed with the library's name.
void warn(std::string_view what) noexcept;

}  // namespace kestova::bridge
