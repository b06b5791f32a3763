// DeferredEngine over real players: what it answers before they exist, the order of the calls
// that waited for them, an early dispose, and the application's engine opening libmpv itself.
#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "kestova/engine/deferred_engine.hpp"
#include "kestova/engine/engine_factory.hpp"

namespace kestova::engine {
namespace {

using namespace testing;
using namespace std::chrono;

// A deferred engine whose library opening the test plays out: `opened()` is the library arriving.
struct Deferred {
    int made = 0;
    int asked = 0;
    std::function<void()> opened;
    DeferredEngine engine{[this] {
                              ++made;
                              return std::shared_ptr<MediaEngine>(
                                  std::make_unique<MpvEngine>(quiet_config()).release());
                          },
                          [this](QObject*, std::function<void()> cb) { opened = std::move(cb); },
                          [this] { ++asked; }};
};

// Starts a task and answers whether it has ended.
template <class T>
std::shared_ptr<bool> started(QCoro::Task<T> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<T> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), done);
    return done;
}

TEST(DeferredEngine, WhetherThePositionIsShownReachesThePlayersMadeLater) {
    Deferred d;
    d.engine.setPositionsShown(false);
    ASSERT_TRUE(d.opened);
    d.opened();
    ASSERT_NE(d.engine.videoEngine(), nullptr);
    EXPECT_FALSE(d.engine.videoEngine()->positionsShown());
    d.engine.setPositionsShown(true);
    EXPECT_TRUE(d.engine.videoEngine()->positionsShown());
}

TEST(DeferredEngine, CallsMadeBeforeThePlayersRunInOrderOnceTheLibraryIsOpen) {
    Deferred d;
    Recorder seen(d.engine);
    EXPECT_EQ(d.engine.current(), idle_snapshot());
    const MediaSource a = MediaSource::file(tone("deferred_a.flac", 2.0), "A");
    const auto volume = started(d.engine.setVolume(0.25));
    const auto opened = started(d.engine.open(a, false));
    EXPECT_GE(d.asked, 1);  // the waiting calls ask for the library
    EXPECT_EQ(d.made, 0);
    EXPECT_FALSE(*volume || *opened);
    EXPECT_EQ(seen.size(), 0u);

    ASSERT_TRUE(d.opened);
    d.opened();
    EXPECT_TRUE(d.engine.made());
    ASSERT_TRUE(wait_until([&] { return *volume && *opened; }));
    ASSERT_TRUE(seen.waitFor([&](const PlaybackSnapshot& s) { return is(s, PlaybackStatus::paused) && s.source == a; }));
    EXPECT_DOUBLE_EQ(d.engine.current().volume, 0.25);
    EXPECT_EQ(d.made, 1);
}

TEST(DeferredEngine, DisposedBeforeThePlayersEndsTheWaitingCallsAndMakesNone) {
    Deferred d;
    std::optional<std::optional<QString>> decoder;
    std::optional<std::vector<AudioOutput>> outputs;
    std::optional<bool> equalized;
    auto ask = [&]() -> QCoro::Task<void> {
        decoder = co_await d.engine.hardwareDecoder();
        outputs = co_await d.engine.audioOutputs();
        equalized = co_await d.engine.setEqualizer(std::vector<double>(6, 3.0));
    };
    auto asking = ask();
    EXPECT_FALSE(decoder);
    d.engine.dispose();
    ASSERT_TRUE(wait_until([&] { return equalized.has_value(); }));
    EXPECT_EQ(*decoder, std::nullopt);
    EXPECT_TRUE(outputs->empty());
    EXPECT_FALSE(*equalized);
    d.opened();  // the library arriving late makes nothing either
    EXPECT_FALSE(d.engine.made());
    EXPECT_EQ(d.made, 0);
}

TEST(DeferredEngine, AnAnswerThatCannotWaitMakesThePlayersAtOnce) {
    Deferred d;
    EXPECT_TRUE(d.engine.capabilities().has(EngineCapabilities::audioOutputList));
    EXPECT_TRUE(d.engine.made());
    EXPECT_NE(d.engine.videoEngine(), nullptr);
    d.opened();  // the library's call-back after that changes nothing
    EXPECT_EQ(d.made, 1);
}

TEST(DeferredEngine, TheApplicationsEngineMakesItsPlayersOnceTheMediaLayerHasStarted) {
    const std::shared_ptr<MediaEngine> engine = createDeferredPlatformEngine();
    auto* deferred = dynamic_cast<DeferredEngine*>(engine.get());
    ASSERT_NE(deferred, nullptr);
    start_media_layer();
    ASSERT_TRUE(wait_until([&] { return deferred->made(); }));
    EXPECT_TRUE(engine->capabilities().has(EngineCapabilities::crossfade));
    engine->dispose();
}

}  // namespace
}  // namespace kestova::engine
