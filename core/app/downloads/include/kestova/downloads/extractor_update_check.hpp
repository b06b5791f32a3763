// Keeping the extractor newer than its pinned version: `update_service_extractor` (the
// getUpdateYtdlp call) runs the signed update of download/extractor_update.hpp under the
// service's tool-work lock and records the check's time as "ytdlp_checked_at"; the daily check
// that getStart spawns runs it when the extractor is installed and the last completed check is 24
// hours old or more.
//
// Threads: the coroutines run on the service's runtime. The daily check holds no service between
// its rounds: each round looks up the running one (a round without a service does nothing).
// Failure: the update's `DownloadError`; the daily check writes its failures to standard error
// ("yt-dlp update check failed: …") and tries again an hour later, since only a completed check
// records its time. A build without the extractor's signer key has no updates: the call answers
// Unsupported "updates are not available in this build" at once, and the daily check does
// nothing (no request, no message).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/extractor_update.hpp"

namespace kestova::downloads {

class DownloadsService;

asio::awaitable<tl::expected<download::ExtractorUpdate, download::DownloadError>> update_service_extractor(
    std::shared_ptr<DownloadsService> service);

inline constexpr int64_t kExtractorCheckInterval = 86'400'000;  // milliseconds

// Whether a check is due at `now_millis` for the stored "ytdlp_checked_at" value (a JSON
// integer; absent or anything else counts as 0). A stored time ahead of the clock is recent.
bool extractor_check_due(const std::optional<std::string>& stored, int64_t now_millis);

// One round of the daily check: with a running service whose extractor is installed and a
// check due, the update, its failure written to standard error.
asio::awaitable<void> check_extractor_update_round();

struct DailyCheckTimes {
    std::chrono::milliseconds first_wait{120'000};
    std::chrono::milliseconds round_wait{3'600'000};
};

// Spawns the daily check on `executor`; it runs as long as that runtime.
void spawn_daily_extractor_check(const asio::any_io_executor& executor, DailyCheckTimes times = {});

}  // namespace kestova::downloads
