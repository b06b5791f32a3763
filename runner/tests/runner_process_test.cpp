// kestova_media as real processes: single instance, the database-problem screen, the exit guard.
//
// Each test gives the program its own data and runtime folders and drives it through the test
// probe (KESTOVA_TEST_PROBE=1): "probe: ..." lines on standard output, commands on standard input.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "http_server.hpp"
#include "kestova/storage/sqlite.hpp"
#include "single_instance.hpp"

#ifndef KV_RUNNER_PATH
#error "KV_RUNNER_PATH names the built kestova_media"
#endif

namespace {

const QString kRunner = QStringLiteral(KV_RUNNER_PATH);
// How long a window may take to end after it was asked to close, where that time is not what a
// test measures: the core's shutdown on a loaded machine.
constexpr int kExitLimitMs = 30000;

// One running program with its output collected.
class App {
public:
    App(const QString& program, const QString& home, QStringList args = {},
        const QProcessEnvironment& extra = QProcessEnvironment(), const QString& workingDir = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
        env.insert("KESTOVA_TEST_PROBE", "1");
        env.insert("APPDATA", home + "/appdata");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        if (!env.contains("LOCALAPPDATA")) env.insert("LOCALAPPDATA", home + "/local");
        env.insert("KESTOVA_STARTUP_TIMING", "1");
        if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("KESTOVA_CORE_DIR");
        env.insert("LC_ALL", "C.UTF-8");  // English texts
        env.remove("LANGUAGE");
        QDir().mkpath(home + "/run");
        ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
        process_.setProcessEnvironment(env);
        if (!workingDir.isEmpty()) process_.setWorkingDirectory(workingDir);
        process_.start(program, args);
        EXPECT_TRUE(process_.waitForStarted(5000)) << process_.errorString().toStdString();
    }
    ~App() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits until a probe line containing `text` arrived.
    bool waitFor(const QString& text, int ms = 60000, qsizetype from = 0) {
        QDeadlineTimer deadline(ms);
        while (out_.indexOf(text, from) < 0) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
                drain();
                return out_.indexOf(text, from) >= 0;
            }
            process_.waitForReadyRead(50);
            drain();
        }
        return true;
    }
    // Waits until `text` arrived at least `count` times.
    bool waitForCount(const QString& text, int count, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (out_.count(text) < count) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) break;
            process_.waitForReadyRead(50);
            drain();
        }
        return out_.count(text) >= count;
    }
    void send(const QString& command) { process_.write((command + "\n").toUtf8()); }
    // The exit code, or -1 when it did not end within `ms`.
    int finish(int ms) {
        if (!process_.waitForFinished(ms)) return -1;
        drain();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    const QString& out() const { return out_; }
    const QString& err() const { return err_; }
    qint64 pid() const { return process_.processId(); }

private:
    void drain() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        err_ += QString::fromUtf8(process_.readAllStandardError());
    }
    QProcess process_;
    QString out_, err_;
};

// Runs `sql` on the database file at `path` (created when missing).
void run_sql(const QString& path, const std::string& sql) {
    auto db = kestova::storage::Connection::open(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(db) << db.error().message();
    const auto done = db->execute_batch(sql);
    EXPECT_TRUE(done) << done.error().message();
}

void make_database(const QString& dataFolder, int userVersion) {
    QDir().mkpath(dataFolder);
    run_sql(dataFolder + "/kestova.db", "CREATE TABLE t(x); PRAGMA user_version = " + std::to_string(userVersion) + ";");
}

}  // namespace

TEST(RunnerProcess, SecondStartHandsItsLinkOverAndClosesCleanly) {
    QTemporaryDir home;
    // A launch file that cannot be played (no audio in it): start-up goes on and still takes later
    // starts.
    const QString song = home.filePath("song.mp3");
    QFile(song).open(QIODevice::WriteOnly);
    App first(kRunner, home.path(), {song});
    ASSERT_TRUE(first.waitFor("probe: ready")) << first.out().toStdString() << first.err().toStdString();
    EXPECT_TRUE(first.out().contains("probe: route /listen\n"));
    EXPECT_TRUE(first.out().contains("probe: open-file " + song));

    App second(kRunner, home.path(), {"--link", "https://example.org/v"});
    EXPECT_EQ(second.finish(10000), 0) << second.err().toStdString();
    EXPECT_FALSE(second.out().contains("probe: screen"));  // it never opened a window of its own
    ASSERT_TRUE(first.waitFor("probe: args --link https://example.org/v"));
    EXPECT_TRUE(first.waitFor("probe: route /get/analysis?url=https%3A%2F%2Fexample.org%2Fv"));

    // A copy at another path is an instance of its own.
    QTemporaryDir elsewhere;
    for (const char* name : {"kestova_media", "libkestova_bridge.so"})
        ASSERT_TRUE(QFile::copy(QFileInfo(kRunner).dir().filePath(name), elsewhere.filePath(name)));
    QFile::setPermissions(elsewhere.filePath("kestova_media"), QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    {
        App copy(elsewhere.filePath("kestova_media"), home.path());
        EXPECT_TRUE(copy.waitFor("probe: ready")) << copy.err().toStdString();
    }

    // Closing the window runs the exit guard: the core's shutdown, then "terminate".
    QElapsedTimer clock;
    clock.start();
    first.send("close-window");
    EXPECT_EQ(first.finish(8000), 0);
    EXPECT_LT(clock.elapsed(), 8000);
    // The app starts the indexer at launch, and the core stops its session on the way out.
    EXPECT_TRUE(first.err().contains("kestova: closed cleanly (torrent session stopped: true)\n")) << first.err().toStdString();
}

// A path typed relative to a later start's own folder names that folder's file in the running
// window, whose working folder is another one (with a file of the same name in it).
TEST(RunnerProcess, ALaterStartHandsOverItsRelativePathsAbsolute) {
    QTemporaryDir home;
    for (const char* folder : {"window", "music"}) {
        ASSERT_TRUE(QDir().mkpath(home.filePath(folder)));
        QFile(home.filePath(folder) + "/song.mp3").open(QIODevice::WriteOnly);
    }
    App first(kRunner, home.path(), {}, QProcessEnvironment(), home.filePath("window"));
    ASSERT_TRUE(first.waitFor("probe: ready")) << first.out().toStdString() << first.err().toStdString();
    const QString song = home.filePath("music") + "/song.mp3";
    App later(kRunner, home.path(), {"song.mp3", "--link", "https://example.org/v"}, QProcessEnvironment(),
              home.filePath("music"));
    EXPECT_EQ(later.finish(10000), 0) << later.err().toStdString();
    ASSERT_TRUE(first.waitFor("probe: args " + song + " --link https://example.org/v\n")) << first.out().toStdString();
    EXPECT_TRUE(first.waitFor("probe: open-file " + song + "\n")) << first.out().toStdString();
    EXPECT_FALSE(first.out().contains("probe: open-file " + home.filePath("window")));
    first.send("close-window");
    EXPECT_EQ(first.finish(kExitLimitMs), 0);
}

TEST(RunnerProcess, StaleLockAndSocketAreTakenOver) {
    QTemporaryDir home;
    const QString folder = home.path() + "/run/kestova-media";
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(home.path() + "/run").constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString base = folder + "/" + kestova::runner::instance_name(QFileInfo(kRunner).canonicalFilePath());
    {
        QFile lock(base + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    // A socket file whose server is gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(base);
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    App app(kRunner, home.path());
    ASSERT_TRUE(app.waitFor("probe: ready")) << app.err().toStdString();
    // It serves the socket now: a later start hands over.
    App later(kRunner, home.path(), {"--link", "https://example.org/w"});
    EXPECT_EQ(later.finish(10000), 0);
    EXPECT_TRUE(app.waitFor("probe: args --link https://example.org/w"));
}

TEST(RunnerProcess, StoredAppearanceReachesTheTheme) {
    QTemporaryDir home;
    {
        App first(kRunner, home.path());  // creates and migrates the database
        ASSERT_TRUE(first.waitFor("probe: appearance theme=dark language=system playColor=coral textScale=1 rowHeight=44 reducedMotion=false"));
        ASSERT_TRUE(first.waitFor("probe: ready"));
        first.send("close-window");
        ASSERT_EQ(first.finish(kExitLimitMs), 0);
    }
    run_sql(home.path() + "/appdata/org.kestova.media/kestova.db",
            "INSERT INTO playback_state (key, value, updated_at) VALUES ('kv:theme', 'light', 0), ('kv:lang', 'fr', 0);"
            "INSERT INTO settings (key, value) VALUES ('appearance', "
            "'{\"playColor\":\"rose\",\"textScale\":1.2,\"density\":\"compact\",\"reduceMotion\":true}');");

    App second(kRunner, home.path());
    EXPECT_TRUE(second.waitFor("probe: appearance theme=light language=fr playColor=rose textScale=1.2 rowHeight=40 reducedMotion=true"))
        << second.out().toStdString();
}

TEST(RunnerProcess, MissingCoreShowsTheStartUpErrorWindow) {
    QTemporaryDir home, alone;
    ASSERT_TRUE(QFile::copy(kRunner, alone.filePath("kestova_media")));  // without the core beside it
    QFile::setPermissions(alone.filePath("kestova_media"), QFile::ExeOwner | QFile::ReadOwner);
    App app(alone.filePath("kestova_media"), home.path());
    ASSERT_TRUE(app.waitFor("probe: screen startup-error")) << app.err().toStdString();
    EXPECT_TRUE(app.out().contains("libkestova_bridge.so")) << app.out().toStdString();
    app.send("press-close");
    EXPECT_EQ(app.finish(5000), 1);
}

TEST(RunnerProcess, NewerDatabaseShowsTheProblemScreen) {
    QTemporaryDir home;
    make_database(home.path() + "/appdata/org.kestova.media", 12);
    App app(kRunner, home.path());
    ASSERT_TRUE(app.waitFor("probe: screen database-problem")) << app.err().toStdString();
    EXPECT_TRUE(app.out().contains("probe: database-problem too_new"));
    EXPECT_TRUE(app.out().contains("(schema 12, this version supports up to schema 11)")) << app.out().toStdString();
    EXPECT_TRUE(app.out().contains("Your data was not changed."));
    EXPECT_FALSE(app.out().contains("probe: ready"));  // nothing of the main app runs
    app.send("press-close");
    EXPECT_EQ(app.finish(5000), 1);
}

TEST(RunnerProcess, WithoutADisplayItSaysHowToRunIt) {
    struct Case {
        const char* name;
        QString program;
        QStringList unset;
        QStringList set;  // NAME=value
    };
    const QStringList noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const std::vector<Case> cases = {
        {"program, nothing set", kRunner, noDisplay, {}},
        {"program, a display that does not answer", kRunner, noDisplay, {"DISPLAY=:7391", "QT_QPA_PLATFORM=xcb"}},
        {"run script, nothing set", QStringLiteral(KV_SOURCE_DIR "/scripts/run"), noDisplay, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : c.unset) env.remove(name);
        for (const QString& pair : c.set) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        env.insert("APPDATA", home.path() + "/appdata");
        env.insert("XDG_RUNTIME_DIR", home.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(c.program);
        ASSERT_TRUE(process.waitForFinished(10000)) << c.name;
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_NE(process.exitCode(), 0) << c.name;
        EXPECT_TRUE(err.contains("no display was found. To run without one, use a virtual display: "
                                 "xvfb-run -a ./scripts/run\n"))
            << c.name << ": " << err.toStdString();
        EXPECT_FALSE(err.contains("plugin")) << c.name << ": " << err.toStdString();
    }
}

// scripts/run in a copy of the tree whose set-up, build script, cmake and app only write down that
// they ran: the first start configures (through the build script), later ones only build.
TEST(RunScript, ConfiguresOnlyABuildFolderThatIsNotConfiguredYet) {
    QTemporaryDir tree;
    const QString log = tree.filePath("log");
    auto write_program = [&](const QString& path, const QByteArray& body) {
        QDir().mkpath(QFileInfo(tree.filePath(path)).path());
        QFile f(tree.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    QDir().mkpath(tree.filePath("scripts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_SOURCE_DIR "/scripts/run"), tree.filePath("scripts/run")));
    write_program("scripts/setup", "echo setup >> \"$LOG\"\n");
    write_program("scripts/build", "echo configure and build >> \"$LOG\"\nmkdir -p build && touch build/build.ninja build/CMakeCache.txt\n");
    write_program("bin/cmake", "echo cmake \"$@\" >> \"$LOG\"\n");
    write_program("build/runner/kestova_media", "echo app \"$@\" >> \"$LOG\"\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", tree.filePath("bin") + ":" + env.value("PATH"));
    env.insert("LOG", log);
    env.insert("DISPLAY", ":0");
    for (int start = 0; start < 2; ++start) {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(tree.filePath("scripts/run"), {"--some-arg"});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "configure and build\napp --some-arg\nsetup\ncmake --build --preset default\napp --some-arg\n");
}

// The helpers' environment for a test's own home: HOME and a private runtime folder in it ("run").
QProcessEnvironment home_environment(const QTemporaryDir& home) {
    const QString run = home.filePath("run");
    QDir().mkpath(run);
    ::chmod(QFile::encodeName(run).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", run);
    env.insert("HOME", home.path());
    return env;
}

void wait_for_sound_server(const QString& run) {
    QDeadlineTimer up(10000);
    while (!QFile::exists(run + "/pulse/native") && !up.hasExpired()) QThread::msleep(50);
}

// A helper program that lives as long as the test (a display, a window manager, a sound server).
class Helper {
public:
    Helper(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.start(program, args);
        process_.waitForStarted(5000);
    }
    ~Helper() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

TEST(RunnerProcess, ALaunchedMp3PlaysWithThePlaybackBarShowingIt) {
    for (const char* tool : {"Xvfb", "openbox", "pulseaudio", "ffmpeg"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir home;
    const QString run = home.filePath("run");
    QProcessEnvironment env = home_environment(home);

    // A display of its own (its number comes back on standard output), a window manager on it, and
    // a sound server whose one output is a null sink.
    Helper display("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, env);
    // Limits below are only there so that a broken run ends; each wait ends on the state it awaits.
    ASSERT_TRUE(display.process().waitForReadyRead(60000));
    const QString number = QString::fromUtf8(display.process().readAllStandardOutput()).trimmed();
    ASSERT_FALSE(number.isEmpty());
    env.insert("DISPLAY", ":" + number);
    Helper wm("openbox", {}, env);
    Helper sound("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                                "--load=module-null-sink sink_name=speakers"}, env);
    // The sound server is ready once it lists its sink (its socket comes before its modules).
    auto sinkListed = [&] {
        QProcess pactl;
        pactl.setProcessEnvironment(env);
        pactl.start("pactl", {"list", "short", "sinks"});
        return pactl.waitForFinished(20000) && pactl.readAllStandardOutput().contains("speakers");
    };
    QDeadlineTimer soundUp(60000);
    while (!sinkListed() && !soundUp.hasExpired()) QThread::msleep(50);
    ASSERT_TRUE(sinkListed()) << "the sound server did not start";

    const QString song = home.filePath("Harbour Lights.mp3");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20", song});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);

    QProcessEnvironment appEnv;
    appEnv.insert("QT_QPA_PLATFORM", "xcb");
    appEnv.insert("DISPLAY", ":" + number);
    App app(kRunner, home.path(), {song}, appEnv);
    ASSERT_TRUE(app.waitFor("probe: ready", 60000)) << app.out().toStdString() << app.err().toStdString();

    // "probe: playback <status> <position ms> <duration ms> <title>", asked until it plays. Each
    // question waits for its own answer: a late one must not stand in for the next.
    auto ask = [&](int index) -> QStringList {
        app.send("playback");
        const QString marker = "probe: playback ";
        if (!app.waitForCount(marker, index, 60000)) return {};
        const QStringList lines = app.out().split('\n');
        QStringList last;
        for (const QString& l : lines)
            if (l.startsWith(marker)) last = l.mid(marker.size()).split(' ');
        return last;
    };
    QStringList first;
    int asked = 0;
    QDeadlineTimer playing(60000);
    do {
        first = ask(++asked);
        QThread::msleep(100);
    } while (!first.isEmpty() && first[0] != "playing" && !playing.hasExpired());
    ASSERT_GE(first.size(), 4) << app.out().toStdString();
    EXPECT_EQ(first[0], "playing") << app.err().toStdString();
    EXPECT_EQ(first.mid(3).join(' '), "Harbour Lights");
    EXPECT_NEAR(first[2].toDouble(), 20'000, 200);
    // The position rises (polled: a loaded machine may start the output late).
    QStringList later;
    QDeadlineTimer rising(60000);
    do {
        QThread::msleep(250);
        later = ask(++asked);
    } while (later.size() >= 4 && later[1].toLongLong() <= first[1].toLongLong() + 500 && !rising.hasExpired());
    ASSERT_GE(later.size(), 4);
    EXPECT_GT(later[1].toLongLong(), first[1].toLongLong() + 500);

    const QString shot = home.filePath("playing.png");
    app.send("screenshot " + shot);
    EXPECT_TRUE(app.waitFor("probe: screenshot saved " + shot));
    if (const QByteArray keep = qgetenv("KESTOVA_KEEP_SCREENSHOT"); !keep.isEmpty()) QFile::copy(shot, QString::fromUtf8(keep));
    app.send("close-window");
    EXPECT_EQ(app.finish(kExitLimitMs), 0);
}

// The output device chosen in the playback preferences carries the app's stream, from the first
// item played (the preferences load before the player has listed its devices).
TEST(RunnerProcess, TheChosenOutputDevicePlaysTheLaunchedFile) {
    for (const char* tool : {"pulseaudio", "pactl", "ffmpeg"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir home;
    const QString run = home.filePath("run");
    QProcessEnvironment env = home_environment(home);
    Helper sound("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                                "--load=module-null-sink sink_name=speakers", "--load=module-null-sink sink_name=headphones"},
                 env);
    wait_for_sound_server(run);
    auto pactl = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("pactl", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString fallback = pactl({"get-default-sink"}).trimmed();
    const QString chosen = fallback == "speakers" ? "headphones" : "speakers";
    QString chosenIndex;
    for (const QString& line : pactl({"list", "short", "sinks"}).split('\n'))
        if (line.section('\t', 1, 1) == chosen) chosenIndex = line.section('\t', 0, 0);
    ASSERT_FALSE(chosenIndex.isEmpty());

    {  // A first start makes the data folder; the preference is then stored as the settings screen does.
        App first(kRunner, home.path());
        ASSERT_TRUE(first.waitFor("probe: ready", 20000)) << first.err().toStdString();
        first.send("close-window");
        ASSERT_EQ(first.finish(kExitLimitMs), 0);
    }
    run_sql(home.path() + "/appdata/org.kestova.media/kestova.db",
            "INSERT OR REPLACE INTO settings (key, value) VALUES ('playback', '{\"audioOutput\":\"pulse/" + chosen.toStdString() +
                "\"}');");
    const QString song = home.filePath("Tide Pool.mp3");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20", song});
    ASSERT_TRUE(ffmpeg.waitForFinished(20000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);

    App app(kRunner, home.path(), {song});
    ASSERT_TRUE(app.waitFor("probe: ready", 20000)) << app.err().toStdString();
    // The stream, once there, plays on the chosen sink under the app's name.
    QString sink, name;
    QDeadlineTimer playing(15000);
    while (!playing.hasExpired() && (sink != chosenIndex || name.isEmpty())) {
        sink.clear();
        name.clear();
        for (const QString& raw : pactl({"list", "sink-inputs"}).split('\n')) {
            const QString line = raw.trimmed();
            if (line.startsWith("Sink: ")) sink = line.mid(6);
            if (line.startsWith("application.name = ")) name = line.mid(19).remove('"');
        }
        QThread::msleep(100);
    }
    EXPECT_EQ(sink, chosenIndex) << app.err().toStdString();
    EXPECT_EQ(name, "Kestova Media");
    app.send("close-window");
    EXPECT_EQ(app.finish(kExitLimitMs), 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The borderless window under a real window manager (Xvfb with openbox, see with_openbox.sh):
// the title bar moves and maximises it, an edge resizes it, its close button runs the exit guard.
namespace {

bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    bool maximized = false;
    bool minimized = false;
};

// The text of the first probe line starting with `prefix` that arrives after `command` was sent.
QString ask(App& app, const QString& command, const QString& prefix) {
    const qsizetype from = app.out().size();
    app.send(command);
    if (!app.waitFor(prefix, 30000, from)) return QString();
    const qsizetype at = app.out().indexOf(prefix, from) + prefix.size();
    if (!app.waitFor("\n", 30000, at)) return QString();
    return app.out().mid(at, app.out().indexOf('\n', at) - at);
}

Geometry window_of(App& app) {
    const QStringList f = ask(app, "window", "probe: window ").split(' ');
    if (f.size() < 5) return {};
    return {f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4] == "maximized", f.size() > 5 && f[5] == "minimized"};
}

QString item_property(App& app, const QString& name, const QString& property) {
    return ask(app, "item " + name + " " + property, "probe: item " + name + " " + property + "=");
}

void settle_ms(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// The window's geometry once `done` holds for it (the window manager answers in its own time on a
// loaded machine), or the last one read after `ms`.
template <class F>
Geometry window_when(App& app, F done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    Geometry g = window_of(app);
    while (!done(g) && !deadline.hasExpired()) {
        settle_ms(50);
        g = window_of(app);
    }
    return g;
}

// What xdotool printed with --shell ("KEY=value" lines), empty when it failed.
QMap<QString, int> xdotool_shell(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QMap<QString, int> values;
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return values;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return values;
}

// A drag with the first button from (x, y) in steps of (dx, dy) that goes on until the X server
// shows the window under the press moved or resized, and two steps more: the move or resize the
// window asks for starts only once its event loop saw the drag pass 4 px and the window manager
// took the pointer, which on a loaded machine comes steps later, and a button released before
// that would end it before it began. The app learns its new geometry only when the drag ends,
// so the window manager's view is read. Gives the number of steps made.
int drag_until_it_follows(int x, int y, int dx, int dy) {
    constexpr int kMostSteps = 30;
    if (!xdotool({"mousemove", QString::number(x), QString::number(y)})) return 0;
    const QString window = QString::number(xdotool_shell({"getmouselocation", "--shell"}).value("WINDOW"));
    const auto geometry = [&] { return xdotool_shell({"getwindowgeometry", "--shell", window}); };
    const QMap<QString, int> before = geometry();
    if (!xdotool({"mousedown", "1"})) return 0;
    int step = 0, after = -1;
    while (step < kMostSteps && after < 2) {
        ++step;
        xdotool({"mousemove", QString::number(x + dx * step), QString::number(y + dy * step)});
        if (after >= 0) {
            ++after;
            continue;
        }
        // Each step waits a while for the window to follow before the next.
        QDeadlineTimer patience(1000);
        bool follows = false;
        while (!(follows = geometry() != before) && !patience.hasExpired()) settle_ms(20);
        if (follows) after = 0;
    }
    xdotool({"mouseup", "1"});
    return step;
}

}  // namespace

// The whole way of a link from a browser: the native-messaging host beside the program gets a
// frame, starts a second instance, which hands the checked link over to the window on screen; the
// window opens the link's analysis.
TEST(RunnerWindow, ABrowserLinkOpensItsAnalysisInTheRunningWindow) {
    QTemporaryDir home;
    App first(kRunner, home.path());
    ASSERT_TRUE(first.waitFor("probe: ready")) << first.out().toStdString() << first.err().toStdString();

    const QString bridge = QFileInfo(kRunner).dir().filePath("kestova-browser-bridge");
    const QByteArray body = R"({"url":"  https://example.org/w?a=1  "})";
    QByteArray frame(4, '\0');
    const auto size = static_cast<quint32>(body.size());
    std::memcpy(frame.data(), &size, sizeof size);
    App host(bridge, home.path());
    host.send(QString::fromUtf8(frame + body));  // the line feed after the frame is never read
    EXPECT_EQ(host.finish(10000), 0);
    EXPECT_TRUE(host.out().endsWith(QStringLiteral("{\"ok\":true}"))) << host.out().toStdString();
    EXPECT_TRUE(host.err().isEmpty()) << host.err().toStdString();

    ASSERT_TRUE(first.waitFor("probe: args --link https://example.org/w?a=1\n")) << first.out().toStdString();
    EXPECT_TRUE(first.waitFor("probe: route /get/analysis?url=https%3A%2F%2Fexample.org%2Fw%3Fa%3D1"))
        << first.out().toStdString();
}

TEST(RunnerWindow, TitleBarMovesMaximisesResizesAndCloses) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager (run through with_openbox.sh)";
    QTemporaryDir home;
    App app(kRunner, home.path());
    ASSERT_TRUE(app.waitFor("probe: first-frame")) << app.err().toStdString();
    const Geometry start = window_when(app, [](const Geometry& g) { return g.w == 1280; });
    ASSERT_GT(start.w, 0);
    EXPECT_EQ(start.w, 1280);  // no frame left once the system title bar is gone
    EXPECT_EQ(start.h, 800);
    EXPECT_EQ(item_property(app, "windowMaximize", "semanticLabel"), "Maximize");

    // Drag on the empty title bar (right of the search field) moves the window.
    const int gx = start.x + 1000, gy = start.y + 20;
    const int move_steps = drag_until_it_follows(gx, gy, -15, 8);
    // The system move starts once the drag passed 4 px; from then on the window follows the
    // pointer, so it moved by the whole steps after the window manager took the pointer.
    const Geometry moved = window_when(app, [&, last = Geometry()](const Geometry& g) mutable {
        const bool still = g.x == last.x && g.y == last.y && g.x != start.x;
        last = g;
        return still;
    });
    const int steps = (start.x - moved.x + 7) / 15;
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, move_steps);
    EXPECT_NEAR(moved.x - start.x, -15 * steps, 2);
    EXPECT_NEAR(moved.y - start.y, 8 * steps, 2);
    EXPECT_EQ(moved.w, start.w);

    // An edge drag resizes it.
    const int ex = moved.x + moved.w - 2, ey = moved.y + 400;
    const int resize_steps = drag_until_it_follows(ex, ey, 12, 0);
    // As with the move, the window grows by the steps after the resize began: at least one.
    const Geometry resized = window_when(app, [&, last = Geometry()](const Geometry& g) mutable {
        const bool still = g.w == last.w && g.w != moved.w;
        last = g;
        return still;
    });
    EXPECT_GE(resized.w - moved.w, 12 - 4);
    EXPECT_LE(resized.w - moved.w, 12 * resize_steps + 16);
    EXPECT_EQ(resized.x, moved.x);

    // A double-click on the title bar maximises; the middle button then reads "Restore".
    ASSERT_TRUE(xdotool({"mousemove", QString::number(resized.x + 1000), QString::number(resized.y + 20),
                         "click", "--repeat", "2", "--delay", "60", "1"}));
    const Geometry maximized = window_when(app, [](const Geometry& g) { return g.maximized; });
    EXPECT_TRUE(maximized.maximized);
    EXPECT_GT(maximized.w, resized.w);
    QDeadlineTimer restore(60000);
    while (item_property(app, "windowMaximize", "semanticLabel") != "Restore" && !restore.hasExpired()) settle_ms(50);
    EXPECT_EQ(item_property(app, "windowMaximize", "semanticLabel"), "Restore");

    // The close button asks to exit: the exit guard shuts the core down and ends the process.
    const int cx = maximized.x + maximized.w - 23, cy = maximized.y + 20;
    ASSERT_TRUE(xdotool({"mousemove", QString::number(cx), QString::number(cy), "click", "1"}));
    EXPECT_EQ(app.finish(kExitLimitMs), 0);
    EXPECT_TRUE(app.err().contains("kestova: closed cleanly")) << app.err().toStdString();
}

// A person's click on the named item: the pointer moves there, rests, presses and releases.
static bool click_item(App& app, const QString& name) {
    const QStringList xy = ask(app, "where " + name, "probe: where " + name + " ").split(' ');
    if (xy.size() != 2 || !xdotool({"mousemove", xy[0], xy[1]})) return false;
    settle_ms(300);
    return xdotool({"mousemove_relative", "1", "0"}) && xdotool({"mousemove_relative", "--", "-1", "0"}) &&
           xdotool({"click", "1"});
}

// The title bar's minimise button, then a later start (an "Open with"): the window comes back as
// it was, maximised or not, at its size.
TEST(RunnerWindow, AMinimisedWindowComesBackAsItWas) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager (run through with_openbox.sh)";
    QTemporaryDir home;
    App app(kRunner, home.path());
    ASSERT_TRUE(app.waitFor("probe: first-frame")) << app.err().toStdString();
    const Geometry start = window_when(app, [](const Geometry& g) { return g.w == 1280; });
    ASSERT_EQ(start.w, 1280);
    ASSERT_TRUE(click_item(app, "windowMaximize"));
    const Geometry maximized = window_when(app, [](const Geometry& g) { return g.maximized && g.w > 1280; });
    ASSERT_TRUE(maximized.maximized);

    for (const Geometry& before : {maximized, start}) {
        if (!before.maximized) {
            ASSERT_TRUE(click_item(app, "windowMaximize"));  // "Restore"
            ASSERT_FALSE(window_when(app, [&](const Geometry& g) { return !g.maximized && g.w == start.w; }).maximized);
        }
        ASSERT_TRUE(click_item(app, "windowMinimize"));
        ASSERT_TRUE(window_when(app, [](const Geometry& g) { return g.minimized; }).minimized);
        App later(kRunner, home.path());
        EXPECT_EQ(later.finish(10000), 0) << later.err().toStdString();
        const Geometry back = window_when(app, [&](const Geometry& g) {
            return !g.minimized && g.maximized == before.maximized && g.w == before.w && g.h == before.h;
        });
        EXPECT_FALSE(back.minimized);
        EXPECT_EQ(back.maximized, before.maximized);
        EXPECT_EQ(back.w, before.w);
        EXPECT_EQ(back.h, before.h);
    }
    app.send("close-window");
    EXPECT_EQ(app.finish(kExitLimitMs), 0);
}

// libmpv (some 30 MB resident with its players' threads) loads with the first item played, not at
// start: the stored preferences and equalizer reach an engine that has no player yet. The web
// engine's libraries (about 20 MB) load with the first web page. Nothing announces that either
// would have loaded, so their absence is checked for a while after the tracks open.
TEST(RunnerProcess, NeitherThePlayerNorTheWebEngineLoadsBeforeItIsUsed) {
    QTemporaryDir home;
    App app(kRunner, home.path());
    ASSERT_TRUE(app.waitFor("probe: ready")) << app.err().toStdString();
    app.send("go /listen/music/tracks");
    app.send("route");
    ASSERT_TRUE(app.waitFor("probe: route /listen/music/tracks")) << app.out().toStdString();
    QElapsedTimer watched;
    watched.start();
    QByteArray mapped;
    while (watched.elapsed() < 2000 && !mapped.contains("libmpv") && !mapped.contains("libQt6WebEngine")) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        mapped = maps.readAll();
        app.waitFor("\n", 100, app.out().size());
    }
    EXPECT_FALSE(mapped.contains("libmpv"));
    EXPECT_FALSE(mapped.contains("libQt6WebEngine"));
    EXPECT_TRUE(mapped.contains("libQt6Quick"));  // the file names the libraries
}

// A returning user whose library holds tracks stays on the listening home, whether or not the
// welcome screen was ever finished: only the home itself sends an empty first run to "/welcome".
// The window carries the app's icon.
TEST(RunnerProcess, ALibraryWithTracksStartsOnTheListeningHome) {
    QTemporaryDir home;
    {
        App first(kRunner, home.path());  // creates and migrates the database
        ASSERT_TRUE(first.waitFor("probe: ready")) << first.err().toStdString();
        first.send("close-window");
        ASSERT_EQ(first.finish(kExitLimitMs), 0);
    }
    run_sql(home.path() + "/appdata/org.kestova.media/kestova.db",
            "INSERT INTO media (path, title, kind, size_bytes, duration_secs, probed, added_at, modified_at) "
            "VALUES ('/music/one.flac', 'One', 'audio', 1000, 200, 1, 1, 1);");

    App second(kRunner, home.path());
    ASSERT_TRUE(second.waitFor("probe: ready")) << second.err().toStdString();
    // The sidebar counts the track once the library's figures are read.
    QDeadlineTimer deadline(8000);
    while (item_property(second, "nav:/listen/music/tracks", "badgeText") != "1" && !deadline.hasExpired())
        second.waitFor("\n", 100, second.out().size());
    EXPECT_EQ(item_property(second, "nav:/listen/music/tracks", "badgeText"), "1");
    // The indexer and the downloads service start once the first frame is shown, not before it.
    while (!second.err().contains("kestova: start background-services") && !deadline.hasExpired())
        second.waitFor("\n", 100, second.out().size());
    const QString err = second.err();
    ASSERT_TRUE(err.contains("kestova: start background-services")) << err.toStdString();
    EXPECT_LT(err.indexOf("kestova: first frame after"), err.indexOf("kestova: start background-services"));
    EXPECT_EQ(ask(second, "route", "probe: route "), "/listen");
    EXPECT_FALSE(second.out().contains("probe: route /welcome")) << second.out().toStdString();
    EXPECT_EQ(ask(second, "icon", "probe: icon "), "16,24,32,48,64,128,256");
}

// The phone layout of the browser in the real program: a loopback page with a video and a song
// loads from the address bar, its media are captured, and the tabs, formats and menu sheets open
// over the page view and close with Escape; the back key leaves for "/get".
namespace {

// Polls `item <name> <property>` until it reads `value`; false after `ms`.
bool wait_item(App& app, const QString& name, const QString& property, const QString& value, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (item_property(app, name, property) == value) return true;
        settle_ms(100);
    }
    return false;
}

}  // namespace

// Under Xvfb OpenGL is Mesa's software rasteriser: the first start asks it and draws with Qt
// Quick's software renderer, and remembers that; the next start draws so at once, without loading
// any OpenGL driver, and a web page still shows.
TEST(RunnerWindow, ASoftwareRasteriserIsRememberedAndTheNextStartLoadsNoOpenGL) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run through with_openbox.sh)";
    QTemporaryDir home;
    const QString memo = home.path() + "/local/org.kestova.media/drawing";
    const auto mapped = [](qint64 pid) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    };
    {
        App first(kRunner, home.path());
        ASSERT_TRUE(first.waitFor("probe: first-frame")) << first.err().toStdString();
        EXPECT_TRUE(first.err().contains("drawing with Qt Quick's software renderer: OpenGL here is llvmpipe"))
            << first.err().toStdString();
        EXPECT_TRUE(mapped(first.pid()).contains("_dri.so"));  // the probe loaded the driver
        first.send("close-window");
        ASSERT_EQ(first.finish(kExitLimitMs), 0);
    }
    QFile remembered(memo);
    ASSERT_TRUE(remembered.open(QIODevice::ReadOnly));
    EXPECT_TRUE(remembered.readAll().startsWith("software\nllvmpipe"));

    kestova::testing::HttpTestServer server([](const kestova::testing::SeenRequest&) {
        kestova::testing::ScriptedReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        reply.body = "<!doctype html><title>Loopback</title><h1>A page</h1>";
        return reply;
    });
    QProcessEnvironment env;
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update "
                                             "--disable-domain-reliability --disable-sync --no-pings --disable-breakpad");
    App second(kRunner, home.path(), {}, env);
    ASSERT_TRUE(second.waitFor("probe: first-frame")) << second.err().toStdString();
    const QByteArray before = mapped(second.pid());
    EXPECT_FALSE(before.contains("_dri.so"));
    EXPECT_FALSE(before.contains("libGLX_mesa"));
    second.send("go /get/browser");
    ASSERT_TRUE(wait_item(second, "browser-address", "visible", "true"));
    second.send("tap browser-address");
    second.send("type " + QString::fromStdString(server.base()) + "/");
    second.send("key Return");
    EXPECT_TRUE(wait_item(second, "tabLabel", "text", "Loopback")) << second.err().toStdString();
}

TEST(RunnerWindow, PhoneBrowserLoadsALoopbackPageAndOpensItsSheets) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager (run through with_openbox.sh)";
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    using kestova::testing::ScriptedReply;
    QTemporaryDir media;
    const QString clipPath = media.filePath("clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1",
                            "-pix_fmt", "yuv420p", clipPath});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    QFile clipFile(clipPath);
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const kestova::testing::Resource clip{clipFile.readAll().toStdString()};
    kestova::testing::HttpTestServer server([&clip](const kestova::testing::SeenRequest& r) {
        ScriptedReply reply;
        if (r.target == "/clip.mp4") {
            reply = kestova::testing::serve_resource(clip, r);
            reply.headers.emplace_back("Content-Type", "video/mp4");
        } else if (r.target == "/") {
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body = "<!doctype html><title>Loopback clips</title><h1>Clips</h1>"
                         "<video src=\"/clip.mp4\" preload=\"auto\"></video>"
                         "<audio src=\"/song.m4a\" preload=\"auto\"></audio>";
        } else if (r.target == "/song.m4a") {
            reply.headers = {{"Content-Type", "audio/mp4"}};
            reply.body = std::string(4096, '\0');
        } else {
            reply.status = 404;
        }
        return reply;
    });
    QTemporaryDir home;
    QProcessEnvironment env;
    env.insert("KESTOVA_TEST_PHONE", "1");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update "
                                             "--disable-domain-reliability --disable-sync --no-pings --disable-breakpad");
    App app(kRunner, home.path(), {}, env);
    ASSERT_TRUE(app.waitFor("probe: ready", 20000)) << app.err().toStdString();
    app.send("resize 400 860");
    app.send("go /get/browser");
    ASSERT_TRUE(wait_item(app, "phoneBrowser", "visible", "true")) << app.out().toStdString() << app.err().toStdString();
    EXPECT_EQ(item_property(app, "phoneTabCounter", "semanticLabel"), "1 open tab");
    EXPECT_EQ(item_property(app, "downloadFab", "visible"), "false");

    // Typed into the address bar: the page loads, its host shows, the media are captured.
    app.send("tap phoneAddressShown");
    ASSERT_TRUE(wait_item(app, "phoneAddress", "typing", "true"));
    app.send("type   ");
    app.send("key Return");  // all blank: nothing opens and the bar keeps editing
    app.send("key Backspace");
    app.send("key Backspace");
    app.send("key Backspace");
    EXPECT_EQ(item_property(app, "phoneAddress", "editing"), "true");
    app.send("type " + QString::fromStdString(server.base()) + "/");
    app.send("key Return");
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    ASSERT_TRUE(wait_item(app, "phoneAddressHost", "text", host)) << app.err().toStdString();
    EXPECT_TRUE(wait_item(app, "phoneAddress", "editing", "false"));  // opened: the field let go
    ASSERT_TRUE(wait_item(app, "phoneMediaPill", "visible", "true")) << app.err().toStdString();
    EXPECT_TRUE(wait_item(app, "downloadFab", "label", "Download · 2"));

    // The tabs sheet lists the one page, with its host and media.
    app.send("tap phoneTabCounter");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "true"));
    EXPECT_TRUE(wait_item(app, "phoneTabsList", "count", "1"));
    app.send("key Escape");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "false"));

    // The formats sheet: a chip per captured item, the video chosen first.
    app.send("tap downloadFab");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "true"));
    EXPECT_TRUE(wait_item(app, "phoneFormatsChips", "count", "2"));
    EXPECT_EQ(item_property(app, "phoneFormatsChip_video", "semanticLabel"), "Video · clip.mp4");
    EXPECT_EQ(item_property(app, "phoneFormatsChip_video", "selected"), "true");
    EXPECT_EQ(item_property(app, "phoneFormatsChip_audio", "selected"), "false");
    app.send("key Escape");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "false"));

    // The menu on a web page: every entry works; the page is not a favourite yet.
    app.send("tap phoneMore");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "true"));
    EXPECT_TRUE(wait_item(app, "phoneMenu_favorite", "semanticLabel", "Add to favorites"));
    EXPECT_EQ(item_property(app, "phoneMenu_reload", "actionable"), "true");
    app.send("key Escape");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "false"));

    // A long press downloads the main medium in the preferred format at once.
    app.send("long-press downloadFab");
    EXPECT_TRUE(wait_item(app, "toastMessage", "text", "Added to queue · MP4", 30000)) << app.err().toStdString();
    EXPECT_EQ(item_property(app, "downloadFab", "busy"), "false");

    // A download started in the formats sheet's analysis closes the sheet.
    app.send("tap downloadFab");
    ASSERT_TRUE(wait_item(app, "phoneSheetHost", "opened", "true"));
    ASSERT_TRUE(wait_item(app, "downloadNow", "actionable", "true", 30000)) << app.err().toStdString();
    app.send("tap downloadNow");
    EXPECT_TRUE(wait_item(app, "phoneSheetHost", "opened", "false")) << app.err().toStdString();

    // The page has no history: the back key leaves the browser.
    app.send("key Back");
    EXPECT_TRUE(app.waitFor("probe: route /get\n", 5000)) << app.out().toStdString();
    app.send("close-window");
    EXPECT_EQ(app.finish(15000), 0);
}
