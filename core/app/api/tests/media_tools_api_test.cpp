// The converter, screenshot and recorder calls through their bodies: before the services run, then
// on a started indexer and downloads service with the shipped tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture_library.hpp"
#include "in_process_calls.hpp"
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/converter/left_parts.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::app::api {
namespace {

namespace fs = std::filesystem;

ConvertOptions options(const fs::path& out) {
    ConvertOptions o;
    o.quality = "high";
    o.outDir = out.string();
    return o;
}

#ifdef KV_TEST_SHIPPED_TOOLS_DIR
// What a program of the shipped FFmpeg prints on its standard output.
std::string run_tool(const fs::path& program, std::vector<std::string> arguments) {
    platform::ProcessSpec spec{program, std::move(arguments), platform::Stdio::null, platform::Stdio::pipe,
                               platform::Stdio::null, false};
    auto done = platform::run_to_completion(spec, 1 << 16, platform::Deadline::after(std::chrono::seconds(60)),
                                            std::chrono::seconds(5));
    EXPECT_TRUE(done && done->status.success()) << program;
    return done ? done->outputs.stdout_bytes : "";
}

// A segment as a recording writes it: H.264 in Matroska, `seconds` long.
void make_segment(const fs::path& ffmpeg, const fs::path& file, int seconds) {
    run_tool(ffmpeg, {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=duration=" + std::to_string(seconds) + ":rate=30:size=320x240", "-c:v", "libx264",
                      "-preset", "veryfast", "-g", "30", "-f", "matroska", file.string()});
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string head_of(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

double seconds_of(const fs::path& ffprobe, const fs::path& file) {
    return std::atof(run_tool(ffprobe, {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()}).c_str());
}
#endif

TEST(MediaToolCalls, NeedFfmpegFromTheDownloadsService) {
    EXPECT_EQ(body(fn::converterAdd{}, "audio", "mp3", Texts{"/tmp/a.wav"}, options("/tmp")).error().text(),
              "ffmpeg_missing");
    EXPECT_EQ(body(fn::converterStart{}, false).error().text(), "ffmpeg_missing");
    EXPECT_EQ(body(fn::captureEncode{}, "/tmp/a.png", "/tmp/a.jpg", "jpg").error().text(), "ffmpeg_missing");
    EXPECT_FALSE(body(fn::converterRunning{}));
    EXPECT_TRUE(body(fn::converterJobs{}).empty());
    body(fn::converterStop{});
    body(fn::converterClear{});
    body(fn::converterRemove{}, "c0-0");
}

TEST(MediaToolCalls, NeedTheIndexerThenFfmpeg) {
    RecordOptions o;
    o.mode = "region";
    o.width = o.height = 200;
    o.format = "mp4";
    o.fps = 30;
    o.quality = "high";
    o.folder = "/tmp/kv-never-made";
    EXPECT_EQ(body(fn::recorderPause{}).error().text(), "indexer not started");
    EXPECT_EQ(body(fn::recorderStop{}, "clip").error().text(), "indexer not started");
    EXPECT_EQ(body(fn::recorderEvents{}, StreamSink{31}).error().text(), "indexer not started");
    o.fps = 25;
    EXPECT_EQ(body(fn::recorderStart{}, o).error().text(), "fps 25 not supported");
    o.fps = 30;
    EXPECT_EQ(body(fn::recorderStart{}, o).error().text(), "ffmpeg_missing");
    EXPECT_EQ(body(fn::recorderRecover{}, "/tmp", "clip", Texts{}).error().text(), "indexer not started");
    body(fn::recorderSetMicMuted{}, true);
    const auto status = body(fn::recorderStatus{});
    EXPECT_EQ(status.state, "idle");
    EXPECT_TRUE(status.micMuted);
    body(fn::recorderSetMicMuted{}, false);
    body(fn::recorderAbort{});  // nothing to abort
    EXPECT_FALSE(fs::exists("/tmp/kv-never-made"));
}

#ifdef KV_TEST_SHIPPED_TOOLS_DIR
TEST(MediaToolCalls, ConvertAndEncodeOnTheStartedServices) {
    char tmpl[] = "/tmp/kv-converter-api-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    const auto in = fixtures::make_conversion_inputs(fs::temp_directory_path() / "kv-conversion-inputs");
    // What a killed conversion of an earlier run left: its part and the empty claim of its name.
    fs::create_directories(root / "out");
    const fs::path part = root / "out" / ".c5-0.part.mp3";
    const pid_t earlier = ::fork();  // the earlier run, which ends without forgetting its note
    ASSERT_GE(earlier, 0);
    if (earlier == 0) {
        converter::set_running_parts_folder(root / "data" / "running-conversions");
        converter::RunningParts parts;
        parts.stage = converter::RunningParts::Stage::running;
        parts.folder = fs::canonical(root / "out");
        parts.part = part.filename().string();
        auto claim = converter::claim_output_path(root / "out", "song", std::string_view("mp3"));
        if (!claim) ::_exit(1);
        parts.claim = *claim;
        std::ofstream(part) << "half";
        struct stat st {};
        ::lstat(part.c_str(), &st);
        parts.part_device = st.st_dev;
        parts.part_inode = st.st_ino;
        converter::note_running_parts("c5-0", parts);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(earlier, &status, 0), earlier);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(fs::is_empty(root / "out"));
    ASSERT_TRUE(body(fn::indexerStart{}, (root / "kestova.db").string(), (root / "data").string(),
                     std::string(KV_TEST_SHIPPED_TOOLS_DIR)));
    EXPECT_TRUE(fs::is_empty(root / "out"));  // both gone at the start
    ASSERT_TRUE(body(fn::getStart{}, (root / "downloads").string()));

    auto added = body(fn::converterAdd{}, "audio", "mp3", Texts{in.wav.string(), in.flac.string()}, options(root / "out"));
    ASSERT_TRUE(added) << added.error().text();
    ASSERT_EQ(added->size(), 2u);
    EXPECT_NEAR(added->front().source.duration, 2, 0.1);  // probed through the indexer's prober
    // The stream: every job's "converting" and its "done" reach the registered sink.
    testing::send_call<fn::converterEvents>(10, StreamSink{11});
    ASSERT_EQ(testing::reply_on(10), testing::Bytes{0});
    ASSERT_TRUE(body(fn::converterStart{}, true));  // the download settings give the workers
    std::set<std::string> done;
    for (std::size_t i = 0; done.size() < 2; ++i) {
        const auto frame = testing::Mailbox::instance().wait(11, i, std::chrono::seconds(120));
        ASSERT_TRUE(frame);
        const auto job = testing::value_of<ConvertJob>(*frame);
        if (job.state == "done") done.insert(job.id);
        ASSERT_NE(job.state, "failed") << job.error.value_or("");
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (body(fn::converterRunning{}) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto jobs = body(fn::converterJobs{});
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) {
        EXPECT_EQ(job.state, "done") << job.error.value_or("");
        EXPECT_TRUE(job.output && fs::exists(*job.output));
    }
    body(fn::converterClear{});
    EXPECT_TRUE(body(fn::converterJobs{}).empty());

    const fs::path shot = root / "out" / "shot.jpg";
    ASSERT_TRUE(body(fn::captureEncode{}, in.png.string(), shot.string(), "jpg"));
    EXPECT_GT(fs::file_size(shot), 0u);
    EXPECT_EQ(body(fn::captureEncode{}, in.png.string(), shot.string(), "png").error().text(), "format png not supported");
    // The recorder: with the indexer, a sink gets the status at once; stopping nothing answers so.
    testing::send_call<fn::recorderEvents>(12, StreamSink{13});
    ASSERT_EQ(testing::reply_on(12), testing::Bytes{0});
    const auto first = testing::Mailbox::instance().wait(13, 0, std::chrono::seconds(30));
    ASSERT_TRUE(first);
    EXPECT_EQ(testing::value_of<RecorderStatus>(*first).state, "idle");
    EXPECT_EQ(body(fn::recorderStop{}, "clip").error().text(), "not recording");

    // Recording folders left by a crash, through the C entry: the segments that hold frames are
    // joined under a free name in the recording's format, named after the word given and when
    // the folder's recording started (local time); a folder that gives nothing is told lost and
    // removed only when the caller names it again; what the recorder did not make stays.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const auto tools = downloads::service_ffmpeg_path();
    ASSERT_TRUE(tools);
    const fs::path videos = root / "videos";
    const fs::path kept = videos / ".kestova-rec-1766000000000-aB3xYz", cut = videos / ".kestova-rec-1766000000001-cD4eFg";
    const fs::path empty = videos / ".kestova-rec-1766000000002-hI5jKl", garbage = videos / ".kestova-rec-1766000000003-mN6oPq";
    for (const auto& f : {kept, cut, empty, garbage}) fs::create_directories(f);
    make_segment(tools->first, kept / "part-000.mkv", 2);
    make_segment(tools->first, kept / "part-002.mkv", 1);
    // Cut inside its header: more than 1024 bytes, no frame, yet it says it lasts 2 s.
    write_bytes(kept / "part-001.mkv", head_of(kept / "part-000.mkv", 3000));
    write_bytes(kept / "recording.txt", "mp4 30\n");
    for (const auto& f : {cut, empty, garbage}) write_bytes(f / "recording.txt", "mkv 30\n");
    // The segment being written when the app died: cut short, readable up to there.
    make_segment(tools->first, cut / "part-000.mkv", 2);
    make_segment(tools->first, videos / "whole.mkv", 2);
    write_bytes(cut / "part-001.mkv", head_of(videos / "whole.mkv", fs::file_size(videos / "whole.mkv") / 2));
    write_bytes(garbage / "part-000.mkv", std::string(4096, 'x'));
    // Not the recorder's: other names, a file, a link to a folder of segments elsewhere.
    const fs::path other = root / "elsewhere";
    fs::create_directories(other);
    make_segment(tools->first, other / "part-000.mkv", 1);
    fs::create_directories(videos / "kestova-rec-1766000000004");
    fs::copy_file(other / "part-000.mkv", videos / "kestova-rec-1766000000004" / "part-000.mkv");
    fs::create_directories(videos / ".kestova-rec-notes");
    fs::copy_file(other / "part-000.mkv", videos / ".kestova-rec-notes" / "part-000.mkv");
    write_bytes(videos / ".kestova-rec-1766000000005", "a file");
    fs::create_directory_symlink(other, videos / ".kestova-rec-1766000000006-link");
    const std::set<std::string> foreign{"kestova-rec-1766000000004", ".kestova-rec-notes", ".kestova-rec-1766000000005",
                                        ".kestova-rec-1766000000006-link", "whole.mkv"};

    auto found = testing::value_of<std::vector<RecoveredRecording>>(
        testing::call_on<fn::recorderRecover>(14, videos.string(), std::string("Recording"), Texts{}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].folder, kept.string());
    ASSERT_EQ(found[0].outcome, "saved") << found[0].error.value_or("");
    ASSERT_TRUE(found[0].recording);
    const fs::path saved = found[0].recording->path;
    EXPECT_EQ(saved, videos / "Recording 2025-12-17 19-33.mp4");
    EXPECT_EQ(found[0].recording->format, "mp4");
    EXPECT_NEAR(seconds_of(tools->second, saved), 3.0, 0.2);  // the two good segments, no gap for the cut one
    EXPECT_NEAR(found[0].recording->duration, 3.0, 0.2);
    EXPECT_EQ(found[0].recording->sizeBytes, fs::file_size(saved));
    EXPECT_FALSE(fs::exists(kept));
    ASSERT_EQ(found[1].outcome, "saved") << found[1].error.value_or("");
    EXPECT_EQ(found[1].recording->path, (videos / "Recording 2025-12-17 19-33.mkv").string());
    EXPECT_GT(found[1].recording->duration, 2.3);
    EXPECT_EQ(found[2].folder, empty.string());
    EXPECT_EQ(found[2].outcome, "lost");
    EXPECT_EQ(found[3].folder, garbage.string());
    EXPECT_EQ(found[3].outcome, "lost");
    EXPECT_TRUE(fs::exists(empty) && fs::exists(garbage));  // until the user has been told

    found = testing::value_of<std::vector<RecoveredRecording>>(testing::call_on<fn::recorderRecover>(
        15, videos.string(), std::string("Recording"), Texts{empty.string(), garbage.string()}));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(fs::exists(empty) || fs::exists(garbage));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(videos)) left.insert(e.path().filename().string());
    EXPECT_TRUE(left.count("Recording 2025-12-17 19-33.mp4") && left.count("Recording 2025-12-17 19-33.mkv"));
    for (const auto& name : foreign) EXPECT_TRUE(left.count(name)) << name;
    EXPECT_TRUE(fs::exists(other / "part-000.mkv"));
    EXPECT_EQ(left.size(), foreign.size() + 2);
    EXPECT_EQ(testing::error_of(testing::call_on<fn::recorderRecover>(16, std::string("videos"), std::string("x"), Texts{})),
              "folder must be absolute");
    EXPECT_TRUE(body(fn::appShutdown{}));
    fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace kestova::app::api
