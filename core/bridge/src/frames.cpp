#include "kestova/bridge/frames.hpp"

#include <unistd.h>

#include <optional>
#include <string>

namespace kestova::bridge {

api::WireBuffer error_reply_frame(std::string_view function, const Error& error) {
    if (const std::optional<std::string>& trace = error.backtrace()) {
        std::string report = "kestova_bridge: ";
        report.append(function).append(" failed: ").append(error.message());
        report += format_error_text(std::string(), {}, trace);  // the "Stack backtrace:" section alone
        report += '\n';
        // One write, so that another thread's lines never come in between.
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, report.data(), report.size());
    }
    return error_frame(format_error_text(error.message(), error.causes(), std::nullopt));
}

}  // namespace kestova::bridge
