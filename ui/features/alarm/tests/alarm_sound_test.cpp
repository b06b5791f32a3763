// The alarm heard through the real engine (libmpv writing what would be heard to a WAV file,
// measured by ffmpeg): a damaged track does not silence it, the built-in sound rings instead.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "kestova/alarm/alarm_controller.hpp"
#include "kestova/alarm/alarm_music.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "queue_support.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::alarm;
using namespace std::chrono_literals;
namespace test = kestova::ui::testing;
namespace pt = kestova::playback::testing;

namespace {

// The RMS level (dB) of the file's first channel and its length in seconds. The engine's output
// file may start again with each file it opens: it holds the last round at least.
std::pair<double, double> level_and_length(const QString& wav) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), wav,
                                       QStringLiteral("-af"),
                                       QStringLiteral("pan=mono|c0=c0,astats=measure_overall=RMS_level+Number_of_samples:measure_perchannel=none"),
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {std::nan(""), 0};
    const QString out = QString::fromUtf8(p.readAll());
    const auto rms = QRegularExpression(QStringLiteral("RMS level dB: (-?[0-9.]+|-inf)")).match(out);
    const auto n = QRegularExpression(QStringLiteral("Number of samples: ([0-9]+)")).match(out);
    const auto rate = QRegularExpression(QStringLiteral("([0-9]+) Hz")).match(out);
    const double level = rms.hasMatch() ? (rms.captured(1) == "-inf" ? -INFINITY : rms.captured(1).toDouble()) : std::nan("");
    const double secs = n.hasMatch() && rate.hasMatch() ? n.captured(1).toDouble() / rate.captured(1).toDouble() : 0;
    return {level, secs};
}

}  // namespace

TEST(AlarmSound, TheBuiltInSoundIsAWaveOfThreeNotesAndADamagedTrackGivesWayToIt) {
    test::app();
    const QByteArray wav = alarm_chime_wav();
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");

    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.mp3"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * 1024, '\x5a'));  // no audio in it
    }
    const QString heard = dir.filePath(QStringLiteral("heard.wav"));
    engine::MpvEngine::Config config;
    config.options = {{"ao", "pcm"}, {"ao-pcm-file", heard.toUtf8()}, {"vo", "null"}};
    auto engine = std::make_shared<engine::MpvEngine>(config);
    state::Container player(pt::real_engine_overrides(engine));
    AlarmServices services = real_alarm_services(player);
    services.music = [damaged](AlarmSource) -> QCoro::Task<std::vector<playback::QueueEntry>> {
        playback::QueueEntry e;
        e.source = playback::MediaSource::file(damaged, QStringLiteral("Damaged"));
        e.title = QStringLiteral("Damaged");
        co_return std::vector<playback::QueueEntry>{e};
    };
    const QString folder = dir.filePath(QStringLiteral("cache"));
    services.sound = [folder]() -> std::optional<playback::QueueEntry> {
        std::optional<QString> path = alarm_sound_file(folder);
        if (!path) return std::nullopt;
        playback::QueueEntry e;
        e.title = QStringLiteral("Music alarm");
        e.source = playback::MediaSource::file(*path, e.title);
        return e;
    };
    services.openRoute = nullptr;
    services.clockEvents = nullptr;
    state::Container alarms({state::overrideWithValue(alarmServicesProvider, services)});
    AlarmController& ctl = alarms.notifier(alarmProvider);
    ASSERT_TRUE(test::settle(ctl.loaded()).done);
    AlarmSettings full;
    full.gradual = false;
    ASSERT_TRUE(test::settle(ctl.save(full)).done);

    // Each start of the built-in sound, as the engine tells it.
    int starts = 0;
    playback::PlaybackStatus last = playback::PlaybackStatus::idle;
    state::Stream<playback::PlaybackSnapshot> told = engine->snapshots();
    told.listen([&](const playback::PlaybackSnapshot& s) {
        const bool sound = s.source && s.source->uri.fileName() == QStringLiteral("alarm-sound.wav");
        if (sound && s.status == playback::PlaybackStatus::playing && last != s.status) ++starts;
        last = s.status;
    });
    ASSERT_TRUE(test::settle(ctl.ring()).done);
    // The damaged track fails, the built-in sound takes its place and rings over and over.
    auto title = [&] {
        const playback::QueueEntry* e = player.read(playback::queueProvider).current();
        return e ? e->title : QString();
    };
    ASSERT_TRUE(pt::wait_until([&] { return title() == QStringLiteral("Music alarm"); }, 20s)) << title().toStdString();
    EXPECT_TRUE(pt::wait_until([&] { return starts >= 2; }, 20s)) << starts;
    EXPECT_TRUE(alarms.read(alarmProvider).ringing);
    ASSERT_TRUE(test::settle(ctl.stop()).done);
    engine->dispose();
    pt::settle(20);

    const auto [level, secs] = level_and_length(heard);
    std::printf("alarm heard: %.1f dB over %.1f s\n", level, secs);
    told.cancel();
    EXPECT_GT(level, -30.0);
    EXPECT_GT(secs, 2.0);  // the output file holds at least the last round
}
