/*
 * Steps repeating animations from one shared timer, so that running cycles advance together. A
 * cycle joins the pace when it starts and leaves when it stops or is destroyed; the timer runs
 * only while someone has joined.
 */
#include "kestova/design/pace.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::design {

Pace* Pace::instance() {
    static Pace* const single = new Pace();
    return single;
}

Pace::Pace() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { step(kInterval); });
}

void Pace::beat() {
    if (!running()) return;
    // A report just after a step is that step's report: no second step.
    if (!last_.isValid() || last_.elapsed() >= kInterval.count() / 2) {
        step(kFillIn);
    } else {
        timer_.start(kFillIn);
    }
}

// The timer is armed before the signal: if the last listener leaves while handling it, leave()
// stops the timer for good.
void Pace::step(std::chrono::milliseconds next) {
    last_.start();
    timer_.start(next);
    emit stepped();
}

void Pace::join() {
    if (listeners_++ == 0) timer_.start(kInterval);
}

void Pace::leave() {
    if (--listeners_ == 0) timer_.stop();
}

KvCycle::~KvCycle() {
    if (running_) Pace::instance()->leave();
}

void KvCycle::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    Pace* pace = Pace::instance();
    if (running) {
        connect(pace, &Pace::stepped, this, &KvCycle::step);
        pace->join();
    } else {
        disconnect(pace, &Pace::stepped, this, &KvCycle::step);
        pace->leave();
    }
    emit runningChanged();
}

void KvCycle::setPeriod(int period) {
    period = std::max(period, 1);
    if (period == period_) return;
    period_ = period;
    emit periodChanged();
}

void KvCycle::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    emit valueChanged();
}

// Wraps at 1 and keeps the remainder: with an interval of 100 and a period of 1000, 0.95 becomes
// 0.05.
void KvCycle::step() { setValue(std::fmod(value_ + static_cast<double>(interval()) / period_, 1.0)); }

}  // namespace kestova::design
