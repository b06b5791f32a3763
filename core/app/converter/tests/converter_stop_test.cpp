// A stop against the start of a run: whenever it lands, the run ends and no job converts on.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>

#include "converter_test_support.hpp"

namespace kestova::converter {
namespace {

using namespace kestova::converter::testing;

// A stop that lands while the run's workers are starting, at moments spread over the time they
// take to begin, with the queue's lock in demand so that a worker may wait for it: however it
// lands, no job converts on after it. A worker that took its job just after the stop fired
// converted that job to its end.
TEST(ConverterStop, AStopWhileTheWorkersStartLeavesNoJobConverting) {
    const auto tools = shipped_tools();
    if (!tools) GTEST_SKIP() << "no shipped ffmpeg in this build";
    const fs::path out = temp_folder("kv-converter-stop");
    ASSERT_FALSE(out.empty());
    // The shipped ffmpeg at its input's pace: each 30 s job would run 30 s unless stopped.
    const fs::path paced = out.parent_path() / (out.filename().string() + "-paced-ffmpeg");
    std::ofstream(paced) << "#!/bin/sh\nexec " << tools->ffmpeg.string() << " -re \"$@\"\n";
    ::chmod(paced.c_str(), 0755);
    EventLog log;
    ConverterQueue queue(test_services(ConverterTools{paced, tools->ffprobe}, log, 4));
    api::ConvertOptions options;
    options.quality = "high";
    options.outDir = out.string();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.add("video", "webm", {inputs().longClip.string()}, options));

    std::atomic<bool> asking{true};
    std::thread asker([&] {
        while (asking) (void)queue.running();
    });
    std::mt19937 random(79);
    std::uniform_int_distribution<int> pause_us(0, 400);
    for (int round = 0; round < 150 && !::testing::Test::HasFailure(); ++round) {
        ASSERT_TRUE(queue.start(true));
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(pause_us(random));
        while (std::chrono::steady_clock::now() < until) {
        }
        queue.stop();
        if (!eventually([&] { return !queue.running(); }, std::chrono::seconds(10))) {
            ADD_FAILURE() << "a job kept converting after the stop of round " << round;
            queue.stop();  // its own signal, set by now
            EXPECT_TRUE(eventually([&] { return !queue.running(); }));
        }
    }
    asking = false;
    asker.join();
    for (const auto& job : queue.jobs()) EXPECT_EQ(job.state, "stopped") << job.id;
    EXPECT_TRUE(fs::is_empty(out));
    fs::remove(paced);
    fs::remove_all(out);
}

}  // namespace
}  // namespace kestova::converter
