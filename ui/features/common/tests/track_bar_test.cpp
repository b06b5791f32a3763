// The clock text, the track bar's tap/drag/step reports and the interpolated position.
#include "kestova/views/track_bar.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace kestova::views;
using namespace std::chrono_literals;

TEST(FormatClock, ShortAndLongForms) {
    struct Case {
        microseconds d;
        const char* text;
    };
    for (const Case& c : {Case{0us, "0:00"}, Case{7s, "0:07"}, Case{59'900ms, "0:59"}, Case{252s, "4:12"},
                          Case{3599s, "59:59"}, Case{3600s, "1:00:00"}, Case{3725s, "1:02:05"},
                          Case{7389s, "2:03:09"}, Case{-5s, "0:00"}})
        EXPECT_EQ(format_clock(c.d).toStdString(), c.text) << c.d.count();
}

namespace {
// Every report of a bar, in order: ('c', fraction) for a change, ('e', fraction) for an end.
struct Reports {
    explicit Reports(TrackBarInput& bar) {
        QObject::connect(&bar, &TrackBarInput::moved, [this](double f) { log.push_back({'c', f}); });
        QObject::connect(&bar, &TrackBarInput::moveEnded, [this](double f) { log.push_back({'e', f}); });
    }
    std::vector<std::pair<char, double>> log;
};
}  // namespace

TEST(TrackBar, TapIsOneChangeThenOneEnd) {
    TrackBarInput bar;
    Reports r(bar);
    bar.tap(50, 200);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0], std::make_pair('c', 0.25));
    EXPECT_EQ(r.log[1], std::make_pair('e', 0.25));
    r.log.clear();
    bar.tap(-30, 200);  // outside the bar: clamped
    bar.tap(999, 200);
    EXPECT_EQ(r.log, (std::vector<std::pair<char, double>>{{'c', 0}, {'e', 0}, {'c', 1}, {'e', 1}}));
}

TEST(TrackBar, DragReportsChangesAndExactlyOneEnd) {
    TrackBarInput bar;
    bar.setValue(0.9);
    Reports r(bar);
    bar.dragStart(20, 200);  // 10 %: nothing yet, but the bar shows the drag position
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(bar.dragging());
    EXPECT_DOUBLE_EQ(bar.shown(), 0.1);
    for (double x : {60.0, 100.0, 140.0}) bar.dragUpdate(x, 200);
    bar.dragEnd();
    EXPECT_EQ(r.log, (std::vector<std::pair<char, double>>{{'c', 0.3}, {'c', 0.5}, {'c', 0.7}, {'e', 0.7}}));
    EXPECT_FALSE(bar.dragging());
    EXPECT_DOUBLE_EQ(bar.shown(), 0.9);  // back to the value until the owner moves it
    bar.dragEnd();  // no drag under way: nothing
    EXPECT_EQ(r.log.size(), 4u);
}

TEST(TrackBar, StepsMoveTheShownValueAndClamp) {
    TrackBarInput bar;
    bar.setValue(0.5);
    bar.setStep(0.1);
    EXPECT_EQ(bar.increasedText(), QStringLiteral("60 %"));
    EXPECT_EQ(bar.decreasedText(), QStringLiteral("40 %"));
    Reports r(bar);
    bar.stepBy(+1);
    bar.setValue(0.97);
    bar.stepBy(+1);
    bar.setValue(0.02);
    bar.stepBy(-1);
    EXPECT_EQ(r.log, (std::vector<std::pair<char, double>>{{'c', 0.6}, {'e', 0.6}, {'c', 1}, {'e', 1}, {'c', 0}, {'e', 0}}));
}

TEST(TrackBar, NotInteractiveReportsNothing) {
    TrackBarInput bar;
    bar.setInteractive(false);
    Reports r(bar);
    bar.tap(50, 100);
    bar.dragStart(10, 100);
    bar.dragUpdate(40, 100);
    bar.dragEnd();
    bar.stepBy(1);
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(bar.dragging());
}

TEST(TrackBar, KnobStaysInsideTheBar) {
    EXPECT_DOUBLE_EQ(knob_centre(0, 200, 6), 6);
    EXPECT_DOUBLE_EQ(knob_centre(1, 200, 7), 193);
    EXPECT_DOUBLE_EQ(knob_centre(0.5, 200, 6), 100);
    EXPECT_DOUBLE_EQ(knob_centre(1.7, 200, 6), 194);  // values outside 0..1 are drawn clamped
}

namespace {
struct FakeClock {
    microseconds now{0};
    InterpolatedPosition::Clock clock() {
        return [this] { return now; };
    }
};
}  // namespace

TEST(InterpolatedPosition, RunsAtTheRateAndNeverMoreThanHalfASecondAhead) {
    struct Case {
        double rate;
        microseconds after;
        double shownMs;
    };
    for (const Case& c : {Case{1.0, 200ms, 10'200}, Case{2.0, 200ms, 10'400}, Case{0.5, 400ms, 10'200},
                          Case{1.0, 2s, 10'500}, Case{4.0, 2s, 10'500}}) {
        FakeClock t;
        InterpolatedPosition p;
        p.setClock(t.clock());
        p.setRate(c.rate);
        p.setPosition(10'000);
        p.setPlaying(true);
        t.now += c.after;
        p.tick();
        EXPECT_DOUBLE_EQ(p.shown(), c.shownMs) << c.rate << " " << c.after.count();
    }
}

TEST(InterpolatedPosition, StopsAtTheLengthPausesInPlaceAndSnapsBackOnAReport) {
    FakeClock t;
    InterpolatedPosition p;
    p.setClock(t.clock());
    p.setDuration(10'100);
    p.setPosition(10'000);
    p.setPlaying(true);
    EXPECT_TRUE(p.ticking());
    t.now += 400ms;
    p.tick();
    EXPECT_DOUBLE_EQ(p.shown(), 10'100);  // capped at the known length

    p.setDuration(0);  // no length: no cap
    t.now += 50ms;
    p.tick();
    EXPECT_DOUBLE_EQ(p.shown(), 10'450);

    p.setPosition(3'000);  // a new report snaps back
    EXPECT_DOUBLE_EQ(p.shown(), 3'000);
    p.setPlaying(false);
    EXPECT_FALSE(p.ticking());
    t.now += 1s;
    p.tick();
    EXPECT_DOUBLE_EQ(p.shown(), 3'000);  // paused: exactly where the player put it
}

TEST(InterpolatedPosition, StepsOnAtThePlayersPaceNotEveryFrame) {
    // Between reports the shown position moves at most once per kStep: two steps take at least
    // two steps' time (less the coarse timers' 5 %), however fast the display could redraw.
    InterpolatedPosition p;
    int steps = 0;
    QObject::connect(&p, &InterpolatedPosition::shownChanged, [&] { ++steps; });
    p.setPosition(10'000);
    p.setPlaying(true);
    steps = 0;
    QElapsedTimer waited;
    waited.start();
    while (steps < 2 && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(steps, 2);
    EXPECT_GE(waited.elapsed(), 2 * 0.95 * InterpolatedPosition::kStep.count() / 1000);
}
