/*
 * Drives a state container through small providers whose builds count or log themselves, then
 * checks values, build counts and the exact list of notifications after each change. Asynchronous
 * cases need no timers: a hand-fed awaitable or a pipe resumes the waiting side inside the test's
 * own call. Disposal is different, as unwatched providers are dropped only when the event loop
 * turns, so tests cancel a subscription, turn the loop and then ask whether the provider still
 * exists.
 */
#include "kestova/state/container.hpp"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <coroutine>
#include <map>
#include <string>
#include <vector>

using namespace kestova::state;

namespace {

// Lets the queued disposal checks run.
void turn_loop() {
    QCoreApplication::processEvents();
    // The second pass gives a chance to whatever the handlers of the first pass queue in turn.
    QCoreApplication::processEvents();
}

// A value that a test hands to a waiting coroutine by hand.
template <class T>
struct Deferred {
    // Filled by resolve() and emptied by await_resume(), so one object can serve successive builds
    // one after another.
    std::optional<T> value;
    std::exception_ptr error;
    // Room for one waiter only: a second suspension overwrites the handle of the first.
    std::coroutine_handle<> waiter;

    void resolve(T v) {
        value = std::move(v);
        // The handle is cleared before resuming, because the resumed coroutine may wait here again
        // and store a new one. With nobody waiting, the value stays and the next co_await goes on
        // without suspending.
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
    void reject(std::exception_ptr e) {
        error = std::move(e);
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
    // Awaited through a small awaiter that points here: inside a QCoro task g++ 12 copies an
    // awaited lvalue awaiter (QCoro's await_transform hands it back by reference).
    struct Awaiter {
        Deferred* d;
        bool await_ready() const noexcept { return d->value.has_value() || d->error; }
        void await_suspend(std::coroutine_handle<> h) noexcept { d->waiter = h; }
        T await_resume() {
            // An error wins over a value and is taken out as it is thrown, so it fails one await
            // and not the next.
            if (auto e = std::exchange(d->error, nullptr)) std::rethrow_exception(e);
            T v = std::move(*d->value);
            // Without the reset the optional would still count as filled after the move, and the
            // next build would not suspend.
            d->value.reset();
            return v;
        }
    };
    // The awaiter holds a plain pointer, so the Deferred must outlive the suspension.
    Awaiter operator co_await() noexcept { return Awaiter{this}; }
};

struct Counter : Notifier<int> {
    int build(Ref) override { return 0; }
    void add(int n) { setState(state() + n); }
    void set(int n) { setState(n); }
};

class ContainerTest : public ::testing::Test {};

// A provider that passes on a kept one's value: invalidating the copy reads the source again
// (a plain watch would hand back the kept value); a change of the source alone rebuilds the copy
// without throwing the source away a second time.
TEST_F(ContainerTest, InvalidatingACopyReadsItsSourceAgain) {
    // Captured by reference, so the test can change what the source would return without the
    // container noticing.
    int stored = 100, sourceBuilds = 0;
    const Provider<int> source = Provider<int>([&](Ref) {
        ++sourceBuilds;
        return stored;
    }).named("source");
    const Provider<int> copy = Provider<int>([&](Ref ref) { return ref.watchSource(source); }).named("copy");
    const Provider<int> plain = Provider<int>([&](Ref ref) { return ref.watch(source); }).named("plain");
    const Provider<int> shaped = Provider<int>([&](Ref ref) { return ref.watch(copy) + 1; }).named("shaped");

    Container c;
    std::vector<int> seen;
    Subscription sub = c.watch(shaped, [&](const int& v) { seen.push_back(v); });
    Subscription other = c.watch(plain, [](const int&) {});
    EXPECT_EQ(c.read(shaped), 101);
    EXPECT_EQ(sourceBuilds, 1);

    stored = 1800;  // written behind the container's back
    c.invalidate(plain);
    EXPECT_EQ(c.read(plain), 100);  // the plain copy keeps the old value
    EXPECT_EQ(sourceBuilds, 1);
    // The rebuild goes through watchSource(), so the source builds a second time and yields 1800,
    // and shaped follows with 1801.
    c.invalidate(copy);
    EXPECT_EQ(sourceBuilds, 2);
    EXPECT_EQ(c.read(copy), 1800);
    EXPECT_EQ(c.read(plain), 1800);  // everything that watches the source follows
    EXPECT_EQ(c.read(shaped), 1801);
    EXPECT_EQ(seen.back(), 1801);

    stored = 5;
    c.invalidate(source);
    EXPECT_EQ(sourceBuilds, 3);  // once
    EXPECT_EQ(c.read(copy), 5);
}

TEST_F(ContainerTest, BuildsLazilyOnceAndRebuildsDependentsOnInvalidation) {
    int baseBuilds = 0, derivedBuilds = 0, disposed = 0;
    int base = 2;
    const Provider<int> baseP = Provider<int>([&](Ref ref) {
        ++baseBuilds;
        // Runs before a rebuild too, not just at the end: one invalidation below brings the count
        // to 1 while the provider lives on.
        ref.onDispose([&] { ++disposed; });
        return base;
    }).named("base");
    const Provider<int> derivedP = Provider<int>([&](Ref ref) {
        ++derivedBuilds;
        return ref.watch(baseP) * 10;
    }).named("derived");

    Container c;
    EXPECT_EQ(baseBuilds, 0);
    EXPECT_FALSE(c.exists(baseP));

    std::vector<int> seen;
    Subscription sub = c.watch(derivedP, [&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(c.read(derivedP), 20);
    EXPECT_EQ(c.read(derivedP), 20);
    const Provider<int> copy = baseP;  // a copy is the same provider
    EXPECT_EQ(c.read(copy), 2);
    EXPECT_EQ(baseBuilds, 1);
    EXPECT_EQ(derivedBuilds, 1);

    base = 3;
    c.invalidate(baseP);
    EXPECT_EQ(disposed, 1);
    // 3 * 10 gives 30. The first value, 20, is absent because a watch made without the last
    // argument reports changes only.
    EXPECT_EQ(seen, std::vector<int>({30}));
    EXPECT_EQ(baseBuilds, 2);

    // An unwatched provider rebuilds only when read again.
    sub.cancel();
    // The build itself raises base from 3 to 4, so base shows whether a rebuild has run.
    const Provider<int> lonely([&](Ref) { return ++base; });
    EXPECT_EQ(c.read(lonely), 4);
    c.invalidate(lonely);
    EXPECT_EQ(base, 4);
    EXPECT_EQ(c.read(lonely), 5);
}

TEST_F(ContainerTest, NotifierStateReachesWatchersAndDependents) {
    const NotifierProvider<Counter> counterP;
    const Provider<std::string> labelP([&](Ref ref) { return std::to_string(ref.watch(counterP)) + " items"; });

    Container c;
    std::vector<std::string> labels;
    Subscription sub = c.watch(labelP, [&](const std::string& s) { labels.push_back(s); });
    c.notifier(counterP).add(2);
    c.notifier(counterP).set(2);  // unchanged: nobody hears it
    c.notifier(counterP).add(1);
    EXPECT_EQ(labels, std::vector<std::string>({"2 items", "3 items"}));
    EXPECT_EQ(c.read(counterP), 3);

    // Invalidation runs build() again on the same controller.
    Counter* before = &c.notifier(counterP);
    // The state falls from 3 back to the 0 of build(), while the pointer taken before stays valid.
    c.invalidate(counterP);
    EXPECT_EQ(c.read(counterP), 0);
    EXPECT_EQ(&c.notifier(counterP), before);
}

TEST_F(ContainerTest, FamilyMembersGoWhenUnwatchedUnlessKeptAlive) {
    std::vector<std::string> events;
    const ProviderFamily<std::string, int> itemF([&](Ref ref, const int& id) {
        events.push_back("build " + std::to_string(id));
        // id is copied, since the reference passed to the build may be gone when the callback
        // runs.
        ref.onDispose([&events, id] { events.push_back("dispose " + std::to_string(id)); });
        return "item " + std::to_string(id);
    });
    // Gives a separate family and leaves itemF as it was; the first case relies on itemF still
    // dropping its members.
    const auto keptF = itemF.keepAlive();

    struct Case {
        const char* name;
        bool familyKeepsAlive;
        bool refKeepsAlive;
        bool expectAlive;
    };
    const Case cases[] = {
        {"auto-disposed", false, false, false},
        {"family keeps members", true, false, true},
        {"member keeps itself", false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears whatever was logged while the previous pass's container was torn down.
        events.clear();
        Container c;
        // A member stays as long as its link is held here; erasing the entry lets go of it.
        std::map<int, KeepAliveLink> links;
        const ProviderFamily<std::string, int> linkF([&](Ref ref, const int& id) {
            links[id] = ref.keepAlive();
            return "linked " + std::to_string(id);
        });
        const auto& family = k.refKeepsAlive ? linkF : (k.familyKeepsAlive ? keptF : itemF);

        // Equal arguments name the same member, so later calls of family(1) reach this one.
        Subscription one = c.watch(family(1), [](const std::string&) {});
        Subscription two = c.watch(family(2), [](const std::string&) {});
        EXPECT_NE(c.read(family(1)), c.read(family(2)));
        one.cancel();
        turn_loop();
        EXPECT_EQ(c.exists(family(1)), k.expectAlive);
        EXPECT_TRUE(c.exists(family(2)));  // still watched
        if (!k.familyKeepsAlive && !k.refKeepsAlive) {
            // No "dispose 2" here, as the second member still has its subscription.
            EXPECT_EQ(events, std::vector<std::string>({"build 1", "build 2", "dispose 1"}));
        }
        if (k.refKeepsAlive) {
            two.cancel();
            // Both holds must go, the subscription and the link, before the member can be dropped.
            links.erase(2);
            turn_loop();
            EXPECT_FALSE(c.exists(family(2)));
        }
    }
}

TEST_F(ContainerTest, ReadOfAnUnwatchedMemberLastsUntilTheLoopTurns) {
    const ProviderFamily<int, int> squareF([](Ref, const int& n) { return n * n; });
    Container c;
    EXPECT_EQ(c.read(squareF(7)), 49);
    EXPECT_TRUE(c.exists(squareF(7)));
    turn_loop();
    EXPECT_FALSE(c.exists(squareF(7)));
}

TEST_F(ContainerTest, FutureKeepsPreviousValueWhileReloadingAndReportsErrors) {
    auto pending = std::make_shared<Deferred<int>>();
    int builds = 0;
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure has to stay alive while the build is suspended.
    const FutureProvider<int> queryP([pending, &builds](Ref) -> QCoro::Task<int> {
        ++builds;
        const int v = co_await *pending;  // the captures must survive the suspension
        co_return v;
    });

    Container c;
    std::vector<std::string> seen;
    auto describe = [](const AsyncValue<int>& a) {
        std::string s = a.isLoading() ? "loading" : "done";
        if (a.value()) s += " " + std::to_string(*a.value());
        if (a.hasError()) s += " error:" + a.errorText().toStdString();
        return s;
    };
    // The final true reports the current state at once, which puts "loading" first in the list.
    Subscription sub = c.watch(queryP, [&](const AsyncValue<int>& a) { seen.push_back(describe(a)); }, true);
    // Resumes the build within this call, so "done 1" is recorded before the invalidation starts
    // the next build.
    pending->resolve(1);
    c.invalidate(queryP);
    EXPECT_TRUE(c.read(queryP).isReloading());
    pending->resolve(2);
    c.invalidate(queryP);
    pending->reject(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_EQ(seen, std::vector<std::string>(
                        {"loading", "done 1", "loading 1", "done 2", "loading 2", "done 2 error:offline"}));
    EXPECT_THROW(c.read(queryP).requireValue(), std::runtime_error);

    // A result that arrives after the next rebuild started is dropped.
    c.invalidate(queryP);
    // Takes the first build's handle away, so that the next build can store its own without losing
    // it.
    auto stale = std::exchange(pending->waiter, {});
    c.invalidate(queryP);
    seen.clear();
    // Set directly because resolve() would resume the newer build. The stale one consumes the 4,
    // which leaves the newer one waiting for 5.
    pending->value = 4;
    stale.resume();  // the first of the two builds finishes with 4: ignored
    pending->resolve(5);
    EXPECT_EQ(seen, std::vector<std::string>({"done 5"}));
    // The first build plus four invalidations.
    EXPECT_EQ(builds, 5);
}

TEST_F(ContainerTest, StreamDeliversItemsInOrderAndIsCancelledOnDisposal) {
    std::shared_ptr<Pipe<int>> pipe;
    const StreamProvider<int> liveP = StreamProvider<int>([&](Ref) {
        auto [stream, feed] = Stream<int>::pipe();
        // The build hands out its feeding end, through which the test pushes items.
        pipe = feed;
        return stream;
    }).autoDispose();

    Container c;
    std::vector<int> items;
    Subscription sub = c.watch(liveP, [&](const AsyncValue<int>& a) {
        // The failure update still carries the last item, so without the error check 2 would be
        // recorded twice.
        if (a.value() && !a.hasError()) items.push_back(*a.value());
    });
    EXPECT_TRUE(c.read(liveP).isLoading());
    for (int i : {3, 1, 2}) pipe->push(i);
    EXPECT_EQ(items, std::vector<int>({3, 1, 2}));

    pipe->fail(std::make_exception_ptr(std::runtime_error("stream_closed")));
    const AsyncValue<int>& failed = c.read(liveP);
    EXPECT_EQ(failed.errorText(), "stream_closed");
    ASSERT_NE(failed.value(), nullptr);
    EXPECT_EQ(*failed.value(), 2);

    auto first = pipe;
    sub.cancel();
    turn_loop();
    EXPECT_FALSE(c.exists(liveP));
    EXPECT_TRUE(first->cancelled());
}

TEST_F(ContainerTest, FailuresOverridesAndCycles) {
    bool broken = true;
    const Provider<int> flakyP([&](Ref) -> int {
        if (broken) throw std::runtime_error("no service");
        return 1;
    });
    const Provider<bool> flagP([](Ref) { return false; });
    Container c({overrideWithValue(flagP, true)});

    EXPECT_THROW(c.read(flakyP), std::runtime_error);
    broken = false;
    // The build would now return 1, so this throw shows that the stored failure is replayed
    // without building again.
    EXPECT_THROW(c.read(flakyP), std::runtime_error);  // kept until invalidated
    c.invalidate(flakyP);
    EXPECT_EQ(c.read(flakyP), 1);

    EXPECT_TRUE(c.read(flagP));

    // Empty at first because each provider needs the other; the lambda looks inside only when it
    // builds, after the assignment below.
    std::optional<Provider<int>> cycleB;
    const Provider<int> cycleA = Provider<int>([&](Ref ref) { return ref.watch(*cycleB) + 1; }).named("a");
    cycleB = Provider<int>([&](Ref ref) { return ref.watch(cycleA) + 1; }).named("b");
    // Caught by hand because the message is checked as well as the type.
    try {
        c.read(cycleA);
        FAIL() << "a cycle must fail";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("cycle: a -> b -> a"), std::string::npos) << e.what();
    }

    // A Ref kept past its build is refused.
    std::optional<Ref> kept;
    const Provider<int> leakP([&](Ref ref) {
        kept = ref;
        return 0;
    });
    // The read has to come first: it runs the build that fills kept, which the checks below
    // dereference.
    c.read(leakP);
    c.invalidate(leakP);
    EXPECT_FALSE(kept->mounted());
    EXPECT_THROW(kept->onDispose([] {}), StateError);
}

}  // namespace

