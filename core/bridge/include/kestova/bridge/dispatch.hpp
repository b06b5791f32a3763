// Dispatch: from a function number to its decoding stub.
//
// An async stub decodes its arguments from the call's buffer on the calling thread, checks that
// nothing is left over, releases the buffer, and queues one job on the worker pool; the job runs
// the body and posts its framed outcome to the reply port. A sync stub decodes the same way, runs
// the body at once and returns the framed outcome. A malformed buffer raises api::DecodeError,
// which the entries turn into a fatal error.
//
// The table is defined by the API layer that owns the bodies.
#pragma once

#include <array>
#include <cstdint>

#include "kestova/api/functions.hpp"
#include "kestova/api/wire.hpp"

namespace kestova::bridge {

// The argument buffer of one call, owned by the core from the moment of the call.
class CallInput {
public:
    CallInput(uint8_t* data, int32_t capacity, int32_t length) noexcept
        : data_(data), capacity_(capacity), reader_(data, static_cast<std::size_t>(length)) {}
    CallInput(const CallInput&) = delete;
    CallInput& operator=(const CallInput&) = delete;
    ~CallInput() { release(); }

    api::Reader& reader() noexcept { return reader_; }
    // Checks that every byte was read, then releases the buffer.
    void finish();
    void release() noexcept;

private:
    uint8_t* data_;
    int32_t capacity_;
    api::Reader reader_;
};

using AsyncStub = void (*)(int64_t port, CallInput& input);
using SyncStub = api::WireBuffer (*)(CallInput& input);

struct DispatchTable {
    // Indexed by function number; null where the number belongs to the other entry.
    std::array<AsyncStub, api::kFunctionCount + 1> async{};
    std::array<SyncStub, api::kFunctionCount + 1> sync{};
};

const DispatchTable& dispatch_table() noexcept;

}  // namespace kestova::bridge
