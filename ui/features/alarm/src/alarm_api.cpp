/*
 * Holds one pending ring time on a QTimer and notices when the wall clock and the elapsed time
 * part. A periodic look compares two clock readings; a changed zone, a step of the clock or a wake
 * from sleep goes out as a signal. The timer side answers it by firing a ring that is already due,
 * or else by arming again and telling its clock listeners. A due ring leaves the timer side
 * through the event loop, after the pending time has been cleared.
 */
#include "kestova/alarm/alarm_api.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#ifdef Q_OS_LINUX
#include <QtDBus/QDBusConnection>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(kvAlarm)

namespace kestova::alarm {

// The zone goes first because wallMs counts from the epoch in UTC: a zone or daylight saving
// change leaves the drift at 0. If the wall clock gains 65000 ms while 5000 ms elapse, the drift
// is 60000; the sign is dropped, so steps back count too.
std::optional<ClockChange> clock_change(const ClockReading& before, const ClockReading& now, qint64 toleranceMs) {
    if (before.zoneId != now.zoneId || before.offsetSecs != now.offsetSecs) return ClockChange::zone;
    const qint64 drift = (now.wallMs - before.wallMs) - (now.monotonicMs - before.monotonicMs);
    if (std::llabs(drift) > toleranceMs) return ClockChange::stepped;
    return std::nullopt;
}

SystemClockEvents::SystemClockEvents(int periodMs, QObject* parent) : ClockEvents(parent) {
    monotonic_.start();
    last_ = read(monotonic_);
    timer_.setInterval(periodMs);
    connect(&timer_, &QTimer::timeout, this, &SystemClockEvents::look);
    timer_.start();
#ifdef Q_OS_LINUX
    // Without a system bus (a container, a test machine) the periodic look notices a resume.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() ||
        !bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                     SLOT(prepareForSleep(bool))))
        qCInfo(kvAlarm) << "no news of sleep from logind; resumes are noticed by the clock";
#endif
}

ClockReading SystemClockEvents::read(const QElapsedTimer& monotonic) {
    ClockReading r;
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    r.wallMs = now.toMSecsSinceEpoch();
    r.monotonicMs = monotonic.elapsed();
    r.zoneId = zone.id();
    r.offsetSecs = zone.offsetFromUtc(now);
    return r;
}

void SystemClockEvents::look() {
    const ClockReading now = read(monotonic_);
    const std::optional<ClockChange> change = clock_change(last_, now);
    // Replaced before the signal, so one step is told once. Each look compares with the look
    // before it, so slow drift below the tolerance per period does not add up.
    last_ = now;
    if (change) emit changed(*change);
}

void SystemClockEvents::prepareForSleep(bool sleeping) {
    // logind sends true before the sleep and false after it; only waking matters here.
    if (sleeping) return;
    // A fresh baseline, or the next look could report the same sleep again as a step.
    last_ = read(monotonic_);
    emit changed(ClockChange::resumed);
}

TimerAlarmApi::TimerAlarmApi(AlarmClock clock, std::shared_ptr<ClockEvents> events, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), events_(std::move(events)) {
    timer_.setSingleShot(true);
    // A coarse timer, the default, may be off by 5 percent, which is 24 minutes on a wait of eight
    // hours.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TimerAlarmApi::expire);
    if (events_) connect(events_.get(), &ClockEvents::changed, this, &TimerAlarmApi::clockChanged);
}

// Safe to repeat is not assumed of the caller's order: the old wait is stopped first, and a time
// already past becomes a wait of 0.
void TimerAlarmApi::arm() {
    timer_.stop();
    if (!pendingAt_) return;
    // QTimer takes an int of milliseconds: a week fits easily, a far date is capped (and re-armed
    // by the next reschedule long before it matters).
    delayMs_ = std::clamp<qint64>(clock_().msecsTo(*pendingAt_), 0, std::numeric_limits<int>::max());
    timer_.start(int(delayMs_));
}

void TimerAlarmApi::expire() {
    if (!pendingAt_) return;
    // A capped wait (2147483647 ms, about 24.8 days) ends here too, and arm starts the next
    // stretch.
    if (clock_() < *pendingAt_) {
        arm();  // early by the wall clock: the rest of the wait
        return;
    }
    // Cleared before the listeners run, so a time they schedule is not wiped.
    pendingAt_.reset();
    timer_.stop();
    fireNow();
}

void TimerAlarmApi::clockChanged(ClockChange change) {
    // A zone change does not fire: the pending moment was worked out for the old zone, and the
    // listeners below get to replace it first.
    if (change != ClockChange::zone && pendingAt_ && !(clock_() < *pendingAt_)) {
        expire();  // the clock moved past the ring while the timer waited
        return;
    }
    arm();
    std::vector<std::function<void()>> now;
    for (const auto& [id, f] : clockListeners_) now.push_back(f);
    for (const auto& f : now) f();
}

QCoro::Task<bool> TimerAlarmApi::schedule(QDateTime at) {
    pendingAt_ = at;
    arm();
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

// Both listener maps draw ids from one counter, so an id names a listener in one of them only.
int TimerAlarmApi::listen(std::function<void()> onFired) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(onFired));
    return id;
}

void TimerAlarmApi::unlisten(int id) { listeners_.erase(id); }

int TimerAlarmApi::listenClock(std::function<void()> onChange) {
    const int id = nextId_++;
    clockListeners_.emplace(id, std::move(onChange));
    return id;
}

void TimerAlarmApi::unlistenClock(int id) { clockListeners_.erase(id); }

void TimerAlarmApi::fireNow() {
    // Queued, so listeners run after expire has returned; Qt drops the call if this object is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void TimerAlarmApi::deliver() {
    // A listener may unlisten (or listen) while being told: tell a copy.
    std::vector<std::function<void()>> now;
    for (const auto& [id, f] : listeners_) now.push_back(f);
    for (const auto& f : now) f();
}

}  // namespace kestova::alarm
