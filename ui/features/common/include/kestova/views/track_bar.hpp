// The pieces that show and move a playback position: the clock text, the track bar's input rules
// and the position that runs on between two reports of the player.
//
// TrackBarInput holds the rules of one bar (the view TrackBar.qml draws it): a tap reports one
// change and one end with the tapped fraction; a drag reports nothing at its start, a change on
// every move and exactly one end, with the last fraction under the pointer; an arrow-key or
// accessibility step reports a change and an end with the shown fraction moved by `step`. A bar
// that is not interactive reports nothing. Fractions are clamped to 0..1.
//
// InterpolatedPosition takes the player's last report (position, duration, playing, rate) and
// advances the shown position at the playback rate while playing: at most 500 ms past the last
// report, never past a known duration (greater than zero), and back on the report whenever one of
// the four inputs changes. While playing it steps on the steps of the shared `Pace`, which follow
// the reports: a player that reports four times a second is followed report by report, in the
// same frames as the other moving things of the playing media, and the view is never redrawn
// every frame for it; the pace's own steps fill in only where reports are missing. The clock is
// injectable for tests; `tick()` is one step.
//
// UI thread only; nothing here throws.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kestova::views {

using std::chrono::microseconds;

// "0:07", "4:12", "59:59" under an hour; "1:00:00", "2:03:09" from one hour. Whole seconds,
// minutes and hours by truncation; a negative duration is 0:00.
QString format_clock(microseconds duration);

// clamp(x / width, 0, 1); 0 for a width of zero or less.
double track_fraction(double x, double width);
// The knob's centre: clamp(shown × width, radius, width − radius), so it never leaves the bar.
double knob_centre(double shown, double width, double radius);
// The percentage text of a fraction, rounded: "42 %".
QString percent_text(double fraction);

class TrackBarInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY shownChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    // Pixels at each end that the fraction leaves out: (x - inset) / (width - 2 inset).
    Q_PROPERTY(double inset MEMBER inset_ NOTIFY stepChanged)
    // Whether a drag reports a change already at its start.
    Q_PROPERTY(bool reportDragStart MEMBER reportDragStart_ NOTIFY stepChanged)
    Q_PROPERTY(double shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY shownChanged)
    Q_PROPERTY(QString increasedText READ increasedText NOTIFY shownChanged)
    Q_PROPERTY(QString decreasedText READ decreasedText NOTIFY shownChanged)

public:
    explicit TrackBarInput(QObject* parent = nullptr) : QObject(parent) {}

    double value() const noexcept { return value_; }
    void setValue(double value);
    double step() const noexcept { return step_; }
    void setStep(double step);
    bool interactive() const noexcept { return interactive_; }
    void setInteractive(bool on);

    // dragValue while dragging, else value; clamped to 0..1.
    double shown() const noexcept;
    bool dragging() const noexcept { return drag_.has_value(); }
    QString increasedText() const { return percent_text(stepped(+1)); }
    QString decreasedText() const { return percent_text(stepped(-1)); }

    Q_INVOKABLE void tap(double x, double width);
    Q_INVOKABLE void dragStart(double x, double width);
    Q_INVOKABLE void dragUpdate(double x, double width);
    Q_INVOKABLE void dragEnd();
    // A drag given up (the pointer was taken away): back to the value, nothing reported.
    Q_INVOKABLE void dragCancel();
    // direction +1 (Right, Up, increase) or -1 (Left, Down, decrease).
    Q_INVOKABLE void stepBy(int direction);

signals:
    void moved(double fraction);
    void moveEnded(double fraction);
    void shownChanged();
    void stepChanged();
    void interactiveChanged();

private:
    double stepped(int direction) const;
    double at(double x, double width) const;
    void set(double fraction);  // moved, then moveEnded

    double value_ = 0;
    double step_ = 0.05;
    bool interactive_ = true;
    double inset_ = 0;
    bool reportDragStart_ = false;
    std::optional<double> drag_;
};

class InterpolatedPosition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Milliseconds, as QML handles them.
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY inputChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY inputChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY inputChanged)
    Q_PROPERTY(double shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY inputChanged)

public:
    static constexpr microseconds kMaxLead{500'000};
    static constexpr microseconds kStep{250'000};  // the player publishes its position as often
    using Clock = std::function<microseconds()>;  // a monotonic time

    explicit InterpolatedPosition(QObject* parent = nullptr);
    ~InterpolatedPosition() override;

    double position() const noexcept { return to_ms(position_); }
    void setPosition(double ms);
    double duration() const noexcept { return to_ms(duration_); }
    void setDuration(double ms);
    bool playing() const noexcept { return playing_; }
    void setPlaying(bool playing);
    double rate() const noexcept { return rate_; }
    void setRate(double rate);
    double shown() const noexcept { return to_ms(shown_); }
    microseconds shownPosition() const noexcept { return shown_; }
    bool ticking() const noexcept { return playing_; }

    // Replaces the clock (tests); rebases on it. The built-in ticker keeps running on its timer.
    void setClock(Clock clock);
    // One step: moves the shown position on while playing.
    Q_INVOKABLE void tick();

signals:
    void inputChanged();
    void shownChanged();

private:
    static double to_ms(microseconds v) { return static_cast<double>(v.count()) / 1000.0; }
    static microseconds from_ms(double ms);
    void rebase();

    Clock clock_;
    bool pacing_ = false;  // joined the pace
    microseconds position_{0}, duration_{0}, base_{0}, shown_{0}, since_{0};
    bool playing_ = false;
    double rate_ = 1.0;
};

}  // namespace kestova::views
