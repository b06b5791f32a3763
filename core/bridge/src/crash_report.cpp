#include "kestova/bridge/crash_report.hpp"

#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>

namespace kestova::bridge {
namespace {

constexpr int kFrames = 64;

struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};

// Set once a stack has been written, so that the abort ending a reported std::terminate (or a
// second crashing thread) does not write another one.
std::atomic<bool> g_stackWritten{false};
std::terminate_handler g_previousTerminate = nullptr;

void write_text(const char* text) noexcept {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void write_stack() noexcept {
    void* frames[kFrames];
    const int count = ::backtrace(frames, kFrames);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

void on_fatal_signal(int number, siginfo_t*, void*) {
    const char* name = "a fatal signal";
    for (const auto& s : kFatalSignals)
        if (s.number == number) name = s.name;
    write_text("kestova_bridge: fatal signal ");
    write_text(name);
    if (!g_stackWritten.exchange(true)) {
        write_text("; stack of the crashing thread:\n");
        write_stack();
    } else {
        write_text("\n");
    }
    // The action was reset to the default on entry (SA_RESETHAND) and the signal is not blocked
    // (SA_NODEFER): raising it again ends the process by this signal, whether it came from a
    // fault or from raise() or abort().
    ::raise(number);
}

[[noreturn]] void on_terminate() {
    if (!g_stackWritten.exchange(true)) {
        write_text("kestova_bridge: crash; stack of the crashing thread:\n");
        write_stack();
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

std::size_t alternate_stack_size() noexcept {
    const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
    // The unwinder and backtrace_symbols_fd need a few pages beyond the kernel's minimum.
    return std::max<std::size_t>(64 * 1024, minimum > 0 ? static_cast<std::size_t>(minimum) * 4 : 0);
}

// One thread's alternate stack: a guard page below it turns an overflow of the handler itself
// into an immediate end rather than a write into neighbouring memory.
class AlternateStack {
public:
    AlternateStack() noexcept {
        stack_t current{};
        if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t size = (alternate_stack_size() + page - 1) / page * page;
        void* memory = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return;
        ::mprotect(memory, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, size + page);
            return;
        }
        memory_ = memory;
        length_ = size + page;
    }
    ~AlternateStack() {
        if (!memory_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory_, length_);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    void* memory_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace

void use_alternate_signal_stack() noexcept {
    thread_local AlternateStack stack;
    (void)stack;
}

void install_crash_report() noexcept {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Loads the unwinder now: its first use may allocate, which a signal handler must not.
        void* frames[1];
        (void)::backtrace(frames, 1);
        use_alternate_signal_stack();
        struct sigaction action {};
        action.sa_sigaction = &on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (const auto& s : kFatalSignals) ::sigaction(s.number, &action, nullptr);
        g_previousTerminate = std::set_terminate(on_terminate);
    });
}

}  // namespace kestova::bridge
