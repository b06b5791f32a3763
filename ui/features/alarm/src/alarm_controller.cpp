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
}

double ramp_volume(int n) {
    const double x = double(n) / kRampSteps;
    return std::clamp(x * x, kRampFloor, 1.0);
}

QCoro::Task<void> AlarmGate::wait() {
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
    ref.onDispose([this, api = api_, id = firedListener_] {
        api->unlisten(id);
        cancelRamp();
    });
    QMetaObject::invokeMethod(loaded_.get(), [this, alive, gate = loaded_] {
        if (alive.expired()) return;
        [](AlarmController* self, std::shared_ptr<AlarmGate> gate) -> QCoro::Task<void> {
            try {
                co_await self->load();
            } catch (const std::exception& e) {
                qCWarning(kvAlarm) << "alarm not loaded:" << e.what();
            }
            gate->open();
        }(this, gate);
    }, Qt::QueuedConnection);
    return AlarmState{};
}

void AlarmController::update(const std::function<void(AlarmState&)>& change) {
    AlarmState s = state();
    change(s);
    setState(std::move(s));
}

QCoro::Task<void> AlarmController::loaded() {
    std::shared_ptr<AlarmGate> gate = loaded_;
    co_await gate->wait();
}

QCoro::Task<void> AlarmController::load() {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AlarmApi> api = api_;
    AlarmSettings settings;
    try {
        std::shared_ptr<playback::SettingsStore> store = services_.store();
        const QJsonValue stored = co_await store->read(kStoreKey);
        settings = AlarmSettings::fromJson(stored);
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "stored alarm unreadable, defaults used:" << e.what();
    }
    if (alive.expired()) co_return;
    update([&](AlarmState& s) { s.settings = settings; });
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

QCoro::Task<void> AlarmController::write(QJsonValue value) {
    pendingWrite_ = std::move(value);
    if (writing_) co_return;  // the running write takes the newest value after its own
    std::weak_ptr<const void> alive = lifetime();
    writing_ = true;
    std::function<std::shared_ptr<playback::SettingsStore>()> storeOf = services_.store;
    while (!alive.expired() && pendingWrite_) {
        QJsonValue next = std::move(*pendingWrite_);
        pendingWrite_.reset();
        try {
            std::shared_ptr<playback::SettingsStore> store = storeOf();
            co_await store->write(kStoreKey, next);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "alarm settings not stored:" << e.what();
        }
    }
    if (!alive.expired()) writing_ = false;
}

QCoro::Task<void> AlarmController::save(AlarmSettings settings) {
    std::weak_ptr<const void> alive = lifetime();
    co_await loaded();
    if (alive.expired()) co_return;
    update([&](AlarmState& s) {
        s.settings = settings;
        s.snoozedUntil.reset();
    });
    co_await write(settings.toJson());
    if (alive.expired()) co_return;
    co_await reschedule();
}

QCoro::Task<void> AlarmController::refreshPermission() {
    std::weak_ptr<const void> alive = lifetime();
    std::shared_ptr<AlarmApi> api = api_;
    const bool exact = co_await api->canExact();
    if (alive.expired()) co_return;
    update([&](AlarmState& s) { s.exactAllowed = exact; });
    if (exact) co_await reschedule();
}

QCoro::Task<void> AlarmController::ring() {
    if (state().ringing) co_return;
    std::weak_ptr<const void> alive = lifetime();
    update([](AlarmState& s) {
        s.ringing = true;
        s.snoozedUntil.reset();
    });
    const AlarmSettings settings = state().settings;
    if (settings.days.empty() && settings.enabled) {
        AlarmSettings once = settings;
        once.enabled = false;
        co_await save(once);
    } else {
        co_await reschedule();
    }
    if (alive.expired()) co_return;
    AlarmServices services = services_;
    std::vector<playback::QueueEntry> music = co_await services.music(settings.source);
    if (alive.expired()) co_return;
    std::shared_ptr<playback::MediaEngine> engine = services.engine ? services.engine() : nullptr;
    if (!engine || music.empty()) co_return;
    try {
        co_await engine->setVolume(settings.gradual ? kRampFloor : 1.0);
        co_await services.play(std::move(music));
        if (alive.expired() || !settings.gradual) co_return;
        co_await engine->setVolume(kRampFloor);
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "alarm music not started:" << e.what();
        co_return;
    }
    if (alive.expired() || !state().ringing) co_return;  // stopped while the music was starting
    rampUp(engine);
}

void AlarmController::rampUp(std::shared_ptr<playback::MediaEngine> engine) {
    cancelRamp();
    rampStep_ = 0;
    rampTimer_ = std::make_unique<QTimer>();
    rampTimer_->setInterval(services_.rampPeriodMs);
    QObject::connect(rampTimer_.get(), &QTimer::timeout, rampTimer_.get(), [this, engine] {
        ++rampStep_;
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

void AlarmController::cancelRamp() {
    if (!rampTimer_) return;
    rampTimer_->stop();
    rampTimer_.release()->deleteLater();  // may be inside its own timeout
}

QCoro::Task<void> AlarmController::stop() {
    std::weak_ptr<const void> alive = lifetime();
    cancelRamp();
    std::shared_ptr<AlarmApi> api = api_;
    std::shared_ptr<playback::MediaEngine> engine = services_.engine ? services_.engine() : nullptr;
    if (engine) {
        try {
            co_await engine->pause();
            co_await engine->setVolume(1.0);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "alarm music not paused:" << e.what();
        }
    }
    if (alive.expired()) co_return;
    update([](AlarmState& s) { s.ringing = false; });
    co_await api->ringEnded();
}

QCoro::Task<void> AlarmController::snooze() {
    std::weak_ptr<const void> alive = lifetime();
    co_await stop();
    if (alive.expired()) co_return;
    const QDateTime until = services_.now().addSecs(kSnoozeSecs);
    update([&](AlarmState& s) { s.snoozedUntil = until; });
    co_await reschedule();
}

const state::Provider<AlarmServices> alarmServicesProvider =
    state::Provider<AlarmServices>([](state::Ref ref) { return real_alarm_services(ref.container()); })
        .named("alarmServices");

const state::Provider<std::shared_ptr<AlarmApi>> alarmApiProvider =
    state::Provider<std::shared_ptr<AlarmApi>>([](state::Ref ref) -> std::shared_ptr<AlarmApi> {
        return std::make_shared<TimerAlarmApi>(ref.read(alarmServicesProvider).now);
    }).named("alarmApi");

const state::NotifierProvider<AlarmController> alarmProvider =
    state::NotifierProvider<AlarmController>().named("alarm");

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
