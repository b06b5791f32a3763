// The download preferences: JSON values in the `settings` table, read with their defaults and
// written by the settings calls, and how each change reaches the task manager and the indexer.
//
// | key                    | JSON   | absent or unreadable | stored by the setters            |
// | "download_dir"         | string | getStart's folder    | an existing writable folder      |
// | "concurrency"          | number | 3                    | 1..8                             |
// | "resource_mode"        | string | "balanced"           | "eco", "balanced", "performance" |
// | "default_video_height" | number | 1080                 | 2160, 1440, 1080, 720, 480, 360  |
// | "default_audio"        | string | "mp3-320"            | mp3-320/256/192/128, m4a, flac   |
// | "speed_limit"          | number | 0 (none)             | 0 to 1073741824 bytes per second |
// | "download_subtitles"   | string | "" (none)            | "", "fr", "en"                   |
//
// A stored value outside its set reads as the default. Reading never fails.
//
// Threads: any. Reads and writes run under the Library's lock; the manager's plan and options
// sit behind the manager's own locks and are replaced whole, after the Library's lock (never the
// other way round); queued tasks are started with both released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/storage/sqlite.hpp"

namespace kestova::downloads {

inline constexpr uint32_t kConcurrencyMax = 8;
inline constexpr uint64_t kSpeedLimitMax = 1073741824;

api::GetSettings read_download_settings(storage::Connection& connection, const std::string& default_folder);

// "fr" or "en" when the text is exactly one of them.
std::optional<std::string> subtitle_language(std::string_view text);

// The manager's download options of the stored settings.
download::DownloadPreferences download_preferences(const api::GetSettings& settings);

// Rebuilds the plan from the stored settings, hands it to the manager and the indexer, and starts
// what may now start; answers the settings read back.
Result<api::GetSettings> apply_resource_settings(DownloadsService& service);

// The setters; each answers the complete settings after the change.
Result<api::GetSettings> set_concurrency(DownloadsService& service, uint32_t count);
Result<api::GetSettings> set_resource_mode(DownloadsService& service, std::string_view mode);
Result<api::GetSettings> set_download_dir(DownloadsService& service, const std::string& folder);
Result<api::GetSettings> set_download_prefs(DownloadsService& service, uint32_t video_height,
                                            const std::string& audio, uint64_t speed_limit,
                                            const std::string& subtitles);

}  // namespace kestova::downloads
