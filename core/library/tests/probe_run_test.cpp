// Running the real ffprobe and ffmpeg, and fake probers that misbehave.
#include <kestova/library/indexer.hpp>
#include <kestova/library/probe_run.hpp>

// The indexer's asynchronous runtime stays inside the module: its public headers bring no Asio.
#ifdef ASIO_DETAIL_CONFIG_HPP  // every Asio header includes asio/detail/config.hpp
#error "kestova/library/indexer.hpp or probe_run.hpp includes Asio"
#endif

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "media_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::fixture;
using testing::TempDir;

// The tests below start these exact files, so both tools must be installed there.
const fs::path kFfprobe = "/usr/bin/ffprobe";
const fs::path kFfmpeg = "/usr/bin/ffmpeg";

// Writes a small shell program that stands in for ffprobe or ffmpeg and ignores the arguments it
// is given. The stream is a temporary, so the file is flushed and closed before it is made
// executable and run.
fs::path script(const TempDir& dir, const std::string& name, const std::string& body) {
    const fs::path p = dir.path() / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

TEST(ProbeRun, FactsOfRealFiles) {
    struct Case {
        const char* file;
        bool has_video;
        std::optional<uint32_t> width, height;
        std::optional<std::string> container;
    } cases[] = {
        {"mp3_320.mp3", false, {}, {}, "mp3"},
        {"cover.mp3", false, {}, {}, "mp3"},  // the embedded picture is not a video
        {"flac_24_96.flac", false, {}, {}, "flac"},
        {"video.mkv", true, 320, 240, "matroska"},
        {"hd.mp4", true, 1920, 1080, "mov"},
    };
    for (const auto& c : cases) {
        auto r = probe_media_blocking(kFfprobe, fixture(c.file).string());
        // Fatal, because the checks below look inside the result.
        ASSERT_TRUE(r.has_value()) << c.file << ": " << r.error().text();
        EXPECT_EQ(r->has_video, c.has_video) << c.file;
        EXPECT_EQ(r->width, c.width) << c.file;
        EXPECT_EQ(r->height, c.height) << c.file;
        EXPECT_EQ(r->container, c.container) << c.file;
        ASSERT_TRUE(r->duration) << c.file;
        // The fixtures last about one second; the tolerance leaves room for what codecs and
        // containers add or round.
        EXPECT_NEAR(*r->duration, 1.0, 0.1) << c.file;
    }
}

// Each row breaks one step of a run: the file, the path, the time limit, the exit status, the
// amount of output, the exit after the output, the report itself or the start of the program. All
// of them must surface as metadata errors.
TEST(ProbeRun, FailuresAreMetadataErrors) {
    TempDir dir;
    const fs::path corrupt = dir.path() / "corrupt.mp4";
    std::ofstream(corrupt) << std::string(4096, '\x7f');
    // The fake probers outlast every limit given here, so that only the limit under test can end
    // them: a run that ends in another way gives another message.
    const auto sleeper = script(dir, "sleeps", "sleep 300");
    // The output is a valid, empty report, so the exit status alone can make this run fail.
    const auto failing = script(dir, "fails", "echo '{}'; exit 1");
    // More than the 4 MiB cap, then a long sleep: the cap ends the run long before the deadline.
    const auto flooding = script(dir, "floods", "head -c 5000000 /dev/zero; sleep 300");
    // Prints a valid report and closes its output, but does not exit. The reader sees the end of
    // the output at once, so it is exit_wait that ends the run, not the deadline.
    const auto lingering = script(dir, "lingers", "echo '{\"streams\": []}'; exec 1>&-; sleep 300");
    // Exits with success and prints well-formed JSON, so the error must come from reading the
    // report.
    const auto garbled = script(dir, "garbles", "echo '{\"streams\": 3}'");

    ProbeLimits short_deadline;
    short_deadline.deadline = 300ms;
    ProbeLimits short_exit_wait;
    short_exit_wait.exit_wait = 300ms;
    struct Case {
        fs::path program;
        std::string media;
        ProbeLimits limits;
        std::string error_start;
    } cases[] = {
        {kFfprobe, fixture("not_audio.mp3").string(), {}, "metadata could not be read: ffprobe could not read the file"},
        {kFfprobe, corrupt.string(), {}, "metadata could not be read: ffprobe could not read the file"},
        {kFfprobe, "relative/song.mp3", {}, "metadata could not be read: relative media path"},
        {sleeper, corrupt.string(), short_deadline, "metadata could not be read: ffprobe timed out"},
        {failing, corrupt.string(), {}, "metadata could not be read: ffprobe could not read the file"},
        {flooding, corrupt.string(), {}, "metadata could not be read: ffprobe could not read the file"},
        {lingering, corrupt.string(), short_exit_wait, "metadata could not be read: ffprobe could not read the file"},
        {garbled, corrupt.string(), {}, "metadata could not be read: "},
        {dir.path() / "absent", corrupt.string(), {}, "metadata could not be read: "},
    };
    for (const auto& c : cases) {
        auto r = probe_media_blocking(c.program, c.media, c.limits);
        ASSERT_FALSE(r.has_value()) << c.program;
        EXPECT_TRUE(r.error().message().starts_with(c.error_start)) << c.program << ": " << r.error().message();
        // Holds in both directions: the sleeper must report a timeout and no other row may. The
        // last two rows need this, as their expected prefix stops before the cause.
        EXPECT_EQ(r.error().message().find("timed out") != std::string::npos, c.program == sleeper)
            << c.program << ": " << r.error().message();
    }
}

// Takes the size from the raw JSON report, not from a ProbeResult, and relies on the picture being
// stream 0.
std::pair<int, int> picture_size(const fs::path& jpg) {
    auto report = testing::probe_json(jpg);
    const auto& s = report["streams"][0];
    return {s["width"].get<int>(), s["height"].get<int>()};
}

// For hd.mp4 the width 1920 shrinks to 360 and the height to 360 * 1080 / 1920 = 202.5, which
// becomes the even 202. The 200 x 100 video is already below 360 and keeps its size.
TEST(ProbeRun, FramesKeepTheAspectAndNeverEnlarge) {
    TempDir dir;
    struct Case {
        const char* file;
        std::pair<int, int> size;
    } cases[] = {{"hd.mp4", {360, 202}}, {"small.mp4", {200, 100}}};
    for (const auto& c : cases) {
        const fs::path out = dir.path() / (std::string(c.file) + ".jpg");
        auto r = extract_video_frame_blocking(kFfmpeg, 0.1, fixture(c.file).string(), out.string(), 1, 360);
        ASSERT_TRUE(r.has_value()) << r.error().text();
        EXPECT_EQ(picture_size(out), c.size) << c.file;
    }
}

TEST(ProbeRun, FailedFramesLeaveNoFile) {
    TempDir dir;
    const fs::path out = dir.path() / "1.jpg";
    // An audio file has no picture to grab, and the failed attempt must not leave an empty or
    // partial JPEG behind.
    auto r = extract_video_frame_blocking(kFfmpeg, 1.0, fixture("mp3_320.mp3").string(), out.string(), 1, 360);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "thumbnail could not be created: no frame could be extracted");
    EXPECT_FALSE(fs::exists(out));

    const auto sleeper = script(dir, "sleeps", "sleep 20");
    FrameLimits quick;
    quick.deadline = 300ms;
    // The same r is assigned again, so each check must stand before the next call.
    r = extract_video_frame_blocking(sleeper, 1.0, fixture("hd.mp4").string(), out.string(), 1, 360, quick);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "thumbnail could not be created: ffmpeg timed out");

    // A relative output path is refused while the arguments are built, so this message has the
    // metadata prefix and not the thumbnail one.
    r = extract_video_frame_blocking(kFfmpeg, 1.0, fixture("hd.mp4").string(), "out.jpg", 1, 360);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "metadata could not be read: relative media path");
}

// The seek point is a tenth of the duration, at most 30 seconds: 100 gives 10, and 1200 would give
// 120 but is held at 30. Without a duration it is 1 second.
TEST(ProbeRun, SeekTimeOfThumbnails) {
    EXPECT_DOUBLE_EQ(thumbnail_seek_seconds(std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(thumbnail_seek_seconds(1200.0), 30.0);
    EXPECT_DOUBLE_EQ(thumbnail_seek_seconds(100.0), 10.0);
}

TEST(ProbeRun, CancellingKillsTheProberInFlight) {
    TempDir dir;
    const auto sleeper = script(dir, "sleeps", "sleep 20");
    ProbeLimits limits;
    // Shared between this thread, which passes it in with the limits, and the thread that cancels.
    limits.canceller = std::make_shared<JobCanceller>();
    std::thread cancel([c = limits.canceller] {
        std::this_thread::sleep_for(200ms);
        c->cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    auto r = probe_media_blocking(sleeper, "/nowhere.mp3", limits);
    // Joined before any check, because destroying a std::thread that is still joinable ends the
    // process.
    cancel.join();
    EXPECT_FALSE(r.has_value());
    // The script sleeps for 20 seconds, so a finish within 5 shows that the run was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A run that starts after the cancel is killed at once.
    EXPECT_FALSE(probe_media_blocking(sleeper, "/nowhere.mp3", limits).has_value());
    // Measured from the same start, so both runs together must fit into the 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace kestova::library
