#include "kestova/download/progress_pacing.hpp"

#include <cmath>

namespace kestova::download {

namespace {

constexpr std::chrono::milliseconds kMinSampleGap{250};
constexpr double kTimeConstantSeconds = 5.0;

// Time from `from` to `to`, zero when the clock answered an earlier instant.
std::chrono::nanoseconds elapsed(PacingClock::time_point from, PacingClock::time_point to) noexcept {
    return to > from ? std::chrono::duration_cast<std::chrono::nanoseconds>(to - from)
                     : std::chrono::nanoseconds::zero();
}

}  // namespace

double RateEstimator::sample(PacingClock::time_point now, uint64_t bytes) noexcept {
    const auto dt = elapsed(last_time_, now);
    if (dt < kMinSampleGap) return rate_;
    // Whole seconds and the nanoseconds apart, so that long transfers keep their precision.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(dt);
    const double d = static_cast<double>(whole.count()) + static_cast<double>((dt - whole).count()) / 1e9;
    const double added = bytes > last_bytes_ ? static_cast<double>(bytes - last_bytes_) : 0.0;
    const double instant = added / d;
    rate_ = rate_ == 0.0 ? instant : rate_ + (instant - rate_) * (1.0 - std::exp(-d / kTimeConstantSeconds));
    last_time_ = now;
    last_bytes_ = bytes;
    return rate_;
}

bool ProgressPacer::due(PacingClock::time_point now) noexcept {
    if (last_ && elapsed(*last_, now) < interval_) return false;
    last_ = now;
    return true;
}

}  // namespace kestova::download
