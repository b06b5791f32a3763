// A stand-in for libkestova_bridge with the same kv_ entries and scripted answers, for the
// client's failure paths and for functions whose bodies the real core does not have yet.
// Asynchronous answers and fake_post messages go out from one worker thread, in order, as the
// real core's posts do. fake_* entries let a test script answers and read what was called.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_core.h"
#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"

namespace {

namespace api = kestova::api;
using Bytes = std::vector<uint8_t>;

// One mutex guards every field here. The condition variable serves two kinds of waiter, the worker
// waiting for work and fake_flush or fake_reset waiting for idleness, so each notification wakes
// all of them.
struct Fake {
    std::mutex mutex;
    std::condition_variable changed;
    int32_t hash = api::kContentHash;
    kv_post_fn post = nullptr;
    std::string log;
    std::map<int32_t, Bytes> lastArgs;
    std::map<int32_t, std::deque<Bytes>> scripts;
    std::map<int32_t, int64_t> sinks;
    std::deque<std::pair<int64_t, Bytes>> outbox;
    int busy = 0;
    int outstandingMessages = 0;
    int outstandingReplies = 0;
    int refused = 0;
    std::thread worker;
    bool started = false;

    // The caller holds the mutex, as for start_worker, send and next_frame; it is not recursive,
    // so none of them may lock it again.
    void note(const std::string& line) {
        log += line;
        log += '\n';
    }

    void start_worker() {
        if (started) return;
        started = true;
        worker = std::thread([this] {
            for (;;) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !outbox.empty(); });
                auto [port, frame] = std::move(outbox.front());
                outbox.pop_front();
                // Raised under the same lock as the pop, so a waiter never sees an empty outbox
                // with busy at 0 while a frame is still on its way.
                ++busy;
                kv_post_fn fn = post;
                // The post function runs unlocked because the receiver may call straight back into
                // a kv_ entry, such as kv_message_free, which takes this mutex.
                lock.unlock();
                // At least one byte is allocated, since malloc(0) may return null even on success.
                auto* message = static_cast<uint8_t*>(std::malloc(frame.empty() ? 1 : frame.size()));
                if (!frame.empty()) std::memcpy(message, frame.data(), frame.size());
                bool taken = fn && fn(port, message, static_cast<int32_t>(frame.size()));
                lock.lock();
                // A taken message belongs to the receiver until kv_message_free; a refused one is
                // freed here. The receiver may free before this increment, so the count can
                // briefly be -1, but it is settled by the time busy drops.
                if (taken) {
                    ++outstandingMessages;
                } else {
                    ++refused;
                    std::free(message);
                }
                --busy;
                changed.notify_all();
            }
        });
        // The loop has no exit, so the thread cannot be joined.
        worker.detach();
    }

    void send(int64_t port, Bytes frame) {
        start_worker();
        outbox.emplace_back(port, std::move(frame));
        changed.notify_all();
    }
};

// Allocated once and never deleted, so the detached worker cannot outlive the mutex and queue it
// uses during static destruction.
Fake& fake() {
    static Fake* f = new Fake();
    return *f;
}

// The answer when nothing is scripted: the default value of the function's reply type.
Bytes default_frame(int32_t id) {
    Bytes out;
    // The fold compares every listed function's id with the one asked for; a match yields a 0 byte
    // followed by the encoded default reply. An unknown id leaves the frame empty.
    [&]<class... F>(api::TypeList<F...>) {
        (
            [&] {
                if (F::id == id) {
                    out = {0};
                    auto v = api::encode(typename F::Reply{});
                    out.insert(out.end(), v.begin(), v.end());
                }
            }(),
            ...);
    }(api::AllFunctions{});
    return out;
}

// Scripts are used up in order, one per call: with two queued for function 86, its third call gets
// the default.
Bytes next_frame(Fake& f, int32_t id) {
    auto it = f.scripts.find(id);
    if (it == f.scripts.end() || it->second.empty()) return default_frame(id);
    Bytes frame = std::move(it->second.front());
    it->second.pop_front();
    return frame;
}

// Takes ownership of the argument buffer, which must come from kv_args_new or kv_args_grow so that
// free matches its allocation.
Bytes take_args(uint8_t* args, int32_t length) {
    Bytes copy(args, args + (length > 0 ? length : 0));
    std::free(args);
    return copy;
}

}  // namespace

extern "C" {

KV_EXPORT int32_t kv_content_hash(void) {
    std::lock_guard lock(fake().mutex);
    fake().note("kv_content_hash");
    return fake().hash;
}

KV_EXPORT uint8_t* kv_args_new(int32_t capacity) {
    return static_cast<uint8_t*>(std::malloc(capacity > 0 ? static_cast<std::size_t>(capacity) : 1));
}

// The block may move, so the caller must go on with the returned pointer.
KV_EXPORT uint8_t* kv_args_grow(uint8_t* args, int32_t, int32_t new_capacity) {
    return static_cast<uint8_t*>(std::realloc(args, static_cast<std::size_t>(new_capacity)));
}

KV_EXPORT void kv_args_free(uint8_t* args, int32_t) { std::free(args); }

KV_EXPORT void kv_set_post(kv_post_fn post) {
    std::lock_guard lock(fake().mutex);
    fake().note("kv_set_post");
    fake().post = post;
}

KV_EXPORT void kv_message_free(uint8_t* message, int32_t) {
    std::lock_guard lock(fake().mutex);
    --fake().outstandingMessages;
    std::free(message);
}

KV_EXPORT void kv_call_async(int32_t function, int64_t port, uint8_t* args, int32_t, int32_t length) {
    Fake& f = fake();
    std::lock_guard lock(f.mutex);
    f.note("kv_call_async " + std::to_string(function));
    Bytes bytes = take_args(args, length);
    const api::FunctionInfo* info = api::find_function(function);
    if (info && info->kind == api::CallKind::stream) {
        // Decoded before the bytes are moved into lastArgs below. This port is where fake_post can
        // send stream items, while the call's own answer goes to `port`.
        f.sinks[function] = api::decode<api::StreamSink>(bytes).port;
    }
    f.lastArgs[function] = std::move(bytes);
    f.send(port, next_frame(f, function));
}

// The reply bypasses the outbox, so it can overtake asynchronous answers still queued.
KV_EXPORT kv_reply kv_call_sync(int32_t function, uint8_t* args, int32_t, int32_t length) {
    Fake& f = fake();
    std::lock_guard lock(f.mutex);
    f.note("kv_call_sync " + std::to_string(function));
    f.lastArgs[function] = take_args(args, length);
    Bytes frame = next_frame(f, function);
    auto* data = static_cast<uint8_t*>(std::malloc(frame.empty() ? 1 : frame.size()));
    if (!frame.empty()) std::memcpy(data, frame.data(), frame.size());
    ++f.outstandingReplies;
    return kv_reply{data, static_cast<int32_t>(frame.size())};
}

KV_EXPORT void kv_reply_free(uint8_t* data, int32_t) {
    std::lock_guard lock(fake().mutex);
    --fake().outstandingReplies;
    std::free(data);
}

KV_EXPORT void kv_ui_function_answer(int64_t, const uint8_t*, int32_t) {}

// Draining first keeps an earlier test's posts from reaching the next one. The post function and
// the outstanding counts survive, as buffers still held will be freed later. Calling this from the
// post function would deadlock, since busy stays above 0.
KV_EXPORT void fake_reset(void) {
    Fake& f = fake();
    std::unique_lock lock(f.mutex);
    f.changed.wait(lock, [&] { return f.outbox.empty() && f.busy == 0; });
    f.hash = api::kContentHash;
    f.log.clear();
    f.lastArgs.clear();
    f.scripts.clear();
    f.sinks.clear();
    f.refused = 0;
}

KV_EXPORT void fake_set_hash(int32_t hash) {
    std::lock_guard lock(fake().mutex);
    fake().hash = hash;
}

KV_EXPORT void fake_script(int32_t function, const uint8_t* frame, int32_t length) {
    std::lock_guard lock(fake().mutex);
    fake().scripts[function].emplace_back(frame, frame + length);
}

KV_EXPORT void fake_post(int64_t port, const uint8_t* frame, int32_t length) {
    std::lock_guard lock(fake().mutex);
    fake().send(port, Bytes(frame, frame + length));
}

KV_EXPORT void fake_flush(void) {
    Fake& f = fake();
    std::unique_lock lock(f.mutex);
    f.changed.wait(lock, [&] { return f.outbox.empty() && f.busy == 0; });
}

KV_EXPORT int64_t fake_sink(int32_t function) {
    std::lock_guard lock(fake().mutex);
    auto it = fake().sinks.find(function);
    return it == fake().sinks.end() ? 0 : it->second;
}

// Copies all or nothing: 12 stored bytes and a capacity of 8 copy nothing and return 12, so a
// first call with null `out` gives the size.
KV_EXPORT int32_t fake_args(int32_t function, uint8_t* out, int32_t capacity) {
    std::lock_guard lock(fake().mutex);
    auto it = fake().lastArgs.find(function);
    if (it == fake().lastArgs.end()) return -1;
    const auto n = static_cast<int32_t>(it->second.size());
    if (out && capacity >= n && n > 0) std::memcpy(out, it->second.data(), it->second.size());
    return n;
}

// No terminating zero is written; "kv_call_async 86" counts 17 bytes with its newline.
KV_EXPORT int32_t fake_log(char* out, int32_t capacity) {
    std::lock_guard lock(fake().mutex);
    const auto n = static_cast<int32_t>(fake().log.size());
    if (out && capacity >= n && n > 0) std::memcpy(out, fake().log.data(), fake().log.size());
    return n;
}

KV_EXPORT int32_t fake_outstanding_messages(void) {
    std::lock_guard lock(fake().mutex);
    return fake().outstandingMessages;
}

KV_EXPORT int32_t fake_outstanding_replies(void) {
    std::lock_guard lock(fake().mutex);
    return fake().outstandingReplies;
}

KV_EXPORT int32_t fake_refused_posts(void) {
    std::lock_guard lock(fake().mutex);
    return fake().refused;
}

}  // extern "C"
