// Download tasks as the downloads calls see them: starting one link or the chosen entries of a
// playlist, the actions on one task, pausing or resuming everything, the queue order, the task
// list and the history.
//
// The state changes themselves are the task manager's (checked transitions, task events); these
// functions check what they are given, read and write rows under the Library's lock for one
// statement or transaction at a time, and call the manager with that lock released.
//
// Threads: any thread that may block (a bridge worker). start_playlist blocks up to 20 s while
// the playlist's pictures are fetched on the service's runtime.
//
// Failure: the texts of the link check, "unknown engine or format", "invalid format: …",
// "too many entries", "queue_full", the manager's texts ("the queue is full (500 tasks)",
// "this action is not possible while the task is …"), "unknown action: …", the storage errors
// ("task … not found") and the file system's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/common/error.hpp"
#include "kestova/downloads/downloads_service.hpp"

namespace kestova::downloads {

inline constexpr std::size_t kMaxPlaylistPicks = 200;
inline constexpr uint32_t kMaxHistoryRows = 500;

// The time in milliseconds since 1970 in lower-case hex, then a process-wide 16-bit counter as
// four hex digits: ids made in the same millisecond differ.
std::string new_task_id();

// The folder name of a playlist's own folder: safe, at most 48 bytes, "download" when nothing is
// left, "_" before a reserved device name.
std::string playlist_folder_name(const std::string& title);

Result<api::TaskInfo> start_download(DownloadsService& service, const api::StartRequest& request);
// The number of tasks queued.
Result<uint32_t> start_playlist(DownloadsService& service, const api::WebPlaylistStart& request);

// "pause", "resume", "start_now", "retry", "cancel" or "restart".
Status task_action(DownloadsService& service, const std::string& id, const std::string& action);
// Pauses (signals the running tasks, pauses the queued and waiting ones) or resumes the paused
// ones; single failures are ignored.
void pause_all(DownloadsService& service, bool pause);
// Moves an unfinished task to `index` (0-based; beyond the end: last) and numbers the unfinished
// tasks 1..n in one transaction. No task event: the UI reads the list again.
Status move_task(DownloadsService& service, const std::string& id, uint32_t index);

Result<std::vector<api::TaskInfo>> open_tasks(DownloadsService& service);
// The newest first, at most 500.
Result<std::vector<api::HistoryInfo>> history(DownloadsService& service, uint32_t limit);
Result<uint32_t> clear_history(DownloadsService& service);

}  // namespace kestova::downloads
