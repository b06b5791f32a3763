// The update flow against a scripted core, the section's texts and states, and the local folder.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QSignalSpy>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/updates/updates.hpp"
#include "kestova/updates/updates_view.hpp"
#include "scripted_updates.hpp"

// Tests the update feature from the controller down to the texts on screen. Flow runs the
// controller over a scripted core: a test sets the answers, awaits an operation and reads the
// resulting state. Monitor adds a QML engine, a window and a hand-moved clock, so that periodic
// checks run without real waiting for hours. The view tests feed hand-built states to
// describe_updates and compare its titles, labels and flags, and the last test checks how the
// local folder is chosen from environment variables.
Q_IMPORT_QML_PLUGIN(Kestova_UpdatesPlugin)

namespace kestova::updates {
namespace {

using namespace std::chrono_literals;

// One controller with its own scripted core. The fixture keeps the ScriptedApi pointer, so a test
// can change answers after the container has been built.
struct Flow {
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    // The explicit conversion hands the provider a pointer to the interface type; both pointers
    // share the same object.
    state::Container container{{state::overrideWithValue(updatesApiProvider, std::shared_ptr<UpdatesApi>(api))}};
    UpdatesController& c() { return container.notifier(updatesProvider); }
    const UpdatesState& s() { return container.read(updatesProvider); }
};

// A plain "update:" prefix gives way to its detail text, while a specific code such as
// update_network wins over its detail, even in mid-sentence. A message with neither comes back
// whole.
TEST(UpdateErrors, CodesAndDetails) {
    const std::pair<const char*, const char*> cases[] = {
        {"update: Update signature is invalid", "Update signature is invalid"},
        {"update_network: connection refused", "update_network"},
        {"the core says update_converting: A conversion is running", "update_converting"},
        {"update_canceled: Update download canceled", "update_canceled"},
        {"not_available: updatesCheck", "not_available: updatesCheck"},
    };
    for (auto [message, code] : cases) EXPECT_EQ(update_error_code(QString::fromUtf8(message)), QString::fromUtf8(code)) << message;
}

// One flow goes through all the steps, so each expectation depends on the state left by the
// previous one.
TEST(UpdatesController, CheckKeepsTheBytesOfTheSameVersionOnly) {
    Flow f;
    f.api->checkAnswer = [] { return release("0.5.0"); };
    auto found = QCoro::waitFor(f.c().check());
    ASSERT_TRUE(found);
    EXPECT_EQ(f.s().phase, UpdatePhase::available);
    EXPECT_TRUE(f.s().checked);

    // A failed download leaves the bytes on disk counted.
    f.api->downloadAnswer = []() -> api::UpdateRelease { throw ui::CoreError("update_network: reset by peer"); };
    // The scripted status reports 0 bytes, so the 4096 expected below can only have come from
    // progress().
    f.api->progressAnswer = 4096;
    QCoro::waitFor(f.c().download());
    EXPECT_EQ(f.s().phase, UpdatePhase::available);
    EXPECT_EQ(f.s().error, "update_network");
    EXPECT_EQ(f.s().downloaded, 4096);

    QCoro::waitFor(f.c().check());
    EXPECT_EQ(f.s().downloaded, 4096);  // the same version: offered for resumption
    f.api->checkAnswer = [] { return release("0.6.0"); };
    QCoro::waitFor(f.c().check());
    // Bytes of 0.5.0 are useless for 0.6.0, so a new version starts again from zero.
    EXPECT_EQ(f.s().downloaded, 0);
    EXPECT_EQ(f.s().release->version, "0.6.0");

    // A failed check keeps the release found earlier.
    f.api->checkAnswer = []() -> std::optional<api::UpdateRelease> { throw ui::CoreError("update: HTTP status 500"); };
    EXPECT_FALSE(QCoro::waitFor(f.c().check()));
    EXPECT_EQ(f.s().phase, UpdatePhase::available);
    // The generic "update: " prefix is gone; only the detail is kept for display.
    EXPECT_EQ(f.s().error, "HTTP status 500");
}

TEST(UpdatesController, BusyPhasesIgnoreChecksAndInstallOnlyWhenReady) {
    Flow f;
    f.api->checkAnswer = [] { return release("0.5.0"); };
    QCoro::waitFor(f.c().check());
    EXPECT_FALSE(QCoro::waitFor(f.c().install()));  // available: nothing is called
    f.api->holdDownload = true;
    // The task starts running at the call and suspends in the scripted wait, so the phase is
    // already downloading before anything is awaited. The task is kept so that it can be awaited
    // after the cancel.
    auto downloading = f.c().download();
    EXPECT_EQ(f.s().phase, UpdatePhase::downloading);
    // Taken after the download has been counted, so any difference below would come from check()
    // alone.
    const int before = f.api->calls;
    EXPECT_FALSE(QCoro::waitFor(f.c().check()));
    EXPECT_EQ(f.api->calls, before);
    // Cancel ends the download without an error.
    f.c().cancel();
    QCoro::waitFor(std::move(downloading));
    EXPECT_EQ(f.s().phase, UpdatePhase::available);
    EXPECT_EQ(f.s().error, "");

    f.api->holdDownload = false;
    // The earlier cancel left this flag set, and download() would throw at once if it stayed so.
    f.api->cancelled = false;
    QCoro::waitFor(f.c().download());
    EXPECT_EQ(f.s().phase, UpdatePhase::ready);
    // The full size of the release, although progressAnswer is still 0.
    EXPECT_EQ(f.s().downloaded, 1572864);
    f.c().cancel();  // not downloading: nothing
    EXPECT_FALSE(f.api->cancelled);

    // A refused install asks the status again: still ready stays ready; gone goes back.
    f.api->installError = "update_converting: A conversion is running; install once it is finished";
    // The status still reports the release as downloaded, so the refusal leaves the flow ready and
    // the second install below can be tried.
    f.api->statusAnswer = api::UpdateStatusInfo{"0.4.0", release("0.5.0"), true, 1572864, false};
    EXPECT_FALSE(QCoro::waitFor(f.c().install()));
    EXPECT_EQ(f.s().phase, UpdatePhase::ready);
    EXPECT_EQ(f.s().error, "update_converting");
    f.api->installError = "update: Update file changed; download it again";
    // Now the status has neither a release nor bytes, which sends the flow back to idle while the
    // install error stays visible.
    f.api->statusAnswer = api::UpdateStatusInfo{"0.4.0", std::nullopt, false, 0, false};
    EXPECT_FALSE(QCoro::waitFor(f.c().install()));
    EXPECT_EQ(f.s().phase, UpdatePhase::idle);
    EXPECT_EQ(f.s().error, "Update file changed; download it again");
}

// When the core allows it, check() starts the download itself and returns nothing to announce.
TEST(UpdatesController, AnAllowedAutomaticDownloadIsNotAnnounced) {
    Flow f;
    f.api->checkAnswer = [] { return release("0.5.0"); };
    f.api->allowed = true;
    // Holding the download keeps the downloading phase observable; without it the flow could
    // already be ready when check() returns.
    f.api->holdDownload = true;
    EXPECT_FALSE(QCoro::waitFor(f.c().check()));
    EXPECT_EQ(f.s().phase, UpdatePhase::downloading);
    f.api->holdDownload = false;
    // Nobody holds the task of the automatic download, so the test polls the phase while the event
    // loop runs. It gives up after 200 rounds of 5 ms, about one second, and the expectation below
    // then fails.
    for (int i = 0; i < 200 && f.s().phase != UpdatePhase::ready; ++i) QCoro::waitFor(QCoro::sleepFor(5ms));
    EXPECT_EQ(f.s().phase, UpdatePhase::ready);
}

// Restoring maps the core's status to a phase: no release is idle, a partial file is available, a
// running transfer is downloading and a complete file is ready. With the core off, no operation
// reaches it.
TEST(UpdatesController, RestoreAndAnUnloadedCore) {
    struct Case {
        const char* name;
        api::UpdateStatusInfo status;
        UpdatePhase phase;
    };
    const Case cases[] = {
        {"nothing", {"0.4.0", std::nullopt, false, 0, false}, UpdatePhase::idle},
        {"interrupted", {"0.4.0", release("0.5.0"), false, 100, false}, UpdatePhase::available},
        {"downloading", {"0.4.0", release("0.5.0"), false, 100, true}, UpdatePhase::downloading},
        {"ready", {"0.4.0", release("0.5.0"), true, 1572864, false}, UpdatePhase::ready},
    };
    for (const auto& c : cases) {
        // A fresh flow for each case, so no phase carries over from the one before.
        Flow f;
        f.api->statusAnswer = c.status;
        f.api->prefsAnswer = {"beta", true};
        QCoro::waitFor(f.c().restore());
        EXPECT_EQ(f.s().phase, c.phase) << c.name;
        EXPECT_EQ(f.s().channel, "beta") << c.name;
        // Without a release the count must be 0. The interrupted case, for example, keeps its 100
        // bytes.
        EXPECT_EQ(f.s().downloaded, c.status.release ? int64_t(c.status.downloadedBytes) : 0) << c.name;
    }
    Flow off;
    off.api->on = false;
    QCoro::waitFor(off.c().restore());
    EXPECT_FALSE(QCoro::waitFor(off.c().check()));
    QCoro::waitFor(off.c().setPrefs(QStringLiteral("beta"), true));
    // Zero calls, yet the preferences below did change: with the core off, setPrefs() applies them
    // to the state alone.
    EXPECT_EQ(off.api->calls, 0);
    EXPECT_EQ(off.s().channel, "beta");
    EXPECT_TRUE(off.s().autoDownload);
}

// A core built without the release key: the flow shows that this build has no updates, not an
// error, and asks the core nothing more.
TEST(UpdatesController, ABuildWithoutUpdatesSaysSoInsteadOfAnError) {
    const QString answer = QStringLiteral("update_unavailable: Updates are not available in this build");
    EXPECT_EQ(update_error_code(answer), "update_unavailable");
    Flow f;
    // The lambda captures answer by reference, so the string must outlive the flow's calls.
    f.api->checkAnswer = [&]() -> std::optional<api::UpdateRelease> { throw ui::CoreError(answer.toStdString()); };
    EXPECT_FALSE(QCoro::waitFor(f.c().check()));
    EXPECT_TRUE(f.s().unavailable);
    EXPECT_EQ(f.s().phase, UpdatePhase::idle);
    EXPECT_TRUE(f.s().error.isEmpty());
    // The refusal is remembered: the second check() must return without adding to this count.
    const int calls = f.api->calls;
    EXPECT_FALSE(QCoro::waitFor(f.c().check()));
    EXPECT_EQ(f.api->calls, calls);

    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    UpdatesViewInputs in;
    // Only the state is filled in; enabled keeps its default, so the development texts here follow
    // from the unavailable flag.
    in.state = f.s();
    const auto view = describe_updates(en, in);
    EXPECT_TRUE(view.devBuild);
    EXPECT_EQ(view.devTitle, "Version 0.4.0");
    EXPECT_EQ(view.devDescription, "Development build: updates are turned off.");
    EXPECT_TRUE(view.errorText.isEmpty());
    EXPECT_FALSE(view.showCheckRow);

    // A download refused the same way ends in the same state.
    Flow d;
    // Restoring an interrupted download gives the flow a release to download without going through
    // check().
    d.api->statusAnswer = {"0.4.0", release("0.5.0"), false, 100, false};
    QCoro::waitFor(d.c().restore());
    d.api->downloadAnswer = [&]() -> api::UpdateRelease { throw ui::CoreError(answer.toStdString()); };
    QCoro::waitFor(d.c().download());
    EXPECT_TRUE(d.s().unavailable);
    EXPECT_FALSE(d.s().release);
    EXPECT_TRUE(d.s().error.isEmpty());
}

// ---- the monitor -------------------------------------------------------------------------------

// A clock the test moves by hand: it keeps what the monitor asked for and runs the rounds that are
// due.
struct ManualClock {
    // One schedule() request. first and next are points on the clock's own timeline, and a period
    // of 0 means that the round does not repeat.
    struct Plan {
        std::chrono::milliseconds first{0}, period{0};
        std::function<void()> round;
        std::chrono::milliseconds next{0};
        bool firstDone = false;
    };
    // Shared with the clocks made by factory(), which push into it through their owner, so tests
    // can inspect what was requested.
    std::shared_ptr<std::vector<Plan>> plans = std::make_shared<std::vector<Plan>>();
    std::chrono::milliseconds now{0};

    MonitorClockFactory factory() {
        // Holds a plain pointer to the ManualClock, which must therefore outlive each clock the
        // factory makes and must not move.
        struct Scheduled final : MonitorClock {
            ManualClock* owner;
            explicit Scheduled(ManualClock* o) : owner(o) {}
            void schedule(std::chrono::milliseconds first, std::chrono::milliseconds period,
                          std::function<void()> round) override {
                // The first periodic round is counted from the moment of scheduling, not from the
                // first round. Scheduled at 0 with 15 s and 6 h, the rounds fall at 15 s, 6 h, 12
                // h and so on.
                owner->plans->push_back({first, period, std::move(round), owner->now + period});
            }
        };
        return [this] { return std::make_unique<Scheduled>(this); };
    }
    // Moves to `to` from the start and runs every round due by then.
    void advance_to(std::chrono::milliseconds to) {
        // Rounds run inside this loop, so they must not schedule a new plan: growing the vector
        // would invalidate the reference p.
        for (auto& p : *plans) {
            int due = 0;
            if (!p.firstDone && p.first <= to) {
                ++due;
                p.firstDone = true;
            }
            // The period test keeps a one-off plan from looping forever. A jump from 0 to 12 h
            // with the 15 s and 6 h plan counts three rounds: the first, 6 h and 12 h.
            for (; p.period.count() > 0 && p.next <= to; p.next += p.period) ++due;
            for (; due > 0; --due) p.round();
        }
        now = to;
    }
};

// Members are destroyed in reverse order, so the spy and the model go before the engine, and the
// container goes before the clock its factory points to.
struct Monitor {
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    ManualClock clock;
    state::Container container{{state::overrideWithValue(updatesApiProvider, std::shared_ptr<UpdatesApi>(api)),
                                state::overrideWithValue(monitorClockProvider, clock.factory())}};
    QQmlEngine engine;
    QWindow window;
    std::unique_ptr<QObject> model;
    std::unique_ptr<QSignalSpy> announced;
    int checks = 0;

    Monitor() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Ties the engine to the container with the overrides; it has to happen before start()
        // creates the model in that engine.
        container.attach(&engine);
        api->checkAnswer = [this]() -> std::optional<api::UpdateRelease> {
            ++checks;
            return release("0.5.0");
        };
        window.resize(200, 100);
        // A round is skipped while the window is hidden, so it has to be visible for checks to
        // run.
        window.show();
    }
    // Separate from the constructor so that a test can script the answers first, and because
    // ASSERT_NE returns from its function, which a constructor does not allow.
    void start() {
        QQmlComponent component(&engine);
        component.setData("import Kestova.Updates\nUpdateMonitorModel {}", QUrl());
        model.reset(component.create());
        ASSERT_NE(model, nullptr) << component.errorString().toStdString();
        // Connected once the model exists, so the spy records announcements from here on.
        announced = std::make_unique<QSignalSpy>(model.get(), SIGNAL(announce(QString, QString)));
    }
    // Lets the rounds' coroutines end.
    void settle() {
        // Runs the event loop for about 25 ms in all, in short turns, so that a coroutine resumed
        // in one turn can go on in the next.
        for (int i = 0; i < 5; ++i) QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(5)));
    }
};

// Clock times are absolute here: each advance_to() names a point since the start, and settle()
// must follow it before the counters are read.
TEST(UpdateMonitor, RestoresAtStartChecksAtFifteenSecondsThenEverySixHoursAndAnnounces) {
    using std::chrono::hours;
    using std::chrono::seconds;
    Monitor m;
    m.api->statusAnswer = {"0.4.0", std::nullopt, false, 0, false};
    m.api->prefsAnswer = {"beta", false};
    m.start();
    m.settle();
    // Restored from the core at once; nothing checked yet.
    EXPECT_EQ(m.container.read(updatesProvider).channel, "beta");
    ASSERT_EQ(m.clock.plans->size(), 1u);
    EXPECT_EQ(m.clock.plans->front().first, seconds(15));
    EXPECT_EQ(m.clock.plans->front().period, hours(6));
    // One second before the first round, so the clock finds nothing due.
    m.clock.advance_to(seconds(14));
    m.settle();
    EXPECT_EQ(m.checks, 0);

    m.clock.advance_to(seconds(15));
    m.settle();
    EXPECT_EQ(m.checks, 1);
    ASSERT_EQ(m.announced->count(), 1);
    EXPECT_EQ(m.announced->at(0).at(0).toString(), "Kestova Media 0.5.0 is available");
    EXPECT_EQ(m.announced->at(0).at(1).toString(), "View");

    // While a release is known the flow is available: the 6 h round checks again.
    m.clock.advance_to(hours(6));
    m.settle();
    EXPECT_EQ(m.checks, 2);

    // A hidden window skips its round; the next one checks again.
    m.window.hide();
    m.clock.advance_to(hours(12));
    // The clock did run the 12 h round; the unchanged count shows that the monitor itself dropped
    // it.
    m.settle();
    EXPECT_EQ(m.checks, 2);
    m.window.show();
    // Replaces the fixture's answer, so it has to count the check itself.
    m.api->checkAnswer = [&m]() -> std::optional<api::UpdateRelease> {
        ++m.checks;
        return std::nullopt;
    };
    m.clock.advance_to(hours(18));
    m.settle();
    EXPECT_EQ(m.checks, 3);
    // The two are from 15 s and 6 h: finding 0.5.0 a second time is announced again.
    EXPECT_EQ(m.announced->count(), 2);  // nothing new found: no new announcement
}

TEST(UpdateMonitor, WithoutTheCoreNothingIsScheduled) {
    Monitor m;
    m.api->on = false;
    m.start();
    m.settle();
    EXPECT_TRUE(m.clock.plans->empty());
    EXPECT_EQ(m.api->calls, 0);
}

// ---- the section's view ------------------------------------------------------------------------

UpdatesState with(UpdatePhase phase, std::optional<api::UpdateRelease> r, int64_t downloaded = 0) {
    UpdatesState s;
    s.phase = phase;
    s.release = std::move(r);
    s.downloaded = downloaded;
    return s;
}

TEST(UpdatesView, TheSectionFollowsThePhase) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    EXPECT_EQ(mib_text(l10n::Language::en, 1572864), "1.5 MiB");
    EXPECT_EQ(mib_text(l10n::Language::fr, 1572864), "1,5 Mio");
    // Whole values drop the decimals and large ones are grouped. The product, 1258291200, still
    // fits in a 32-bit int.
    EXPECT_EQ(mib_text(l10n::Language::mg, 1048576 * 1200), "1,200 MiB");
    // Lines holding nothing but a bullet or spaces leave no note behind.
    EXPECT_TRUE(release_note_lines(" - \n\n* \n•").isEmpty());
    EXPECT_EQ(release_note_lines("  - Faster start \n*Fixes\n\nPlain"), (QStringList{"Faster start", "Fixes", "Plain"}));

    UpdatesViewInputs off;
    off.enabled = false;
    auto dev = describe_updates(en, off);
    EXPECT_TRUE(dev.devBuild);
    EXPECT_EQ(dev.devTitle, "Version 0.4.0");
    EXPECT_EQ(describe_updates(l10n::lookup_l10n(l10n::Language::mg), off).devTitle, "Kinova 0.4.0");

    UpdatesViewInputs in;
    in.state = with(UpdatePhase::available, release("0.5.0"));
    auto fresh = describe_updates(en, in);
    EXPECT_EQ(fresh.cardTitle, "Kestova Media 0.5.0 is available");
    EXPECT_EQ(fresh.primaryLabel, "Download · 1.5 MiB");
    EXPECT_EQ(fresh.partialLine, "");
    EXPECT_EQ(fresh.notes, (QStringList{"One", "Two"}));
    EXPECT_EQ(fresh.infoLine, "Installed version 0.4.0 · Stable channel · 1.5 MiB");
    EXPECT_EQ(describe_updates(fr, in).infoLine, "Version installée 0.4.0 · canal Stable · 1,5 Mio");

    // 524288 of 1572864 bytes are present, so the button offers to resume and the extra line shows
    // 0.5 of 1.5 MiB.
    in.state = with(UpdatePhase::available, release("0.5.0"), 524288);
    auto partial = describe_updates(en, in);
    EXPECT_EQ(partial.primaryLabel, "Resume download");
    EXPECT_EQ(partial.partialLine, "0.5 MiB / 1.5 MiB already downloaded: the rest resumes where it stopped.");

    // With a size of 0 no fraction can be computed, and -1 reports that instead of a division by
    // zero.
    in.state = with(UpdatePhase::downloading, release("0.5.0", 0));
    EXPECT_EQ(describe_updates(en, in).progress, -1.0);
    in.state = with(UpdatePhase::downloading, release("0.5.0"));
    // The state's own downloaded count is 0 here, so the progress comes from the live value:
    // 786432 / 1572864 = 0.5.
    in.liveBytes = 786432;
    auto running = describe_updates(en, in);
    EXPECT_DOUBLE_EQ(running.progress, 0.5);
    EXPECT_EQ(running.cardTitle, "Downloading 0.5.0…");
    EXPECT_TRUE(running.showCancel);

    in.state = with(UpdatePhase::ready, release("0.5.0"), 1572864);
    // Four conditions are on together and each gives one warning, with the conversion's last. The
    // inputs are reused, so these flags stay set for the next step unless cleared.
    in.anyProcessing = true;
    in.runningDownloads = 2;
    in.playing = true;
    in.sharing = true;
    auto ready = describe_updates(en, in);
    EXPECT_EQ(ready.cardTitle, "0.5.0 is ready");
    EXPECT_FALSE(ready.primaryEnabled);
    EXPECT_EQ(ready.warnings.size(), 4);
    EXPECT_EQ(ready.warnings.back(), "A conversion is running: you can install once it is finished");
    EXPECT_TRUE(ready.laterEnabled);

    in.state = with(UpdatePhase::installing, release("0.5.0"), 1572864);
    // Cleared so that the conversion can no longer be the reason for the disabled button.
    in.anyProcessing = false;
    auto installing = describe_updates(en, in);
    EXPECT_EQ(installing.primaryLabel, "Opening the installer…");
    EXPECT_FALSE(installing.primaryEnabled);
    EXPECT_FALSE(installing.laterEnabled);

    UpdatesViewInputs check;
    check.state.error = "update_network";
    auto failed = describe_updates(en, check);
    EXPECT_TRUE(failed.showCheckRow);
    EXPECT_EQ(failed.checkTitle, "Version 0.4.0");
    EXPECT_EQ(failed.checkDescription, QString::fromUtf8(en.updErrNetwork().data()));
    // The error is removed before checked is set, so the row can show the up-to-date title with no
    // failure left over.
    check.state.error.clear();
    check.state.checked = true;
    EXPECT_EQ(describe_updates(fr, check).checkTitle, "Vous utilisez la dernière version (0.4.0).");
    check.state.phase = UpdatePhase::checking;
    EXPECT_FALSE(describe_updates(en, check).checkEnabled);
}

TEST(UpdatesStart, LocalFolder) {
    struct Case {
        const char *local, *xdg, *home, *expected;
    };
    // The order is LOCALAPPDATA, then XDG_CACHE_HOME, then HOME with .cache. A relative XDG path
    // is ignored in favour of HOME, and with nothing set the result is empty rather than a
    // relative folder.
    const Case cases[] = {
        {"/l", "/x", "/h", "/l/org.kestova.media"},
        {"", "/x", "/h", "/x/org.kestova.media"},
        {"", "relative", "/h", "/h/.cache/org.kestova.media"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // Stands in for the process environment, so the cases do not depend on the machine; an
        // unlisted name reads as empty.
        auto env = [&](const char* name) -> QString {
            const std::string n = name;
            return QString::fromUtf8(n == "LOCALAPPDATA" ? c.local : n == "XDG_CACHE_HOME" ? c.xdg : n == "HOME" ? c.home : "");
        };
        EXPECT_EQ(local_app_dir(env), QString::fromUtf8(c.expected)) << c.local << "|" << c.xdg << "|" << c.home;
    }
}

}  // namespace
}  // namespace kestova::updates
