// The UI's state container: providers and notifiers created lazily by one container.
//
// A provider is a small, copyable description of one piece of state: how to build it and what it
// depends on. The container creates the state the first time someone reads or watches it, keeps it,
// rebuilds it when it is invalidated or when something it watched changed, and disposes it when it
// is no longer needed (family members and other auto-disposed providers only). Kinds:
//
//   Provider<T>          a plain value (services, constants, derived values): T build(Ref)
//   FutureProvider<T>    a query: QCoro::Task<T> build(Ref); its value is AsyncValue<T> (loading,
//                        value, error); while it reloads the previous value or error is kept
//   NotifierProvider<N>  a controller N (derived from Notifier<S>) that owns a state S; its value is
//                        the state, container.notifier(p) gives the controller
//   StreamProvider<T>    live data: Stream<T> build(Ref); its value is AsyncValue<T> of the latest
//                        item; every item after the build reaches the watchers, in order (items
//                        already queued when the build starts listening fold into its first value)
//   Family<Arg, P>       providers of kind P keyed by an argument: family(arg) is the provider of that
//                        argument; members are disposed when nobody watches them unless the family
//                        (or the member, through Ref::keepAlive) keeps them alive
//
// Providers are usually defined once as `inline const` objects beside the code that owns them. Two
// copies of a provider are the same provider; a family member is identified by the family and the
// argument's key (state_key below).
//
// Reading: container.read(p) gives the current value (building it if needed). container.watch(p, f)
// also calls f(value) after every change until the returned Subscription is dropped. Inside a
// build, ref.watch(p) makes the current provider depend on p: when p changes, the current provider
// is rebuilt (its onDispose callbacks run first). container.invalidate(p) throws the state away:
// a watched provider rebuilds at once and tells its watchers, an unwatched one on its next read.
// A provider that took p through ref.watchSource(p) passes the invalidation on: p is invalidated
// first (so a derived copy of a kept provider re-reads it), then the provider itself.
//
// Lifetime: ordinary providers live as long as the container. Auto-disposed ones (family members
// by default, or any provider with .autoDispose()) are disposed on the next turn of the event loop
// after the last watcher and dependent has gone, unless a keep-alive link is open. A value returned
// by read() of a provider that nobody watches therefore stays valid only until the loop turns.
// References returned by read()/watch() are valid until the provider next changes; copy to keep.
//
// Overrides: the container is created with a list of overrides that replace providers' builds
// (start-up's launched-with-media flag, tests' fakes). Overrides apply from the first read.
//
// Threads: the container and everything it creates live on the thread that created it (the UI
// thread); a future's continuation and a stream's items arrive on that thread's event loop.
//
// Failures: a build that throws stores the exception; read() and watch() rethrow it (for futures and
// streams it becomes the AsyncValue's error instead) until the provider is invalidated or rebuilt.
// A provider that watches itself, directly or through others, fails with StateError naming the
// cycle. Using a Ref after its provider was rebuilt or disposed throws StateError (check mounted()).
// No exception escapes into the event loop: a failing watcher callback or onDispose callback is
// logged and the others still run.
//
// QML: exposeToQml("name", provider) publishes a provider under a name; the QML type ProviderWatch
// (module Kestova.State) watches it: `ProviderWatch { provider: "name"; argument: ... }` with the
// properties value, loading, hasValue, hasError, error and notifier. Container::attach(engine) makes
// a container the one that ProviderWatch objects of that engine use. The QML module is a static
// plugin: link kv_stateplugin and write Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin) once in the program.
//
// Coroutines: a future's build function (with its captures) is kept alive until its task ends, so a
// coroutine lambda may use its captures across suspensions. Take Ref by value (it is a handle), and
// keep braced temporaries out of co_await expressions (g++ 12 destroys them twice): name them first.
// Inside a QCoro task g++ 12 also copies an awaiter that is awaited as an lvalue: an awaiter must
// keep its state behind a pointer, not in itself.
#pragma once

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QQmlEngine;

Q_DECLARE_LOGGING_CATEGORY(kvState)

namespace kestova::state {

class Container;
class Ref;

// A container used in a way that cannot work: a dependency cycle, a stale Ref, a notifier asked of
// a provider that has none.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The text of an error: what() of a std::exception, else "unknown error".
QString error_text(const std::exception_ptr& error);

// ---------------------------------------------------------------------------------------------
// Values of futures and streams

template <class T>
class AsyncValue {
public:
    AsyncValue() = default;  // loading, nothing before
    static AsyncValue data(T value) {
        AsyncValue a;
        a.value_ = std::move(value);
        a.loading_ = false;
        return a;
    }
    static AsyncValue failure(std::exception_ptr error) {
        AsyncValue a;
        a.error_ = std::move(error);
        a.loading_ = false;
        return a;
    }

    // Loading again with what this one held (the previous value or error stays readable).
    AsyncValue reloading() const {
        AsyncValue a = *this;
        a.loading_ = true;
        return a;
    }
    // A failure that keeps the previous value readable.
    AsyncValue failed(std::exception_ptr error) const {
        AsyncValue a = *this;
        a.error_ = std::move(error);
        a.loading_ = false;
        return a;
    }

    bool isLoading() const noexcept { return loading_; }
    bool isReloading() const noexcept { return loading_ && (value_.has_value() || error_ != nullptr); }
    bool hasValue() const noexcept { return value_.has_value(); }
    bool hasError() const noexcept { return error_ != nullptr; }
    // The latest value (also while reloading or after a later error); nullptr when there was none.
    const T* value() const noexcept { return value_ ? &*value_ : nullptr; }
    const std::exception_ptr& error() const noexcept { return error_; }
    QString errorText() const { return error_ ? error_text(error_) : QString(); }
    // The value, or rethrows the error, or throws StateError while loading without a value.
    const T& requireValue() const {
        if (error_ && !loading_) std::rethrow_exception(error_);
        if (!value_) throw StateError("state: no value yet");
        return *value_;
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
    bool loading_ = true;
};

// ---------------------------------------------------------------------------------------------
// Streams

// One listener at a time; items that arrive before listen() are kept and handed over in order.
template <class T>
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual void listen(std::function<void(const T&)> onItem, std::function<void(std::exception_ptr)> onError,
                        std::function<void()> onDone) = 0;
    virtual void cancel() noexcept = 0;
};

template <class T>
class Pipe;

// A stream of items. Made from any source with the core client's stream shape
// (listen(onItem, onError, onDone) and cancel(): CoreStream<T>), or from a Pipe for streams of the
// UI's own making. Copies share the same stream.
template <class T>
class Stream {
public:
    Stream() = default;
    explicit Stream(std::shared_ptr<StreamSource<T>> source) : source_(std::move(source)) {}

    template <class S>
        requires(!std::is_same_v<std::decay_t<S>, Stream> &&
                 requires(S s) {
                     s.listen(std::function<void(const T&)>{}, std::function<void(std::exception_ptr)>{},
                              std::function<void()>{});
                     s.cancel();
                 })
    Stream(S source) : source_(std::make_shared<Adopted<S>>(std::move(source))) {}  // NOLINT: implicit

    // A stream and the pipe that feeds it.
    static std::pair<Stream, std::shared_ptr<Pipe<T>>> pipe() {
        auto p = std::make_shared<Pipe<T>>();
        return {Stream(p), p};
    }

    void listen(std::function<void(const T&)> onItem, std::function<void(std::exception_ptr)> onError = {},
                std::function<void()> onDone = {}) {
        if (source_) source_->listen(std::move(onItem), std::move(onError), std::move(onDone));
    }
    void cancel() noexcept {
        if (source_) source_->cancel();
    }

private:
    template <class S>
    struct Adopted final : StreamSource<T> {
        explicit Adopted(S s) : source(std::move(s)) {}
        void listen(std::function<void(const T&)> a, std::function<void(std::exception_ptr)> b,
                    std::function<void()> c) override {
            source.listen(std::move(a), std::move(b), std::move(c));
        }
        void cancel() noexcept override { source.cancel(); }
        S source;
    };
    std::shared_ptr<StreamSource<T>> source_;
};

// The feeding end of a stream made here. push/fail/close after cancel() or close() are ignored.
template <class T>
class Pipe final : public StreamSource<T> {
public:
    void push(T item) {
        if (ended_) return;
        if (onItem_) {
            onItem_(item);
        } else {
            buffered_.push_back(std::move(item));
        }
    }
    void fail(std::exception_ptr error) { end(std::move(error)); }
    void close() { end(nullptr); }
    bool cancelled() const noexcept { return cancelled_; }

    void listen(std::function<void(const T&)> onItem, std::function<void(std::exception_ptr)> onError,
                std::function<void()> onDone) override {
        onItem_ = std::move(onItem);
        onError_ = std::move(onError);
        onDone_ = std::move(onDone);
        while (!buffered_.empty() && onItem_) {
            T item = std::move(buffered_.front());
            buffered_.pop_front();
            onItem_(item);
        }
        if (ended_ && !reported_) report();
    }
    void cancel() noexcept override {
        ended_ = reported_ = cancelled_ = true;
        buffered_.clear();
        onItem_ = nullptr;
    }

private:
    void end(std::exception_ptr error) {
        if (ended_) return;
        ended_ = true;
        error_ = std::move(error);
        if (onItem_) report();
    }
    void report() {
        reported_ = true;
        if (error_) {
            if (onError_) onError_(error_);
        } else if (onDone_) {
            onDone_();
        }
    }
    std::deque<T> buffered_;
    std::function<void(const T&)> onItem_;
    std::function<void(std::exception_ptr)> onError_;
    std::function<void()> onDone_;
    std::exception_ptr error_;
    bool ended_ = false, reported_ = false, cancelled_ = false;
};

// ---------------------------------------------------------------------------------------------
// Argument keys of families: one text per distinct argument. Give your own types an overload of
// state_key in their namespace (found by argument-dependent lookup).

inline std::string state_key(const std::string& s) { return s; }
inline std::string state_key(const QString& s) { return s.toStdString(); }
inline std::string state_key(const char* s) { return s; }
inline std::string state_key(bool b) { return b ? "true" : "false"; }
template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
std::string state_key(N n) {
    return std::to_string(n);
}
template <class E>
    requires std::is_enum_v<E>
std::string state_key(E e) {
    return std::to_string(static_cast<std::underlying_type_t<E>>(e));
}

// ---------------------------------------------------------------------------------------------
// Internals shared by the provider kinds

namespace detail {

struct Key {
    const void* id = nullptr;  // the provider's (or family's) identity
    std::string arg;           // the family argument's key; empty for plain providers
    bool operator<(const Key& o) const { return id != o.id ? std::less<const void*>()(id, o.id) : arg < o.arg; }
    bool operator==(const Key& o) const { return id == o.id && arg == o.arg; }
};

// Identity shared by the copies of one provider definition.
struct Identity {
    Identity() : token(std::make_shared<const char>('\0')) {}
    std::shared_ptr<const char> token;
    std::string arg;
    bool hasArg = false;
    Key key() const { return Key{token.get(), arg}; }
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(Container& container, Key key, std::string name, bool autoDispose)
        : container_(container), key_(std::move(key)), name_(std::move(name)), autoDispose_(autoDispose) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    Container& container() const noexcept { return container_; }
    const Key& key() const noexcept { return key_; }
    const std::string& name() const noexcept { return name_; }
    uint64_t generation() const noexcept { return generation_; }
    bool disposed() const noexcept { return disposed_; }

    // Builds when there is no current build. Throws StateError on a cycle.
    void ensureBuilt();
    // Drops the current build (onDispose callbacks, dependencies); rebuilds at once when watched.
    void invalidate();
    // The value changed: watchers hear it, dependents rebuild. Ignored while this one builds.
    void changed();

    uint64_t addListener(std::function<void()> f);
    void removeListener(uint64_t id);
    void addDependent(ElementBase* e) { dependents_.insert(e); }
    void addDependency(const std::shared_ptr<ElementBase>& e) { dependencies_[e.get()] = e; }
    // e is this build's source (Ref::watchSource): invalidating this one re-reads e first.
    void addSource(const std::shared_ptr<ElementBase>& e) { sources_.push_back(e); }
    const std::vector<std::weak_ptr<ElementBase>>& sources() const noexcept { return sources_; }
    void addDisposer(std::function<void()> f) { disposers_.push_back(std::move(f)); }
    void addKeepAlive() { ++keepAlive_; }
    void dropKeepAlive();

    bool watched() const noexcept { return !listeners_.empty() || !dependents_.empty(); }
    bool collectable() const noexcept { return autoDispose_ && keepAlive_ == 0 && !watched(); }
    // Ends this element for good (container disposal or its own).
    void dispose();

protected:
    virtual void runBuild(Ref ref) = 0;
    // Forgets the built value before a rebuild; futures and streams keep theirs as "previous".
    virtual void resetValue() = 0;
    // The element is gone for good: drop what the value owns (a notifier's controller).
    virtual void released() noexcept {}

private:
    void teardown();  // disposers and dependency links of the current build

    Container& container_;
    Key key_;
    std::string name_;
    bool autoDispose_;
    int keepAlive_ = 0;
    uint64_t generation_ = 0;
    bool built_ = false;
    bool building_ = false;
    bool disposed_ = false;
    uint64_t nextListener_ = 1;
    std::map<uint64_t, std::function<void()>> listeners_;
    std::set<ElementBase*> dependents_;
    std::map<ElementBase*, std::shared_ptr<ElementBase>> dependencies_;
    std::vector<std::weak_ptr<ElementBase>> sources_;
    std::vector<std::function<void()>> disposers_;

    friend class kestova::state::Container;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Ref: what a build gets. A handle to the provider being built; valid for that build only.

// Keeps an auto-disposed provider alive while held (or until close()).
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    explicit KeepAliveLink(std::weak_ptr<detail::ElementBase> e) : element_(std::move(e)) {}
    KeepAliveLink(KeepAliveLink&& o) noexcept : element_(std::exchange(o.element_, {})) {}
    KeepAliveLink& operator=(KeepAliveLink&& o) noexcept {
        if (this != &o) {
            close();
            element_ = std::exchange(o.element_, {});
        }
        return *this;
    }
    ~KeepAliveLink() { close(); }
    void close() noexcept;

private:
    std::weak_ptr<detail::ElementBase> element_;
};

template <class N>
class NotifierProvider;

class Ref {
public:
    Ref(std::weak_ptr<detail::ElementBase> element, uint64_t generation)
        : element_(std::move(element)), generation_(generation) {}

    // Whether this build is still the provider's current one.
    bool mounted() const noexcept;

    // The value of p; this provider rebuilds when p changes.
    template <class P>
    const typename P::Value& watch(const P& p) const;
    // The value of p as this provider's source: watched as above, and an invalidation of this
    // provider (container.invalidate, a family's or a QML one) invalidates p first, so that a
    // provider that passes on or reshapes a kept one's value re-reads it instead of handing back
    // the old value. A change of p alone rebuilds only this one, as with watch.
    template <class P>
    const typename P::Value& watchSource(const P& p) const;
    // The value of p without depending on it.
    template <class P>
    const typename P::Value& read(const P& p) const;
    // The controller of a notifier provider, without depending on it.
    template <class N>
    N& notifier(const NotifierProvider<N>& p) const;

    // Runs when this build is thrown away (rebuild or disposal), in reverse order of registration.
    void onDispose(std::function<void()> f) const;
    // Keeps this provider alive while the link is held, even when nobody watches it.
    KeepAliveLink keepAlive() const;
    // Rebuilds this provider on the next turn of the event loop (as container.invalidate would).
    void invalidateSelf() const;
    Container& container() const;

private:
    std::shared_ptr<detail::ElementBase> live() const;  // throws StateError when not mounted
    std::weak_ptr<detail::ElementBase> element_;
    uint64_t generation_;
};

// ---------------------------------------------------------------------------------------------
// Provider kinds

namespace detail {
template <class Self>
class ProviderCommon {
public:
    // A debug name, used in error texts and logs.
    Self named(std::string name) const {
        Self s = static_cast<const Self&>(*this);
        s.name_ = std::move(name);
        return s;
    }
    // Disposed when nobody watches it (the default for family members).
    Self autoDispose(bool on = true) const {
        Self s = static_cast<const Self&>(*this);
        s.autoDispose_ = on;
        return s;
    }
    Key key() const { return identity_.key(); }
    // `other`'s build under this provider's identity, name and disposal rule (overrides).
    Self withBuildOf(const Self& other) const {
        Self s = other;
        s.identity_ = identity_;
        s.name_ = name_;
        s.autoDispose_ = autoDispose_;
        return s;
    }
    const std::string& name() const noexcept { return name_; }
    bool isAutoDispose() const noexcept { return autoDispose_; }

    // For families: this definition as the member of `arg` in the family `family`.
    Self memberOf(const Identity& family, std::string arg, bool autoDispose, const std::string& familyName) const {
        Self s = static_cast<const Self&>(*this);
        s.identity_ = family;
        s.identity_.arg = std::move(arg);
        s.identity_.hasArg = true;
        s.autoDispose_ = autoDispose;
        s.name_ = (familyName.empty() ? std::string("family") : familyName) + "(" + s.identity_.arg + ")";
        return s;
    }

protected:
    Identity identity_;
    std::string name_;
    bool autoDispose_ = false;
};
}  // namespace detail

template <class T>
class Provider : public detail::ProviderCommon<Provider<T>> {
public:
    using Value = T;
    using QmlValue = T;
    using Build = std::function<T(Ref)>;
    explicit Provider(Build build) : build_(std::move(build)) {}
    std::shared_ptr<detail::ElementBase> createElement(Container& c) const;
    const Build& build() const { return build_; }

private:
    Build build_;
};

template <class T>
class FutureProvider : public detail::ProviderCommon<FutureProvider<T>> {
public:
    using Value = AsyncValue<T>;
    using QmlValue = T;
    using Build = std::function<QCoro::Task<T>(Ref)>;
    explicit FutureProvider(Build build) : build_(std::move(build)) {}
    std::shared_ptr<detail::ElementBase> createElement(Container& c) const;
    const Build& build() const { return build_; }

private:
    Build build_;
};

template <class T>
class StreamProvider : public detail::ProviderCommon<StreamProvider<T>> {
public:
    using Value = AsyncValue<T>;
    using QmlValue = T;
    using Build = std::function<Stream<T>(Ref)>;
    explicit StreamProvider(Build build) : build_(std::move(build)) {}
    std::shared_ptr<detail::ElementBase> createElement(Container& c) const;
    const Build& build() const { return build_; }

private:
    Build build_;
};

namespace detail {
template <class S>
class NotifierSlot {
public:
    virtual ~NotifierSlot() = default;
    virtual void store(S state) = 0;
    virtual const S& current() const = 0;
    virtual Ref currentRef() const = 0;
};
}  // namespace detail

// A controller with state. build() gives the first state (and runs again after an invalidation
// or a change of what it watched, on the same object); setState() replaces the state and tells the
// watchers when it differs (when S has ==; else always). A controller may also derive from QObject
// to offer invokable methods to QML (ProviderWatch.notifier).
template <class S>
class Notifier {
public:
    using StateType = S;
    virtual ~Notifier() = default;
    virtual S build(Ref ref) = 0;

    const S& state() const {
        if (!slot_) throw StateError("state: notifier used before its first build");
        return slot_->current();
    }

protected:
    void setState(S next) {
        if (!slot_) throw StateError("state: notifier used before its first build");
        slot_->store(std::move(next));
    }
    // The Ref of the current build.
    Ref ref() const {
        if (!slot_) throw StateError("state: notifier used before its first build");
        return slot_->currentRef();
    }
    // Expires when the controller is destroyed (with its container, or when disposed). A member
    // coroutine that may outlive the controller (started and dropped) copies it before its first
    // await and checks it after each one before touching a member.
    std::weak_ptr<const void> lifetime() const noexcept { return lifetime_; }

private:
    detail::NotifierSlot<S>* slot_ = nullptr;
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
    template <class N>
    friend class NotifierElement;
};

template <class N>
class NotifierProvider : public detail::ProviderCommon<NotifierProvider<N>> {
public:
    using State = typename N::StateType;
    using Value = State;
    using QmlValue = State;
    using Make = std::function<std::unique_ptr<N>()>;
    NotifierProvider()
        requires std::default_initializable<N>
        : make_([] { return std::make_unique<N>(); }) {}
    explicit NotifierProvider(Make make) : make_(std::move(make)) {}
    std::shared_ptr<detail::ElementBase> createElement(Container& c) const;
    const Make& make() const { return make_; }

private:
    Make make_;
};

// Providers of kind P (Provider, FutureProvider, StreamProvider), one per argument. family(arg) is
// the member provider; members are auto-disposed unless keepAlive() was asked for the family.
template <class Arg, class P>
class Family {
public:
    using Member = P;
    using Build = std::function<std::invoke_result_t<typename P::Build, Ref>(Ref, const Arg&)>;
    explicit Family(Build build) : build_(std::make_shared<Build>(std::move(build))) {}

    P operator()(const Arg& arg) const {
        auto build = build_;
        P member(typename P::Build([build, arg](Ref ref) { return (*build)(std::move(ref), arg); }));
        using kestova::state::state_key;
        return member.memberOf(identity_, state_key(arg), !keepAlive_, name_);
    }
    Family named(std::string name) const {
        Family f = *this;
        f.name_ = std::move(name);
        return f;
    }
    // Members stay until the container goes.
    Family keepAlive() const {
        Family f = *this;
        f.keepAlive_ = true;
        return f;
    }
    const void* id() const noexcept { return identity_.token.get(); }

private:
    std::shared_ptr<Build> build_;
    detail::Identity identity_;
    std::string name_;
    bool keepAlive_ = false;
};

template <class T, class Arg>
using ProviderFamily = Family<Arg, Provider<T>>;
template <class T, class Arg>
using FutureFamily = Family<Arg, FutureProvider<T>>;
template <class T, class Arg>
using StreamFamily = Family<Arg, StreamProvider<T>>;

// ---------------------------------------------------------------------------------------------
// Overrides

class Override {
public:
    detail::Key key;
    std::function<std::shared_ptr<detail::ElementBase>(Container&)> create;
};

// p is built by `replacement` instead (same kind).
template <class P>
Override overrideWith(const P& p, const P& replacement);
// A plain provider answers `value`.
template <class T>
Override overrideWithValue(const Provider<T>& p, T value);

// ---------------------------------------------------------------------------------------------
// Subscriptions

// A watch; dropping it (or cancel()) ends it.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ElementBase> e, uint64_t id) : element_(std::move(e)), id_(id) {}
    Subscription(Subscription&& o) noexcept : element_(std::exchange(o.element_, {})), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            cancel();
            element_ = std::exchange(o.element_, {});
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~Subscription() { cancel(); }
    void cancel() noexcept;
    bool active() const noexcept { return id_ != 0 && !element_.expired(); }

private:
    std::weak_ptr<detail::ElementBase> element_;
    uint64_t id_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The container

class Container : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the container is created by start-up")

public:
    explicit Container(std::vector<Override> overrides = {}, QObject* parent = nullptr);
    ~Container() override;

    // The value of p, built if needed. Rethrows a plain provider's or notifier's build failure.
    template <class P>
    const typename P::Value& read(const P& p) {
        return valueOf<P>(element(p));
    }
    // Calls onChange(value) after every change of p (and once at once when fireImmediately).
    template <class P>
    Subscription watch(const P& p, std::function<void(const typename P::Value&)> onChange, bool fireImmediately = false) {
        auto e = element(p);
        e->ensureBuilt();
        std::weak_ptr<detail::ElementBase> weak = e;
        const uint64_t id = e->addListener([weak, onChange] {
            if (auto live = weak.lock()) onChange(valueOf<P>(live));
        });
        Subscription subscription(weak, id);
        if (fireImmediately) onChange(valueOf<P>(e));  // a throw here also ends the watch
        return subscription;
    }
    // The controller of a notifier provider (built if needed).
    template <class N>
    N& notifier(const NotifierProvider<N>& p);

    // Throws the state of p away (all members for a family). Unknown or not yet built: nothing.
    template <class P>
    void invalidate(const P& p) {
        invalidateKey(p.key());
    }
    template <class Arg, class P>
    void invalidate(const Family<Arg, P>& f) {
        invalidateFamily(f.id());
    }
    // Invalidates and reads again.
    template <class P>
    const typename P::Value& refresh(const P& p) {
        invalidate(p);
        return read(p);
    }
    // Whether p currently has state in this container (tests, diagnostics).
    template <class P>
    bool exists(const P& p) const {
        return elements_.count(p.key()) != 0;
    }

    // ProviderWatch objects created by `engine` use this container.
    void attach(QQmlEngine* engine);
    static Container* attachedTo(QQmlEngine* engine);

    // Internal: the value of an element of p's kind.
    template <class P>
    static const typename P::Value& valueOf(const std::shared_ptr<detail::ElementBase>& e);
    // Internal: the element of p, created when missing (an override's when one is set).
    template <class P>
    std::shared_ptr<detail::ElementBase> element(const P& p);
    void scheduleCollect(detail::ElementBase* e);
    detail::ElementBase* building() const noexcept { return buildStack_.empty() ? nullptr : buildStack_.back(); }
    void pushBuilding(detail::ElementBase* e);
    void popBuilding() noexcept { buildStack_.pop_back(); }

private:
    void invalidateKey(const detail::Key& key);
    void invalidateFamily(const void* id);
    void invalidateElement(const std::shared_ptr<detail::ElementBase>& e);
    void collect();

    std::map<detail::Key, std::shared_ptr<detail::ElementBase>> elements_;
    std::map<detail::Key, Override> overrides_;
    std::vector<detail::ElementBase*> buildStack_;
    std::set<detail::Key> pendingCollect_;
    bool collectScheduled_ = false;
    bool closing_ = false;
    friend class detail::ElementBase;
};

// ---------------------------------------------------------------------------------------------
// QML: named providers

struct QmlSnapshot {
    QVariant value;
    bool loading = false;
    bool hasValue = false;
    QString error;             // empty when none
    QObject* notifier = nullptr;
};

// How ProviderWatch reaches a named provider (or family, by its argument).
struct QmlEntry {
    std::function<Subscription(Container&, const QVariant& arg, std::function<void()> onChange)> watch;
    std::function<QmlSnapshot(Container&, const QVariant& arg)> snapshot;
    std::function<void(Container&, const QVariant& arg)> invalidate;
};
void registerQmlEntry(const QString& name, QmlEntry entry);
const QmlEntry* findQmlEntry(const QString& name);

// Publishes p to QML under `name`. `toQml` converts the value (a future's or stream's value, a
// notifier's state); without it QVariant::fromValue is used, and a type unknown to QMetaType
// throws std::invalid_argument here. A later registration under the same name replaces the earlier.
template <class P>
    requires requires { typename P::QmlValue; }
void exposeToQml(const QString& name, const P& p, std::function<QVariant(const typename P::QmlValue&)> toQml = {});
// Publishes a family; `fromQml` turns ProviderWatch.argument into the family's argument.
template <class Arg, class P, class FromQml>
    requires std::is_invocable_r_v<Arg, FromQml, const QVariant&>
void exposeToQml(const QString& name, const Family<Arg, P>& f, FromQml fromQml,
                 std::function<QVariant(const typename P::QmlValue&)> toQml = {});

}  // namespace kestova::state

#include "kestova/state/detail/container_impl.hpp"
