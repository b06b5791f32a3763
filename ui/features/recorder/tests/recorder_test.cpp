// The recorder's stored values and its controller against a scripted core and screen tools: the
// requests it builds, the bar and the window given back on every path, the countdown, statuses,
// the recent list and the events.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <qcoro/qcorotimer.h>

#include <map>

#include "fake_screen_tools.hpp"
#include "kestova/capture/capture_controller.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/recorder/recorder_controller.hpp"
#include "kestova/recorder/recorder_models.hpp"
#include "kestova/views/toasts.hpp"
#include "memory_store.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::recorder;
using capture::testing::FakeScreenTools;
using capture::testing::MemoryStore;
namespace test = kestova::ui::testing;

namespace {

// QJsonDocument::fromJson is used here with an array around the text, so a bare value such as 7
// reads as well as an object does. Text that does not parse leaves an empty array, and at(0) then
// gives an undefined value instead of failing.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }
// QJsonObject keeps its keys sorted, so the text does not depend on the order of insertion and can
// be compared with a literal. A value that is neither an array nor an object prints as {}.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// Stands in for the core: each call is written down before any scripted error is thrown, so a test
// can look at a request that was refused. No call pushes a status by itself; a test does that
// through pipe.
class FakeRecorderApi final : public RecorderApi {
public:
    std::vector<api::RecordOptions> started;
    std::vector<QString> stopped;
    std::vector<bool> mic;
    std::optional<std::string> startError, stopError;
    // Sets both the extension and the format of what stop() answers. It is independent of the
    // format in the request, so a GIF test has to set this as well as the stored option.
    std::string stopFormat = "mp4";
    std::function<void()> onStart;  // runs as the core is asked to start
    int pauses = 0, resumes = 0;
    std::shared_ptr<state::Pipe<api::RecorderStatus>> pipe;
    QString defaultDir() override { return QStringLiteral("/videos/Kestova"); }
    QCoro::Task<void> start(api::RecordOptions o) override {
        // The hook runs before the request is recorded, so it sees the controller's state at the
        // moment the core is asked, whether or not startError then refuses.
        if (onStart) onStart();
        started.push_back(o);
        // Thrown inside the coroutine, so the error reaches whoever awaits the task.
        if (startError) throw ui::CoreError(*startError);
        co_return;
    }
    QCoro::Task<api::Recording> stop(QString stem) override {
        stopped.push_back(stem);
        if (stopError) throw ui::CoreError(*stopError);
        co_return api::Recording{"/videos/Kestova/" + stem.toStdString() + "." + stopFormat, 12.5, 4096, stopFormat};
    }
    QCoro::Task<void> pause() override {
        ++pauses;
        co_return;
    }
    QCoro::Task<void> resume() override {
        ++resumes;
        co_return;
    }
    void setMicMuted(bool m) override { mic.push_back(m); }
    state::Stream<api::RecorderStatus> events() override {
        // Each call makes a new pipe and replaces the kept one, so a status pushed later reaches
        // the stream handed out last. Until events() has been called, pipe is null.
        auto [stream, p] = state::Stream<api::RecorderStatus>::pipe();
        pipe = p;
        return stream;
    }
    // Folders left by an earlier run, by recordings folder, and what a call that removes the lost
    // ones answers; each call with the word and what it was told.
    std::map<QString, std::vector<api::RecoveredRecording>> leftovers, afterTold;
    std::vector<std::pair<QString, QStringList>> recovers;
    std::vector<QString> words;
    // An empty toldLost is the first look at a folder and answers from leftovers; a list of lost
    // folders answers from afterTold. A folder with no script gets an empty answer, because
    // operator[] creates the missing entry.
    QCoro::Task<std::vector<api::RecoveredRecording>> recover(QString folder, QString word, QStringList toldLost) override {
        recovers.emplace_back(folder, toldLost);
        words.push_back(word);
        co_return toldLost.isEmpty() ? leftovers[folder] : afterTold[folder];
    }
};

// One recorder in its own container, with fakes for storage, screen, core, clock and bar timing.
// The callbacks keep a pointer to the Rig, so it has to stay where it was built. The members a
// test scripts before start() are read when the container and controller come up; start() itself
// refills the monitor list.
struct Rig {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeScreenTools> tools = std::make_shared<FakeScreenTools>();
    std::shared_ptr<FakeRecorderApi> api = std::make_shared<FakeRecorderApi>();
    // Read through a lambda at each use, so a test may change it after start() and before the bar
    // is placed.
    double ratio = 1;
    std::unique_ptr<state::Container> c;
    std::vector<RecorderEvent> events;
    std::vector<RecorderState> states;
    std::vector<RecorderState> shownStates;  // the state each wait for the screen began with
    bool showing = false;                    // the screen has not caught up yet
    state::Stream<RecorderEvent> stream;
    // Declared last and therefore destroyed first, before the container and the lists that the
    // callback writes to.
    state::Subscription watch;

    void start(const char* stored = nullptr) {
        // The stored options have to be in place before the container exists, so that the settings
        // are read from them. With null the recorder runs on its defaults, countdown included.
        if (stored) store->values["recorder"] = json(stored);
        // The second screen is 1280 by 1024 and starts at x = 1920, so a request for it differs
        // from the first in position and in size. A test that wants other monitors must set them
        // after start(), or this line overwrites them.
        tools->monitorList = {{true, {0, 0, 1920, 1080}}, {false, {1920, 0, 3200, 1024}}};
        RecorderServices s;
        // A fixed clock makes every file stem end in "2026-03-05 09-07".
        s.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7)); };
        s.pixelRatio = [this] { return ratio; };
        // A second of the countdown takes 30 ms, so counting 3, 2, 1 lasts about 90 ms. With the
        // 40 ms wait for the screen below, the core would be asked after about 130 ms; the pauses
        // of 150 ms in the tests rely on that sum.
        s.secondMs = 30;
        // The 40 ms gap between the two values of showing lets a test act while the bar is shown
        // but the core has not been asked yet. The state is copied before the wait, so shownStates
        // tells what was on the bar when the wait began.
        s.shown = [this]() -> QCoro::Task<void> {
            shownStates.push_back(st());
            showing = true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(40));
            showing = false;
        };
        // The fakes go in as overrides so that every provider in this container shares the objects
        // the test holds. The capture API is a null pointer, so nothing these tests reach may call
        // through it.
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(store)),
            state::overrideWithValue(capture::screenToolsProvider, std::shared_ptr<capture::ScreenTools>(tools)),
            state::overrideWithValue(capture::captureApiProvider, std::shared_ptr<capture::CaptureApi>()),
            state::overrideWithValue(recorderApiProvider, std::shared_ptr<RecorderApi>(api)),
            state::overrideWithValue(recorderServicesProvider, s)});
        // Watching comes before the events are listened to and before any test acts, so states and
        // events hold the whole run from the start.
        watch = c->watch(recorderProvider, [this](const RecorderState& st) { states.push_back(st); });
        stream = ctl().events();
        stream.listen([this](const RecorderEvent& e) { events.push_back(e); });
        // The language belongs to a process-wide object, not to the container; setting it here
        // undoes what an earlier test may have left, and the expected texts are English.
        l10n::L10nQml::instance()->setPreferredLanguage("en");
    }
    RecorderController& ctl() { return c->notifier(recorderProvider); }
    const RecorderState& st() { return c->read(recorderProvider); }
    // Turns the event loop until the phase is reached or five seconds pass; it is true at once if
    // the phase already holds. Callers assert the result, as the checks after it would otherwise
    // look at the wrong state.
    bool phase(RecPhase p) { return test::spin_until([&] { return st().phase == p; }, std::chrono::seconds(5)); }
    // Satisfied by n events or more. A test that must rule out extra ones checks the size itself.
    bool waitEvents(size_t n) { return test::spin_until([&] { return events.size() >= n; }, std::chrono::seconds(5)); }
    // The window counts as given back when each overlay entered was also left and the last change
    // to the exclusion switched it off. The check works on totals, so it can be repeated after
    // several recordings in one Rig.
    void given_back(const char* where) {
        EXPECT_EQ(tools->count("exitOverlay"), tools->count("enterOverlay")) << where;
        // Guards back() on an empty list. An ASSERT leaves just this helper, not the test that
        // called it.
        ASSERT_FALSE(tools->excluded.empty()) << where;
        EXPECT_FALSE(tools->excluded.back()) << where << ": the exclusion is off again";
    }
};

}  // namespace

TEST(RecorderSettings, StoredOptionsReadFieldByField) {
    const RecorderSettings d;
    // An unset region is left out altogether, while an unset folder or window is written as null.
    EXPECT_EQ(compact(d.toJson()),
              R"({"countdown":true,"cursor":true,"folder":null,"format":"mp4","fps":30,"mic":false,"monitor":0,)"
              R"("quality":"high","source":"screen","systemAudio":true,"window":null})");
    EXPECT_EQ(RecorderSettings::fromJson(QJsonValue()), d);
    // A field with a wrong type or a value outside its choices falls back to its default. A region
    // is stored as x, y, width, height but held as edges: [10, 20, 16, 16] becomes 10, 20, 26, 36.
    // Sixteen is accepted as a side and 15 is refused, and a refused region is dropped, not
    // enlarged.
    struct Case {
        const char* stored;
        std::function<bool(const RecorderSettings&)> holds;
    } cases[] = {
        {R"({"fps": 25, "format": "avi", "quality": "low"})",
         [](const RecorderSettings& s) { return s.fps == 30 && s.format == "mp4" && s.quality == "high"; }},
        {R"({"fps": 60.0, "format": "gif"})", [](const RecorderSettings& s) { return s.fps == 60 && s.format == "gif"; }},
        {R"({"monitor": -1})", [](const RecorderSettings& s) { return s.monitor == 0; }},
        {R"({"monitor": 1.5})", [](const RecorderSettings& s) { return s.monitor == 0; }},
        {R"({"monitor": 2})", [](const RecorderSettings& s) { return s.monitor == 2; }},
        {R"({"region": [10, 20, 15, 100]})", [](const RecorderSettings& s) { return !s.region; }},
        {R"({"region": [10, 20, 16, 16]})",
         [](const RecorderSettings& s) { return s.region == ScreenRect{10, 20, 26, 36}; }},
        {R"({"region": [1, 2, 30]})", [](const RecorderSettings& s) { return !s.region; }},
        {R"({"region": [1, "2", 30, 30]})", [](const RecorderSettings& s) { return !s.region; }},
        {R"({"systemAudio": "yes", "mic": 1})", [](const RecorderSettings& s) { return s.systemAudio && !s.mic; }},
        {R"({"window": "", "folder": ""})", [](const RecorderSettings& s) { return !s.window && !s.folder; }},
        {R"({"source": "window", "window": "Notes"})",
         [](const RecorderSettings& s) { return s.source == "window" && s.window == QStringLiteral("Notes"); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(RecorderSettings::fromJson(json(c.stored)))) << c.stored;

    RecorderSettings r;
    // Width and height are rounded from the exact difference, not from the rounded edges: 110.5 -
    // 10.4 = 100.1 gives 100 and 220.4 - 20.6 = 199.8 gives 200. Rounding the edges first would
    // give 101 and 199.
    r.region = ScreenRect{10.4, 20.6, 110.5, 220.4};
    EXPECT_EQ(compact(r.toJson().value("region")), "[10,21,100,200]");
}

TEST(RecentRecordings, ListReadsEntryByEntryAndAddsToTheFront) {
    // Two of the five entries survive. The second has a fractional size, the third has no format
    // and the fourth is not an object; each is skipped without losing the ones after it. A
    // fractional length is fine, as the last entry shows.
    const RecentList read = recent_from_json(json(
        R"([{"path": "/v/a.mp4", "seconds": 3, "size": 10, "format": "mp4"}, {"path": "/v/b.mp4", "seconds": 1, "size": 12.5, "format": "mp4"},
            {"path": "/v/c.mp4", "seconds": 1, "size": 5}, 7, {"path": "/v/d.gif", "seconds": 2.5, "size": 99, "format": "gif"}])"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name(), "a.mp4");
    EXPECT_EQ(read[1].seconds, 2.5);
    // Anything but an array at the top reads as an empty list.
    EXPECT_TRUE(recent_from_json(json(R"({"path": 1})")).empty());

    RecentList list;
    // Twenty entries fill the list to its limit, with /v/0.mp4 at the front as the newest and
    // /v/19.mp4 at the back.
    for (int i = 0; i < 20; ++i) list.push_back(RecentRecording{QStringLiteral("/v/%1.mp4").arg(i), 1, 1, "mp4"});
    // A path already in the list moves to the front with its new values. The old entry goes, so
    // the count stays at 20 and nothing falls off the end.
    const RecentList moved = recent_with(list, RecentRecording{"/v/5.mp4", 9, 9, "mkv"});
    ASSERT_EQ(moved.size(), 20u);
    EXPECT_EQ(moved[0], (RecentRecording{"/v/5.mp4", 9, 9, "mkv"}));
    EXPECT_EQ(std::count_if(moved.begin(), moved.end(), [](const RecentRecording& r) { return r.path == "/v/5.mp4"; }), 1);
    // A new path makes 21, so /v/19.mp4 is cut and /v/18.mp4 becomes the last.
    const RecentList added = recent_with(list, RecentRecording{"/v/new.mp4", 1, 1, "mp4"});
    ASSERT_EQ(added.size(), 20u);
    EXPECT_EQ(added.back().path, "/v/18.mp4") << "the oldest dropped";
}

TEST(RecorderRules, StemsReasonsAndPlaces) {
    // Month, day, hour and minute are padded to two digits, and the time uses a dash because a
    // colon is not allowed in Windows file names.
    EXPECT_EQ(recordingStem("Recording", QDateTime(QDate(2026, 3, 5), QTime(9, 7))), "Recording 2026-03-05 09-07");
    EXPECT_EQ(recordingStem("Enregistrement", QDateTime(QDate(2026, 12, 31), QTime(23, 59))), "Enregistrement 2026-12-31 23-59");
    // ffmpeg_missing is found anywhere in the text and wins over the record_failed in front of it.
    // Otherwise a finish_failed is kept, and text with no known word, such as "already recording",
    // becomes record_failed.
    EXPECT_EQ(recordingReason("record_failed: x ffmpeg_missing"), "ffmpeg_missing");
    EXPECT_EQ(recordingReason("finish_failed: disk"), "finish_failed");
    EXPECT_EQ(recordingReason("already recording"), "record_failed");
    // At a ratio of 1.5 the bar is 600 by 72 pixels, that is 400 by 48 before scaling, centred on
    // x = 960 and 14 × 1.5 = 21 below the top of the screen.
    EXPECT_EQ(barRect({0, 0, 1920, 1080}, 1.5), (ScreenRect{660, 21, 1260, 93}));
    const std::vector<capture::MonitorInfo> two{{true, {0, 0, 1920, 1080}}, {false, {1920, 0, 3840, 1080}}};
    // The rectangle starts on the first monitor, but its centre is at x = 2000, past the border at
    // 1920.
    EXPECT_EQ(screenOf(two, {1800, 0, 2200, 100}), two[1].rect) << "the centre decides";
    // A centre of 5050 lies on no monitor, so the first one is taken. With no monitors at all, the
    // next case, the rectangle itself comes back.
    EXPECT_EQ(screenOf(two, {5000, 0, 5100, 100}), two[0].rect);
    EXPECT_EQ(screenOf({}, {5, 5, 50, 50}), (ScreenRect{5, 5, 50, 50}));
}

TEST(RecorderRules, SizesOfSmallAndLargeRecordings) {
    // Units are powers of 1024, with one decimal for small numbers and none at 50: 4710 / 1024 =
    // 4.6 and 51200 / 1024 = 50. The step to Mo comes well before 1024 Ko: 104858 bytes are about
    // 102 Ko and already read as 0.1 Mo.
    const std::pair<int64_t, const char*> cases[] = {{4710, "4.6 Ko"},       {51200, "50 Ko"},        {104858, "0.1 Mo"},
                                                     {5242880, "5.0 Mo"},     {52428800, "50 Mo"},     {1610612736, "1.5 Go"}};
    for (const auto& [bytes, shown] : cases) EXPECT_EQ(recording_size(bytes), shown) << bytes;
}

// A saved recording reads its length to the nearest second; the running clock counts whole ones.
TEST(RecorderRules, LengthsOfSavedRecordings) {
    // Rounding comes before the split into hours, minutes and seconds, so 59.6 carries into the
    // minutes instead of showing 60 seconds. 3725.2 is 3600 + 2 × 60 + 5, and a negative length
    // reads as zero.
    const std::pair<double, const char*> cases[] = {{4.14, "00:00:04"}, {4.57, "00:00:05"}, {0.4, "00:00:00"},
                                                    {59.6, "00:01:00"}, {3725.2, "01:02:05"}, {-1, "00:00:00"}};
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(recording_length(seconds), shown) << seconds;
    EXPECT_EQ(clockOf(4570), "00:00:04");
}

TEST(RecorderController, CountdownThenRecordingThenStopWithTheBarGivenBack) {
    Rig r;
    r.start(R"({"monitor": 5, "mic": true})");
    r.ratio = 1.5;
    // The returned task is dropped: a QCoro task starts running when it is called and goes on
    // without its handle. The test then follows it through the state.
    r.ctl().start();
    ASSERT_TRUE(r.phase(RecPhase::countdown));
    EXPECT_TRUE(r.st().barShown);
    EXPECT_EQ(r.st().countdown, 3);
    // One entry: the exclusion was switched on once and has not been taken off yet.
    EXPECT_EQ(r.tools->excluded, std::vector<bool>{true});
    // Monitor 5 of two films the second; the bar sits on it.
    ASSERT_EQ(r.tools->overlays.size(), 1u);
    EXPECT_EQ(r.tools->overlays[0], barRect({1920, 0, 3200, 1024}, 1.5));
    // Half of the bar's 72 pixel height, so its ends are round; the radius is in scaled pixels
    // like the rectangle.
    EXPECT_EQ(r.tools->overlayRadius[0], 36);
    EXPECT_TRUE(r.api->started.empty()) << "no core call during the countdown";
    // A status during the countdown changes nothing.
    r.api->pipe->push(api::RecorderStatus{"recording", 999, true});
    ASSERT_TRUE(r.phase(RecPhase::recording));
    std::vector<int> counts;
    // A state can be published more than once with the same number, so repeats are collapsed
    // before comparing. The result also shows that no state in the countdown phase carried a zero.
    for (const RecorderState& s : r.states) {
        if (s.phase == RecPhase::countdown && (counts.empty() || counts.back() != s.countdown)) counts.push_back(s.countdown);
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 1}));
    // The phase turns to recording before the core is asked, since the wait for the screen lies
    // between, so the request needs a wait of its own.
    ASSERT_TRUE(test::spin_until([&] { return r.api->started.size() == 1; }, std::chrono::seconds(5)));
    const api::RecordOptions o = r.api->started[0];
    EXPECT_EQ(o.mode, "screen");
    // The request holds a corner and a size: the width is 3200 - 1920 = 1280.
    EXPECT_EQ(o.x, 1920);
    EXPECT_EQ(o.width, 1280u);
    EXPECT_EQ(o.height, 1024u);
    EXPECT_EQ(o.folder, "/videos/Kestova");
    EXPECT_TRUE(o.mic);
    // One call, made as the recording starts, puts the microphone into the unmuted state that the
    // bar shows.
    EXPECT_EQ(r.api->mic, std::vector<bool>{false});
    // The 999 ms and the muted microphone pushed during the countdown left no trace.
    EXPECT_EQ(r.st().elapsedMs, 0);

    // Statuses: time and microphone follow, "idle" keeps the phase.
    r.api->pipe->push(api::RecorderStatus{"idle", 4000, true});
    ASSERT_TRUE(test::spin_until([&] { return r.st().elapsedMs == 4000; }));
    EXPECT_EQ(r.st().phase, RecPhase::recording);
    EXPECT_TRUE(r.st().micMuted);
    // The phase changes once the core has answered; no status is needed for it.
    ASSERT_TRUE(test::settle(r.ctl().pause()).done);
    EXPECT_EQ(r.st().phase, RecPhase::paused);
    ASSERT_TRUE(test::settle(r.ctl().resume()).done);
    EXPECT_EQ(r.api->pauses + r.api->resumes, 2);
    // The state follows the button at once, without waiting for a status. The microphone was muted
    // by the status above, so this turns it on.
    r.ctl().toggleMic();
    EXPECT_FALSE(r.st().micMuted);

    // While recording, toggle() stops and saves; during a countdown the same call cancels, and
    // when idle it starts.
    ASSERT_TRUE(test::settle(r.ctl().toggle()).done);
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_TRUE(r.events[0].saved);
    EXPECT_EQ(r.api->stopped, std::vector<QString>{"Recording 2026-03-05 09-07"});
    // Equal to a fresh state, so the elapsed time, the mute flag and the visible bar are all
    // reset, not just the phase.
    EXPECT_EQ(r.st(), RecorderState{});
    r.given_back("after a stop");
    const RecentList recent = r.c->read(recentRecordingsProvider).value;
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].name(), "Recording 2026-03-05 09-07.mp4");
    // The list in memory is updated by the time the event arrives, while the write to the store
    // may come later.
    ASSERT_TRUE(test::spin_until([&] { return r.store->values.count("recordings") > 0; }));

    // Through the hot key, with the page never shown: the word of the language in use.
    l10n::L10nQml::instance()->setPreferredLanguage("mg");
    capture::CaptureController& cap = r.c->notifier(capture::captureProvider);
    cap.onRecordToggle();
    ASSERT_TRUE(r.phase(RecPhase::recording));
    // The second press has to come after the core was asked. Pressed earlier, it would end the
    // start during the countdown or the wait for the screen, and no file would be saved.
    ASSERT_TRUE(test::spin_until([&] { return r.api->started.size() == 2; }));
    cap.onRecordToggle();
    ASSERT_TRUE(r.waitEvents(2));
    EXPECT_EQ(r.api->stopped.back(), "Fandraketana 2026-03-05 09-07");
    // The language outlives this Rig, so it is put back for tests that do not build one.
    l10n::L10nQml::instance()->setPreferredLanguage("en");
}

// Before the app exits a recording is saved like a stop, a countdown is cancelled, and an idle
// recorder answers at once.
TEST(RecorderController, TheExitFinishesWhatIsRunning) {
    Rig r;
    r.start(R"({"countdown": false})");
    ASSERT_TRUE(test::settle(r.ctl().finishForExit()).done);
    EXPECT_TRUE(r.api->stopped.empty());

    r.ctl().start();
    // Waiting for the request itself matters: a stop before it would end the start without the
    // core ever being asked.
    ASSERT_TRUE(test::spin_until([&] { return r.api->started.size() == 1; }));
    ASSERT_TRUE(r.phase(RecPhase::recording));
    ASSERT_TRUE(test::settle(r.ctl().finishForExit()).done);
    EXPECT_EQ(r.api->stopped, std::vector<QString>{"Recording 2026-03-05 09-07"});
    EXPECT_EQ(r.st(), RecorderState{});
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_TRUE(r.events[0].saved);
    EXPECT_EQ(r.c->read(recentRecordingsProvider).value.size(), 1u);
    r.given_back("after the exit's stop");

    Rig counting;
    counting.start(R"({"countdown": true})");
    // The task is kept here because the test has to see that the start itself ends, not just that
    // the state is idle again.
    QCoro::Task<void> counted = counting.ctl().start();
    ASSERT_TRUE(counting.phase(RecPhase::countdown));
    ASSERT_TRUE(test::settle(counting.ctl().finishForExit()).done);
    EXPECT_EQ(counting.st(), RecorderState{});
    // The start learns of the cancelled countdown on a later turn of the loop, and ends.
    ASSERT_TRUE(test::spin_until([&] { return counted.isReady(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(counting.api->started.empty());
}

// One pass: the call that removes the lost folders looks at them only, and whatever it answers
// is announced too (a recording it saves reaches the recent list). The files are named after
// the word of the language in use; the core adds when each was recorded.
TEST(RecorderController, FoldersLeftByAnEarlierRunAreToldOnceAtTheFirstStatus) {
    Rig r;
    api::Recording joined{"/mine/Recording 2026-03-05 09-07.mp4", 3.0, 2048, "mp4"};
    api::Recording late{"/mine/Recording 2026-03-04 18-30.mkv", 2.0, 1024, "mkv"};
    // The first look at the chosen folder finds one finished recording and one lost folder. The
    // second look, told of the lost one, saves it after all, so that folder is announced twice: as
    // lost, then as saved.
    r.api->leftovers[QStringLiteral("/mine")] = {{"/mine/.kestova-rec-1", "saved", joined, std::nullopt},
                                                 {"/mine/.kestova-rec-2", "lost", std::nullopt, std::nullopt}};
    r.api->afterTold[QStringLiteral("/mine")] = {{"/mine/.kestova-rec-2", "saved", late, std::nullopt}};
    r.api->leftovers[QStringLiteral("/videos/Kestova")] = {{"/videos/Kestova/.kestova-rec-3", "failed", std::nullopt,
                                                           std::string("finish_failed: disk full")}};
    r.start(R"({"folder": "/mine"})");
    ASSERT_TRUE(r.api->pipe);
    EXPECT_TRUE(r.api->recovers.empty()) << "nothing asked before the core serves the recorder";
    // Two statuses in a row check that the first one uses up the search.
    r.api->pipe->push(api::RecorderStatus{"idle", 0, false});
    r.api->pipe->push(api::RecorderStatus{"idle", 0, false});
    ASSERT_TRUE(r.waitEvents(4));
    ASSERT_TRUE(test::spin_until([&] { return r.api->recovers.size() == 3; }));
    // The condition is never met, so this just turns the loop for 100 ms and gives an unwanted
    // fourth call time to show up.
    test::spin_until([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(r.api->recovers.size(), 3u) << "once, however many statuses come";
    // The order is the chosen folder, the same folder again with the paths just reported lost,
    // then the default folder. The default one is searched although another is chosen, and has no
    // second look because nothing in it was lost.
    EXPECT_EQ(r.api->recovers[0], (std::pair<QString, QStringList>{"/mine", {}}));
    EXPECT_EQ(r.api->recovers[1], (std::pair<QString, QStringList>{"/mine", {"/mine/.kestova-rec-2"}}));
    EXPECT_EQ(r.api->recovers[2], (std::pair<QString, QStringList>{"/videos/Kestova", {}}));
    EXPECT_EQ(r.api->words, (std::vector<QString>(3, QStringLiteral("Recording"))));
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_TRUE(r.events[0].saved);
    EXPECT_EQ(r.events[0].recovery, "saved");
    EXPECT_EQ(r.events[0].recording.path, QString::fromStdString(joined.path));
    EXPECT_FALSE(r.events[1].saved);
    EXPECT_EQ(r.events[1].recovery, "lost");
    EXPECT_TRUE(r.events[2].saved);
    EXPECT_EQ(r.events[2].recording.path, QString::fromStdString(late.path));
    EXPECT_EQ(r.events[3].recovery, "failed");
    EXPECT_EQ(r.events[3].reason, "finish_failed");
    const auto& recent = r.c->read(recentRecordingsProvider).value;
    // Saved recordings are added to the front as they are announced, so the later one leads. The
    // lost and the failed folder add nothing.
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].path, QString::fromStdString(late.path));
    EXPECT_EQ(recent[1].path, QString::fromStdString(joined.path));
    EXPECT_EQ(r.st(), RecorderState{});
}

TEST(RecorderController, FailuresAndCancelsGiveTheWindowBack) {
    Rig r;
    r.start(R"({"countdown": false, "source": "window", "window": "Notes"})");
    // The window is gone: nothing about the app window changes.
    ASSERT_TRUE(test::settle(r.ctl().start()).done);
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_EQ(r.events[0].reason, "window_gone");
    EXPECT_EQ(r.tools->count("enterOverlay"), 0);
    EXPECT_TRUE(r.tools->excluded.empty());

    // The core refuses: the bar goes, the reason tells ffmpeg_missing apart.
    r.tools->windowList = {{{100, 50, 900, 650}, "Notes"}};
    r.api->startError = "ffmpeg_missing";
    ASSERT_TRUE(test::settle(r.ctl().start()).done);
    ASSERT_TRUE(r.waitEvents(2));
    EXPECT_EQ(r.events[1].reason, "ffmpeg_missing");
    // The fake notes the request before refusing it, so the window title can be checked even
    // though the start failed.
    EXPECT_EQ(r.api->started.back().window, "Notes");
    EXPECT_EQ(r.api->started.back().mode, "window");
    EXPECT_EQ(r.st(), RecorderState{});
    r.given_back("after a refused start");

    // A screen-tools failure while the bar is placed: the window is still given back.
    r.api->startError.reset();
    r.tools->overlayThrows = true;
    auto placing = test::settle(r.ctl().start());
    // Unlike a refusal by the core, this error leaves start() as an exception, and no event is
    // sent for it: the next event below is still the third.
    EXPECT_TRUE(placing.error);
    EXPECT_EQ(r.st().phase, RecPhase::idle);
    EXPECT_FALSE(r.tools->excluded.back());
    // One exit from the refused start and one from this failure.
    EXPECT_EQ(r.tools->count("exitOverlay"), 2);
    r.tools->overlayThrows = false;

    // A failed finish.
    ASSERT_TRUE(test::settle(r.ctl().start()).done);
    ASSERT_EQ(r.st().phase, RecPhase::recording);
    r.api->stopError = "finish_failed: concat";
    ASSERT_TRUE(test::settle(r.ctl().stop()).done);
    ASSERT_TRUE(r.waitEvents(3));
    EXPECT_EQ(r.events[2].reason, "finish_failed");
    r.given_back("after a failed finish");
}

TEST(RecorderController, CountdownCancelZonesAndSecondStarts) {
    Rig r;
    r.start();
    r.ctl().start();
    // The first call is still running, so this one must return without touching the screen tools;
    // a second list of monitors would show that it had gone on.
    r.ctl().start();  // a second start while the first one is prepared
    ASSERT_TRUE(r.phase(RecPhase::countdown));
    EXPECT_EQ(r.tools->count("monitors"), 1) << "the second start was ignored";
    ASSERT_TRUE(test::settle(r.ctl().toggle()).done);
    EXPECT_EQ(r.st(), RecorderState{});
    // Longer than the rest of the countdown and the screen wait together, about 130 ms, so a start
    // that was not cancelled would have reached the core by now.
    test::spin_until([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(r.api->started.empty()) << "cancelled before any core call";
    EXPECT_TRUE(r.events.empty());
    r.given_back("after a cancelled countdown");

    // A zone from the overlay replaces the saved region; negative coordinates pass unchanged.
    ASSERT_TRUE(test::settle(r.ctl().start(ScreenRect{-1920, 0, 0, 1080})).done);
    ASSERT_TRUE(r.phase(RecPhase::recording));
    const api::RecordOptions o = r.api->started.back();
    EXPECT_EQ(o.mode, "region");
    EXPECT_EQ(o.x, -1920);
    // The same bits read as unsigned: 2^32 - 1920 = 0xFFFFF880. A negative x survives a passage
    // through an unsigned 32-bit field.
    EXPECT_EQ(uint32_t(o.x), 0xFFFFF880u);
    EXPECT_EQ(o.width, 1920u);
    // A zone changes the saved options too: the source becomes region, and the region is written
    // as x, y, width, height.
    EXPECT_EQ(r.c->read(recorderSettingsProvider).value.source, "region");
    ASSERT_TRUE(test::spin_until([&] { return r.store->values.count("recorder") > 0; }));
    EXPECT_EQ(compact(r.store->values["recorder"].toObject().value("region")), "[-1920,0,1920,1080]");
    // The capture controller's hooks: busy while recording, the third hot key stops.
    capture::CaptureController& cap = r.c->notifier(capture::captureProvider);
    EXPECT_TRUE(cap.recorderBusy());
    cap.onHotkey(2);
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_TRUE(r.events[0].saved);
    EXPECT_FALSE(cap.recorderBusy());

    // Source region without a saved one opens the zone overlay instead.
    Rig fresh;
    fresh.start(R"({"source": "region"})");
    ASSERT_TRUE(test::settle(fresh.ctl().start()).done);
    ASSERT_TRUE(test::spin_until([&] { return fresh.c->read(capture::captureProvider) != nullptr; }));
    EXPECT_EQ(fresh.st().phase, RecPhase::idle);
    EXPECT_EQ(fresh.tools->count("capture all"), 1);
}

// With the countdown, the core starts only once the bar shows the recording: the screen was
// waited for after the last "Starting in" state, and the start comes after that wait.
TEST(RecorderController, TheCountdownIsOffTheScreenBeforeTheCoreStarts) {
    Rig r;
    std::optional<RecorderState> atStart;
    bool screenCaughtUp = false;
    // Set before start() so that it is in place for the first request. It copies the state,
    // because the controller's own goes on changing.
    r.api->onStart = [&] {
        atStart = r.st();
        // Both halves are needed: showing is also false before the first wait, so a recorded wait
        // proves that one began and has ended.
        screenCaughtUp = !r.showing && !r.shownStates.empty();
    };
    r.start(R"({"countdown": true})");
    r.ctl().start();
    ASSERT_TRUE(test::spin_until([&] { return r.api->started.size() == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->phase, RecPhase::recording);
    EXPECT_EQ(atStart->countdown, 0) << "no countdown on the bar when the grab begins";
    EXPECT_TRUE(atStart->barShown);
    EXPECT_TRUE(screenCaughtUp);
    ASSERT_EQ(r.shownStates.size(), 1u);
    // The wait began with the recording state, so it was the bar without the countdown that the
    // screen caught up with.
    EXPECT_EQ(r.shownStates[0].phase, RecPhase::recording);
    // A stop while the screen catches up: the core is never started, the window is back.
    Rig stopping;
    stopping.start(R"({"countdown": true})");
    stopping.ctl().start();
    // Stops inside the 40 ms gap, when the phase is already recording but the core has not been
    // asked.
    ASSERT_TRUE(test::spin_until([&] { return stopping.showing; }, std::chrono::seconds(5)));
    // The core answers as it would with nothing running; the recorder must still come back to
    // idle.
    stopping.api->stopError = "not recording";
    ASSERT_TRUE(test::settle(stopping.ctl().stop()).done);
    test::spin_until([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(stopping.api->started.empty());
    EXPECT_EQ(stopping.st(), RecorderState{});
    stopping.given_back("after a stop during the wait");
}

// The host's notice for each outcome: the reason's text, "Play" for a saved recording, the GIF's
// own text; an unknown reason reads as a start that failed.
TEST(RecorderHost, EachOutcomeHasItsNotice) {
    struct Case {
        const char* name;
        const char* stored;
        std::function<void(Rig&)> arrange;
        // False for the cases that fail within start(); the others need a running recording to
        // stop.
        bool stop;
        const char* message;
        const char* action;
    } cases[] = {
        {"window gone", R"({"countdown": false, "source": "window", "window": "Notes"})", [](Rig&) {}, false,
         "The chosen window is no longer open.", ""},
        {"no screen", R"({"countdown": false})", [](Rig& r) { r.tools->monitorList.clear(); }, false, "No screen found.", ""},
        {"tools missing", R"({"countdown": false})", [](Rig& r) { r.api->startError = "record_failed: ffmpeg_missing"; }, false,
         "The media tools are not installed: analyse a link in Get to install them.", ""},
        {"finish failed", R"({"countdown": false})", [](Rig& r) { r.api->stopError = "finish_failed: disk full"; }, true,
         "The video could not be finished; the pieces stay in the folder.", ""},
        {"any other reason", R"({"countdown": false})", [](Rig& r) { r.api->stopError = "not recording"; }, true,
         "The recording could not start.", ""},
        {"a video saved", R"({"countdown": false})", [](Rig&) {}, true, "Video saved to the library", "Play"},
        {"a GIF saved", R"({"countdown": false, "format": "gif"})", [](Rig& r) { r.api->stopFormat = "gif"; }, true, "GIF saved",
         "Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.start(c.stored);
        // After Rig::start(), which fills the monitor list that one of the cases empties.
        c.arrange(r);
        QQuickWindow window;
        views::ToastController toasts;
        toasts.setHost(window.contentItem());
        // Declared after the window whose content item is its parent, so it is destroyed first and
        // the parent does not delete an object on the stack. In the same way the host goes before
        // the container it points to.
        QQuickItem place(window.contentItem());
        RecorderHostModel host(&place);
        host.setContainer(r.c.get());
        // No QML engine creates the host here, so the call it would make is made by hand, after
        // the container is set.
        host.componentComplete();
        ASSERT_TRUE(test::settle(r.ctl().start()).done);
        if (c.stop) {
            ASSERT_TRUE(r.phase(RecPhase::recording));
            ASSERT_TRUE(test::settle(r.ctl().stop()).done);
        }
        ASSERT_TRUE(r.waitEvents(1));
        ASSERT_TRUE(test::spin_until([&] { return !toasts.message().isEmpty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(toasts.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(toasts.actionLabel(), QString::fromUtf8(c.action));
        EXPECT_FALSE(host.barShown()) << "the notice comes once the window is back";
    }
}

// The bar's microphone button: while recording or paused, with the microphone on and a format
// with sound; never during the countdown, the finish, or for a GIF.
TEST(RecorderBar, TheMicrophoneButtonShowsWhereThereIsAMicrophone) {
    struct Case {
        const char* stored;
        bool shown;
    } cases[] = {{R"({"countdown": false, "mic": true})", true},
                 {R"({"countdown": false, "mic": false})", false},
                 {R"({"countdown": false, "mic": true, "format": "gif"})", false},
                 {R"({"countdown": false, "mic": true, "format": "webm"})", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Rig r;
        r.start(c.stored);
        RecorderBarModel bar;
        bar.setContainer(r.c.get());
        bar.componentComplete();
        // The model is connected while idle, so the later values come from following the state and
        // not from a first reading.
        EXPECT_FALSE(bar.micShown()) << "idle";
        ASSERT_TRUE(test::settle(r.ctl().start()).done);
        ASSERT_TRUE(r.phase(RecPhase::recording));
        EXPECT_EQ(bar.micShown(), c.shown) << "recording";
        ASSERT_TRUE(test::settle(r.ctl().pause()).done);
        EXPECT_EQ(bar.phase(), "paused");
        EXPECT_EQ(bar.micShown(), c.shown) << "paused";
        // The status alone moves the phase on; stop() is not called.
        r.api->pipe->push(api::RecorderStatus{"finalizing", 0, false});
        ASSERT_TRUE(test::spin_until([&] { return bar.phase() == "finalizing"; }));
        EXPECT_FALSE(bar.micShown()) << "finalizing";
    }
    Rig counting;
    counting.start(R"({"countdown": true, "mic": true})");
    RecorderBarModel bar;
    bar.setContainer(counting.c.get());
    bar.componentComplete();
    QCoro::Task<void> started = counting.ctl().start();
    ASSERT_TRUE(counting.phase(RecPhase::countdown));
    EXPECT_EQ(bar.phase(), "countdown");
    EXPECT_FALSE(bar.micShown());
    ASSERT_TRUE(test::settle(counting.ctl().cancelCountdown()).done);
    // Awaiting the kept task to its end lets the coroutine finish while the Rig is still alive.
    ASSERT_TRUE(test::settle(std::move(started)).done) << "the start ends with the countdown cancelled";
}

// The recorder page's rules: the summary line, the screen described (a saved monitor beyond the
// list clamped to the last one, none without monitors), the window card (the picker until a
// window was chosen and while it is the selected card), switches only while idle, and Start off
// while a recording is being finished.
TEST(RecorderScreen, ThePagesRules) {
    // Loading the stored options takes turns of the loop, so the checks wait for loaded(); before
    // that the page could still show defaults.
    const auto page = [](Rig& r, RecorderScreenModel& m) {
        m.setContainer(r.c.get());
        m.componentComplete();
        return test::spin_until([&] { return m.loaded(); }, std::chrono::seconds(5));
    };
    // The format decides first: a GIF reads "no sound" even with the microphone on. For the others
    // the PC sound is named either way, and the microphone is added when it is on.
    const std::pair<const char*, const char*> summaries[] = {
        {R"({"format": "gif", "fps": 30, "mic": true})", "GIF · 30 fps · no sound"},
        {R"({"format": "mp4", "fps": 60, "systemAudio": false, "mic": true})", "MP4 · 60 fps · no PC sound + mic"},
        {R"({"format": "webm", "fps": 24, "systemAudio": true})", "WEBM · 24 fps · PC sound"},
    };
    for (const auto& [stored, summary] : summaries) {
        Rig r;
        r.start(stored);
        RecorderScreenModel m;
        ASSERT_TRUE(page(r, m));
        EXPECT_EQ(m.summary(), QString::fromUtf8(summary)) << stored;
    }

    {
        Rig r;
        r.start(R"({"monitor": 3})");
        RecorderScreenModel m;
        ASSERT_TRUE(page(r, m));
        // The list of screens arrives separately from the settings, so loaded() is not enough
        // here.
        ASSERT_TRUE(test::spin_until([&] { return m.screens().size() == 2; }));
        // The index counts from zero and the label from one: a saved 3 is clamped to index 1,
        // shown as Screen 2.
        EXPECT_EQ(m.monitor(), 1);
        EXPECT_EQ(m.screenDescription(), "Screen 2 · 1280 × 1024. Choose the screen if you have several.");
        EXPECT_EQ(m.screens()[1].toMap()["label"].toString(), "Screen 2");
    }
    {
        Rig r;
        r.start(R"({"monitor": 3})");
        // Emptied after start(), which fills the list, and before the page asks for it.
        r.tools->monitorList.clear();
        RecorderScreenModel m;
        ASSERT_TRUE(page(r, m));
        test::spin_until([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(m.monitor(), 0);
        EXPECT_EQ(m.screenDescription(), "Screen 1 · 0 × 0. Choose the screen if you have several.");
        EXPECT_TRUE(m.screens().isEmpty());
    }

    // The window card.
    Rig r;
    r.start(R"({"countdown": false})");
    r.tools->windowList = {{{0, 0, 640, 480}, "Notes"}};
    RecorderScreenModel m;
    ASSERT_TRUE(page(r, m));
    // Counts how often the list of windows is offered, which tells opening the picker apart from
    // selecting the card.
    int pickers = 0;
    QObject::connect(&m, &RecorderScreenModel::windowsListed, [&](const QVariantList&) { ++pickers; });
    m.chooseWindowCard();
    ASSERT_TRUE(test::spin_until([&] { return pickers == 1; }));
    EXPECT_EQ(m.source(), "screen") << "no window chosen yet: the picker, not the card";
    m.chooseWindow("Notes");
    ASSERT_TRUE(test::spin_until([&] { return m.source() == "window"; }));
    m.chooseScreenCard();
    ASSERT_TRUE(test::spin_until([&] { return m.source() == "screen"; }));
    m.chooseWindowCard();
    ASSERT_TRUE(test::spin_until([&] { return m.source() == "window"; }));
    // Gives a picker opened by mistake the time to show before the count is checked.
    test::spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(pickers, 1) << "a window saved: the card is selected";
    m.chooseWindowCard();
    ASSERT_TRUE(test::spin_until([&] { return pickers == 2; })) << "the selected card opens the picker again";

    // Switches only while idle; the launch button through the phases.
    m.chooseScreenCard();
    ASSERT_TRUE(test::spin_until([&] { return m.source() == "screen"; }));
    const bool mic = m.mic();
    EXPECT_TRUE(m.launchEnabled());
    EXPECT_EQ(m.launchText(), "Start recording");
    ASSERT_TRUE(test::settle(r.ctl().start()).done);
    ASSERT_TRUE(r.phase(RecPhase::recording));
    m.setMic(!mic);
    m.setSystemAudio(!m.systemAudio());
    m.setCursor(!m.cursor());
    m.setCountdown(!m.countdown());
    // Changed last, so that waiting for it gives the four switches before it time to take effect
    // if they were not refused.
    m.setFps(60);  // the choices stay usable
    ASSERT_TRUE(test::spin_until([&] { return m.fps() == 60; }));
    const RecorderSettings during = r.c->read(recorderSettingsProvider).value;
    EXPECT_EQ(during.mic, mic);
    EXPECT_FALSE(during.countdown);
    // 3725000 ms is 1 hour, 2 minutes and 5 seconds, the time shown on the button.
    r.api->pipe->push(api::RecorderStatus{"recording", 3725000, false});
    ASSERT_TRUE(test::spin_until([&] { return m.launchText() == "Stop · 01:02:05"; }));
    EXPECT_TRUE(m.launchEnabled());
    r.api->pipe->push(api::RecorderStatus{"finalizing", 3725000, false});
    ASSERT_TRUE(test::spin_until([&] { return !m.launchEnabled(); }));
    EXPECT_EQ(m.launchText(), "Start recording");
    m.launch();  // disabled: nothing happens
    test::spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(r.api->stopped.empty());
    // The status takes the phase from finalizing back to recording, which lets the test end with a
    // normal stop.
    r.api->pipe->push(api::RecorderStatus{"recording", 3726000, false});
    ASSERT_TRUE(r.phase(RecPhase::recording));
    ASSERT_TRUE(test::settle(r.ctl().stop()).done);
    ASSERT_EQ(r.st().phase, RecPhase::idle);
    m.setMic(!mic);
    ASSERT_TRUE(test::spin_until([&] { return m.mic() == !mic; })) << "idle again: the switch works";
    // The microphone was off by default, so a missing entry, which reads as false, cannot satisfy
    // this before the write is made.
    ASSERT_TRUE(test::spin_until([&] { return r.store->values["recorder"].toObject()["mic"].toBool() == !mic; }))
        << "and is stored";
}
