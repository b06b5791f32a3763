// Real output: a PulseAudio daemon on two null sinks in a private runtime folder. The engine lists
// both as outputs, plays on the one the preferences name (also when they came before the list),
// moves its stream when they change, falls back to "auto" for a name that no device has, and
// shows its stream under the app's name.
#include <gtest/gtest.h>

#include <mpv/client.h>
#include <signal.h>

#include <algorithm>
#include <functional>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include "engine_support.hpp"
#include "mpv_player.hpp"

namespace kestova::engine {
namespace {

using namespace std::chrono;
using namespace testing;

QString run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PulseOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        QProcess daemon;
        daemon.setProcessEnvironment(env);
        // Its log names every client connection.
        daemon.start("pulseaudio", {"--daemonize=yes", "--exit-idle-time=-1", "-n", "--log-level=info",
                                    "--log-target=file:" + log(), "--load=module-native-protocol-unix",
                                    "--load=module-null-sink sink_name=speakers",
                                    "--load=module-null-sink sink_name=headphones"});
        ASSERT_TRUE(daemon.waitForFinished(20000));
        ASSERT_EQ(daemon.exitCode(), 0) << daemon.readAllStandardError().constData();
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + runtime_.path() + "/pulse/native").toUtf8());
    }
    void TearDown() override {
        QFile pid(runtime_.path() + "/pulse/pid");
        if (pid.open(QIODevice::ReadOnly)) {
            const int daemonPid = pid.readAll().trimmed().toInt();
            if (daemonPid > 0) ::kill(daemonPid, SIGTERM);
        }
        qunsetenv("PULSE_SERVER");
        if (savedRuntime_.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }
    QString log() const { return runtime_.path() + "/pulse.log"; }
    // The clients that connected to the sound server so far.
    int connections() const {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("client.c: Created ")) : -1;
    }
    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
};

// The sound server's streams: the index of the sink each plays on and the name it gives.
struct Stream {
    QString sink, application;
};
std::vector<Stream> streams() {
    std::vector<Stream> out;
    for (const QString& raw : run_tool("pactl", {"list", "sink-inputs"}).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith("Sink Input #")) out.emplace_back();
        else if (out.empty()) continue;
        else if (line.startsWith("Sink: ")) out.back().sink = line.mid(6);
        else if (line.startsWith("application.name = ")) out.back().application = line.mid(19).remove('"');
    }
    return out;
}

QString sink_index(const QString& name) {
    for (const QString& line : run_tool("pactl", {"list", "short", "sinks"}).split('\n'))
        if (line.section('\t', 1, 1) == name) return line.section('\t', 0, 0);
    return {};
}

// Waits until the one stream plays on the sink named `name`.
bool plays_on(const QString& name) {
    const QString index = sink_index(name);
    for (int i = 0; i < 50; ++i) {
        const auto now = streams();
        if (now.size() == 1 && now.front().sink == index) return true;
        spin(milliseconds(100));
    }
    return false;
}

TEST_F(PulseOutput, ListsTheSinksAndPlaysOnTheChosenOne) {
    MpvEngine::Config config;
    config.options = {{"ao", "pulse"}, {"vo", "null"}};
    MpvEngine engine(config);
    // The sink that is not the default one is chosen before the player has listed its devices.
    const QString fallback = run_tool("pactl", {"get-default-sink"}).trimmed();
    const QString chosen = fallback == "speakers" ? "headphones" : "speakers";
    EnginePreferences prefs;
    prefs.audioOutput = "pulse/" + chosen;
    run(engine.applyPreferences(prefs));

    auto has = [&](const char* id) {
        const auto outs = run(engine.audioOutputs());
        return std::any_of(outs.begin(), outs.end(), [&](const AudioOutput& o) { return o.id == QLatin1String(id); });
    };
    ASSERT_TRUE(wait_until([&] { return has("pulse/headphones") && has("pulse/speakers"); }, seconds(5)));
    const auto outputs = run(engine.audioOutputs());
    EXPECT_EQ(outputs.front(), (AudioOutput{"auto", {}}));
    EXPECT_TRUE(outputs.front().name.isEmpty());
    for (const auto& o : outputs) EXPECT_FALSE(o.id != "auto" && o.name.isEmpty()) << qPrintable(o.id);

    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("pulse.flac", 8.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(700); }));
    EXPECT_TRUE(plays_on(chosen));
    ASSERT_EQ(streams().size(), 1u);
    EXPECT_EQ(streams().front().application, "Kestova Media");

    // Chosen while playing, the stream moves; a device that is not listed means the default one.
    prefs.audioOutput = "pulse/" + fallback;
    run(engine.applyPreferences(prefs));
    EXPECT_TRUE(plays_on(fallback));
    prefs.audioOutput = "pulse/" + chosen;
    run(engine.applyPreferences(prefs));
    EXPECT_TRUE(plays_on(chosen));
    prefs.audioOutput = "pulse/nowhere";
    run(engine.applyPreferences(prefs));
    EXPECT_TRUE(plays_on(fallback));
    EXPECT_TRUE(wait_until([&] {
        char* device = mpv_get_property_string(engine.player()->handle, "audio-device");
        const bool automatic = device && qstrcmp(device, "auto") == 0;
        mpv_free(device);
        return automatic;
    }, seconds(3)));
}

// PulseAudio tells a player of every change of a sink (its volume, its state) as a possible
// change of the device list, and each read of the list connects to every sound system again.
TEST_F(PulseOutput, TheDeviceListIsReadWhenItMayHaveChangedAtMostOncePerInterval) {
    MpvEngine::Config config;
    config.options = {{"ao", "pulse"}, {"vo", "null"}};
    MpvEngine engine(config);
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("sinks.flac", 8.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(500); }));
    // A desktop's volume slider: twenty changes of the sink in two seconds.
    constexpr int kChanges = 20;
    auto slide = [&](int from) {
        const int before = connections();
        for (int i = 0; i < kChanges; ++i) {
            run_tool("pactl", {"set-sink-volume", "speakers", QString::number(from + i) + "%"});
            spin(milliseconds(100));
        }
        return connections() - before - kChanges;  // besides pactl's own
    };
    // Nothing uses the list yet: it is not read at all.
    EXPECT_EQ(slide(30), 0) << "connections of the player during the changes, without a use of the list";
    // Once it is used, it is kept up to date, but read at most once per interval.
    ASSERT_FALSE(run(engine.audioOutputs()).empty());
    EXPECT_LE(slide(50), 4) << "connections of the player during the changes";

    // A sink that comes is listed.
    run_tool("pactl", {"load-module", "module-null-sink", "sink_name=phones"});
    EXPECT_TRUE(wait_until([&] {
        const auto outs = run(engine.audioOutputs());
        return std::any_of(outs.begin(), outs.end(), [](const AudioOutput& o) { return o.id == QLatin1String("pulse/phones"); });
    }, seconds(10)));
}

// The hand-over to a prepared successor, on each kind of output (the sound server holds a few
// hundred milliseconds of the finished item while the successor already starts): the successor's
// status follows the player's pause state from its first snapshot on, a paused successor plays
// again at once, and no position, published or current, is ever below 0.
TEST_F(PulseOutput, TheHandOverToTheSuccessorFollowsThePauseStateAndNeverGoesBelowZero) {
    const MediaSource a = MediaSource::file(tone("seam_a.flac", 1.0, 440), "A");
    const MediaSource b = MediaSource::file(tone("seam_b.flac", 3.0, 660), "B");
    enum class Way { playsThrough, movedOnWhilePaused, seekedToTheEndWhilePaused };
    const struct {
        const char* what;
        Way way;
        PlaybackStatus entered;
    } rows[] = {
        {"it plays through the seam", Way::playsThrough, PlaybackStatus::playing},
        {"the player moves on while paused", Way::movedOnWhilePaused, PlaybackStatus::paused},
        {"a seek to the end while paused", Way::seekedToTheEndWhilePaused, PlaybackStatus::paused},
    };
    for (const char* output : {"pulse", "null"}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(output) + ": " + r.what);
            MpvEngine::Config config;
            config.options = {{"ao", output}, {"vo", "null"}};
            MpvEngine engine(config);
            Recorder rec(engine);
            microseconds lowest = microseconds(0);
            auto watch = [&](const std::function<bool()>& done, milliseconds timeout = seconds(10)) {
                return wait_until([&] {
                    lowest = std::min(lowest, engine.current().position);
                    return done();
                }, timeout);
            };
            run(engine.open(a, r.way == Way::playsThrough));
            run(engine.prepareNext(b));
            ASSERT_TRUE(watch([&] { return engine.current().duration > microseconds(0); }));
            if (r.way != Way::playsThrough) {
                ASSERT_TRUE(watch([&] { return is(engine.current(), PlaybackStatus::paused); }));
                if (r.way == Way::movedOnWhilePaused) {
                    const char* next[] = {"playlist-next", nullptr};
                    ASSERT_GE(mpv_command(engine.player()->handle, next), 0);
                } else {
                    run(engine.seek(engine.current().duration));
                }
            }
            ASSERT_TRUE(watch([&] { return engine.current().source == b && engine.current().duration > microseconds(0); }));
            ASSERT_TRUE(rec.waitFor([&](const auto& s) { return s.source == b; }));  // delivered after the step
            const auto firstB = std::find_if(rec.all().begin(), rec.all().end(), [&](const auto& s) { return s.source == b; });
            ASSERT_NE(firstB, rec.all().end());
            EXPECT_EQ(firstB->status, r.entered);
            watch([] { return false; }, milliseconds(600));
            EXPECT_EQ(engine.current().status, r.entered) << "once the successor is loaded";
            if (r.entered == PlaybackStatus::paused) {
                const size_t mark = rec.size();
                run(engine.play());
                EXPECT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::playing) && s.position > milliseconds(300); },
                                        seconds(10), mark))
                    << "the successor did not play on";
            }
            for (size_t i = 0; i < rec.size(); ++i) EXPECT_GE(rec.all()[i].position, microseconds(0)) << "snapshot " << i;
            EXPECT_GE(lowest, microseconds(0)) << "the current position";
        }
    }
}

}  // namespace
}  // namespace kestova::engine
