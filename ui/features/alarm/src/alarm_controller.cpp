/*
 * Takes the alarm from its stored settings to a ringing queue and back. Building it subscribes to
 * the timer and queues the load, which reads the settings and any leftover snooze and then arms
 * the next ring. When the timer fires, the following ring is armed before the music starts, with
 * the built-in sound as fallback and a rising volume if asked for. The methods are coroutines, so
 * the controller may be gone or the ringing stopped after a co_await; hence the weak lifetime
 * token and the repeated look at the ringing flag. The providers at the end connect it to its
 * services and open the ringing screen.
 */
#include "kestova/alarm/alarm_controller.hpp"

#include <QtCore/QLoggingCategory>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <random>

#include "kestova/alarm/alarm_music.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvAlarm, "kestova.alarm")

namespace kestova::alarm {

namespace {
const QString kStoreKey = QStringLiteral("alarm");
// Holds the end of the snooze in milliseconds since the epoch, or a JSON null when there is none.
const QString kSnoozeKey = QStringLiteral("alarm.snooze");
}

// The square makes the start gentle: half of kRampSteps gives 0.25 (or the floor, if that is
// higher) and the last step gives 1.0.
double ramp_volume(int n) {
    const double x = double(n) / kRampSteps;
    return std::clamp(x * x, kRampFloor, 1.0);
}

QCoro::Task<void> AlarmGate::wait() {
    // A signal emitted earlier is not seen by a later co_await, so an open gate must return here
    // or the caller would wait for ever.
    if (open_) co_return;
    co_await qCoro(this, &AlarmGate::opened);
}

AlarmController::~AlarmController() = default;

AlarmState AlarmController::build(state::Ref ref) {
    services_ = ref.read(alarmServicesProvider);
    api_ = ref.read(alarmApiProvider);
    loaded_ = std::make_shared<AlarmGate>();
    std::weak_ptr<const void> alive = lifetime();
    firedListener_ = api_->listen([this, alive] {
        if (alive.expired()) return;
        ring();
    });
    clockListener_ = api_->listenClock([this, alive] {
        if (alive.expired()) return;
        reschedule();
    });
    // The api is captured by value so that the ids go back to the object that gave them out.
    ref.onDispose([this, api = api_, id = firedListener_, clockId = clockListener_] {
        api->unlisten(id);
        api->unlistenClock(clockId);
        playbackWatch_.reset();
        cancelRamp();
    });
    // Queued because load changes the state, and build has to return the first one before that.
    QMetaObject::invokeMethod(loaded_.get(), [this, alive, gate = loaded_] {
        if (alive.expired()) return;
        // No captures: a coroutine copies its parameters into its own frame, while captures would
        // die with this temporary lambda at the first suspension.
        [](AlarmController* self, std::shared_ptr<AlarmGate> gate) -> QCoro::Task<void> {
            try {
                co_await self->load();
            } catch (const std::exception& e) {
                qCWarning(kvAlarm) << "alarm not loaded:" << e.what();
            }
            // Opened after a failed load too, or a waiting save would never go on.
            gate->open();
        }(this, gate);
    }, Qt::QueuedConnection);
    return AlarmState{};
}

// Changes a copy and sets it once, so watchers see fields changed together in one step.
void AlarmController::update(const std::function<void(AlarmState&)>& change) {
    AlarmState s = state();
    change(s);
    setState(std::move(s));
}

QCoro::Task<void> AlarmController::loaded() {
    // The local pointer keeps the gate alive while waiting, even if the controller goes.
    std::shared_ptr<AlarmGate> gate = loaded_;
    co_await gate->wait();
}

QCoro::Task<void> AlarmController::load() {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AlarmApi> api = api_;
    AlarmSettings settings;
    try {
        std::shared_ptr<playback::SettingsStore> store = services_.store();
        // The text, not the value: QJsonValue reads 30.0 as the integer 30.
        const std::optional<QString> stored = co_await store->readText(kStoreKey);
        if (stored) settings = AlarmSettings::fromText(stored->toStdString());
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "stored alarm unreadable, defaults used:" << e.what();
    }
    if (alive.expired()) co_return;
    std::optional<QDateTime> snoozed;
    try {
        std::shared_ptr<playback::SettingsStore> store = services_.store();
        const QJsonValue stored = co_await store->read(kSnoozeKey);
        if (stored.isDouble()) snoozed = QDateTime::fromMSecsSinceEpoch(qint64(stored.toDouble()));
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "stored snooze unreadable:" << e.what();
    }
    if (alive.expired()) co_return;
    // A snooze that passed while the app was closed is not caught up.
    const bool snoozeLeft = snoozed && *snoozed > services_.now();
    update([&](AlarmState& s) {
        s.settings = settings;
        // A snooze set while the stored one was being read is newer and wins.
        if (snoozeLeft && !s.snoozedUntil) s.snoozedUntil = snoozed;
    });
    // Unless a newer snooze was set, snoozedUntil is empty here, so this writes null over the
    // passed one.
    if (snoozed && !snoozeLeft) keepSnooze();
    const bool exact = co_await api->canExact();
    if (alive.expired()) co_return;
    update([&](AlarmState& s) { s.exactAllowed = exact; });
    co_await reschedule();
    if (alive.expired()) co_return;
    if (co_await api->takeLaunch()) {
        if (alive.expired()) co_return;
        co_await ring();
    }
}

QCoro::Task<void> AlarmController::reschedule() {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AlarmApi> api = api_;
    const QDateTime now = services_.now();
    std::optional<QDateTime> next;
    // A snooze still ahead goes before the weekly schedule and does not look at enabled: a
    // one-shot alarm is already switched off by its first ring, yet its snooze must ring.
    if (state().snoozedUntil && *state().snoozedUntil > now) next = state().snoozedUntil;
    else next = nextAlarm(state().settings, now);
    update([&](AlarmState& s) { s.next = next; });
    if (!next) {
        co_await api->cancel();
        co_return;
    }
    co_await api->schedule(*next);
    if (alive.expired()) co_return;
    update([](AlarmState& s) { s.exactAllowed = true; });
}

// One writer runs per key, so an older value cannot land after a newer one. If A is being written
// when B and then C arrive, the store gets A and C, and B is skipped. The calls for B and C return
// at once, before their value is stored.
QCoro::Task<void> AlarmController::write(QString key, QJsonValue value) {
    pendingWrites_[key] = std::move(value);
    if (writing_.count(key)) co_return;  // the running write takes the newest value after its own
    std::weak_ptr<const void> alive = lifetime();
    writing_.insert(key);
    std::function<std::shared_ptr<playback::SettingsStore>()> storeOf = services_.store;
    while (!alive.expired() && pendingWrites_.count(key)) {
        QJsonValue next = std::move(pendingWrites_[key]);
        // Taken out before the await: a value that arrives during the write puts the key back, and
        // the loop runs again. A failed write is logged and not tried again.
        pendingWrites_.erase(key);
        try {
            std::shared_ptr<playback::SettingsStore> store = storeOf();
            co_await store->write(key, next);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "alarm settings not stored:" << key << e.what();
        }
    }
    if (!alive.expired()) writing_.erase(key);
}

QCoro::Task<void> AlarmController::keepSnooze() {
    const std::optional<QDateTime> until = state().snoozedUntil;
    // Named: a temporary in the co_await's full-expression is destroyed twice (g++ 12).
    QJsonValue value = until ? QJsonValue(qint64(until->toMSecsSinceEpoch())) : QJsonValue();
    QString key = kSnoozeKey;
    co_await write(std::move(key), std::move(value));
}

QCoro::Task<void> AlarmController::save(AlarmSettings settings) {
    std::weak_ptr<const void> alive = lifetime();
    // Without this wait, a load still running would put the stored settings over the ones saved
    // here.
    co_await loaded();
    if (alive.expired()) co_return;
    const bool wasSnoozed = state().snoozedUntil.has_value();
    update([&](AlarmState& s) {
        s.settings = settings;
        // Saving ends a running snooze; otherwise reschedule would still choose it over the new
        // settings.
        s.snoozedUntil.reset();
    });
    if (wasSnoozed) keepSnooze();
    QJsonValue stored = settings.toJson();
    QString key = kStoreKey;
    co_await write(std::move(key), std::move(stored));
    if (alive.expired()) co_return;
    co_await reschedule();
}

QCoro::Task<void> AlarmController::refreshPermission() {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AlarmApi> api = api_;
    const bool exact = co_await api->canExact();
    if (alive.expired()) co_return;
    update([&](AlarmState& s) { s.exactAllowed = exact; });
    // Armed again only when exact rings are allowed; otherwise the ring already set stays as it
    // is.
    if (exact) co_await reschedule();
}

QCoro::Task<void> AlarmController::ring() {
    if (state().ringing) co_return;
    std::weak_ptr<const void> alive = lifetime();
    const bool wasSnoozed = state().snoozedUntil.has_value();
    // Set before the first co_await, so that a second fire in the meantime returns at the top. The
    // snooze is cleared here as well, before the next ring is worked out.
    update([](AlarmState& s) {
        s.ringing = true;
        s.snoozedUntil.reset();
    });
    if (wasSnoozed) keepSnooze();
    soundPlaying_ = false;
    recovering_ = false;
    skipped_ = 0;
    lastTold_.reset();
    toldMeanwhile_.reset();
    const AlarmSettings settings = state().settings;
    // Without days the alarm rings once, so it is stored as disabled before any music starts; save
    // also reschedules. The ring after a snooze of such an alarm finds enabled already false and
    // takes the other branch.
    if (settings.days.empty() && settings.enabled) {
        AlarmSettings once = settings;
        once.enabled = false;
        co_await save(once);
    } else {
        co_await reschedule();
    }
    if (alive.expired()) co_return;
    // A copy, so the function objects and what they capture outlive the suspensions below even if
    // the controller does not.
    AlarmServices services = services_;
    std::vector<playback::QueueEntry> music = co_await services.music(settings.source);
    if (alive.expired()) co_return;
    std::shared_ptr<playback::MediaEngine> engine = services.engine ? services.engine() : nullptr;
    if (!engine || !state().ringing) co_return;
    // The upper bound for the failed tracks that recover skips.
    tracks_ = int(music.size());
    bool started = false;
    try {
        // Set before play, so the first track does not start at the level left from earlier
        // listening.
        co_await engine->setVolume(settings.gradual ? kRampFloor : 1.0);
        if (alive.expired() || !state().ringing) co_return;
        if (!music.empty()) {
            co_await services.play(std::move(music));
            started = true;
        }
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "alarm music not started:" << e.what();
    }
    if (alive.expired() || !state().ringing) co_return;  // stopped while the music was starting
    if (services.watchPlayback) {
        // Assigned only while still ringing; stop drops this handle to end the watch.
        playbackWatch_ = services.watchPlayback([this, alive](const playback::PlaybackSnapshot& s) {
            if (!alive.expired()) followPlayback(s);
        });
    }
    if (!started) co_await playSound();  // nothing to play, or it did not start
    else followPlayback(engine->current());  // a track that failed before the watch began
    if (alive.expired() || !state().ringing || !settings.gradual) co_return;
    try {
        co_await engine->setVolume(kRampFloor);
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "alarm volume not set:" << e.what();
    }
    if (alive.expired() || !state().ringing) co_return;
    rampUp(engine);
}

void AlarmController::followPlayback(const playback::PlaybackSnapshot& s) {
    if (!state().ringing) return;
    // What the engine tells while a recovery moves the queue on (the next track failing at once,
    // say) waits until the recovery ended: taken now, it would be neither acted on nor, when told
    // again, a change.
    if (recovering_) {
        // Only the latest snapshot is kept; recover hands it back here when it is done.
        toldMeanwhile_ = s;
        return;
    }
    // Only a change counts: the engine tells an end or a failure more than once, and a second
    // recovery would open the sound again over the first. The same status of another item is a
    // change: two tracks that fail in a row are two failures.
    const Told told{s.source ? std::optional<QUrl>(s.source->uri) : std::nullopt, s.status};
    if (lastTold_ == told) return;
    // Other statuses are remembered as well. The built-in sound keeps one address, so only a
    // status between two ends, such as playing, makes its second end a change that starts it
    // again.
    lastTold_ = told;
    if (s.status == playback::PlaybackStatus::error) {
        if (soundPlaying_) return;  // even the built-in sound fails: the screen still rings
        qCWarning(kvAlarm) << "alarm track failed, skipped:" << (s.error ? s.error->message : QString());
        recover(true);
    } else if (s.status == playback::PlaybackStatus::ended) {
        // The queue moves on by itself while it has a next entry; the built-in sound rings again.
        if (soundPlaying_ || !services_.hasNext || !services_.hasNext()) recover(false);
    }
}

// Moves on after a failure or an end. A failure tries the next track until the skips reach the
// number of tracks: with three tracks, failures one and two call next and the third plays the
// built-in sound. The count runs over the whole ring and is not reset by a track that plays well.
// An end goes straight to the built-in sound, since the caller has found no next entry.
QCoro::Task<void> AlarmController::recover(bool failed) {
    std::weak_ptr<const void> alive = lifetime();
    recovering_ = true;
    toldMeanwhile_.reset();
    try {
        const bool more = !soundPlaying_ && services_.hasNext && services_.hasNext() && services_.next;
        if (failed && more && ++skipped_ < std::max(tracks_, 1)) {
            co_await services_.next();
        } else {
            co_await playSound();
        }
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "alarm music not moved on:" << e.what();
    }
    if (alive.expired()) co_return;
    // Cleared before the replay, or followPlayback would only store the snapshot again. The
    // exchange empties the slot first because the replay may start another recovery.
    recovering_ = false;
    if (std::optional<playback::PlaybackSnapshot> meanwhile = std::exchange(toldMeanwhile_, std::nullopt))
        followPlayback(*meanwhile);
}

QCoro::Task<void> AlarmController::playSound() {
    std::weak_ptr<const void> alive = lifetime();
    // With no sound the method returns without an error, and the state stays ringing.
    const std::optional<playback::QueueEntry> sound = services_.sound ? services_.sound() : std::nullopt;
    if (!sound || !services_.play) co_return;
    // Set before play, so that an error told while it starts counts as the sound's own and does
    // not start another recovery.
    soundPlaying_ = true;
    std::vector<playback::QueueEntry> entries{*sound};
    try {
        co_await services_.play(std::move(entries));
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "alarm sound not started:" << e.what();
    }
}

void AlarmController::rampUp(std::shared_ptr<playback::MediaEngine> engine) {
    cancelRamp();
    rampStep_ = 0;
    rampTimer_ = std::make_unique<QTimer>();
    rampTimer_->setInterval(services_.rampPeriodMs);
    // The lambda keeps the engine alive but holds the controller as a plain pointer, so the timer
    // must be cancelled when the controller is disposed, as build arranges.
    QObject::connect(rampTimer_.get(), &QTimer::timeout, rampTimer_.get(), [this, engine] {
        ++rampStep_;
        // A step that fails is dropped: each one sets an absolute volume, so the next does not
        // depend on it.
        [](std::shared_ptr<playback::MediaEngine> e, double v) -> QCoro::Task<void> {
            try {
                co_await e->setVolume(v);
            } catch (...) {
            }
        }(engine, ramp_volume(rampStep_));
        if (rampStep_ >= kRampSteps) rampTimer_->stop();
    });
    rampTimer_->start();
}

// Stopping prevents further timeouts before the deferred deletion, and release leaves the member
// null so that rampUp can install a new timer at once.
void AlarmController::cancelRamp() {
    if (!rampTimer_) return;
    rampTimer_->stop();
    rampTimer_.release()->deleteLater();  // may be inside its own timeout
}

QCoro::Task<void> AlarmController::stop() {
    std::weak_ptr<const void> alive = lifetime();
    // Cancelled first, or a later step would change the volume again after it is put back to 1.0
    // below.
    cancelRamp();
    playbackWatch_.reset();  // the pause below is no failure to mend
    soundPlaying_ = false;
    std::shared_ptr<AlarmApi> api = api_;
    std::shared_ptr<playback::MediaEngine> engine = services_.engine ? services_.engine() : nullptr;
    if (engine) {
        try {
            if (services_.pause) {
                // A local copy, so the function and its captures live until its coroutine ends.
                std::function<QCoro::Task<void>()> pause = services_.pause;
                co_await pause();
            } else {
                co_await engine->pause();
            }
            // Undoes the ramp, or later listening would stay at the level it had reached.
            co_await engine->setVolume(1.0);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "alarm music not paused:" << e.what();
        }
    }
    if (alive.expired()) co_return;
    update([](AlarmState& s) { s.ringing = false; });
    co_await api->ringEnded();
    if (alive.expired()) co_return;
    co_await reschedule();  // whatever happened meanwhile, the next ring is armed
}

QCoro::Task<void> AlarmController::snooze() {
    std::weak_ptr<const void> alive = lifetime();
    // stop arms the regular ring; the reschedule below replaces it with the snooze, which is
    // counted from the moment stop has finished.
    co_await stop();
    if (alive.expired()) co_return;
    const QDateTime until = services_.now().addSecs(kSnoozeSecs);
    update([&](AlarmState& s) { s.snoozedUntil = until; });
    // Not awaited, so a slow store does not hold up arming the ring.
    keepSnooze();
    co_await reschedule();
}

const state::Provider<AlarmServices> alarmServicesProvider =
    state::Provider<AlarmServices>([](state::Ref ref) { return real_alarm_services(ref.container()); })
        .named("alarmServices");

const state::Provider<std::shared_ptr<AlarmApi>> alarmApiProvider =
    state::Provider<std::shared_ptr<AlarmApi>>([](state::Ref ref) -> std::shared_ptr<AlarmApi> {
        const AlarmServices& services = ref.read(alarmServicesProvider);
        return std::make_shared<TimerAlarmApi>(services.now, services.clockEvents ? services.clockEvents() : nullptr);
    }).named("alarmApi");

const state::NotifierProvider<AlarmController> alarmProvider =
    state::NotifierProvider<AlarmController>().named("alarm");

// Opens the screen only when ringing turns from false to true; other state changes during the same
// ring do not push the route again. The flag and the subscription sit in shared pointers because
// the callbacks outlive this function.
const state::Provider<bool> alarmKeeperProvider = state::Provider<bool>([](state::Ref ref) {
                                                      auto openRoute = ref.read(alarmServicesProvider).openRoute;
                                                      auto was = std::make_shared<bool>(false);
                                                      auto sub = std::make_shared<state::Subscription>(
                                                          ref.container().watch(alarmProvider, [was, openRoute](const AlarmState& s) {
                                                              if (s.ringing && !*was && openRoute) openRoute(QStringLiteral("/alarm"));
                                                              *was = s.ringing;
                                                          }));
                                                      ref.onDispose([sub] { *sub = state::Subscription(); });
                                                      return true;
                                                  }).named("alarmKeeper");

}  // namespace kestova::alarm
