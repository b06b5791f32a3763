// The music alarm's controller (alarmProvider) and what it needs of the rest of the app.
//
// AlarmController loads the stored settings once (on the next turn after its first build), then
// holds the only truth: save() makes new settings current at once, stores them and reschedules.
// A save issued before the load ended waits for it, so the load never overwrites it. Writes of the
// key "alarm" are chained and coalesced: a save issued while another write runs is written after
// it, and values overtaken before their turn are not written at all, so an older value is never
// stored after a newer one. Store failures are logged and swallowed; the settings stay in memory.
//
// Scheduling: a pending snooze later than now wins over the settings (also when the alarm is
// off), else nextAlarm(settings, now). There is never more than one pending ring. The schedule is
// computed again after every save, ring, stop and snooze, and whenever the alarm service reports a
// change of the clock (its zone, a step, a resume from sleep). A snooze is kept under
// "alarm.snooze" (its time in milliseconds since the epoch, null when none), so that it outlives a
// restart; one that passed while the app was closed is dropped.
//
// Ringing: ring() marks the state ringing (the keeper opens "/alarm"), moves the schedule on (a
// one-shot alarm is saved switched off), picks the music and plays it through the play queue in
// order, from its start. With gradual sound the engine starts at 0.08 and a ramp of 30 ticks of
// 2 s sets it to (n/30)^2, at least 0.08; without it the volume is 1.0. stop() ends the ramp,
// pauses the music through the queue, so that a move to the next track under way (a track that
// ended just then) stays paused too, and puts the volume back to 1.0; snooze() stops and rings
// again 600 s later.
// No music (no engine, an empty library, a failing call) still rings, so the user can stop it.
// While it rings, a track the engine fails to play is skipped; when no track is left to play (the
// queue ran out, every track failed, nothing was found) the built-in sound rings, over and over,
// until stop or snooze.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <vector>

#include "kestova/alarm/alarm_api.hpp"
#include "kestova/alarm/alarm_settings.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"

namespace kestova::alarm {

inline constexpr int kRampSteps = 30;
inline constexpr double kRampFloor = 0.08;
inline constexpr int kSnoozeSecs = 600;

// The ramp's volume at tick n (1..30).
double ramp_volume(int n);

// What the controller takes from the app; tests give their own.
struct AlarmServices {
    AlarmClock now;
    // The music for a source as queue entries; empty when nothing can play. Never throws.
    std::function<QCoro::Task<std::vector<playback::QueueEntry>>(AlarmSource)> music;
    // Replaces the play queue with the entries, in order, from the first one's start.
    std::function<QCoro::Task<void>(std::vector<playback::QueueEntry>)> play;
    std::function<std::shared_ptr<playback::MediaEngine>()> engine;  // none without an engine
    // Pauses the music so that it stays paused (the queue's pause); none: the engine's pause.
    std::function<QCoro::Task<void>()> pause;
    std::function<std::shared_ptr<playback::SettingsStore>()> store;
    std::function<void(QString)> openRoute;  // push of a route
    // The engine's snapshots while the answer is held.
    std::function<std::shared_ptr<void>(std::function<void(const playback::PlaybackSnapshot&)>)> watchPlayback;
    // Whether the play queue has an entry after the current one, and the move to it.
    std::function<bool()> hasNext;
    std::function<QCoro::Task<void>()> next;
    // The built-in sound as a queue entry; none when it cannot be had.
    std::function<std::optional<playback::QueueEntry>()> sound;
    // What tells the alarm service that the clock moved; none: nothing does.
    std::function<std::shared_ptr<ClockEvents>()> clockEvents;
    int rampPeriodMs = 2000;
};

// Opens once; awaiting an open gate goes on at once.
class AlarmGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    void open() {
        open_ = true;
        emit opened();
    }
    QCoro::Task<void> wait();
signals:
    void opened();

private:
    bool open_ = false;
};

class AlarmController : public state::Notifier<AlarmState> {
public:
    ~AlarmController() override;
    AlarmState build(state::Ref ref) override;

    QCoro::Task<void> save(AlarmSettings settings);
    QCoro::Task<void> refreshPermission();
    QCoro::Task<void> ring();
    QCoro::Task<void> stop();
    QCoro::Task<void> snooze();
    // Completes once the initial load has ended.
    QCoro::Task<void> loaded();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> reschedule();
    QCoro::Task<void> write(QString key, QJsonValue value);
    QCoro::Task<void> keepSnooze();
    // The music's failures while ringing: skip a failed track, else the built-in sound.
    void followPlayback(const playback::PlaybackSnapshot& s);
    QCoro::Task<void> recover(bool failed);
    QCoro::Task<void> playSound();
    void rampUp(std::shared_ptr<playback::MediaEngine> engine);
    void cancelRamp();
    void update(const std::function<void(AlarmState&)>& change);

    AlarmServices services_;
    std::shared_ptr<AlarmApi> api_;
    std::shared_ptr<AlarmGate> loaded_;
    std::unique_ptr<QTimer> rampTimer_;
    int rampStep_ = 0;
    int firedListener_ = 0;
    int clockListener_ = 0;
    // The chained writes per key: the newest value waiting for its turn, and whether one runs.
    std::map<QString, QJsonValue> pendingWrites_;
    std::set<QString> writing_;
    // The ringing's music: what the engine reports, whether the built-in sound plays, a recovery
    // in progress, the tracks skipped and the tracks there were.
    std::shared_ptr<void> playbackWatch_;
    bool soundPlaying_ = false;
    bool recovering_ = false;
    // What the engine told last that was looked at: the item and its status.
    struct Told {
        std::optional<QUrl> item;
        playback::PlaybackStatus status = playback::PlaybackStatus::idle;
        bool operator==(const Told&) const = default;
    };
    std::optional<Told> lastTold_;
    // The newest snapshot told while a recovery ran, looked at once it ends.
    std::optional<playback::PlaybackSnapshot> toldMeanwhile_;
    int skipped_ = 0;
    int tracks_ = 0;
};

extern const state::Provider<AlarmServices> alarmServicesProvider;
extern const state::Provider<std::shared_ptr<AlarmApi>> alarmApiProvider;
extern const state::NotifierProvider<AlarmController> alarmProvider;
// Watched by the root view for the app's life: creates the controller at start-up and pushes
// "/alarm" each time a ringing starts.
extern const state::Provider<bool> alarmKeeperProvider;

}  // namespace kestova::alarm
