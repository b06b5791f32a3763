#include "kestova/alarm/alarm_api.hpp"

#include <QtCore/QPointer>

#include <algorithm>
#include <vector>

namespace kestova::alarm {

TimerAlarmApi::TimerAlarmApi(AlarmClock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        pendingAt_.reset();
        fireNow();
    });
}

QCoro::Task<bool> TimerAlarmApi::schedule(QDateTime at) {
    timer_.stop();
    // QTimer takes an int of milliseconds: a week fits easily, a far date is capped (and re-armed
    // by the next reschedule long before it matters).
    delayMs_ = std::clamp<qint64>(clock_().msecsTo(at), 0, std::numeric_limits<int>::max());
    pendingAt_ = at;
    timer_.start(int(delayMs_));
    co_return true;
}

QCoro::Task<void> TimerAlarmApi::cancel() {
    timer_.stop();
    pendingAt_.reset();
    co_return;
}

QCoro::Task<bool> TimerAlarmApi::canExact() { co_return true; }
QCoro::Task<bool> TimerAlarmApi::takeLaunch() { co_return false; }
QCoro::Task<void> TimerAlarmApi::ringEnded() { co_return; }

int TimerAlarmApi::listen(std::function<void()> onFired) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(onFired));
    return id;
}

void TimerAlarmApi::unlisten(int id) { listeners_.erase(id); }

void TimerAlarmApi::fireNow() {
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void TimerAlarmApi::deliver() {
    // A listener may unlisten (or listen) while being told: tell a copy.
    std::vector<std::function<void()>> now;
    for (const auto& [id, f] : listeners_) now.push_back(f);
    for (const auto& f : now) f();
}

}  // namespace kestova::alarm
