// Template parts of the state container (included by container.hpp only).
#pragma once

namespace kestova::state {

namespace detail {

void log_failure(const char* what, const std::string& name, const std::exception_ptr& error) noexcept;

// Once runBuild has returned, either value_ or error_ is set and the other is empty. Both are
// empty before the first build and after resetValue.
template <class T>
class ProviderElement final : public ElementBase {
public:
    ProviderElement(Container& c, const Provider<T>& p)
        : ElementBase(c, p.key(), p.name(), p.isAutoDispose()), provider_(p) {}
    // Needs a finished build, which Container::valueOf ensures by calling ensureBuilt first. A
    // failed build throws its stored exception again on every read; the build itself does not run
    // again until the element is invalidated.
    const T& value() const {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

protected:
    // Lets no exception out, so ensureBuilt marks the element as built even when the build failed.
    void runBuild(Ref ref) override {
        try {
            value_.emplace(provider_.build()(std::move(ref)));
            error_ = nullptr;
        } catch (...) {
            value_.reset();
            error_ = std::current_exception();
        }
    }
    // Called by invalidate() after teardown, so an element that is not rebuilt at once gives up
    // its old value early.
    void resetValue() override {
        value_.reset();
        error_ = nullptr;
    }

private:
    Provider<T> provider_;
    std::optional<T> value_;
    std::exception_ptr error_;
};

// The build only starts the task; track() delivers the outcome later, outside the build. The
// generation taken in runBuild decides whether that outcome still counts.
template <class T>
class FutureElement final : public ElementBase {
public:
    FutureElement(Container& c, const FutureProvider<T>& p)
        : ElementBase(c, p.key(), p.name(), p.isAutoDispose()), provider_(p) {}
    const AsyncValue<T>& value() const noexcept { return state_; }

protected:
    void runBuild(Ref ref) override {
        state_ = state_.reloading();
        // teardown() raises the generation, so this number stands for this build alone. If it is 3
        // here and an invalidate makes it 4, track() finds 4 != 3 and drops the result.
        const uint64_t gen = generation();
        // A coroutine build may refer to its closure's captures after its first suspension: the
        // closure stays alive with the task, even when this element goes first.
        auto build = std::make_shared<typename FutureProvider<T>::Build>(provider_.build());
        std::optional<QCoro::Task<T>> task;
        try {
            // The catch sees only what the call itself throws, such as from a plain function that
            // returns a task. An exception inside a coroutine body is kept in the task and comes
            // out at the co_await in track().
            task.emplace((*build)(std::move(ref)));
        } catch (...) {
            state_ = state_.failed(std::current_exception());
            return;
        }
        // Runs on by itself; a result that arrives after a rebuild or disposal is dropped.
        track(std::move(*task), std::move(build), weak_from_this(), gen);
    }
    void resetValue() override {}  // the previous value stays while reloading

private:
    // Static, with everything passed by value into the coroutine frame, because the element may be
    // destroyed while the task is pending. The weak pointer keeps a slow future from holding its
    // element alive.
    static QCoro::Task<void> track(QCoro::Task<T> task, std::shared_ptr<typename FutureProvider<T>::Build> build,
                                   std::weak_ptr<ElementBase> weak, uint64_t gen) {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        build.reset();
        std::shared_ptr<ElementBase> self = weak.lock();
        // A late error is dropped here as well as a late value, before anything is logged.
        if (!self || self->disposed() || self->generation() != gen) co_return;
        auto* me = static_cast<FutureElement*>(self.get());
        if (value) {
            me->state_ = AsyncValue<T>::data(std::move(*value));
        } else {
            log_failure("future failed", me->name(), error);
            me->state_ = me->state_.failed(error);
        }
        // If the task was ready at once, this still runs inside runBuild. changed() then does
        // nothing because building_ is set, and whoever asked for the build reads the final state.
        me->changed();
    }

    FutureProvider<T> provider_;
    AsyncValue<T> state_;
};

// Works like FutureElement, except that one build can deliver many results: each item or error
// replaces state_ and notifies, and neither handler cancels the stream.
template <class T>
class StreamElement final : public ElementBase {
public:
    StreamElement(Container& c, const StreamProvider<T>& p)
        : ElementBase(c, p.key(), p.name(), p.isAutoDispose()), provider_(p) {}
    const AsyncValue<T>& value() const noexcept { return state_; }

protected:
    void runBuild(Ref ref) override {
        state_ = state_.reloading();
        const uint64_t gen = generation();
        std::shared_ptr<Stream<T>> stream;
        try {
            // Owned by the disposer below, and so by the element until teardown. The handlers
            // given to listen() hold the element weakly, so the two do not keep each other alive.
            stream = std::make_shared<Stream<T>>(provider_.build()(std::move(ref)));
        } catch (...) {
            state_ = state_.failed(std::current_exception());
            return;
        }
        // teardown() runs disposers in reverse, so the stream is cancelled before the onDispose
        // callbacks that the build registered before it returned.
        addDisposer([stream] { stream->cancel(); });
        std::weak_ptr<ElementBase> weak = weak_from_this();
        // Gives the element only while the build that opened this stream is the current one; an
        // item that comes after a rebuild or disposal gets null and is ignored.
        auto current = [weak, gen]() -> StreamElement* {
            std::shared_ptr<ElementBase> self = weak.lock();
            if (!self || self->disposed() || self->generation() != gen) return nullptr;
            return static_cast<StreamElement*>(self.get());
        };
        stream->listen(
            [current](const T& item) {
                if (StreamElement* me = current()) {
                    me->state_ = AsyncValue<T>::data(item);
                    me->changed();
                }
            },
            [current](std::exception_ptr error) {
                if (StreamElement* me = current()) {
                    // Logged before the move below, which leaves error empty.
                    log_failure("stream failed", me->name(), error);
                    me->state_ = me->state_.failed(std::move(error));
                    me->changed();
                }
            },
            {});
    }
    void resetValue() override {}

private:
    StreamProvider<T> provider_;
    AsyncValue<T> state_;
};

// A type without == counts as different every time, so each store of it notifies, even when the
// new state is a plain copy of the old one.
template <class S>
bool same_state(const S& a, const S& b) {
    if constexpr (std::equality_comparable<S>) {
        return a == b;
    } else {
        return false;
    }
}

}  // namespace detail

// One notifier serves all builds of the element: a rebuild calls build() again on the same object,
// so its own fields and pointers to it survive an invalidate. The notifier reaches back to the
// element through slot_.
template <class N>
class NotifierElement final : public detail::ElementBase, public detail::NotifierSlot<typename N::StateType> {
public:
    using S = typename N::StateType;
    NotifierElement(Container& c, const NotifierProvider<N>& p)
        : ElementBase(c, p.key(), p.name(), p.isAutoDispose()), provider_(p) {}

    N& notifier() const {
        if (!notifier_) throw StateError("state: " + name() + " has no notifier");
        return *notifier_;
    }
    // The error is tested first, because after a failed rebuild state_ still holds the earlier
    // state, which must not pass for the current one. The second test catches a read through
    // current() from inside the first build.
    const S& value() const {
        if (error_) std::rethrow_exception(error_);
        if (!state_) throw StateError("state: " + name() + " has no state yet");
        return *state_;
    }
    // The element keeps ownership, so the pointer is good only until the element is disposed.
    QObject* qobject() const noexcept {
        if constexpr (std::is_base_of_v<QObject, N>) {
            return notifier_.get();
        } else {
            return nullptr;
        }
    }

    // With state 5 and no error, storing 5 does nothing. After a failed build the same 5 is taken,
    // because it has to clear the error and tell the watchers. A store made during build()
    // notifies nobody, and the state that build() returns then replaces it.
    void store(S next) override {
        if (state_ && !error_ && detail::same_state(*state_, next)) return;
        state_ = std::move(next);
        error_ = nullptr;
        changed();
    }
    const S& current() const override { return value(); }
    Ref currentRef() const override { return *ref_; }

protected:
    void runBuild(Ref ref) override {
        if (!notifier_) {
            // Outside the try below: an exception from the factory leaves through ensureBuilt
            // instead of being stored in error_, so the next read calls the factory again.
            notifier_ = provider_.make()();
            notifier_->slot_ = this;
        }
        // Set before build() so that currentRef() works inside it, and replaced on every build
        // because a Ref of an earlier generation is refused by live().
        ref_ = ref;
        try {
            // Goes through a local so that a throwing build() leaves the earlier state_ untouched
            // beside error_.
            S first = notifier_->build(std::move(ref));
            state_ = std::move(first);
            error_ = nullptr;
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void resetValue() override {}  // the controller keeps its state until build() gives the next
    // dispose() calls this after teardown(), so onDispose callbacks still find the notifier alive.
    void released() noexcept override { notifier_.reset(); }

private:
    NotifierProvider<N> provider_;
    std::unique_ptr<N> notifier_;
    std::optional<S> state_;
    std::exception_ptr error_;
    std::optional<Ref> ref_;
};

namespace detail {
// Maps a provider type to its element type. valueOf casts to this type and overrideWith creates
// it, so it must agree with what createElement makes; a provider kind without an entry does not
// compile there.
template <class P>
struct element_of;
template <class T>
struct element_of<Provider<T>> {
    using type = ProviderElement<T>;
};
template <class T>
struct element_of<FutureProvider<T>> {
    using type = FutureElement<T>;
};
template <class T>
struct element_of<StreamProvider<T>> {
    using type = StreamElement<T>;
};
template <class N>
struct element_of<NotifierProvider<N>> {
    using type = NotifierElement<N>;
};
}  // namespace detail

template <class T>
std::shared_ptr<detail::ElementBase> Provider<T>::createElement(Container& c) const {
    return std::make_shared<detail::ProviderElement<T>>(c, *this);
}
template <class T>
std::shared_ptr<detail::ElementBase> FutureProvider<T>::createElement(Container& c) const {
    // track() keeps the result in a std::optional<T>, which cannot hold void.
    static_assert(!std::is_void_v<T>, "a future provider needs a value type");
    return std::make_shared<detail::FutureElement<T>>(c, *this);
}
template <class T>
std::shared_ptr<detail::ElementBase> StreamProvider<T>::createElement(Container& c) const {
    return std::make_shared<detail::StreamElement<T>>(c, *this);
}
template <class N>
std::shared_ptr<detail::ElementBase> NotifierProvider<N>::createElement(Container& c) const {
    static_assert(std::is_base_of_v<Notifier<typename N::StateType>, N>, "N must derive from Notifier<S>");
    return std::make_shared<NotifierElement<N>>(c, *this);
}

// Container::element calls the resulting factory in place of p.createElement when it meets the key
// of p. Both providers are captured by value, so the override can outlive the arguments.
template <class P>
Override overrideWith(const P& p, const P& replacement) {
    Override o;
    o.key = p.key();
    // The replacement's build under the original's identity, name and disposal rule.
    P stand_in = replacement;
    o.create = [p, stand_in](Container& c) -> std::shared_ptr<detail::ElementBase> {
        using E = typename detail::element_of<P>::type;
        (void)stand_in;
        return std::make_shared<E>(c, p.withBuildOf(stand_in));
    };
    return o;
}

// The build ignores its Ref and so has no dependencies; an invalidate yields the same value again.
template <class T>
Override overrideWithValue(const Provider<T>& p, T value) {
    return overrideWith(p, Provider<T>([value](Ref) { return value; }));
}

template <class P>
std::shared_ptr<detail::ElementBase> Container::element(const P& p) {
    const detail::Key key = p.key();
    if (auto it = elements_.find(key); it != elements_.end()) return it->second;
    // The destructor has emptied elements_ by now. Without this check an onDispose callback that
    // reads a provider would create an element which the destructor's loop never disposes.
    if (closing_) throw StateError("state: the container is closing");
    std::shared_ptr<detail::ElementBase> e;
    if (auto o = overrides_.find(key); o != overrides_.end()) {
        e = o->second.create(*this);
    } else {
        e = p.createElement(*this);
    }
    // Stored before it is built: a build that asks for its own provider then finds this element
    // and gets the cycle error, instead of creating elements without end.
    elements_.emplace(key, e);
    scheduleCollect(e.get());  // an auto-disposed provider read once goes when the loop turns
    return e;
}

// The returned reference points into the element, so it holds only until the next change, rebuild
// or disposal.
template <class P>
const typename P::Value& Container::valueOf(const std::shared_ptr<detail::ElementBase>& e) {
    using E = typename detail::element_of<P>::type;
    e->ensureBuilt();
    // Elements are found by key alone, so the type is checked here before the value is touched.
    auto* typed = dynamic_cast<E*>(e.get());
    if (!typed) throw StateError("state: " + e->name() + " is held by a provider of another kind");
    return typed->value();
}

template <class N>
N& Container::notifier(const NotifierProvider<N>& p) {
    auto e = element(p);
    e->ensureBuilt();
    auto* typed = dynamic_cast<NotifierElement<N>*>(e.get());
    if (!typed) throw StateError("state: " + e->name() + " is held by a provider of another kind");
    return typed->notifier();
}

template <class P>
const typename P::Value& Ref::watch(const P& p) const {
    std::shared_ptr<detail::ElementBase> self = live();
    std::shared_ptr<detail::ElementBase> dep = self->container().element(p);
    // Comes before the links, so a cycle error leaves none behind. A failure that the dependency
    // has stored does not throw here: the links are made, valueOf throws, and this provider is
    // still rebuilt once the dependency recovers.
    dep->ensureBuilt();
    // Both directions are needed. The raw back pointer carries changes to this element; the owning
    // link keeps the dependency alive and lets teardown() remove the back pointer.
    dep->addDependent(self.get());
    self->addDependency(dep);
    return Container::valueOf<P>(dep);
}

// The source is a normal dependency that is also marked, so that invalidateElement throws it away
// first and this provider does not rebuild from the source's old value.
template <class P>
const typename P::Value& Ref::watchSource(const P& p) const {
    const typename P::Value& value = watch(p);
    std::shared_ptr<detail::ElementBase> self = live();
    self->addSource(self->container().element(p));
    return value;
}

// Adds no link, so a later change of p does not rebuild the caller.
template <class P>
const typename P::Value& Ref::read(const P& p) const {
    return live()->container().read(p);
}

template <class N>
N& Ref::notifier(const NotifierProvider<N>& p) const {
    return live()->container().notifier(p);
}

// ---------------------------------------------------------------------------------------------
// QML

namespace detail {

// The empty result is there to make the template compile for types the meta-type system does not
// know; require_converter refuses those at registration unless a converter is given.
template <class V>
QVariant to_qml_default(const V& v) {
    if constexpr (QMetaTypeId2<V>::Defined) {
        return QVariant::fromValue(v);
    } else {
        (void)v;
        return QVariant();
    }
}

// Turns every failure into the error text, since the snapshot goes to QML.
template <class P>
QmlSnapshot snapshot_of(Container& c, const P& p, const std::function<QVariant(const typename P::QmlValue&)>& toQml) {
    QmlSnapshot s;
    using V = typename P::Value;
    auto convert = [&](const typename P::QmlValue& v) { return toQml ? toQml(v) : to_qml_default(v); };
    try {
        const V& v = c.read(p);
        if constexpr (!std::is_same_v<V, typename P::QmlValue>) {  // a future's or stream's AsyncValue
            s.loading = v.isLoading();
            s.hasValue = v.hasValue();
            if (v.hasValue()) s.value = convert(*v.value());
            s.error = v.errorText();
        } else {
            s.value = convert(v);
            s.hasValue = true;
        }
    } catch (...) {
        s.error = error_text(std::current_exception());
    }
    // A separate lookup with its own try: when build() failed, the read above threw, yet the
    // notifier exists and QML can still call it.
    if constexpr (requires { &P::make; }) {
        try {
            auto e = c.element(p);
            if (auto* ne = dynamic_cast<typename element_of<P>::type*>(e.get())) s.notifier = ne->qobject();
        } catch (...) {
        }
    }
    return s;
}

// Checked at registration, so a missing converter fails there rather than showing up later as an
// empty value.
template <class V>
void require_converter(const std::function<QVariant(const V&)>& toQml, const QString& name) {
    if (!toQml && !QMetaTypeId2<V>::Defined)
        throw std::invalid_argument("state: " + name.toStdString() + " needs a QML converter");
}

}  // namespace detail

template <class P>
    requires requires { typename P::QmlValue; }
void exposeToQml(const QString& name, const P& p, std::function<QVariant(const typename P::QmlValue&)> toQml) {
    detail::require_converter<typename P::QmlValue>(toQml, name);
    QmlEntry entry;
    // The entry is bound to no container; each call receives one, so one registration serves
    // several engines.
    entry.watch = [p](Container& c, const QVariant&, std::function<void()> onChange) {
        return c.watch(p, [onChange](const typename P::Value&) { onChange(); });
    };
    entry.snapshot = [p, toQml](Container& c, const QVariant&) { return detail::snapshot_of(c, p, toQml); };
    entry.invalidate = [p](Container& c, const QVariant&) { c.invalidate(p); };
    registerQmlEntry(name, std::move(entry));
}

template <class Arg, class P, class FromQml>
    requires std::is_invocable_r_v<Arg, FromQml, const QVariant&>
void exposeToQml(const QString& name, const Family<Arg, P>& f, FromQml fromQml,
                 std::function<QVariant(const typename P::QmlValue&)> toQml) {
    detail::require_converter<typename P::QmlValue>(toQml, name);
    if constexpr (std::is_same_v<FromQml, std::function<Arg(const QVariant&)>>) {
        // An empty std::function is refused now instead of throwing at its first call; a lambda
        // has no empty state to test.
        if (!static_cast<bool>(fromQml))
            throw std::invalid_argument("state: " + name.toStdString() + " needs an argument converter");
    }
    QmlEntry entry;
    entry.watch = [f, fromQml](Container& c, const QVariant& arg, std::function<void()> onChange) {
        // Each closure derives the member again from the argument. Equal arguments must therefore
        // lead to the same key, or watch, snapshot and invalidate would act on different elements.
        const P member = f(fromQml(arg));
        return c.watch(member, [onChange](const typename P::Value&) { onChange(); });
    };
    entry.snapshot = [f, fromQml, toQml](Container& c, const QVariant& arg) {
        const P member = f(fromQml(arg));
        return detail::snapshot_of(c, member, toQml);
    };
    entry.invalidate = [f, fromQml](Container& c, const QVariant& arg) { c.invalidate(f(fromQml(arg))); };
    registerQmlEntry(name, std::move(entry));
}

}  // namespace kestova::state
