// What the download engines tell the rest of the core about tasks: progress reports from the
// engines, and the task events that the manager sends to the downloads service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "kestova/storage/records.hpp"

namespace kestova::download {

using storage::HistoryRecord;
using storage::TaskRecord;
using storage::TaskState;

// What an engine passes to its progress callback, as often as it likes.
struct ProgressReport {
    std::optional<uint64_t> total;
    uint64_t downloaded = 0;
    double rate = 0;              // bytes per second
    bool supports_resume = false;
    bool processing = false;      // true once the engine post-processes the download
};

// Lent to the engine for one attempt; safe to call from any thread of the engine.
using ProgressCallback = std::function<void(const ProgressReport&)>;

struct ProgressEvent {
    std::string id;
    std::optional<uint64_t> total;
    uint64_t downloaded = 0;
    double rate = 0;
    bool supports_resume = false;
    bool processing = false;
    std::optional<uint64_t> eta;  // whole seconds
};

struct RetryingEvent {
    std::string id;
    std::string message;           // the error's display text
    std::optional<uint64_t> delay; // whole seconds, at least 1; absent while waiting for the network
    uint32_t attempt = 0;          // 0 while waiting for the network
    bool offline = false;
};

// A task that left the queue at the user's word (canceled), after its row's event.
struct RemovedEvent {
    std::string id;
};

// Progress, a task row after a change, a retry notice, a history row just written, or a task
// that left the queue.
using TaskEvent = std::variant<ProgressEvent, TaskRecord, RetryingEvent, HistoryRecord, RemovedEvent>;

}  // namespace kestova::download
