/*
 * Carries an error as a message with a flat list of causes, outermost first, and renders it as
 * text. Wrapping, by caused_by or context, puts the inner message and then its own causes behind
 * the outer message, so a chain stays one list instead of nesting. The public constructor takes a
 * stack trace only while the process-wide switch is on, and wrapping hands that trace on to an
 * outer error that has none. The text form prints message, causes and trace in that order.
 */
#include "kestova/common/error.hpp"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kestova {
namespace {

std::atomic<bool> g_backtraces{false};

std::string capture_backtrace() {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    // backtrace_symbols returns one malloc block that holds all the strings, so a single free
    // releases them. It is null when memory runs out, and the frames are then listed as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
    std::string out;
    // Frame 0 is this function and frame 1 the error's constructor.
    for (int i = 2; i < n; ++i) {
        char index[16];
        std::snprintf(index, sizeof index, "%4d: ", i - 2);
        out += index;
        out += symbols ? symbols.get()[i] : "?";
        out += '\n';
    }
    return out;
}

void rstrip(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
}

// Appends `text`, putting `indent` before every line after the first.
void append_indented(std::string& out, const std::string& text, std::string_view indent) {
    for (char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
}

}  // namespace

Error::Error(std::string message) : message_(std::move(message)) {
    if (g_backtraces.load(std::memory_order_relaxed)) backtrace_ = capture_backtrace();
}

Error& Error::caused_by(Error cause) & {
    causes_.push_back(std::move(cause.message_));
    for (auto& c : cause.causes_) causes_.push_back(std::move(c));
    // The outer error's own trace wins; the cause's is taken only where there is none.
    if (!backtrace_ && cause.backtrace_) backtrace_ = std::move(cause.backtrace_);
    return *this;
}

Error&& Error::caused_by(Error cause) && { return std::move(caused_by(std::move(cause))); }

Error Error::context(std::string context) const& {
    // Passes on the trace the inner error already holds, so the text shows where that error arose
    // and not where context was added.
    Error outer = from_parts(std::move(context), {}, backtrace_);
    outer.causes_.push_back(message_);
    outer.causes_.insert(outer.causes_.end(), causes_.begin(), causes_.end());
    return outer;
}

std::string Error::text() const { return format_error_text(message_, causes_, backtrace_); }

void Error::set_backtraces_enabled(bool enabled) noexcept { g_backtraces.store(enabled, std::memory_order_relaxed); }
bool Error::backtraces_enabled() noexcept { return g_backtraces.load(std::memory_order_relaxed); }

Error Error::from_parts(std::string message, std::vector<std::string> causes, std::optional<std::string> backtrace) {
    Error e;
    e.message_ = std::move(message);
    e.causes_ = std::move(causes);
    e.backtrace_ = std::move(backtrace);
    return e;
}

std::string format_error_text(const std::string& message, const std::vector<std::string>& causes,
                              const std::optional<std::string>& backtrace) {
    std::string out = message;
    if (!causes.empty()) {
        out += "\n\nCaused by:";
        if (causes.size() == 1) {
            out += "\n    ";
            append_indented(out, causes.front(), "    ");
        } else {
            for (std::size_t i = 0; i < causes.size(); ++i) {
                char number[32];
                std::snprintf(number, sizeof number, "\n%5zu: ", i);
                out += number;
                // Seven spaces are the width of "    0: ", so the further lines of a cause align
                // under its first.
                append_indented(out, causes[i], "       ");
            }
        }
    }
    if (backtrace) {
        std::string trace = *backtrace;
        rstrip(trace);
        out += "\n\nStack backtrace:\n";
        out += trace;
    }
    return out;
}

}  // namespace kestova
