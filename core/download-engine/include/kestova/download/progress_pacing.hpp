// Pacing of progress for both download engines: a smoothed transfer rate computed from the growing
// byte count, and a gate that lets a progress report through at most once per interval.
//
// Each transfer owns one estimator and one pacer and uses them from one task: plain values, no
// lock, constant time, no allocation. Every instant is given by the caller (from its clock), so
// tests drive them with made-up instants.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kestova::download {

using PacingClock = std::chrono::steady_clock;

// Turns a cumulative byte count into bytes per second, smoothed exponentially with a time
// constant of 5 s and weighted by the real time between samples. Samples closer than 0.25 s to
// the last accepted one are ignored; a count that goes backwards counts as no new bytes.
class RateEstimator {
public:
    // `start` is the start of the transfer; `start_bytes` the count it starts from (the resume
    // offset of a direct download, 0 for the extractor).
    explicit RateEstimator(PacingClock::time_point start, uint64_t start_bytes = 0) noexcept
        : last_time_(start), last_bytes_(start_bytes) {}

    // Feeds the cumulative count known at `now`; answers the current rate. Call it for every count
    // the engine learns, whether or not a report follows.
    double sample(PacingClock::time_point now, uint64_t bytes) noexcept;

    double rate() const noexcept { return rate_; }

private:
    PacingClock::time_point last_time_;
    uint64_t last_bytes_;
    double rate_ = 0.0;
};

// Answers whether a progress report may go out now: the first always may, then one per
// `interval` measured from the last report that went out (not from the last question).
class ProgressPacer {
public:
    explicit ProgressPacer(std::chrono::nanoseconds interval) noexcept : interval_(interval) {}

    bool due(PacingClock::time_point now) noexcept;

private:
    std::optional<PacingClock::time_point> last_;
    std::chrono::nanoseconds interval_;
};

}  // namespace kestova::download
