// The controller and the list's view model against the real core, with direct-file downloads
// served by a loopback server: start, progress in the list, pause, resume, reorder, finish, and
// the re-read that mends a mirror that missed events, also when no event follows the lost ones.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <filesystem>
#include <set>

#include "http_server.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/downloads_screen_model.hpp"
#include "kestova/library/library_data.hpp"
#include "support.hpp"

namespace {

namespace api = kestova::api;
namespace ui = kestova::ui;
namespace state = kestova::state;
using namespace kestova::downloads;
using kestova::testing::HttpTestServer;
using kestova::testing::Resource;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using ui::testing::settle;
using ui::testing::spin_until;

constexpr uint64_t kSize = 4 * 1024 * 1024;

api::StartRequest request(const std::string& url, const std::string& title) {
    api::StartRequest r;
    r.url = url;
    r.title = title;
    r.audio = true;
    r.engine = "http";
    r.formatLabel = "Original";
    r.extension = "mp3";
    return r;
}

// The row of a task in the model, -1 when it shows none.
int row_of(const DownloadsScreenModel& m, const QString& id) {
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.data(m.index(i), DownloadsScreenModel::TaskIdRole).toString() == id) return i;
    return -1;
}
QString cell(const DownloadsScreenModel& m, const QString& id, int role) {
    const int i = row_of(m, id);
    return i < 0 ? QString() : m.data(m.index(i), role).toString();
}

// Delivers what is posted to the event loop now (no waiting on time).
void settle_posts() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(DownloadsController, StartWithoutTheCoreEndsNotReadyAndStillOpensTheGate) {
    if (ui::CorvaLib::instance().initialized()) GTEST_SKIP() << "the core is loaded in this process";
    state::Container container;
    DownloadsController& controller = container.notifier(downloadsProvider);
    ASSERT_TRUE(settle(controller.started()).value) << "started completes, without an error";
    EXPECT_TRUE(controller.hasStarted());
    EXPECT_FALSE(container.read(downloadsProvider).ready);
    const auto settings = container.read(getSettingsProvider);
    EXPECT_TRUE(settings.value() == nullptr || !settings.value()->has_value()) << "no settings while not ready";

    // Events that leave the ready flag as it is do not ask the core for the settings again.
    int settingsBuilds = 0;
    auto watch = container.watch(getSettingsProvider, [&](const auto&) { ++settingsBuilds; });
    settle_posts();
    settingsBuilds = 0;
    for (int i = 0; i < 20; ++i) {
        api::GetEvent e;
        e.kind = api::GetEventKind::task;
        e.task = api::TaskInfo{};
        e.task->id = "t" + std::to_string(i);
        e.task->state = "queued";
        controller.apply(e);
    }
    settle_posts();
    EXPECT_EQ(settingsBuilds, 0);
    EXPECT_EQ(container.read(downloadsProvider).tasks().size(), 20u);
}

// The cancel question of a download that ends under it (finished, or failed) closes: there is
// nothing left to cancel. A question about a task that still runs stays open.
TEST(DownloadsController, TheListsCancelQuestionEndsWithItsTask) {
    if (ui::CorvaLib::instance().initialized()) GTEST_SKIP() << "the core is loaded in this process";
    for (const char* end : {"completed", "failed", "canceled"}) {
        SCOPED_TRACE(end);
        state::Container container;
        DownloadsController& controller = container.notifier(downloadsProvider);
        ASSERT_TRUE(settle(controller.started()).value);
        auto task = [&](const std::string& id, const std::string& st) {
            api::GetEvent e;
            e.kind = api::GetEventKind::task;
            e.task = api::TaskInfo{};
            e.task->id = id;
            e.task->title = "Clip " + id;
            e.task->state = st;
            e.task->position = id == "a" ? 0 : 1;
            controller.apply(e);
        };
        task("a", "downloading");
        task("b", "downloading");
        DownloadsScreenModel model;
        model.setContainer(&container);
        model.componentComplete();
        model.flush();
        ASSERT_EQ(row_of(model, "a"), 0);
        int ended = 0;
        QObject::connect(&model, &DownloadsScreenModel::cancelQuestionEnded, [&] { ++ended; });
        const int cancel = model.data(model.index(0), DownloadsScreenModel::ActionsRole).toList().size() - 1;
        ASSERT_EQ(model.runAction(0, cancel), "confirm");

        task("b", "completed");  // another task's end leaves the question open
        model.flush();
        EXPECT_EQ(ended, 0);
        task("a", end);
        model.flush();
        EXPECT_EQ(ended, 1) << "the question stays open over a download that ended";
        task("a", end);
        model.flush();
        EXPECT_EQ(ended, 1) << "told once";
    }
}

TEST(DownloadsController, DirectFileFromStartToFinish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The default download folder comes from the profile folder.
    qputenv("USERPROFILE", dir.path().toUtf8());
    if (!ui::CorvaLib::instance().initialized()) {
        auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        ASSERT_FALSE(s.error) << s.error_text<std::exception>();
    }
    auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
    ASSERT_TRUE(open.value) << open.error_text<std::exception>();

    // Slow bodies while `slow` is set. The first answer for the first task also stops after its
    // first quarter and holds the connection, so that the task is still running when it is paused
    // however slowly the steps before the pause run.
    std::atomic<bool> slow{true};
    std::atomic<bool> held{false};
    const std::string body = kestova::testing::pattern_bytes(0, kSize);
    HttpTestServer server([&](const SeenRequest& seen) {
        Resource r;
        r.body = body;
        r.etag = "\"v1\"";
        ScriptedReply reply = kestova::testing::serve_resource(r, seen);
        if (seen.target == "/one.mp3" && !held.exchange(true)) reply.stall_after = kSize / 4;
        if (slow) {
            reply.trickle_bytes = 16 * 1024;
            reply.trickle_delay = std::chrono::milliseconds(20);
        }
        return reply;
    });

    std::vector<state::Override> overrides;
    overrides.push_back(state::overrideWithValue(kestova::app::databasePathProvider, open.value->databasePath));
    overrides.push_back(state::overrideWithValue(kestova::library::dataDirProvider, dir.path()));
    state::Container container(std::move(overrides));
    DownloadsController& controller = container.notifier(downloadsProvider);
    ASSERT_TRUE(settle(controller.started()).value);
    ASSERT_TRUE(container.read(downloadsProvider).ready) << "the start sequence ended without the lists";

    std::shared_ptr<GetApi> get = container.read(getApiProvider);
    ASSERT_TRUE(settle(get->setConcurrency(1)).value) << "one download at a time keeps the others queued";
    const auto settings = settle(get->settings());
    ASSERT_TRUE(settings.value);
    EXPECT_EQ(settings.value->downloadDir, (dir.path() + "/Downloads/Kestova").toStdString());

    // The settings provider follows the ready flag to the core's settings.
    auto settingsWatch = container.watch(getSettingsProvider, [](const auto&) {});
    ASSERT_TRUE(spin_until([&] {
        const auto* v = container.read(getSettingsProvider).value();
        return v && v->has_value() && (*v)->concurrency == 1;
    }));

    DownloadsScreenModel model;
    model.setContainer(&container);
    model.componentComplete();

    auto first = settle(controller.start(request(server.url("/one.mp3").href(), "One")));
    ASSERT_TRUE(first.value) << first.error_text<std::exception>();
    const QString one = QString::fromStdString(first.value->id);
    EXPECT_TRUE(container.read(downloadsProvider).find(first.value->id)) << "start adds the task at once";

    // Progress reaches the list's row.
    ASSERT_TRUE(spin_until([&] {
        model.flush();
        return cell(model, one, DownloadsScreenModel::StatusLabelRole) == "Downloading" &&
               cell(model, one, DownloadsScreenModel::PercentRole) != "0%";
    }, std::chrono::seconds(20))) << cell(model, one, DownloadsScreenModel::StatusLabelRole).toStdString();

    // Two more wait behind it; a key move puts the last before the other.
    auto second = settle(controller.start(request(server.url("/two.mp3").href(), "Two")));
    auto third = settle(controller.start(request(server.url("/three.mp3").href(), "Three")));
    ASSERT_TRUE(second.value && third.value);
    const QString two = QString::fromStdString(second.value->id), three = QString::fromStdString(third.value->id);
    ASSERT_TRUE(spin_until([&] { model.flush(); return model.queuedIds() == QStringList({two, three}); }));
    model.moveBy(three, 1);  // past the end: nothing is sent
    model.moveBy(three, -1);
    ASSERT_TRUE(spin_until([&] {
        model.flush();
        return model.queuedIds() == QStringList({three, two});
    })) << model.queuedIds().join(',').toStdString();

    // Pause: the row says so once the core's event came back.
    ASSERT_TRUE(settle(controller.action(one, "pause")).value);
    ASSERT_TRUE(spin_until([&] { model.flush(); return cell(model, one, DownloadsScreenModel::StatusLabelRole) == "Paused"; }));

    // A mirror that lost the task (as when the core's channel dropped events) mends itself at
    // the next event that names it.
    api::GetEvent lost;
    lost.kind = api::GetEventKind::removed;
    lost.taskId = one.toStdString();
    controller.apply(lost);
    api::GetEvent tick;
    tick.kind = api::GetEventKind::progress;
    tick.taskId = one.toStdString();
    controller.apply(tick);
    ASSERT_TRUE(spin_until([&] { return container.read(downloadsProvider).find(one.toStdString()) != nullptr; }));

    // Resume at full speed: every task finishes and goes to the done segment.
    slow = false;
    ASSERT_TRUE(settle(controller.action(one, "resume")).value);
    ASSERT_TRUE(spin_until([&] {
        const auto& h = container.read(downloadsProvider).history();
        return std::count_if(h.begin(), h.end(), [](const api::HistoryInfo& e) { return e.completed; }) == 3;
    }, std::chrono::seconds(30)));
    // A record older than the end (a late state, a start reply) never brings a finished task back.
    api::GetEvent stale;
    stale.kind = api::GetEventKind::task;
    stale.task = *first.value;
    stale.task->state = "downloading";
    controller.apply(stale);
    if (const auto* t = container.read(downloadsProvider).find(one.toStdString())) {
        EXPECT_FALSE(t->open()) << "a finished task came back as " << t->info.state;
    }

    // A completion the core's channel dropped: the mirror still shows a task downloading when its
    // history entry arrives, and reads the lists again, so the row leaves the list. The task is one
    // the core never had, so only the lists read again can tell its end.
    const std::string ghost = "lost-" + first.value->id;
    api::GetEvent lostEnd;
    lostEnd.kind = api::GetEventKind::task;
    lostEnd.task = *first.value;
    lostEnd.task->id = ghost;
    lostEnd.task->state = "downloading";
    controller.apply(lostEnd);
    ASSERT_TRUE(container.read(downloadsProvider).find(ghost));
    api::GetEvent finished;
    finished.kind = api::GetEventKind::history;
    for (const auto& e : container.read(downloadsProvider).history())
        if (e.taskId == one.toStdString()) finished.history = e;
    ASSERT_TRUE(finished.history);
    finished.history->id += 1000000;
    finished.history->taskId = ghost;
    controller.apply(finished);
    EXPECT_TRUE(spin_until([&] { return !container.read(downloadsProvider).find(ghost); }))
        << "the task stays shown as downloading";

    // The last events of a download lost, and none after them (the stream stays silent): the
    // sidebar's card and badge still leave "downloading" once the mirror reads the lists again.
    kestova::shell::DownloadsSummary card;
    auto cardWatch = container.watch(sidebarDownloadsSummaryProvider, [&](const kestova::shell::DownloadsSummary& s) { card = s; });
    card = container.read(sidebarDownloadsSummaryProvider);
    api::GetEvent silent;
    silent.kind = api::GetEventKind::task;
    silent.task = *second.value;
    silent.task->id = "silent-" + second.value->id;
    silent.task->state = "downloading";
    controller.apply(silent);
    EXPECT_EQ(card.running, 1);
    EXPECT_EQ(card.open, 1);
    EXPECT_TRUE(spin_until([&] { return card.running == 0 && card.open == 0; }, std::chrono::seconds(10)))
        << "the card stays at " << card.running << " downloading with the badge at " << card.open;

    const auto& history = container.read(downloadsProvider).history();
    std::set<std::string> ended;
    for (const auto& e : history) ended.insert(e.taskId);
    EXPECT_EQ(ended, (std::set<std::string>{one.toStdString(), two.toStdString(), three.toStdString()}));
    ASSERT_TRUE(history.front().finalPath);
    EXPECT_EQ(std::filesystem::file_size(*history.front().finalPath), kSize);
    const auto ranges = server.ranges();
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const auto& r) { return r && r->rfind("bytes=", 0) == 0; }))
        << "the resume asked for the rest only";

    model.setTab("done");
    model.flush();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.doneLabel(), "Done \u00B7 3");
    model.setTab("nothing");
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
