/*
 * Hands encoded arguments to the core and blocks the calling thread until the core posts a reply
 * to the same port. The port number indexes a slot both sides share: call_and_wait clears its flag
 * and waits on it, post stores the reply and raises the flag.
 */
#include "bridge_calls.hpp"

#include <array>
#include <atomic>
#include <mutex>

#include "kestova_bridge.h"

namespace kestova::bench::detail {
namespace {

// One reply slot per port.
struct alignas(64) Slot {
    std::atomic<uint32_t> arrived{0};
    Reply reply;
};
std::array<Slot, 64> g_slots;

bool post(int64_t port, uint8_t* message, int32_t length) {
    if (port < 0 || port >= static_cast<int64_t>(g_slots.size())) return false;
    auto& slot = g_slots[static_cast<std::size_t>(port)];
    slot.reply = {message, length};
    // The release store pairs with the acquire in call_and_wait's wait, so the thread that sees 1
    // also sees the reply written just above.
    slot.arrived.store(1, std::memory_order_release);
    slot.arrived.notify_one();
    return true;
}

}  // namespace

api::Writer argument_writer() {
    api::WireAllocator alloc;
    alloc.grow = [](void*, uint8_t* old, std::size_t old_cap, std::size_t, std::size_t cap) {
        return old ? kv_args_grow(old, static_cast<int32_t>(old_cap), static_cast<int32_t>(cap))
                   : kv_args_new(static_cast<int32_t>(cap));
    };
    alloc.release = [](void*, uint8_t* block, std::size_t cap) { kv_args_free(block, static_cast<int32_t>(cap)); };
    return api::Writer(64, alloc);
}

Reply call_and_wait(int32_t function, int64_t port, api::WireBuffer args) {
    static std::once_flag once;
    std::call_once(once, [] { kv_set_post(&post); });
    auto& slot = g_slots[static_cast<std::size_t>(port)];
    // Cleared before the call goes out: a 1 left by the previous call on this port would end the
    // wait at once, with the old reply.
    slot.arrived.store(0, std::memory_order_relaxed);
    kv_call_async(function, port, args.data, static_cast<int32_t>(args.capacity), static_cast<int32_t>(args.size));
    slot.arrived.wait(0, std::memory_order_acquire);
    return slot.reply;
}

void release_reply(Reply r) { kv_message_free(r.data, r.length); }

}  // namespace kestova::bench::detail
