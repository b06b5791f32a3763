// The UI's client of the native core: loading libkestova_bridge, checking that it was built from
// the same API table, ports for replies and streams, and one typed operation per API function.
//
// Use: `co_await CorvaLib::instance().init();` once at start-up, then
// `CorvaLib::instance().api().libraryTracks(...)` and so on. The operations encode and decode
// through the one wire definition in api/ (functions.hpp, records.hpp, wire.hpp); nothing here
// knows a record's layout.
//
// Loading: the core is opened by absolute path only, from the folder of the running executable.
// In developer builds (KV_DEVELOPER_BUILD) the absolute folder named by KESTOVA_CORE_DIR is
// tried first; a relative value is ignored, and the working directory is never consulted.
//
// Call kinds, by the table's kind of each function:
//   async  — the operation returns a QCoro::Task that completes on the UI event loop with the
//            decoded value, or fails with CoreError, CorePanic, BridgeError or api::DecodeError;
//   sync   — the core runs on the calling thread; the value is returned or the error thrown, and
//            the core's reply buffer is released whatever happened;
//   stream — the operation returns a CoreStream at once; items posted before anyone listens are
//            kept and delivered in order; the stream ends on the core's end-of-stream frame, on an
//            error frame (delivered as its error) or when cancelled. A registration the core
//            refuses (a stream that needs the indexer, asked for before indexerStart answered) is
//            logged once and sent again, for the same stream, when the core next reports its
//            services started (a successful indexerStart through this client), or at once when
//            that happened while the refusal was on its way; a cancelled stream is not sent again.
//            Other registration failures (a panic, a bad frame) are logged as warnings.
// A Unit reply is `void` on this side.
//
// Threads: everything runs on the thread that owns the QCoreApplication (the UI thread). The
// core posts from its own threads; the post function only queues the message and wakes the UI
// loop, which decodes it, completes the call, and frees the message with kv_message_free. After
// the application object is gone, posts are refused (the core frees and drops them).
//
// Awaiting: operations encode their arguments at the call, so arguments need not outlive it. In
// coroutines, keep braced temporaries out of co_await expressions (`co_await f(T{...})`): g++ 12
// destroys them twice. Name them first.
//
// Errors: an operation before init() throws StateError at the call, before anything is encoded.
// No exception escapes a port delivery or a stream listener: a throwing listener is logged and
// the stream goes on.
#pragma once

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kestova/api/functions.hpp"
#include "kestova_bridge.h"

Q_DECLARE_LOGGING_CATEGORY(kvCoreClient)

namespace kestova::ui {

namespace api = kestova::api;

// ---------------------------------------------------------------------------------------------
// Errors

// A failed core call (error frame): message() is the core's text unchanged; what() reads
// "CoreError(<text>)".
class CoreError : public std::runtime_error {
public:
    explicit CoreError(std::string message);
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// The text a failure carries: a CoreError's message (the core's own error text), else what() of
// a std::exception, else "unknown error".
QString failure_text(const std::exception_ptr& error);

// A panic frame of the core: message() is the panic text; what() reads "CorePanic(<text>)".
class CorePanic : public std::runtime_error {
public:
    explicit CorePanic(std::string message);
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// The bridge used in the wrong state: a call before init, a second init, a core built from
// another API table.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A reply the client cannot use: an unknown frame byte, or an error frame for a function without
// an error channel. raw() holds the reply's bytes.
class BridgeError : public std::runtime_error {
public:
    BridgeError(const std::string& what, std::vector<uint8_t> raw = {});
    const std::vector<uint8_t>& raw() const noexcept { return raw_; }

private:
    std::vector<uint8_t> raw_;
};

// ---------------------------------------------------------------------------------------------
// The loaded library

// The file name of the core and the developer override.
inline constexpr const char* kCoreLibraryName = "libkestova_bridge.so";
inline constexpr const char* kCoreDirVariable = "KESTOVA_CORE_DIR";

// Where to open the core from, and how that was decided (kept for error texts).
struct CoreLocation {
    std::string path;   // always absolute
    std::string debug;  // how the path was chosen
};

// Picks the core's path: `executableDir/libkestova_bridge.so`, or in a developer build the file
// in the absolute folder `devDir` (the variable's value) when it exists there. `executableDir`
// must be absolute. Pure, for tests.
CoreLocation locate_core_library(const std::string& executableDir, const char* devDir, bool developerBuild,
                                 const std::function<bool(const std::string&)>& fileExists);

// The binding to an opened core: its C entries, each looked up by name on first use and kept.
// A missing entry throws std::invalid_argument whose text is the lookup failure, a hint that the
// core was not loaded correctly, how it was opened, and the stack of the failed lookup.
class CoreBinding {
public:
    // Opens `path` (absolute). Throws std::runtime_error with the loader's text unchanged.
    static std::shared_ptr<CoreBinding> open(const CoreLocation& where);

    const std::string& debug() const noexcept { return debug_; }

    int32_t content_hash() const;
    uint8_t* args_new(int32_t capacity) const;
    uint8_t* args_grow(uint8_t* args, int32_t capacity, int32_t newCapacity) const;
    void args_free(uint8_t* args, int32_t capacity) const;
    void set_post(kv_post_fn post) const;
    void message_free(uint8_t* message, int32_t length) const noexcept;
    void call_async(int32_t function, int64_t port, api::WireBuffer args) const;
    kv_reply call_sync(int32_t function, api::WireBuffer args) const;
    void reply_free(uint8_t* data, int32_t length) const noexcept;
    void browser_set_host(const kv_browser_host* host) const;

    // A Writer whose bytes live in a core-owned argument buffer.
    api::WireAllocator allocator() const noexcept;

private:
    enum Entry { kHash, kArgsNew, kArgsGrow, kArgsFree, kSetPost, kMessageFree, kCallAsync, kCallSync,
                 kReplyFree, kBrowserSetHost, kEntryCount };
    void* entry(Entry e) const;
    template <class F>
    F get(Entry e) const {
        return reinterpret_cast<F>(entry(e));
    }

    void* handle_ = nullptr;
    std::string debug_;
    mutable std::atomic<void*> entries_[kEntryCount]{};
};

// ---------------------------------------------------------------------------------------------
// Ports

namespace detail {

// Receives the messages of one port on the UI thread. deliver() must not throw.
class PortReceiver {
public:
    virtual ~PortReceiver() = default;
    virtual void deliver(const uint8_t* data, std::size_t size) noexcept = 0;
};

// Opens a port: one-shot ports close after their first message.
int64_t open_port(const std::shared_ptr<CoreBinding>& binding, std::shared_ptr<PortReceiver> receiver,
                  bool oneShot);
void close_port(int64_t port) noexcept;
// Starts the UI-side queue on the current (UI) thread; needs a QCoreApplication.
void start_ports();
// Refuses every later post and drops what is queued. Runs when the application object goes.
void shutdown_ports() noexcept;
// The function handed to kv_set_post.
bool post_message(int64_t port, uint8_t* message, int32_t length) noexcept;
std::size_t open_port_count() noexcept;

template <class T>
using Value = std::conditional_t<std::is_same_v<T, api::Unit>, void, T>;

// Decodes a reply or stream frame of `F` with value type `T`: the value, or throws.
// Answers nullopt for the end-of-stream frame when `stream` is set.
template <class T, bool Fallible>
std::optional<T> decode_frame(const uint8_t* data, std::size_t size, bool stream) {
    api::Reader r(data, size);
    const uint8_t tag = r.get_u8();
    switch (tag) {
        case 0: {
            std::optional<T> value(std::in_place);
            api::read_into(r, *value);
            r.expect_end();
            return value;
        }
        case 1: {
            if constexpr (Fallible) {
                std::string text = r.get_text();
                r.expect_end();
                throw CoreError(std::move(text));
            } else {
                throw BridgeError("core client: an error reply arrived for a function without an error type",
                                  std::vector<uint8_t>(data, data + size));
            }
        }
        case 2:
            if (stream) {
                r.expect_end();
                return std::nullopt;
            }
            break;
        case 3: {
            std::string text = r.get_text();
            throw CorePanic(std::move(text));
        }
        default:
            break;
    }
    throw BridgeError("core client: unknown reply tag " + std::to_string(tag), std::vector<uint8_t>(data, data + size));
}

template <class T, bool Fallible>
class ReplyReceiver final : public PortReceiver {
public:
    void deliver(const uint8_t* data, std::size_t size) noexcept override {
        try {
            value = decode_frame<T, Fallible>(data, size, false);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        if (auto h = std::exchange(waiter, nullptr)) {
            // A QCoro task keeps its own exceptions; any other awaiter's must not reach Qt.
            try {
                h.resume();
            } catch (const std::exception& e) {
                qCWarning(kvCoreClient) << "continuation failed:" << e.what();
            } catch (...) {
                qCWarning(kvCoreClient) << "continuation failed";
            }
        }
    }

    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;
};

template <class T, bool Fallible>
struct ReplyAwaiter {
    std::shared_ptr<ReplyReceiver<T, Fallible>> receiver;
    bool await_ready() const noexcept { return receiver->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { receiver->waiter = h; }
    Value<T> await_resume() {
        if (receiver->error) std::rethrow_exception(receiver->error);
        if constexpr (!std::is_void_v<Value<T>>) return std::move(*receiver->value);
    }
};

// The awaiter is a named local: g++ 12 destroys a braced temporary inside co_await twice.
template <class T, bool Fallible>
QCoro::Task<Value<T>> await_reply(std::shared_ptr<ReplyReceiver<T, Fallible>> receiver) {
    ReplyAwaiter<T, Fallible> awaiter{std::move(receiver)};
    if constexpr (std::is_void_v<Value<T>>) {
        co_await awaiter;
    } else {
        co_return co_await awaiter;
    }
}

template <class T>
class StreamState final : public PortReceiver, public std::enable_shared_from_this<StreamState<T>> {
public:
    using OnItem = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    void deliver(const uint8_t* data, std::size_t size) noexcept override {
        if (ended_) return;
        try {
            std::optional<T> item = decode_frame<T, true>(data, size, true);
            if (!item) {
                finish(nullptr);
                return;
            }
            if (onItem_) {
                emit_item(*item);
            } else {
                buffered_.push_back(std::move(*item));
            }
        } catch (...) {
            finish(std::current_exception());
        }
    }

    void listen(OnItem onItem, OnError onError, OnDone onDone) {
        onItem_ = std::move(onItem);
        onError_ = std::move(onError);
        onDone_ = std::move(onDone);
        auto self = this->shared_from_this();  // a listener may cancel while we flush
        while (!buffered_.empty() && onItem_) {
            T item = std::move(buffered_.front());
            buffered_.pop_front();
            emit_item(item);
        }
        if (ended_ && !reported_) report();
    }

    void cancel() noexcept {
        if (!ended_) {
            ended_ = true;
            reported_ = true;
            close_port(port);
        }
        buffered_.clear();
        onItem_ = nullptr;
    }

    bool ended() const noexcept { return ended_; }
    int64_t port = 0;

private:
    void emit_item(const T& item) noexcept {
        try {
            onItem_(item);
        } catch (const std::exception& e) {
            qCWarning(kvCoreClient) << "stream listener failed:" << e.what();
        } catch (...) {
            qCWarning(kvCoreClient) << "stream listener failed";
        }
    }

    void finish(std::exception_ptr error) noexcept {
        ended_ = true;
        error_ = std::move(error);
        close_port(port);
        if (onItem_ && buffered_.empty()) report();
    }

    void report() noexcept {
        reported_ = true;
        try {
            if (error_) {
                if (onError_) onError_(error_);
            } else if (onDone_) {
                onDone_();
            }
        } catch (...) {
            qCWarning(kvCoreClient) << "stream end handler failed";
        }
    }

    std::deque<T> buffered_;
    OnItem onItem_;
    OnError onError_;
    OnDone onDone_;
    std::exception_ptr error_;
    bool ended_ = false;
    bool reported_ = false;
};

}  // namespace detail

// The items of one stream registration. Copies share the same stream.
template <class T>
class CoreStream {
public:
    CoreStream() = default;
    explicit CoreStream(std::shared_ptr<detail::StreamState<T>> state) : state_(std::move(state)) {}

    // Sets the listener (replacing an earlier one) and hands it what arrived so far, in order.
    // onError receives CoreError/CorePanic/BridgeError/DecodeError and ends the stream; onDone
    // runs on the end-of-stream frame.
    void listen(std::function<void(const T&)> onItem, std::function<void(std::exception_ptr)> onError = {},
                std::function<void()> onDone = {}) {
        if (state_) state_->listen(std::move(onItem), std::move(onError), std::move(onDone));
    }
    // Stops listening and closes the port; later posts to it are refused.
    void cancel() noexcept {
        if (state_) state_->cancel();
    }
    bool ended() const noexcept { return !state_ || state_->ended(); }
    int64_t port() const noexcept { return state_ ? state_->port : 0; }

private:
    std::shared_ptr<detail::StreamState<T>> state_;
};

// ---------------------------------------------------------------------------------------------
// The client

class CorvaLibApiImpl;

namespace detail {

// One operation per API function, typed by the function's arguments in wire order. Specialised
// below for the functions whose public operation fixes some arguments.
template <class F, class Args = typename F::Args, api::CallKind Kind = F::kind>
struct Operation;

template <class F, class... A, api::CallKind Kind>
struct Operation<F, std::tuple<A...>, Kind> {
    CorvaLibApiImpl* impl;
    auto operator()(const A&... args) const;
};

template <class F>
struct Operation<F, std::tuple<api::StreamSink>, api::CallKind::stream> {
    CorvaLibApiImpl* impl;
    auto operator()() const;
};

// Public operations that fix arguments the callers never choose.
template <>
struct Operation<api::fn::getHistory> {  // always the latest 200
    CorvaLibApiImpl* impl;
    QCoro::Task<std::vector<api::HistoryInfo>> operator()() const;
};
template <>
struct Operation<api::fn::librarySearch> {  // always 200 hits at most
    CorvaLibApiImpl* impl;
    QCoro::Task<api::SearchResults> operator()(const std::string& dbPath, const std::string& query) const;
};
template <>
struct Operation<api::fn::librarySummary> {  // never asks for recent rows
    CorvaLibApiImpl* impl;
    QCoro::Task<api::LibrarySummary> operator()(const std::string& dbPath) const;
};
template <>
struct Operation<api::fn::browserHistory> {  // always 500 visits at most
    CorvaLibApiImpl* impl;
    std::vector<api::BrowserVisit> operator()(const std::string& query) const;
};
template <>
struct Operation<api::fn::updatesStart> {  // the app's own version goes first
    CorvaLibApiImpl* impl;
    QCoro::Task<void> operator()(const std::string& localDir, const std::string& dbPath) const;
};

}  // namespace detail

// The application version that updatesStart sends.
inline constexpr const char* kAppVersion = "0.4.0";

class CorvaLibApiImpl {
public:
    explicit CorvaLibApiImpl(std::shared_ptr<CoreBinding> binding) : binding_(std::move(binding)) {}
    CorvaLibApiImpl(const CorvaLibApiImpl&) = delete;
    CorvaLibApiImpl& operator=(const CorvaLibApiImpl&) = delete;

    template <class F>
    using Reply = detail::Value<typename F::Reply>;

    // The three call kinds, by the function's tag.
    template <class F, class... A>
    QCoro::Task<Reply<F>> call_async(const A&... args) {
        static_assert(F::kind == api::CallKind::async, "not an asynchronous function");
        auto receiver = std::make_shared<detail::ReplyReceiver<typename F::Reply, F::fallible>>();
        dispatch_async<F>(receiver, args...);
        if constexpr (std::is_same_v<F, api::fn::indexerStart>) {
            return when_started(registrations_, detail::await_reply(std::move(receiver)));
        } else {
            return detail::await_reply(std::move(receiver));
        }
    }

    template <class F, class... A>
    Reply<F> call_sync(const A&... args) {
        static_assert(F::kind == api::CallKind::sync, "not a synchronous function");
        kv_reply reply = binding_->call_sync(F::id, encode<F>(args...));
        struct Release {
            const CoreBinding& b;
            kv_reply r;
            ~Release() { b.reply_free(r.data, r.length); }
        } release{*binding_, reply};
        auto value = detail::decode_frame<typename F::Reply, F::fallible>(
            reply.data, reply.length > 0 ? static_cast<std::size_t>(reply.length) : 0, false);
        if constexpr (!std::is_void_v<Reply<F>>) return std::move(*value);
    }

    template <class F>
    CoreStream<typename api::StreamEvent<F>::type> call_stream() {
        static_assert(F::kind == api::CallKind::stream, "not a streaming function");
        using Item = typename api::StreamEvent<F>::type;
        auto state = std::make_shared<detail::StreamState<Item>>();
        state->port = detail::open_port(binding_, state, false);
        std::weak_ptr<detail::StreamState<Item>> weak = state;
        Registration send = [this, weak](const Ack& ack) {
            auto live = weak.lock();
            if (!live || live->ended()) return false;
            dispatch_async<F>(ack, api::StreamSink{live->port});
            return true;
        };
        try {
            register_stream(std::string(F::name), std::move(send));
        } catch (...) {
            detail::close_port(state->port);
            throw;
        }
        return CoreStream<Item>(std::move(state));
    }

    // The operations, named after the API functions.
#define KV_DECLARE_OPERATION(Id, Name, ...) detail::Operation<api::fn::Name> Name{this};
    KV_API_FUNCTIONS(KV_DECLARE_OPERATION)
#undef KV_DECLARE_OPERATION

private:
    template <class F, class... A>
    api::WireBuffer encode(const A&... args) {
        static_assert(std::is_same_v<std::tuple<A...>, typename F::Args>, "arguments do not match the table");
        api::Writer w(64, binding_->allocator());
        (api::write(w, args), ...);
        if (w.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("core client: arguments exceed 2 GiB");
        return w.release();
    }

    template <class F, class R, class... A>
    void dispatch_async(const std::shared_ptr<R>& receiver, const A&... args) {
        api::WireBuffer buffer = encode<F>(args...);
        const int64_t port = detail::open_port(binding_, receiver, true);
        binding_->call_async(F::id, port, buffer);
    }

    // Stream registrations the core refused, sent again when it can serve them.
    using Ack = std::shared_ptr<detail::ReplyReceiver<api::Unit, true>>;
    // Sends one registration with its acknowledgement; false when the stream is gone.
    using Registration = std::function<bool(const Ack&)>;
    struct Registrations {
        CorvaLibApiImpl* owner = nullptr;
        uint64_t readiness = 0;  // counts the core's successful starts
        std::vector<std::pair<std::string, Registration>> parked;
    };
    void register_stream(std::string name, Registration send);
    static QCoro::Task<void> watch_registration(std::weak_ptr<Registrations> registrations, std::string name,
                                               Registration send, Ack ack, uint64_t sentAt);
    // The core's services started (indexerStart answered): parked registrations go out again.
    void core_ready();
    static QCoro::Task<void> when_started(std::weak_ptr<Registrations> registrations, QCoro::Task<void> started);

    std::shared_ptr<CoreBinding> binding_;
    std::shared_ptr<Registrations> registrations_ = std::make_shared<Registrations>(Registrations{this});
};

namespace detail {

template <class F, class... A, api::CallKind Kind>
auto Operation<F, std::tuple<A...>, Kind>::operator()(const A&... args) const {
    if constexpr (Kind == api::CallKind::sync) {
        return impl->template call_sync<F>(args...);
    } else {
        return impl->template call_async<F>(args...);
    }
}

template <class F>
auto Operation<F, std::tuple<api::StreamSink>, api::CallKind::stream>::operator()() const {
    return impl->template call_stream<F>();
}

}  // namespace detail

// The process-wide entry. Tests may make further instances (each loads its own binding), but the
// app uses instance() only.
class CorvaLib {
public:
    static CorvaLib& instance();

    CorvaLib() = default;
    CorvaLib(const CorvaLib&) = delete;
    CorvaLib& operator=(const CorvaLib&) = delete;

    // Loads the core from its usual place (see the file comment), checks the content hash, hands
    // over the post function, stores the state, then awaits initApp. Fails with StateError when
    // already initialised (nothing changes) or on a hash mismatch (no other entry was called),
    // with the loader's error when the file cannot be opened. A failing initApp leaves the client
    // initialised.
    QCoro::Task<void> init();
    // The same with the core's location given (tests, tools).
    QCoro::Task<void> init(CoreLocation where);

    // Starts loading the core from its usual place (the program's folder read from
    // /proc/self/exe) on a thread of its own, so that its libraries and their initialisers load
    // while the caller makes its window; init() waits for that load and finds the library open.
    // Meant for main, right after the application object (started before it, the load holds up
    // the platform plugins' own loading, which waits for the same loader lock). A failed load changes
    // nothing (init() opens the file itself and reports the failure); a second call starts
    // nothing. The returned object waits for the load when it goes, so that a process that ends
    // early (a hand-over to the running instance) never exits while the loader runs.
    class [[nodiscard]] Preload {
    public:
        Preload() = default;
        Preload(const Preload&) = delete;
        Preload& operator=(const Preload&) = delete;
        ~Preload();
    };
    static Preload preload();

    bool initialized() const noexcept { return api_ != nullptr; }

    // The client; throws StateError at once before init has stored its state.
    CorvaLibApiImpl& api() const;

    // Registers the embedded browser's page views (the core copies the table; null unregisters).
    // Throws StateError before init.
    void setBrowserHost(const kv_browser_host* host) const;

private:
    std::unique_ptr<CorvaLibApiImpl> api_;
    std::shared_ptr<CoreBinding> binding_;
};

}  // namespace kestova::ui
