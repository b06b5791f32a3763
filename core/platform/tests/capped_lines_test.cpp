/*
 * Checks the line splitter and the stderr tail on streams with known results. The splitter cases
 * go through split in several chunk sizes, since the lines must not depend on where the stream is
 * cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestova/platform/process.hpp"

using namespace kestova::platform;

namespace {

std::vector<std::string> split(const std::string& stream, std::size_t chunk) {
    CappedLineSplitter splitter;
    std::vector<std::string> lines;
    // The chunk size must be above zero, or the loop would not advance.
    for (std::size_t i = 0; i < stream.size(); i += chunk) splitter.feed(std::string_view(stream).substr(i, chunk), lines);
    splitter.finish(lines);
    return lines;
}

struct LineCase {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
};

}  // namespace

TEST(CappedLines, SplitsCapsAndDecodes) {
    // In the first case 4097 bytes are kept and the rest is dropped up to the line feed, so "ok"
    // arrives whole. Some literals are written in two parts because a hex escape would otherwise
    // take in a following "b".
    const std::vector<LineCase> cases = {
        {"long line then ok", std::string(10000, 'x') + "\nok\n", {std::string(4097, 'x'), "ok"}},
        {"carriage returns stripped", "abc\r\r\n", {"abc"}},
        {"last line without line feed", "one\nabc", {"one", "abc"}},
        {"empty stream", "", {}},
        {"lone line feed", "\n", {""}},
        {"invalid bytes replaced", "a\xff" "b\xc3\n", {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
        {"multibyte kept", "d\xC3\xA9j\xC3\xA0\n", {"d\xC3\xA9j\xC3\xA0"}},
    };
    for (const auto& c : cases) {
        // Chunk sizes that cut lines, line feeds and characters at every place.
        for (std::size_t chunk : {1u, 3u, 8192u}) {
            EXPECT_EQ(split(c.stream, chunk), c.lines) << c.name << ", chunk " << chunk;
        }
    }
}

TEST(CappedLines, TailKeepsLastThirtyLinesCutToCharacters) {
    StderrTail tail;
    std::string stream;
    for (int i = 1; i <= 45; ++i) stream += "line " + std::to_string(i) + "\n";
    tail.feed(stream);
    tail.finish();
    const auto lines = tail.lines();
    // Of 45 lines the last 30 remain, so the oldest is 45 - 30 + 1 = 16.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "line 16");
    EXPECT_EQ(lines.back(), "line 45");

    // The tail counts characters, not bytes: 2,000 two-byte letters stay whole, while 5,000 ASCII
    // letters (capped at 4,097 bytes as a line) are cut to 4,096 characters.
    StderrTail wide;
    std::string e_acute;
    for (int i = 0; i < 2000; ++i) e_acute += "\xC3\xA9";
    wide.feed(e_acute + "\n" + std::string(5000, 'a') + "\n");
    // Both lines already ended in a line feed, so this call adds no third one.
    wide.finish();
    ASSERT_EQ(wide.lines().size(), 2u);
    EXPECT_EQ(wide.lines()[0], e_acute);
    EXPECT_EQ(wide.lines()[1], std::string(4096, 'a'));
}
