/*
 * Keeps the task state machine as bit masks and turns refused transitions and manager errors into
 * text. The numeric value of a state selects both its name and its mask, so the name list must
 * follow the order of the enum. Both error types take their state names from the same lookup.
 */
#include "kestova/download/task_states.hpp"

#include <array>
#include <cstdint>

namespace kestova::download {
namespace {

constexpr std::array<std::string_view, 9> kDisplayNames = {
    "Queued", "Analyzing", "Waiting", "Downloading", "Paused", "Processing", "Completed", "Failed", "Canceled"};

// Gives the state with value n the mask 1 << n; nine states fit into 16 bits.
constexpr uint16_t bit(TaskState s) { return static_cast<uint16_t>(1u << static_cast<unsigned>(s)); }

// The allowed targets of each state, indexed by the state.
constexpr std::array<uint16_t, 9> kTargets = [] {
    using S = TaskState;
    // The array starts at zero, and Completed and Canceled get no entry below, so no transition
    // leads out of them.
    std::array<uint16_t, 9> t{};
    t[unsigned(S::Queued)] = bit(S::Analyzing) | bit(S::Waiting) | bit(S::Failed) | bit(S::Canceled);
    t[unsigned(S::Analyzing)] = bit(S::Waiting) | bit(S::Failed) | bit(S::Canceled);
    t[unsigned(S::Waiting)] = bit(S::Downloading) | bit(S::Paused) | bit(S::Failed) | bit(S::Canceled);
    t[unsigned(S::Downloading)] = bit(S::Waiting) | bit(S::Paused) | bit(S::Processing) | bit(S::Completed) |
                                  bit(S::Failed) | bit(S::Canceled);
    t[unsigned(S::Paused)] = bit(S::Waiting) | bit(S::Canceled);
    t[unsigned(S::Processing)] = bit(S::Completed) | bit(S::Failed) | bit(S::Canceled);
    t[unsigned(S::Failed)] = bit(S::Queued) | bit(S::Canceled);
    return t;
}();

}  // namespace

std::string_view task_state_display_name(TaskState state) { return kDisplayNames.at(static_cast<unsigned>(state)); }

// Tests the target's bit in the mask of `from`. Paused to Downloading is refused, for example,
// because a paused task has to pass through Waiting. A state to itself is refused as well.
bool transition_allowed(TaskState from, TaskState to) {
    return (kTargets.at(static_cast<unsigned>(from)) & bit(to)) != 0;
}

storage::StorageError TransitionError::to_storage_error() const {
    return storage::StorageError::transition(std::string(task_state_display_name(from)),
                                             std::string(task_state_display_name(to)));
}

std::string TransitionError::text() const { return to_storage_error().message(); }

std::string ManagerError::text() const {
    switch (kind_) {
        case Kind::Storage: return storage_.message();
        case Kind::QueueFull: return "the queue is full (500 tasks)";
        case Kind::UnknownEngine: return "no engine named " + name_;
        case Kind::InvalidAction:
            return "this action is not possible while the task is " + std::string(task_state_display_name(state_));
    }
    return {};
}

}  // namespace kestova::download
