// The core as the UI's client sees it, for tests: the built shared library loaded by path and
// driven only through its exported entries, replies and stream events caught in the Mailbox.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace kestova::testing {

using Bytes = std::vector<uint8_t>;
namespace api = kestova::api;

// The pointer types are taken with decltype from the declarations in the bridge header, so a
// changed signature there reaches the callers here at compile time. The header is used for types
// only; the addresses come from dlsym.
struct Bridge {
    void* library = nullptr;
    decltype(&kv_content_hash) content_hash;
    decltype(&kv_args_new) args_new;
    decltype(&kv_args_grow) args_grow;
    decltype(&kv_set_post) set_post;
    decltype(&kv_message_free) message_free;
    decltype(&kv_call_async) call_async;
    decltype(&kv_call_sync) call_sync;
    decltype(&kv_reply_free) reply_free;

    // The function-local static runs load() once, even when several threads arrive together. If
    // load() throws, the next call tries again.
    static Bridge& get() {
        static Bridge b = load();
        return b;
    }

private:
    template <class F>
    static void resolve(void* lib, F& slot, const char* name) {
        slot = reinterpret_cast<F>(dlsym(lib, name));
        if (!slot) throw std::runtime_error(std::string("missing entry ") + name);
    }
    static Bridge load() {
        Bridge b;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached
        // through this handle.
        b.library = dlopen(KV_BRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!b.library) throw std::runtime_error(dlerror());
        resolve(b.library, b.content_hash, "kv_content_hash");
        resolve(b.library, b.args_new, "kv_args_new");
        resolve(b.library, b.args_grow, "kv_args_grow");
        resolve(b.library, b.set_post, "kv_set_post");
        resolve(b.library, b.message_free, "kv_message_free");
        resolve(b.library, b.call_async, "kv_call_async");
        resolve(b.library, b.call_sync, "kv_call_sync");
        resolve(b.library, b.reply_free, "kv_reply_free");
        // The result tells the core whether the message was taken. On false the message is not
        // freed here; on true it has been freed, after deliver() returned.
        b.set_post([](int64_t port, uint8_t* message, int32_t length) {
            if (!Mailbox::instance().deliver(port, message, length)) return false;
            get().message_free(message, length);
            return true;
        });
        return b;
    }
};

// Encodes arguments straight into a core-owned buffer, growing it through the core.
template <class... A>
inline void call_async(int32_t function, int64_t port, const A&... args) {
    auto& b = Bridge::get();
    api::WireAllocator alloc;
    alloc.context = &b;
    alloc.grow = [](void* ctx, uint8_t* old, std::size_t old_cap, std::size_t, std::size_t cap) {
        auto& br = *static_cast<Bridge*>(ctx);
        // The first request has no old block and allocates; later ones hand the old block back to
        // the core to be enlarged.
        return old ? br.args_grow(old, static_cast<int32_t>(old_cap), static_cast<int32_t>(cap))
                   : br.args_new(static_cast<int32_t>(cap));
    };
    alloc.release = [](void*, uint8_t*, std::size_t) {};  // handed to the core below
    api::Writer w(8, alloc);
    (api::write(w, args), ...);
    api::WireBuffer buf = w.release();
    // Capacity and size go separately because a grown buffer may be larger than what was written.
    // The buffer belongs to the core from here on, which is why the release hook above does
    // nothing.
    b.call_async(function, port, buf.data, static_cast<int32_t>(buf.capacity), static_cast<int32_t>(buf.size));
}

// Takes arguments that are already encoded, and returns the raw reply frame with its leading
// status byte. The buffer has exactly the size of the arguments, so capacity and length are the
// same number.
inline Bytes call_sync(int32_t function, const Bytes& args = {}) {
    auto& b = Bridge::get();
    uint8_t* buf = b.args_new(static_cast<int32_t>(args.size()));
    if (!args.empty()) std::memcpy(buf, args.data(), args.size());
    kv_reply r = b.call_sync(function, buf, static_cast<int32_t>(args.size()), static_cast<int32_t>(args.size()));
    // The reply is copied out first, because its memory goes back to the core on the next line.
    Bytes out(r.data, r.data + r.length);
    b.reply_free(r.data, r.length);
    return out;
}

// Builds the frame that error_of() reads, byte 1 and then the encoded text, so a test can compare
// whole frames.
inline Bytes error_frame(const std::string& text) {
    Bytes b{1};
    auto t = api::encode(text);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

struct DataFolder {
    std::string path;
    DataFolder() {
        // mkdtemp writes the final name over the X characters in place, so it needs a writable
        // string.
        std::string tmpl = "/tmp/kv-harness-XXXXXX";
        path = mkdtemp(tmpl.data());
    }
    ~DataFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A successful frame is a 0 byte followed by the encoded value, so decoding starts at the second
// byte.
template <class T>
T value_of(const std::optional<Bytes>& frame) {
    EXPECT_TRUE(frame);
    EXPECT_FALSE(frame->empty());
    EXPECT_EQ((*frame)[0], 0) << std::string(frame->begin() + 1, frame->end());
    api::Reader r(frame->data() + 1, frame->size() - 1);
    return api::read<T>(r);
}

inline std::string error_of(const std::optional<Bytes>& frame) {
    EXPECT_TRUE(frame && !frame->empty() && (*frame)[0] == 1);
    api::Reader r(frame->data() + 1, frame->size() - 1);
    return api::read<std::string>(r);
}

}  // namespace kestova::testing
