/*
 * Turns the exchange of a posted call and a later answer into a blocking call. The calling thread
 * files a slot under its call number, posts the message and sleeps on the slot; the UI's answering
 * thread takes the slot out of the table, fills it and wakes the caller. The table and each slot
 * have their own mutex.
 */
#include "kestova/bridge/ui_function.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "kestova/bridge/fatal.hpp"
#include "kestova/bridge/frames.hpp"
#include "kestova/bridge/handler.hpp"

namespace kestova::bridge {
namespace {

struct AnswerSlot {
    std::mutex mutex;
    std::condition_variable ready;
    // Empty until the answer arrives, which keeps "no answer yet" apart from an answer of zero
    // bytes.
    std::optional<std::vector<uint8_t>> frame;
};

std::atomic<int64_t> g_next_call{1};

// The table of waiting calls lives as long as the process (workers may still wait at exit).
struct WaitingCalls {
    std::mutex mutex;
    std::map<int64_t, std::shared_ptr<AnswerSlot>> calls;
};
WaitingCalls& waiting() {
    static auto* table = new WaitingCalls();
    return *table;
}

}  // namespace

int64_t next_ui_call_number() noexcept { return g_next_call.fetch_add(1, std::memory_order_relaxed); }

std::vector<uint8_t> call_ui_function(int64_t port, int64_t call, api::WireBuffer message) {
    auto slot = std::make_shared<AnswerSlot>();
    {
        auto& table = waiting();
        std::lock_guard lock(table.mutex);
        // The slot must be in the table before the message is posted: the answer may arrive before
        // post_message returns, and without a slot it would be dropped and this call would wait
        // forever.
        table.calls.emplace(call, slot);
    }
    if (!post_message(port, message, "UI function call")) fatal("a UI function's port is closed");

    std::vector<uint8_t> frame;
    {
        std::unique_lock lock(slot->mutex);
        // The condition covers an answer that came before the wait began as well as spurious
        // wake-ups.
        slot->ready.wait(lock, [&] { return slot->frame.has_value(); });
        frame = std::move(*slot->frame);
    }
    if (frame.empty()) fatal("a UI function answered an empty frame");
    if (frame[0] == static_cast<uint8_t>(Action::error)) {
        std::string text;
        try {
            api::Reader r(frame.data() + 1, frame.size() - 1);
            text = r.get_text();
        } catch (const api::DecodeError&) {
            text = "(unreadable error text)";
        }
        fatal("a UI function answered an error: " + text);
    }
    if (frame[0] != static_cast<uint8_t>(Action::value)) fatal("a UI function answered an unknown frame");
    frame.erase(frame.begin());
    return frame;
}

void deliver_ui_answer(int64_t call, const uint8_t* frame, std::size_t length) {
    std::shared_ptr<AnswerSlot> slot;
    {
        auto& table = waiting();
        std::lock_guard lock(table.mutex);
        auto it = table.calls.find(call);
        if (it != table.calls.end()) {
            slot = std::move(it->second);
            // Removing the entry makes the slot one-shot: a second answer with the same number
            // finds nothing and only causes the warning below.
            table.calls.erase(it);
        }
    }
    if (!slot) {
        warn("an answer for UI function call " + std::to_string(call) + " that nobody waits for was dropped");
        return;
    }
    {
        std::lock_guard lock(slot->mutex);
        // Copies the bytes, because the frame stays the UI's and may be gone once the entry
        // returns.
        slot->frame.emplace(frame, frame + length);
    }
    // The local shared pointer keeps the slot alive here even if the caller has already woken and
    // returned.
    slot->ready.notify_one();
}

}  // namespace kestova::bridge
