// DeferredEngine over real players: what it answers before they exist, the calls it keeps until
// one needs them, the order of the calls that waited for them, an early dispose, and the
// application's engine opening libmpv itself.
#include <gtest/gtest.h>

#include <mpv/client.h>

#include "engine_support.hpp"
#include "kestova/engine/deferred_engine.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "mpv_player.hpp"

namespace kestova::engine {
namespace {

using namespace testing;
using namespace std::chrono;

// A deferred engine whose library opening the test plays out: `opened()` is the library arriving.
// With `known`, the engine knows its players' capabilities beforehand, as the application's does.
struct Deferred {
    explicit Deferred(std::optional<EngineCapabilities> known = std::nullopt)
        : engine([this] {
                     ++made;
                     return std::shared_ptr<MediaEngine>(std::make_unique<MpvEngine>(quiet_config()).release());
                 },
                 [this](QObject*, std::function<void()> cb) { opened = std::move(cb); }, [this] { ++asked; }, known) {}
    int made = 0;
    int asked = 0;
    std::function<void()> opened;
    DeferredEngine engine;
};

// A property of the player as libmpv reads it.
QString property(MediaEngine& engine, const char* name) {
    char* s = mpv_get_property_string(engine.videoEngine()->player()->handle, name);
    QString out = s ? QString::fromUtf8(s) : QStringLiteral("<none>");
    mpv_free(s);
    return out;
}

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
    // libmpv reports the volume it was given as a property change of its own, which may come
    // after the file's: the state is waited for whole.
    ASSERT_TRUE(seen.waitFor([&](const PlaybackSnapshot& s) {
        return is(s, PlaybackStatus::paused) && s.source == a && s.volume == 0.25;
    }));
    EXPECT_EQ(d.made, 1);
}

// Settings and moves that need no player ask for none; they are kept, and reach the players made
// for the first call that needs them before that call and the ones after it.
TEST(DeferredEngine, CallsThatNeedNoPlayerAreKeptUntilOneIsNeededThenRunFirst) {
    Deferred d(MpvEngine::playerCapabilities());
    Recorder seen(d.engine);
    EnginePreferences prefs;
    prefs.normalize = true;
    std::vector<std::shared_ptr<bool>> done{
        started(d.engine.setVolume(0.8)),          started(d.engine.setSpeed(9.0)),
        started(d.engine.setRepeatMode(RepeatSetting::one)), started(d.engine.setSubtitleScale(2.0)),
        started(d.engine.pause()),                 started(d.engine.seek(5s)),
        started(d.engine.stop()),                  started(d.engine.prepareNext(std::nullopt)),
        started(d.engine.applyPreferences(prefs)), started(d.engine.setVolume(0.25)),
    };
    std::optional<bool> fiveBands, sixBands;
    auto equalize = [&]() -> QCoro::Task<void> {
        fiveBands = co_await d.engine.setEqualizer(std::vector<double>(5, 3.0));
        sixBands = co_await d.engine.setEqualizer(std::vector<double>(6, 3.0));
    };
    auto equalizing = equalize();
    EXPECT_EQ(d.engine.capabilities(), MpvEngine::playerCapabilities());
    ASSERT_TRUE(wait_until([&] { return sixBands && std::all_of(done.begin(), done.end(), [](auto& b) { return *b; }); }));
    EXPECT_FALSE(*fiveBands);  // the contract's answers, before any player
    EXPECT_TRUE(*sixBands);
    EXPECT_EQ(d.asked, 0);
    EXPECT_FALSE(d.engine.made());
    const PlaybackSnapshot before = d.engine.current();
    EXPECT_EQ(before.status, PlaybackStatus::idle);
    EXPECT_DOUBLE_EQ(before.volume, 0.25);
    EXPECT_DOUBLE_EQ(before.speed, 4.0);  // clamped as the players clamp it
    EXPECT_EQ(before.repeat, RepeatSetting::one);
    EXPECT_TRUE(seen.waitFor([&](const PlaybackSnapshot& s) { return s == before; }));

    // The first open asks for the players; a call after it waits behind it.
    const MediaSource a = MediaSource::file(tone("deferred_kept.flac", 2.0), "A");
    const auto opened = started(d.engine.open(a, false));
    const auto louder = started(d.engine.setVolume(0.5));
    EXPECT_GE(d.asked, 1);
    EXPECT_FALSE(*louder);
    ASSERT_TRUE(d.opened);
    d.opened();
    ASSERT_TRUE(wait_until([&] { return *opened && *louder; }));
    ASSERT_TRUE(seen.waitFor([&](const PlaybackSnapshot& s) {
        return is(s, PlaybackStatus::paused) && s.source == a && s.volume == 0.5 && s.speed == 4.0 &&
               s.repeat == RepeatSetting::one;
    }));
    EXPECT_EQ(d.made, 1);
    EXPECT_TRUE(wait_until([&] {
        return property(d.engine, "loop-file") == "inf" && property(d.engine, "sub-scale").toDouble() == 2.0 &&
               property(d.engine, "af").contains("equalizer") && property(d.engine, "replaygain") == "track";
    })) << property(d.engine, "af").toStdString();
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
