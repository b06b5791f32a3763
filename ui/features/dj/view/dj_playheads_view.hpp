#pragma once
// `DjPlayheads` as QML sees it: the one object of the DJ screen that every moving view (the
// scrolling waves, the overviews, the deck times, the jogs, the meters) reads the smoothed deck
// positions from. The screen makes it once and hands it down.
//
// It takes in the decks of every new mixer state (a new decks list, by identity) and, while a
// deck plays and animations are allowed, steps at a fixed pace (`interval`, 36 ms by default:
// about 28 steps a second, enough for the waves to move smoothly and well below the display's
// frame rate, which keeps the cost of repainting the waves with software GL in bounds). Each step emits `ticked`, and so does a snapshot that moves a deck while nothing
// steps (a stop, a seek while paused); with both decks stopped nothing runs, so an idle mixer
// draws nothing. UI thread only.
#include <QtCore/QBasicTimer>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "dj_view_model.hpp"
#include "kestova/dj/dj_mix.hpp"

namespace kestova::dj {

class DjPlayheadsView : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(DjPlayheads)
    // Off: no steps; the views show the positions of the latest snapshots.
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY changed)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY changed)
    Q_PROPERTY(bool ticking READ ticking NOTIFY changed)
    // Counts the notifications: a binding that reads it follows every step.
    Q_PROPERTY(int frame READ frame NOTIFY ticked)

public:
    explicit DjPlayheadsView(QObject* parent = nullptr);

    bool animate() const { return animate_; }
    void setAnimate(bool on);
    int interval() const { return interval_; }
    void setInterval(int ms);
    bool ticking() const { return timer_.isActive(); }
    int frame() const { return frame_; }

    // The deck's smoothed position in seconds (0 = A, 1 = B).
    Q_INVOKABLE double seconds(int deck) const { return heads_->seconds(deck); }

    // Tests: a stopwatch of their own (milliseconds), and decks handed in without a controller.
    void setStopwatch(std::function<std::int64_t()> stopwatch);
    void takeDecks(const Frozen<std::vector<DjDeck>>& decks);

signals:
    void ticked();

protected:
    void refresh() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void apply();
    std::function<std::int64_t()> stopwatch_;
    std::unique_ptr<DjPlayheads> heads_;
    Frozen<std::vector<DjDeck>> decks_;
    QBasicTimer timer_;
    bool animate_ = true;
    int interval_ = 36;
    int frame_ = 0;
};

}  // namespace kestova::dj
