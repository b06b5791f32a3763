// The downloads service's pure rules: the resource plans, the text cleaner, task ids and the
// playlist folder name.
#include <gtest/gtest.h>

#include <set>

#include "kestova/downloads/download_tasks.hpp"
#include "kestova/downloads/downloads_service.hpp"

namespace kestova::downloads {
namespace {

TEST(ResourcePlan, FollowsTheModeTheConcurrencyAndTheProcessors) {
    using std::chrono::milliseconds;
    struct Case {
        ResourceMode mode;
        uint64_t concurrency, cpus;
        ResourcePlan plan;
    };
    // The second plan value is the requested concurrency held within the mode's range: balanced
    // turns 0 into 1 and 20 into 3, performance turns 20 into 8, and eco turns 8 into 1. A
    // processor count of 0 gives the same third and fourth values as a single processor.
    const Case cases[] = {
        {ResourceMode::balanced, 3, 8, {milliseconds(1000), 3, 1, 4, 2, 360, true, false}},
        {ResourceMode::balanced, 0, 8, {milliseconds(1000), 1, 1, 4, 2, 360, true, false}},
        {ResourceMode::balanced, 20, 1, {milliseconds(1000), 3, 1, 1, 2, 360, true, false}},
        {ResourceMode::performance, 20, 8, {milliseconds(1000), 8, 2, 8, 4, 480, true, false}},
        {ResourceMode::performance, 2, 1, {milliseconds(1000), 2, 1, 1, 4, 480, true, false}},
        {ResourceMode::performance, 4, 0, {milliseconds(1000), 4, 1, 1, 4, 480, true, false}},
        {ResourceMode::eco, 8, 16, {milliseconds(2000), 1, 1, 1, 1, 240, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan_for(c.mode, c.concurrency, c.cpus), c.plan)
            << resource_mode_text(c.mode) << " " << c.concurrency << " " << c.cpus;
    // The real count depends on the machine running the test, so only its lower bound can be
    // checked.
    EXPECT_GE(logical_cpu_count(), 1u);
}

TEST(CleanText, ControlsBecomeBlanksAndBlankIsNothing) {
    EXPECT_EQ(clean_text(std::string("\tA\u0085B  ")), "A B");
    EXPECT_EQ(clean_text(std::string("   ")), std::nullopt);
    EXPECT_EQ(clean_text(std::nullopt), std::nullopt);
    // At most 300 characters, counted as characters, not bytes.
    std::string long_text;
    for (int i = 0; i < 400; ++i) long_text += "é";
    // Each é takes two bytes in UTF-8, so 800 bytes go in and 300 characters, or 600 bytes, come
    // out.
    EXPECT_EQ(clean_text(long_text)->size(), 600u);
}

TEST(TaskId, HexMillisecondsThenAFourDigitCounter) {
    std::set<std::string> ids;
    // Four hex digits hold 65536 values, so 70000 ids take the counter past a full turn; they stay
    // distinct only if the millisecond part has changed when a counter value returns.
    for (int i = 0; i < 70000; ++i) ids.insert(new_task_id());
    EXPECT_EQ(ids.size(), 70000u);  // the counter wraps, the time has moved on by then
    const auto id = new_task_id();
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The last four digits are the counter; what stands before them is the time in hex.
    const auto millis = std::stoull(id.substr(0, id.size() - 4), nullptr, 16);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(millis, static_cast<unsigned long long>(now));
    // The one-minute margin leaves room for a slow run between making the id and reading the
    // clock.
    EXPECT_GT(millis + 60000, static_cast<unsigned long long>(now));
}

TEST(PlaylistFolder, SafeShortAndNeverEmpty) {
    // Device names get an underscore in front whatever their case, and even with an extension. The
    // length limit is 48 bytes: 47 letters plus the two-byte é make 49, so the whole é goes.
    const std::pair<std::string, std::string> cases[] = {
        {"Best of: 2024?", "Best of_ 2024_"},
        {"...", "download"},
        {"", "download"},
        {"con", "_con"},
        {"Lpt1.mix", "_Lpt1.mix"},
        {std::string(60, 'a'), std::string(48, 'a')},
        {std::string(47, 'a') + "é", std::string(47, 'a')},  // never cut inside a character
        {std::string(47, 'a') + " b", std::string(47, 'a')},   // no trailing blank once cut
    };
    for (const auto& [title, folder] : cases) EXPECT_EQ(playlist_folder_name(title), folder) << title;
}

}  // namespace
}  // namespace kestova::downloads
