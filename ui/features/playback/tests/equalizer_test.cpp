// The equalizer: its stored forms, the per-output memory and its recency, the controller against a
// real player (no sound device) and an in-memory settings store that, like the core's, gives back
// objects with their members sorted; and the sound itself: pink noise rendered through libmpv into
// a WAV file, measured with ffmpeg.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kestova/engine/mpv_engine.hpp"
#include "kestova/playback/equalizer.hpp"
#include "mpv_texts.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

namespace {

// Anything that is not an object is printed as an array, so a null value comes out as []. Qt keeps
// object members sorted by key, which is why the tests can compare whole texts.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                          : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

// Text that is malformed or whose top level is not an object gives an empty object, not an error.
QJsonValue parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Settings kept as JSON text, as the core keeps them; reads can be made to fail.
class MemorySettings final : public SettingsStore {
public:
    // A plain map of texts, so a test can copy it and later compare the whole store with ==.
    std::map<QString, QByteArray> texts;
    bool failReads = false;
    // Counts every write, including one that stores the same text again.
    int writes = 0;
    QCoro::Task<QJsonValue> read(QString key) override {
        // This is a coroutine, so the exception is kept in the task and reaches whoever awaits it,
        // as a failing asynchronous read would.
        if (failReads) throw std::runtime_error("storage: database is locked");
        auto it = texts.find(key);
        // A key that was never written reads as JSON null, which differs from a stored empty
        // object.
        if (it == texts.end()) co_return QJsonValue();
        const QJsonDocument d = QJsonDocument::fromJson(it->second);
        co_return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
    }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        ++writes;
        // Only objects are kept as they are: any other value would be stored as {}.
        texts[key] = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        co_return;
    }
    QJsonObject object(const QString& key) const {
        auto it = texts.find(key);
        return it == texts.end() ? QJsonObject() : QJsonDocument::fromJson(it->second).object();
    }
};

QJsonObject prefs_with_output(const QString& output) {
    return QJsonObject{{QStringLiteral("audioOutput"), output}};
}

// One test's world: a container whose engine, preferences and settings store are replaced by the
// ones held here. Tests may fill the store between construction and start(), because the rig
// itself reads no equalizer state before then.
struct EqRig {
    explicit EqRig(QString output = QStringLiteral("auto"), bool withEngine = true) {
        prefs = prefs_controller(prefs_with_output(output));
        std::shared_ptr<MediaEngine> e;
        if (withEngine) {
            engine::MpvEngine::Config c;
            // The null drivers let a real player run without a sound device or a window.
            c.options = {{"ao", "null"}, {"vo", "null"}};
            e = std::make_shared<engine::MpvEngine>(c);
        }
        engine = e;
        // Without an engine the provider is still overridden, with a null pointer, so that the
        // real default is not used.
        container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(mediaEngineProvider, e),
            state::overrideWithValue(app::playbackPrefsProvider, prefs),
            state::overrideWithValue(settingsStoreProvider, std::shared_ptr<SettingsStore>(store)),
        });
    }
    ~EqRig() {
        // The container goes first, so that what it built is torn down while the engine is still
        // usable.
        container.reset();
        if (engine) engine->dispose();
    }
    EqualizerController& eq() { return container->notifier(equalizerProvider); }
    const EqualizerState& state() { return container->read(equalizerProvider); }
    // Starts the controller and waits for the restore and the first route.
    void start() {
        // Reading the keeper is what sets the controller going; the returned value is not needed.
        container->read(equalizerKeeperProvider);
        // supported is an optional, so this waits until the answer is known, not until it is true.
        // A failed ASSERT leaves only this helper and the calling test goes on.
        ASSERT_TRUE(wait_until([&] { return eq().restoreDone() && state().route && state().supported; }));
        settle();
    }
    void switchTo(const QString& output) {
        app::PlaybackPrefs p = prefs->value();
        p.engine.audioOutput = output;
        run(prefs->save(p));
        // The route keeps the name exactly as given, blanks and case included; only its key is
        // normalised. Waiting for the name therefore works for "  speakers " too.
        ASSERT_TRUE(wait_until([&] { return state().route && state().route->name == output; }));
        // Gives whatever follows the route change, such as restoring and storing settings, time to
        // finish before the test looks.
        settle(30);
    }

    // Initialised here so that it exists before the constructor body hands it to the container.
    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();
    std::shared_ptr<app::PlaybackPrefsController> prefs;
    std::shared_ptr<MediaEngine> engine;
    std::unique_ptr<state::Container> container;
};

}  // namespace

TEST(EqualizerForms, PresetsAndRounding) {
    const std::vector<std::pair<EqPreset, Gains>> presets{
        {EqPreset::flat, {0, 0, 0, 0, 0, 0}},         {EqPreset::bass, {6.5, 4.5, 0.5, -0.5, 0, 1}},
        {EqPreset::voice, {-2.5, -0.5, 4, 5, 2, -1}}, {EqPreset::rock, {5, 2, -1.5, 0.5, 3.5, 5}},
        {EqPreset::classic, {2.5, 1, 0, -0.5, 1.5, 3.5}}};
    for (const auto& [preset, gains] : presets) EXPECT_EQ(preset_gains(preset), gains) << qPrintable(preset_name(preset));
    // Custom has no gains of its own, so callers must handle an empty result.
    EXPECT_EQ(preset_gains(EqPreset::custom), std::nullopt);
    // Gains go to the nearest half step, with ties away from zero: 3.24 doubled is 6.48, which
    // rounds to 6 and gives 3.0, while 3.25 doubled is 6.5, which rounds to 7 and gives 3.5. NaN
    // and infinity become 0.
    for (auto [in, out] : std::vector<std::pair<double, double>>{
             {3.24, 3.0}, {3.25, 3.5}, {-3.25, -3.5}, {0.0, 0.0},
             {std::numeric_limits<double>::quiet_NaN(), 0.0}, {std::numeric_limits<double>::infinity(), 0.0}})
        EXPECT_EQ(round_gain(in), out) << in;
}

TEST(EqualizerForms, JsonTextsAndLenientReading) {
    EqualizerState bass;
    bass.enabled = true;
    bass.preset = EqPreset::bass;
    bass.gains = *preset_gains(EqPreset::bass);
    bass.route = AudioRoute{AudioRouteKind::output, QStringLiteral("auto")};
    // The route is set above but must not appear in the text: it belongs to the current device,
    // not to the settings.
    EXPECT_EQ(compact(bass.toJson()), QStringLiteral(R"({"enabled":true,"gains":[6.5,4.5,0.5,-0.5,0,1],"preset":"bass"})"));
    // What the engine makes of these gains.
    const auto chain = engine::mpv_texts::equalizer_chain(std::vector<double>(bass.gains.begin(), bass.gains.end()));
    ASSERT_TRUE(chain);
    // Each of the six gains has its own filter, and a band at 0 dB stays in the chain as g=0.0
    // instead of being dropped.
    EXPECT_EQ(engine::mpv_texts::audio_filters(chain, false),
              QStringLiteral("lavfi=[equalizer=f=60:t=o:w=2:g=6.5,equalizer=f=230:t=o:w=1.3:g=4.5,"
                             "equalizer=f=910:t=o:w=1.3:g=0.5,equalizer=f=3600:t=o:w=1.3:g=-0.5,"
                             "equalizer=f=7000:t=o:w=1.3:g=0.0,equalizer=f=14000:t=o:w=2:g=1.0]"));

    struct Case {
        const char* json;
        bool enabled;
        EqPreset preset;
        Gains gains;
    };
    const Gains zeros{};
    // A gains list of the wrong length, or with a member that is not a number, discards the whole
    // value, enabled and preset included. Gains out of range are only clamped, so 20 becomes 12
    // and -30 becomes -12. The number 1 does not count as true, and an unknown preset name becomes
    // custom with its gains kept.
    for (const Case& c : {
             Case{R"({"enabled":true,"preset":"rock","gains":[1,2,3,4,5]})", false, EqPreset::flat, zeros},
             Case{R"({"enabled":true,"preset":"rock","gains":[1,2,3,4,5,6,7]})", false, EqPreset::flat, zeros},
             Case{R"({"enabled":true,"preset":"rock","gains":[1,2,"3",4,5,6]})", false, EqPreset::flat, zeros},
             Case{R"({"enabled":true,"preset":"rock","gains":[20,-30,1.5,0,0,0]})", true, EqPreset::rock, {12, -12, 1.5, 0, 0, 0}},
             Case{R"({"enabled":1,"preset":"loud","gains":[1,0,0,0,0,0]})", false, EqPreset::custom, {1, 0, 0, 0, 0, 0}},
             Case{R"([1,2])", false, EqPreset::flat, zeros},
         }) {
        const QJsonDocument d = QJsonDocument::fromJson(c.json);
        // The array case is passed on as an array, to check that a value of the wrong shape gives
        // the defaults.
        const EqualizerState s = EqualizerState::fromJson(d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array()));
        EXPECT_EQ(s.enabled, c.enabled) << c.json;
        EXPECT_EQ(s.preset, c.preset) << c.json;
        EXPECT_EQ(s.gains, c.gains) << c.json;
        // perOutput is not part of this text, so it keeps its default of true whatever was read.
        EXPECT_TRUE(s.perOutput) << c.json;
    }
}

TEST(EqualizerRoutes, KeysAndRecencyThroughASortingStore) {
    // Speaker and wired ignore the name. Bluetooth and output append it trimmed and in lower case,
    // so " My Buds " and "my buds" share one entry.
    for (auto [kind, name, key] : std::vector<std::tuple<AudioRouteKind, const char*, const char*>>{
             {AudioRouteKind::speaker, "x", "speaker"}, {AudioRouteKind::wired, "", "wired"},
             {AudioRouteKind::bluetooth, " My Buds ", "bluetooth:my buds"},
             {AudioRouteKind::output, "auto", "output:auto"}, {AudioRouteKind::output, "  PulseAudio/Speakers ", "output:pulseaudio/speakers"}})
        EXPECT_EQ(AudioRoute({kind, QString::fromUtf8(name)}).key(), QString::fromUtf8(key));

    // Saved in reverse alphabetical order, so that recency and the store's key order disagree.
    RoutesTable t;
    // Pads the number to two digits, giving d20, d19 and so on down to d01, so that alphabetical
    // order matches numeric order.
    for (int i = 20; i >= 1; --i) t.save(QStringLiteral("output:d%1").arg(i, 2, 10, QLatin1Char('0')), QJsonObject{{"n", i}});
    t.save(QStringLiteral("output:d20"), QJsonObject{{"n", 99}});  // d20 is now the most recent
    // Saving a known key replaces its value and moves it to the end, so the count stays at 20 and
    // d19 is now the oldest.
    ASSERT_EQ(t.size(), 20u);

    // Through the store and back: the order survives although the store sorts the members.
    const QByteArray text = QJsonDocument(t.toJson(false)).toJson(QJsonDocument::Compact);
    auto [perOutput, back] = RoutesTable::fromJson(QJsonDocument::fromJson(text).object());
    // The false given to toJson comes back as the first half of the pair.
    EXPECT_FALSE(perOutput);
    ASSERT_EQ(back.size(), 20u);
    EXPECT_EQ(back.entries().front().first, QStringLiteral("output:d19"));  // least recently saved
    EXPECT_EQ(back.entries().back().first, QStringLiteral("output:d20"));
    EXPECT_EQ(*back.find(QStringLiteral("output:d20")), QJsonValue(QJsonObject{{"n", 99}}));

    // The 21st output pushes out the one saved longest ago, not the alphabetically first.
    back.save(QStringLiteral("output:new"), QJsonObject{});
    // Twenty entries is the limit: adding one more removes exactly one.
    EXPECT_EQ(back.size(), 20u);
    EXPECT_EQ(back.find(QStringLiteral("output:d19")), nullptr);
    EXPECT_NE(back.find(QStringLiteral("output:d01")), nullptr);

    // A stored value without an order (or with junk in it) still reads, in key order.
    auto [on, plain] = RoutesTable::fromJson(parse(R"({"routes":{"output:b":{},"output:a":{}},"order":[3,"output:zz"]})"));
    EXPECT_TRUE(on);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain.entries()[0].first, QStringLiteral("output:a"));
}

TEST(EqualizerController, FreshInstallRecordsTheDefaultDevice) {
    EqRig rig;
    rig.start();
    const EqualizerState& s = rig.state();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.preset, EqPreset::flat);
    EXPECT_TRUE(s.perOutput);
    EXPECT_EQ(s.supported, std::optional<bool>(true));
    // Nothing was changed by hand, yet the first route alone is enough to store the defaults under
    // output:auto.
    EXPECT_EQ(compact(rig.store->object("equalizerOutputs")),
              QStringLiteral(R"({"order":["output:auto"],"perOutput":true,"routes":{"output:auto":{"enabled":false,"gains":[0,0,0,0,0,0],"preset":"flat"}}})"));
}

TEST(EqualizerController, OperationsAndPerOutputSwitching) {
    EqRig rig(QStringLiteral("Speakers"));
    rig.start();
    // The gain is rounded before it is stored: 3.24 becomes 3.0, and below NaN becomes 0 and 3.25
    // becomes 3.5.
    run(rig.eq().setGain(2, 3.24));
    EXPECT_EQ(rig.state().gains[2], 3.0);
    run(rig.eq().setGain(2, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(rig.state().gains[2], 0.0);
    run(rig.eq().setGain(2, 3.25));
    EXPECT_EQ(rig.state().gains[2], 3.5);
    // The rig began disabled and flat, so changing one gain has also switched the equalizer on and
    // the preset to custom.
    EXPECT_TRUE(rig.state().enabled);
    EXPECT_EQ(rig.state().preset, EqPreset::custom);
    const int writes = rig.store->writes;
    run(rig.eq().setPreset(EqPreset::custom));
    // Choosing custom brings no gains to apply, so it must not cause a write.
    EXPECT_EQ(rig.store->writes, writes);
    EXPECT_EQ(compact(rig.store->object("equalizer")),
              QStringLiteral(R"({"enabled":true,"gains":[0,0,3.5,0,0,0],"preset":"custom"})"));

    // An unknown device keeps the settings and records them for it.
    rig.switchTo(QStringLiteral("Headset"));
    EXPECT_EQ(rig.state().gains[2], 3.5);
    EXPECT_EQ(rig.eq().routes().size(), 2u);
    // Gives Headset settings that differ from those of Speakers, so that the switch back can show
    // the two are kept apart.
    run(rig.eq().setPreset(EqPreset::rock));
    // Back to a known device (other case and blanks: the same key): its own settings come back.
    rig.switchTo(QStringLiteral("  speakers "));
    EXPECT_EQ(rig.state().preset, EqPreset::custom);
    EXPECT_EQ(rig.state().gains[2], 3.5);
    // The "equalizer" text holds the settings in use, so it follows the switch as well as the
    // state does.
    EXPECT_EQ(rig.store->object("equalizer").value("preset").toString(), QStringLiteral("custom"));
    EXPECT_EQ(rig.eq().routes().size(), 2u);
    // Returning to a known device also makes it the most recent, which protects it from being
    // pushed out.
    EXPECT_EQ(rig.eq().routes().entries().back().first, QStringLiteral("output:speakers"));

    // One setting for all outputs: a device change changes only the route.
    run(rig.eq().setPerOutput(false));
    // The fallback is true, so a missing member would fail the check instead of passing as false.
    EXPECT_FALSE(rig.store->object("equalizerOutputs").value("perOutput").toBool(true));
    rig.switchTo(QStringLiteral("Headset"));
    // Headset was left on rock, so custom here proves that its stored settings were not applied.
    EXPECT_EQ(rig.state().preset, EqPreset::custom);
}

TEST(EqualizerController, RestoresWhatWasStoredEvenWithoutAnEngine) {
    EqRig rig(QStringLiteral("auto"), false);
    // Has to be in place before the keeper is read, because that starts the restore.
    rig.store->texts["equalizer"] = R"({"enabled":true,"gains":[6.5,4.5,0.5,-0.5,0,1],"preset":"bass"})";
    rig.container->read(equalizerKeeperProvider);
    ASSERT_TRUE(wait_until([&] { return rig.eq().restoreDone() && rig.state().route; }));
    settle(30);
    EXPECT_EQ(rig.state().supported, std::optional<bool>(false));
    // The stored choice stays on although supported is false, so it is not lost by a run without
    // an engine.
    EXPECT_TRUE(rig.state().enabled);
    EXPECT_EQ(rig.state().preset, EqPreset::bass);
}

TEST(EqualizerController, AFailedReadWritesNothing) {
    EqRig rig;
    rig.store->texts["equalizer"] = R"({"enabled":true,"gains":[1,1,1,1,1,1],"preset":"custom"})";
    // A copy, compared at the end to show that the store was not touched.
    const auto before = rig.store->texts;
    // Set before start(), so the restore itself is what fails.
    rig.store->failReads = true;
    rig.start();
    // After a failed read the controller does not know what is stored, and writing its defaults
    // would destroy it. Changes therefore still work in memory but are not saved.
    EXPECT_TRUE(rig.eq().writesBlocked());
    EXPECT_FALSE(rig.state().enabled);  // the defaults stay in use
    run(rig.eq().setPreset(EqPreset::voice));
    run(rig.eq().setPerOutput(false));
    EXPECT_EQ(rig.state().preset, EqPreset::voice);
    EXPECT_EQ(rig.store->writes, 0);
    EXPECT_EQ(rig.store->texts, before);
}

// ---------------------------------------------------------------------------------------------
// The sound: +12 dB on the 60 Hz band raises what is heard around 60 Hz by about 12 dB and leaves
// the middle of the spectrum alone.

namespace {

// Returns a null string when ffmpeg cannot be started, takes longer than a minute or exits with an
// error.
QString run_ffmpeg(const QStringList& args) {
    QProcess p;
    // ffmpeg logs to stderr, where the astats figures appear, so both channels are read as one.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostats")} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAll());
}

// The RMS level (dB) of a file's first channel after a band-pass around `hz`, skipping the first
// and last half second (filter settling, fades).
double band_level(const QString& wav, int hz) {
    // The source lasts 4 s, so 0.5 to 3.5 keeps the middle three. The band-pass is applied twice
    // for steeper slopes, and one arg() call fills in both frequencies. Only the overall RMS level
    // is measured, which leaves a single line to match.
    const QString out = run_ffmpeg({QStringLiteral("-i"), wav, QStringLiteral("-af"),
                                    QStringLiteral("atrim=0.5:3.5,pan=mono|c0=c0,bandpass=f=%1:width_type=o:w=0.3,"
                                                   "bandpass=f=%1:width_type=o:w=0.3,astats=measure_overall=RMS_level:measure_perchannel=none")
                                        .arg(hz),
                                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const auto m = QRegularExpression(QStringLiteral("RMS level dB: (-?[0-9.]+)")).match(out);
    // No match, as when ffmpeg failed or the level is -inf, gives NaN, which makes the EXPECT_NEAR
    // checks fail.
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

// Plays `source` once through a player writing its output to `wav`, with `gains` (or none).
void render(const QString& source, const QString& wav, std::optional<std::vector<double>> gains) {
    engine::MpvEngine::Config c;
    c.options = {{"ao", "pcm"}, {"ao-pcm-file", wav.toUtf8()}, {"vo", "null"}};
    auto e = std::make_shared<engine::MpvEngine>(c);
    // Set before the file is opened, so the filters are in place from the first sample.
    ASSERT_TRUE(QCoro::waitFor(e->setEqualizer(gains)));
    QCoro::waitFor(e->open(MediaSource::file(source)));
    EXPECT_TRUE(wait_until([&] { return e->current().status == PlaybackStatus::ended; }, 30s));
    // The WAV file is measured next, so the player writing it is shut down first.
    e->dispose();
    settle(20);
}

}  // namespace

TEST(EqualizerSound, SixtyHertzBandRisesByTwelveDecibels) {
    QTemporaryDir dir;
    const QString pink = dir.filePath(QStringLiteral("pink.wav"));
    // The fixed seed gives the same noise on each run, and the four seconds cover the part that
    // band_level keeps.
    ASSERT_FALSE(run_ffmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("anoisesrc=color=pink:amplitude=0.2:duration=4:sample_rate=44100:seed=7"),
                             QStringLiteral("-ac"), QStringLiteral("2"), pink})
                     .isNull());
    const QString flat = dir.filePath(QStringLiteral("flat.wav"));
    const QString boosted = dir.filePath(QStringLiteral("boosted.wav"));
    // The unfiltered render passes through the same player, so subtracting its level cancels the
    // noise's own spectrum and the loss in the band-pass, leaving the equalizer's effect.
    render(pink, flat, std::nullopt);
    render(pink, boosted, std::vector<double>{12, 0, 0, 0, 0, 0});
    const double low = band_level(boosted, 60) - band_level(flat, 60);
    // 1800 Hz lies about midway, on a logarithmic scale, between the 910 and 3600 Hz bands and far
    // from the boosted one.
    const double mid = band_level(boosted, 1800) - band_level(flat, 1800);
    std::printf("measured rise: %.2f dB at 60 Hz, %.2f dB at 1.8 kHz\n", low, mid);
    EXPECT_NEAR(low, 12.0, 1.5) << "60 Hz band";
    EXPECT_NEAR(mid, 0.0, 1.0) << "1.8 kHz band";
}
