// kestova-browser-bridge: the native-messaging host that Chromium-family browsers start for the
// app's browser extension, and that the core's connection test starts with a ping.
//
// Each run answers one request. The request is a frame on standard input: a 32-bit length in the
// machine's byte order (1 to kMaxBody), then that many bytes of UTF-8 JSON, either an object with
// the optional members "url" (string or null) and "ping" (boolean) or an array [url, ping]. A ping
// alone is answered {"ok":true}; a link alone that passes the check of handed-over links starts the
// app `kestova_media` from the host's own folder with "--link" and the checked link, detached in a
// session of its own, and is answered {"ok":true} once the app was started. Everything else is
// answered {"ok":false}. The reply has the same framing. Nothing is written to standard error and
// the exit code is always 0. Single-threaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <kestova/common/error.hpp>

namespace kestova::browser_bridge {

inline constexpr std::uint32_t kMaxBody = 16384;
// The one program the host starts, by exactly this name beside the host.
inline constexpr std::string_view kAppProgram = "kestova_media";

struct Message {
    std::optional<std::string> url;
    bool ping = false;
};

// The request body as a Message; refuses any other shape (an unknown or repeated member, a wrong
// type, more than two array elements, trailing text, malformed JSON or UTF-8).
Result<Message> read_message(std::string_view body);

// Starts `program` with "--link" and `link`: its own session, standard streams on /dev/null,
// signals at their defaults, the host's environment. Does not wait for it.
Status spawn_app(const std::filesystem::path& program, const std::string& link);

// Checks `link` and starts kAppProgram from `host_dir` with the checked text.
Status launch_app(const std::filesystem::path& host_dir, std::string_view link);

// Reads one request frame from `in_fd` and decides it; true only for an accepted ping or a started
// app. Never reads past the frame.
bool answer_request(int in_fd, const std::filesystem::path& host_dir);

// Writes the reply frame to `out_fd`; write errors are ignored.
void write_reply(int out_fd, bool ok);

}  // namespace kestova::browser_bridge
