// The first real user of the C ABI: loads the built shared library by path and talks to it only
// through its exported entries, the way the UI's client does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace {

using kestova::testing::Mailbox;
using Bytes = std::vector<uint8_t>;
namespace api = kestova::api;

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
void call_async(int32_t function, int64_t port, const A&... args) {
    auto& b = Bridge::get();
    api::WireAllocator alloc;
    alloc.context = &b;
    alloc.grow = [](void* ctx, uint8_t* old, std::size_t old_cap, std::size_t, std::size_t cap) {
        auto& br = *static_cast<Bridge*>(ctx);
        return old ? br.args_grow(old, static_cast<int32_t>(old_cap), static_cast<int32_t>(cap))
                   : br.args_new(static_cast<int32_t>(cap));
    };
    alloc.release = [](void*, uint8_t*, std::size_t) {};  // handed to the core below
    api::Writer w(8, alloc);
    (api::write(w, args), ...);
    api::WireBuffer buf = w.release();
    b.call_async(function, port, buf.data, static_cast<int32_t>(buf.capacity), static_cast<int32_t>(buf.size));
}

Bytes call_sync(int32_t function, const Bytes& args = {}) {
    auto& b = Bridge::get();
    uint8_t* buf = b.args_new(static_cast<int32_t>(args.size()));
    if (!args.empty()) std::memcpy(buf, args.data(), args.size());
    kv_reply r = b.call_sync(function, buf, static_cast<int32_t>(args.size()), static_cast<int32_t>(args.size()));
    Bytes out(r.data, r.data + r.length);
    b.reply_free(r.data, r.length);
    return out;
}

Bytes error_frame(const std::string& text) {
    Bytes b{1};
    auto t = api::encode(text);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

TEST(BridgeHarness, ContentHashMatchesTheTable) {
    EXPECT_EQ(Bridge::get().content_hash(), api::kContentHash);
    EXPECT_EQ(static_cast<uint32_t>(Bridge::get().content_hash()), 0x9CFC8ACCu);
}

TEST(BridgeHarness, AsyncCallsAnswerOnTheirPorts) {
    call_async(86, 1);                              // initApp
    call_async(128, 2, std::string("/d/kestova.db"), std::string("appearance"));  // settingsGet
    call_async(130, 3);                             // sourceInfoPlaceholder
    EXPECT_EQ(Mailbox::instance().wait(1), Bytes{0});
    EXPECT_EQ(Mailbox::instance().wait(2), error_frame("not_available: settingsGet"));
    Bytes zeros{0};
    zeros.resize(1 + api::encode(api::SourceInfo{}).size(), 0);
    EXPECT_EQ(Mailbox::instance().wait(3), zeros);
}

TEST(BridgeHarness, SyncCallsAnswerAtOnce) {
    EXPECT_EQ(call_sync(150), Bytes(9, 0));  // updatesProgress before any download
    EXPECT_EQ(call_sync(3, api::encode(int32_t{1})), error_frame("not_available: browserCycle"));
}

TEST(BridgeHarness, LargeArgumentsGrowInTheCoresHeap) {
    std::vector<std::string> folders(2000, std::string(100, 'x'));
    call_async(80, 4, folders);  // indexerScan
    EXPECT_EQ(Mailbox::instance().wait(4), error_frame("not_available: indexerScan"));
}

TEST(BridgeHarness, StreamRegistrationReplacesTheSink) {
    call_async(131, 10, api::StreamSink{11});  // systemMediaButtons
    EXPECT_EQ(Mailbox::instance().wait(10), Bytes{0});
    call_async(131, 12, api::StreamSink{13});
    EXPECT_EQ(Mailbox::instance().wait(12), Bytes{0});
    EXPECT_EQ(Mailbox::instance().wait(11), Bytes{2});  // the first stream ended
    EXPECT_TRUE(Mailbox::instance().messages(13).empty());
}

TEST(BridgeHarness, EveryNumberDecodesItsDefaultArguments) {
    // Each number, fed the encoding of default arguments, decodes them exactly and answers.
    int64_t port = 1000;
    std::vector<int64_t> ports;
    [&]<class... F>(api::TypeList<F...>) {
        (
            [&] {
                typename F::Args args{};
                if constexpr (std::is_same_v<F, api::fn::indexerSetProber>) return;  // would post to the UI
                if constexpr (F::kind == api::CallKind::sync) {
                    if constexpr (F::id != 154 && F::id != 155 && F::id != 156) {
                        Bytes reply = call_sync(F::id, api::encode(args));
                        ASSERT_FALSE(reply.empty()) << F::name;
                        EXPECT_LE(reply[0], 1) << F::name;
                    }
                } else {
                    std::apply([&](const auto&... a) { call_async(F::id, port, a...); }, args);
                    ports.push_back(port++);
                }
            }(),
            ...);
    }(api::AllFunctions{});
    for (int64_t p : ports) {
        auto reply = Mailbox::instance().wait(p);
        ASSERT_TRUE(reply) << "no reply on port " << p;
        EXPECT_LE((*reply)[0], 1);
    }
}

}  // namespace
