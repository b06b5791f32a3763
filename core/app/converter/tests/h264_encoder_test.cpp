// The encoder trial on scripted programs that stand in for FFmpeg: each candidate's exit code, a
// trial that hangs, a missing program, and the process-wide answer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "kestova/converter/h264_encoder.hpp"

namespace kestova::converter {
namespace {

namespace fs = std::filesystem;

// Checks encoder detection against shell scripts in a fresh folder for each test, so neither a
// real FFmpeg nor graphics hardware affects the trials. Each script appends its arguments to one
// shared "calls" file, then picks its exit code by matching them. Tests compare the encoder chosen
// and read that file to learn what was run.
class EncoderTrial : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-encoder-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A program that answers each candidate named in its arguments by the given shell case arms.
    fs::path script(const std::string& name, const std::string& arms) {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, before the script is run;
        // Linux refuses to execute a file still open for writing. Arguments that match no arm exit
        // with 1, so a candidate left out of `arms` fails.
        std::ofstream(p) << "#!/bin/sh\necho \"$*\" >> " << (dir / "calls").string() << "\ncase \"$*\" in\n"
                         << arms << "\n*) exit 1;;\nesac\n";
        ::chmod(p.c_str(), 0755);
        return p;
    }
    // Counts one line per script run, and gives 0 when no script has created the file.
    int calls() {
        std::ifstream in(dir / "calls");
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    fs::path dir;
};

const H264Platform kWindowsLike{{"h264_nvenc", "h264_qsv", "h264_mf"}, "libopenh264", "constrained_baseline"};

TEST_F(EncoderTrial, EachCandidateByItsExitCode) {
    struct Case {
        const char* arms;
        const char* chosen;
    };
    // In the fourth case nvenc exits with 3 and the other two reach the default exit 1, which
    // leaves the software encoder. In the last, nvenc dies by a signal, which must count as a
    // failure and move on to qsv.
    const std::vector<Case> cases = {
        {"*h264_nvenc*) exit 0;;", "h264_nvenc"},
        {"*h264_qsv*) exit 0;;", "h264_qsv"},
        {"*h264_mf*) exit 0;;", "h264_mf"},  // the first two fail
        {"*h264_nvenc*) exit 3;;", "libopenh264"},
        {"*h264_nvenc*) kill -9 $$;;\n*h264_qsv*) exit 0;;", "h264_qsv"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto program = script("ffmpeg" + std::to_string(n++), c.arms);
        EXPECT_EQ(detect_h264_encoder(program, kWindowsLike), c.chosen) << c.arms;
    }
    // A program that cannot be started gives the software encoder, not an error.
    EXPECT_EQ(detect_h264_encoder(dir / "missing", kWindowsLike), "libopenh264");
    // The trial's own command line.
    fs::remove(dir / "calls");
    // The earlier cases' record is gone, so the first line read below comes from this run.
    detect_h264_encoder(script("args", "*h264_nvenc*) exit 0;;"), kWindowsLike);
    std::ifstream in(dir / "calls");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "-hide_banner -loglevel error -f lavfi -i color=c=black:s=320x240:d=0.2 -c:v h264_nvenc -f null -");
}

TEST_F(EncoderTrial, AHungTrialIsKilledAtItsLimit) {
    const auto program = script("hang", "*h264_nvenc*) sleep 60;;\n*h264_qsv*) exit 0;;");
    const auto t0 = std::chrono::steady_clock::now();
    // The script would sleep for 60 s, so finishing within 10 s shows that the 500 ms limit ended
    // the trial.
    EXPECT_EQ(detect_h264_encoder(program, kWindowsLike, std::chrono::milliseconds(500)), "h264_qsv");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

// The answer lasts for the whole process, so no earlier test in the same process may call
// h264_encoder with another program.
TEST_F(EncoderTrial, TheFirstAnswerStaysForTheProcess) {
    const auto program = script("qsv", "*h264_qsv*) exit 0;;");
    EXPECT_EQ(h264_encoder(program), "h264_qsv");
    const int after_first = calls();
    // A new trial of the missing program could not give qsv, so this answer must be the stored
    // one.
    EXPECT_EQ(h264_encoder(dir / "missing"), "h264_qsv");
    EXPECT_EQ(calls(), after_first);  // no program started
}

TEST(EncoderPlatform, OneRowPerPlatform) {
    const auto& p = h264_platform();
#ifdef _WIN32
    EXPECT_EQ(p.software, "libopenh264");
#else
    EXPECT_EQ(p.software, "libx264");
    // Vector equality also checks the order, which decides the candidate tried first.
    EXPECT_EQ(p.candidates, (std::vector<std::string_view>{"h264_nvenc", "h264_qsv"}));
#endif
}

}  // namespace
}  // namespace kestova::converter
