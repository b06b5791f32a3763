// The argument lists run against the real ffprobe and ffmpeg, and their reports read back.
#include <kestova/library/probe.hpp>
#include <kestova/library/quality.hpp>

#include <fstream>

#include <gtest/gtest.h>

#include "media_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::run;

// Does the whole round trip for one file: build the arguments, run ffprobe, read what it printed.
// A non-zero status is recorded without stopping, so the caller still gets the reader's result.
Result<ProbeResult> probe(const fs::path& file) {
    auto args = ffprobe_arguments(file.string());
    EXPECT_TRUE(args.has_value());
    testing::Run r = run("ffprobe", *args);
    EXPECT_EQ(r.status, 0) << file;
    return read_probe_report(r.out);
}

TEST(ProbeTools, ReportsOfRealFiles) {
    using N = std::optional<uint32_t>;
    using S = std::optional<std::string>;
    // An empty value in the fact columns must be absent from the result, but an empty label means
    // only that the label is not compared. Some containers come back under another name than the
    // file's extension: .m4a gives "mov" and .opus gives "ogg".
    struct Case {
        const char* file;
        bool has_video;
        S audio_codec, video_codec, container;
        N width, sample_rate, bit_depth;
        std::optional<std::string> label;
    } cases[] = {
        {"mp3_320.mp3", false, "mp3", {}, "mp3", {}, 44100, {}, "MP3 320"},
        {"cover.mp3", false, "mp3", {}, "mp3", {}, 44100, {}, "MP3 320"},
        {"flac_24_96.flac", false, "flac", {}, "flac", {}, 96000, 24, "FLAC 24/96"},
        {"pcm.wav", false, "pcm_s16le", {}, "wav", {}, 44100, 16, "PCM_S16LE 16/44"},
        {"pcm.aiff", false, "pcm_s16be", {}, "aiff", {}, 44100, 16, "PCM_S16BE 16/44"},
        {"aac.m4a", false, "aac", {}, "mov", {}, 44100, {}, {}},
        {"vorbis.ogg", false, "vorbis", {}, "ogg", {}, 44100, {}, {}},
        {"opus.opus", false, "opus", {}, "ogg", {}, 48000, {}, {}},
        {"video.mkv", true, "vorbis", "mpeg4", "matroska", 320, 44100, {}, "MATROSKA"},
        {"hd.mp4", true, "aac", "mpeg4", "mov", 1920, 44100, {}, "MOV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = probe(fixture(c.file));
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_EQ(r->has_video, c.has_video);
        EXPECT_EQ(r->audio_codec, c.audio_codec);
        EXPECT_EQ(r->video_codec, c.video_codec);
        EXPECT_EQ(r->container, c.container);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->sample_rate, c.sample_rate);
        EXPECT_EQ(r->bit_depth, c.bit_depth);
        ASSERT_TRUE(r->duration.has_value());
        EXPECT_NEAR(*r->duration, 1.0, 0.1);
        // A video's result may lack a bit rate, because the format's rate is not used for it; for
        // audio there has to be one.
        if (!c.has_video) {
            EXPECT_TRUE(r->bit_rate.has_value());
        }
        if (c.label) {
            EXPECT_EQ(quality_label(*r), c.label);
        }
    }
    // The one fixture whose bit rate is checked exactly; the loop only asks that audio has some
    // rate.
    auto mp3 = probe(fixture("mp3_320.mp3"));
    EXPECT_EQ(mp3->bit_rate, 320u);
}

TEST(ProbeTools, FrameGrabKeepsTheAspectAndNeverEnlarges) {
    testing::TempDir dir;
    // The derived side goes to the nearest even number, which can be up or down. For the 320 x 240
    // video.mkv with an edge of 100 the height is 75, halfway between two even numbers, and
    // becomes 76.
    struct Case {
        const char* video;
        uint32_t edge;
        uint32_t width, height;
    } cases[] = {
        {"hd.mp4", 360, 360, 202},  // 202.5 rounded to an even height
        {"small.mp4", 360, 200, 100},
        {"video.mkv", 100, 100, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.video);
        const fs::path out = dir.path() / (std::string(c.video) + ".jpg");
        auto args = extract_frame_arguments(0.5, (fixture(c.video)).string(), out.string(), 2, c.edge);
        ASSERT_TRUE(args.has_value());
        ASSERT_EQ(run("ffmpeg", *args).status, 0);
        // The JPEG goes back through the same reader. Its single picture carries no cover flag, so
        // it is reported with a size like a video stream.
        auto picture = probe(out);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
    }
}

TEST(ProbeTools, InputsAreFilesOnly) {
    // A path that looks like a protocol stays a file name: ffprobe finds no such file.
    testing::TempDir dir;
    // A folder really named "http:" puts that text in the middle of an absolute path. The probe
    // must succeed, since everything behind the "file:" prefix is a plain name.
    const fs::path odd = dir.path() / "http:";
    fs::create_directories(odd);
    fs::copy_file(fixture("mp3_320.mp3"), odd / "x.mp3");
    auto args = ffprobe_arguments((odd / "x.mp3").string());
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(run("ffprobe", *args).status, 0);
    // A playlist that points at another protocol is refused by the allow-list.
    const fs::path list = dir.path() / "list.m3u8";
    std::ofstream(list) << "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/x.mp3\n";
    // The playlist is a local file and may be opened, but its entry needs a protocol other than
    // "file", so ffprobe has to fail.
    EXPECT_NE(run("ffprobe", ffprobe_arguments(list.string()).value()).status, 0);
}

// A "%" in a path is a character: pictures and a video in "Pictures %d" are probed and read as
// themselves by ffprobe and ffmpeg, a JPEG named ".png" too.
TEST(ProbeTools, PercentSignsInInputPathsAreTakenLiterally) {
    testing::TempDir dir;
    const fs::path folder = dir.path() / "Pictures %d";
    fs::create_directories(folder);
    const fs::path picture = folder / "picture.jpg";
    // Without "-update 1" ffmpeg's image writer would take the "%d" in the folder name for a frame
    // number and write to a different path.
    ASSERT_EQ(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1", "-update",
                             "1", "file:" + picture.string()})
                  .status,
              0);
    // JPEG data under a .png name, so the extension cannot be what decides how it is decoded.
    fs::copy_file(picture, folder / "100% %d.png");
    fs::copy_file(fixture("hd.mp4"), folder / "clip %03d.mp4");
    for (const char* name : {"picture.jpg", "100% %d.png", "clip %03d.mp4"}) {
        SCOPED_TRACE(name);
        const auto p = probe(folder / name);
        ASSERT_TRUE(p) << p.error().message();
        // The clip comes from the 1920-wide hd.mp4, while both pictures are copies of the 64 x 48
        // one made above.
        EXPECT_EQ(p->width, std::string(name).find("clip") == 0 ? 1920u : 64u);
    }
    // The frame is written outside the "%d" folder, so that only the input path holds a percent
    // sign.
    const fs::path frame = dir.path() / "frame.jpg";
    auto args = extract_frame_arguments(0.5, (folder / "clip %03d.mp4").string(), frame.string(), 1, 32);
    ASSERT_TRUE(args);
    EXPECT_EQ(run("ffmpeg", *args).status, 0);
    EXPECT_TRUE(fs::exists(frame));
    // Names that hold no "%" or name no picture reach ffmpeg as they always did.
    EXPECT_EQ(ffmpeg_input_arguments("/p/100%.mp4"),
              (std::vector<std::string>{"-protocol_whitelist", "file", "-i", "file:/p/100%.mp4"}));
    // An image name without a percent sign gets the plain arguments too, so the extension alone
    // changes nothing.
    EXPECT_EQ(ffmpeg_input_arguments("/p/a.png"), (std::vector<std::string>{"-protocol_whitelist", "file", "-i", "file:/p/a.png"}));
}

}  // namespace
}  // namespace kestova::library
