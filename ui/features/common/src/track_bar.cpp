/*
 * Turns pointer and key input along a track into fractions from 0 to 1, and carries a media
 * position forward between the player's reports. TrackBarInput holds a running drag apart from the
 * value set from outside: the drag decides what is shown while it lasts, and the value does
 * otherwise. InterpolatedPosition takes each changed report as a new base, and on the steps of the
 * shared Pace adds the clock time since then, scaled by the rate.
 */
#include "kestova/views/track_bar.hpp"

#include "kestova/design/pace.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::views {

// Part seconds are cut off and negative durations read 0:00. Minutes are padded only after an hour
// figure: 65 s gives 1:05 and 3725 s gives 1:02:05.
QString format_clock(microseconds duration) {
    const long long total = std::max<long long>(0, duration.count() / 1'000'000);
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours == 0) return QStringLiteral("%1:%2").arg(minutes).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
}

double track_fraction(double x, double width) {
    // The negated test also catches a NaN width, which "width <= 0" would let through.
    if (!(width > 0) || std::isnan(x)) return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

double knob_centre(double shown, double width, double radius) {
    const double x = std::clamp(shown, 0.0, 1.0) * width;
    // A bar narrower than the knob has no defined place for it: keep it at the start.
    if (width < 2 * radius) return radius;
    // The early return above keeps the lower bound from passing the upper one, which std::clamp
    // does not allow. With width 200 and radius 10, a fraction of 0.02 lands at 4 and is moved to
    // 10.
    return std::clamp(x, radius, width - radius);
}

QString percent_text(double fraction) {
    return QStringLiteral("%1 %").arg(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
}

// ---------------------------------------------------------------------------------------------

namespace {
// NaN is handled first because std::clamp would hand it back unchanged.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

void TrackBarInput::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    emit shownChanged();
}

void TrackBarInput::setStep(double step) {
    if (step == step_) return;
    step_ = step;
    emit stepChanged();
    emit shownChanged();  // the step texts follow
}

void TrackBarInput::setInteractive(bool on) {
    if (on == interactive_) return;
    interactive_ = on;
    if (!on && drag_) {
        drag_.reset();  // a drag cut off by disabling reports nothing more
        emit shownChanged();
    }
    emit interactiveChanged();
}

double TrackBarInput::shown() const noexcept { return clamp01(drag_ ? *drag_ : value_); }

double TrackBarInput::stepped(int direction) const { return clamp01(shown() + direction * step_); }

// A change made in one go, by tap or key. It leaves value_ alone, so the bar shows the new
// fraction only once setValue brings it back.
void TrackBarInput::set(double fraction) {
    emit moved(fraction);
    emit moveEnded(fraction);
}

// The inset is dead space at both ends: with inset 2 and width 204, x = 42 gives 40 / 200 = 0.2.
double TrackBarInput::at(double x, double width) const { return track_fraction(x - inset_, width - 2 * inset_); }

void TrackBarInput::tap(double x, double width) {
    if (!interactive_) return;
    set(at(x, width));
}

void TrackBarInput::dragStart(double x, double width) {
    if (!interactive_) return;
    drag_ = at(x, width);
    emit shownChanged();
    if (reportDragStart_) emit moved(*drag_);
}

void TrackBarInput::dragUpdate(double x, double width) {
    if (!interactive_ || !drag_) return;
    drag_ = at(x, width);
    emit shownChanged();
    emit moved(*drag_);
}

void TrackBarInput::dragEnd() {
    if (!drag_) return;
    // Copied before the reset discards it. The drag is over before moveEnded goes out, so a
    // handler that sets the value sees it shown at once.
    const double last = *drag_;
    drag_.reset();
    emit shownChanged();
    // Asked again because a handler of shownChanged may have switched the input off.
    if (interactive_) emit moveEnded(last);
}

void TrackBarInput::dragCancel() {
    if (!drag_) return;
    drag_.reset();
    emit shownChanged();
}

// Only the sign of direction counts: 5 moves one step, just as 1 does.
void TrackBarInput::stepBy(int direction) {
    if (!interactive_ || direction == 0) return;
    set(stepped(direction > 0 ? 1 : -1));
}

// ---------------------------------------------------------------------------------------------

InterpolatedPosition::InterpolatedPosition(QObject* parent) : QObject(parent) {
    // The lambda shares ownership of the timer, which therefore lives as long as the clock does.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return microseconds(started->nsecsElapsed() / 1000); };
    connect(design::Pace::instance(), &design::Pace::stepped, this, &InterpolatedPosition::tick);
    rebase();
}

InterpolatedPosition::~InterpolatedPosition() {
    // Gives back the join that rebase made, if one is still held.
    if (pacing_) design::Pace::instance()->leave();
}

microseconds InterpolatedPosition::from_ms(double ms) {
    if (!std::isfinite(ms)) return microseconds(0);
    return microseconds(std::llround(ms * 1000.0));
}

void InterpolatedPosition::setPosition(double ms) {
    const microseconds v = from_ms(ms);
    // A repeated report keeps the old base and start time, so the position shown runs on without a
    // jump.
    if (v == position_) return;
    position_ = v;
    rebase();
}

void InterpolatedPosition::setDuration(double ms) {
    const microseconds v = from_ms(ms);
    if (v == duration_) return;
    duration_ = v;
    emit inputChanged();
}

void InterpolatedPosition::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    rebase();
}

void InterpolatedPosition::setRate(double rate) {
    if (rate == rate_ || !std::isfinite(rate)) return;
    rate_ = rate;
    rebase();
}

void InterpolatedPosition::setClock(Clock clock) {
    // An empty clock is refused because rebase calls it at once. A new one needs a rebase, as
    // since_ was read from the old clock.
    if (!clock) return;
    clock_ = std::move(clock);
    rebase();
}

// Starts afresh from the last report and drops what tick had added: pausing at 10.2 s shown after
// a report of 10 s shows 10 s again.
void InterpolatedPosition::rebase() {
    base_ = position_;
    since_ = clock_();
    const bool moved = shown_ != position_;
    shown_ = position_;
    // The pace runs for it only while playing: a paused position stays where the player put it.
    design::Pace* pace = design::Pace::instance();
    // pacing_ remembers whether a join is held, so repeated calls neither join twice nor leave
    // twice.
    if (playing_ != pacing_) {
        pacing_ = playing_;
        if (pacing_) pace->join();
        else pace->leave();
    }
    // The moving decorations of the playing media step with the report, in the same frame.
    if (playing_) pace->beat();
    emit inputChanged();
    if (moved) emit shownChanged();
}

void InterpolatedPosition::tick() {
    if (!playing_) return;
    const microseconds elapsed = clock_() - since_;
    if (elapsed < kStep / 2) return;  // the step of the report itself
    microseconds advance(std::llround(static_cast<double>(elapsed.count()) * rate_));
    // The cap applies after the rate, so it limits media time and not clock time.
    advance = std::min(advance, kMaxLead);
    // Counted from the base and not from the last shown value, so rounding does not add up over
    // the ticks.
    microseconds candidate = base_ + advance;
    // A duration of zero or less sets no upper limit.
    if (duration_ > microseconds(0) && candidate > duration_) candidate = duration_;
    if (candidate == shown_) return;
    shown_ = candidate;
    emit shownChanged();
}

}  // namespace kestova::views
