/*
 * Turns the alarm state of a state container into texts and lists for a QML screen, and the
 * screen's actions into calls on the alarm's notifier. State comes in through attach(), which
 * watches the alarm and the play queue, keeps copies in members and emits signals; the text
 * getters format those copies on each call. Changes go the other way: a setter copies the current
 * settings, alters its part and hands the whole to save(), and the result comes back through the
 * watch. Nothing is watched until componentComplete() has run and a container is found.
 */
#include "kestova/alarm/alarm_screen_model.hpp"

#include <QtQml/QQmlEngine>

#include "kestova/alarm/alarm_controller.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

namespace kestova::alarm {

namespace {

// Only the instant is handed on, as milliseconds since the epoch; the zone carried by the
// QDateTime does not reach the formatter.
QString format(const QDateTime& at, const QString& intlLocale, const char* skeleton) {
    return QString::fromStdString(
        l10n::format_date(intlLocale.toStdString(), at.toMSecsSinceEpoch(), skeleton));
}

QString intl() { return l10n::L10nQml::instance()->intlLocale(); }
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// The size is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QString alarm_when(const QDateTime& at, const QString& intlLocale) {
    QString date = format(at, intlLocale, "MMMMEEEEd");
    // Some languages write day names in lower case: French "mardi 1 décembre" becomes "Mardi 1
    // décembre". The check keeps an empty result from being indexed.
    if (!date.isEmpty()) date[0] = date[0].toUpper();
    return date + QStringLiteral(" · ") + format(at, intlLocale, "Hm");
}

QStringList alarm_day_labels(const QString& intlLocale) {
    QStringList out;
    // 7 December 2026 is a Monday; noon keeps the day the same in every zone near ours.
    const QDateTime monday(QDate(2026, 12, 7), QTime(12, 0));
    // Short day names carry a dot in some languages, so "lun." becomes "lun".
    for (int i = 0; i < 7; ++i) out << format(monday.addDays(i), intlLocale, "E").remove(QLatin1Char('.'));
    return out;
}

AlarmScreenModel::AlarmScreenModel(QObject* parent) : QObject(parent) {
    now_ = QDateTime::currentDateTime();
    // The shown minute lags the wall clock by about ten seconds at most. The timer starts in
    // componentComplete(), so until then now_ keeps the time of construction.
    clock_.setInterval(10000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        now_ = QDateTime::currentDateTime();
        emit clockChanged();
    });
    // The getters look up language and texts on each call, so no text is rebuilt here; the signals
    // make the bindings read again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit stateChanged();
        emit clockChanged();
    });
}

AlarmScreenModel::~AlarmScreenModel() { *alive_ = false; }

// A container set by hand wins over the one attached to the QML engine. The result is null for a
// model created outside QML with none set, so callers must check it.
state::Container* AlarmScreenModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// Before completion the container is only remembered, and componentComplete() attaches to it;
// later a change attaches at once.
void AlarmScreenModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit containerChanged();
    if (complete_) attach();
}

void AlarmScreenModel::componentComplete() {
    complete_ = true;
    clock_.start();
    attach();
}

void AlarmScreenModel::attach() {
    state::Container* c = effective();
    if (!c) return;
    alarmWatch_ = c->watch(alarmProvider, [this](const AlarmState& s) {
        state_ = s;
        emit stateChanged();
    });
    // The explicit read supplies the value that holds now, so the model does not depend on the
    // watcher being called first.
    state_ = c->read(alarmProvider);
    auto onQueue = [this](const playback::QueueState& q) {
        const playback::QueueEntry* e = q.current();
        QString title = e ? e->title : QString();
        QString artist = e && e->artist ? *e->artist : QString();
        // The queue can change without the current track changing; bindings are told only when
        // title or artist differ.
        if (title == playingTitle_ && artist == playingArtist_) return;
        playingTitle_ = title;
        playingArtist_ = artist;
        emit playingChanged();
    };
    queueWatch_ = c->watch(playback::queueProvider, onQueue);
    onQueue(c->read(playback::queueProvider));
    emit stateChanged();
}

QString AlarmScreenModel::timeText() const {
    return format(QDateTime(QDate(2026, 12, 7), QTime(hour(), minute())), intl(), "Hm");
}

// Tests the next ring and not the enabled flag, because a snooze can be pending while the alarm is
// switched off.
QString AlarmScreenModel::statusText() const {
    if (!state_.next) return qs(texts().alarmOff());
    const std::string when = alarm_when(*state_.next, intl()).toStdString();
    return QString::fromStdString(l10n::fill(texts().alarmNext(), {{"when", when}}));
}

QString AlarmScreenModel::nextRingShort() const {
    return state_.next ? format(*state_.next, intl(), "Hm") : qs(texts().settingsOff());
}

QVariantList AlarmScreenModel::days() const {
    QVariantList out;
    const QStringList labels = alarm_day_labels(intl());
    // Days run from 1, Monday, to 7, Sunday, as in QDate::dayOfWeek(), while the labels count from
    // 0.
    for (int d = 1; d <= 7; ++d) {
        out << QVariantMap{{QStringLiteral("day"), d}, {QStringLiteral("label"), labels.value(d - 1)},
                           {QStringLiteral("selected"), state_.settings.days.count(d) > 0}};
    }
    return out;
}

QString AlarmScreenModel::clockText() const { return format(now_, intl(), "Hm"); }
QString AlarmScreenModel::dateText() const { return format(now_, intl(), "MMMMEEEEd"); }

// The task is not awaited and state_ is not touched here. Without a container the change is
// dropped.
void AlarmScreenModel::save(AlarmSettings settings) {
    state::Container* c = effective();
    if (!c) return;
    c->notifier(alarmProvider).save(std::move(settings));
}

void AlarmScreenModel::setEnabled(bool on) {
    AlarmSettings s = state_.settings;
    s.enabled = on;
    save(s);
}

void AlarmScreenModel::setGradual(bool on) {
    AlarmSettings s = state_.settings;
    s.gradual = on;
    save(s);
}

void AlarmScreenModel::toggleDay(int day) {
    if (day < 1 || day > 7) return;
    AlarmSettings s = state_.settings;
    // erase() returns how many it removed, so 0 means the day was not chosen and is added. Tapping
    // 6 on {6} leaves an empty set, which nextAlarm() takes as any day.
    if (!s.days.erase(day)) s.days.insert(day);
    save(s);
}

// An unknown name keeps the present source, yet the settings are still saved.
void AlarmScreenModel::setSource(const QString& name) {
    AlarmSettings s = state_.settings;
    for (AlarmSource candidate : {AlarmSource::mix, AlarmSource::favorites, AlarmSource::all}) {
        if (alarm_source_name(candidate) == name) s.source = candidate;
    }
    save(s);
}

// Values out of range are pulled in, so 24:75 becomes 23:59. Choosing a time also switches the
// alarm on.
void AlarmScreenModel::pickTime(int hour, int minute) {
    AlarmSettings s = state_.settings;
    s.hour = std::clamp(hour, 0, 23);
    s.minute = std::clamp(minute, 0, 59);
    s.enabled = true;
    save(s);
}

void AlarmScreenModel::refreshPermission() {
    if (state::Container* c = effective()) c->notifier(alarmProvider).refreshPermission();
}

void AlarmScreenModel::stop() {
    state::Container* c = effective();
    if (!c) return;
    // The coroutine takes what it needs as parameters, which live in its frame. Captures would
    // live in the temporary closure, which is gone once this statement ends, while the coroutine
    // may still be suspended.
    [](AlarmController& ctl, QPointer<AlarmScreenModel> self) -> QCoro::Task<void> {
        co_await ctl.stop();
        if (self) emit self->stopped();
    }(c->notifier(alarmProvider), QPointer<AlarmScreenModel>(this));
}

void AlarmScreenModel::snooze() {
    state::Container* c = effective();
    if (!c) return;
    [](state::Container* c, QPointer<AlarmScreenModel> self) -> QCoro::Task<void> {
        QPointer<state::Container> container(c);
        co_await c->notifier(alarmProvider).snooze();
        // Model and container may both have been destroyed during the wait; either one missing
        // ends the coroutine without a signal.
        if (!self || !container) co_return;
        const AlarmState& s = container->read(alarmProvider);
        // Stays empty when no ring is pending after the snooze, and the signal is emitted all the
        // same.
        QString text;
        if (s.next) {
            const std::string time = format(*s.next, intl(), "Hm").toStdString();
            text = QString::fromStdString(l10n::fill(texts().alarmRingsAgain(), {{"time", time}}));
        }
        emit self->snoozed(text);
    }(c, QPointer<AlarmScreenModel>(this));
}

void AlarmScreenModel::leave() {
    state::Container* c = effective();
    if (!c) return;
    std::shared_ptr<router::Router> r = c->read(router::routerProvider);
    if (!r) return;
    // With nothing to go back to, the screen is left for the listen route.
    if (r->canPop()) r->pop();
    else r->go(QStringLiteral("/listen"));
}

}  // namespace kestova::alarm
