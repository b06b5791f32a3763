// The analysis on made-up envelopes: bounds, tempo limits, overview and wave sizes, the record's
// JSON and the loudness gain, the wave's file form.
#include <gtest/gtest.h>

#include <cmath>

#include "kestova/dj/dj_analysis.hpp"

namespace kestova::dj {
namespace {

// Gives all four bands the same envelope, so a test describes one curve and the bands cannot
// differ in length.
DjBands bandsOf(const std::vector<double>& full) {
    DjBands b;
    b.full = b.low = b.mid = b.high = full;
    return b;
}

// An envelope of `frames` frames with a pulse every `period` frames from `from` to `to`.
std::vector<double> pulses(std::size_t frames, double period, std::size_t from, std::size_t to) {
    std::vector<double> v(frames, 0.0);
    // The position stays a double and each pulse is rounded on its own, so a fractional period
    // does not drift. Period 48 from 200 gives frames 200, 248, 296.
    for (double f = static_cast<double>(from); f < static_cast<double>(to); f += period) {
        const auto i = static_cast<std::size_t>(std::lround(f));
        if (i < frames) v[i] = 0.8;
        if (i + 1 < frames) v[i + 1] = 0.4;
    }
    // Raises the gaps between pulses to 0.05, so the whole stretch counts as sound and not just
    // the pulses. The max keeps the 0.8 and 0.4 already written.
    for (std::size_t i = from; i < std::min(to, frames); ++i) v[i] = std::max(v[i], 0.05);
    return v;
}

// The envelope runs at 100 frames per second, so 1000 frames are 10 s. With no sound to bound,
// start and end cover the whole track and the outro falls on the end.
TEST(DjAnalyseBands, SilenceHasNoTempoNoLevelAndWholeBounds) {
    EXPECT_THROW(analyseBands({}, {}, {}), DjFormatError);
    const DjAnalysisResult r = analyseBands(bandsOf(std::vector<double>(1000, 0.0)), -30.0, -70.0);
    const DjAnalysis& a = r.analysis;
    EXPECT_EQ(a.startAt, 0.0);
    EXPECT_EQ(a.endAt, 10.0);
    EXPECT_EQ(a.outroAt, 10.0);
    EXPECT_FALSE(a.bpm);
    EXPECT_FALSE(a.beatOffset);
    EXPECT_FALSE(a.stability);
    EXPECT_EQ(a.confidence, 0.0);
    EXPECT_EQ(a.energy, 0.0);
    ASSERT_EQ(a.waveform.size(), 500u);  // step 2
    for (double v : a.waveform) EXPECT_EQ(v, 0.0);
    ASSERT_EQ(r.wave.amplitude.size(), 500u);
    for (std::size_t i = 0; i < 500; ++i) EXPECT_EQ(r.wave.amplitude[i] + r.wave.treble[i], 0);
    // A short track keeps one point per frame: 100 frames give 100 points, where 1000 frames above
    // are halved to 500.
    EXPECT_EQ(analyseBands(bandsOf(std::vector<double>(100, 0.0)), {}, {}).analysis.waveform.size(), 100u);
}

TEST(DjAnalyseBands, FindsAPulsesTempoGridAndBounds) {
    // 125 BPM (48 frames) from 2 s to 32 s in a 35 s track.
    const DjAnalysis a = analyseBands(bandsOf(pulses(3500, 48, 200, 3200)), {}, {}).analysis;
    ASSERT_TRUE(a.bpm);
    EXPECT_NEAR(*a.bpm, 125, 1.0);
    EXPECT_NEAR(*a.startAt, 2.0, 0.011);
    // The last pulse is at frame 200 + 62 * 48 = 3176, but the 0.05 floor runs on to 3200, so the
    // audible end is 32 s and not 31.76 s.
    EXPECT_NEAR(*a.endAt, 32.0, 0.02);
    ASSERT_TRUE(a.beatOffset);
    // The offset may name any beat of the grid. The remainder is the signed distance to the
    // nearest multiple of 0.48 s, so 0.08 fits as well as 2.0, because 2.0 - 0.08 is four beats.
    EXPECT_LT(std::abs(std::remainder(2.0 - *a.beatOffset, 0.48)), 0.02);
    ASSERT_TRUE(a.stability);
    EXPECT_GT(*a.stability, 0.9);
    EXPECT_GT(a.confidence, 0.5);
}

TEST(DjAnalyseBands, NoTempoUnderThreeAudibleSeconds) {
    // The sound lasts from frame 500 to 780, which is 2.8 s. The 20 s length of the track does not
    // count towards the three seconds.
    const DjAnalysis a = analyseBands(bandsOf(pulses(2000, 48, 500, 780)), {}, {}).analysis;
    EXPECT_FALSE(a.bpm);
    EXPECT_EQ(a.confidence, 0.0);
}

TEST(DjAnalyseBands, TempoLagsStayWithinTheirRange) {
    // Pulses faster than 222 BPM and slower than 50 BPM are read within 27..120 frames.
    for (double period : {20.0, 140.0}) {
        const DjAnalysis a = analyseBands(bandsOf(pulses(6000, period, 0, 6000)), {}, {}).analysis;
        // Finding no tempo is an accepted answer here; only a reported one has to lie in the
        // range.
        if (!a.bpm) continue;
        // A lag of n frames is 6000 / n BPM. The limits use 121 and 26, one lag beyond each end of
        // 27..120, which allows about 49.6 to 230.8 BPM.
        EXPECT_GE(*a.bpm, 6000.0 / 121) << period;
        EXPECT_LE(*a.bpm, 6000.0 / 26) << period;
    }
}

TEST(DjFindBounds, OutroIsWhereTheLevelFallsForGood) {
    // Loud for 60 s, then quiet at a tenth for 20 s, then silence.
    std::vector<double> full(9000, 0.0);
    for (std::size_t i = 100; i < 6100; ++i) full[i] = 0.5;
    for (std::size_t i = 6100; i < 8100; ++i) full[i] = 0.05;
    const DjBounds b = findBounds(full);
    EXPECT_EQ(b.start, 100u);
    EXPECT_EQ(b.end, 8100u);
    // The level falls at frame 6100. The check accepts 6090 to 6310, so the outro may come up to
    // about two seconds late but hardly early.
    EXPECT_NEAR(static_cast<double>(b.outro), 6100 + 100, 110);
    // A lone loud frame is no sound: three of ten frames must reach the threshold.
    std::vector<double> blip(500, 0.0);
    // Frame 10 is the loudest of all and is still passed over. Frames 200, 202 and 204 lie within
    // ten frames of each other, so the start is the first of them.
    blip[10] = 1.0;
    blip[200] = blip[202] = blip[204] = 0.5;
    EXPECT_EQ(findBounds(blip).start, 200u);
}

TEST(DjBuildWave, ColumnsAndBeatLimits) {
    const std::vector<double> full(1000, 0.5), high(1000, 0.25);
    // 1000 frames last 10000 ms, and a beat exactly there is kept. The beats at 10001 and -1 are
    // dropped, not clamped to the ends.
    const DjWave w = buildWave(full, high, {0, 10000, 10001, -1});
    EXPECT_EQ(w.columnsPerSecond, 50);
    EXPECT_EQ(w.amplitude.size(), 500u);
    EXPECT_EQ(w.beats, (std::vector<std::uint32_t>{0, 10000}));
    for (std::size_t i = 0; i < 500; ++i) {
        // A constant 0.5 reaches the full 255, so the amplitude is not simply the level times 255.
        EXPECT_EQ(w.amplitude[i], 255);
        EXPECT_LE(w.treble[i], w.amplitude[i]);
    }
}

TEST(DjAnalysisRecord, LoudnessGain) {
    struct Case {
        std::optional<double> lufs;
        double gain;
    };
    // The gain aims at -14 LUFS and only lowers: -8 is 6 dB too loud and gives 10^(-6/20), about
    // 0.5. The cut stops at 12 dB, so 0 gets the same gain as -2. Quieter, missing and non-finite
    // values leave the gain at 1.
    for (const Case& c : std::vector<Case>{{std::nullopt, 1},
                                           {-14, 1},
                                           {-20, 1},
                                           {-26, 1},
                                           {-8, std::pow(10, -0.3)},
                                           {-2, std::pow(10, -0.6)},
                                           {0, std::pow(10, -0.6)},
                                           {-60, 1},
                                           {-60.5, 1},
                                           {INFINITY, 1},
                                           {NAN, 1}}) {
        DjAnalysis a;
        a.lufs = c.lufs;
        EXPECT_NEAR(a.loudnessGain(), c.gain, 1e-12) << c.lufs.value_or(-999);
    }
}

// The text must be valid JSON, otherwise the test fails here. An empty answer therefore means that
// the record itself was refused.
std::optional<DjAnalysis> read(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return DjAnalysis::fromJson(*v);
}

TEST(DjAnalysisRecord, JsonFormAndItsStrictReading) {
    DjAnalysis a;
    a.bpm = 128.5;
    a.confidence = 0.75;
    a.energy = 0.5;
    a.waveform = {0, 0.25, 1};
    a.seconds = 200.5;
    a.beatOffset = 0.12;
    a.lufs = -9.5;
    a.startAt = 0.5;
    a.endAt = 199;
    a.outroAt = 180;
    const std::string text = a.toJson().dump();
    // The first 39 characters pin the order of the keys, and the next check pins that an absent
    // value is written as null and not left out.
    EXPECT_EQ(text.substr(0, 39), R"({"bpm":128.5,"confidence":0.75,"energy")");
    EXPECT_NE(text.find(R"("stability":null,"lufs":-9.5,"truePeak":null)"), std::string::npos);
    EXPECT_EQ(read(text), a);

    // The shared fields without braces, so each record below can put its own bpm in front.
    const std::string base = R"("confidence":1,"energy":0,"waveform":[0,1],"seconds":3)";
    const auto integer = read("{\"bpm\":120," + base + "}");
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->bpm, 120.0);
    // A missing optional key reads as an empty value, while a missing required one refuses the
    // whole record.
    EXPECT_FALSE(integer->startAt);
    EXPECT_FALSE(read(R"({"confidence":1,"waveform":[],"seconds":3})")) << "energy is required";
    EXPECT_FALSE(read("{\"bpm\":\"128\"," + base + "}")) << "a text where a number belongs";
    EXPECT_FALSE(read(R"({"confidence":1,"energy":0,"waveform":[0,"x"],"seconds":3})"));
    EXPECT_FALSE(read(R"({"confidence":1,"energy":0,"waveform":{},"seconds":3})"));
    EXPECT_FALSE(read("[1,2]"));

    // A value outside its range reads as no analysis (a tempo of -5 once showed as "BPM -5.00").
    for (const char* record :
         {R"({"bpm":-5,"confidence":0.9,"energy":0.5,"waveform":[0],"seconds":3})",
          R"({"bpm":120,"confidence":2,"energy":0.5,"waveform":[0],"seconds":3})",
          R"({"confidence":-0.1,"energy":0.5,"waveform":[0],"seconds":3})",
          R"({"confidence":0.5,"energy":1.5,"waveform":[0],"seconds":3})",
          R"({"confidence":0.5,"energy":0.5,"waveform":[0,7],"seconds":3})",
          R"({"confidence":0.5,"energy":0.5,"waveform":[0],"seconds":-3})",
          R"({"confidence":0.5,"energy":0.5,"waveform":[0],"seconds":3,"stability":1.2})",
          R"({"confidence":0.5,"energy":0.5,"waveform":[0],"seconds":3,"startAt":-1})",
          R"({"bpm":400,"confidence":0.5,"energy":0.5,"waveform":[0],"seconds":3})"})
        EXPECT_FALSE(read(record)) << record;
    // The ends of the ranges belong to them: confidence 0, energy 1 and a waveform point of 1 all
    // pass.
    EXPECT_TRUE(read(R"({"bpm":49.7,"confidence":0,"energy":1,"waveform":[1],"seconds":7200,"endAt":7199})"));
}

TEST(DjAnalysisRecord, FingerprintCarriesTheEpoch) {
    // Epoch 0 adds nothing after the 4, while epoch 2 adds ".2", so raising the epoch changes the
    // fingerprint of an unchanged file.
    EXPECT_EQ(analysisFingerprint("/m/a.mp3", 1234, 1700000000123, 0), "/m/a.mp3|1234|1700000000123|4");
    EXPECT_EQ(analysisFingerprint("/m/a.mp3", 1234, 1700000000123, 2), "/m/a.mp3|1234|1700000000123|4.2");
}

// ---------------------------------------------------------------------------------------------
// The wave's file form

std::vector<std::uint8_t> header(std::uint32_t columns, std::uint32_t beats, std::uint8_t version = 2,
                                 std::uint16_t rate = 50) {
    // The header takes 15 bytes: four of magic, one of version, two of rate and four for each
    // count. The rate is stored low byte first, so 50 becomes 0x32, 0x00.
    std::vector<std::uint8_t> h{'K', 'V', 'D', 'W', version, static_cast<std::uint8_t>(rate & 0xff),
                                static_cast<std::uint8_t>(rate >> 8)};
    // Columns come before beats, each low byte first: 500 becomes F4 01 00 00.
    for (std::uint32_t v : {columns, beats})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return h;
}

// A file whose body matches its header, plus `extra` bytes at the end that the header does not
// announce.
std::vector<std::uint8_t> file(std::uint32_t columns, std::uint32_t beats, std::size_t extra = 0,
                               std::uint8_t version = 2, std::uint16_t rate = 50) {
    std::vector<std::uint8_t> f = header(columns, beats, version, rate);
    // Each column takes two bytes, amplitude and treble, and each beat four. 500 columns and 3
    // beats give 15 + 1000 + 12 = 1027 bytes.
    f.resize(f.size() + 2 * std::size_t(columns) + 4 * std::size_t(beats) + extra, 7);
    return f;
}

TEST(DjWaveFile, EncodesAndChecksEveryField) {
    DjWave w;
    w.amplitude.assign(500, 200);
    w.treble.assign(500, 100);
    w.beats = {0, 500, 1000};
    const std::vector<std::uint8_t> bytes = w.encode();
    EXPECT_EQ(bytes.size(), 1027u);
    EXPECT_EQ(DjWave::decode(bytes), w);
    EXPECT_EQ(DjWave().encode().size(), 15u);
    EXPECT_EQ(DjWave::decode(DjWave().encode()), DjWave());
    // Every column needs both of its bytes, so a treble shorter than the amplitude cannot be
    // encoded.
    DjWave shortTreble = w;
    shortTreble.treble.resize(10);
    EXPECT_THROW(shortTreble.encode(), std::invalid_argument);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool decodes;
    };
    std::vector<std::uint8_t> wrongMagic = file(1, 0);
    wrongMagic[0] = 'X';
    // The size has to match the header exactly. The first row announces 4 beats (1031 bytes) over
    // a body of 3 (1027 bytes). The last row is one byte shorter than a header.
    for (const Case& c : std::vector<Case>{
             {"beats mismatch", [] { auto f = file(500, 3); auto h = header(500, 4); std::copy(h.begin(), h.end(), f.begin()); return f; }(), false},
             {"extra byte", file(500, 3, 1), false},
             {"most columns", file(90000, 0), true},
             {"one column more", file(90001, 0), false},
             {"most beats", file(0, 9000), true},
             {"one beat more", file(0, 9001), false},
             {"version 1", file(1, 0, 0, 1), false},
             {"version 3", file(1, 0, 0, 3), false},
             {"zero rate", file(1, 0, 0, 2, 0), false},
             {"wrong magic", wrongMagic, false},
             {"short", std::vector<std::uint8_t>(14, 0), false}}) {
        EXPECT_EQ(DjWave::decode(c.bytes).has_value(), c.decodes) << c.name;
    }
}

}  // namespace
}  // namespace kestova::dj
