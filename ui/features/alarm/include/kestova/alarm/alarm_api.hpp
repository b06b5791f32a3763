// The alarm service: one pending ring at a time and a broadcast of the rings that are due.
//
// TimerAlarmApi keeps the ring in this process: a one-shot timer of the delay between the ring
// time and the present (zero when the time has passed), so an alarm rings only while the app runs.
// Each expiry is delivered to every listener on a later turn of the event loop. The clock is
// injectable so that tests do not wait on wall-clock time.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

namespace kestova::alarm {

using AlarmClock = std::function<QDateTime()>;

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
};

class TimerAlarmApi final : public QObject, public AlarmApi {
    Q_OBJECT
public:
    explicit TimerAlarmApi(AlarmClock clock, QObject* parent = nullptr);
    QCoro::Task<bool> schedule(QDateTime at) override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<bool> canExact() override;
    QCoro::Task<bool> takeLaunch() override;
    QCoro::Task<void> ringEnded() override;
    int listen(std::function<void()> onFired) override;
    void unlisten(int id) override;

    // The pending ring's time and delay, for tests and diagnostics.
    std::optional<QDateTime> pendingAt() const { return pendingAt_; }
    qint64 pendingDelayMs() const { return timer_.isActive() ? delayMs_ : -1; }
    // Delivers one due ring as the expiry of the timer would (tests).
    void fireNow();

private:
    void deliver();

    AlarmClock clock_;
    QTimer timer_;
    std::optional<QDateTime> pendingAt_;
    qint64 delayMs_ = 0;
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 1;
};

}  // namespace kestova::alarm
