/*
 * Pins the text an error renders to: the message, then its causes, then a stack trace, with a
 * blank line between sections. Most cases build an error from fixed parts, so the text can be
 * compared exactly. The last test captures a real trace and can check only where it starts and
 * ends.
 */
#include "kestova/common/error.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace kestova {
namespace {

struct TextCase {
    const char* label;
    Error error;
    std::string expected;
};

TEST(ErrorText, FollowsTheCauseChainLayout) {
    const TextCase cases[] = {
        {"no cause", Error::from_parts("queue_full", {}), "queue_full"},
        {"one cause", Error::from_parts("m", {"c"}), "m\n\nCaused by:\n    c"},
        {"two causes", Error::from_parts("m", {"b", "c"}), "m\n\nCaused by:\n    0: b\n    1: c"},
        {"two-line first cause", Error::from_parts("m", {"x\ny", "z"}),
         "m\n\nCaused by:\n    0: x\n       y\n    1: z"},
        {"two-line single cause", Error::from_parts("m", {"x\ny"}), "m\n\nCaused by:\n    x\n    y"},
        {"back trace", Error::from_parts("m", {"c"}, "   0: frame\n   1: frame\n\n  "),
         "m\n\nCaused by:\n    c\n\nStack backtrace:\n   0: frame\n   1: frame"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.expected) << c.label;
}

TEST(ErrorText, NumbersRightAlignedInFiveCharacters) {
    // Eleven causes are the fewest that reach a two-digit index. The number takes five columns, "
    // 9" and then "   10", so the colons stay aligned.
    std::vector<std::string> causes(11, "c");
    std::string text = Error::from_parts("m", causes).text();
    EXPECT_NE(text.find("\n    9: c\n   10: c"), std::string::npos) << text;
}

TEST(ErrorChain, ContextAndCausesKeepOrderOutermostFirst) {
    Error lower = Error::from_parts("disk full", {});
    Error mid = lower.context("could not write the file");
    Error top = mid.context("could not save the playlist");
    EXPECT_EQ(top.text(),
              "could not save the playlist\n\nCaused by:\n    0: could not write the file\n    1: disk full");

    Error built = Error("outer").caused_by(Error::from_parts("a", {"b"}));
    EXPECT_EQ(built.causes(), (std::vector<std::string>{"a", "b"}));
}

TEST(ErrorBacktrace, TakenOnlyWhenSwitchedOn) {
    Error::set_backtraces_enabled(false);
    EXPECT_FALSE(Error("off").backtrace().has_value());
    Error::set_backtraces_enabled(true);
    Error on("on");
    // The switch is static and shared by the whole process, so it goes off before the ASSERT
    // below, which may leave the test early. The trace belongs to the error from its construction
    // on.
    Error::set_backtraces_enabled(false);
    ASSERT_TRUE(on.backtrace().has_value());
    EXPECT_NE(on.text().find("on\n\nStack backtrace:\n"), std::string::npos);
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(on.text().back())));
}

}  // namespace
}  // namespace kestova
