// The converter's pure rules: command lines, names, durations, progress lines, error texts,
// option checks and free output names.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "kestova/common/text.hpp"
#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/converter/h264_encoder.hpp"
#include "kestova/converter/converter_queue.hpp"
#include "kestova/converter/output_names.hpp"
#include "kestova/converter/screenshot_encoding.hpp"

namespace kestova::converter {
namespace {

namespace fs = std::filesystem;

// Joins without quoting, so a mismatch prints as a readable command line. An argument that holds a
// blank looks the same here as two arguments.
std::string joined(const Args& args) {
    std::string out;
    for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

// Options that pass valid_options for a plain action such as mp4. The folder has to be set, since
// a blank one is refused; tests change single fields from here.
api::ConvertOptions opts(std::string quality = "high") {
    api::ConvertOptions o;
    o.quality = std::move(quality);
    o.outDir = "/out";
    return o;
}

struct ArgsCase {
    const char* what;
    ConversionInput in;
    std::string expected;  // the arguments after the inputs, joined by blanks
};

// Builds an input with the encoder fixed to libx264, so the expected command lines do not depend
// on the platform's encoders. The defaults describe one file of 1080 lines and 60 seconds whose
// source rate is given as 0.
ConversionInput input(std::string category, std::string action, api::ConvertOptions o, uint32_t height = 1080,
                      uint32_t kbps = 0, double duration = 60, std::vector<fs::path> inputs = {"/m/a.mp4"}) {
    return ConversionInput{std::move(category), std::move(action), std::move(inputs), std::move(o), "libx264",
                           height, 0, kbps, duration};
}

TEST(ConversionArgs, ByCategoryAndAction) {
    // Lets a row change a few options in place while the others keep the values of opts().
    auto with = [](auto f) {
        auto o = opts();
        f(o);
        return o;
    };
    // In the rows with a plain video rate, maxrate is 1.5 times and bufsize twice that rate, with
    // fractions dropped: 1181k gives 1771k and 2362k. The quality scales the rate: at 720 lines
    // "high" gives 5000k and "small" 1750k. For the target size, 10 MB over 60 seconds is about
    // 1333 kbit/s, and the 128k of sound leaves about 1205, so the expected 1181k stays a little
    // below. The 3gp row reads its encoder and profile from h264_platform(), because it uses the
    // software encoder whatever the input names.
    const std::vector<ArgsCase> cases = {
        {"mp4 from source rate, scaled", input("video", "mp4", with([](auto& o) { o.quality = "source"; o.height = 720; }), 1080, 12000),
         "-vf scale=-2:'min(720,ih)' -c:v libx264 -b:v 12000k -maxrate 18000k -bufsize 24000k -pix_fmt yuv420p "
         "-c:a aac -b:a 192k -movflags +faststart"},
        {"mp4 of an unknown height uses the base of height 1", input("video", "mp4", with([](auto& o) { o.height = 720; }), 0),
         "-vf scale=-2:'min(720,ih)' -c:v libx264 -b:v 1200k -maxrate 1800k -bufsize 2400k -pix_fmt yuv420p "
         "-c:a aac -b:a 192k -movflags +faststart"},
        {"mov", input("video", "mov", opts("medium"), 1080),
         "-c:v libx264 -b:v 4800k -maxrate 7200k -bufsize 9600k -pix_fmt yuv420p -c:a aac -b:a 192k"},
        {"mkv copy", input("video", "mkv", opts("source")), "-map 0 -c copy"},
        {"mkv re-encoded", input("video", "mkv", opts("small"), 720),
         "-map 0 -c:v libx264 -b:v 1750k -maxrate 2625k -bufsize 3500k -pix_fmt yuv420p -c:a copy -c:s copy"},
        {"webm rounds down", input("video", "webm", opts()),
         "-c:v libvpx-vp9 -b:v 5600k -row-mt 1 -deadline good -cpu-used 4 -c:a libopus -b:a 128k"},
        {"avi", input("video", "avi", with([](auto& o) { o.kbps = 128; }), 480),
         "-c:v mpeg4 -b:v 2500k -c:a libmp3lame -b:a 128k"},
        {"gif of 480 lines", input("video", "gif", with([](auto& o) { o.height = 480; })),
         "-vf fps=12,scale=853:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse -an"},
        {"3gp of 240 lines on the software encoder", input("video", "3gp", with([](auto& o) { o.height = 240; o.quality = "small"; })),
         "-vf scale=-2:'min(240,ih)' -fpsmax 30 -c:v " + std::string(h264_platform().software) + " -profile:v " +
             std::string(h264_platform().baseline_profile) +
             " -b:v 150k -maxrate 225k -bufsize 300k -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 -ar 44100 -f 3gp"},
        {"crop 16:9 with a height", input("video", "crop", with([](auto& o) { o.crop = "16:9"; o.height = 720; })),
         "-vf crop='trunc(min(iw,ih*16/9)/2)*2':'trunc(min(ih,iw*9/16)/2)*2',scale=-2:'min(720,ih)' -c:v libx264 "
         "-b:v 5000k -maxrate 7500k -bufsize 10000k -pix_fmt yuv420p -c:a copy"},
        {"frames every 0 seconds is one a second", input("video", "frames", opts()), "-vf fps=1/1 -q:v 3"},
        {"compress 2160 lines to 1080", input("video", "compress", with([](auto& o) { o.codec = "h264"; }), 2160),
         "-vf scale=-2:1080 -c:v libx264 -pix_fmt yuv420p -b:v 8000k -c:a aac -b:a 128k -ac 2 -movflags +faststart"},
        {"compress 720 lines adds no scale, to a target size",
         input("video", "compress", with([](auto& o) { o.codec = "h264"; o.targetMb = 10; }), 720),
         "-c:v libx264 -pix_fmt yuv420p -b:v 1181k -maxrate 1771k -bufsize 2362k -c:a aac -b:a 128k -ac 2 -movflags +faststart"},
        {"compress to av1", input("video", "compress", with([](auto& o) { o.codec = "av1"; o.quality = "small"; }), 720),
         "-c:v libsvtav1 -preset 8 -pix_fmt yuv420p10le -crf 36 -c:a aac -b:a 128k -ac 2 -movflags +faststart"},
        {"opus is capped at 256k", input("audio", "opus", with([](auto& o) { o.kbps = 320; })), "-vn -c:a libopus -b:a 256k"},
        {"mp3 default rate", input("audio", "mp3", opts()), "-vn -c:a libmp3lame -b:a 192k"},
        {"wav", input("audio", "wav", opts()), "-vn -c:a pcm_s16le"},
        {"webp image", input("image", "webp", opts("medium")), "-c:v libwebp -quality 65 -frames:v 1"},
        {"jpg image", input("image", "jpg", opts("small")), "-q:v 9 -frames:v 1 -update 1"},
        {"resize", input("image", "resize", with([](auto& o) { o.width = 800; })), "-vf scale='min(800,iw)':-2 -frames:v 1 -update 1"},
        {"resize keeping the width", input("image", "resize", opts()), "-frames:v 1 -update 1"},
    };
    for (const auto& c : cases) {
        const Args args = build_conversion_args(c.in);
        // One input takes exactly four arguments: the protocol whitelist, its value, -i and the
        // file. They are checked apart so that the rows need to list only what follows.
        const Args head(args.begin(), args.begin() + 4);
        EXPECT_EQ(joined(head), "-protocol_whitelist file -i file:/m/a.mp4") << c.what;
        EXPECT_EQ(joined(Args(args.begin() + 4, args.end())), c.expected) << c.what;
    }
}

// Cuts put an option before the input and joins repeat the input arguments, so these command lines
// are compared whole or from another offset than in the table above.
TEST(ConversionArgs, CutsAndJoins) {
    auto o = opts();
    o.fromMs = 1500;
    o.toMs = 4000;
    // -t is a length, not an end: 4000 - 1500 ms gives 2.500. -ss stands before -i, where FFmpeg
    // applies it to the input.
    EXPECT_EQ(joined(build_conversion_args(input("video", "cut", o))),
              "-ss 1.500 -protocol_whitelist file -i file:/m/a.mp4 -t 2.500 -map 0 -c copy");
    // With neither start nor end set, the cut adds no -ss and no -t and copies the whole input.
    EXPECT_EQ(joined(build_conversion_args(input("audio", "cut", opts()))),
              "-protocol_whitelist file -i file:/m/a.mp4 -map 0 -c copy");
    // The milliseconds are padded to three digits; without that, 65005 would read as 65.5.
    EXPECT_EQ(time_text(65005), "65.005");

    // The second name looks like FFmpeg's concat protocol. The "file:" prefix makes it a plain
    // file name, so it must reach the command line unchanged behind that prefix.
    const std::vector<fs::path> two = {"/m/a.mp4", "/m/concat:b.mp4|c.mp4"};
    auto join = input("video", "join", opts(), 720, 0, 10, two);
    // Each input is scaled and padded to one common frame, with the same frame rate, pixel format
    // and sample rate, because the concat filter needs matching streams.
    EXPECT_EQ(joined(build_conversion_args(join)),
              "-protocol_whitelist file -i file:/m/a.mp4 -protocol_whitelist file -i file:/m/concat:b.mp4|c.mp4 "
              "-filter_complex [0:v:0]scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
              "setsar=1,fps=30,format=yuv420p[v0];[0:a:0]aresample=48000[a0];"
              "[1:v:0]scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
              "setsar=1,fps=30,format=yuv420p[v1];[1:a:0]aresample=48000[a1];"
              "[v0][a0][v1][a1]concat=n=2:v=1:a=1[v][a] -map [v] -map [a] -c:v libx264 -b:v 5000k -maxrate 7500k "
              "-bufsize 10000k -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart");
    // The first argument is the wanted height, the other two the source's width and height.
    // 320x240 keeps its 4:3 shape.
    EXPECT_EQ(join_frame(240, 320, 240), (std::pair<uint32_t, uint32_t>{320, 240}));
    // An unknown source size falls back to 16:9: 720 lines give a width of 1280.
    EXPECT_EQ(join_frame(720, 0, 0), (std::pair<uint32_t, uint32_t>{1280, 720}));
    // Odd heights go down to an even one, and an upright source stays upright: 481 becomes 480,
    // and 480 * 1080 / 1920 is 270.
    EXPECT_EQ(join_frame(481, 1080, 1920), (std::pair<uint32_t, uint32_t>{270, 480}));

    auto audio_join = input("audio", "join", opts(), 0, 0, 10, two);
    const Args a = build_conversion_args(audio_join);
    // Two inputs take four arguments each, so the part under test starts at the ninth.
    EXPECT_EQ(joined(Args(a.begin() + 8, a.end())),
              "-filter_complex [0:a:0][1:a:0]concat=n=2:v=0:a=1[a] -map [a] -c:a libmp3lame -b:a 192k");
}

// Covers how the output's extension and stem follow from the action and the input's name, and how
// long the output is expected to last.
TEST(ConversionNames, ExtensionsStemsAndDurations) {
    struct Case {
        const char* category;
        const char* action;
        const char* input;
        std::optional<std::string> extension;
        std::string stem;
    };
    // One set of options serves all rows: the crop shows only in the stem of "crop" and the width
    // only in that of "resize". The colon of 16:9 becomes an x in the name.
    auto o = opts();
    o.crop = "16:9";
    o.width = 1280;
    // A cut keeps the input's extension in lower case, and falls back to mp4 or mp3 when it is
    // missing or as long as "longext". No extension at all stands for a folder, as with "frames".
    // The byte \xff is not valid UTF-8, so that stem becomes "conversion".
    const std::vector<Case> cases = {
        {"video", "cut", "/m/clip.MOV", "mov", "clip (extrait)"},
        {"video", "cut", "/m/clip", "mp4", "clip (extrait)"},
        {"audio", "cut", "/m/clip", "mp3", "clip (extrait)"},
        {"video", "cut", "/m/clip.longext", "mp4", "clip (extrait)"},
        {"video", "crop", "/m/holiday.mp4", "mp4", "holiday (16x9)"},
        {"video", "join", "/m/a.mkv", "mp4", "a (fusion)"},
        {"video", "compress", "/m/a.mkv", "mp4", "a (compressé)"},
        {"video", "frames", "/m/a.mkv", std::nullopt, "a (images)"},
        {"audio", "extract", "/m/a.mkv", "mp3", "a"},
        {"audio", "join", "/m/a.flac", "mp3", "a (fusion)"},
        {"image", "resize", "/m/p.JPG", "jpg", "p (1280 px)"},
        {"image", "resize", "/m/p", "png", "p (1280 px)"},
        {"audio", "opus", "/m/song.flac", "opus", "song"},
        {"video", "mp4", "/m/\xff.mkv", "mp4", "conversion"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_extension(c.category, c.action, c.input), c.extension) << c.input << " " << c.action;
        EXPECT_EQ(output_stem(c.action, o, c.input), c.stem) << c.input << " " << c.action;
    }

    // The source lasts 10 seconds and all inputs together 25, so a join that used the first input
    // alone would show up as 10.
    api::ConvertJob job;
    job.source.duration = 10;
    job.source.totalDuration = 25;
    job.action = "join";
    EXPECT_EQ(expected_duration(job, o), 25);
    job.action = "cut";
    // Without an end the cut runs to the end of the source: 10 - 2 = 8. With an end of 5 seconds
    // it is 5 - 2 = 3.
    o.fromMs = 2000;
    EXPECT_EQ(expected_duration(job, o), 8);
    o.toMs = 5000;
    EXPECT_EQ(expected_duration(job, o), 3);
    // A start past the end of the source gives 0, not -2.
    o.fromMs = 12000;
    o.toMs = 0;
    EXPECT_EQ(expected_duration(job, o), 0);
    // Only a cut looks at the start: fromMs is still 12000 here, yet the full 10 seconds count.
    job.action = "mp4";
    EXPECT_EQ(expected_duration(job, o), 10);
}

// Covers the progress lines that FFmpeg prints, the message taken from its error output and the
// length limit on that message.
TEST(ConversionProgress, LinesAndFailures) {
    // The value is in microseconds: 5000000 is 5 of 10 seconds, so 50 percent.
    EXPECT_EQ(progress_of_line("out_time_us=5000000", 10), 50.0);
    EXPECT_EQ(progress_of_line("out_time_us= +2500000 ", 10), 25.0);
    // A negative time counts as 0, and 20 of 10 seconds is held at 99, so a progress line alone
    // does not report 100.
    EXPECT_EQ(progress_of_line("out_time_us=-5", 10), 0.0);
    EXPECT_EQ(progress_of_line("out_time_us=20000000", 10), 99.0);
    EXPECT_EQ(progress_of_line("out_time_us=N/A", 10), std::nullopt);
    // Only the key out_time_us is read; a line with another time key gives no progress, even with
    // a number in it.
    EXPECT_EQ(progress_of_line("out_time_ms=5000000", 10), std::nullopt);
    EXPECT_EQ(progress_of_line("out_time_us=5000000", 0), std::nullopt);  // unknown duration: stays at 0

    EXPECT_EQ(failure_message(""), "FFmpeg failed");
    EXPECT_EQ(failure_message("  \n\t\n"), "FFmpeg failed");
    // The last line that is not blank is the message, with the blanks around it trimmed. With no
    // such line the general text above is used.
    EXPECT_EQ(failure_message("first\n  last one  \n\n"), "last one");

    // 299 letters and two é make 301 characters in 303 bytes; the cut keeps 300 characters, which
    // are 301 bytes.
    std::string long_text(299, 'a');
    long_text += "éé";  // characters, not bytes: the 300th is the first é
    EXPECT_EQ(cut_error_text(long_text), std::string(299, 'a') + "é");
}

// Covers which actions belong to which category, which option values are accepted for an action,
// and the form of job ids.
TEST(ConverterChecks, CategoriesAndOptions) {
    EXPECT_TRUE(known_conversion("video", "frames"));
    EXPECT_TRUE(known_conversion("audio", "extract"));
    EXPECT_TRUE(known_conversion("image", "ico"));
    // Both words are known on their own, but not as a pair: "crop" belongs to video, and "mp4" is
    // no image action.
    EXPECT_FALSE(known_conversion("audio", "crop"));
    EXPECT_FALSE(known_conversion("image", "mp4"));
    EXPECT_FALSE(known_conversion("text", "mp4"));

    struct Case {
        const char* what;
        std::string action;
        std::function<void(api::ConvertOptions&)> change;
        bool valid;
    };
    // Each row starts from valid options and changes only what it names, so a refusal comes from
    // that change. A height of 360 depends on the action, valid for 3gp but not for mp4. An end of
    // 0 means no end, which is why it passes with a later start while an end equal to the start
    // does not.
    const std::vector<Case> cases = {
        {"defaults", "mp4", [](auto&) {}, true},
        {"unknown quality", "mp4", [](auto& o) { o.quality = "best"; }, false},
        {"height 360 outside 3gp", "mp4", [](auto& o) { o.height = 360; }, false},
        {"height 360 of a 3gp preset", "3gp", [](auto& o) { o.height = 360; }, true},
        {"height 144 of a 3gp preset", "3gp", [](auto& o) { o.height = 144; }, true},
        {"height 1000", "3gp", [](auto& o) { o.height = 1000; }, false},
        {"rate 160", "mp3", [](auto& o) { o.kbps = 160; }, false},
        {"crop 21:9", "crop", [](auto& o) { o.crop = "21:9"; }, false},
        {"frames every 2 s", "frames", [](auto& o) { o.frameEvery = 2; }, false},
        {"width 640", "resize", [](auto& o) { o.width = 640; }, false},
        {"end equal to start", "cut", [](auto& o) { o.fromMs = 500; o.toMs = 500; }, false},
        {"end 0 with any start", "cut", [](auto& o) { o.fromMs = 500; o.toMs = 0; }, true},
        {"blank folder", "mp4", [](auto& o) { o.outDir = "  "; }, false},
    };
    for (const auto& c : cases) {
        auto o = opts();
        c.change(o);
        EXPECT_EQ(valid_options(c.action, o), c.valid) << c.what;
    }
    const auto a = new_job_id(), b = new_job_id();
    // left_parts.cpp accepts only ids of the form "c<digits>-<digits>"; with another first letter
    // a running part would not be noted at all.
    EXPECT_EQ(a[0], 'c');
    EXPECT_NE(a, b);
}

// Gives each test an empty folder of its own, because the functions under test look at what really
// exists on disk.
class OutputNames : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-names-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary: the file is written and closed by the end of the statement, so it
    // exists when the next call looks for it.
    void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
    fs::path dir;
};

// Nothing is created by unique_output_path, so each step that needs a taken name makes the file
// itself.
TEST_F(OutputNames, FreeTakenLongAndRefused) {
    EXPECT_EQ(unique_output_path(dir, "song", "mp3"), dir / "song.mp3");
    touch("song.mp3");
    // With the plain name and number 1 both taken, the search has to go on to 2.
    touch("song (1).mp3");
    EXPECT_EQ(unique_output_path(dir, "song", "mp3"), dir / "song (2).mp3");
    // Characters that cannot stand in a file name become underscores, and the extension is put in
    // lower case.
    EXPECT_EQ(unique_output_path(dir, "a/b:c", "MP4"), dir / "a_b_c.mp4");
    EXPECT_EQ(unique_output_path(dir, "frames", std::nullopt), dir / "frames");
    // A plain file blocks a folder's name as well: any entry counts as taken, whatever its kind.
    touch("frames");
    EXPECT_EQ(unique_output_path(dir, "frames", std::nullopt), dir / "frames (1)");
    // An extension that the sanitizer refuses comes back as its error, before the folder is looked
    // at.
    EXPECT_EQ(unique_output_path(dir, "x", "not valid").error(), download::NamingError::InvalidExtension);
    EXPECT_EQ(naming_error_text(download::NamingError::InvalidExtension), "invalid file extension");

    // 176 bytes of two-byte characters: the name fills 180 bytes, the suffix cuts it on a character.
    std::string stem;
    for (int i = 0; i < 88; ++i) stem += "é";
    const auto first = unique_output_path(dir, stem, "mp3");
    ASSERT_TRUE(first);
    // Takes the full-length name, so the second call has to make room for a number.
    std::ofstream(*first) << "x";
    const auto second = unique_output_path(dir, stem, "mp3");
    ASSERT_TRUE(second);
    const std::string name = second->filename().string();
    // The 4 bytes of ".mp3" and the 4 of " (1)" leave 172 for the stem, which is 86 of the 88
    // characters.
    EXPECT_LE(name.size(), 180u);
    EXPECT_EQ(name.substr(name.size() - 8), " (1).mp3");
    // A cut inside a two-byte character would leave half of it behind and fail here.
    EXPECT_TRUE(text::valid_utf8(name));
}

// The plain name and the numbers 1 to 9999 make ten thousand taken names. The test passes only
// while kMaxDuplicates is no higher than 9999, since a higher limit would find "clip (10000).mp4"
// free.
TEST_F(OutputNames, TenThousandTakenIsTooMany) {
    touch("clip.mp4");
    for (int i = 1; i <= 9999; ++i) touch("clip (" + std::to_string(i) + ").mp4");
    EXPECT_EQ(unique_output_path(dir, "clip", "mp4").error(), download::NamingError::TooManyDuplicates);
    EXPECT_EQ(naming_error_text(download::NamingError::TooManyDuplicates), "too many files with the same name");
}

// The output format is named with -f because encode_screenshot lets FFmpeg write to a name ending
// in ".part", which does not tell the format.
TEST(ScreenshotRules, Formats) {
    EXPECT_EQ(joined(*screenshot_format_args("jpg")), "-c:v mjpeg -q:v 2 -pix_fmt yuvj444p -frames:v 1 -f mjpeg");
    EXPECT_EQ(joined(*screenshot_format_args("webp")), "-c:v libwebp -quality 90 -lossless 0 -frames:v 1 -f webp");
    // An unknown format gives no arguments; encode_screenshot turns that into an error before any
    // file is made.
    EXPECT_FALSE(screenshot_format_args("png"));
}

}  // namespace
}  // namespace kestova::converter
