// The alarm service: one pending ring at a time and a broadcast of the rings that are due.
//
// TimerAlarmApi keeps the ring in this process: a one-shot timer of the delay between the ring
// time and the present (zero when the time has passed), so an alarm rings only while the app runs.
// A ring is due when the wall clock has reached its time, not when the timer says so: a timer that
// expires early (the wall clock still reads 06:59:59.9) is armed again for the rest. Each due ring
// is delivered to every listener on a later turn of the event loop. The clock is injectable so
// that tests do not wait on wall-clock time.
//
// The timer runs on the monotonic clock, which neither follows a step of the wall clock nor, on
// Linux, runs during sleep. ClockEvents tells the service when the wall clock may have moved under
// it: after a step or a resume a ring whose time has come is delivered at once; otherwise (and
// after a change of time zone, which moves the local hour:minute) the clock listeners are told, so
// that the schedule is computed again.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestova::alarm {

using AlarmClock = std::function<QDateTime()>;

// What may have moved the wall clock under a pending ring.
enum class ClockChange { stepped, zone, resumed };

// The news of clock changes; the platform's watcher or a test emits it.
class ClockEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed(kestova::alarm::ClockChange change);
};

// One look at the clocks: the wall clock, the monotonic clock, the local zone and its offset.
struct ClockReading {
    qint64 wallMs = 0;
    qint64 monotonicMs = 0;
    QByteArray zoneId;
    int offsetSecs = 0;
};
// What changed between two looks: the zone (its name or its offset from UTC), else a step of the
// wall clock against the monotonic one by more than `toleranceMs` (a resume from sleep shows as
// one), else nothing.
std::optional<ClockChange> clock_change(const ClockReading& before, const ClockReading& now, qint64 toleranceMs = 2000);

// The watcher of this machine: a look at the clocks every few seconds (steps, zone changes, and a
// resume when nothing else tells it) and, on Linux, logind's PrepareForSleep on the system bus.
class SystemClockEvents final : public ClockEvents {
    Q_OBJECT
public:
    explicit SystemClockEvents(int periodMs = 5000, QObject* parent = nullptr);
    static ClockReading read(const QElapsedTimer& monotonic);
private slots:
    void prepareForSleep(bool sleeping);

private:
    void look();
    QTimer timer_;
    QElapsedTimer monotonic_;
    ClockReading last_;
};

class AlarmApi {
public:
    virtual ~AlarmApi() = default;
    // Arms the single pending ring for `at`, replacing any earlier one.
    virtual QCoro::Task<bool> schedule(QDateTime at) = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<bool> canExact() = 0;
    // Whether the app was started by a due alarm.
    virtual QCoro::Task<bool> takeLaunch() = 0;
    virtual QCoro::Task<void> ringEnded() = 0;
    // Listens to due rings until unlisten(id).
    virtual int listen(std::function<void()> onFired) = 0;
    virtual void unlisten(int id) = 0;
    // Listens to changes of the clock that call for a new schedule (the zone, a step that left the
    // pending ring in the future) until unlistenClock(id).
    virtual int listenClock(std::function<void()>) { return 0; }
    virtual void unlistenClock(int) {}
};

class TimerAlarmApi final : public QObject, public AlarmApi {
    Q_OBJECT
public:
    explicit TimerAlarmApi(AlarmClock clock, std::shared_ptr<ClockEvents> events = nullptr, QObject* parent = nullptr);
    QCoro::Task<bool> schedule(QDateTime at) override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<bool> canExact() override;
    QCoro::Task<bool> takeLaunch() override;
    QCoro::Task<void> ringEnded() override;
    int listen(std::function<void()> onFired) override;
    void unlisten(int id) override;
    int listenClock(std::function<void()> onChange) override;
    void unlistenClock(int id) override;

    // The pending ring's time and delay, for tests and diagnostics.
    std::optional<QDateTime> pendingAt() const { return pendingAt_; }
    qint64 pendingDelayMs() const { return timer_.isActive() ? delayMs_ : -1; }
    // Delivers one due ring as the expiry of the timer would (tests).
    void fireNow();
    // The timer's expiry (tests call it to stand for a timer that ran early or late).
    void expire();

private:
    void arm();
    void clockChanged(ClockChange change);
    void deliver();

    AlarmClock clock_;
    std::shared_ptr<ClockEvents> events_;
    QTimer timer_;
    std::optional<QDateTime> pendingAt_;
    qint64 delayMs_ = 0;
    std::map<int, std::function<void()>> listeners_;
    std::map<int, std::function<void()>> clockListeners_;
    int nextId_ = 1;
};

}  // namespace kestova::alarm
