/*
 * Loads the core library, checks that it matches this client, and carries calls, replies and
 * stream messages between core threads and the UI thread. CorvaLib::init opens the library,
 * compares the content hash, starts the port table, hands post_message to the core and then awaits
 * initApp. A posted message goes into a queue under the table's mutex; a Qt event wakes the
 * Dispatcher, which passes it to the port's receiver and gives the memory back to the core. Stream
 * registrations that the core refuses are parked and sent again by core_ready.
 */
#include "kestova/core_client/corva_lib.hpp"

#include <dlfcn.h>
#include <execinfo.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

Q_LOGGING_CATEGORY(kvCoreClient, "kestova.core_client")

namespace kestova::ui {

CoreError::CoreError(std::string message)
    : std::runtime_error("CoreError(" + message + ")"), message_(std::move(message)) {}

// Rethrows to learn the type, so `error` must not be null. CoreError has to be caught before
// std::exception, its base; a CorePanic takes the second branch and shows its wrapped text.
QString failure_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CoreError& e) {
        return QString::fromStdString(e.message());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

CorePanic::CorePanic(std::string message)
    : std::runtime_error("CorePanic(" + message + ")"), message_(std::move(message)) {}

BridgeError::BridgeError(const std::string& what, std::vector<uint8_t> raw)
    : std::runtime_error(what), raw_(std::move(raw)) {}

// ---------------------------------------------------------------------------------------------
// Location

CoreLocation locate_core_library(const std::string& executableDir, const char* devDir, bool developerBuild,
                                 const std::function<bool(const std::string&)>& fileExists) {
    const std::string beside = executableDir + "/" + kCoreLibraryName;
    if (!developerBuild || devDir == nullptr || *devDir == '\0') return {beside, "opened beside the program: " + beside};
    const std::string dir(devDir);
    // A relative folder would depend on the current directory, and CoreBinding::open accepts only
    // absolute paths.
    if (dir.front() != '/')
        return {beside, "opened beside the program: " + beside + " (" + kCoreDirVariable + "=" + dir +
                            " ignored: not an absolute folder)"};
    const std::string dev = dir + "/" + kCoreLibraryName;
    if (fileExists(dev)) return {dev, "opened from the development folder: " + dev};
    return {beside, "opened beside the program: " + beside + " (not in the development folder: " + dev + ")"};
}

// ---------------------------------------------------------------------------------------------
// Binding

namespace {

// entry() indexes this list with the Entry enumerators, so the two must keep the same order.
constexpr const char* kEntryNames[] = {"kv_content_hash", "kv_args_new",   "kv_args_grow",
                                       "kv_args_free",    "kv_set_post",   "kv_message_free",
                                       "kv_call_async",   "kv_call_sync",  "kv_reply_free",
                                       "kv_browser_set_host"};

std::string stack_text() {
    void* frames[32];
    int n = ::backtrace(frames, 32);
    char** names = ::backtrace_symbols(frames, n);
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += " | ";
        out += names ? names[i] : "?";
    }
    std::free(names);
    return out;
}

int32_t checked_capacity(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("core client: arguments exceed 2 GiB");
    return static_cast<int32_t>(n);
}

}  // namespace

std::shared_ptr<CoreBinding> CoreBinding::open(const CoreLocation& where) {
    if (where.path.empty() || where.path.front() != '/')
        throw std::invalid_argument("core client: the core must be opened by absolute path, not \"" + where.path + "\"");
    ::dlerror();
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call, and RTLD_LOCAL
    // keeps the core's symbols out of the lookup of libraries loaded later.
    void* handle = ::dlopen(where.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = ::dlerror();
        throw std::runtime_error(text ? text : ("cannot open " + where.path));
    }
    auto b = std::shared_ptr<CoreBinding>(new CoreBinding());
    b->handle_ = handle;
    b->debug_ = where.debug;
    return b;
}

void* CoreBinding::entry(Entry e) const {
    // An entry is looked up on first use. Two threads may both miss the cache, but dlsym gives
    // them the same address, so the second store changes nothing.
    void* found = entries_[e].load(std::memory_order_acquire);
    if (found) return found;
    ::dlerror();
    found = ::dlsym(handle_, kEntryNames[e]);
    if (!found) {
        const char* text = ::dlerror();
        throw std::invalid_argument(std::string(text ? text : "missing entry") + " (" + kEntryNames[e] + ")\n" +
                                    "The core library was not loaded correctly.\n" + debug_ + "\n" + stack_text());
    }
    entries_[e].store(found, std::memory_order_release);
    return found;
}

int32_t CoreBinding::content_hash() const { return get<decltype(&kv_content_hash)>(kHash)(); }
uint8_t* CoreBinding::args_new(int32_t capacity) const { return get<decltype(&kv_args_new)>(kArgsNew)(capacity); }
uint8_t* CoreBinding::args_grow(uint8_t* args, int32_t capacity, int32_t newCapacity) const {
    return get<decltype(&kv_args_grow)>(kArgsGrow)(args, capacity, newCapacity);
}
void CoreBinding::args_free(uint8_t* args, int32_t capacity) const {
    get<decltype(&kv_args_free)>(kArgsFree)(args, capacity);
}
void CoreBinding::set_post(kv_post_fn post) const { get<decltype(&kv_set_post)>(kSetPost)(post); }
void CoreBinding::message_free(uint8_t* message, int32_t length) const noexcept {
    try {
        get<decltype(&kv_message_free)>(kMessageFree)(message, length);
    } catch (const std::exception& e) {
        qCCritical(kvCoreClient) << e.what();
    }
}
// The casts lose nothing for a buffer grown through allocator(), which limits capacities to
// INT32_MAX. From this call on the block is the core's; it is not released here.
void CoreBinding::call_async(int32_t function, int64_t port, api::WireBuffer args) const {
    get<decltype(&kv_call_async)>(kCallAsync)(function, port, args.data, static_cast<int32_t>(args.capacity),
                                              static_cast<int32_t>(args.size));
}
kv_reply CoreBinding::call_sync(int32_t function, api::WireBuffer args) const {
    return get<decltype(&kv_call_sync)>(kCallSync)(function, args.data, static_cast<int32_t>(args.capacity),
                                                   static_cast<int32_t>(args.size));
}
void CoreBinding::reply_free(uint8_t* data, int32_t length) const noexcept {
    try {
        get<decltype(&kv_reply_free)>(kReplyFree)(data, length);
    } catch (const std::exception& e) {
        qCCritical(kvCoreClient) << e.what();
    }
}

void CoreBinding::browser_set_host(const kv_browser_host* host) const {
    get<decltype(&kv_browser_set_host)>(kBrowserSetHost)(host);
}

api::WireAllocator CoreBinding::allocator() const noexcept {
    api::WireAllocator a;
    // A plain pointer, not a share of ownership: the binding must outlive the buffers made with
    // this allocator.
    a.context = const_cast<CoreBinding*>(this);
    // With no old block this is a first allocation. checked_capacity runs before the core is
    // called, and a null block becomes bad_alloc, so a writer does not receive null.
    a.grow = [](void* ctx, uint8_t* old, std::size_t oldCapacity, std::size_t, std::size_t capacity) -> uint8_t* {
        auto* b = static_cast<CoreBinding*>(ctx);
        uint8_t* block = old ? b->args_grow(old, checked_capacity(oldCapacity), checked_capacity(capacity))
                             : b->args_new(checked_capacity(capacity));
        if (!block) throw std::bad_alloc();
        return block;
    };
    // Only a Writer abandoned before dispatch (an encoding error) gives its block back.
    a.release = [](void* ctx, uint8_t* block, std::size_t capacity) {
        static_cast<CoreBinding*>(ctx)->args_free(block, static_cast<int32_t>(capacity));
    };
    return a;
}

// ---------------------------------------------------------------------------------------------
// Ports

namespace detail {
namespace {

// Holds its own reference to the binding, so the message can be given back to the core even if its
// port closes while it is queued.
struct Posted {
    int64_t port;
    uint8_t* data;
    int32_t length;
    std::shared_ptr<CoreBinding> binding;
};

struct PortEntry {
    std::shared_ptr<CoreBinding> binding;
    std::shared_ptr<PortReceiver> receiver;
    bool oneShot;
};

// QEvent::User is 1000 and 0x4b56 is 19286, so the type is 20286, inside Qt's range for custom
// events, which ends at 65535.
constexpr QEvent::Type kDrainEvent = QEvent::Type(QEvent::User + 0x4b56);

class PortTable;

// Lives on the UI thread; each wake-up drains everything queued so far, in posting order.
class Dispatcher final : public QObject {
public:
    // The application object is the parent, so it deletes the dispatcher, and the destructor then
    // closes the table to further posts.
    explicit Dispatcher(PortTable& table) : QObject(QCoreApplication::instance()), table_(table) {}
    ~Dispatcher() override;
    bool event(QEvent* e) override;

private:
    PortTable& table_;
};

class PortTable {
public:
    // Port numbers are not reused, so a late message for a closed port cannot reach a newer
    // receiver.
    int64_t open(std::shared_ptr<CoreBinding> binding, std::shared_ptr<PortReceiver> receiver, bool oneShot) {
        std::lock_guard lock(mutex_);
        const int64_t port = next_++;
        ports_.emplace(port, PortEntry{std::move(binding), std::move(receiver), oneShot});
        return port;
    }

    void close(int64_t port) noexcept {
        std::lock_guard lock(mutex_);
        ports_.erase(port);
    }

    void start() {
        std::lock_guard lock(mutex_);
        // A second call does nothing, and neither does a call after shutdown: the table cannot be
        // reopened.
        if (dispatcher_ || stopped_) return;
        if (!QCoreApplication::instance())
            throw StateError("core client: a QCoreApplication must exist before the core is loaded");
        dispatcher_ = new Dispatcher(*this);
    }

    // May be called from any thread. True means that the table has taken the message and will free
    // it; on false it still belongs to the caller.
    bool post(int64_t port, uint8_t* message, int32_t length) noexcept {
        std::lock_guard lock(mutex_);
        if (stopped_ || !dispatcher_) return false;
        auto it = ports_.find(port);
        if (it == ports_.end()) return false;
        try {
            queue_.push_back(Posted{port, message, length, it->second.binding});
        } catch (...) {
            return false;
        }
        // Only the step from empty to one message posts an event. Three messages posted before the
        // drain cause one event and one batch of three; a message posted during delivery finds the
        // queue empty again and posts the next event. The lock is still held, so shutdown cannot
        // clear dispatcher_ in between.
        if (queue_.size() == 1) QCoreApplication::postEvent(dispatcher_, new QEvent(kDrainEvent));
        return true;
    }

    void drain() noexcept {
        std::deque<Posted> batch;
        {
            std::lock_guard lock(mutex_);
            // Taking the whole queue lets delivery run without the lock; a receiver that opens or
            // closes a port would otherwise deadlock on this non-recursive mutex.
            batch.swap(queue_);
        }
        for (Posted& m : batch) {
            std::shared_ptr<PortReceiver> receiver;
            {
                std::lock_guard lock(mutex_);
                auto it = ports_.find(m.port);
                if (it != ports_.end()) {
                    receiver = it->second.receiver;
                    if (it->second.oneShot) ports_.erase(it);
                }
            }
            // The local shared_ptr keeps the receiver alive even if its port is closed during
            // delivery. The data is freed right after deliver returns, so a receiver must copy
            // what it keeps.
            if (receiver) receiver->deliver(m.data, m.length > 0 ? static_cast<std::size_t>(m.length) : 0);
            m.binding->message_free(m.data, m.length);
        }
    }

    void shutdown() noexcept {
        std::deque<Posted> dropped;
        {
            std::lock_guard lock(mutex_);
            // Set for good. dispatcher_ is only forgotten, not deleted, because this also runs
            // from its destructor and the application owns it.
            stopped_ = true;
            dispatcher_ = nullptr;
            dropped.swap(queue_);
            ports_.clear();
        }
        for (Posted& m : dropped) m.binding->message_free(m.data, m.length);
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return ports_.size();
    }

    std::size_t oneShotCount() {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(ports_.begin(), ports_.end(), [](const auto& p) { return p.second.oneShot; }));
    }

private:
    std::mutex mutex_;
    std::unordered_map<int64_t, PortEntry> ports_;
    std::deque<Posted> queue_;
    Dispatcher* dispatcher_ = nullptr;
    int64_t next_ = 1;
    bool stopped_ = false;
};

Dispatcher::~Dispatcher() { table_.shutdown(); }

bool Dispatcher::event(QEvent* e) {
    if (e->type() != kDrainEvent) return QObject::event(e);
    table_.drain();
    return true;
}

// Never destroyed: core threads may post until the process ends.
PortTable& table() {
    static PortTable* t = new PortTable();
    return *t;
}

}  // namespace

int64_t open_port(const std::shared_ptr<CoreBinding>& binding, std::shared_ptr<PortReceiver> receiver,
                  bool oneShot) {
    return table().open(binding, std::move(receiver), oneShot);
}
void close_port(int64_t port) noexcept { table().close(port); }
void start_ports() { table().start(); }
void shutdown_ports() noexcept { table().shutdown(); }
bool post_message(int64_t port, uint8_t* message, int32_t length) noexcept {
    return table().post(port, message, length);
}
std::size_t open_port_count() noexcept { return table().size(); }
std::size_t pending_reply_count() noexcept { return table().oneShotCount(); }

QCoro::Task<std::vector<api::HistoryInfo>> Operation<api::fn::getHistory>::operator()() const {
    // Callers do not see the fixed arguments in these operators, such as 200 here; changing one
    // changes each call made through that operator.
    return impl->call_async<api::fn::getHistory>(uint32_t{200});
}
QCoro::Task<api::SearchResults> Operation<api::fn::librarySearch>::operator()(const std::string& dbPath,
                                                                              const std::string& query) const {
    return impl->call_async<api::fn::librarySearch>(dbPath, query, uint32_t{200});
}
QCoro::Task<api::LibrarySummary> Operation<api::fn::librarySummary>::operator()(const std::string& dbPath) const {
    return impl->call_async<api::fn::librarySummary>(dbPath, uint32_t{0});
}
std::vector<api::BrowserVisit> Operation<api::fn::browserHistory>::operator()(const std::string& query) const {
    return impl->call_sync<api::fn::browserHistory>(query, uint32_t{500});
}
QCoro::Task<void> Operation<api::fn::updatesStart>::operator()(const std::string& localDir,
                                                               const std::string& dbPath) const {
    return impl->call_async<api::fn::updatesStart>(std::string(kAppVersion), localDir, dbPath);
}

}  // namespace detail

void CorvaLibApiImpl::register_stream(std::string name, Registration send) {
    auto ack = std::make_shared<detail::ReplyReceiver<api::Unit, true>>();
    if (!send(ack)) return;
    // The readiness at sending time goes along, so the watcher can tell whether the core became
    // ready while the reply was under way. If send returns false there is no reply to watch.
    watch_registration(registrations_, std::move(name), std::move(send), std::move(ack), registrations_->readiness);
}

// Parameters are taken by value because the coroutine can outlive its caller's frame. The weak_ptr
// lets the client be destroyed while a reply is outstanding; after the await, lock() then yields
// null and the coroutine ends.
QCoro::Task<void> CorvaLibApiImpl::watch_registration(std::weak_ptr<Registrations> registrations, std::string name,
                                                      Registration send, Ack ack, uint64_t sentAt) {
    // Not awaited by anyone: the Task detaches.
    try {
        co_await detail::await_reply(std::move(ack));
        co_return;
    } catch (const CoreError& e) {
        qCInfo(kvCoreClient).noquote() << "stream" << name.c_str() << "refused for now:" << e.message().c_str();
    } catch (const std::exception& e) {
        qCWarning(kvCoreClient) << "stream registration" << name.c_str() << "failed:" << e.what();
        co_return;
    }
    auto r = registrations.lock();
    if (!r) co_return;
    // Equal counts mean that core_ready has not run since the sending, so the registration waits
    // for it. If it was sent at 0 and core_ready raised the count to 1 before the refusal came, it
    // missed that round and is sent again at once; a second refusal at 1 then parks it.
    if (r->readiness == sentAt) {
        r->parked.emplace_back(std::move(name), std::move(send));
        co_return;
    }
    try {
        r->owner->register_stream(std::move(name), std::move(send));
    } catch (const std::exception& e) {
        qCWarning(kvCoreClient) << "stream registration not sent again:" << e.what();
    }
}

void CorvaLibApiImpl::core_ready() {
    // Raised before sending again, so the new registrations carry the new count and another
    // refusal parks them until the next round.
    ++registrations_->readiness;
    // The list is taken out first, so that a registration parked again goes into the member, not
    // into the list being walked.
    auto parked = std::exchange(registrations_->parked, {});
    for (auto& [name, send] : parked) {
        try {
            register_stream(std::move(name), std::move(send));
        } catch (const std::exception& e) {
            qCWarning(kvCoreClient) << "stream registration not sent again:" << e.what();
        }
    }
}

QCoro::Task<void> CorvaLibApiImpl::when_started(std::weak_ptr<Registrations> registrations, QCoro::Task<void> started) {
    co_await std::move(started);
    if (auto r = registrations.lock()) r->owner->core_ready();
}

// ---------------------------------------------------------------------------------------------
// Entry

CorvaLib& CorvaLib::instance() {
    static CorvaLib* lib = new CorvaLib();  // lives as long as the loaded core
    return *lib;
}

CorvaLibApiImpl& CorvaLib::api() const {
    // init() sets api_ before it awaits initApp, so the API can be reached while the start is
    // still going on.
    if (!api_)
        throw StateError("core client: the bridge has not been initialised; await CorvaLib::init() first");
    return *api_;
}

void CorvaLib::setBrowserHost(const kv_browser_host* host) const {
    if (!binding_)
        throw StateError("core client: the bridge has not been initialised; await CorvaLib::init() first");
    binding_->browser_set_host(host);
}

namespace {

#ifdef KV_DEVELOPER_BUILD
constexpr bool kDeveloperBuild = true;
#else
constexpr bool kDeveloperBuild = false;
#endif

// Where the core library of the program in folder `dir` is.
CoreLocation core_beside(const std::string& dir) {
    return locate_core_library(dir, std::getenv(kCoreDirVariable), kDeveloperBuild, [](const std::string& p) {
        std::error_code e;
        return std::filesystem::exists(p, e);
    });
}

// The load that preload() started; joined by the first init() or by the preload object.
std::mutex preload_lock;
std::thread preload_thread;

void join_preload() {
    std::thread loader;
    {
        const std::lock_guard<std::mutex> lock(preload_lock);
        // Moved out under the lock and joined outside it, so the lock is not held during a slow
        // load; a second caller gets an empty thread and returns. The join is required: destroying
        // a joinable std::thread ends the process.
        loader = std::move(preload_thread);
    }
    if (loader.joinable()) loader.join();
}

}  // namespace

CorvaLib::Preload::~Preload() { join_preload(); }

CorvaLib::Preload CorvaLib::preload() {
    std::error_code error;
    // The path comes from the kernel's link because applicationDirPath needs a QCoreApplication,
    // which may not exist yet. On failure nothing is preloaded and init() loads the library
    // itself.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) return {};
    const CoreLocation where = core_beside(program.parent_path().string());
    const std::lock_guard<std::mutex> lock(preload_lock);
    if (preload_thread.joinable()) return {};
    // The handle is never closed: CoreBinding::open finds the library loaded and shares it. A
    // load that fails leaves nothing behind, and init() meets the same failure itself.
    preload_thread = std::thread([path = where.path] { ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); });
    return {};
}

QCoro::Task<void> CorvaLib::init() {
    // Without a QCoreApplication the folder is empty and fails the test below. This overload is a
    // plain function, not a coroutine, so its StateError is thrown by the call itself, not by
    // awaiting the result.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!dir.startsWith('/'))
        throw StateError("core client: the program's folder is unknown; create the QCoreApplication first");
    return init(core_beside(dir.toStdString()));
}

QCoro::Task<void> CorvaLib::init(CoreLocation where) {
    // api_ is set near the end, so an init() that failed earlier may be tried again; one whose
    // initApp failed may not.
    if (api_) throw StateError("core client: the bridge must not be initialised twice");
    join_preload();
    std::shared_ptr<CoreBinding> binding = CoreBinding::open(where);
    // Compared before any call with arguments: after a mismatch the two sides could encode them
    // differently.
    const int32_t hash = binding->content_hash();
    if (hash != api::kContentHash)
        throw StateError("core client: content hash mismatch: expected " + std::to_string(api::kContentHash) +
                         ", the core has " + std::to_string(hash) +
                         "; the UI and the core were built from different API definitions and must both be rebuilt");
    // The ports must be started before the core gets post_message, because post() refuses messages
    // without a dispatcher; set_post in turn comes before initApp, so that the core has a way to
    // answer.
    detail::start_ports();
    auto client = std::make_unique<CorvaLibApiImpl>(binding);
    binding->set_post(&detail::post_message);
    binding_ = std::move(binding);
    api_ = std::move(client);
    co_await api_->initApp();
}

}  // namespace kestova::ui
