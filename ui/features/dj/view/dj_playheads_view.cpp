#include "dj_playheads_view.hpp"

#include <QtCore/QTimerEvent>

#include <algorithm>

namespace kestova::dj {

DjPlayheadsView::DjPlayheadsView(QObject* parent)
    : DjViewModel(parent), heads_(std::make_unique<DjPlayheads>()) {}

void DjPlayheadsView::setAnimate(bool on) {
    if (on == animate_) return;
    animate_ = on;
    apply();
    emit changed();
}

void DjPlayheadsView::setInterval(int ms) {
    ms = std::clamp(ms, 5, 1000);
    if (ms == interval_) return;
    interval_ = ms;
    if (timer_.isActive()) timer_.start(interval_, Qt::PreciseTimer, this);
    emit changed();
}

void DjPlayheadsView::setStopwatch(std::function<std::int64_t()> stopwatch) {
    stopwatch_ = std::move(stopwatch);
    heads_ = std::make_unique<DjPlayheads>(stopwatch_);
    if (decks_) apply();
}

void DjPlayheadsView::takeDecks(const Frozen<std::vector<DjDeck>>& decks) {
    if (!decks || decks == decks_) return;
    decks_ = decks;
    apply();
}

void DjPlayheadsView::refresh() {
    // The decks list is replaced on every engine snapshot and kept otherwise.
    if (controller()) takeDecks(djState().decks);
}

void DjPlayheadsView::apply() {
    const bool was = timer_.isActive();
    const double a = heads_->seconds(0), b = heads_->seconds(1);
    if (decks_) heads_->update(*decks_, animate_);
    const bool run = heads_->ticking();
    if (run && !was) timer_.start(interval_, Qt::PreciseTimer, this);
    else if (!run && was) timer_.stop();
    // While stepping, the next step shows the new anchors; otherwise a moved position shows now
    // (a stop, a seek or a cue while paused). A snapshot that moves nothing draws nothing.
    if (!run && (heads_->seconds(0) != a || heads_->seconds(1) != b)) {
        ++frame_;
        emit ticked();
    }
    if (was != run) emit changed();
}

void DjPlayheadsView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return DjViewModel::timerEvent(event);
    ++frame_;
    emit ticked();
}

}  // namespace kestova::dj
