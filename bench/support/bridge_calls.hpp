// Calls into the core from outside, through its C entries only, as the UI's client makes them:
// arguments encoded into a core-owned buffer, kv_call_async, the framed reply posted back to the
// caller's port and decoded on the calling thread. One call at a time per calling thread (the
// thread's port). A reply that is an error or does not decode aborts the benchmark program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "kestova/api/functions.hpp"

namespace kestova::bench {

namespace detail {
// Sends the encoded arguments and blocks for the reply frame on `port`; the frame is the
// caller's to release with release_reply.
struct Reply {
    uint8_t* data = nullptr;
    int32_t length = 0;
};
Reply call_and_wait(int32_t function, int64_t port, api::WireBuffer args);
void release_reply(Reply r);
api::Writer argument_writer();
}  // namespace detail

// Runs the async function F (a tag of kestova/api/functions.hpp) and answers its value.
template <class F>
typename F::Reply bridge_call(const typename F::Args& args) {
    api::Writer w = detail::argument_writer();
    api::write(w, args);
    detail::Reply reply = detail::call_and_wait(F::id, 0, w.release());
    if (reply.length < 1 || reply.data[0] != 0) {
        const std::string text(reply.length > 1 ? reinterpret_cast<const char*>(reply.data) + 1 : "",
                               reply.length > 1 ? static_cast<std::size_t>(reply.length - 1) : 0);
        std::fprintf(stderr, "%s failed: %s\n", std::string(F::name).c_str(), text.c_str());
        std::abort();
    }
    auto value = api::decode<typename F::Reply>(reply.data + 1, static_cast<std::size_t>(reply.length - 1));
    detail::release_reply(reply);
    return value;
}

}  // namespace kestova::bench
