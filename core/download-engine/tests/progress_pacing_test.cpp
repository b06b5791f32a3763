/*
 * Checks the smoothed transfer rate and the spacing of progress reports. The estimator is fed an
 * instant and a total byte count, and the pacer an instant only. Both get their time from the
 * caller, so the tests use made-up instants and never sleep.
 */
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "kestova/download/progress_pacing.hpp"

using namespace std::chrono_literals;
using kestova::download::PacingClock;
using kestova::download::ProgressPacer;
using kestova::download::RateEstimator;

namespace {

const PacingClock::time_point t0{std::chrono::hours(1000)};

}  // namespace

TEST(RateEstimator, IgnoresSamplesTooCloseToTheLastAccepted) {
    RateEstimator estimator(t0);
    EXPECT_EQ(estimator.sample(t0 + 100ms, 400'000), 0.0);
    EXPECT_EQ(estimator.sample(t0 + 200ms, 800'000), 0.0);
    // Measured from the start, not from the ignored samples.
    EXPECT_DOUBLE_EQ(estimator.sample(t0 + 500ms, 1'000'000), 2'000'000.0);
    // An earlier instant is no time at all.
    EXPECT_DOUBLE_EQ(estimator.sample(t0 - 1s, 9'000'000), 2'000'000.0);
}

TEST(RateEstimator, CountsFromTheResumeOffset) {
    RateEstimator estimator(t0, 50'000'000);
    // Only bytes after the offset count: 1,000,000 in 2 s.
    EXPECT_DOUBLE_EQ(estimator.sample(t0 + 2s, 51'000'000), 500'000.0);
}

TEST(RateEstimator, SmoothsByTheElapsedTime) {
    RateEstimator estimator(t0);
    ASSERT_DOUBLE_EQ(estimator.sample(t0 + 1s, 1'000'000), 1'000'000.0);
    // The new 2,000,000 bytes over 5 s give 400,000 per second. The old rate keeps a share of
    // exp(-seconds / 5), here about 0.37, which leads to 620,727.
    const double rate = estimator.sample(t0 + 6s, 3'000'000);
    EXPECT_NEAR(rate, 1'000'000.0 + (400'000.0 - 1'000'000.0) * (1.0 - std::exp(-1.0)), 1e-6);
    EXPECT_NEAR(rate, 620'727, 1);
    EXPECT_EQ(estimator.rate(), rate);
}

TEST(RateEstimator, ShrinkingCountPullsTheRateDownButNeverBelowZero) {
    RateEstimator estimator(t0);
    ASSERT_DOUBLE_EQ(estimator.sample(t0 + 1s, 1'000'000), 1'000'000.0);
    // The drop in bytes counts as an instant rate of zero, not a negative one, leaving about
    // 367,879.
    const double rate = estimator.sample(t0 + 6s, 10);
    EXPECT_NEAR(rate, 1'000'000.0 * std::exp(-1.0), 1e-6);
    // The smaller count is the new base: 1,000 bytes more in 1 s is an instant rate of 1,000.
    const double next = estimator.sample(t0 + 7s, 1'010);
    EXPECT_NEAR(next, rate + (1'000.0 - rate) * (1.0 - std::exp(-0.2)), 1e-6);
}

TEST(RateEstimator, RestartsFromTheInstantRateOnceTheRateIsZero) {
    RateEstimator estimator(t0);
    ASSERT_DOUBLE_EQ(estimator.sample(t0 + 1s, 1'000'000), 1'000'000.0);
    // A very long stall with no bytes smooths the rate down to exactly zero.
    ASSERT_EQ(estimator.sample(t0 + 1s + 10'000s, 1'000'000), 0.0);
    // From zero, the instant rate is taken whole. Smoothing would have shown only about 45,000.
    EXPECT_DOUBLE_EQ(estimator.sample(t0 + 2s + 10'000s, 1'250'000), 250'000.0);
}

TEST(ProgressPacer, PassesOncePerIntervalFromTheLastPassedReport) {
    ProgressPacer pacer(1s);
    struct Case {
        std::chrono::milliseconds at;
        bool due;
    };
    // The report at 1999 ms is 999 ms after the one passed at 1000 ms, so it waits. The final case
    // goes back in time and is not due.
    const Case cases[] = {{0ms, true}, {400ms, false}, {900ms, false}, {1000ms, true},
                          {1500ms, false}, {1999ms, false}, {2000ms, true}, {1000ms, false}};
    for (const auto& c : cases) EXPECT_EQ(pacer.due(t0 + c.at), c.due) << c.at.count() << " ms";
}
