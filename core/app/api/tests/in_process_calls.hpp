// Calls of the core's C entries from a test linked with the core: arguments encoded into
// core-owned buffers, asynchronous replies caught in the Mailbox, the reply frames built and read.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace kestova::testing {

using Bytes = std::vector<uint8_t>;

inline bool post_to_mailbox(int64_t port, uint8_t* message, int32_t length) {
    const bool taken = Mailbox::instance().deliver(port, message, length);
    if (taken) kv_message_free(message, length);
    return taken;
}

// The arguments in a buffer of the core's, and its size.
template <class... A>
std::pair<uint8_t*, int32_t> core_arguments(const A&... args) {
    const Bytes encoded = kestova::api::encode(std::tuple<std::decay_t<A>...>(args...));
    const auto size = static_cast<int32_t>(encoded.size());
    uint8_t* data = kv_args_new(size);
    if (size) std::memcpy(data, encoded.data(), encoded.size());
    return {data, size};
}

// Sends an asynchronous call whose reply arrives on `port`.
template <class F, class... A>
void send_call(int64_t port, const A&... args) {
    kv_set_post(&post_to_mailbox);
    const auto [data, size] = core_arguments(args...);
    kv_call_async(F::id, port, data, size, size);
}

inline Bytes reply_on(int64_t port, std::chrono::seconds limit = std::chrono::seconds(90)) {
    return Mailbox::instance().wait(port, 0, limit).value_or(Bytes{});
}

// One asynchronous call and its reply frame.
template <class F, class... A>
Bytes call_on(int64_t port, const A&... args) {
    send_call<F>(port, args...);
    return reply_on(port);
}

template <class F, class... A>
Bytes call_sync(const A&... args) {
    const auto [data, size] = core_arguments(args...);
    const kv_reply r = kv_call_sync(F::id, data, size, size);
    Bytes out(r.data, r.data + r.length);
    kv_reply_free(r.data, r.length);
    return out;
}

template <class T>
Bytes value_reply(const T& value) {
    Bytes b{0};
    const auto v = kestova::api::encode(value);
    b.insert(b.end(), v.begin(), v.end());
    return b;
}

inline Bytes error_reply(const std::string& text) {
    Bytes b{1};
    const auto v = kestova::api::encode(text);
    b.insert(b.end(), v.begin(), v.end());
    return b;
}

inline std::string error_of(const Bytes& frame) {
    if (frame.empty() || frame[0] != 1) return "<no error>";
    return kestova::api::decode<std::string>(frame.data() + 1, frame.size() - 1);
}

template <class T>
T value_of(const Bytes& frame) {
    EXPECT_FALSE(frame.empty() || frame[0] != 0) << error_of(frame);
    return kestova::api::decode<T>(frame.data() + 1, frame.size() - 1);
}

}  // namespace kestova::testing
