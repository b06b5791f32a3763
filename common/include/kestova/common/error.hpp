// The error value of the core: a message with a chain of causes, outermost first.
//
// Context added by a caller becomes the outer message with the lower error as its cause:
//     return Error("could not open the library").caused_by(std::move(lower));
// text() renders it; the bridge's error replies are this text without the back trace section:
//     message
//     <blank line>
//     Caused by:
//         cause                      (exactly one cause: indented by four spaces)
//         0: first cause             (several: numbered, right-aligned in five characters)
//            its second line         (further lines: seven spaces numbered, four otherwise)
//     <blank line>
//     Stack backtrace:
//     <trace>                        (only when back traces are switched on)
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace kestova {

class Error {
public:
    Error() = default;
    // Takes a back trace when back traces are switched on.
    explicit Error(std::string message);

    // This error with `cause`, and the causes behind it, appended to its chain.
    Error&& caused_by(Error cause) &&;
    Error& caused_by(Error cause) &;

    // A new error with `context` as its message and this one as its first cause.
    Error context(std::string context) const&;

    const std::string& message() const noexcept { return message_; }
    const std::vector<std::string>& causes() const noexcept { return causes_; }
    const std::optional<std::string>& backtrace() const noexcept { return backtrace_; }

    std::string text() const;

    // Switched on once by the start-up hook; off by default.
    static void set_backtraces_enabled(bool enabled) noexcept;
    static bool backtraces_enabled() noexcept;

    // Builds an error from its parts without capturing anything: tests, decoded errors, and
    // expected conditions that are no fault (a desktop without a session bus, say).
    static Error from_parts(std::string message, std::vector<std::string> causes,
                            std::optional<std::string> backtrace = std::nullopt);

private:
    std::string message_;
    std::vector<std::string> causes_;
    std::optional<std::string> backtrace_;
};

template <class T>
using Result = tl::expected<T, Error>;
using Status = tl::expected<void, Error>;

inline tl::unexpected<Error> fail(std::string message) { return tl::unexpected<Error>(Error(std::move(message))); }
inline tl::unexpected<Error> fail(Error error) { return tl::unexpected<Error>(std::move(error)); }

// The error text of Error::text() for explicit parts.
std::string format_error_text(const std::string& message, const std::vector<std::string>& causes,
                              const std::optional<std::string>& backtrace);

}  // namespace kestova
