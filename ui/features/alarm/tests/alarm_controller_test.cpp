// The alarm controller over a memory store, a scripted engine and a clock of the test's own: the
// load and the save, the chained writes, the schedule with its single pending ring, the ringing
// with its rising volume, stop and snooze, and the keeper's jump to the ringing screen.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <ctime>

#include "kestova/alarm/alarm_controller.hpp"
#include "kestova/alarm/alarm_music.hpp"
#include "kestova/alarm/alarm_screen_model.hpp"
#include "scripted_engine.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::alarm;
namespace test = kestova::ui::testing;

namespace {

// Keeps values in memory; each write finishes on a later turn of the event loop, so that saves in
// a row overlap as they do against the core.
class MemoryStore final : public playback::SettingsStore {
public:
    std::map<QString, QJsonValue> values;
    // Each finished write in order, kept beside the values so that tests can tell which saves
    // reached the store and which were overtaken.
    std::vector<QJsonValue> writes;
    bool failReads = false;
    int readsInFlight = 0;
    // The failure is thrown after the wait, so it reaches the caller as the outcome of a suspended
    // read and not at the call itself.
    QCoro::Task<QJsonValue> read(QString key) override {
        ++readsInFlight;
        QTimer t;
        t.start(1);
        co_await t;
        --readsInFlight;
        if (failReads) throw std::runtime_error("core: database locked");
        // An absent key gives a null value; the count() check keeps operator[] from adding the key
        // to the map.
        co_return values.count(key) ? values[key] : QJsonValue();
    }
    // The value shows up in the map only once the timer has run, which is why tests spin until
    // they see it instead of checking right after a save.
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        QTimer t;
        t.start(1);
        co_await t;
        writes.push_back(value);
        values[key] = value;
    }
    // Texts kept as written, for what a QJsonValue cannot hold (30.0 beside 30).
    std::map<QString, QString> texts;
    QCoro::Task<std::optional<QString>> readText(QString key) override {
        // Keys without a literal text go through the base class, called by its qualified name so
        // that this override does not call itself.
        if (!texts.count(key)) co_return co_await SettingsStore::readText(std::move(key));
        co_return texts[key];
    }
};

// Everything around the controller under test, with what it did recorded in plain fields. The
// store must be replaced before start(), which copies the pointer, while tracks, withEngine and
// holdNext are read at each call. Several services capture this, so a rig must stay where it was
// created.
struct Rig {
    // Shared with the controller's clock service, so assigning to *now moves the time under a
    // running controller.
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDate(2026, 12, 1), QTime(6, 0));  // a Tuesday
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<playback::testing::ScriptedEngine> engine = std::make_shared<playback::testing::ScriptedEngine>();
    std::vector<QString> routes;
    std::vector<AlarmSource> asked;
    // One queue for each play call; the last one is the queue that place points into.
    std::vector<std::vector<playback::QueueEntry>> played;
    int tracks = 3;
    bool withEngine = true;
    std::shared_ptr<ClockEvents> events = std::make_shared<ClockEvents>();
    // The play queue as the alarm sees it: its place, its moves on, what the engine reports.
    int place = 0;
    int nexts = 0;
    bool holdNext = false;  // a move on waits until it is cleared
    // Keyed by a running number, so that each handle removes its own watcher and no other.
    std::map<int, std::function<void(const playback::PlaybackSnapshot&)>> watchers;
    int nextWatcher = 0;
    // What the engine tells of the entry at the queue's place (or at `at`).
    void report(playback::PlaybackStatus status, std::optional<int> at = std::nullopt) {
        playback::PlaybackSnapshot snap;
        snap.status = status;
        const int of = at.value_or(place);
        // The source is what ties a report to a track. Past the end of the queue the snapshot goes
        // out without one.
        if (!played.empty() && of < int(played.back().size())) snap.source = played.back()[std::size_t(of)].source;
        // Works on a copy, because a callback may subscribe or drop its handle and so change the
        // map during the loop. The local name hides the rig's clock here.
        auto now = watchers;
        for (auto& [id, f] : now) f(snap);
        // Runs the events already waiting, so that a test can check the effects right after the
        // report.
        QCoreApplication::processEvents();
    }
    // Tells the built-in sound from music by its shape: a queue of one entry bearing that title,
    // while tracks are called "Track 0" and so on.
    bool soundLast() const { return !played.empty() && played.back().size() == 1 && played.back()[0].title == "Music alarm"; }
    std::unique_ptr<state::Container> c;

    // Wires the fakes into the services and builds the container with them. Stored values and read
    // failures have to be set up before this call, because the load begins from here.
    void start() {
        AlarmServices s;
        s.now = [n = now] { return *n; };
        s.store = [st = store] { return std::shared_ptr<playback::SettingsStore>(st); };
        s.engine = [this]() -> std::shared_ptr<playback::MediaEngine> {
            return withEngine ? std::shared_ptr<playback::MediaEngine>(engine) : nullptr;
        };
        s.music = [this](AlarmSource source) -> QCoro::Task<std::vector<playback::QueueEntry>> {
            asked.push_back(source);
            // Each track gets a path of its own, since equal sources would make two tracks look
            // like one in the reports. With tracks at 0 the list is empty, as for an empty
            // library.
            std::vector<playback::QueueEntry> out(tracks);
            for (int i = 0; i < tracks; ++i) {
                out[i].title = QStringLiteral("Track %1").arg(i);
                out[i].source = playback::MediaSource::file(QStringLiteral("/music/%1.mp3").arg(i), out[i].title);
            }
            co_return out;
        };
        s.play = [this](std::vector<playback::QueueEntry> entries) -> QCoro::Task<void> {
            // A new queue begins at its first entry, whatever the place in the one before.
            place = 0;
            played.push_back(std::move(entries));
            co_return;
        };
        s.openRoute = [this](QString r) { routes.push_back(r); };
        s.clockEvents = [e = events] { return e; };
        s.watchPlayback = [this](std::function<void(const playback::PlaybackSnapshot&)> f) {
            const int id = ++nextWatcher;
            watchers[id] = std::move(f);
            // A shared_ptr built with a deleter runs it even for a null pointer, so releasing the
            // last copy of the handle ends the watch.
            return std::shared_ptr<void>(nullptr, [this, id](void*) { watchers.erase(id); });
        };
        // With three tracks, place 1 still has a next one (2 < 3) and place 2 has none (3 < 3 is
        // false).
        s.hasNext = [this] { return !played.empty() && place + 1 < int(played.back().size()); };
        s.next = [this]() -> QCoro::Task<void> {
            // The place moves before any holding, so a report made while the move is held already
            // speaks of the new track.
            ++place;
            ++nexts;
            while (holdNext) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
        s.sound = [] {
            playback::QueueEntry e;
            e.title = QStringLiteral("Music alarm");
            e.source = playback::MediaSource::file(QStringLiteral("/cache/alarm-sound.wav"), e.title);
            return std::optional<playback::QueueEntry>(e);
        };
        // One millisecond between the steps of the rising volume lets a test wait for the whole
        // rise.
        s.rampPeriodMs = 1;
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(alarmServicesProvider, s)});
        // The subscription is stored in the rig, so the keeper stays watched until the rig goes
        // away.
        keeper = c->watch(alarmKeeperProvider, [](const bool&) {});
        c->read(alarmKeeperProvider);
    }
    AlarmController& ctl() { return c->notifier(alarmProvider); }
    const AlarmState& st() { return c->read(alarmProvider); }
    // Casting to a reference throws if the container holds another kind of alarm API, so a wrong
    // setup shows at once.
    TimerAlarmApi& api() { return dynamic_cast<TimerAlarmApi&>(*c->read(alarmApiProvider)); }
    // An ASSERT inside a helper returns from the helper alone: a load that does not finish marks
    // the test as failed, but the test's body goes on.
    void loaded() { ASSERT_TRUE(test::settle(ctl().loaded()).done); }
    // Passes through QJsonDocument, so how a number was written is lost; use texts where that
    // matters.
    void stored(const char* text) { store->values[QStringLiteral("alarm")] = QJsonDocument::fromJson(text).object(); }
    // Declared after the container and therefore destroyed before it.
    state::Subscription keeper;
};

// An enabled alarm with all else at its default. Without days it is a one-shot, which rings at the
// next such time and then switches itself off.
AlarmSettings daily(int h, int m, std::set<int> days = {}) {
    AlarmSettings s;
    s.enabled = true;
    s.hour = h;
    s.minute = m;
    s.days = std::move(days);
    return s;
}

}  // namespace

TEST(AlarmController, LoadsTheStoredAlarmAndArmsOneTimer) {
    test::app();
    Rig r;
    r.stored(R"({"enabled": true, "hour": 7, "minute": 30, "days": [3], "source": "all", "gradual": false})");
    r.start();
    EXPECT_EQ(r.st().settings, AlarmSettings{});  // the load follows the first build
    r.loaded();
    EXPECT_EQ(r.st().settings.source, AlarmSource::all);
    ASSERT_TRUE(r.st().next);
    // Day 3 is Wednesday. From Tuesday 06:00 there are 18 hours to midnight and 7.5 more to 07:30,
    // which gives the 25.5 hours of the delay below.
    EXPECT_EQ(*r.st().next, QDateTime(QDate(2026, 12, 2), QTime(7, 30)));
    EXPECT_EQ(r.api().pendingAt(), r.st().next);
    EXPECT_EQ(r.api().pendingDelayMs(), qint64(25 * 3600 + 1800) * 1000);
    EXPECT_TRUE(r.st().exactAllowed);
}

TEST(AlarmController, AMinuteWrittenWithADecimalPointIsNotReadAsOne) {
    test::app();
    Rig r;
    // Given as literal text, as a QJsonValue would turn 30.0 into 30 before the parser saw it.
    r.store->texts[QStringLiteral("alarm")] = QStringLiteral(R"({"days":[3],"enabled":true,"hour":7,"minute":30.0})");
    r.start();
    r.loaded();
    EXPECT_TRUE(r.st().settings.enabled);
    EXPECT_EQ(r.st().settings.days, (std::set<int>{3}));
    // 30.0 is parsed as a double, which integer_of() refuses, so the minute keeps its default
    // while the other fields are still taken.
    EXPECT_EQ(r.st().settings.minute, 0);
    ASSERT_TRUE(r.st().next);
    EXPECT_EQ(*r.st().next, QDateTime(QDate(2026, 12, 2), QTime(7, 0)));
}

TEST(AlarmController, UnreadableStoreGivesDefaultsAndNothingArmed) {
    test::app();
    Rig r;
    r.store->failReads = true;
    r.start();
    // The load has to finish even though the read throws; otherwise whatever waits for it would
    // hang.
    r.loaded();
    EXPECT_EQ(r.st().settings, AlarmSettings{});
    EXPECT_FALSE(r.st().next);
    // A delay of -1 means that no timer is armed.
    EXPECT_EQ(r.api().pendingDelayMs(), -1);
}

TEST(AlarmController, SaveDuringTheLoadWinsAndWritesAreCoalescedToTheNewest) {
    test::app();
    Rig r;
    r.stored(R"({"enabled": true, "hour": 5, "minute": 0})");
    r.start();
    // Each differs from the others in its minute or hour, so the writes can be told apart
    // afterwards.
    AlarmSettings a = daily(6, 0), b = daily(6, 10), c = daily(6, 20, {1, 7});
    // All three issued at once, before the load ended.
    QCoro::Task<void> ta = r.ctl().save(a), tb = r.ctl().save(b), tc = r.ctl().save(c);
    auto sa = test::settle(std::move(ta));
    auto sb = test::settle(std::move(tb));
    auto sc = test::settle(std::move(tc));
    ASSERT_TRUE(sa.done && sb.done && sc.done);
    // The end of a save is not taken as proof that the newest value is stored; the store itself is
    // watched for it.
    ASSERT_TRUE(test::spin_until([&] { return r.store->values["alarm"] == c.toJson(); }));
    EXPECT_EQ(r.st().settings, c);
    ASSERT_FALSE(r.store->writes.empty());
    EXPECT_EQ(r.store->writes.back(), c.toJson());
    EXPECT_EQ(std::count(r.store->writes.begin(), r.store->writes.end(), b.toJson()), 0);  // overtaken
    EXPECT_EQ(r.store->values["alarm"].toObject().value("days").toArray(), (QJsonArray{1, 7}));
    // Counted from Tuesday the 1st, Sunday the 6th comes before Monday the 7th, although 7 is the
    // higher day number.
    EXPECT_EQ(*r.st().next, QDateTime(QDate(2026, 12, 6), QTime(6, 20)));  // Sunday
}

TEST(AlarmController, SnoozeWinsOverTheSettingsUntilTheNextSave) {
    test::app();
    Rig r;
    r.start();
    r.loaded();
    // A repeating alarm is used because a one-shot would switch itself off on ringing, and the
    // save below is meant to do that.
    ASSERT_TRUE(test::settle(r.ctl().save(daily(7, 0, {1}))).done);
    ASSERT_TRUE(test::settle(r.ctl().ring()).done);
    *r.now = QDateTime(QDate(2026, 12, 1), QTime(7, 2));
    AlarmSettings off = r.st().settings;
    off.enabled = false;
    ASSERT_TRUE(test::settle(r.ctl().save(off)).done);
    EXPECT_FALSE(r.st().next);
    EXPECT_EQ(r.api().pendingDelayMs(), -1);
    // Ringing again through the (disabled) schedule, then snoozed: the snooze is armed.
    ASSERT_TRUE(test::settle(r.ctl().snooze()).done);
    // The snooze lasts 600 seconds from the moment it is asked for: 07:02 gives 07:12, whatever
    // time the alarm was set to.
    const QDateTime at(QDate(2026, 12, 1), QTime(7, 12));
    EXPECT_EQ(r.st().snoozedUntil, at);
    EXPECT_EQ(r.st().next, at);
    EXPECT_EQ(r.api().pendingDelayMs(), 600 * 1000);
    // Any change of the settings drops the snooze.
    ASSERT_TRUE(test::settle(r.ctl().save(daily(8, 0))).done);
    EXPECT_FALSE(r.st().snoozedUntil);
    // At 07:02 the new time of 08:00 is still ahead, so the ring falls on the same day.
    EXPECT_EQ(r.st().next, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
}

TEST(AlarmRinging, OneShotRingsOnceWithTheVolumeRisingAndOpensTheRingingScreen) {
    test::app();
    Rig r;
    r.start();
    r.loaded();
    ASSERT_TRUE(test::settle(r.ctl().save(daily(6, 30))).done);
    *r.now = QDateTime(QDate(2026, 12, 1), QTime(6, 30));
    r.api().fireNow();  // the pending ring is due
    // Two settings of the volume around the start of the queue, then one for each step; waiting
    // for the count means the rise has ended before anything is compared.
    ASSERT_TRUE(test::spin_until([&] { return r.engine->volumes.size() >= 2 + kRampSteps; }));
    EXPECT_TRUE(r.st().ringing);
    EXPECT_EQ(r.routes, (std::vector<QString>{"/alarm"}));
    EXPECT_FALSE(r.st().settings.enabled);
    // The fallback is true, so a missing key fails the check instead of passing for a switched-off
    // alarm.
    EXPECT_FALSE(r.store->values["alarm"].toObject().value("enabled").toBool(true));
    EXPECT_FALSE(r.st().next);
    ASSERT_EQ(r.played.size(), 1u);
    EXPECT_EQ(r.played[0].size(), 3u);
    EXPECT_EQ(r.asked, (std::vector<AlarmSource>{AlarmSource::mix}));
    // 0.08 before the queue starts, again after it, then the 30 ticks.
    std::vector<double> expected{0.08, 0.08};
    // The rise follows the square of the step, with 0.08 as its floor: step 8 gives 64/900, about
    // 0.071, and is lifted to 0.08; step 9 gives 0.09; step 30 reaches 1.
    for (int n = 1; n <= kRampSteps; ++n) expected.push_back(std::max(0.08, double(n * n) / 900.0));
    ASSERT_EQ(r.engine->volumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(r.engine->volumes[i], expected[i], 1e-9) << i;
    EXPECT_NEAR(ramp_volume(9), 0.09, 1e-9);
    EXPECT_NEAR(ramp_volume(15), 0.25, 1e-9);
    // A second due event during the ringing is ignored.
    r.api().fireNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.played.size(), 1u);
    ASSERT_TRUE(test::settle(r.ctl().stop()).done);
    EXPECT_FALSE(r.st().ringing);
    EXPECT_EQ(r.engine->pauses, 1);
    // Stopping leaves the engine at full volume, so that later playback does not inherit a level
    // from the rise.
    EXPECT_EQ(r.engine->volumes.back(), 1.0);
}

TEST(AlarmRinging, RepeatingAlarmMovesOnAtOnceAndStopDuringTheRampLeavesFullVolume) {
    test::app();
    Rig r;
    r.start();
    r.loaded();
    // Days 2 and 4 are Tuesday and Thursday; the ring on Tuesday the 1st must therefore move the
    // schedule to the 3rd.
    ASSERT_TRUE(test::settle(r.ctl().save(daily(7, 0, {2, 4}))).done);
    *r.now = QDateTime(QDate(2026, 12, 1), QTime(7, 0));
    ASSERT_TRUE(test::settle(r.ctl().ring()).done);
    EXPECT_EQ(r.st().next, QDateTime(QDate(2026, 12, 3), QTime(7, 0)));  // Thursday
    EXPECT_TRUE(r.st().settings.enabled);
    ASSERT_TRUE(test::settle(r.ctl().stop()).done);
    // Taken right after the stop, as the mark against which late steps would show.
    const size_t after = r.engine->volumes.size();
    EXPECT_EQ(r.engine->volumes.back(), 1.0);
    // Twenty waits of 2 ms are far longer than the 1 ms between steps, so a rise still running
    // would add to the count.
    for (int i = 0; i < 20; ++i) {
        QTimer t;
        t.start(2);
        // The timer is handed in as an argument and outlives the coroutine, because settle() runs
        // the event loop before the loop body ends.
        test::settle([](QTimer* t) -> QCoro::Task<void> { co_await *t; }(&t));
    }
    EXPECT_EQ(r.engine->volumes.size(), after);  // no tick after the stop
    EXPECT_EQ(r.st().next, QDateTime(QDate(2026, 12, 3), QTime(7, 0)));  // stop does not reschedule
}

TEST(AlarmRinging, WithoutGradualSoundOrWithoutMusic) {
    test::app();
    {
        Rig r;
        r.start();
        r.loaded();
        AlarmSettings s = daily(7, 0, {2});
        s.gradual = false;
        ASSERT_TRUE(test::settle(r.ctl().save(s)).done);
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        // A single setting, straight to full: neither the quiet start nor any step takes place.
        EXPECT_EQ(r.engine->volumes, (std::vector<double>{1.0}));
    }
    {
        Rig r;
        r.tracks = 0;  // an empty library
        r.start();
        r.loaded();
        // Called directly, ring() rings even though the default settings leave the alarm disabled.
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        EXPECT_TRUE(r.st().ringing);
        EXPECT_EQ(r.routes.size(), 1u);
        EXPECT_TRUE(r.soundLast());  // the built-in sound rings in place of the music
        ASSERT_TRUE(test::settle(r.ctl().snooze()).done);
        EXPECT_FALSE(r.st().ringing);
        EXPECT_EQ(r.st().next, r.now->addSecs(600));
        // The snoozed ring comes back through the timer and clears the snooze.
        *r.now = r.now->addSecs(600);
        r.api().fireNow();
        // The second opening of the ringing screen shows that the timer led to a full ring and not
        // just to a cleared snooze.
        ASSERT_TRUE(test::spin_until([&] { return r.routes.size() == 2; }));
        EXPECT_FALSE(r.st().snoozedUntil);
        EXPECT_FALSE(r.st().next);  // disabled: nothing more
    }
}

TEST(AlarmMusic, KeepsPlayableTracksAndShufflesFiftyAtMost) {
    std::vector<api::LibraryItem> page(60);
    for (int i = 0; i < 60; ++i) page[i].id = i;
    // These two are the only items that must not be offered: a video and a track whose file is
    // missing.
    page[1].video = true;
    page[2].missing = true;
    const auto kept = alarm_playable(page);
    ASSERT_EQ(kept.size(), 58u);
    // Items 1 and 2 are gone and the order is kept, so item 3 follows item 0.
    EXPECT_EQ(kept[1].id, 3);
    // A fixed seed gives the same picks on each run.
    playback::SeededRandom random(7);
    const auto picked = alarm_shuffled(kept, random);
    EXPECT_EQ(picked.size(), 50u);
    std::set<int64_t> ids;
    for (const auto& p : picked) ids.insert(p.id);
    // Fifty different ids among fifty picks means that no track was taken twice.
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_FALSE(ids.count(1) || ids.count(2));
}

TEST(AlarmScreenModel, PickingATimeSwitchesOnAndADayTappedTwiceIsAsBefore) {
    test::app();
    Rig r;
    r.start();
    r.loaded();
    AlarmScreenModel model;
    model.setContainer(r.c.get());
    // No QML engine creates this model, so the test makes the call that completes it; before that,
    // setContainer() only stores the pointer.
    model.componentComplete();
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(model.nextRingShort(), QStringLiteral("Off"));  // the settings' "Music alarm" button
    model.pickTime(6, 45);
    // The model changes only when the controller's new state comes back through the watch, hence
    // the wait.
    ASSERT_TRUE(test::spin_until([&] { return model.enabled() && r.st().next.has_value(); }));
    EXPECT_EQ(r.st().next, QDateTime(QDate(2026, 12, 1), QTime(6, 45)));
    EXPECT_EQ(model.nextRingShort(), QStringLiteral("06:45"));
    // Each write is awaited before the next tap. The model builds new settings from its copy of
    // the state, and saves in quick succession may be merged, so the counts would not be
    // dependable otherwise.
    ASSERT_TRUE(test::spin_until([&] { return r.store->writes.size() == 1; }));
    model.toggleDay(6);
    ASSERT_TRUE(test::spin_until([&] { return r.store->writes.size() == 2; }));
    EXPECT_EQ(r.st().settings.days, (std::set<int>{6}));
    model.toggleDay(6);
    ASSERT_TRUE(test::spin_until([&] { return r.store->writes.size() == 3; }));
    EXPECT_TRUE(r.st().settings.days.empty());
    // A disabled alarm with a pending snooze still shows the snooze as the next alarm.
    model.setEnabled(false);
    ASSERT_TRUE(test::spin_until([&] { return !r.st().next; }));
    ASSERT_TRUE(test::settle(r.ctl().snooze()).done);
    EXPECT_FALSE(model.enabled());
    // The clock still stands at 06:00, so the snooze ends at 06:10; the status names it although
    // the alarm is disabled.
    EXPECT_TRUE(model.statusText().endsWith(QStringLiteral("06:10"))) << model.statusText().toStdString();
}

TEST(AlarmSchedule, TheWallClockDecidesWhenARingIsDueAcrossStepsResumesAndZones) {
    test::app();
    const QDateTime seven(QDate(2026, 12, 1), QTime(7, 0));
    const QDateTime tomorrow = seven.addDays(1);
    const struct {
        const char* name;
        QDateTime then;        // the wall clock when the event comes
        std::optional<ClockChange> event;  // none: the timer expires
        bool rings;
        QDateTime next;
        // Counted from the moment of the event, not from the planned ring: after a resume at 08:00
        // it is 23 hours to the next 07:00.
        qint64 delayMs;
    } cases[] = {
        {"a timer early by 100 ms waits for the rest", QDateTime(QDate(2026, 12, 1), QTime(6, 59, 59, 900)), std::nullopt,
         false, seven, 100},
        {"a timer on time rings and arms tomorrow", seven, std::nullopt, true, tomorrow, 86400000},
        {"a step past the ring rings at once", QDateTime(QDate(2026, 12, 1), QTime(7, 3)), ClockChange::stepped, true,
         tomorrow, 86400000 - 180000},
        {"a resume after the ring rings at once", QDateTime(QDate(2026, 12, 1), QTime(8, 0)), ClockChange::resumed, true,
         tomorrow, 23 * 3600000},
        {"a step back waits the longer", QDateTime(QDate(2026, 12, 1), QTime(5, 0)), ClockChange::stepped, false, seven,
         2 * 3600000},
        {"a step to the day before rings on that day", QDateTime(QDate(2026, 11, 30), QTime(6, 0)), ClockChange::stepped,
         false, seven.addDays(-1), 3600000},
    };
    // A new rig for each case, so that neither a ringing nor a moved clock carries over to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.tracks = 0;
        r.start();
        r.loaded();
        // All seven days are chosen, so the alarm stays enabled after a ring and the following day
        // is always a candidate.
        ASSERT_TRUE(test::settle(r.ctl().save(daily(7, 0, {1, 2, 3, 4, 5, 6, 7}))).done);
        ASSERT_EQ(r.api().pendingAt(), seven);
        *r.now = c.then;
        // Either the system reports a change of the clock or the armed timer runs out; both must
        // lead to the same comparison with the wall clock.
        if (c.event) emit r.events->changed(*c.event);
        else r.api().expire();
        ASSERT_TRUE(test::spin_until([&] { return r.st().ringing == c.rings && r.st().next == c.next; }))
            << (r.st().next ? r.st().next->toString().toStdString() : "none");
        // The ringing screen opens once for a ring and stays closed when the alarm merely waits
        // longer.
        EXPECT_EQ(r.routes.size(), c.rings ? 1u : 0u);
        EXPECT_EQ(r.api().pendingAt(), c.next);
        EXPECT_EQ(r.api().pendingDelayMs(), c.delayMs);
    }
}

TEST(AlarmSchedule, AZoneChangeMovesTheRingToTheNewLocalTimeWithoutRingingTheOldOne) {
    test::app();
    Rig r;
    r.start();
    r.loaded();
    ASSERT_TRUE(test::settle(r.ctl().save(daily(7, 0, {2, 3}))).done);
    ASSERT_EQ(r.st().next, QDateTime(QDate(2026, 12, 1), QTime(7, 0)));
    // 06:30 in London is 07:30 in Paris: the old instant has passed, the new local 07:00 has not.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Europe/London");
    // Makes the C library read the changed variable.
    tzset();
    const QTimeZone london("Europe/London");
    *r.now = QDateTime(QDate(2026, 12, 1), QTime(6, 30), london);
    emit r.events->changed(ClockChange::zone);
    const QDateTime expected(QDate(2026, 12, 1), QTime(7, 0), london);
    // Results are gathered in locals and checked after the zone is restored. An ASSERT here could
    // leave the test early with London still set.
    const bool moved = test::spin_until([&] { return r.st().next == expected; });
    const bool rang = r.st().ringing;
    const qint64 delay = r.api().pendingDelayMs();
    qputenv("TZ", before);
    tzset();
    EXPECT_TRUE(moved);
    EXPECT_FALSE(rang);
    // From 06:30 to 07:00 London time.
    EXPECT_EQ(delay, 30 * 60 * 1000);
}

TEST(AlarmSchedule, StopArmsTheNextRingEvenWhenARingWasDroppedDuringTheRinging) {
    test::app();
    Rig r;
    // With no tracks the built-in sound rings, which is enough where only the schedule matters.
    r.tracks = 0;
    r.start();
    r.loaded();
    ASSERT_TRUE(test::settle(r.ctl().save(daily(7, 0, {1, 2, 3, 4, 5, 6, 7}))).done);
    *r.now = QDateTime(QDate(2026, 12, 1), QTime(7, 0));
    r.api().expire();
    ASSERT_TRUE(test::spin_until([&] { return r.st().ringing; }));
    // Left ringing a whole day: the next ring comes during this one and is dropped.
    *r.now = QDateTime(QDate(2026, 12, 2), QTime(7, 0, 5));
    r.api().expire();
    QCoreApplication::processEvents();
    // A ring dropped during the ringing arms nothing by itself, so the next one depends on stop().
    EXPECT_FALSE(r.api().pendingAt());
    ASSERT_TRUE(test::settle(r.ctl().stop()).done);
    // Reckoned from the 2nd at 07:00:05: that day's ring has passed by five seconds, so the 3rd is
    // next.
    EXPECT_EQ(r.st().next, QDateTime(QDate(2026, 12, 3), QTime(7, 0)));
    EXPECT_EQ(r.api().pendingAt(), r.st().next);
}

TEST(AlarmSchedule, ClockChangesAreToldFromTwoLooksAtTheClocks) {
    // Wall clock and monotonic clock in milliseconds, then the zone's name and its offset from UTC
    // in seconds. What counts is how far the two clocks moved: from here, 1010000 and 15000 are
    // both 10000 later, while 1310000 beside 15000 is a step of 300000.
    const ClockReading base{1000000, 5000, "Europe/Paris", 3600};
    const struct {
        const char* name;
        ClockReading now;
        std::optional<ClockChange> change;
    } cases[] = {
        {"both clocks ran alike", {1010000, 15000, "Europe/Paris", 3600}, std::nullopt},
        {"a second of drift", {1011000, 15000, "Europe/Paris", 3600}, std::nullopt},
        {"the wall clock stepped ahead", {1310000, 15000, "Europe/Paris", 3600}, ClockChange::stepped},
        {"the wall clock stepped back", {900000, 15000, "Europe/Paris", 3600}, ClockChange::stepped},
        {"a sleep: the monotonic clock stood still", {4610000, 5100, "Europe/Paris", 3600}, ClockChange::stepped},
        {"another zone", {1010000, 15000, "Europe/London", 0}, ClockChange::zone},
        {"the same zone under a new offset", {1010000, 15000, "Europe/Paris", 7200}, ClockChange::zone},
    };
    // EXPECT is used so that one wrong case does not hide the ones after it; the name tells which
    // it was.
    for (const auto& c : cases) EXPECT_EQ(clock_change(base, c.now), c.change) << c.name;
}

TEST(AlarmSnooze, ASnoozeOutlivesARestartAndOneThatPassedIsDropped) {
    test::app();
    // One store shared by three rigs, each of which stands for one run of the app.
    auto store = std::make_shared<MemoryStore>();
    {
        Rig r;
        r.store = store;
        r.tracks = 0;
        r.start();
        r.loaded();
        *r.now = QDateTime(QDate(2026, 12, 1), QTime(21, 51));
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        ASSERT_TRUE(test::settle(r.ctl().snooze()).done);
        // The write ends on a later turn of the event loop, and the next run can only find what
        // has reached the store.
        ASSERT_TRUE(test::spin_until([&] { return store->values.count("alarm.snooze"); }));
    }
    const QDateTime at(QDate(2026, 12, 1), QTime(22, 1));
    {
        Rig r;  // the app started again before the snooze
        r.store = store;
        *r.now = QDateTime(QDate(2026, 12, 1), QTime(21, 55));
        r.start();
        r.loaded();
        EXPECT_EQ(r.st().snoozedUntil, at);
        EXPECT_EQ(r.st().next, at);
        // From 21:55 to 22:01: the remaining time is armed, not a fresh ten minutes.
        EXPECT_EQ(r.api().pendingDelayMs(), 6 * 60 * 1000);
        // The snoozed ring clears what was kept.
        *r.now = at;
        r.api().expire();
        ASSERT_TRUE(test::spin_until([&] { return r.st().ringing; }));
        ASSERT_TRUE(test::spin_until([&] { return store->values["alarm.snooze"].isNull(); }));
        ASSERT_TRUE(test::settle(r.ctl().snooze()).done);
        // The snooze is stored as a number, and null stands for none. This second one, asked for
        // at 22:01, ends at 22:11 and is what the third run finds.
        ASSERT_TRUE(test::spin_until([&] { return store->values["alarm.snooze"].isDouble(); }));
    }
    {
        Rig r;  // started again after the snooze's time: not caught up
        r.store = store;
        *r.now = QDateTime(QDate(2026, 12, 1), QTime(23, 0));
        r.start();
        r.loaded();
        EXPECT_FALSE(r.st().snoozedUntil);
        EXPECT_FALSE(r.st().next);
        // A snooze that has passed is also cleared from the store, so later runs do not meet it
        // again.
        ASSERT_TRUE(test::spin_until([&] { return store->values["alarm.snooze"].isNull(); }));
    }
}

TEST(AlarmRinging, AFailedTrackIsSkippedAndTheBuiltInSoundRingsWhenNoTrackCanPlay) {
    test::app();
    {
        Rig r;
        r.start();
        r.loaded();
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        ASSERT_EQ(r.played.size(), 1u);
        r.report(playback::PlaybackStatus::error);  // the first track is damaged
        EXPECT_EQ(r.nexts, 1);
        EXPECT_EQ(r.place, 1);
        r.report(playback::PlaybackStatus::playing);
        r.report(playback::PlaybackStatus::error);
        EXPECT_EQ(r.place, 2);
        // A late repeat about track 1 while the queue is at track 2; without matching the source
        // it would cost a track that has not failed.
        r.report(playback::PlaybackStatus::error, 1);  // told twice: skipped once
        EXPECT_EQ(r.place, 2);
        r.report(playback::PlaybackStatus::loading);
        r.report(playback::PlaybackStatus::error);  // the last one too: the built-in sound
        ASSERT_TRUE(r.soundLast());
        EXPECT_EQ(r.nexts, 2);
        r.report(playback::PlaybackStatus::ended);  // it rings again and again
        // One queue of music and two starts of the built-in sound.
        EXPECT_EQ(r.played.size(), 3u);
        EXPECT_TRUE(r.soundLast());
        ASSERT_TRUE(test::settle(r.ctl().stop()).done);
        r.report(playback::PlaybackStatus::ended);
        EXPECT_EQ(r.played.size(), 3u);  // stopped is stopped
    }
    {
        Rig r;  // the queue ran out of tracks while ringing
        r.start();
        r.loaded();
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        // Places the queue on the last of its three tracks, where an end leaves nothing to move on
        // to.
        r.place = 2;
        r.report(playback::PlaybackStatus::ended);
        EXPECT_TRUE(r.soundLast());
    }
    {
        Rig r;  // an empty library
        r.tracks = 0;
        r.start();
        r.loaded();
        ASSERT_TRUE(test::settle(r.ctl().ring()).done);
        EXPECT_TRUE(r.soundLast());
        // The empty list is not played first; the built-in sound is the only queue started.
        EXPECT_EQ(r.played.size(), 1u);
    }
}

// Two tracks that fail in a row are two failures, also when the second one fails while the queue
// is still moving on to it: the third track plays, and when none is left the built-in sound.
TEST(AlarmRinging, TwoTracksFailingInARowRingTheNextOneOrTheBuiltInSound) {
    test::app();
    for (const bool failsWhileMoving : {false, true}) {
        SCOPED_TRACE(failsWhileMoving ? "the second fails while the queue moves on" : "one after the other");
        // With three tracks one is left after two failures; with two tracks none is.
        for (const int tracks : {3, 2}) {
            SCOPED_TRACE(tracks);
            Rig r;
            r.tracks = tracks;
            r.start();
            r.loaded();
            ASSERT_TRUE(test::settle(r.ctl().ring()).done);
            // Keeps the first move from finishing, so the second failure arrives while the
            // controller still waits for it.
            r.holdNext = failsWhileMoving;
            r.report(playback::PlaybackStatus::error);  // the first track
            ASSERT_EQ(r.place, 1);
            r.report(playback::PlaybackStatus::error);  // the second, without a start in between
            // Lets the held move end, after which the second failure has to be acted on and not
            // forgotten.
            r.holdNext = false;
            ASSERT_TRUE(test::spin_until([&] { return tracks == 3 ? r.place == 2 : r.soundLast(); }))
                << "place " << r.place << ", plays " << r.played.size();
            // Two moves for three tracks and one for two: the change to the built-in sound is a
            // new queue and not a move.
            EXPECT_EQ(r.nexts, tracks - 1);
            EXPECT_EQ(r.soundLast(), tracks == 2);
            // Failing tracks must not end the alarm; only stop() or snooze() does.
            EXPECT_TRUE(r.st().ringing);
            ASSERT_TRUE(test::settle(r.ctl().stop()).done);
        }
    }
}
