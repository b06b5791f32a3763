// The external tools' installation as the downloads calls run it.
//
// `install_tools` installs each pinned component that the look-ups do not find, in order, and
// stops at the first failure with "<display name>: <error text>" ("FFmpeg: the server answered
// HTTP 404"); components installed before it stay. A tool the app needs (the extractor, FFmpeg)
// that has no record, as on a build whose system lacked the program, cannot be installed: the
// run then fails with "<name>: " and kNotInThisBuild once the others are in place, unless an
// update made an extractor active. Progress goes to `progress` at most every `progress_interval`
// per component, plus once at the end of its download.
//
// Threads: the coroutine runs on the caller's executor, its file work on `blocking`. The caller
// holds the tool-work lock around it, so that installations and updates never overlap.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include <kestova/api/records.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::app {

inline constexpr std::string_view kNotInThisBuild = "this build has no copy of it to install";

// The tools the app cannot work without: the extractor (link analysis asks for it) and FFmpeg
// (probes, pictures, merging), by the names the tool list shows.
struct NeededTool {
    download::ComponentKind kind;
    std::string_view name;
};
inline constexpr NeededTool kNeededTools[] = {{download::ComponentKind::extractor, "yt-dlp"},
                                              {download::ComponentKind::media_converter, "FFmpeg"}};

struct ToolWorkContext {
    std::shared_ptr<download::HttpClient> client;
    download::ComponentRoots roots;
    asio::any_io_executor blocking;
    std::vector<download::PinnedComponent> records = download::pinned_components();
    std::function<void(const std::string& name, uint64_t received, uint64_t expected)> progress;
    std::chrono::milliseconds progress_interval{500};
};

asio::awaitable<tl::expected<void, std::string>> install_tools(const ToolWorkContext& context);

// The download events stream's record of a tool's progress.
api::GetEvent tool_progress_event(const std::string& name, uint64_t received, uint64_t expected);

}  // namespace kestova::app
