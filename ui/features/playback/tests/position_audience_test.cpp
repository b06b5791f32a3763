// The position's audience: the main window's visibility, handed to the engine that follows it.
#include <gtest/gtest.h>

#include <QtGui/QWindow>

#include "kestova/playback/playback_core.hpp"
#include "scripted_engine.hpp"

namespace kestova::playback {
namespace {

using testing::ScriptedEngine;

bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(PositionAudience, FollowsTheWindowOnScreenAndTellsTheEngineBuiltLater) {
    auto audience = std::make_shared<PositionAudience>();
    QWindow window;
    follow_window(audience, &window);
    EXPECT_FALSE(audience->shown()) << "a window not shown yet shows no position";

    // An engine built afterwards starts from the audience as it is.
    auto engine = std::make_shared<ScriptedEngine>();
    audience->follow(engine);
    EXPECT_EQ(engine->positionsShown, std::vector<bool>{false});

    window.show();
    ASSERT_TRUE(wait_for([&] { return audience->shown(); }));
    window.showMinimized();
    ASSERT_TRUE(wait_for([&] { return !audience->shown(); }));
    window.showNormal();
    ASSERT_TRUE(wait_for([&] { return audience->shown(); }));
    window.hide();
    ASSERT_TRUE(wait_for([&] { return !audience->shown(); }));
    EXPECT_EQ(engine->positionsShown, (std::vector<bool>{false, true, false, true, false}));

    // The audience may go before the window: its visibility then reaches nobody.
    audience.reset();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->positionsShown.size(), 5u);
}

}  // namespace
}  // namespace kestova::playback
