// The Get home and the link analysis against the real core and a loopback server: a pasted link
// becomes a download, a web playlist (a loopback feed read by Debian's yt-dlp behind a wrapper)
// queues the picked entries, a link without media and a page that needs the media tools.
// Each test runs in a process of its own (one indexer and one downloads service per process).
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <filesystem>
#include <fstream>

#include "get_routes.hpp"
#include "http_server.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/get_analysis_model.hpp"
#include "kestova/downloads/get_home_model.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/router/router.hpp"
#include "kestova/state/container.hpp"
#include "support.hpp"

namespace kestova::downloads {
namespace {

namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::Resource;
using testing::ScriptedReply;
using testing::SeenRequest;
using ui::testing::settle;
using ui::testing::spin_until;

// What the loopback site serves: two audio files, a feed of three entries (one of them a file
// that is not there), a page without media.
class Site {
public:
    // The handler keeps a pointer to this object, so a Site has to stay where it was built; the
    // fixture holds it as a member.
    Site()
        : server_([this](const SeenRequest& r) { return answer(r); }) {}
    std::string base() const { return server_.base(); }
    // Builds the feed from the server's own address. The second title is escaped for XML, so a
    // reader gets "Two & a half" from "Two &amp; a half". The third entry points at three.mp3,
    // which answer() does not know and so refuses with 404.
    std::string feed() const {
        std::string items;
        const char* names[] = {"one.mp3", "two.mp3", "three.mp3"};
        const char* titles[] = {"One", "Two &amp; a half", "Three"};
        for (int i = 0; i < 3; ++i)
            items += "<item><title>" + std::string(titles[i]) + "</title><guid>" + std::to_string(i + 1) +
                     "</guid><enclosure url=\"" + base() + "/" + names[i] +
                     "\" type=\"audio/mpeg\" length=\"4096\"/></item>";
        return R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Loop list</title><link>)" +
               base() + "/</link><description>d</description>" + items + "</channel></rss>";
    }

private:
    ScriptedReply answer(const SeenRequest& r) {
        // Drops the query before comparing: "/song.mp3?a=1&b=2+3" becomes "/song.mp3". Without a
        // '?', find() returns npos and substr() keeps the whole target.
        const std::string path = r.target.substr(0, r.target.find('?'));
        if (path == "/one.mp3" || path == "/two.mp3" || path == "/song.mp3") {
            // The body is 64 * 1024 = 65536 bytes of 'x', so nothing in it is audio; the name and
            // the Content-Type header are what say so.
            auto reply = testing::serve_resource(Resource{std::string(64 * 1024, 'x'), "\"e1\"", {}, true}, r);
            reply.headers.emplace_back("Content-Type", "audio/mpeg");
            return reply;
        }
        if (path == "/feed.xml") return ScriptedReply{200, {{"Content-Type", "text/xml"}}, feed()};
        if (path == "/page") return ScriptedReply{200, {{"Content-Type", "text/html"}}, "<html><body>nothing</body></html>"};
        // Any other path ends here, which the tests use on purpose: "/gone.mp4" is a link that
        // leads to no media.
        return ScriptedReply{404, {}, "gone"};
    }
    HttpTestServer server_;
};

// Gives each test a data folder, a container on a database inside it, and the loopback site. The
// helpers drive the models directly, without QML: submitOnHome() yields a location, and
// analysisAt() turns that location back into a finished analysis.
class GetScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ui::CorvaLib::instance().initialized()) {
            auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
            ASSERT_FALSE(s.error) << s.error_text<std::exception>();
        }
        ASSERT_TRUE(dir.isValid());
        // The variable is set before the database is opened, so that code reading it from here on
        // finds the test's folder and not the user's.
        qputenv("APPDATA", dir.path().toUtf8());
        auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
        ASSERT_TRUE(open.value) << open.error_text<std::exception>();
        // The container takes the database path the core returned, not one put together here, and
        // it starts at "/get", the location several tests compare against.
        container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(app::databasePathProvider, open.value->databasePath),
            state::overrideWithValue(library::dataDirProvider, dir.path()),
            state::overrideWithValue(router::routeTableProvider, get_space_routes()),
            state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/get"))});
        container->read(downloadsProvider);  // the controller starts with the app
    }
    // The core's answers to what the test left asking arrive while the container lives.
    void TearDown() override { ui::testing::settle_core_replies(); }

    // Looks the router up in the current container on each call, so it stays right for a test that
    // replaces the container.
    router::Router& router() { return *container->read(router::routerProvider); }

    // Installs Debian's yt-dlp, behind a wrapper that drops what that version refuses, as the
    // active extractor of the data folder.
    void installExtractor() {
        const QString folder = dir.path() + QStringLiteral("/components/yt-dlp");
        // The loop takes each argument off the front and appends the ones to keep, so the list
        // turns round once. "--no-plugin-dirs" is dropped alone, "--js-runtimes" together with its
        // value. For "--js-runtimes node URL", the first sets skip, "node" clears it and is
        // dropped, and URL is what remains.
        const QByteArray script =
            "#!/bin/sh\n"
            "for a in \"$@\"; do shift; case \"$a\" in --no-plugin-dirs) ;; --js-runtimes) skip=1 ;; "
            "*) if [ -n \"$skip\" ]; then skip=; else set -- \"$@\" \"$a\"; fi ;; esac; done\n"
            "exec /usr/bin/yt-dlp \"$@\"\n";
        // The digest is taken over the exact bytes written below. Its first 16 hex digits name the
        // program's folder, while active.json carries all 64, so a change to the script moves both
        // along.
        const QByteArray digest = QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex();
        QDir().mkpath(folder + QLatin1Char('/') + QString::fromLatin1(digest.left(16)));
        QFile program(folder + QLatin1Char('/') + QString::fromLatin1(digest.left(16)) + QStringLiteral("/yt-dlp"));
        // A failed ASSERT here leaves this helper but not the test that called it, which goes on
        // to its next line.
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(script);
        program.close();
        // A file created by QFile is not executable by default, so the owner's execute bit has to
        // be set before the wrapper can be run.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile active(folder + QStringLiteral("/active.json"));
        ASSERT_TRUE(active.open(QIODevice::WriteOnly));
        active.write("{\"version\":\"2099.1.1\",\"sha256\":\"" + digest + "\"}");
    }

    // The Get home, its link typed and submitted; answers the location it led to.
    QString submitOnHome(const QString& link, const QString& tab = QStringLiteral("video")) {
        GetHomeModel home;
        home.setContainer(container.get());
        // Without a QML engine nobody calls componentComplete(), so the tests do it by hand, after
        // the properties have been set.
        home.componentComplete();
        home.submit(link, tab);
        // EXPECT and not ASSERT, because ASSERT macros need a function that returns void. A link
        // that is refused leaves the location as it was, and the caller gets that one.
        EXPECT_TRUE(spin_until([&] { return !home.busy(); }, std::chrono::seconds(20)));
        return router().location();
    }

    // The analysis screen for the location the home went to, once its outcome is shown.
    std::unique_ptr<GetAnalysisModel> analysisAt(const QString& location) {
        // Goes through the real route table, so the link is read back as the screen would receive
        // it, after encoding and decoding.
        const router::Match m = router::match(router().table(), location);
        // A location that matches no route has a null route; the empty name then fails the
        // comparison and nothing is dereferenced.
        EXPECT_EQ(m.route ? m.route->screen : QString(), QStringLiteral("GetAnalysisScreen"));
        auto a = std::make_unique<GetAnalysisModel>();
        a->setContainer(container.get());
        a->setUrl(m.params.value(QStringLiteral("url")).toString());
        a->setTab(m.params.value(QStringLiteral("tab")).toString());
        a->componentComplete();
        // Waits for any outcome, not just a good one; the caller checks which view it became. The
        // limit is a minute because an analysis may start an external program.
        EXPECT_TRUE(spin_until([&] { return a->viewKind() != AnalysisView::waiting; }, std::chrono::seconds(60)));
        return a;
    }

    const DownloadsState& downloads() { return container->read(downloadsProvider); }

    // Members are destroyed in reverse: the site first, then the container, and the folder last,
    // since the container's database lies in it.
    QTemporaryDir dir;
    std::unique_ptr<state::Container> container;
    Site site;
};

TEST_F(GetScreens, APastedLinkIsAnalysedAndStarted) {
    // The link carries '&', '+' and '#', which would be split off or changed if it went into the
    // location's query unescaped.
    const QString link = QString::fromStdString(site.base()) + QStringLiteral("/song.mp3?a=1&b=2+3#x");
    QGuiApplication::clipboard()->setText(QStringLiteral("  ") + link + QStringLiteral("\n"));
    GetHomeModel home;
    home.setContainer(container.get());
    home.componentComplete();
    // The spy has to be connected before paste(), or a signal sent during that call would be
    // missed.
    QSignalSpy filled(&home, &GetHomeModel::fieldTextRequested);
    home.paste();
    ASSERT_EQ(filled.size(), 1);
    EXPECT_EQ(filled[0][0].toString(), link);  // trimmed, not submitted
    EXPECT_EQ(router().location(), QStringLiteral("/get"));

    home.submit(filled[0][0].toString(), QStringLiteral("video"));
    ASSERT_TRUE(spin_until([&] { return router().path() == QStringLiteral("/get/analysis"); }, std::chrono::seconds(20)));
    auto analysis = analysisAt(router().location());
    ASSERT_EQ(analysis->view(), QStringLiteral("result"));
    // Both sides are cut at the position of '#', so the query has to survive exactly while the
    // fragment is left out of the comparison.
    EXPECT_EQ(analysis->url().left(link.indexOf('#')), link.left(link.indexOf('#')));

    AnalysisResultModel result;
    result.setAnalysis(analysis.get());
    result.componentComplete();
    ASSERT_FALSE(result.rows().isEmpty());
    EXPECT_TRUE(result.canStart());
    result.pick(0);
    result.start(true);
    result.start(true);  // a second press while the first runs starts nothing
    EXPECT_FALSE(result.canStart());
    ASSERT_TRUE(spin_until([&] { return router().location() == QStringLiteral("/get/downloads"); }, std::chrono::seconds(20)));
    // The move to the downloads page can come before start() has finished, so its end is awaited
    // before the tasks are counted.
    ASSERT_TRUE(spin_until([&] { return !result.starting(); }));
    int tasks = 0;
    // Each comparison adds 0 or 1. A total of 1 shows that the second press added no task; other
    // URLs do not count.
    for (const auto& [id, task] : downloads().tasks()) tasks += task->info.url.find("/song.mp3") != std::string::npos;
    EXPECT_EQ(tasks, 1);
}

TEST_F(GetScreens, ALinkWithoutSchemeOffersTheFix) {
    GetHomeModel home;
    home.setContainer(container.get());
    home.componentComplete();
    home.submit(QStringLiteral("example.com/watch?v=1"), QStringLiteral("audio"));
    ASSERT_TRUE(spin_until([&] { return !home.busy(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(home.issue());
    EXPECT_EQ(home.issueMessage(), QStringLiteral("This link is missing “https://”."));
    ASSERT_TRUE(home.issueHasFix());
    home.applyFix();
    ASSERT_TRUE(spin_until([&] { return !home.busy(); }, std::chrono::seconds(20)));
    // The fixed link is read from the location's parameters, which shows both that the home moved
    // on and that the link arrived whole.
    const router::Match m = router::match(router().table(), router().location());
    EXPECT_EQ(m.params.value(QStringLiteral("url")).toString(), QStringLiteral("https://example.com/watch?v=1"));
    EXPECT_EQ(m.params.value(QStringLiteral("tab")).toString(), QStringLiteral("video"));
    EXPECT_FALSE(home.hasIssue());

    // The fix has cleared the earlier issue, so the message that follows belongs to this link.
    // Another scheme has no fix to offer.
    home.submit(QStringLiteral("ftp://example.com/a"));
    ASSERT_TRUE(spin_until([&] { return !home.busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(home.issueMessage(), QStringLiteral("Only http and https links are supported."));
    EXPECT_FALSE(home.issueHasFix());
    home.typed();
    EXPECT_FALSE(home.hasIssue());
    // Blank input still gives a message, but as a hint and not as a blocking issue.
    home.submit(QStringLiteral("   "), QStringLiteral("audio"));
    ASSERT_TRUE(spin_until([&] { return !home.busy(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(home.issueBlocking());
    EXPECT_EQ(home.issueMessage(), QStringLiteral("Paste a link to analyze."));
}

TEST_F(GetScreens, AWebPlaylistQueuesThePickedEntries) {
    // The wrapper has to be in place before the link is submitted, because the feed is read by
    // yt-dlp.
    installExtractor();
    const QString location = submitOnHome(QString::fromStdString(site.base()) + QStringLiteral("/feed.xml"), QStringLiteral("playlist"));
    auto analysis = analysisAt(location);
    ASSERT_EQ(analysis->view(), QStringLiteral("playlist")) << analysis->reason().toStdString();
    PlaylistResultModel playlist;
    playlist.setAnalysis(analysis.get());
    playlist.componentComplete();
    ASSERT_EQ(playlist.entries().size(), 3);
    EXPECT_EQ(playlist.countText(), QStringLiteral("3 items"));
    // The title arrives unescaped: "&amp;" in the feed is a plain "&" here.
    EXPECT_EQ(playlist.entries()[1].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Two & a half"));
    ASSERT_TRUE(playlist.allChosen());
    // All entries start chosen, so toggling index 2 takes "Three" out and leaves 3 - 1 = 2 for the
    // button's label.
    playlist.toggle(2);
    EXPECT_EQ(playlist.startLabel(), QStringLiteral("Download 2 items"));
    ASSERT_TRUE(playlist.canStart());
    playlist.start();
    ASSERT_TRUE(spin_until([&] { return router().location() == QStringLiteral("/get/downloads"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(spin_until([&] {
        int n = 0;
        // The sum counts tasks with either picked title. The tasks may appear after the page has
        // changed, hence a second wait.
        for (const auto& [id, task] : downloads().tasks()) n += task->info.title == "One" || task->info.title == "Two & a half";
        return n == 2;
    }, std::chrono::seconds(30)));
    // Checked after both picked entries are there, so a wrongly queued third one has had time to
    // show up.
    for (const auto& [id, task] : downloads().tasks()) EXPECT_NE(task->info.title, "Three");
}

TEST_F(GetScreens, ALinkWithoutMediaShowsTheReasonAndRetries) {
    const QString location = submitOnHome(QString::fromStdString(site.base()) + QStringLiteral("/gone.mp4"));
    auto analysis = analysisAt(location);
    ASSERT_EQ(analysis->view(), QStringLiteral("noMedia"));
    // A refused request is said as such in place of the explanation of pages without media.
    EXPECT_EQ(analysis->explanation(), QStringLiteral("the website refused the request (HTTP 404)"));
    EXPECT_EQ(analysis->reason(), QString());
    // The attempt number tells the second run from the first, since both end in the same view.
    const int before = analysis->attempt();
    analysis->retry();
    // retry() has to go back to waiting before it returns; otherwise the wait below would be
    // satisfied by the old outcome.
    EXPECT_EQ(analysis->view(), QStringLiteral("waiting"));
    ASSERT_TRUE(spin_until([&] { return analysis->viewKind() != AnalysisView::waiting; }, std::chrono::seconds(30)));
    EXPECT_EQ(analysis->attempt(), before + 1);
    EXPECT_EQ(analysis->view(), QStringLiteral("noMedia"));
}

// No tools folder beside the test and no extractor in the data folder: a page asks for the tools.
TEST_F(GetScreens, APageWithoutTheMediaToolsShowsThePrompt) {
    const QString location = submitOnHome(QString::fromStdString(site.base()) + QStringLiteral("/page"));
    auto analysis = analysisAt(location);
    ASSERT_EQ(analysis->view(), QStringLiteral("tools"));
    ToolsPromptModel prompt;
    prompt.setAnalysis(analysis.get());
    prompt.componentComplete();
    const QVariantList lines = prompt.lines();
    ASSERT_FALSE(lines.isEmpty());
    QStringList names;
    for (const QVariant& l : lines) names << l.toMap().value(QStringLiteral("name")).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("FFmpeg"))) << names.join(',').toStdString();
    // Only the start of the label is fixed; the part after the dot is left open, and the whole
    // label is printed on failure.
    EXPECT_TRUE(prompt.buttonLabel().startsWith(QStringLiteral("Download tools · "))) << prompt.buttonLabel().toStdString();
    prompt.notNow();
    EXPECT_EQ(router().location(), QStringLiteral("/get"));
}

// The core's downloads calls, with the tool install scripted: each install waits until the test
// lets it end, the first ones refused; analyses are counted.
class ScriptedInstall final : public GetApi {
public:
    explicit ScriptedInstall(std::shared_ptr<GetApi> real) : real_(std::move(real)) {}
    int installs = 0, analyses = 0;
    int refusals = 1;  // installs refused before one succeeds
    bool release = false;

    // Each call counts itself, then looks at release every 10 ms while the event loop keeps
    // running. It resets the flag on waking, so the next install waits for a release of its own.
    // With refusals at 1, the first call sees 1 > 0 and throws; the second sees 0 > 0 and
    // succeeds.
    QCoro::Task<void> installTools() override {
        ++installs;
        while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        release = false;
        if (refusals-- > 0) throw ui::CoreError("the download of FFmpeg did not match its fingerprint");
    }
    QCoro::Task<api::Analysis> analyze(std::string link) override {
        // Counted before the call is passed on, so an analysis that fails is counted too.
        ++analyses;
        co_return co_await real_->analyze(std::move(link));
    }
    // From here on the calls go to the real API unchanged. String and request arguments are taken
    // by value and moved on, so they live in the coroutine's frame while it is suspended.
    QCoro::Task<void> start() override { co_await real_->start(); }
    ui::CoreStream<api::GetEvent> events() override { return real_->events(); }
    QCoro::Task<std::vector<api::TaskInfo>> tasks() override { co_return co_await real_->tasks(); }
    QCoro::Task<std::vector<api::HistoryInfo>> history() override { co_return co_await real_->history(); }
    QCoro::Task<api::TaskInfo> startDownload(api::StartRequest r) override { co_return co_await real_->startDownload(std::move(r)); }
    QCoro::Task<uint32_t> startPlaylist(api::WebPlaylistStart r) override { co_return co_await real_->startPlaylist(std::move(r)); }
    QCoro::Task<void> taskAction(std::string id, std::string action) override { co_await real_->taskAction(std::move(id), std::move(action)); }
    QCoro::Task<void> moveTask(std::string id, uint32_t to) override { co_await real_->moveTask(std::move(id), to); }
    QCoro::Task<void> pauseAll(bool pause) override { co_await real_->pauseAll(pause); }
    QCoro::Task<uint32_t> clearHistory() override { co_return co_await real_->clearHistory(); }
    QCoro::Task<api::LinkCheck> checkLink(std::string link) override { co_return co_await real_->checkLink(std::move(link)); }
    QCoro::Task<api::Analysis> analyzePlaylist(std::string link) override { co_return co_await real_->analyzePlaylist(std::move(link)); }
    QCoro::Task<api::GetSettings> settings() override { co_return co_await real_->settings(); }
    QCoro::Task<api::GetSettings> setDownloadDir(std::string f) override { co_return co_await real_->setDownloadDir(std::move(f)); }
    QCoro::Task<api::GetSettings> setConcurrency(uint32_t n) override { co_return co_await real_->setConcurrency(n); }
    QCoro::Task<api::GetSettings> setResourceMode(std::string m) override { co_return co_await real_->setResourceMode(std::move(m)); }
    QCoro::Task<api::GetSettings> setDownloadPrefs(uint32_t h, std::string a, uint64_t l, std::string s) override {
        co_return co_await real_->setDownloadPrefs(h, std::move(a), l, std::move(s));
    }
    QCoro::Task<std::vector<api::ToolStatus>> tools() override { co_return co_await real_->tools(); }
    QCoro::Task<api::YtDlpUpdate> updateYtdlp() override { co_return co_await real_->updateYtdlp(); }
    api::PresetOffers presetOffers() override { return real_->presetOffers(); }

private:
    std::shared_ptr<GetApi> real_;
};

// "Download tools": both buttons off while the core installs; a refused install shows the core's
// text and gives the buttons back; a successful one runs the analysis again.
TEST_F(GetScreens, TheToolsPromptInstallsThenAnalysesAgainAndShowsARefusal) {
    // The real calls through a container of their own, the scripted install in the test's.
    auto real = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(app::databasePathProvider, container->read(app::databasePathProvider)),
        state::overrideWithValue(library::dataDirProvider, dir.path())});
    // The wrapper is built around the API of the separate container; taking it from the container
    // that gets the override would make it wrap itself.
    auto scripted = std::make_shared<ScriptedInstall>(real->read(getApiProvider));
    // The new container is fully built before the assignment destroys the old one, so its database
    // path can still be read from the old one here.
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(app::databasePathProvider, container->read(app::databasePathProvider)),
        state::overrideWithValue(library::dataDirProvider, dir.path()),
        state::overrideWithValue(router::routeTableProvider, get_space_routes()),
        state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/get")),
        state::overrideWithValue(getApiProvider, std::shared_ptr<GetApi>(scripted))});
    // The replacement container needs the same read as in SetUp(), which starts its downloads
    // controller.
    container->read(downloadsProvider);

    const QString location = submitOnHome(QString::fromStdString(site.base()) + QStringLiteral("/page"));
    auto analysis = analysisAt(location);
    ASSERT_EQ(analysis->view(), QStringLiteral("tools"));
    // Both numbers are taken after the first analysis, so the checks below measure what the
    // installs add.
    const int analysed = scripted->analyses;
    const int attempt = analysis->attempt();
    ToolsPromptModel prompt;
    prompt.setAnalysis(analysis.get());
    prompt.componentComplete();
    const QString label = prompt.buttonLabel();
    ASSERT_TRUE(label.startsWith(QStringLiteral("Download tools · "))) << label.toStdString();

    // Installing: "Downloading…", and a second press starts nothing.
    prompt.install();
    EXPECT_TRUE(prompt.installing());
    EXPECT_EQ(prompt.buttonLabel(), QString::fromUtf8("Downloading…"));
    prompt.install();
    // Waits until the install has begun and stands at its gate; nothing is released yet, so the
    // state checked above holds.
    ASSERT_TRUE(spin_until([&] { return scripted->installs == 1; }));
    // The refusal: the core's text, the buttons back, no new analysis.
    scripted->release = true;
    ASSERT_TRUE(spin_until([&] { return !prompt.installing(); }, std::chrono::seconds(10)));
    // Still 1 after the first install has ended, so the second press was dropped and not queued
    // for later.
    EXPECT_EQ(scripted->installs, 1);
    EXPECT_EQ(prompt.installError(), QStringLiteral("the download of FFmpeg did not match its fingerprint"));
    EXPECT_EQ(prompt.buttonLabel(), label);
    EXPECT_EQ(analysis->view(), QStringLiteral("tools"));
    EXPECT_EQ(scripted->analyses, analysed);

    // Again: the error goes as the install starts; once installed, the analysis runs again.
    prompt.install();
    // The old error must be gone as soon as install() returns, while the new install is still
    // waiting for its release.
    EXPECT_TRUE(prompt.installError().isEmpty());
    ASSERT_TRUE(spin_until([&] { return scripted->installs == 2; }));
    scripted->release = true;
    // The attempt number rises when the new analysis starts. Waiting for it first keeps the next
    // wait from being met by the old "tools" view.
    ASSERT_TRUE(spin_until([&] { return analysis->attempt() == attempt + 1; }, std::chrono::seconds(10)));
    ASSERT_TRUE(spin_until([&] { return analysis->viewKind() != AnalysisView::waiting; }, std::chrono::seconds(60)));
    // Exactly one analysis more than before: the refused install caused none and the successful
    // one caused one.
    EXPECT_EQ(scripted->analyses, analysed + 1);
    EXPECT_FALSE(prompt.installing());
    EXPECT_TRUE(prompt.installError().isEmpty());
}

// Embedded (a formats sheet elsewhere): a start tells its host instead of moving on.
TEST_F(GetScreens, EmbeddedAnalysisCallsItsCompletion) {
    // Starts away from the Get pages, so that a move to the downloads page would show in the
    // location at the end.
    router().go(QStringLiteral("/listen"));
    GetAnalysisModel analysis;
    analysis.setContainer(container.get());
    analysis.setUrl(QString::fromStdString(site.base()) + QStringLiteral("/song.mp3"));
    // Set before componentComplete(), like the other properties.
    analysis.setEmbedded(true);
    QSignalSpy done(&analysis, &GetAnalysisModel::done);
    analysis.componentComplete();
    ASSERT_TRUE(spin_until([&] { return analysis.viewKind() != AnalysisView::waiting; }, std::chrono::seconds(30)));
    ASSERT_EQ(analysis.view(), QStringLiteral("result"));
    AnalysisResultModel result;
    result.setAnalysis(&analysis);
    result.componentComplete();
    result.start(false);
    // done stands in for the change of page that the other tests wait for. The location is
    // compared after it, when a move would have been made.
    ASSERT_TRUE(spin_until([&] { return done.size() == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(router().location(), QStringLiteral("/listen"));
}

}  // namespace
}  // namespace kestova::downloads
