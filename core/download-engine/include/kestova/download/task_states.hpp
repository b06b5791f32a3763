// The states of a download task, the only moves allowed between them, and the errors of the
// download manager's operations.
//
// Pure values and functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "kestova/storage/records.hpp"
#include "kestova/storage/storage_error.hpp"

namespace kestova::download {

using storage::TaskState;

// "Queued", "Analyzing", … as messages name the states.
std::string_view task_state_display_name(TaskState state);

// Whether `from` may move to `to`; a move to the same state never may.
bool transition_allowed(TaskState from, TaskState to);

// A refused move. It travels as the storage error kind Transition:
// "invalid task transition from Completed to Queued".
struct TransitionError {
    TaskState from{};
    TaskState to{};
    storage::StorageError to_storage_error() const;
    std::string text() const;
};

// The error of the manager's operations.
class ManagerError {
public:
    enum class Kind : unsigned char { Storage, QueueFull, UnknownEngine, InvalidAction };

    static ManagerError storage(storage::StorageError error) { return ManagerError(std::move(error)); }
    static ManagerError queue_full() { return ManagerError(Kind::QueueFull); }
    static ManagerError unknown_engine(std::string name) { return ManagerError(Kind::UnknownEngine, std::move(name)); }
    static ManagerError invalid_action(TaskState state) { return ManagerError(state); }

    Kind kind() const noexcept { return kind_; }
    // Storage only.
    const storage::StorageError& storage_error() const { return storage_; }
    // InvalidAction only: the task's state when the action was refused.
    TaskState state() const noexcept { return state_; }
    // The display text, e.g. "the queue is full (500 tasks)" or
    // "this action is not possible while the task is Completed".
    std::string text() const;

private:
    explicit ManagerError(storage::StorageError e) : kind_(Kind::Storage), storage_(std::move(e)) {}
    explicit ManagerError(Kind kind, std::string name = {}) : kind_(kind), name_(std::move(name)) {}
    explicit ManagerError(TaskState state) : kind_(Kind::InvalidAction), state_(state) {}
    Kind kind_;
    storage::StorageError storage_;
    std::string name_;
    TaskState state_{};
};

}  // namespace kestova::download
