/*
 * Writes one-line reports to standard error: a warning returns to its caller, while a fatal error
 * aborts the process.
 */
#include "kestova/bridge/fatal.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestova::bridge {
namespace {

void write_line(std::string_view kind, std::string_view what) noexcept {
    std::string line;
    try {
        // The fixed parts take at most 26 bytes (16 for the prefix, 9 for "warning: ", 1 for the
        // newline), so 32 avoids a second allocation.
        line.reserve(what.size() + 32);
        line.append("kestova_bridge: ").append(kind).append(what);
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        line.push_back('\n');
    } catch (...) {
        line = "kestova_bridge: out of memory\n";
    }
    // One write so that concurrent lines never interleave.
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void fatal(std::string_view what) noexcept {
    write_line("fatal: ", what);
    std::abort();
}

void warn(std::string_view what) noexcept { write_line("warning: ", what); }

}  // namespace kestova::bridge
