// The converter, screenshot and recorder calls through their bodies: before the services run, then
// on a started indexer and downloads service with the shipped tools.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "fixture_library.hpp"
#include "in_process_calls.hpp"
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/api/media_tools.hpp"
#include "kestova/converter/left_parts.hpp"
#include "kestova/library/indexer.hpp"

namespace kestova::app::api {
namespace {

namespace fs = std::filesystem;

ConvertOptions options(const fs::path& out) {
    ConvertOptions o;
    o.quality = "high";
    o.outDir = out.string();
    return o;
}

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
    std::ofstream(part) << "half";
    converter::set_running_parts_folder(root / "data" / "running-conversions");
    auto claim = converter::claim_output_path(root / "out", "song", std::string_view("mp3"));
    ASSERT_TRUE(claim);
    converter::note_running_parts("c5-0", part, *claim);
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
    EXPECT_TRUE(body(fn::appShutdown{}));
    fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace kestova::app::api
