// The job that carries one running task from waiting to a final state: folders and partial file,
// the free-space check, one engine run per attempt, offline waits, retries with back-off and
// jitter, and the pause, cancel and shut-down commands.
//
// Started by DownloadManager::spawn_task_runner on the downloads runtime; one per task id.
// Everything is reported through the task row, the history and the task events; nothing is
// thrown out of a runner. File work runs on the manager's blocking executor.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "kestova/download/download_manager.hpp"

namespace kestova::download {

asio::awaitable<void> run_task(std::shared_ptr<DownloadManager> manager, TaskRecord task,
                               std::shared_ptr<CancelSignal> signal, std::shared_ptr<ControlCell> cell);

// Records a final failure: the error in the row, the partial files gone unless the source
// resumes, state failed and a history row with the error's text.
void fail_task(DownloadManager& manager, const std::string& id, const DownloadError& error);

// Applies the command found in the control cell after the cancellation signal was set: Cancel
// cancels the task, Pause pauses it (dropping the partial data of a source that cannot resume),
// anything else leaves the state for the start-up recovery.
void apply_control(DownloadManager& manager, const std::string& id, unsigned char command);

// Network while online, and HTTP 408, 425, 429 and 5xx.
bool is_retryable(const DownloadError& error);

// The wait after the n-th counted failure (n >= 1): exponential from the base delay, capped, with
// a jitter of ±20 % that is the same for the same task and attempt.
std::chrono::duration<double> retry_delay(std::string_view task_id, uint32_t n, const RetryPolicy& policy);

// The task id's ASCII letters and digits, the last 12 of them.
std::string short_task_id(std::string_view task_id);
// "{file_name}.{short id}.part".
std::string partial_file_name(const TaskRecord& task);

}  // namespace kestova::download
