// libmpv is opened at run time rather than linked: with its codecs it is some two hundred shared
// libraries, whose loading at process start would come before the first frame and which a run
// that plays nothing does not need. preload_media_library() opens it on a thread of its own when
// the application's engine first needs its players; the first call below waits for that opening.
// The functions here take the names of libmpv's own, so the engine calls them as it would call
// the linked library; they are not exported.
//
// When libmpv cannot be opened, mpv_create() answers no player (which the engines already report)
// and mpv_error_string() says so; no other function is reached without a player.
#include "mpv_library.hpp"

#include <dlfcn.h>

#include <mpv/client.h>
#include <mpv/render.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#define KV_MPV_FUNCTIONS(X)                                                                          \
    X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option_string)               \
    X(mpv_get_property) X(mpv_get_property_string) X(mpv_free) X(mpv_error_string)                  \
    X(mpv_set_wakeup_callback) X(mpv_set_property_async) X(mpv_command_async) X(mpv_wait_event)     \
    X(mpv_observe_property) X(mpv_get_property_async) X(mpv_command_node_async)                     \
    X(mpv_render_context_create) X(mpv_render_context_set_update_callback)                         \
    X(mpv_render_context_render) X(mpv_render_context_free) X(mpv_render_context_update)           \
    X(mpv_render_context_get_info) X(mpv_get_time_us)                                              \
    X(mpv_create_client) X(mpv_destroy) X(mpv_request_event) X(mpv_request_log_messages)

namespace kestova::engine {
namespace {

constexpr const char* kLibrary = "libmpv.so.2";

struct Mpv {
#define KV_MPV_POINTER(name) decltype(&::name) name = nullptr;
    KV_MPV_FUNCTIONS(KV_MPV_POINTER)
#undef KV_MPV_POINTER
    bool loaded = false;
};

Mpv& table() {
    static Mpv* const mpv = new Mpv();  // immortal: players may still call it during exit
    return *mpv;
}

std::once_flag& once() {
    static std::once_flag* const flag = new std::once_flag();
    return *flag;
}

// Who waits for the opening: each call-back runs on the application's thread while its context
// still exists.
struct Waiting {
    std::mutex lock;
    bool opened = false;
    std::vector<std::function<void()>> callbacks;
};
Waiting& waiting() {
    static Waiting* const w = new Waiting();  // immortal, like the table
    return *w;
}

void post(std::function<void()> callback) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(callback), Qt::QueuedConnection);
}

void tell_waiting() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard hold(waiting().lock);
        waiting().opened = true;
        callbacks.swap(waiting().callbacks);
    }
    for (auto& callback : callbacks) post(std::move(callback));
}

void open_library() {
    Mpv& m = table();
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kestova: %s could not be opened: %s\n", kLibrary, ::dlerror());
        tell_waiting();
        return;
    }
    bool complete = true;
#define KV_MPV_RESOLVE(name)                                                              \
    m.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                 \
    if (!m.name) {                                                                        \
        std::fprintf(stderr, "kestova: %s has no %s\n", kLibrary, #name);                \
        complete = false;                                                                 \
    }
    KV_MPV_FUNCTIONS(KV_MPV_RESOLVE)
#undef KV_MPV_RESOLVE
    m.loaded = complete;
    tell_waiting();
}

// Every libmpv call passes here, several for each position reading: once the library has been
// opened, one load answers.
const Mpv& mpv() {
    static std::atomic<const Mpv*> opened{nullptr};
    if (const Mpv* m = opened.load(std::memory_order_acquire)) return *m;
    std::call_once(once(), open_library);
    opened.store(&table(), std::memory_order_release);
    return table();
}

}  // namespace

void preload_media_library() {
    static std::atomic<bool> started{false};
    if (!started.exchange(true)) std::thread([] { mpv(); }).detach();
}

void when_media_library_opened(QObject* context, std::function<void()> opened) {
    std::function<void()> callback = [context = QPointer<QObject>(context), opened = std::move(opened)] {
        if (context) opened();
    };
    std::unique_lock hold(waiting().lock);
    if (!waiting().opened) {
        waiting().callbacks.push_back(std::move(callback));
        return;
    }
    hold.unlock();
    post(std::move(callback));
}

bool media_library_loaded() { return mpv().loaded; }

}  // namespace kestova::engine

using kestova::engine::mpv;

extern "C" {

mpv_handle* mpv_create(void) { return mpv().loaded ? mpv().mpv_create() : nullptr; }
const char* mpv_error_string(int error) {
    return mpv().loaded ? mpv().mpv_error_string(error) : "libmpv could not be opened";
}
void mpv_free(void* data) {
    if (data && mpv().loaded) mpv().mpv_free(data);
}
int mpv_initialize(mpv_handle* h) { return mpv().mpv_initialize(h); }
void mpv_terminate_destroy(mpv_handle* h) { mpv().mpv_terminate_destroy(h); }
int mpv_set_option_string(mpv_handle* h, const char* name, const char* data) {
    return mpv().mpv_set_option_string(h, name, data);
}
int mpv_get_property(mpv_handle* h, const char* name, mpv_format format, void* data) {
    return mpv().mpv_get_property(h, name, format, data);
}
char* mpv_get_property_string(mpv_handle* h, const char* name) { return mpv().mpv_get_property_string(h, name); }
void mpv_set_wakeup_callback(mpv_handle* h, void (*cb)(void*), void* d) { mpv().mpv_set_wakeup_callback(h, cb, d); }
int mpv_set_property_async(mpv_handle* h, uint64_t reply, const char* name, mpv_format format, void* data) {
    return mpv().mpv_set_property_async(h, reply, name, format, data);
}
int mpv_command_async(mpv_handle* h, uint64_t reply, const char** args) { return mpv().mpv_command_async(h, reply, args); }
mpv_event* mpv_wait_event(mpv_handle* h, double timeout) { return mpv().mpv_wait_event(h, timeout); }
int mpv_observe_property(mpv_handle* h, uint64_t reply, const char* name, mpv_format format) {
    return mpv().mpv_observe_property(h, reply, name, format);
}
int mpv_get_property_async(mpv_handle* h, uint64_t reply, const char* name, mpv_format format) {
    return mpv().mpv_get_property_async(h, reply, name, format);
}
int mpv_command_node_async(mpv_handle* h, uint64_t reply, mpv_node* args) {
    return mpv().mpv_command_node_async(h, reply, args);
}
int mpv_render_context_create(mpv_render_context** res, mpv_handle* h, mpv_render_param* params) {
    return mpv().mpv_render_context_create(res, h, params);
}
void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn cb, void* d) {
    mpv().mpv_render_context_set_update_callback(ctx, cb, d);
}
int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
    return mpv().mpv_render_context_render(ctx, params);
}
void mpv_render_context_free(mpv_render_context* ctx) { mpv().mpv_render_context_free(ctx); }
uint64_t mpv_render_context_update(mpv_render_context* ctx) { return mpv().mpv_render_context_update(ctx); }
int mpv_render_context_get_info(mpv_render_context* ctx, mpv_render_param param) {
    return mpv().mpv_render_context_get_info(ctx, param);
}
int64_t mpv_get_time_us(mpv_handle* h) { return mpv().mpv_get_time_us(h); }
mpv_handle* mpv_create_client(mpv_handle* h, const char* name) { return mpv().mpv_create_client(h, name); }
void mpv_destroy(mpv_handle* h) { mpv().mpv_destroy(h); }
int mpv_request_event(mpv_handle* h, mpv_event_id event, int enable) { return mpv().mpv_request_event(h, event, enable); }
int mpv_request_log_messages(mpv_handle* h, const char* min_level) { return mpv().mpv_request_log_messages(h, min_level); }

}  // extern "C"
