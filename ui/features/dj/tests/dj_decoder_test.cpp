// The converter's run on real tracks made by ffmpeg, the band envelopes, the loudness log, and
// the search for the converter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "fixture_library.hpp"
#include "kestova/dj/dj_decoder.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using kestova::fixtures::BeatTrack;

namespace kestova::dj {
namespace {

// The tests run this real program, so the machine needs it at this path.
const std::string kFfmpeg = "/usr/bin/ffmpeg";

// ---------------------------------------------------------------------------------------------
// Tempo and beats on generated tracks

struct TempoCase {
    // Serves as the file name and as the test's name suffix, so it has to be unique and made of
    // characters that GoogleTest accepts in a name.
    const char* name;
    BeatTrack track;
};

class DjTempo : public ::testing::TestWithParam<TempoCase> {};

// Writes the track, decodes it and compares the result with the beat times known from the
// generator. The empty function passed as the last argument means that the run has no cancel.
TEST_P(DjTempo, FindsTheTempoAndTheBeats) {
    const TempoCase& c = GetParam();
    TempFolder dir;
    const fs::path file = dir.path() / (std::string(c.name) + ".wav");
    fixtures::make_beat_track(file, c.track);
    const DjAnalysisResult r = djDecode(kFfmpeg, file.string(), {});
    const DjAnalysis& a = r.analysis;
    EXPECT_NEAR(a.seconds, c.track.silenceBefore + c.track.seconds + c.track.silenceAfter, 0.05);
    // Without a beat there must be no tempo at all rather than a weak guess. The return keeps the
    // checks below from reading the empty optional.
    if (c.track.pattern == BeatTrack::Pattern::noBeat) {
        EXPECT_FALSE(a.bpm) << *a.bpm;
        EXPECT_TRUE(r.wave.beats.empty());
        return;
    }
    ASSERT_TRUE(a.bpm);
    // The estimate leans toward 120 BPM: a steady pulse above 150 BPM reads as its half tempo,
    // whose grid falls on every other beat.
    const double expected = c.track.bpm > 150 ? c.track.bpm / 2 : c.track.bpm;
    EXPECT_NEAR(*a.bpm, expected, 1.0);
    const std::vector<double> truth = fixtures::beat_times(c.track);
    EXPECT_NEAR(*a.startAt, c.track.silenceBefore, 0.03);
    // The end has to lie between the last true beat and the end of the sounding part, with 30 ms
    // of slack, so trailing silence is not counted.
    EXPECT_GE(*a.endAt, truth.back());
    EXPECT_LE(*a.endAt, c.track.silenceBefore + c.track.seconds + 0.03);
    EXPECT_GT(a.confidence, 0.3);

    // Every beat of the wave lies within 20 ms of a true beat (or of the grid one beat beyond the
    // audible part, which the beats may reach), and nearly every true beat is found.
    std::vector<double> grid = truth;
    // One more beat at the track's real tempo, for example 0.5 s later at 120 BPM.
    grid.push_back(truth.back() + 60 / c.track.bpm);
    std::size_t matched = 0;
    for (std::uint32_t ms : r.wave.beats) {
        double nearest = 1e9;
        for (double t : grid) nearest = std::min(nearest, std::abs(t * 1000 - ms));
        EXPECT_LE(nearest, 20.0) << "beat at " << ms << " ms";
        if (nearest <= 20.0) ++matched;
    }
    // The required count shrinks with the tempo found. With 80 true beats at 160 BPM and an
    // expected tempo of 80, at least 0.9 * 80 * 0.5 = 36 beats must match.
    EXPECT_GE(static_cast<double>(matched), 0.9 * static_cast<double>(truth.size()) * expected / c.track.bpm)
        << r.wave.beats.size() << " beats for " << truth.size();
}

// These helpers take and return the track by value, so they can be nested inside the table of
// cases below.
BeatTrack track(BeatTrack::Pattern pattern, double bpm, double seconds = 30) {
    BeatTrack t;
    t.pattern = pattern;
    t.bpm = bpm;
    t.seconds = seconds;
    return t;
}

BeatTrack withSilence(BeatTrack t, double before, double after) {
    t.silenceBefore = before;
    t.silenceAfter = after;
    return t;
}

BeatTrack withChange(BeatTrack t, double to) {
    t.bpmAfterHalf = to;
    return t;
}

// The 160 and 174 BPM cases lie above the limit where the half tempo is expected. The case with 4
// s and 3 s of silence checks that the start and end follow the sound and not the file.
INSTANTIATE_TEST_SUITE_P(
    Tracks, DjTempo,
    ::testing::Values(TempoCase{"kick84", track(BeatTrack::Pattern::kick, 84)},
                      TempoCase{"kick100", track(BeatTrack::Pattern::kick, 100)},
                      TempoCase{"click120", track(BeatTrack::Pattern::click, 120)},
                      TempoCase{"kick128", track(BeatTrack::Pattern::kick, 128)},
                      TempoCase{"kick140", track(BeatTrack::Pattern::kick, 140)},
                      TempoCase{"click160", track(BeatTrack::Pattern::click, 160)},
                      TempoCase{"kick174", track(BeatTrack::Pattern::kick, 174)},
                      TempoCase{"swing96", track(BeatTrack::Pattern::swing, 96)},
                      TempoCase{"silences", withSilence(track(BeatTrack::Pattern::kick, 126), 4, 3)},
                      TempoCase{"noBeat", track(BeatTrack::Pattern::noBeat, 120)}),
    [](const auto& info) { return std::string(info.param.name); });

// A tempo change half-way: the grid follows the first tempo, the stability shows the change.
TEST(DjTempoChange, KeepsTheFirstTempoAndLosesStability) {
    TempFolder dir;
    const fs::path file = dir.path() / "change.wav";
    fixtures::make_beat_track(file, withChange(track(BeatTrack::Pattern::kick, 120, 40), 132));
    const DjAnalysis a = djDecode(kFfmpeg, file.string(), {}).analysis;
    ASSERT_TRUE(a.bpm);
    // Either tempo is accepted, but not a blend: 126, halfway between the two, fails.
    EXPECT_TRUE(std::abs(*a.bpm - 120) <= 1.0 || std::abs(*a.bpm - 132) <= 1.0) << *a.bpm;
    ASSERT_TRUE(a.stability);
    EXPECT_LT(*a.stability, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Loudness against ffmpeg's own summary

std::string ebur128Summary(const fs::path& file) {
    // FFmpeg writes its log to standard error, so that stream is redirected to a file while the
    // audio goes to the null output. The paths stand in single quotes for the shell, so spaces are
    // fine but a single quote in a path is not.
    const fs::path log = file.string() + ".log";
    const std::string command = kFfmpeg + " -nostdin -hide_banner -nostats -i '" + file.string() +
                                "' -af ebur128=peak=true -f null - 2>'" + log.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DjLoudness, MatchesTheConvertersSummary) {
    TempFolder dir;
    // One loud and one quiet track, so that the gain is checked at two different levels.
    for (double gain : {0.9, 0.2}) {
        const fs::path file = dir.path() / ("loud" + std::to_string(gain) + ".wav");
        BeatTrack t = track(BeatTrack::Pattern::kick, 128, 15);
        t.gain = gain;
        fixtures::make_beat_track(file, t);
        const auto [lufs, peak] = parseLoudness(ebur128Summary(file));
        ASSERT_TRUE(lufs && peak);
        const DjAnalysis a = djDecode(kFfmpeg, file.string(), {}).analysis;
        // Exact equality holds because both sides are numbers parsed from the converter's rounded
        // printout, not computed separately.
        EXPECT_EQ(a.lufs, lufs);
        EXPECT_EQ(a.truePeak, peak);
        // The gain aims at -14 LUFS and only lowers the level, by 12 dB at most. A track at -9
        // LUFS gets -5 dB, a factor of about 0.56; one at -20 LUFS would need +6 dB, which is
        // clamped to 0 dB, a factor of 1.
        EXPECT_NEAR(a.loudnessGain(), std::pow(10.0, std::clamp(-14.0 - *lufs, -12.0, 0.0) / 20), 1e-12);
    }
}

TEST(DjLoudness, DigitalSilenceHasNoTempoAndNoLevel) {
    TempFolder dir;
    const fs::path file = dir.path() / "silence.wav";
    ASSERT_EQ(std::system((kFfmpeg + " -nostdin -loglevel error -f lavfi -i anullsrc=r=44100:cl=mono -t 5 '" +
                           file.string() + "'")
                              .c_str()),
              0);
    const DjAnalysisResult r = djDecode(kFfmpeg, file.string(), {});
    EXPECT_FALSE(r.analysis.bpm);
    EXPECT_EQ(r.analysis.confidence, 0);
    // With nothing audible the whole file counts as the playable part, from 0 to its full length.
    EXPECT_EQ(r.analysis.startAt, 0);
    EXPECT_EQ(r.analysis.endAt, r.analysis.seconds);
    EXPECT_EQ(r.analysis.loudnessGain(), 1);
    for (double v : r.analysis.waveform) EXPECT_EQ(v, 0);
    for (std::uint8_t b : r.wave.amplitude) EXPECT_EQ(b, 0);
}

// ---------------------------------------------------------------------------------------------
// Failures of the run, with small stand-ins for the converter

fs::path script(const fs::path& dir, const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
}

TEST(DjDecode, FailsWithTheJobsTexts) {
    TempFolder dir;
    const fs::path input = dir.path() / "in.wav";
    // The input exists, so each failure comes from the converter and not from a missing track.
    std::ofstream(input) << "x";
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases{
        {"exit1", "exit 1", "Fichier non décodable"},
        // 79 groups of four channels: no complete frame.
        {"short", "head -c 632 /dev/zero", "Audio vide"},
        {"missing", "", "Fichier non décodable"},
    };
    for (const Case& c : cases) {
        const fs::path program = c.body.empty() ? dir.path() / "absent" : script(dir.path(), c.name, c.body);
        try {
            djDecode(program.string(), input.string(), {});
            ADD_FAILURE() << c.name << " succeeded";
        } catch (const DjFormatError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(DjDecode, KillsARunPastItsTimeAndOnCancel) {
    TempFolder dir;
    const fs::path input = dir.path() / "in.wav";
    std::ofstream(input) << "x";
    // Writes a frame of output, then hangs with its output open.
    const fs::path slow = script(dir.path(), "slow", "case \"$1\" in -hide_banner) exit 0;; esac\n"
                                                     "head -c 640 /dev/zero; exec sleep 60");
    const auto started = std::chrono::steady_clock::now();
    try {
        djDecode(slow.string(), input.string(), {}, DjDecodeLimits{std::chrono::milliseconds(300)});
        ADD_FAILURE() << "the slow run succeeded";
    } catch (const DjFormatError& e) {
        EXPECT_STREQ(e.what(), "Analyse trop longue");
    }
    // Far below the 60 s of the script's sleep, so waiting for the script to end would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // Atomic because the canceller thread sets it while the decoding thread reads it through the
    // callback.
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    try {
        djDecode(slow.string(), input.string(), [&] { return cancelled.load(); });
        ADD_FAILURE() << "the cancelled run succeeded";
    } catch (const DjFormatError& e) {
        EXPECT_STREQ(e.what(), "Analyse annulée");
    }
    canceller.join();

    // A converter that hangs when asked for its filter's help is bound the same way.
    const fs::path mute = script(dir.path(), "mute", "case \"$1\" in -hide_banner) exec sleep 60;; esac\nexit 1");
    const auto asked = std::chrono::steady_clock::now();
    try {
        djDecode(mute.string(), input.string(), {}, DjDecodeLimits{std::chrono::milliseconds(300)});
        ADD_FAILURE() << "the hanging question succeeded";
    } catch (const DjFormatError& e) {
        EXPECT_STREQ(e.what(), "Analyse trop longue");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    try {
        // The cancel is already set when the call begins, and it must be reported as a cancel, not
        // as a timeout.
        djDecode(mute.string(), input.string(), [] { return true; });
        ADD_FAILURE() << "the cancelled question succeeded";
    } catch (const DjFormatError& e) {
        EXPECT_STREQ(e.what(), "Analyse annulée");
    }
}

// A converter that closes its output and its log and stays alive is bound by the run's time and
// cancel as well, both when asked for its filter's help and during the run.
TEST(DjDecode, BoundsTheWaitForAConverterThatClosesItsOutputAndStays) {
    TempFolder dir;
    const fs::path input = dir.path() / "in.wav";
    std::ofstream(input) << "x";
    // Closing both streams gives the reader an end of file while the process lives on for 30 s. A
    // decoder that then waited for the exit without a limit would hang that long.
    const std::string stays = "exec >&- 2>&-; sleep 30; exit 0";
    struct Case {
        const char* name;
        std::string body;
        bool cancel;  // cancelled after 200 ms, else a 300 ms limit
        const char* message;
    };
    const std::vector<Case> cases{
        {"question-time", "case \"$1\" in -hide_banner) " + stays + ";; esac\nexit 1", false, "Analyse trop longue"},
        {"question-cancel", "case \"$1\" in -hide_banner) " + stays + ";; esac\nexit 1", true, "Analyse annulée"},
        {"run-time", "case \"$1\" in -hide_banner) exit 0;; esac\nhead -c 640 /dev/zero; " + stays, false,
         "Analyse trop longue"},
        {"run-cancel", "case \"$1\" in -hide_banner) exit 0;; esac\nhead -c 640 /dev/zero; " + stays, true,
         "Analyse annulée"},
    };
    for (const Case& c : cases) {
        const fs::path program = script(dir.path(), c.name, c.body);
        const auto started = std::chrono::steady_clock::now();
        // Turns true by the clock when the decoder asks, so no second thread is needed.
        const auto cancelled = [&] {
            return c.cancel && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200);
        };
        // Cancel cases get three minutes, so the time limit cannot end the run before the cancel
        // does.
        const DjDecodeLimits limits{c.cancel ? std::chrono::milliseconds(180000) : std::chrono::milliseconds(300)};
        try {
            djDecode(program.string(), input.string(), cancelled, limits);
            ADD_FAILURE() << c.name << " succeeded";
        } catch (const DjFormatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        // Ten times the limit of 300 ms, yet far less than the 30 s the script stays alive.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Envelopes and log

TEST(DjBandReader, ChunksThatSplitGroupsGiveTheSameEnvelopes) {
    // Three whole frames of 640 bytes and 5 bytes of an unfinished group, 1925 bytes in all. The
    // leftover must not become a fourth frame.
    std::vector<std::uint8_t> bytes(8 * 80 * 3 + 5);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) % 251);
    DjBandReader whole;
    whole.feed(bytes.data(), bytes.size());
    // Chunks of 1, 3, 7 and 9 bytes cut through samples and groups, and 641 runs one byte past a
    // frame. The envelopes are compared exactly, so the reader has to carry partial groups over
    // between calls without changing the arithmetic.
    for (std::size_t chunk : {1u, 3u, 7u, 9u, 641u}) {
        DjBandReader split;
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            split.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
        EXPECT_EQ(split.bands().full, whole.bands().full) << chunk;
        EXPECT_EQ(split.bands().high, whole.bands().high) << chunk;
    }
    EXPECT_EQ(whole.bands().length(), 3u);
    // A full-scale square wave gives 1.
    std::vector<std::uint8_t> square;
    for (int g = 0; g < 80; ++g)
        for (int c = 0; c < 4; ++c) {
            // Alternates between the two ends of the 16-bit range, written low byte first. The
            // positive end is 32767/32768, slightly below 1, which the tolerance of 1e-4 covers.
            const std::int16_t v = (g % 2) ? 32767 : -32768;
            square.push_back(static_cast<std::uint8_t>(v & 0xff));
            square.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        }
    DjBandReader full;
    full.feed(square.data(), square.size());
    EXPECT_NEAR(full.bands().full.at(0), 1.0, 1e-4);
}

TEST(DjLoudnessLog, ReadsTheLastSummary) {
    const std::string one = "  I:  -20.5 LUFS\n  Peak:  -3.25 dBFS\n";
    EXPECT_EQ(parseLoudness(one), std::make_pair(std::optional<double>(-20.5), std::optional<double>(-3.25)));
    // The second summary has to win for both values. Its peak of -inf gives no value, and the 1.5
    // of the first summary must not fill the gap.
    const std::string two = "Summary:\n    I:  -9.0 LUFS\n    Peak: 1.5 dBFS\n[x] Summary:\n\n    I:  -11.0 LUFS\n"
                            "    Peak:   -inf dBFS\n";
    EXPECT_EQ(parseLoudness(two), std::make_pair(std::optional<double>(-11.0), std::optional<double>()));
    EXPECT_EQ(parseLoudness("nothing here"), std::make_pair(std::optional<double>(), std::optional<double>()));
}

// ---------------------------------------------------------------------------------------------
// Finding the converter

void program(const fs::path& p, mode_t mode = 0755) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), mode);
}

TEST(DjDecoderSearch, TakesTheHighestVersionOfAnExactlyNamedProgram) {
    TempFolder dir;
    const fs::path tools = dir.path() / "tools";
    // The folder does not exist yet; the search must come back empty instead of failing.
    EXPECT_FALSE(findDjDecoder(tools));
    program(tools / "ffmpeg" / "a" / "FFmpeg");
    EXPECT_FALSE(findDjDecoder(tools)) << "the name is compared with its letter case";
    program(tools / "ffmpeg" / "9.0" / "ffmpeg");
    program(tools / "ffmpeg" / "10.0" / "bin" / "ffmpeg");
    program(tools / "ffmpeg" / "11.0" / "ffmpeg", 0644);  // not executable
    fs::create_directories(tools / "ffmpeg" / "12.0");
    // The symbolic link has the highest version but is passed over, as is the 11.0 copy without
    // the execute bit. That leaves 10.0, which beats 9.0 only when versions are compared as
    // numbers.
    fs::create_symlink(tools / "ffmpeg" / "9.0" / "ffmpeg", tools / "ffmpeg" / "12.0" / "ffmpeg");
    EXPECT_EQ(findDjDecoder(tools), tools / "ffmpeg" / "10.0" / "bin" / "ffmpeg");
    // A check that refuses a copy passes it over; the components come only after the tools.
    const auto refuse10 = [](const fs::path& p, bool) { return p.string().find("10.0") == std::string::npos; };
    EXPECT_EQ(findDjDecoder(tools, {}, refuse10), tools / "ffmpeg" / "9.0" / "ffmpeg");
    const fs::path components = dir.path() / "components";
    program(components / "ffmpeg" / "99" / "ffmpeg");
    // Version 99 among the components loses to 10.0: the order of the places counts before the
    // version.
    EXPECT_EQ(findDjDecoder(tools, components), tools / "ffmpeg" / "10.0" / "bin" / "ffmpeg");
    fs::remove_all(tools);
    EXPECT_EQ(findDjDecoder(tools, components), components / "ffmpeg" / "99" / "ffmpeg");
    // The second argument tells the check whether the copy lies under the tools. Only a component
    // is left here, so this check refuses it and nothing is found.
    EXPECT_FALSE(findDjDecoder(tools, components, [](const fs::path&, bool tools) { return tools; }));
}

TEST(DjDecoderSearch, ComparesVersionsAsNumbers) {
    EXPECT_LT(naturalCompare("/t/9.0/ffmpeg", "/t/10.0/ffmpeg"), 0);
    EXPECT_LT(naturalCompare("/t/6.1/ffmpeg", "/t/7.0/ffmpeg"), 0);
    // The parts are whole numbers, not decimals: 10 is above 9, although 7.10 would be the smaller
    // decimal.
    EXPECT_GT(naturalCompare("/t/7.10", "/t/7.9"), 0);
    // Equal as numbers: plain text decides.
    EXPECT_LT(naturalCompare("/t/07", "/t/7"), 0);
    EXPECT_EQ(naturalCompare("/t/7", "/t/7"), 0);
}

TEST(DjDecoderRun, KeepsThePerFrameLogQuietOnEveryConverter) {
    const std::string value = ebur128FrameLog(kFfmpeg);
    EXPECT_TRUE(value == "quiet" || value == "verbose");
    // This platform's converter refuses "quiet": the run then uses "verbose", which logs nothing
    // at the run's level; the graph must be accepted either way.
    const std::vector<std::string> args = djDecoderArguments("/x/a b.wav", value);
    // The checks below read fixed positions, so adding or moving an argument means changing them
    // too. The ASSERT also keeps the indexing in range.
    ASSERT_EQ(args.size(), 23u);
    // The space stays inside one argument without quotes, and the file: prefix makes FFmpeg read
    // the name as a local path whatever characters it holds.
    EXPECT_EQ(args[12], "file:/x/a b.wav");
    EXPECT_NE(args[17].find("framelog=" + value), std::string::npos);
}

}  // namespace
}  // namespace kestova::dj
