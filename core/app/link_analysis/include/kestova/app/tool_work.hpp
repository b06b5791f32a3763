// The external tools' installation and the extractor's update as the downloads calls run them.
//
// `install_tools` installs each pinned component that the look-ups do not find, in order, and
// stops at the first failure with "<display name>: <error text>" ("FFmpeg: the server answered
// HTTP 404"); components installed before it stay. Progress goes to `progress` at most every
// `progress_interval` per component, plus once at the end of its download.
//
// `update_extractor` moves the extractor past its version when a signed newer release exists
// (extractor_update.hpp) and records the check's time through `store_setting`.
//
// `extractor_check_due` is the daily check's rule: the stored time (milliseconds since 1970, an
// absent or unreadable value counting as 0) is at least 24 hours old; a time in the future is
// recent.
//
// Threads: the coroutines run on the caller's executor, their file work on `blocking`. The
// caller holds the tool-work lock around each of them, so that installations and updates never
// overlap.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include <kestova/api/records.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"
#include "kestova/download/extractor_update.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::app {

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

asio::awaitable<tl::expected<download::ExtractorUpdate, download::DownloadError>> update_extractor(
    download::ExtractorUpdateOptions options);

inline constexpr int64_t kExtractorCheckInterval = 86'400'000;  // milliseconds
bool extractor_check_due(std::optional<std::string> stored, int64_t now_millis);

}  // namespace kestova::app
