// Real output: a PulseAudio daemon on two null sinks in a private runtime folder. The engine lists
// both as outputs, plays on the one the preferences name, and falls back to "auto" for a name
// that no device has.
#include <gtest/gtest.h>

#include <mpv/client.h>
#include <signal.h>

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
        daemon.start("pulseaudio", {"--daemonize=yes", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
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
    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
};

TEST_F(PulseOutput, ListsTheSinksAndPlaysOnTheChosenOne) {
    MpvEngine::Config config;
    config.options = {{"ao", "pulse"}, {"vo", "null"}};
    MpvEngine engine(config);
    auto has = [&](const char* id) {
        const auto outs = run(engine.audioOutputs());
        return std::any_of(outs.begin(), outs.end(), [&](const AudioOutput& o) { return o.id == QLatin1String(id); });
    };
    ASSERT_TRUE(wait_until([&] { return has("pulse/headphones") && has("pulse/speakers"); }, seconds(5)));
    const auto outputs = run(engine.audioOutputs());
    EXPECT_EQ(outputs.front(), (AudioOutput{"auto", {}}));
    EXPECT_TRUE(outputs.front().name.isEmpty());
    for (const auto& o : outputs) EXPECT_FALSE(o.id != "auto" && o.name.isEmpty()) << qPrintable(o.id);

    EnginePreferences prefs;
    prefs.audioOutput = "pulse/headphones";
    run(engine.applyPreferences(prefs));
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("pulse.flac", 4.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(700); }));
    QString headphones;
    for (const QString& line : run_tool("pactl", {"list", "short", "sinks"}).split('\n'))
        if (line.contains("headphones")) headphones = line.section('\t', 0, 0);
    ASSERT_FALSE(headphones.isEmpty());
    const QStringList inputs = run_tool("pactl", {"list", "short", "sink-inputs"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.front().section('\t', 1, 1), headphones);

    prefs.audioOutput = "pulse/nowhere";
    run(engine.applyPreferences(prefs));
    EXPECT_TRUE(wait_until([&] {
        char* device = mpv_get_property_string(engine.player()->handle, "audio-device");
        const bool automatic = device && qstrcmp(device, "auto") == 0;
        mpv_free(device);
        return automatic;
    }, seconds(3)));
}

}  // namespace
}  // namespace kestova::engine
