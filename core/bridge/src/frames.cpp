/*
 * Builds the reply for a failed call from the error's message and causes, leaving out its back
 * trace.
 */
#include "kestova/bridge/frames.hpp"

#include <optional>
#include <string>

namespace kestova::bridge {

api::WireBuffer error_reply_frame(std::string_view, const Error& error) {
    return error_frame(format_error_text(error.message(), error.causes(), std::nullopt));
}

}  // namespace kestova::bridge
