// Voice boost through the real engine: a focus entry played through the queue with the aid on
// comes out about 6 dB lower around 120 Hz and about 5 dB higher around 3 kHz than the same file
// played as music, which never gets the aid. The engine writes what would be heard to WAV files.
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cmath>

#include "kestova/engine/mpv_engine.hpp"
#include "kestova/focus/focus_data.hpp"
#include "queue_support.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::focus;
using namespace std::chrono_literals;
namespace test = kestova::ui::testing;
namespace pt = kestova::playback::testing;

namespace {

class BoostOnStore final : public playback::SettingsStore {
public:
    QCoro::Task<QJsonValue> read(QString key) override {
        co_return key == QLatin1String("focusSpeech") ? SpeechAids{false, true}.toJson() : QJsonValue();
    }
    QCoro::Task<void> write(QString, QJsonValue) override { co_return; }
};

QString run_ffmpeg(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostats")} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAll());
}

// The RMS level (dB) of the first channel after a narrow band-pass around `hz`, skipping the first
// and last half second.
double band_level(const QString& wav, int hz) {
    const QString out = run_ffmpeg({QStringLiteral("-i"), wav, QStringLiteral("-af"),
                                    QStringLiteral("atrim=0.5:3.5,pan=mono|c0=c0,bandpass=f=%1:width_type=o:w=0.3,"
                                                   "bandpass=f=%1:width_type=o:w=0.3,astats=measure_overall=RMS_level:measure_perchannel=none")
                                        .arg(hz),
                                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const auto m = QRegularExpression(QStringLiteral("RMS level dB: (-?[0-9.]+)")).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

// Plays `entry` through the queue of a container whose engine writes its output to `wav`, with
// the speech-aid watcher running and voice boost stored as on.
void render(const playback::QueueEntry& entry, const QString& wav) {
    engine::MpvEngine::Config config;
    config.options = {{"ao", "pcm"}, {"ao-pcm-file", wav.toUtf8()}, {"vo", "null"}};
    auto engine = std::make_shared<engine::MpvEngine>(config);
    state::Container c(pt::real_engine_overrides(engine, std::make_shared<BoostOnStore>()));
    auto keep = c.watch(focusSpeechProvider, [](const bool&) {});
    c.read(focusSpeechProvider);
    // The aids are loaded before the file starts, so the whole file is heard as the user would.
    ASSERT_TRUE(pt::wait_until([&] { return c.read(speechAidsProvider).aids.has_value(); }));
    std::vector<playback::QueueEntry> entries{entry};
    QCoro::waitFor(c.notifier(playback::queueProvider).playAll(std::move(entries), 0, true, true));
    EXPECT_TRUE(pt::wait_until([&] { return engine->current().status == playback::PlaybackStatus::ended; }, 30s));
    engine->dispose();
    pt::settle(20);
}

}  // namespace

TEST(VoiceBoostSound, AFocusEntryIsHeardThroughTheTwoBandsAndMusicIsNot) {
    test::app();
    QTemporaryDir dir;
    const QString pink = dir.filePath(QStringLiteral("pink.wav"));
    ASSERT_FALSE(run_ffmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("anoisesrc=color=pink:amplitude=0.2:duration=4:sample_rate=44100:seed=7"),
                             QStringLiteral("-ac"), QStringLiteral("2"), pink})
                     .isNull());
    playback::QueueEntry music;
    music.source = playback::MediaSource::file(pink, QStringLiteral("Pink"));
    music.title = QStringLiteral("Pink");
    music.libraryId = 1;
    playback::QueueEntry spoken = music;
    spoken.focusKey = QStringLiteral("course:noise");
    const QString plain = dir.filePath(QStringLiteral("music.wav"));
    const QString boosted = dir.filePath(QStringLiteral("focus.wav"));
    render(music, plain);
    render(spoken, boosted);
    const double low = band_level(boosted, 120) - band_level(plain, 120);
    const double presence = band_level(boosted, 3000) - band_level(plain, 3000);
    const double middle = band_level(boosted, 800) - band_level(plain, 800);
    std::printf("voice boost: %.2f dB at 120 Hz, %.2f dB at 3 kHz, %.2f dB at 800 Hz\n", low, presence, middle);
    EXPECT_NEAR(low, -6.0, 1.5) << "120 Hz band";
    EXPECT_NEAR(presence, 5.0, 1.5) << "3 kHz band";
    EXPECT_NEAR(middle, 0.0, 1.5) << "800 Hz band";
}
