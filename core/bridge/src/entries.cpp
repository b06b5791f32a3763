// The exported C entries. No exception crosses them: a decoding failure is a fatal error.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestova/api/functions.hpp"
#include "kestova/bridge/dispatch.hpp"
#include "kestova/bridge/fatal.hpp"
#include "kestova/bridge/handler.hpp"
#include "kestova/bridge/ui_function.hpp"
#include "kestova_bridge.h"

namespace kestova::bridge {

// Only a fully read buffer reaches the release here: expect_end() comes first and raises a
// decoding error when bytes are left over, which the entry turns into a fatal error.
void CallInput::finish() {
    reader_.expect_end();
    release();
}

// Clears the pointer after freeing, so a second call, for instance after finish(), does nothing.
void CallInput::release() noexcept {
    if (data_) std::free(data_);
    data_ = nullptr;
}

namespace {

// Runs before the buffer is wrapped in a reader. A null buffer passes only with length 0; capacity
// 4 with length -1 fails the first check, and capacity 4 with length 5 the second.
void check_lengths(uint8_t* args, int32_t capacity, int32_t length) {
    if (capacity < 0 || length < 0) fatal("a call passed a negative buffer length");
    if (length > capacity) fatal("a call's data length exceeds its buffer length");
    if (length > 0 && args == nullptr) fatal("a call passed data without a buffer");
}

// Falls back to the bare number when the table has no such function, so that the error for an
// unknown number can still be written.
std::string describe(int32_t function) {
    const api::FunctionInfo* info = api::find_function(function);
    return info ? "function " + std::to_string(function) + " (" + std::string(info->name) + ")"
                : "function " + std::to_string(function);
}

}  // namespace
}  // namespace kestova::bridge

using namespace kestova;

extern "C" {

KV_EXPORT int32_t kv_content_hash(void) { return api::kContentHash; }

KV_EXPORT uint8_t* kv_args_new(int32_t capacity) {
    if (capacity < 0) bridge::fatal("kv_args_new: negative capacity");
    // malloc(0) may return null, which the next line would take for exhausted memory, so a
    // capacity of 0 still asks for one byte.
    void* block = std::malloc(capacity > 0 ? static_cast<std::size_t>(capacity) : 1);
    if (!block) bridge::fatal("out of memory");
    return static_cast<uint8_t*>(block);
}

KV_EXPORT uint8_t* kv_args_grow(uint8_t* args, int32_t capacity, int32_t new_capacity) {
    if (capacity < 0 || new_capacity < 0) bridge::fatal("kv_args_grow: negative capacity");
    // Asks for at least one byte, because realloc with size 0 may free the block and return null.
    // The old pointer must not be used afterwards, since the block may have moved.
    void* block = std::realloc(args, new_capacity > 0 ? static_cast<std::size_t>(new_capacity) : 1);
    if (!block) bridge::fatal("out of memory");
    return static_cast<uint8_t*>(block);
}

KV_EXPORT void kv_args_free(uint8_t* args, int32_t /*capacity*/) { std::free(args); }

KV_EXPORT void kv_set_post(kv_post_fn post) { bridge::set_post(post); }

KV_EXPORT void kv_message_free(uint8_t* message, int32_t /*length*/) { std::free(message); }

KV_EXPORT void kv_reply_free(uint8_t* data, int32_t /*length*/) { std::free(data); }

KV_EXPORT void kv_call_async(int32_t function, int64_t port, uint8_t* args, int32_t capacity, int32_t length) {
    bridge::check_lengths(args, capacity, length);
    const auto& table = bridge::dispatch_table();
    // The range check must come before the index. Number 0, a number past the last and a number
    // without an asynchronous stub thus all end as a null stub and share one error.
    bridge::AsyncStub stub = function >= 1 && function <= api::kFunctionCount ? table.async[function] : nullptr;
    if (!stub) bridge::fatal("kv_call_async: " + bridge::describe(function) + " is not an asynchronous function");
    // Builds the handler and its worker pool on the first call, before the stub runs; later calls
    // just fetch it.
    bridge::handler();
    bridge::CallInput input(args, capacity, length);
    try {
        // The catch sees only what is thrown on the calling thread while the stub runs, not what a
        // job throws later on a worker.
        stub(port, input);
    } catch (const std::exception& e) {
        bridge::fatal("kv_call_async: malformed arguments of " + bridge::describe(function) + ": " + e.what());
    }
}

KV_EXPORT kv_reply kv_call_sync(int32_t function, uint8_t* args, int32_t capacity, int32_t length) {
    bridge::check_lengths(args, capacity, length);
    const auto& table = bridge::dispatch_table();
    bridge::SyncStub stub = function >= 1 && function <= api::kFunctionCount ? table.sync[function] : nullptr;
    if (!stub) bridge::fatal("kv_call_sync: " + bridge::describe(function) + " is not a synchronous function");
    bridge::handler();
    bridge::CallInput input(args, capacity, length);
    api::WireBuffer reply;
    try {
        reply = stub(input);
    } catch (const std::exception& e) {
        bridge::fatal("kv_call_sync: malformed arguments of " + bridge::describe(function) + ": " + e.what());
    }
    // The length travels as a signed 32-bit number, so a larger size would be cut short by the
    // cast below.
    if (reply.size > static_cast<std::size_t>(INT32_MAX)) bridge::fatal("a reply exceeds 2 GiB");
    // Ownership of the bytes passes to the client here; they must come from malloc, because
    // kv_reply_free gives them to free().
    return kv_reply{reply.data, static_cast<int32_t>(reply.size)};
}

KV_EXPORT void kv_ui_function_answer(int64_t call, const uint8_t* frame, int32_t length) {
    // A null frame of length 0 passes this check and is delivered as an empty frame, which ends
    // the process if a call is waiting for it.
    if (length < 0 || (length > 0 && !frame)) bridge::fatal("kv_ui_function_answer: malformed frame");
    bridge::deliver_ui_answer(call, frame, static_cast<std::size_t>(length));
}

}  // extern "C"
