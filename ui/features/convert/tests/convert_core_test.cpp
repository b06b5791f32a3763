// The converter controller and the screen's view model against the real core and FFmpeg: adding
// by kind, tools and their options, retargets (also a failing one), apply-to-all, a real run to
// its end with the end signal, clearing the clock, the drop channel, folder listings, and the
// end-of-run shutdown through a fake logind on the test's private session bus.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusContext>
#include <QtGui/QGuiApplication>

#include <filesystem>

#include "fixture_library.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/convert/convert_controller.hpp"
#include "kestova/convert/convert_screen_model.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "support.hpp"

namespace fs = std::filesystem;
namespace api = kestova::api;
namespace ui = kestova::ui;
namespace state = kestova::state;
using namespace kestova::convert;
using ui::testing::Settled;
using ui::testing::spin_until;

// Calls that probe or convert with FFmpeg get two minutes, as a loaded machine needs (the shared
// helper's 10 s are meant for calls that start no child process).
template <class T>
Settled<T> settle(QCoro::Task<T> task) {
    // The qualified name picks the shared helper, which also takes a limit. The task has to be
    // moved, as a QCoro task cannot be copied.
    return ui::testing::settle(std::move(task), std::chrono::minutes(2));
}
using C = ConvertCategory;

// logind's two calls, recorded.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Accepted calls in the order they came, as "schedule poweroff" or "cancel". A refused
    // schedule adds no entry. The one instance serves the whole suite, so a test that counts
    // entries has to clear the list first.
    QStringList calls;
    // The time from the last accepted schedule: absolute, in microseconds since the epoch, not a
    // delay.
    qulonglong usec = 0;
    bool refuse = false;  // as polkit does for a user without the right
public slots:
    // The parameter types are part of the contract: they give the D-Bus signature "st", which
    // logind's own method has. With another integer type the caller's message would no longer
    // match this slot.
    void ScheduleShutdown(const QString& type, qulonglong at) {
        if (refuse) {
            // The error reply takes the place of the normal empty reply. Returning right after it
            // leaves `calls` and `usec` as they were, so a refusal cannot be mistaken for a
            // schedule.
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Interactive authentication required."));
            return;
        }
        calls << QStringLiteral("schedule ") + type;
        usec = at;
    }
    void CancelScheduledShutdown() { calls << QStringLiteral("cancel"); }
};

namespace {

// What the tests of the suite share: one home folder, one loaded core with its database, one
// container and one fake logind. It is built once and stays until the process ends, so whatever a
// test changes here is seen by the next one unless it is put back.
struct Core {
    QTemporaryDir dir;
    kestova::fixtures::ConversionInputs in;
    std::unique_ptr<state::Container> container;
    FakeLogind logind;
};
// Null until the suite's set-up has run. A set-up that failed half way leaves it set but with an
// empty `container`, which is why SetUp checks both.
Core* core = nullptr;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Each test gets its own `work` folder and, through SetUp, a new controller over an emptied queue.
// The core, the database and the bus registration are carried over.
class ConvertCore : public ::testing::Test {
protected:
    // The order matters: the environment is set before the core is initialised, the database is
    // opened before its path can go into an override, and the container comes last because it
    // takes all the overrides. A failed ASSERT only leaves this function; SetUp then fails each
    // test because there is no container.
    static void SetUpTestSuite() {
        if (core) return;
        core = new Core;
        qputenv("USERPROFILE", core->dir.path().toUtf8());
        core->in = kestova::fixtures::make_conversion_inputs(fs::temp_directory_path() / "kv-conversion-inputs");
        auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        ASSERT_FALSE(s.error) << s.error_text<std::exception>();
        auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(core->dir.path().toStdString()));
        ASSERT_TRUE(open.value) << open.error_text<std::exception>();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object goes on the bus before the name is claimed, so a caller that finds the name
        // also finds the object behind it.
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/login1", &core->logind, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.login1"));
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(kestova::app::databasePathProvider, open.value->databasePath));
        overrides.push_back(state::overrideWithValue(kestova::library::dataDirProvider, core->dir.path()));
        ConvertServices services;
        // The real logind sits on the system bus. Handing out the session bus here sends the
        // shutdown calls to FakeLogind; without this override a test could ask the machine itself
        // to power off.
        services.logindBus = [] { return QDBusConnection::sessionBus(); };
        services.now = [] { return std::chrono::steady_clock::now(); };
        services.tickMs = 50;
        overrides.push_back(state::overrideWithValue(convertServicesProvider, services));
        overrides.push_back(state::overrideWithValue(
            kestova::downloads::revealProvider, kestova::downloads::Reveal([](QString, bool) -> QCoro::Task<void> {
                // The `co_return` after the throw makes this lambda a coroutine. The exception is
                // therefore kept in the task and comes out where the task is awaited, instead of
                // leaving the call itself.
                throw std::runtime_error("the file manager could not be started");
                co_return;
            })));
        core->container = std::make_unique<state::Container>(std::move(overrides));
    }
    void SetUp() override {
        ASSERT_TRUE(core && core->container);
        // A fresh controller over an empty queue for every test.
        ConvertController& old = ctl();
        // The old controller must have loaded before it is cleared, and the queue must be empty
        // before the controller is dropped: the new one loads whatever the core still holds. `old`
        // must not be used after the invalidate below.
        ASSERT_TRUE(settle(old.loaded()).value);
        ASSERT_TRUE(settle(old.clear()).value);
        c().invalidate(convertProvider);
        // The chosen tool and the pending files live in providers of their own, so a new
        // controller does not reset them. A tool left over from an earlier test would turn the
        // next `take` into a dialog.
        c().notifier(convertToolProvider).set(std::nullopt);
        c().notifier(convertPendingProvider).set({});
        ASSERT_TRUE(settle(ctl().loaded()).value);
        ASSERT_TRUE(work.isValid());
    }
    static state::Container& c() { return *core->container; }
    static ConvertController& ctl() { return c().notifier(convertProvider); }
    // The state is replaced on changes, so call this again after each wait rather than keeping the
    // reference. A test that needs old values later has to copy them.
    static const ConvertState& st() { return c().read(convertProvider); }
    // A copy of an input under a new name in this test's folder.
    QString copy(const fs::path& from, const QString& name) {
        const QString to = work.filePath(name);
        // QFile::copy does not overwrite an existing target. The result is ignored because the
        // file is normally absent.
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(q(from), to));
        return to;
    }
    // The content is no media at all, so such a file is of use where the name alone decides, as
    // with "notes.txt". Returns the full path.
    QString touch(const QString& name) {
        QFile f(work.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not media");
        return f.fileName();
    }
    QTemporaryDir work;
};

// The `false` marks a plain output format; the tools in these tests, such as "cut", carry `true`.
// The preset is looked up by format and id, for instance "192" of "mp3".
ConvertPick pick(C cat, const char* format, const char* preset) { return {{cat, format, false}, preset_of(format, preset), std::nullopt}; }

TEST_F(ConvertCore, AddFilesGroupsByKindInOrderOfFirstOccurrence) {
    // Three paths of three sorts: the text file is skipped and counted, the flac opens the audio
    // group and the mkv the video group. With the mkv first, the two groups would change places.
    const auto skipped = settle(ctl().addFiles({touch("notes.txt"), q(core->in.flac), q(core->in.mkv)}));
    ASSERT_TRUE(skipped.value) << skipped.error_text<ui::CoreError>();
    EXPECT_EQ(*skipped.value, 1);
    const ConvertState& s = st();
    ASSERT_EQ(s.jobs.size(), 2u);
    EXPECT_EQ(s.jobs[0].category, "audio");
    EXPECT_EQ(s.jobs[0].action, "mp3");
    EXPECT_EQ(s.jobs[1].category, "video");
    EXPECT_EQ(s.jobs[1].action, "mp4");
    EXPECT_EQ(s.selected, QString::fromStdString(s.jobs[1].id)) << "the first job of the last group";
    EXPECT_EQ(s.picks.at(QString::fromStdString(s.jobs[0].id)).preset.id, "320");
    EXPECT_GT(s.jobs[1].source.width, 0u) << "the core probed the input";
}

TEST_F(ConvertCore, ApplyAllRetargetsPickedJobsOnlyAndNewFilesFollowTheDefault) {
    ASSERT_TRUE(settle(ctl().addFiles({q(core->in.mkv)})).value);
    const api::ConvertOptions cut = ctl().optionsFor(192, 0, "source");
    // Added as a tool through `add`, not through `addFiles`, so this job gets no entry in `picks`.
    // That is what keeps it out of applyAll below.
    ASSERT_TRUE(settle(ctl().add({C::video, "cut", true}, {q(core->in.mp4)}, cut)).value);
    ASSERT_EQ(st().jobs.size(), 2u);
    const ConvertPick mp3 = pick(C::audio, "mp3", "192");
    // The kinds of the jobs to change, not of the output: video has to be in the list for the mkv
    // job to be reached by an mp3 pick.
    const std::vector<ConvertCategory> both{C::audio, C::video};
    const auto applied = settle(ctl().applyAll(mp3, both));
    ASSERT_TRUE(applied.value) << applied.error_text<ui::CoreError>();
    ASSERT_EQ(st().jobs.size(), 2u);
    EXPECT_EQ(st().jobs[0].category, "audio") << "the video file now converts to its sound, in place";
    EXPECT_EQ(st().jobs[0].action, "mp3");
    EXPECT_EQ(st().jobs[1].action, "cut") << "jobs of the options dialog are never retargeted";
    EXPECT_EQ(st().recents.front(), mp3);
    // The mov was not there when the pick was applied. It becomes an mp3 all the same, since
    // applyAll also changed the default for the kinds it was given.
    ASSERT_TRUE(settle(ctl().addFiles({q(core->in.mov)})).value);
    EXPECT_EQ(st().jobs.back().category, "audio");
    EXPECT_EQ(st().jobs.back().action, "mp3");
}

TEST_F(ConvertCore, RunEndsFinishedAndKeepsTheClockUntilCleared) {
    ASSERT_TRUE(settle(ctl().addFiles({q(core->in.wav)})).value);
    std::vector<ConvertEnd> ends;
    // Connected before the start, so that even a very short run cannot end unheard.
    QObject::connect(&ctl(), &ConvertController::ended, [&](ConvertEnd e) { ends.push_back(e); });
    ASSERT_TRUE(settle(ctl().start()).value);
    EXPECT_TRUE(st().running);
    ASSERT_TRUE(spin_until([&] { return !ends.empty(); }, std::chrono::minutes(3)));
    // Compares the whole list: a second end signal for the same run would fail here as well.
    EXPECT_EQ(ends, std::vector<ConvertEnd>{ConvertEnd::finished});
    // A copy, because the retarget below replaces this job while its id and inputs are still
    // needed for the comparison.
    const api::ConvertJob done = st().jobs.back();
    ASSERT_EQ(done.state, "done");
    ASSERT_TRUE(done.output);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(*done.output)));
    EXPECT_FALSE(st().running);
    EXPECT_FALSE(st().hasWork());
    // Nothing left to do: start does nothing.
    ASSERT_TRUE(settle(ctl().start()).value);
    EXPECT_FALSE(st().running);
    // A done job can get another output: the same input is queued again.
    ASSERT_TRUE(settle(ctl().retarget(QString::fromStdString(done.id), pick(C::audio, "ogg", "128"))).value);
    EXPECT_EQ(st().jobs.back().action, "ogg");
    EXPECT_EQ(st().jobs.back().state, "waiting");
    EXPECT_EQ(st().jobs.back().inputs, done.inputs);
    ASSERT_TRUE(settle(ctl().clear()).value);
    // The end of the run leaves the elapsed time standing; it is the clear that sets it back to 0.
    EXPECT_EQ(st().elapsedMs, 0);
    EXPECT_TRUE(st().jobs.empty());
}

TEST_F(ConvertCore, ARetargetWhoseNewRequestFailsLeavesNoGhostJob) {
    const QString wav = copy(core->in.wav, "gone.wav");
    ASSERT_TRUE(settle(ctl().addFiles({wav})).value);
    const QString id = QString::fromStdString(st().jobs.front().id);
    // Deleted between the add and the retarget: the first request had a real file, so the failure
    // belongs to the second one alone. By then the old job is already gone from the core.
    ASSERT_TRUE(QFile::remove(wav));
    const auto r = settle(ctl().retarget(id, pick(C::audio, "ogg", "128")));
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error_text<ui::CoreError>().find("not a file"), std::string::npos) << r.error_text<ui::CoreError>();
    EXPECT_EQ(st().job(id), nullptr) << "the core dropped it: the list does too";
    // The lost job was the only one and was selected, so no selection may remain that points to an
    // id no longer in the list.
    EXPECT_FALSE(st().selected);
}

TEST_F(ConvertCore, PlainAddsReportSkippedFilesAndCoreErrors) {
    ConvertScreenModel model;
    model.setContainer(&c());
    // In QML the engine makes this call once the properties are set. Here the test has to do it,
    // and the container must be in place before.
    model.componentComplete();
    QStringList shown;
    QObject::connect(&model, &ConvertScreenModel::toastShown, [&](const QString& t) { shown << t; });
    const QString a = copy(core->in.mp4, "a.mp4");
    auto drops = c().read(droppedFilesProvider);
    // The 42 is no text and falls out in the drop channel, before files are counted. That is why
    // the message says 2 and not 3.
    drops->take("files", QVariantList{a, touch("b.txt"), touch("c.docx"), 42});
    ASSERT_TRUE(spin_until([&] { return !shown.isEmpty(); }, std::chrono::minutes(2)));
    EXPECT_EQ(shown, QStringList{"Files skipped (unsupported type): 2"});
    EXPECT_EQ(st().jobs.size(), 1u);
    // The model's list follows the controller's state through the event loop, so it may lag behind
    // the job count checked above.
    EXPECT_TRUE(spin_until([&] { return model.jobs()->count() == 1; }));
    // A text argument instead of a list adds nothing.
    drops->take("files", QString(a));
    // Over 200 files of one kind: the core refuses the whole group, the screen says so.
    QStringList many;
    // None of these paths exists. The answer is still "no files" and not the "not a file" that a
    // single absent path gets, so the size of the group is checked before its files.
    for (int i = 0; i < 201; ++i) many << work.filePath(QStringLiteral("n%1.mp3").arg(i));
    shown.clear();
    // The task itself succeeds although the core refused: the model turns the error into a toast
    // and does not pass it on.
    ASSERT_TRUE(settle(model.addFiles(many)).value);
    EXPECT_EQ(shown, QStringList{"Could not add: no files"});
    EXPECT_EQ(st().jobs.size(), 1u);
}

TEST_F(ConvertCore, ToolModeOpensTheDialogWithFilesOfTheToolsKind) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    c().notifier(convertToolProvider).set(ConvertChoice{C::audio, "extract", true});
    // The paths need not exist, since the dialog sorts by file name. Extracting sound accepts
    // video as well as audio, so the mp4 and the mp3 stay, while the picture and the name without
    // a suffix drop out.
    model.take({"/m/a.mp4", "/m/b.mp3", "/m/c.png", "/m/noext"});
    ASSERT_NE(model.options(), nullptr);
    EXPECT_EQ(model.options()->paths(), (QStringList{"/m/a.mp4", "/m/b.mp3"}));
    // An open dialog takes in further files, so it has to be closed before another tool can open
    // its own.
    model.closeOptions();
    c().notifier(convertToolProvider).set(ConvertChoice{C::image, "resize", true});
    model.take({"/m/a.mp4", "/m/b.mp3"});
    ASSERT_NE(model.options(), nullptr);
    // With no fitting file the dialog still opens, empty. The user can add files there, and until
    // then its add button stays off.
    EXPECT_TRUE(model.options()->paths().isEmpty());
    EXPECT_EQ(model.options()->addText(), "Add to the list");
    EXPECT_FALSE(model.options()->canAdd());
    // The pending list is emptied after the dialog's first turn.
    ASSERT_TRUE(spin_until([&] { return c().read(convertPendingProvider).isEmpty(); }));
}

TEST_F(ConvertCore, OptionsOfEachToolMakeOneRequest) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    QStringList shown;
    QObject::connect(&model, &ConvertScreenModel::toastShown, [&](const QString& t) { shown << t; });

    ConvertOptionsModel cut({C::video, "cut", true}, &model);
    cut.setStartText("1:00");
    cut.setEndText("0:30");
    // The start gives 60000 ms and the end 30000 ms. As 30000 lies before 60000, the end is sent
    // as 0. The fields of other tools keep their neutral values, "" and 0.
    api::ConvertOptions o = cut.request(ctl());
    EXPECT_EQ(o.fromMs, 60000u);
    EXPECT_EQ(o.toMs, 0u) << "an end before the start means to the end";
    EXPECT_EQ(o.crop, "");
    EXPECT_EQ(o.frameEvery, 0u);

    ConvertOptionsModel compress({C::video, "compress", true}, &model);
    EXPECT_EQ(compress.quality(), "medium");
    compress.setSizeText("250000");
    EXPECT_EQ(compress.request(ctl()).targetMb, 0u) << "the goal Quality sends no size";
    compress.setBySize(true);
    // The typed 250000 is kept while the goal is Quality, then limited to 100000 once the goal is
    // the size.
    EXPECT_EQ(compress.request(ctl()).targetMb, 100000u);

    ConvertOptionsModel crop({C::video, "crop", true}, &model);
    crop.setCrop("9:16");
    EXPECT_EQ(crop.request(ctl()).crop, "9:16");
    ConvertOptionsModel frames({C::video, "frames", true}, &model);
    // Nothing was set on this model or on the resize model below, so 10 and 1280 are the defaults
    // a user gets on opening the dialog.
    EXPECT_EQ(frames.request(ctl()).frameEvery, 10u);
    ConvertOptionsModel resize({C::image, "resize", true}, &model);
    EXPECT_EQ(resize.request(ctl()).width, 1280u);
    EXPECT_EQ(resize.request(ctl()).outDir, st().outDir.toStdString());

    ConvertOptionsModel join({C::video, "join", true}, &model);
    join.takeFiles({q(core->in.joinA)});
    // False means the dialog declined, not that the task failed; a failed task would have no value
    // to dereference here.
    EXPECT_FALSE(*settle(join.addAsync()).value);
    EXPECT_EQ(shown, QStringList{"Add at least two files to join."});
    EXPECT_TRUE(st().jobs.empty());
    // joinA is already in the dialog from the call above. The second one is dropped and the first
    // keeps its place, which gives two files in the order A, B.
    join.takeFiles({q(core->in.joinB), q(core->in.joinA)});
    EXPECT_EQ(join.addText(), "Add to the list (2)");
    bool closed = false;
    QObject::connect(&join, &ConvertOptionsModel::done, [&] { closed = true; });
    EXPECT_TRUE(*settle(join.addAsync()).value);
    EXPECT_TRUE(closed);
    ASSERT_EQ(st().jobs.size(), 1u);
    EXPECT_EQ(st().jobs[0].inputs, (std::vector<std::string>{core->in.joinA.string(), core->in.joinB.string()}));
    EXPECT_EQ(st().last->format, "join");
    // A tool's job is remembered as the last choice but gets no pick, so a later apply-to-all
    // passes it by.
    EXPECT_TRUE(st().picks.empty());

    // A failing addition keeps the dialog open with its files.
    ConvertOptionsModel missing({C::audio, "extract", true}, &model);
    missing.takeFiles({work.filePath("absent.mp3")});
    shown.clear();
    EXPECT_FALSE(*settle(missing.addAsync()).value);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Could not add: not a file")) << shown[0].toStdString();
    EXPECT_TRUE(missing.canAdd());
}

TEST_F(ConvertCore, OneJobsPickerOffersItsKindsAndCountsItsKin) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    ASSERT_TRUE(settle(ctl().addFiles({q(core->in.mp4), q(core->in.mkv), q(core->in.png)})).value);
    // Jobs are grouped by kind, so the two videos are at 0 and 1 and the picture is at 2.
    const QString video = QString::fromStdString(st().jobs[0].id);
    const QString image = QString::fromStdString(st().jobs[2].id);
    model.chooseOutput(video, QRectF(10, 10, 100, 30), 1280, 800);
    ASSERT_NE(model.picker(), nullptr);
    // The number of jobs a choice "for all" would reach: the mp4 and the mkv, without the png.
    EXPECT_EQ(model.picker()->count(), 2);
    EXPECT_TRUE(model.picker()->canOpen(2)) << "a video may become sound";
    EXPECT_FALSE(model.picker()->canOpen(3));
    // Must be set before the choice is made, because `choose` acts at once on either the one job
    // or all of its kind.
    model.picker()->setForAll(true);
    model.picker()->openTab(2);
    model.picker()->choose(0);  // mp3 320, for the two videos
    ASSERT_TRUE(spin_until([&] { return st().jobs[1].action == "mp3" && st().jobs[0].action == "mp3"; }, std::chrono::minutes(2)));
    EXPECT_EQ(st().jobs[2].action, "png");
    model.chooseOutput(image, QRectF(10, 10, 100, 30), 1280, 800);
    ASSERT_NE(model.picker(), nullptr);
    EXPECT_FALSE(model.picker()->canOpen(1));
    EXPECT_FALSE(model.picker()->canOpen(4));
    // The picker opens on the tab of the job's present output, here 3 for pictures.
    EXPECT_EQ(model.picker()->tab(), 3);
}

TEST_F(ConvertCore, EndOfRunNotifiesAndSchedulesTheShutdownThroughLogind) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    QStringList shown;
    QObject::connect(&model, &ConvertScreenModel::toastShown, [&](const QString& t) { shown << t; });
    bool dialog = false;
    QObject::connect(&model, &ConvertScreenModel::shutdownScheduled, [&] { dialog = true; });
    // The record is shared by the suite, and the counts below (1, 2, then 3 calls) rely on
    // starting from none.
    core->logind.calls.clear();

    // A run without a done job sends none: nothing happens.
    ctl().setShutdown(true);
    ASSERT_TRUE(settle(model.onEnd(ConvertEnd::none)).value);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(core->logind.calls.isEmpty());

    // Taken before the call, so the delay worked out below can come out a little too long but not
    // too short.
    const auto before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(settle(model.onEnd(ConvertEnd::finished)).value);
    EXPECT_EQ(shown, QStringList{"Conversion finished"});
    EXPECT_TRUE(dialog);
    ASSERT_EQ(core->logind.calls, QStringList{"schedule poweroff"});
    // Microseconds since the epoch become milliseconds, and the start time is taken off. A
    // shutdown one minute ahead gives about 60000; the 5000 either way leaves room for a slow
    // machine.
    const qint64 inMs = static_cast<qint64>(core->logind.usec / 1000) - before.toMSecsSinceEpoch();
    EXPECT_NEAR(double(inMs), 60000.0, 5000.0);
    model.cancelShutdown();
    // cancelShutdown returns before the bus call has arrived, hence the wait for the second entry.
    ASSERT_TRUE(spin_until([&] { return core->logind.calls.size() == 2; }, std::chrono::minutes(1)));
    EXPECT_EQ(core->logind.calls.back(), "cancel");
    EXPECT_FALSE(st().shutdown) << "cancelling switches the option off";

    // Notify off, shutdown on: only the shutdown.
    ctl().setNotify(false);
    // Switched on again because the cancel above switched it off.
    ctl().setShutdown(true);
    shown.clear();
    ASSERT_TRUE(settle(model.onEnd(ConvertEnd::finished)).value);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(core->logind.calls.size(), 3);

    // logind (or polkit behind it) says no: the PC stays on, the screen says so and announces
    // no shutdown.
    core->logind.refuse = true;
    ctl().setShutdown(true);
    dialog = false;
    ASSERT_TRUE(settle(model.onEnd(ConvertEnd::finished)).value);
    // Put back before the checks, as the fake outlives this test and a later one would otherwise
    // be refused too.
    core->logind.refuse = false;
    EXPECT_FALSE(dialog);
    // Notifications are still off, so the refusal is the only message. It is shown regardless of
    // that option.
    EXPECT_EQ(shown, QStringList{"The shutdown could not be scheduled: the system refused it."});
    // Both options go back to the values the other tests expect, since the container and the
    // database are shared.
    ctl().setShutdown(false);
    ctl().setNotify(true);
}

// The confirmation follows the selection; a file dropped on an open tool dialog joins its files
// and keeps the times set.
TEST_F(ConvertCore, TheRemoveQuestionNamesTheSelectionAndADropKeepsTheDialog) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    ASSERT_TRUE(settle(ctl().addFiles({q(core->in.wav), q(core->in.flac)})).value);
    // A copy: the state is replaced while the loop waits.
    const auto jobs = st().jobs;
    for (const auto& job : jobs) {
        model.select(QString::fromStdString(job.id));
        // The property is read by name, as QML reads it, and follows the selection only after the
        // event loop has run.
        EXPECT_TRUE(spin_until([&] {
            return model.property("removeQuestion").toString() ==
                   QStringLiteral("“%1” is being converted. Removing it stops its conversion.").arg(QString::fromStdString(job.name));
        })) << model.property("removeQuestion").toString().toStdString();
    }

    c().notifier(convertToolProvider).set(ConvertChoice{C::video, "cut", true});
    model.take({q(core->in.mp4)});
    ConvertOptionsModel* dialog = model.options();
    ASSERT_NE(dialog, nullptr);
    dialog->setStartText("00:00:01");
    dialog->setEndText("00:00:02");
    model.take({q(core->in.mkv), q(core->in.png)});
    // The same pointer proves that the drop went into the open dialog. A new dialog would have
    // lost the two times.
    EXPECT_EQ(model.options(), dialog);
    EXPECT_EQ(dialog->startText(), "00:00:01");
    EXPECT_EQ(dialog->endText(), "00:00:02");
    // The mkv joins behind the mp4; the png is left out because cutting works on video.
    EXPECT_EQ(dialog->paths(), (QStringList{q(core->in.mp4), q(core->in.mkv)}));
    model.closeOptions();
}

// Without a file manager (none starts in this suite), "Open the folder" and "Show in folder" say so.
TEST_F(ConvertCore, WithoutAFileManagerRevealingSaysSo) {
    ConvertScreenModel model;
    model.setContainer(&c());
    model.componentComplete();
    QStringList shown;
    QObject::connect(&model, &ConvertScreenModel::toastShown, [&](const QString& t) { shown << t; });
    model.reveal(work.path(), false);
    EXPECT_TRUE(spin_until([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"No file manager could show this folder."});
}

TEST(ConvertFolders, ListingTakesAtMost501MediaFilesInPathOrder) {
    QTemporaryDir dir;
    // The zero padding (v000 to v699) makes the order by text equal to the order by number. The
    // files are empty, so the listing can go by name alone.
    for (int i = 0; i < 700; ++i) QFile(dir.filePath(QStringLiteral("v%1.mp4").arg(i, 3, 10, QChar('0')))).open(QIODevice::WriteOnly);
    for (int i = 0; i < 100; ++i) QFile(dir.filePath(QStringLiteral("t%1.txt").arg(i))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub");
    // "sub" and the t*.txt names sort before "v", so a listing that went into subfolders or let
    // text files through would show them within the first 501 and fail the check below.
    QFile(dir.filePath("sub/inner.mp4")).open(QIODevice::WriteOnly);
    const QStringList media = list_folder_files(dir.path(), true);
    ASSERT_EQ(media.size(), 501);
    EXPECT_TRUE(std::is_sorted(media.begin(), media.end()));
    for (const QString& p : media) EXPECT_TRUE(p.endsWith(".mp4") && !p.contains("/sub/")) << p.toStdString();
    EXPECT_EQ(list_folder_files(dir.path(), false).size(), 501);
    EXPECT_TRUE(list_folder_files(dir.filePath("nowhere"), true).isEmpty());
}

// The end of a run that is over before the start call returns: the core's events arrive while
// `running` is still false.
class QuickCore final : public ConvertApi {
public:
    // Empty until `events` has been called; calling it before that throws std::bad_function_call.
    // The controller therefore has to subscribe before `start`.
    std::function<void(const api::ConvertJob&)> push;
    std::vector<api::ConvertJob> queue;
    QCoro::Task<std::vector<api::ConvertJob>> add(QString category, QString target, QStringList inputs,
                                                 api::ConvertOptions) override {
        api::ConvertJob j;
        j.id = "j" + std::to_string(queue.size());
        // Takes the first input alone, so the list must not be empty. One path per job is enough
        // for the test that uses this fake.
        j.inputs = {inputs.front().toStdString()};
        j.category = category.toStdString();
        j.action = target.toStdString();
        j.state = "waiting";
        queue.push_back(j);
        co_return std::vector<api::ConvertJob>{j};
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<void> clear() override { co_return; }
    QCoro::Task<void> start(bool) override {
        // Copies on purpose: the events say "done" while `queue` keeps its jobs as "waiting".
        // Every event is pushed before the caller of `start` gets control back.
        for (api::ConvertJob j : queue) {
            j.state = "done";
            push(j);
        }
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<std::vector<api::ConvertJob>> jobs() override { co_return queue; }
    QString defaultDir() override { return "/out"; }
    state::Stream<api::ConvertJob> events() override {
        auto [stream, pipe] = state::Stream<api::ConvertJob>::pipe();
        // The lambda holds the sending end by value and so keeps it alive as long as the fake. A
        // second call of `events` would move `push` over to the newer stream.
        push = [pipe](const api::ConvertJob& j) { pipe->push(j); };
        return stream;
    }
};

TEST(ConvertController, ARunOverBeforeItsStartReturnedStillEnds) {
    auto fake = std::make_shared<QuickCore>();
    std::vector<state::Override> overrides;
    overrides.push_back(state::overrideWithValue(convertApiProvider, std::shared_ptr<ConvertApi>(fake)));
    state::Container container(std::move(overrides));
    ConvertController& ctl = container.notifier(convertProvider);
    ASSERT_TRUE(settle(ctl.loaded()).value);
    // The file does not exist. Its kind comes from the name, and the fake core does not look at
    // the disk.
    ASSERT_TRUE(settle(ctl.addFiles({"/in/a.mp3"})).value);
    std::vector<ConvertEnd> ends;
    QObject::connect(&ctl, &ConvertController::ended, [&](ConvertEnd e) { ends.push_back(e); });
    ASSERT_TRUE(settle(ctl.start()).value);
    // The end may be reported in a later turn of the event loop, so it is waited for rather than
    // checked right after the start.
    ASSERT_TRUE(spin_until([&] { return !ends.empty(); }));
    EXPECT_EQ(ends.front(), ConvertEnd::finished);
    EXPECT_FALSE(container.read(convertProvider).running);
}

TEST(ConvertDrops, OneEventPerCallWithTheTextElements) {
    DroppedFiles drops;
    std::vector<QStringList> seen;
    QObject::connect(&drops, &DroppedFiles::dropped, [&](const QStringList& p) { seen.push_back(p); });
    drops.take("files", QVariantList{"a.mp4", 7, "b.mp3"});
    drops.take("files", QString("a.mp4"));
    drops.take("other", QVariantList{"a.mp4"});
    drops.take("files", QVariantList{});
    // Four calls give two events. The 7 is left out of the first while its neighbours keep their
    // order, and a call on another channel gives nothing. The second event has an empty list, so
    // receivers must cope with one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (QStringList{"a.mp4", "b.mp3"}));
    EXPECT_TRUE(seen[1].isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when it is built.
    // A value already set is kept, so the suite can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The tests compare toasts and button texts word for word in English, so the language must not
    // depend on the machine's locale.
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "convert_core_test.moc"
