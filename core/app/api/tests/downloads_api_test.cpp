// The downloads family's calls that need no running service (the link check, the proposed output
// folders) and the daily extractor check's rule.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "kestova/app/api/bodies.hpp"
#include "kestova/downloads/extractor_update_check.hpp"

namespace kestova::app::api {
namespace {

TEST(DownloadsApi, CheckLinkAnswersTheNormalFormOrTheCode) {
    // The tag object picks the overload, so the body runs directly, without the bridge. The outer
    // spaces go, and the scheme and host become lower case.
    const LinkCheck ok = body(fn::getCheckLink{}, " HTTP://Example.org/a ");
    EXPECT_EQ(ok.url, "http://example.org/a");
    EXPECT_EQ(ok.host, "example.org");
    EXPECT_EQ(body(fn::getCheckLink{}, "").error, "empty");
}

// The environment is this process's: the cases set it and put it back.
class DefaultFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"USERPROFILE", "HOME", "XDG_CONFIG_HOME"}) {
            const char* v = ::getenv(name);
            // The value is copied, since the pointer from getenv may not outlive the unsetenv that
            // follows.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // A variable that was not set is removed again, not left as an empty string.
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }
    // The names can stay plain pointers because they are string literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DefaultFolders, UnderTheUserFoldersOrRelativeWithoutAny) {
    ::setenv("USERPROFILE", "/home/demo", 1);
    EXPECT_EQ(body(fn::captureDefaultDir{}), "/home/demo/Pictures/Kestova/Captures");
    EXPECT_EQ(body(fn::converterDefaultDir{}), "/home/demo/Videos/Kestova/Converti");
    EXPECT_EQ(body(fn::recorderDefaultDir{}), "/home/demo/Videos/Kestova");
    // Asking for a default folder only proposes a path; it creates nothing.
    EXPECT_FALSE(std::filesystem::exists("/home/demo/Pictures/Kestova"));
    ::unsetenv("USERPROFILE");
    // With all three variables unset there is no base folder, so the path is relative.
    EXPECT_EQ(body(fn::recorderDefaultDir{}), "Videos/Kestova");
}

TEST(ExtractorCheck, DueOnceADayHasPassed) {
    const int64_t now = 1'800'000'000'000;
    const int64_t hour = 3'600'000;
    struct Case {
        // The last check's time as stored text, in milliseconds; none means no check yet. Text
        // that is no whole number counts as due.
        std::optional<std::string> stored;
        bool due;
    } cases[] = {
        {std::nullopt, true},
        {std::to_string(now - 23 * hour), false},
        {std::to_string(now - 24 * hour), true},
        {std::to_string(now + hour), false},  // a clock set back
        {"\"yesterday\"", true},
        {"1.5", true},
    };
    for (const auto& c : cases) EXPECT_EQ(downloads::extractor_check_due(c.stored, now), c.due) << c.stored.value_or("none");
}

}  // namespace
}  // namespace kestova::app::api
