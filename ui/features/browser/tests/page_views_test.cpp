// The page views in a real window against the real core and a loopback web server: views made,
// shown and hidden as the core decides, page reports reaching the core, non-web navigations
// refused, new windows and downloads never opened, the engine's absence reported.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.hpp"
#include "kestova/browser/page_views.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "support.hpp"

namespace {

namespace api = kestova::api;
using kestova::browser::PageReports;
using kestova::browser::PageViews;
using kestova::testing::HttpTestServer;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using kestova::ui::CorvaLib;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

// The charset is spelled out so the engine does not have to guess the encoding of these short
// pages.
ScriptedReply html(std::string body) { return {200, {{"Content-Type", "text/html; charset=utf-8"}}, std::move(body)}; }

// Picks the reply from the exact request target and keeps no state, so a page reads the same in
// whichever test asks for it. A target outside the list, such as a stray icon request, ends at the
// 404 below.
ScriptedReply serve(const SeenRequest& r) {
    // The title starts as "First" and a timer changes it to "Second" 30 ms after the script runs.
    // A test that waits for "Second" therefore shows that a later title change is passed on, not
    // just the title the page was parsed with.
    if (r.target == "/media")
        return html("<!doctype html><title>First</title><body>"
                    "<video><source src='/clip.mp4' type='video/mp4'></video><audio src='/song.mp3'></audio>"
                    "<script>setTimeout(function () { document.title = 'Second'; }, 30);</script></body>");
    // There is no video or audio element here: one file is asked for with fetch and the other with
    // XMLHttpRequest, so scanning the page's elements would find neither.
    if (r.target == "/fetches")
        return html("<!doctype html><title>Fetches</title><body>fetches<script>"
                    "fetch('/track.mp3').then(function (r) { return r.arrayBuffer(); });"
                    "var x = new XMLHttpRequest(); x.open('GET', '/movie.webm'); x.send();"
                    "</script></body>");
    if (r.target == "/track.mp3") return {200, {{"Content-Type", "audio/mpeg"}}, std::string(4096, 't')};
    if (r.target == "/movie.webm") return {200, {{"Content-Type", "video/webm"}}, std::string(4096, 'm')};
    if (r.target == "/plain") return html("<!doctype html><title>Plain</title><body>plain</body>");
    if (r.target == "/after") return html("<!doctype html><title>After</title><body>after</body>");
    if (r.target == "/clip.mp4") return {200, {{"Content-Type", "video/mp4"}}, std::string(4096, 'v')};
    if (r.target == "/song.mp3") return {200, {{"Content-Type", "audio/mpeg"}}, std::string(4096, 'a')};
    // The attachment disposition makes the engine treat this reply as a download instead of a page
    // to show.
    if (r.target == "/file.bin")
        return {200, {{"Content-Type", "application/octet-stream"}, {"Content-Disposition", "attachment; filename=file.bin"}},
                std::string(1024, 'b')};
    return {404, {{"Content-Type", "text/plain"}}, "missing"};
}

// One window, one core and one server for the whole program: the browser model is the process's.
struct World {
    QTemporaryDir dir;
    HttpTestServer server{serve};
    QQuickView window;
    PageViews* views = nullptr;
    std::mutex lock;
    // Grows over the whole program and is not cleared between tests, so a test looks for an
    // address of its own or counts a kind that no earlier test produces.
    std::vector<std::string> messages;  // "kind url" of every page message

    // The order matters: the core is loaded first, the database is opened next, and the indexer
    // takes the database path from that answer. The page views come last because they need the
    // window. A failure throws, which leaves world() without an instance, so the next call to it
    // tries again.
    World() {
        auto init = settle(CorvaLib::instance().init(kestova::ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        if (init.error) throw std::runtime_error(init.other_text());
        auto open = settle(CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
        if (!open.value) throw std::runtime_error(open.other_text());
        const std::optional<std::string> noTools;
        auto indexer = settle(CorvaLib::instance().api().indexerStart(open.value->databasePath, dir.path().toStdString(), noTools));
        if (indexer.error) throw std::runtime_error(indexer.other_text());
        window.resize(1000, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) throw std::runtime_error("window not exposed");
        PageReports core = PageReports::core();
        PageReports seen = core;
        // Only the message report is replaced; the others in the copy still go straight to the
        // core. The original set is captured by value because the local one ends with the
        // constructor. The message is recorded before it is forwarded, so the list holds it
        // whatever the core does with it.
        seen.message = [this, core](uint32_t tab, const std::string& kind, const std::string& url, const std::string& d) {
            messages.push_back(kind + " " + url);
            core.message(tab, kind, url, d);
        };
        views = kestova::browser::install_page_views(&window, seen);
    }
    std::string url(const char* path) const { return server.base() + path; }
    api::BrowserSnapshot snapshot() { return CorvaLib::instance().api().browserSnapshot(); }
    // Answers 0 when no tab is marked active.
    uint32_t active() {
        for (const auto& t : snapshot().tabs)
            if (t.active) return t.id;
        return 0;
    }
    QQuickItem* activeView() { return views->view(active()); }
};

World& world() {
    // Built at first use, inside a test and so after main has made the application object. It is
    // held by a pointer that is not deleted: a plain static would be destroyed after main returns,
    // when the application is already gone, and would take the window down with it.
    static World* w = new World();
    return *w;
}

// Tests share one world and do not close their tabs, so each one opens the tab it needs and works
// with the active one.
class PageViewsTest : public ::testing::Test {
protected:
    // Runs before each test, but starts the browser only once per process. A fatal failure here
    // makes gtest skip the test body.
    void SetUp() override {
        World& w = world();
        ASSERT_NE(w.views, nullptr);
        static bool initialised = false;
        if (!initialised) {
            // Registered at installation: the core sees a host on this thread.
            EXPECT_TRUE(CorvaLib::instance().api().browserInit(w.dir.path().toStdString()));
            // The first test checks this exact rectangle, so it has to run before any other
            // browserShow call changes it.
            CorvaLib::instance().api().browserShow(20, 30, 640, 480);
            initialised = true;
        }
    }
    // Opens a new tab and polls the core's snapshot until it shows this address, has finished
    // loading and has a title. The title is part of the condition because it arrives as a separate
    // report from the end of loading. A failed wait returns from this helper only; the calling
    // test goes on.
    void openTab(const char* path) {
        World& w = world();
        CorvaLib::instance().api().browserTabNew(w.url(path));
        ASSERT_TRUE(spin_until([&] {
            auto s = w.snapshot();
            return s.url == w.url(path) && !s.loading && !s.title.empty();
        }, std::chrono::seconds(30))) << "the page did not load: " << w.snapshot().url;
    }
};

TEST_F(PageViewsTest, TheActiveWebTabAloneShowsItsViewAtTheCoresRectangle) {
    World& w = world();
    openTab("/plain");
    const uint32_t web = w.active();
    QQuickItem* view = w.views->view(web);
    ASSERT_NE(view, nullptr);
    // The core's rectangle is in device pixels while Quick items use logical ones. At a ratio of
    // 1.25, the position 20, 30 becomes 16, 24 and the size 640 by 480 becomes 512 by 384.
    const qreal ratio = w.window.devicePixelRatio();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->mapToScene(QPointF(0, 0)), QPointF(20 / ratio, 30 / ratio));
    EXPECT_EQ(view->size(), QSizeF(640 / ratio, 480 / ratio));

    CorvaLib::instance().api().browserTabNew(std::nullopt);  // a start tab: no view of its own
    EXPECT_EQ(w.views->view(w.active()), nullptr);
    EXPECT_FALSE(view->isVisible());
    // Here and below nothing waits between the core call and the check: the view must already have
    // changed when the call returns.
    CorvaLib::instance().api().browserTabSelect(web);
    EXPECT_TRUE(view->isVisible());
    CorvaLib::instance().api().browserHide();
    EXPECT_FALSE(view->isVisible());
    CorvaLib::instance().api().browserShow(0, 0, 500, 400);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->size(), QSizeF(500 / ratio, 400 / ratio));
    EXPECT_EQ(w.views->view(web), view);  // shown again, not made anew
    // The profile is kept on disk, in the folder the core gave.
    EXPECT_FALSE(QDir(w.dir.filePath(QStringLiteral("browser"))).isEmpty());
}

TEST_F(PageViewsTest, TitlesLoadsAndMediaReachTheCore) {
    World& w = world();
    openTab("/media");
    // openTab may have returned while the title was still "First".
    ASSERT_TRUE(spin_until([&] { return w.snapshot().title == "Second"; }, std::chrono::seconds(20)));
    ASSERT_TRUE(spin_until([&] { return w.snapshot().media.size() >= 2; }, std::chrono::seconds(20)))
        << "media: " << w.snapshot().media.size();
    const api::BrowserSnapshot s = w.snapshot();
    EXPECT_EQ(s.kind, "web");
    EXPECT_FALSE(s.loading);
    std::vector<std::pair<std::string, std::string>> media;
    for (const auto& m : s.media) media.emplace_back(m.kind, m.url);
    EXPECT_NE(std::find(media.begin(), media.end(), std::pair<std::string, std::string>("video", w.url("/clip.mp4"))),
              media.end());
    EXPECT_NE(std::find(media.begin(), media.end(), std::pair<std::string, std::string>("audio", w.url("/song.mp3"))),
              media.end());
    // A page that cannot load ends its loading too.
    const std::string closed = "http://127.0.0.1:1/";
    CorvaLib::instance().api().browserNavigate(closed);
    // Loading must end although nothing was loaded, and the snapshot must keep the address that
    // failed.
    ASSERT_TRUE(spin_until([&] { return w.snapshot().url == closed && !w.snapshot().loading; }, std::chrono::seconds(20)));
    // The media element's own fetch was reported by the interceptor as well as by the page scan.
    EXPECT_NE(std::find(w.messages.begin(), w.messages.end(), "request " + w.url("/clip.mp4")), w.messages.end());
}

// Files a page's scripts fetch outside any media element are offered too, without a size.
TEST_F(PageViewsTest, MediaFilesAPageFetchesAreOffered) {
    World& w = world();
    openTab("/fetches");
    // Takes a new snapshot on every call, so polling it sees media that arrive after the page has
    // loaded.
    auto has = [&](const char* kind, const char* path) {
        const api::BrowserSnapshot s = w.snapshot();
        return std::any_of(s.media.begin(), s.media.end(),
                           [&](const api::DetectedMediaInfo& m) { return m.kind == kind && m.url == w.url(path); });
    };
    EXPECT_TRUE(spin_until([&] { return has("audio", "/track.mp3") && has("video", "/movie.webm"); },
                           std::chrono::seconds(20)))
        << "media: " << w.snapshot().media.size();
}

TEST_F(PageViewsTest, ScriptsAnswerTheirValueAsJsonOnceOrFail) {
    World& w = world();
    openTab("/media");
    struct Case {
        const char* script;
        bool ok;
        std::string json;
    };
    // The expected text relies on DOM rules: tagName is upper case in an HTML page, the src
    // property gives the full address for "/clip.mp4", and the elements come in document order, so
    // SOURCE stands before AUDIO.
    const Case cases[] = {
        {"[...document.querySelectorAll('video source, audio')].map(e => [e.tagName, e.src])", true,
         "[[\"SOURCE\",\"" + w.url("/clip.mp4") + "\"],[\"AUDIO\",\"" + w.url("/song.mp3") + "\"]]"},
        {"throw new Error('broken')", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        int calls = 0;
        // Starts as the opposite of the expected result, so only a value set by the callback can
        // pass.
        bool ok = !c.ok;
        QByteArray json;
        // The callback writes to this round's locals, which is why the wait follows before they go
        // out of scope.
        w.views->runScript(w.active(), QString::fromUtf8(c.script), [&](bool o, const QByteArray& j) {
            ++calls;
            ok = o;
            json = j;
        });
        ASSERT_TRUE(spin_until([&] { return calls > 0; }, std::chrono::seconds(20)));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(json.toStdString(), c.json);
    }
    // A tab without a view answers too, later, as a failure.
    int calls = 0;
    // The sum tells the outcomes apart: one failure gives 1, two failures give 2 and a success
    // gives at least 100.
    w.views->runScript(9999, QStringLiteral("1"), [&](bool o, const QByteArray&) { calls += o ? 100 : 1; });
    // The answer must come through the event loop, not from inside runScript, so nothing may have
    // been counted yet.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(spin_until([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

// Views of their own in the test window, whose reports reach no core.
struct OwnViews {
    std::vector<std::string> started;
    int ended = 0;
    QQuickItem* layer;
    std::unique_ptr<PageViews> views;
    OwnViews() : layer(new QQuickItem(world().window.contentItem())) {
        // An item created in C++ has no QML context, and without one no engine can be found from
        // it. The window's root context supplies both.
        QQmlEngine::setContextForObject(layer, world().window.engine()->rootContext());
        PageReports alone;
        alone.starting = [this](uint32_t, const std::string& url) { started.push_back(url); };
        alone.loaded = [this](uint32_t, bool, bool, bool) { ++ended; };
        // Reports that the tests do not look at get handlers that do nothing, rather than being
        // left unset.
        alone.source = [](uint32_t, const std::string&, bool, bool) {};
        alone.title = [](uint32_t, const std::string&) {};
        alone.message = [](uint32_t, const std::string&, const std::string&, const std::string&) {};
        views = std::make_unique<PageViews>(layer, alone);
    }
    ~OwnViews() {
        // The views were built on the layer, so they go first. Left to the member's own
        // destruction, they would outlive it, since members are destroyed after this body has run.
        views.reset();
        delete layer;
    }
    // The tab must have a view, because the result of the lookup is used without a check.
    QObject* profile(uint32_t tab) const { return views->view(tab)->property("profile").value<QObject*>(); }
};

TEST_F(PageViewsTest, AProfileOutlivesItsViewsWhileItsFolderIsThere) {
    World& w = world();
    OwnViews own;
    const QString kept = w.dir.filePath(QStringLiteral("kept"));
    const QString gone = w.dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(kept) && QDir().mkpath(gone));
    // createView and navigate answer an empty string on success and an error text otherwise.
    ASSERT_EQ(own.views->createView(1, kept), QString());
    // A QPointer turns null when its object is destroyed, so the test can watch a profile's
    // lifetime without owning it. Had this profile been destroyed with its view, the comparison
    // below would be against null.
    QPointer<QObject> first = own.profile(1);
    own.views->closeView(1);
    ASSERT_EQ(own.views->createView(2, kept), QString());
    EXPECT_EQ(own.profile(2), first.data());  // the last view closed, the profile stayed
    ASSERT_EQ(own.views->createView(3, gone), QString());
    QPointer<QObject> probe = own.profile(3);
    // With its view closed and its folder removed, this profile has nothing left to serve. It is
    // expected to go after the next view is made, in a different folder.
    own.views->closeView(3);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_EQ(own.views->createView(4, w.dir.filePath(QStringLiteral("other"))), QString());
    EXPECT_TRUE(spin_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a nested loop defers them
        return probe.isNull();
    }));
    EXPECT_FALSE(first.isNull());
}

TEST_F(PageViewsTest, NonWebMainFrameNavigationsNeverStart) {
    World& w = world();
    OwnViews own;
    PageViews& views = *own.views;
    int& ended = own.ended;
    std::vector<std::string>& started = own.started;
    ASSERT_EQ(views.createView(7, w.dir.filePath(QStringLiteral("alone"))), QString());
    const QUrl page(QString::fromStdString(w.url("/plain")));
    ASSERT_EQ(views.navigate(7, page.toString()), QString());
    QQuickItem* view = views.view(7);
    // Waits for the title as well as the end of loading, because "Plain" is what later shows that
    // the page was not replaced.
    ASSERT_TRUE(spin_until([&] { return ended > 0 && view->property("title").toString() == QLatin1String("Plain"); },
                           std::chrono::seconds(20)));
    const char* refused[] = {"file:///etc/hostname", "data:text/html,<title>Injected</title>", "mailto:someone@example.org"};
    for (const char* target : refused) {
        SCOPED_TRACE(target);
        EXPECT_EQ(views.navigate(7, QString::fromUtf8(target)).toStdString(), "unsupported_address");
        // Straight at the view, as a page's own load would go: it ends without leaving the page.
        const int before = ended;
        view->setProperty("url", QUrl(QString::fromUtf8(target)));
        // The count only grows, so each target is compared with the value taken just before its
        // own attempt.
        ASSERT_TRUE(spin_until([&] { return ended > before; }, std::chrono::seconds(20)));
        EXPECT_EQ(view->property("url").toUrl().toString().toStdString(), page.toString().toStdString());
        EXPECT_EQ(view->property("title").toString().toStdString(), "Plain");
    }
    // javascript: never goes to the view at all.
    EXPECT_EQ(views.navigate(7, QStringLiteral("javascript:document.title='Injected'")), QStringLiteral("unsupported_address"));
    EXPECT_EQ(started, std::vector<std::string>{page.toString().toStdString()});  // what was refused was not reported
}

TEST_F(PageViewsTest, NewWindowsAndDownloadsAreReportedNotOpened) {
    World& w = world();
    openTab("/plain");
    QQuickItem* view = w.activeView();
    ASSERT_NE(view, nullptr);
    // Taken before the script runs, so a window opened by either the popups or the download would
    // show up as a difference at the end.
    const auto windowsBefore = QGuiApplication::topLevelWindows().size();
    // Counts over the whole message list; rfind with position 0 matches only at the start of the
    // text.
    auto newTabs = [&] {
        return std::count_if(w.messages.begin(), w.messages.end(),
                             [](const std::string& m) { return m.rfind("newTab ", 0) == 0; });
    };
    // The view is known here only as a QQuickItem, so its method is called by name. Two windows
    // are asked for, the file: one first, and only the web address may be reported: the count must
    // be 1, not 2.
    QMetaObject::invokeMethod(view, "runJavaScript",
                              Q_ARG(QString, QStringLiteral("window.open('file:///etc/hostname'); window.open('/after');")));
    ASSERT_TRUE(spin_until([&] { return newTabs() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(newTabs(), 1);
    EXPECT_NE(std::find(w.messages.begin(), w.messages.end(), "newTab " + w.url("/after")), w.messages.end());

    const std::string download = w.url("/file.bin");
    // Sets the address on the view itself, so the attachment reply reaches the engine without
    // passing through navigate.
    view->setProperty("url", QUrl(QString::fromStdString(download)));
    ASSERT_TRUE(spin_until([&] {
        return std::find(w.messages.begin(), w.messages.end(), "download " + download) != w.messages.end();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Looks in the real download folder of the account running the test, which must not hold a
    // file.bin beforehand.
    EXPECT_FALSE(QDir(downloads).exists(QStringLiteral("file.bin")));
}

TEST_F(PageViewsTest, AnEngineThatCannotStartAnswersUnavailableAndALaterRequestTriesAgain) {
    World& w = world();
    // Attached before the failing attempt, since a spy records only signals sent after it is made.
    QSignalSpy unavailable(w.views, &PageViews::unavailable);
    qputenv("KESTOVA_TEST_WEBENGINE", "off");
    std::string error;
    // The view's failure travels through the core and comes back to the caller as a CoreError
    // carrying the text.
    try {
        CorvaLib::instance().api().browserTabNew(w.url("/plain"));
    } catch (const kestova::ui::CoreError& e) {
        error = e.message();
    }
    // Restored before the checks, so the later request finds the engine allowed again.
    qunsetenv("KESTOVA_TEST_WEBENGINE");
    EXPECT_EQ(error, "unavailable");
    EXPECT_EQ(unavailable.size(), 1);
    EXPECT_EQ(w.views->view(w.active()), nullptr);
    // The tab stayed active without a view; showing the browser again is enough to create it, with
    // no new tab or navigation.
    CorvaLib::instance().api().browserShow(0, 0, 500, 400);
    EXPECT_NE(w.views->view(w.active()), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, because Qt WebEngine needs its graphics set-up
    // done before that exists.
    kestova::browser::prepare_web_engine();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
