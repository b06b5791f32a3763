// The alarm through the real engine (libmpv writing what would be heard to a WAV file, measured
// by ffmpeg): a damaged track does not silence it, the built-in sound rings instead; a snooze as
// a track ends leaves the player paused cleanly.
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

// The alarm over `services`, loaded, ringing at full volume from the start; it opens no screen
// and follows no clock.
std::unique_ptr<state::Container> alarm_of(AlarmServices services) {
    services.openRoute = nullptr;
    services.clockEvents = nullptr;
    auto alarms = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(alarmServicesProvider, services)});
    AlarmController& ctl = alarms->notifier(alarmProvider);
    if (!test::settle(ctl.loaded()).done) return nullptr;
    AlarmSettings full;
    full.gradual = false;
    if (!test::settle(ctl.save(full)).done) return nullptr;
    return alarms;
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
    std::unique_ptr<state::Container> alarms = alarm_of(std::move(services));
    ASSERT_TRUE(alarms);
    AlarmController& ctl = alarms->notifier(alarmProvider);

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
    EXPECT_TRUE(alarms->read(alarmProvider).ringing);
    ASSERT_TRUE(test::settle(ctl.stop()).done);
    engine->dispose();
    pt::settle(20);

    const auto [level, secs] = level_and_length(heard);
    std::printf("alarm heard: %.1f dB over %.1f s\n", level, secs);
    told.cancel();
    EXPECT_GT(level, -30.0);
    EXPECT_GT(secs, 2.0);  // the output file holds at least the last round
}

// "10 more min" just as a track ends: the next track has opened while the end of the one before
// still sounds (a gapless seam, where its position reads below zero). The snooze leaves the player
// paused at the start of the queue's current track, and the ring is armed for ten minutes later.
TEST(AlarmSound, ASnoozeAsATrackEndsLeavesThePlayerPausedAtTheNextTracksStart) {
    test::app();
    QTemporaryDir dir;
    std::vector<playback::QueueEntry> music;
    for (const int secs : {1, 3}) {
        const QString path = dir.filePath(QStringLiteral("tone%1.flac").arg(secs));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:duration=%1").arg(secs), path});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        playback::QueueEntry e;
        e.title = QStringLiteral("Tone %1").arg(secs);
        e.source = playback::MediaSource::file(path, e.title);
        music.push_back(e);
    }
    engine::MpvEngine::Config config;
    config.options = {{"ao", "null"}, {"vo", "null"}};
    auto engine = std::make_shared<engine::MpvEngine>(config);
    state::Container player(pt::real_engine_overrides(engine));
    AlarmServices services = real_alarm_services(player);
    services.music = [music](AlarmSource) -> QCoro::Task<std::vector<playback::QueueEntry>> {
        std::vector<playback::QueueEntry> copy = music;
        co_return copy;
    };
    std::unique_ptr<state::Container> alarms = alarm_of(std::move(services));
    ASSERT_TRUE(alarms);
    AlarmController& ctl = alarms->notifier(alarmProvider);

    auto onSecond = [&] {
        const playback::PlaybackSnapshot s = engine->current();
        return s.source && s.source->uri == music[1].source.uri;
    };
    ASSERT_TRUE(test::settle(ctl.ring()).done);
    ASSERT_TRUE(pt::wait_until(onSecond, 20s)) << "the second track never opened";
    ASSERT_TRUE(test::settle(ctl.snooze()).done);
    const QDateTime snoozedAt = QDateTime::currentDateTime();

    const bool settled = pt::wait_until([&] {
        const playback::PlaybackSnapshot s = engine->current();
        return s.status == playback::PlaybackStatus::paused && s.position >= 0us && onSecond();
    }, 10s);
    const playback::PlaybackSnapshot s = engine->current();
    EXPECT_TRUE(settled) << "status " << int(s.status) << " at " << s.position.count() / 1000 << " ms";
    const playback::QueueEntry* current = player.read(playback::queueProvider).current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->title, music[1].title);
    const AlarmState& state = alarms->read(alarmProvider);
    EXPECT_FALSE(state.ringing);
    ASSERT_TRUE(state.next && state.snoozedUntil);
    EXPECT_EQ(*state.next, *state.snoozedUntil);
    EXPECT_NEAR(double(snoozedAt.secsTo(*state.next)), 600.0, 5.0);
    engine->dispose();
    pt::settle(20);
}
