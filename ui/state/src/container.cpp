/*
 * Runs the life of provider elements: they are built on demand, rebuilt or thrown away when
 * something they depend on changes, and collected when nothing needs them. Every teardown raises
 * the element's generation, which is how a Ref or a late result of an earlier build is recognised
 * as stale. A change travels from changed() to the invalidate() of each dependent and then to the
 * listeners. Collection and invalidateSelf are queued, so they need a running event loop on the
 * container's thread. The registry of QML names is shared by all containers of the process.
 */
#include "kestova/state/container.hpp"

#include <QtCore/QMetaObject>
#include <QtQml/QQmlEngine>

#include <algorithm>

Q_LOGGING_CATEGORY(kvState, "kestova.state")

namespace kestova::state {

namespace {
constexpr const char* kContainerProperty = "kestovaStateContainer";

// A function-local static is built at first use, so registration from static initialisers works
// whatever their order.
std::map<QString, QmlEntry>& qml_entries() {
    static std::map<QString, QmlEntry> entries;
    return entries;
}

std::string display_name(const detail::ElementBase& e) {
    return e.name().empty() ? std::string("provider") : e.name();
}
}  // namespace

// No error gives an empty string, which ProviderWatch::hasError reads as no error.
QString error_text(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace detail {

// Building the strings can throw, and that would end the program in a noexcept function; losing
// the log line is the lesser harm.
void log_failure(const char* what, const std::string& name, const std::exception_ptr& error) noexcept {
    try {
        qCDebug(kvState) << what << QString::fromStdString(name) << error_text(error);
    } catch (...) {
    }
}

void ElementBase::ensureBuilt() {
    if (disposed_) throw StateError("state: " + display_name(*this) + " was disposed");
    if (built_) return;
    // The build has led back to itself. With A, B, C on the stack and B asked for again, the text
    // is "B -> C -> B"; A only leads into the cycle and is left out.
    if (building_) {
        std::string chain;
        bool inCycle = false;
        for (ElementBase* e : container_.buildStack_) {
            if (e == this) inCycle = true;
            if (inCycle) chain += display_name(*e) + " -> ";
        }
        throw StateError("state: dependency cycle: " + chain + display_name(*this));
    }
    building_ = true;
    container_.pushBuilding(this);
    Ref ref(weak_from_this(), generation_);
    try {
        runBuild(ref);  // stores its own failures
    } catch (...) {
        // built_ stays false on this path, so the next caller tries the build again.
        container_.popBuilding();
        building_ = false;
        throw;
    }
    container_.popBuilding();
    building_ = false;
    built_ = true;
}

void ElementBase::teardown() {
    ++generation_;  // every Ref and pending result of the old build is stale from here on
    built_ = false;
    // Taken out of the member first, so a callback that reaches this element again cannot change
    // the list being walked.
    std::vector<std::function<void()>> disposers = std::move(disposers_);
    disposers_.clear();
    // Last registered runs first, so a resource is released before the ones it was built on.
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            log_failure("onDispose failed", name_, std::current_exception());
        }
    }
    sources_.clear();
    auto dependencies = std::move(dependencies_);
    dependencies_.clear();
    // The raw pointer to this element must leave each dependency, or it would dangle there. A
    // dependency that has lost its last user may now be collectable.
    for (auto& [raw, dep] : dependencies) {
        dep->dependents_.erase(this);
        container_.scheduleCollect(dep.get());
    }
}

void ElementBase::invalidate() {
    if (disposed_ || !built_ || building_) return;
    // Teardown or a watcher may drop the last other owner; this keeps the element alive to the end
    // of the call.
    auto self = shared_from_this();
    teardown();
    resetValue();
    // A watched element is rebuilt at once. Any other stays unbuilt, and the next ensureBuilt does
    // the work.
    if (watched()) {
        ensureBuilt();
        changed();
    } else {
        container_.scheduleCollect(this);
    }
}

void ElementBase::changed() {
    if (building_ || disposed_) return;
    auto self = shared_from_this();
    // Dependents first, so that a watcher reading a derived provider sees it rebuilt.
    std::vector<std::shared_ptr<ElementBase>> dependents;
    // Owning copies, because each invalidate() takes the dependent out of dependents_ and its
    // rebuild may put it back while this loop runs.
    for (ElementBase* d : dependents_) dependents.push_back(d->shared_from_this());
    for (auto& d : dependents) d->invalidate();
    // Copied because a listener may add or cancel subscriptions while it runs.
    std::vector<std::function<void()>> listeners;
    for (auto& [id, f] : listeners_) listeners.push_back(f);
    for (auto& f : listeners) {
        try {
            f();
        } catch (...) {
            log_failure("watcher failed", name_, std::current_exception());
            qCWarning(kvState) << "watcher of" << QString::fromStdString(display_name(*this))
                               << "failed:" << error_text(std::current_exception());
        }
    }
}

uint64_t ElementBase::addListener(std::function<void()> f) {
    const uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(f));
    return id;
}

void ElementBase::removeListener(uint64_t id) {
    listeners_.erase(id);
    container_.scheduleCollect(this);
}

void ElementBase::dropKeepAlive() {
    if (keepAlive_ > 0) --keepAlive_;
    container_.scheduleCollect(this);
}

void ElementBase::dispose() {
    if (disposed_) return;
    auto self = shared_from_this();
    teardown();
    disposed_ = true;
    listeners_.clear();
    released();
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------

void KeepAliveLink::close() noexcept {
    // The link is emptied before the call, so closing twice lowers the count only once.
    if (auto e = std::exchange(element_, {}).lock()) e->dropKeepAlive();
}

void Subscription::cancel() noexcept {
    if (auto e = std::exchange(element_, {}).lock()) e->removeListener(std::exchange(id_, 0));
    id_ = 0;
}

bool Ref::mounted() const noexcept {
    auto e = element_.lock();
    return e && !e->disposed() && e->generation() == generation_;
}

// A rebuild keeps the same element object, so being alive is not enough: a Ref made at generation
// 2 is refused once the element is at 3.
std::shared_ptr<detail::ElementBase> Ref::live() const {
    auto e = element_.lock();
    if (!e || e->disposed() || e->generation() != generation_)
        throw StateError("state: a Ref was used after its provider was rebuilt or disposed");
    return e;
}

void Ref::onDispose(std::function<void()> f) const { live()->addDisposer(std::move(f)); }

KeepAliveLink Ref::keepAlive() const {
    auto e = live();
    e->addKeepAlive();
    return KeepAliveLink(e);
}

void Ref::invalidateSelf() const {
    auto e = live();
    // During the build itself there is nothing to throw away yet: rebuild once the loop turns.
    std::weak_ptr<detail::ElementBase> weak = e;
    // With the container as context, Qt drops the queued call if the container is destroyed first.
    QMetaObject::invokeMethod(
        &e->container(),
        [weak] {
            if (auto live = weak.lock()) live->invalidate();
        },
        Qt::QueuedConnection);
}

Container& Ref::container() const { return live()->container(); }

// ---------------------------------------------------------------------------------------------

Container::Container(std::vector<Override> overrides, QObject* parent) : QObject(parent) {
    // When two overrides share a key, the later one wins.
    for (auto& o : overrides) overrides_[o.key] = std::move(o);
}

Container::~Container() {
    // Set before any disposal: from here on scheduleCollect returns at once and element() creates
    // nothing new.
    closing_ = true;
    // Every element goes; each runs only its own onDispose callbacks, so the order does not matter.
    auto elements = std::move(elements_);
    elements_.clear();
    for (auto& [key, e] : elements) e->dispose();
}

void Container::pushBuilding(detail::ElementBase* e) { buildStack_.push_back(e); }

void Container::scheduleCollect(detail::ElementBase* e) {
    if (closing_ || !e->collectable()) return;
    // Keys are kept rather than pointers, since the element may be gone when the loop turns. One
    // queued collect() serves all keys noted until then.
    pendingCollect_.insert(e->key());
    if (collectScheduled_) return;
    collectScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { collect(); }, Qt::QueuedConnection);
}

void Container::collect() {
    // Cleared first, so a request made during the loop may queue one more run; this loop already
    // handles its key, and that run then finds the set empty.
    collectScheduled_ = false;
    while (!pendingCollect_.empty()) {
        const detail::Key key = *pendingCollect_.begin();
        pendingCollect_.erase(pendingCollect_.begin());
        auto it = elements_.find(key);
        // Tested again, because the element may have gained a watcher since it was noted.
        if (it == elements_.end() || !it->second->collectable()) continue;
        std::shared_ptr<detail::ElementBase> e = it->second;
        // Out of the map before disposal, so an onDispose callback that reads this key gets a new
        // element and not the one going away.
        elements_.erase(it);
        e->dispose();  // may make its dependencies collectable: they join pendingCollect_
    }
}

void Container::invalidateKey(const detail::Key& key) {
    auto it = elements_.find(key);
    if (it == elements_.end()) return;
    std::shared_ptr<detail::ElementBase> e = it->second;
    invalidateElement(e);
}

// Members are gathered first, since rebuilding one may add elements to the map.
void Container::invalidateFamily(const void* id) {
    std::vector<std::shared_ptr<detail::ElementBase>> members;
    for (auto& [key, e] : elements_)
        if (key.id == id) members.push_back(e);
    for (auto& e : members) invalidateElement(e);
}

void Container::invalidateElement(const std::shared_ptr<detail::ElementBase>& e) {
    // Sources first (they form no cycle: each is also a dependency). A watched source rebuilds at
    // once and its change rebuilds this one already; then there is nothing more to throw away.
    const uint64_t before = e->generation();
    // Owning copies, because invalidating a source can tear down this element and clear its source
    // list.
    std::vector<std::shared_ptr<detail::ElementBase>> sources;
    for (const auto& weak : e->sources())
        if (auto s = weak.lock()) sources.push_back(s);
    for (const auto& s : sources) invalidateElement(s);
    // If the generation was 4 and a source's change has rebuilt this element, it is now 5 and a
    // second rebuild is skipped; if it is still 4, the element is invalidated here.
    if (e->generation() == before) e->invalidate();
}

void Container::attach(QQmlEngine* engine) {
    if (engine) engine->setProperty(kContainerProperty, QVariant::fromValue<QObject*>(this));
}

// An engine without the property gives an invalid QVariant, which turns into a null pointer here.
Container* Container::attachedTo(QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<Container*>(engine->property(kContainerProperty).value<QObject*>());
}

void registerQmlEntry(const QString& name, QmlEntry entry) { qml_entries()[name] = std::move(entry); }

// Map nodes do not move, so the pointer stays valid when other names are registered; registering
// the same name again replaces the entry in place.
const QmlEntry* findQmlEntry(const QString& name) {
    auto& entries = qml_entries();
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
}

}  // namespace kestova::state
