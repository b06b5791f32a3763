// The installation of a downloaded update through the bodies, on the started indexer, converter,
// recorder and downloads service: each kind of media work holds it back while it runs, and the
// installer starts once none runs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "kestova/app/api/bodies.hpp"
#include "kestova/download/components.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/update/update_engine.hpp"
#include "support/recording_desk.hpp"
#include "support/update_signing.hpp"

namespace kestova::app::api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The whole answer is compared, code and message together. All three kinds of work expect this one
// text, so a recording or a post-processing download is also refused with the wording about a
// conversion.
constexpr const char* kHeldBack = "update_converting: A conversion is running; install once it is finished";

// Polls every 20 ms and tests `done` before the clock, so a condition that already holds returns
// true without sleeping. The limit is only looked at between calls: a `done` that blocks is not
// cut short.
template <class Pred>
bool wait_until(Pred done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Folds success and failure into one string, so a failed comparison prints the actual error.
// "installed" only says that the call succeeded; that the installer really ran is shown by its
// marker file.
std::string install_answer() {
    auto installed = body(fn::updatesInstall{});
    return installed ? "installed" : installed.error().text();
}

TEST(UpdatesInstall, EachMediaWorkOfTheStartedServicesHoldsItBack) {
    const fs::path tools = KV_TEST_SHIPPED_TOOLS_DIR;
    const auto found = download::ffmpeg_executable({"/nonexistent", tools});
    // With no executable found the path stays empty and still goes to the desk, whose `problem`
    // text decides whether the test is skipped.
    const fs::path ffmpeg = found ? fs::path(*found) : fs::path();
    static testing::Desk desk(ffmpeg);
    if (!desk.problem.empty()) GTEST_SKIP() << desk.problem;
    // mkdtemp writes the final name over the X characters, so this must be a writable array, and
    // `root` may be read from it only after the call.
    char tmpl[] = "/tmp/kv-updates-api-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl, data = root / "data", out = root / "out";
    fs::create_directories(data);
    fs::create_directories(out);
    const std::string db = (root / "kestova.db").string();

    // A verified installer of a newer release, ready from an earlier run; it leaves a marker.
    update::set_update_engine_options({"http://127.0.0.1:1", testing::test_key().public_raw});
    const fs::path marker = root / "installed.marker";
    const std::string installer = "#!/bin/sh\necho installed > '" + marker.string() + "'\n";
    // The manifest is built from the same `installer` string that is written to disk below, so any
    // change to the script has to reach both. Its 0.5.0 is newer than the 0.4.0 given to
    // updatesStart.
    const std::string envelope = testing::envelope(testing::manifest_json("http://127.0.0.1:1", "stable", "0.5.0", installer));
    std::ofstream(data / "kestova-update.exe", std::ios::binary) << installer;
    std::ofstream(data / "kestova-update.json", std::ios::binary)
        << update::serialize_saved({envelope, update::UpdateChannel::stable, std::nullopt, true});

    // The saved installer, its envelope and the test key are in place before this point, because
    // `ready` is asserted right after updatesStart, without waiting.
    ASSERT_TRUE(body(fn::indexerStart{}, db, data.string(), OptText(tools.string())));
    ASSERT_TRUE(body(fn::getStart{}, (root / "downloads").string()));
    ASSERT_TRUE(body(fn::updatesStart{}, std::string("0.4.0"), data.string(), db));
    auto status = body(fn::updatesStatus{});
    ASSERT_TRUE(status) << status.error().text();
    ASSERT_TRUE(status->ready);

    // A conversion: long enough to be running when asked.
    const fs::path input = root / "long.mkv";
    // 120 seconds at 30 frames per second give 3600 frames. The ultrafast preset keeps making this
    // input short, while the later conversion to webm has all of them to work through.
    platform::ProcessSpec make{ffmpeg, {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=duration=120:rate=30:size=640x360", "-c:v", "libx264", "-preset",
                                        "ultrafast", "-f", "matroska", input.string()},
                               platform::Stdio::null, platform::Stdio::null, platform::Stdio::null, false};
    // No output is piped, so the exit grace runs from the start: the whole encode gets the limit.
    auto made = platform::run_to_completion(make, 0, platform::Deadline::after(120s), 120s);
    ASSERT_TRUE(made && made->status.success());
    ConvertOptions options;
    options.quality = "high";
    options.outDir = out.string();
    auto added = body(fn::converterAdd{}, std::string("video"), std::string("webm"), Texts{input.string()}, options);
    ASSERT_TRUE(added) << added.error().text();
    ASSERT_TRUE(body(fn::converterStart{}, false));
    ASSERT_TRUE(wait_until([] { return body(fn::converterRunning{}); }));
    EXPECT_EQ(install_answer(), kHeldBack) << "while converting";
    body(fn::converterStop{});
    // The conversion must be over before the recording starts. Both are refused with the same
    // text, so one still running would let the next check pass for the wrong reason.
    ASSERT_TRUE(wait_until([] { return !body(fn::converterRunning{}); }));

    // A recording, from its start to its abort.
    RecordOptions record;
    record.mode = "region";
    record.width = 320;
    record.height = 240;
    record.format = "gif";
    record.fps = 30;
    record.quality = "medium";
    record.folder = (root / "videos").string();
    auto recording = body(fn::recorderStart{}, record);
    ASSERT_TRUE(recording) << recording.error().text();
    EXPECT_EQ(install_answer(), kHeldBack) << "while recording";
    body(fn::recorderAbort{});
    ASSERT_EQ(body(fn::recorderStatus{}).state, "idle");

    // A download whose engine has entered its post-processing.
    auto service = downloads::lookup_downloads_service();
    ASSERT_TRUE(service);
    {
        // The block closes this second connection before the service is asked to change the row.
        // The task is inserted directly as 'downloading', so no real transfer is needed to reach
        // the processing state.
        auto c = storage::open_database(db);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->execute("INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, "
                               "dest_dir, file_name, created_at, updated_at, total_bytes) VALUES ('t-processing', "
                               "'http://127.0.0.1:1/x', '127.0.0.1', 'T', 'video', 'http', 'mp4', 'downloading', 0, ?1, "
                               "'x.mp4', 1, 1, 100)",
                               (root / "downloads").string()));
    }
    ASSERT_TRUE((*service)->manager()->set_task_state("t-processing", storage::TaskState::Processing));
    EXPECT_EQ(install_answer(), kHeldBack) << "while a download is post-processing";
    // Leaving Processing ends the last hold; without this step the final install would still be
    // refused.
    ASSERT_TRUE((*service)->manager()->set_task_state("t-processing", storage::TaskState::Canceled));

    // Held back each time, and nothing changed: with no media work the installer starts.
    status = body(fn::updatesStatus{});
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->ready);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(install_answer(), "installed");
    // The call can answer before the script has written its marker, hence the wait of up to 10
    // seconds.
    EXPECT_TRUE(wait_until([&] { return fs::exists(marker); }, 10s));
    // The database, data folder and downloads folder all lie under `root`, so the services are
    // shut down before it is deleted.
    EXPECT_TRUE(body(fn::appShutdown{}));
    fs::remove_all(root);
}

}  // namespace
}  // namespace kestova::app::api
