// Reply and event frames: one action byte, then the payload.
//   0 value · 1 error text · 2 end of stream · 3 fatal failure (never sent by the core)
#pragma once

#include <cstdint>
#include <string_view>

#include "kestova/api/wire.hpp"
#include "kestova/common/error.hpp"

namespace kestova::bridge {

enum class Action : uint8_t { value = 0, error = 1, end_of_stream = 2, fatal = 3 };

// A value frame's writer with its action byte: the value is written after it.
inline api::Writer value_frame_writer() {
    api::Writer w(64);
    w.put_u8(static_cast<uint8_t>(Action::value));
    return w;
}

template <class T>
api::WireBuffer value_frame(const T& value) {
    api::Writer w = value_frame_writer();
    api::write(w, value);
    return w.release();
}

inline api::WireBuffer error_frame(std::string_view text) {
    api::Writer w(5 + text.size());
    w.put_u8(static_cast<uint8_t>(Action::error));
    w.put_text(text);
    return w.release();
}

// The error reply of a failed call of `function`: the error's message and its causes only. A back
// trace the error carries (back traces switched on) is dropped: an error answered to its caller
// is the caller's to handle, not a fault ("indexer not started" before the start, a refused
// update), so nothing reaches standard error; faults (panics, crashes) keep theirs.
api::WireBuffer error_reply_frame(std::string_view function, const Error& error);

inline api::WireBuffer end_of_stream_frame() {
    api::Writer w(1);
    w.put_u8(static_cast<uint8_t>(Action::end_of_stream));
    return w.release();
}

}  // namespace kestova::bridge
