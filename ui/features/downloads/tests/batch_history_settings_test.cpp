// The batch links screen, the downloads settings section and the download history against the
// real core and a loopback file server: links pasted, checked, analysed and queued; settings
// changed and followed by the service; finished and failed downloads listed, retried and shown.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "get_routes.hpp"
#include "http_server.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/batch_links_model.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/history_model.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/router/router.hpp"
#include "kestova/settings/download_settings.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::downloads;
using kestova::testing::HttpTestServer;
using kestova::testing::Resource;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

namespace {

// Time limit handed to the waits on the core and the file server, whose work ends at its own pace.
// The waits pass a condition with it, so a test asks for a state rather than sleeping for a fixed
// time.
constexpr auto kLong = std::chrono::seconds(30);

// The files the server hands out: "/f/<n>.mp3" (a small MP3 body), "/slow/<n>.mp3" (held until
// released), "/flaky.mp3" (404 until `flakyOk`), "/page" (an HTML page).
struct Files {
    // Both flags are atomic because tests change them while the server's handler may be reading
    // them. The world is shared, so a test that depends on a flag sets it before its first request
    // rather than relying on what the previous test left.
    std::atomic<bool> release{false};
    std::atomic<bool> flakyOk{false};
    std::unique_ptr<HttpTestServer> server;

    Files() {
        server = std::make_unique<HttpTestServer>([this](const SeenRequest& r) {
            // The query is cut off before matching, so "/f/8.mp3?x=/" is served like "/f/8.mp3"
            // while staying a different link to the model. Without a "?", find gives npos and
            // substr keeps the whole target.
            const std::string path = r.target.substr(0, r.target.find('?'));
            // Until flakyOk is set, "/flaky.mp3" matches no branch and falls through to the 404 at
            // the end.
            if (path.rfind("/f/", 0) == 0 || (path == "/flaky.mp3" && flakyOk)) {
                Resource res;
                res.body = std::string(4096, 'a');
                ScriptedReply reply = kestova::testing::serve_resource(res, r);
                reply.headers.push_back({"Content-Type", "audio/mpeg"});
                return reply;
            }
            if (path.rfind("/slow/", 0) == 0) {
                ScriptedReply reply;
                reply.headers = {{"Content-Type", "audio/mpeg"}};
                // A HEAD is answered at once, so an analysis can learn the type while the later
                // GET stalls. The flag is read when the request comes in: setting release
                // afterwards changes new requests, not a reply that has already stalled.
                if (r.method == "HEAD" || release) {
                    reply.body = std::string(4096, 'b');
                    return reply;
                }
                // Announces 1 MiB but stalls after 1 KiB, which keeps the download running and its
                // slot occupied for as long as a test needs.
                reply.generated_size = 1 << 20;
                reply.stall_after = 1024;  // runs until the test ends it
                return reply;
            }
            // Unlike "/slow/", this path holds back HEAD as well, so the analysis itself hangs.
            // The loop blocks the thread running the handler, so a test that asks for this path
            // has to set release before it can see the request end.
            if (path == "/held.mp3") {
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ScriptedReply reply;
                reply.headers = {{"Content-Type", "audio/mpeg"}};
                reply.body = std::string(2048, 'c');
                return reply;
            }
            if (path == "/page") {
                ScriptedReply reply;
                reply.headers = {{"Content-Type", "text/html"}};
                reply.body = "<html><head><title>A page</title></head><body>nothing</body></html>";
                return reply;
            }
            ScriptedReply missing;
            missing.status = 404;
            return missing;
        });
    }
    // The path is substituted last, so a "%" followed by a digit inside it is not taken for a
    // placeholder.
    QString url(const std::string& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(QString::fromStdString(path));
    }
};

// One core, one container and one started downloads service for the whole run.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<state::Container> container;
    Files files;
    // Each reveal request as path and select flag, in order. The list is not cleared between
    // tests, so a test looks at the last entry or waits for a particular path.
    std::vector<std::pair<QString, bool>> revealed;
    // What the folder picker answers next; nullopt stands for a pick that returned no folder. It
    // keeps its value after a pick, so a test resets it when done.
    std::optional<QString> nextFolder;

    // The order matters: the environment points into the temporary folder before the core is
    // loaded, the database is opened before the container exists because its path is one of the
    // overrides, and the downloads service is started last, through that container. Each step is
    // waited for, so a test's first line already finds a ready service.
    World() {
        qputenv("APPDATA", (dir.path() + "/appdata").toUtf8());
        qputenv("USERPROFILE", (dir.path() + "/home").toUtf8());
        QDir().mkpath(dir.path() + "/home");
        auto init = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        EXPECT_FALSE(init.error) << init.error_text<std::exception>();
        const QString data = dir.path() + "/appdata/org.kestova.media";
        QDir().mkpath(data);
        auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(data.toStdString()));
        EXPECT_TRUE(open.value) << open.error_text<std::exception>();
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(app::databasePathProvider, open.value->databasePath));
        // The real route table, since retrying a history entry can navigate to "/get/analysis" and
        // the test reads the router afterwards.
        overrides.push_back(state::overrideWithValue(router::routeTableProvider, get_space_routes()));
        // Reveal and folder pick are replaced by recorders, so no file manager or dialog opens.
        // Both lambdas hold this, so the World must stay at its address for as long as the
        // container can call them.
        overrides.push_back(state::overrideWithValue(revealProvider, Reveal([this](QString path, bool select) -> QCoro::Task<void> {
            revealed.emplace_back(path, select);
            co_return;
        })));
        overrides.push_back(state::overrideWithValue(downloadFolderPickerProvider, FolderPick([this]() -> QCoro::Task<std::optional<QString>> {
            co_return nextFolder;
        })));
        container = std::make_unique<state::Container>(std::move(overrides));
        container->read(library::indexingProvider);
        auto started = settle(container->notifier(downloadsProvider).started());
        EXPECT_TRUE(started.done);
        EXPECT_TRUE(container->read(downloadsProvider).ready);
    }

    DownloadsController& controller() { return container->notifier(downloadsProvider); }
    const DownloadsState& state() { return container->read(downloadsProvider); }
    // Searches the ordered tasks and gives the first with this exact url, or null. The pointer is
    // borrowed from the current state, so the waiting conditions call this again on each pass
    // instead of keeping an old pointer.
    const DownloadTask* taskOf(const QString& url) {
        for (const auto& t : state().ordered())
            if (QString::fromStdString(t->info.url) == url) return t.get();
        return nullptr;
    }
    // Asks the core through the API rather than reading a model, so a test can tell what was
    // stored from what is merely shown. A failed call gives nullopt.
    std::optional<api::GetSettings> settings() {
        auto s = settle(container->read(getApiProvider)->settings());
        return s.value ? std::optional<api::GetSettings>(*s.value) : std::nullopt;
    }
};

// The world outlives every test (its core's threads run until the process ends), so its folder is
// removed when the process exits rather than by the folder's own owner.
World& world() {
    // Built on the first call and kept on the heap without a delete, so ~World does not run and
    // the QTemporaryDir inside does not remove its folder.
    static World* w = [] {
        auto* made = new World();
        // Static because std::atexit takes a plain function pointer, which rules out a capturing
        // lambda. It is constructed before the handler is registered; exit work runs in reverse
        // order, so the string still exists when the handler reads it.
        static std::string folder;
        folder = made->dir.path().toStdString();
        std::atexit([] {
            std::error_code ignored;
            // The error_code overload reports a file that can't be removed instead of throwing,
            // since an exception leaving an exit handler would terminate the process.
            std::filesystem::remove_all(folder, ignored);
        });
        return made;
    }();
    return *w;
}

// Does by hand what the QML engine does for a component: properties first, componentComplete last.
// With the debounce at 0, an edit is parsed on a following turn of the event loop instead of after
// a typing pause.
std::unique_ptr<GetBatchModel> batchModel() {
    auto m = std::make_unique<GetBatchModel>();
    m->setContainer(world().container.get());
    m->setDebounceMs(0);
    m->componentComplete();
    return m;
}

int count(const GetBatchModel& m, LinkState s) {
    return static_cast<int>(std::count_if(m.rows().begin(), m.rows().end(), [&](const BatchLink& l) { return l.state == s; }));
}

}  // namespace

// The counts follow from the pieces: 8 files + 3 repeats + 3 other http links + 6 odd ones make
// 20, and 17 without the repeats. If all six odd links are refused, 11 are valid; 9 of these are
// direct files and get added, while the page and the missing file fail, so the toast ends with "2
// not added".
TEST(BatchScreen, TwentyPastedLinksAreCheckedAnalysedAndQueued) {
    World& w = world();
    auto model = batchModel();
    ASSERT_FALSE(model->chips().isEmpty()) << "the preset offers were not read";
    // Twenty pieces: eight distinct direct files (three repeated), the same file with a trailing
    // slash in its query, a page, a missing file, and refused links.
    QStringList pieces;
    for (int i = 0; i < 8; ++i) pieces << w.files.url("/f/" + std::to_string(i) + ".mp3");
    pieces << w.files.url("/f/0.mp3") << w.files.url("/f/1.mp3") << w.files.url("/f/2.mp3");
    pieces << w.files.url("/f/8.mp3?x=/") << w.files.url("/page") << w.files.url("/missing.mp3");
    pieces << QStringLiteral("ftp://127.0.0.1/a.mp3") << QStringLiteral("http://user:pw@127.0.0.1/b.mp3")
           << QStringLiteral("not-a-link") << QStringLiteral("http://") << QStringLiteral("javascript:alert(1)")
           << QStringLiteral("mailto:a@b.c");
    ASSERT_EQ(pieces.size(), 20);
    model->setKind(QStringLiteral("audio"));
    // The joint is a space, a newline and a tab together, so a run of mixed whitespace must count
    // as one separator and yield no empty pieces.
    model->edited(pieces.join(QStringLiteral(" \n\t")));
    // Waiting for rows as well as for parsing to stop keeps the wait from ending on a model that
    // has not parsed anything yet.
    ASSERT_TRUE(spin_until([&] { return !model->parsing() && !model->rows().empty(); }, kLong));
    ASSERT_EQ(model->rows().size(), 17u);  // the three repeats are dropped
    const int invalid = count(*model, LinkState::invalid);
    // A lower bound, because the core decides which links it refuses. The number found feeds the
    // expectations below, so they hold whether four or six are refused.
    EXPECT_GE(invalid, 4);
    EXPECT_EQ(model->linksHeader(), QStringLiteral("Links  %1 valid of 17").arg(17 - invalid));
    EXPECT_EQ(model->startLabel(), QStringLiteral("Download %1 links").arg(17 - invalid));
    ASSERT_TRUE(model->canStart());

    QString toast;
    QObject::connect(model.get(), &GetBatchModel::runEnded, [&](const QString& t, bool) { toast = t; });
    model->start();
    // The model has to be busy as soon as start returns; otherwise the next wait for "not busy"
    // could pass before the run had begun.
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(spin_until([&] { return !model->busy(); }, kLong));
    const int added = count(*model, LinkState::added);
    const int failed = count(*model, LinkState::failed);
    EXPECT_EQ(added, 9);  // the nine direct files, as they are
    EXPECT_EQ(failed, 17 - invalid - 9);
    EXPECT_EQ(toast, QStringLiteral("9 added to the queue · %1 not added").arg(failed));
    // Rows and tasks are matched by url: each added row must have a task of its own in the
    // service, marked as audio and labelled as the original file.
    for (const BatchLink& l : model->rows()) {
        if (l.state != LinkState::added) continue;
        const DownloadTask* task = w.taskOf(l.url);
        ASSERT_TRUE(task) << l.url.toStdString();
        EXPECT_TRUE(task->info.audio);
        EXPECT_TRUE(QString::fromStdString(task->info.formatLabel).endsWith(QStringLiteral(" · original file")));
    }
    // A failed link offers "Try again"; it runs every failed link again, and they fail again.
    const auto rows = model->links();
    const auto retryable = std::find_if(rows.begin(), rows.end(), [](const QVariant& v) { return v.toMap().value("retry").toBool(); });
    ASSERT_NE(retryable, rows.end());
    model->retry(retryable->toMap().value("id").toDouble());
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(spin_until([&] { return !model->busy(); }, kLong));
    EXPECT_EQ(count(*model, LinkState::failed), failed);
    // The rows added by the first run keep their state, so a retry does not queue them a second
    // time.
    EXPECT_EQ(count(*model, LinkState::added), added);
}

// The race is staged with "/held.mp3": its analysis can't end before release is set, so the run
// stays busy while a second text is parsed. Replacing the rows at that moment would take away the
// row the run is working on.
TEST(BatchScreen, AParseEndingDuringARunWaitsForItsEnd) {
    World& w = world();
    w.files.release = false;
    auto model = batchModel();
    model->setKind(QStringLiteral("audio"));
    const QString held = w.files.url("/held.mp3");
    model->edited(held);
    ASSERT_TRUE(spin_until([&] { return !model->parsing() && model->rows().size() == 1; }, kLong));
    // Kept to prove below that the row is still the same one, not a fresh row with the same url.
    const int64_t heldId = model->rows()[0].id;
    // A new text is being checked when the run starts; its result comes while the run is busy.
    model->edited(held + QStringLiteral("\n") + w.files.url("/f/20.mp3"));
    // One turn of the event loop lets the zero debounce fire, so the check of the new text is
    // under way before the run begins.
    QCoreApplication::processEvents();  // the parse starts
    model->start();
    ASSERT_TRUE(model->busy());
    // The wait also ends if the run stops, so a broken hold doesn't use up the full time; the next
    // check then confirms that it was the parse that ended.
    ASSERT_TRUE(spin_until([&] { return !model->parsing() || !model->busy(); }, kLong));
    ASSERT_TRUE(model->busy());
    ASSERT_EQ(model->rows().size(), 1u);
    EXPECT_EQ(model->rows()[0].id, heldId);
    EXPECT_EQ(model->rows()[0].state, LinkState::analyzing);
    w.files.release = true;
    ASSERT_TRUE(spin_until([&] { return !model->busy(); }, kLong));
    // The run's link was added where it stood, then the text was parsed again.
    ASSERT_TRUE(spin_until([&] { return !model->parsing() && model->rows().size() == 2; }, kLong));
    EXPECT_TRUE(w.taskOf(held));
    EXPECT_EQ(model->rows()[1].url, w.files.url("/f/20.mp3"));
}

TEST(DownloadSettingsSection, ChangesReachTheServiceAndComeBack) {
    World& w = world();
    settings::DownloadSettingsModel model;
    model.setContainer(w.container.get());
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return model.ready(); }, kLong));
    ASSERT_TRUE(spin_until([&] { return !model.tools().isEmpty(); }, kLong));
    // A copy, since the shown settings change with each step below and the video height is
    // compared with this one at the end.
    const auto before = *model.shown();

    // One download at a time: the second slow file waits; with two, it runs at once.
    model.setConcurrency(1);
    // The limit has to be in force before the first start, or both slow files could begin
    // together.
    ASSERT_TRUE(spin_until([&] { return model.concurrency() == 1; }, kLong));
    w.files.release = false;
    api::StartRequest request;
    request.engine = "http";
    request.audio = true;
    request.formatLabel = "MP3";
    request.extension = "mp3";
    const QString a = w.files.url("/slow/a.mp3"), b = w.files.url("/slow/b.mp3");
    // Wait for the batch test's downloads to end so that only these two compete.
    ASSERT_TRUE(spin_until([&] { return DownloadsSummary::of(w.state()).running.empty(); }, kLong));
    request.url = a.toStdString();
    request.title = "a";
    ASSERT_FALSE(settle(w.controller().start(request)).error);
    request.url = b.toStdString();
    request.title = "b";
    ASSERT_FALSE(settle(w.controller().start(request)).error);
    // Once the first file is seen running it holds the single slot, because its body stalls, so
    // the second must be queued.
    ASSERT_TRUE(spin_until([&] { const auto* t = w.taskOf(a); return t && t->running(); }, kLong));
    EXPECT_TRUE(w.taskOf(b)->queued());
    model.setConcurrency(2);
    ASSERT_TRUE(spin_until([&] { const auto* t = w.taskOf(b); return t && t->running(); }, kLong));
    EXPECT_TRUE(spin_until([&] { return model.concurrency() == 2; }, kLong));

    // Resource mode, then one preference: the other three are sent as shown.
    model.setResourceMode(QStringLiteral("eco"));
    ASSERT_TRUE(spin_until([&] { return model.resourceMode() == QLatin1String("eco"); }, kLong));
    EXPECT_EQ(model.resourceText(), settings::resourceDescription(l10n::L10nQml::instance()->current(), *model.shown()));
    // Each preference is waited for before the next is set. The four travel together with the
    // other three taken from what is shown, so setting the speed while the old audio was still
    // shown would send that old audio back.
    model.setAudio(QStringLiteral("flac"));
    ASSERT_TRUE(spin_until([&] { return model.audio() == QLatin1String("flac"); }, kLong));
    // The limit is text in the model and a number in the stored settings: "2097152" here is
    // 2097152 there.
    model.setSpeedLimit(QString::number(2 * 1048576));
    ASSERT_TRUE(spin_until([&] { return model.speedLimit() == QString::number(2 * 1048576); }, kLong));
    model.setSubtitles(true);
    ASSERT_TRUE(spin_until([&] { return model.subtitles(); }, kLong));
    const auto after = w.settings();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->defaultVideoHeight, before.defaultVideoHeight);
    EXPECT_EQ(after->defaultAudio, "flac");
    EXPECT_EQ(after->speedLimit, 2u * 1048576);
    EXPECT_EQ(after->subtitles, "en");
    model.setSpeedLimit(QStringLiteral("0"));
    ASSERT_TRUE(spin_until([&] { return model.speedLimit() == QLatin1String("0"); }, kLong));

    // A folder that refuses files (a read-only mount) is not stored; a writable one is.
    const QString readOnly = w.dir.path() + "/read-only";
    QDir().mkpath(readOnly);
    // A read-only mount refuses writes even to root, which permission bits would not. Mounting
    // needs the matching rights on the machine; without them the assertion ends the test here.
    ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", readOnly}), 0);
    const QString stored = model.downloadDir();
    w.nextFolder = readOnly;
    model.changeFolder();
    ASSERT_TRUE(spin_until([&] { return !w.container->read(getSettingsProvider).isLoading(); }, kLong));
    // A refused folder leaves no change to wait for, so the loop is turned 50 times to let a wrong
    // update show itself before the stored folder is compared.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.settings()->downloadDir, stored.toStdString());
    QProcess::execute("umount", {readOnly});
    const QString writable = w.dir.path() + "/elsewhere";
    QDir().mkpath(writable);
    w.nextFolder = writable;
    model.changeFolder();
    ASSERT_TRUE(spin_until([&] { return model.downloadDir() == writable; }, kLong));
    model.openFolder();
    ASSERT_TRUE(spin_until([&] { return !w.revealed.empty(); }));
    // The select flag is false: the folder itself is opened, not picked out inside its parent.
    EXPECT_EQ(w.revealed.back(), std::make_pair(writable, false));
    w.nextFolder.reset();

    // Replies that have already stalled don't notice the flag, so both downloads are cancelled
    // explicitly. That gives back their slots in the service the next test shares.
    w.files.release = true;
    for (const QString& url : {a, b}) {
        auto cancelled = settle(w.controller().action(QString::fromStdString(w.taskOf(url)->id()), QStringLiteral("cancel")));
        EXPECT_TRUE(cancelled.done) << cancelled.error_text<std::exception>();
    }
}

// Earlier tests have left their own downloads in the shared history, so entries are found by url
// and outcome and not by position or total.
TEST(HistoryScreen, ListsFinishedAndFailedDownloadsWithTheirActions) {
    World& w = world();
    w.files.flakyOk = false;
    GetHistoryModel model;
    model.setContainer(w.container.get());
    model.componentComplete();
    api::StartRequest request;
    request.engine = "http";
    request.audio = true;
    request.formatLabel = "MP3";
    request.extension = "mp3";
    request.startNow = true;
    const QString flaky = w.files.url("/flaky.mp3"), done = w.files.url("/f/done.mp3");
    request.url = flaky.toStdString();
    request.title = "flaky";
    ASSERT_FALSE(settle(w.controller().start(request)).error);
    request.url = done.toStdString();
    request.title = "done";
    ASSERT_FALSE(settle(w.controller().start(request)).error);
    // Looks at the outcome too, as one url can have a failed and a finished entry. The pointer
    // leads into the model's list and holds until that list changes.
    auto entryOf = [&](const QString& url, bool completed) -> const api::HistoryInfo* {
        for (const auto& e : model.entries())
            if (QString::fromStdString(e.url) == url && e.completed == completed) return &e;
        return nullptr;
    };
    ASSERT_TRUE(spin_until([&] { return entryOf(flaky, false) && entryOf(done, true); }, kLong));
    const QVariantList groups = model.groups();
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups[0].toMap().value("heading").toString(), "TODAY");

    // Show in folder: the saved file, selected.
    const api::HistoryInfo finished = *entryOf(done, true);
    ASSERT_TRUE(finished.finalPath);
    model.act(static_cast<double>(finished.id), QStringLiteral("reveal"));
    // Waits for this very path: the list may already hold a folder revealed by the settings test.
    ASSERT_TRUE(spin_until([&] { return !w.revealed.empty() && w.revealed.back().first == QString::fromStdString(*finished.finalPath); }));
    EXPECT_TRUE(w.revealed.back().second);

    // The same link once more is saved beside the first under a free name: each of the two rows
    // names its own file, not the shared title twice.
    ASSERT_FALSE(settle(w.controller().start(request)).error);
    // Returns copies, so the result outlives a refresh of the model's list.
    auto doneEntries = [&] {
        std::vector<api::HistoryInfo> out;
        for (const auto& e : model.entries())
            if (QString::fromStdString(e.url) == done && e.completed) out.push_back(e);
        return out;
    };
    ASSERT_TRUE(spin_until([&] { return doneEntries().size() == 2; }, kLong));
    // Row titles keyed by id, a double because the rows hand their ids to QML as JavaScript
    // numbers.
    std::map<double, QString> titles;
    for (const QVariant& g : model.groups())
        for (const QVariant& r : g.toMap().value("rows").toList())
            titles[r.toMap().value("id").toDouble()] = r.toMap().value("title").toString();
    for (const api::HistoryInfo& e : doneEntries()) {
        ASSERT_TRUE(e.finalPath);
        EXPECT_EQ(titles[static_cast<double>(e.id)].toStdString(),
                  QFileInfo(QString::fromStdString(*e.finalPath)).fileName().toStdString());
    }

    // Try again on the failed entry: its task is still failed, so the core retries it, and this
    // time the file is there.
    w.files.flakyOk = true;
    model.act(static_cast<double>(entryOf(flaky, false)->id), QStringLiteral("retry"));
    ASSERT_TRUE(spin_until([&] { return entryOf(flaky, true); }, kLong));

    // A cancelled entry has no failed task: Try again opens the analysis with its link.
    request.url = w.files.url("/slow/c.mp3").toStdString();
    // Cleared before the start so that the body stalls; a small complete file could finish before
    // the cancel reached it.
    w.files.release = false;
    request.title = "c";
    auto started = settle(w.controller().start(request));
    ASSERT_TRUE(started.value);
    const QString cancelled = QString::fromStdString(request.url);
    ASSERT_TRUE(spin_until([&] { const auto* t = w.taskOf(cancelled); return t && t->running(); }, kLong));
    // The action's result is not awaited; the cancelled entry turning up in the history is the
    // sign that it took effect.
    w.controller().action(QString::fromStdString(started.value->id), QStringLiteral("cancel"));
    ASSERT_TRUE(spin_until([&] { return entryOf(cancelled, false); }, kLong));
    model.act(static_cast<double>(entryOf(cancelled, false)->id), QStringLiteral("retry"));
    const auto& router = *w.container->read(router::routerProvider);
    EXPECT_EQ(router.path(), "/get/analysis");
    EXPECT_EQ(router.current().params.value("url").toString(), cancelled);
    w.files.release = true;

    // Clearing empties the list; the files stay.
    model.clearHistory();
    ASSERT_TRUE(spin_until([&] { return model.empty(); }, kLong));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(*finished.finalPath)));
    EXPECT_TRUE(model.groups().isEmpty());
}
