// The browser in the real app (kestova_media under Xvfb and openbox, on a PulseAudio null sink)
// against a loopback web server: typed addresses and searches, the seven keys, tabs, the start
// page with favourites, the history tab, a new tab's address field, and a page's video downloaded
// through the media panel into the library.
//
// The app is driven through its test probe (commands on standard input, "probe: ..." lines on
// standard output) and through real key presses (xdotool). Chromium resolves no host but
// 127.0.0.1, so a search goes nowhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <QtCore/QThread>

#include <atomic>
#include <functional>

#include "http_server.hpp"
#include "kestova/storage/sqlite.hpp"

#ifndef KV_RUNNER_PATH
#error "KV_RUNNER_PATH names the built kestova_media"
#endif

using namespace kestova::testing;

namespace {

class App {
public:
    explicit App(const QString& home, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTOVA_TEST_PROBE", "1");
        env.insert("APPDATA", home + "/appdata");
        env.insert("USERPROFILE", home + "/profile");
        env.insert("HOME", home + "/profile");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LC_ALL", "C.UTF-8");
        env.remove("LANGUAGE");
        env.remove("KESTOVA_CORE_DIR");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
                   "--disable-background-networking --disable-component-update --disable-domain-reliability "
                   "--disable-sync --no-pings --disable-breakpad "
                   "--host-resolver-rules=\"MAP * ~NOTFOUND , EXCLUDE 127.0.0.1\"");
        for (const QString& pair : extra) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QDir().mkpath(home + "/run");
        QDir().mkpath(home + "/profile");
        ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
        // The app's sound goes to a PulseAudio null sink of its own run folder, as on a machine
        // without a sound card.
        pulse_.setProcessEnvironment(env);
        pulse_.start(QStringLiteral("pulseaudio"), {"--daemonize=yes", "--exit-idle-time=-1", "-n",
                                                    "--load=module-native-protocol-unix",
                                                    "--load=module-null-sink sink_name=speakers"});
        EXPECT_TRUE(pulse_.waitForFinished(20000) && pulse_.exitCode() == 0) << "no PulseAudio null sink";
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(KV_RUNNER_PATH), {});
        EXPECT_TRUE(process_.waitForStarted(5000));
    }
    ~App() {
        if (process_.state() != QProcess::NotRunning) {
            send("close-window");
            if (!process_.waitForFinished(15000)) process_.kill();
            process_.waitForFinished(5000);
        }
        pulse_.start(QStringLiteral("pulseaudio"), {"--kill"});
        pulse_.waitForFinished(10000);
    }
    void send(const QString& command) { process_.write((command + "\n").toUtf8()); }
    bool waitFor(const QString& text, int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (out_.indexOf(text, seen_) < 0) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(50);
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        return true;
    }
    // The property of a named item, as the probe writes it.
    QString item(const QString& name, const QString& property) {
        const QString head = QStringLiteral("probe: item %1 %2=").arg(name, property);
        seen_ = out_.size();
        send(QStringLiteral("item %1 %2").arg(name, property));
        if (!waitFor(head, 10000)) return QStringLiteral("<no answer>");
        const qsizetype at = out_.indexOf(head, seen_) + head.size();
        return out_.mid(at, out_.indexOf(QLatin1Char('\n'), at) - at);
    }
    // Waits until the property reads `value` (or satisfies `ok`), asking again every 100 ms.
    bool until(const QString& name, const QString& property, const std::function<bool(const QString&)>& ok,
               int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (ok(item(name, property))) return true;
            QThread::msleep(100);
        }
        last_ = item(name, property);
        return false;
    }
    bool until(const QString& name, const QString& property, const QString& value, int ms = 30000) {
        return until(name, property, [&](const QString& v) { return v == value; }, ms);
    }
    // The property keeps satisfying `ok` at every reading for `ms` (asked every 100 ms); the
    // reading that did not is kept in last().
    bool stays(const QString& name, const QString& property, const std::function<bool(const QString&)>& ok, int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const QString v = item(name, property);
            if (!ok(v)) {
                last_ = v;
                return false;
            }
            QThread::msleep(100);
        }
        return true;
    }
    // Taps once; only an answer that found no such item (a list laid out anew under the tap) is
    // tried again, so an action is never repeated.
    bool tap(const QString& name) {
        const QString done = QStringLiteral("probe: tap %1 done").arg(name);
        const QString none = QStringLiteral("probe: tap %1 <none>").arg(name);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            seen_ = out_.size();
            send(QStringLiteral("tap ") + name);
            QDeadlineTimer answer(5000);
            while (out_.indexOf(done, seen_) < 0 && out_.indexOf(none, seen_) < 0) {
                if (answer.hasExpired() || process_.state() == QProcess::NotRunning) return false;
                process_.waitForReadyRead(50);
                out_ += QString::fromUtf8(process_.readAllStandardOutput());
            }
            if (out_.indexOf(done, seen_) >= 0) return true;
            QThread::msleep(100);
        }
        return false;
    }
    // The screen point of the first visible item of that name, once it stays put ("" without one).
    QString where(const QString& name) {
        const QString head = QStringLiteral("probe: where %1 ").arg(name);
        QString before;
        for (int i = 0; i < 50; ++i) {
            seen_ = out_.size();
            send(QStringLiteral("where ") + name);
            if (!waitFor(head, 10000)) return {};
            const qsizetype at = out_.indexOf(head, seen_) + head.size();
            const QString point = out_.mid(at, out_.indexOf(QLatin1Char('\n'), at) - at);
            if (point != QLatin1String("<none>") && point == before) return point;
            before = point;
            QThread::msleep(100);
        }
        return {};
    }
    const QString& last() const { return last_; }
    const QString& out() const { return out_; }

private:
    QProcess process_;
    QProcess pulse_;
    QString out_, last_;
    qsizetype seen_ = 0;
};

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
bool keys(const QString& combo) { return run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", combo}); }
bool type(const QString& text) { return run(QStringLiteral("xdotool"), {"type", "--delay", "15", text}); }
// A person's click at a screen point: the pointer moves there, rests, presses and releases.
bool click_at(const QString& point) {
    const QStringList xy = point.split(QLatin1Char(' '));
    if (xy.size() != 2 || !run("xdotool", {"mousemove", xy[0], xy[1]})) return false;
    QThread::msleep(300);
    if (!run("xdotool", {"mousemove_relative", "1", "0"}) || !run("xdotool", {"mousemove_relative", "--", "-1", "0"}))
        return false;
    QThread::msleep(200);
    if (!run("xdotool", {"mousedown", "1"})) return false;
    QThread::msleep(80);
    return run("xdotool", {"mouseup", "1"});
}

std::string read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

int64_t count(const QString& db, const std::string& sql) {
    auto c = kestova::storage::Connection::open(QFile::encodeName(db).toStdString());
    if (!c) return -1;
    auto st = c->prepare(sql);
    if (!st) return -1;
    auto row = st->step();
    if (!row || !*row) return -1;
    auto n = st->integer(0);
    return n ? *n : -1;
}

// A two-second H.264 clip made by ffmpeg at `path`; its bytes ("" when ffmpeg failed).
std::string make_clip(const QString& path) {
    if (!run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", path}))
        return {};
    return read_file(path);
}
ScriptedReply serve_video(const std::string& video, const SeenRequest& r) {
    ScriptedReply reply = serve_resource(Resource{video, "\"v1\"", std::nullopt, true}, r);
    reply.headers.push_back({"Content-Type", "video/mp4"});
    return reply;
}
// The library rows whose path holds `part`, once there is one (waited up to a minute).
int64_t media_rows(const QString& db, const std::string& part) {
    const std::string sql = "SELECT count(*) FROM media WHERE path LIKE '%" + part + "%'";
    QDeadlineTimer deadline(60000);
    int64_t n = 0;
    while (!deadline.hasExpired() && (n = count(db, sql)) < 1) QThread::msleep(200);
    return n;
}

}  // namespace

TEST(BrowserApp, BrowsesTabsKeysHistoryAndDownloadsAPageVideo) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string video = make_clip(home.filePath("clip_720p.mp4"));
    ASSERT_FALSE(video.empty());

    std::atomic<int> plainLoads{0};
    HttpTestServer server([&](const SeenRequest& r) {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        if (r.target == "/plain") {
            ++plainLoads;
            reply.body = "<!doctype html><title>Plain page</title><h1>Plain</h1>";
        } else if (r.target == "/clips") {
            reply.body = "<!doctype html><title>Clips</title><video src=\"/clip_720p.mp4\" controls></video>";
        } else if (r.target == "/clip_720p.mp4") {
            reply = serve_video(video, r);
        } else {
            reply.status = 404;
        }
        return reply;
    });
    const QString base = QString::fromStdString(server.base());

    App app(home.path());
    ASSERT_TRUE(app.waitFor("probe: ready", 60000));
    // The first-run welcome may replace the first route: go again until the browser is there.
    ASSERT_TRUE(app.until("browserScreen", "status", [&](const QString& v) {
        if (v == "<none>") app.send("go /get/browser");
        return v == "ready";
    })) << app.last().toStdString();
    // Keys go to the active window: wait until the window manager made it so and the frame has the focus.
    ASSERT_TRUE(app.until("browserScreen", "keysReady", [](const QString& v) {
        if (v != "true") run("xdotool", {"search", "--onlyvisible", "--name", "Kestova", "windowactivate"});
        return v == "true";
    })) << app.last().toStdString();
    EXPECT_EQ(app.item("browserScreen", "kind"), "start");
    EXPECT_EQ(app.item("browserScreen", "startGroupCount"), "1");  // the sites alone

    // A typed address.
    ASSERT_TRUE(keys("ctrl+l"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));
    ASSERT_TRUE(type(base + "/plain") && keys("Return"));
    ASSERT_TRUE(app.until("browserScreen", "pageUrl", base + "/plain")) << app.last().toStdString();
    ASSERT_TRUE(app.until("page-false", "reports", [](const QString& v) { return v.toInt() >= 1; }));

    // A favourite, then the start page shows it.
    ASSERT_TRUE(app.tap("favoriteButton"));
    ASSERT_TRUE(app.until("favoriteButton", "label", "Remove from favorites"));

    // F5 reloads the page.
    const int loads = plainLoads;
    ASSERT_TRUE(keys("F5"));
    ASSERT_TRUE(app.until("browserScreen", "kind", [&](const QString&) { return plainLoads > loads; }, 20000));

    // Ctrl+T opens a start tab with the favourite; Ctrl+Tab and Ctrl+Shift+Tab cycle; Ctrl+W closes.
    ASSERT_TRUE(keys("ctrl+t"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "2"));
    EXPECT_TRUE(app.until("browserScreen", "kind", "start"));
    EXPECT_EQ(app.item("browserScreen", "startGroupCount"), "2");
    ASSERT_TRUE(keys("Escape"));
    ASSERT_TRUE(keys("ctrl+Tab"));
    EXPECT_TRUE(app.until("browserScreen", "kind", "web"));
    ASSERT_TRUE(keys("ctrl+shift+Tab"));
    EXPECT_TRUE(app.until("browserScreen", "kind", "start"));
    // Words are a search (that goes nowhere here).
    ASSERT_TRUE(keys("ctrl+l"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));
    ASSERT_TRUE(type("kestova words") && keys("Return"));
    EXPECT_TRUE(app.until("browserScreen", "pageUrl",
                          [](const QString& v) { return v.startsWith("https://www.google.com/search?q=kestova"); }))
        << app.last().toStdString();
    ASSERT_TRUE(keys("ctrl+w"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "1")) << app.last().toStdString();

    // Ctrl+H: the history tab lists the visits.
    ASSERT_TRUE(keys("ctrl+h"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "history"));
    EXPECT_TRUE(app.until("browserHistoryTab", "visitCount", [](const QString& v) { return v.toInt() >= 1; }))
        << app.last().toStdString();
    EXPECT_EQ(app.item("browserScreen", "tabCount"), "2");
    ASSERT_TRUE(keys("ctrl+w"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "1"));

    // A page with a video: the strip, the panel, a download that ends in the library.
    ASSERT_TRUE(keys("ctrl+l"));
    ASSERT_TRUE(type(base + "/clips") && keys("Return"));
    ASSERT_TRUE(app.until("browserScreen", "mediaCount", [](const QString& v) { return v.toInt() >= 1; }))
        << app.last().toStdString();
    ASSERT_TRUE(app.tap("stripOpen"));
    ASSERT_TRUE(app.until("browserScreen", "panelShown", "true"));
    ASSERT_TRUE(app.until("page-true", "reports", [](const QString& v) { return v.toInt() >= 1; }));
    ASSERT_TRUE(app.until("downloadNow", "actionable", "true")) << app.last().toStdString();
    ASSERT_TRUE(app.tap("downloadNow"));
    ASSERT_TRUE(app.until("browserScreen", "panelShown", "false"));  // handed over, the panel closes

    EXPECT_EQ(media_rows(home.filePath("appdata/org.kestova.media/kestova.db"), "clip_720p"), 1);
    QDirIterator files(home.filePath("profile/Downloads/Kestova"), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    EXPECT_EQ(read_file(files.next()), video);
}

// Opens "/get/browser" and waits until the frame has the keys (the first-run welcome may replace
// the first route, and the window manager activates the window in its own time).
bool open_browser(App& app) {
    const bool ready = app.until("browserScreen", "status", [&](const QString& v) {
        if (v == "<none>") app.send("go /get/browser");
        return v == "ready";
    });
    return ready && app.until("browserScreen", "keysReady", [](const QString& v) {
        if (v != "true") run("xdotool", {"search", "--onlyvisible", "--name", "Kestova", "windowactivate"});
        return v == "true";
    });
}

// Ctrl+L, the address typed and Return, until the tab shows that page.
bool open_address(App& app, const QString& url) {
    return keys("ctrl+l") && app.until("browser-address", "activeFocus", "true") && type(url) && keys("Return") &&
           app.until("browserScreen", "pageUrl", url);
}

// With the keyboard in the page itself: the seven keys still reach the browser (and F5 reloads
// once, not twice); a page's new window becomes a tab; leaving the browser takes the page view
// away at once and it never comes back over the next screen.
TEST(BrowserApp, KeysInThePageNewWindowsAndLeaving) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    std::atomic<int> plainLoads{0};
    HttpTestServer server([&](const SeenRequest& r) {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        if (r.target == "/plain") {
            ++plainLoads;
            reply.body = "<!doctype html><title>Plain page</title><input id=i autofocus><h1>Plain</h1>";
        } else if (r.target == "/opener") {
            reply.body = "<!doctype html><title>Opener</title><script>window.open('/plain')</script>";
        } else {
            reply.status = 404;
        }
        return reply;
    });
    const QString base = QString::fromStdString(server.base());
    App app(home.path());
    ASSERT_TRUE(app.waitFor("probe: ready", 60000));
    ASSERT_TRUE(open_browser(app)) << app.last().toStdString();
    ASSERT_TRUE(open_address(app, base + "/plain")) << app.last().toStdString();
    ASSERT_TRUE(app.until("pageLayer", "shownViews", "1"));
    ASSERT_TRUE(app.until("pageView", "loading", "false"));

    // A click into the page gives it the keyboard; each key below is pressed with the keyboard
    // there.
    auto into_page = [&] { return app.tap("pageView") && app.until("pageView", "activeFocus", "true"); };
    ASSERT_TRUE(into_page()) << app.last().toStdString();
    const int loads = plainLoads;
    ASSERT_TRUE(keys("F5"));
    ASSERT_TRUE(app.until("browserScreen", "kind", [&](const QString&) { return plainLoads > loads; }, 20000));
    QThread::msleep(500);
    EXPECT_EQ(plainLoads, loads + 1);
    ASSERT_TRUE(into_page());
    ASSERT_TRUE(keys("ctrl+t"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "2"));
    EXPECT_TRUE(app.until("browser-address", "activeFocus", "true"));  // the new tab's field takes the keys
    ASSERT_TRUE(keys("Escape") && keys("ctrl+shift+Tab"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "web"));
    ASSERT_TRUE(into_page());
    ASSERT_TRUE(keys("ctrl+Tab"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "start"));
    ASSERT_TRUE(keys("ctrl+w"));  // the frame took the keys back from the page view that went
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "1"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "web"));
    ASSERT_TRUE(into_page());
    ASSERT_TRUE(keys("ctrl+h"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "history"));
    ASSERT_TRUE(keys("ctrl+w"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "1"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "web"));
    ASSERT_TRUE(into_page());
    ASSERT_TRUE(keys("ctrl+l"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));

    // A page that opens a window: a second tab with that page.
    ASSERT_TRUE(type(base + "/opener") && keys("Return"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "2")) << app.last().toStdString();
    EXPECT_TRUE(app.until("browserScreen", "pageUrl", base + "/plain")) << app.last().toStdString();

    // Leaving: no page view lies over the batch screen, during its entry or after it.
    ASSERT_TRUE(app.until("pageLayer", "shownViews", "1"));
    app.send("go /get/batch");
    ASSERT_TRUE(app.until("pageLayer", "shownViews", "0", 2000)) << app.last().toStdString();
    QThread::msleep(800);  // past every exit and entry animation
    EXPECT_EQ(app.item("pageLayer", "shownViews"), "0");
    // Coming back shows the page again.
    app.send("go /get/browser");
    EXPECT_TRUE(app.until("pageLayer", "shownViews", "1"));
}

// A new tab, from the strip's "+" clicked with the pointer and from Ctrl+T, puts the field into
// editing with the new tab's own (empty) address: what is typed is the whole address, never
// added to the previous page's. Then a page's video is downloaded through the media panel, and the
// sidebar's downloads card and badge go idle once it is in the library. With KV_SHOTS_DIR set,
// screenshots of the new tab and of the card afterwards, in the language of KV_SHOTS_LANG
// (a locale name; English by default).
TEST(BrowserApp, ANewTabEditsItsOwnEmptyAddress) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string video = make_clip(home.filePath("sunset_clip.mp4"));
    ASSERT_FALSE(video.empty());
    HttpTestServer server([&](const SeenRequest& r) {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        if (r.target == "/page.html" || r.target == "/page2.html") {
            reply.body = "<!doctype html><title>" + r.target.substr(1) + "</title><h1>Page</h1>";
        } else if (r.target == "/page3.html") {
            reply.body = "<!doctype html><title>Clip</title><video src=\"/sunset_clip.mp4\" controls></video>";
        } else if (r.target == "/sunset_clip.mp4") {
            reply = serve_video(video, r);
        } else {
            reply.status = 404;
        }
        return reply;
    });
    const QString base = QString::fromStdString(server.base());
    const QString shots = qEnvironmentVariable("KV_SHOTS_DIR");
    const QString lang = qEnvironmentVariable("KV_SHOTS_LANG", "en_US.UTF-8");
    App app(home.path(), qEnvironmentVariableIsSet("KV_SHOTS_LANG")
                             ? QStringList{"LC_ALL=" + lang, "LANG=" + lang, "LANGUAGE=" + lang.left(2)}
                             : QStringList{});
    auto shot = [&](const QString& name) {
        if (shots.isEmpty()) return;
        const QString file = shots + "/" + lang.left(2) + "-" + name + ".png";
        QThread::msleep(600);
        app.send("screenshot " + file);
        EXPECT_TRUE(app.waitFor("screenshot saved " + file));
    };
    ASSERT_TRUE(app.waitFor("probe: ready", 60000));
    ASSERT_TRUE(open_browser(app)) << app.last().toStdString();
    ASSERT_TRUE(open_address(app, base + "/page.html")) << app.last().toStdString();
    ASSERT_TRUE(app.until("pageView", "loading", "false"));

    const QString plus = app.where("newTabButton");
    ASSERT_FALSE(plus.isEmpty());
    ASSERT_TRUE(click_at(plus));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "2"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));
    EXPECT_EQ(app.item("browser-address", "text").toStdString(), "") << "the new tab's field holds the previous page's address";
    shot("browser-new-tab");
    ASSERT_TRUE(type(base + "/page2.html") && keys("Return"));
    EXPECT_TRUE(app.until("browserScreen", "pageUrl", base + "/page2.html")) << app.last().toStdString();

    // Ctrl+T from the page that just opened: again an empty field, and the typed address alone.
    ASSERT_TRUE(app.until("pageView", "loading", "false"));
    ASSERT_TRUE(keys("ctrl+t"));
    ASSERT_TRUE(app.until("browserScreen", "tabCount", "3"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));
    EXPECT_EQ(app.item("browser-address", "text").toStdString(), "");
    ASSERT_TRUE(type(base + "/page3.html") && keys("Return"));
    EXPECT_TRUE(app.until("browserScreen", "pageUrl", base + "/page3.html")) << app.last().toStdString();

    // The history tab has no address either.
    ASSERT_TRUE(keys("ctrl+h"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "history"));
    EXPECT_EQ(app.item("browser-address", "text").toStdString(), "");
    ASSERT_TRUE(keys("ctrl+w"));
    ASSERT_TRUE(app.until("browserScreen", "kind", "web"));

    // The page's video through the media panel; once it is in the library the card and the
    // Downloads badge are idle.
    ASSERT_TRUE(app.until("browserScreen", "mediaCount", [](const QString& v) { return v.toInt() >= 1; }))
        << app.last().toStdString();
    ASSERT_TRUE(app.tap("stripOpen"));
    ASSERT_TRUE(app.until("downloadNow", "actionable", "true")) << app.last().toStdString();
    ASSERT_TRUE(app.tap("downloadNow"));
    ASSERT_EQ(media_rows(home.filePath("appdata/org.kestova.media/kestova.db"), "sunset_clip"), 1);
    auto idle = [](const QString& v) { return v == "No downloads" || v == QString::fromUtf8("Aucun téléchargement"); };
    EXPECT_TRUE(app.until("downloadsCard", "title", idle, 10000)) << app.last().toStdString();
    // A finished download never comes back as running: records of the task older than its end
    // (the start call's reply, a late state, a list read before the end) arrive after it.
    EXPECT_TRUE(app.stays("downloadsCard", "title", idle, 4000)) << "the card went back to " << app.last().toStdString();
    EXPECT_EQ(app.item("nav:/get/downloads", "badgeText").toStdString(), "");
    shot("downloads-card-after");
}

// A web engine that cannot start: the browser screen says so instead of staying blank.
TEST(BrowserApp, AnEngineThatCannotStartShowsTheUnavailableText) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    App app(home.path(), {"KESTOVA_TEST_WEBENGINE=off"});
    ASSERT_TRUE(app.waitFor("probe: ready", 60000));
    ASSERT_TRUE(open_browser(app)) << app.last().toStdString();
    ASSERT_TRUE(keys("ctrl+l"));
    ASSERT_TRUE(app.until("browser-address", "activeFocus", "true"));
    ASSERT_TRUE(type("http://127.0.0.1:9/") && keys("Return"));
    ASSERT_TRUE(app.until("browserScreen", "status", "failed")) << app.last().toStdString();
    EXPECT_EQ(app.item("browserStartFailed", "visible"), "true");
    EXPECT_EQ(app.item("browserStartFailed", "text"),
              "The browser could not start: WebView2 is missing or did not answer.");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
