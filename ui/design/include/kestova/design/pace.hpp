// The pace of what moves for playing media (playing bars, a seek bar's wave, a turning record):
// one step every kInterval, in time with the player's position reports, so that the window draws
// one frame a step for all of them and for the shown position, never one on every vsync.
//
// Pace is the one clock. The playback calls `beat()` on each position report while playing: a step
// is taken at once (unless one was taken less than half an interval ago) and the next one follows
// kInterval later unless another report comes first; without reports the clock steps by itself.
// It runs only while at least one KvCycle runs, so a paused window wakes for nothing.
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
    static Pace* instance();

    // A position report of the playing media.
    void beat();
    bool running() const { return listeners_ > 0; }

signals:
    void stepped();

private:
    friend class KvCycle;
    Pace();
    void join();
    void leave();
    void step();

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
