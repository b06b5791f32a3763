// The pace of what moves for playing media (playing bars, a seek bar's wave, a turning record):
// one step every kInterval, in time with the player's position reports, so that the window draws
// one frame a step for all of them and for the shown position, never one on every vsync.
//
// Pace is the one clock. The playback calls `beat()` on each position report while playing: a step
// is taken at once (unless one was taken less than half an interval ago). The clock steps by
// itself only where reports are missing: kFillIn after the last report, then every kInterval. A
// report a little late (reports come at the player's pace, never exactly on the interval) is
// therefore not preceded by a step of the clock's own: the window draws one frame per report,
// not two a few milliseconds apart.
// It runs only while something uses it (a running KvCycle, a playing InterpolatedPosition), so a
// paused window wakes for nothing.
//
// KvCycle (QML) is a repeating value 0 → 1 over `period` ms that moves on one step of the pace at
// a time while `running`. Stopped, it keeps its value and goes on from there.
//
// UI thread only; nothing here throws.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace kestova::design {

class Pace : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{250};  // the player publishes its position as often
    static constexpr std::chrono::milliseconds kFillIn = kInterval + kInterval / 2;
    static Pace* instance();

    // A position report of the playing media.
    void beat();
    bool running() const { return listeners_ > 0; }
    // Each user joins while it needs the steps and leaves once, when it no longer does.
    void join();
    void leave();
    // The time until the clock steps by itself (while running).
    std::chrono::milliseconds untilOwnStep() const { return timer_.remainingTimeAsDuration(); }

signals:
    void stepped();

private:
    Pace();
    void step(std::chrono::milliseconds next);

    int listeners_ = 0;
    QTimer timer_;
    QElapsedTimer last_;  // since the last step
};

class KvCycle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int interval READ interval CONSTANT)
public:
    explicit KvCycle(QObject* parent = nullptr) : QObject(parent) {}
    ~KvCycle() override;

    bool running() const { return running_; }
    void setRunning(bool running);
    int period() const { return period_; }
    void setPeriod(int period);
    double value() const { return value_; }
    void setValue(double value);
    static int interval() { return static_cast<int>(Pace::kInterval.count()); }

signals:
    void runningChanged();
    void periodChanged();
    void valueChanged();

private:
    void step();

    bool running_ = false;
    int period_ = 1000;
    double value_ = 0;
};

}  // namespace kestova::design
