/*
 * Checks how a title and an extension become one file name, and which extensions are refused.
 * Tables pair raw input with the exact name expected, so a changed rule shows up as a changed row.
 */
#include <gtest/gtest.h>

#include <string>

#include "kestova/download/file_names.hpp"

using namespace kestova::download;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(SanitizeFileName, MakesOneSafeName) {
    // Device names are judged by the part before the first dot, so "con.backup" gets an underscore
    // too. The cut counts bytes: 300 two-byte letters keep 88, which is 176 bytes, or 180 with
    // ".mp4". The added underscore counts as well: "_con." and 171 letters make 176. Some literals
    // are split because a hex escape would swallow a following letter such as b.
    struct Case {
        std::string title;
        std::string extension;
        std::string name;
    } cases[] = {
        {"CON", "mp4", "_CON.mp4"},
        {"con.backup", "mp4", "_con.backup.mp4"},
        {"lpt9 ", "mp4", "_lpt9.mp4"},
        {"COM10", "mp4", "COM10.mp4"},
        {"COM0", "mp4", "COM0.mp4"},
        {"a/b:c?", "mp4", "a_b_c_.mp4"},
        {"a\"*<>\\|", "mp4", "a______.mp4"},
        {"___", "mp4", "download.mp4"},
        {"...", "mp4", "download.mp4"},
        {"", "mp4", "download.mp4"},
        {"  two   words  ", "mp4", "two words.mp4"},
        {"\t\n\r", "mp4", "download.mp4"},
        {"no\xC2\xA0" "break\xE3\x80\x80ideographic", "mp4", "no break ideographic.mp4"},
        {"bell\x07" "and\xC2\x85next", "mp4", "bell and next.mp4"},
        {".hidden.", "mp4", "hidden.mp4"},
        {"Ça va · déjà", ".MP4", "Ça va · déjà.mp4"},
        {"x", "...M4a", "x.m4a"},
        {repeat("a", 300), "mp4", repeat("a", 176) + ".mp4"},
        {repeat("\xC3\xA9", 300), "mp4", repeat("\xC3\xA9", 88) + ".mp4"},
        {repeat("a", 175) + ".b", "mp4", repeat("a", 175) + ".mp4"},  // cut to "a….", dot dropped
        {"con." + repeat("a", 200), "mp4", "_con." + repeat("a", 171) + ".mp4"},
    };
    for (const auto& c : cases) {
        auto name = sanitize_file_name(c.title, c.extension);
        ASSERT_TRUE(name) << c.title;
        EXPECT_EQ(*name, c.name) << c.title;
        EXPECT_LE(name->size(), kMaxNameBytes) << c.title;
    }
}

TEST(SanitizeFileName, RefusesBadExtensions) {
    // Nothing left after the dot, an inner dot, nine characters, a space and a non-ASCII letter
    // are refused, not repaired.
    for (const char* ext : {"", ".", "tar.gz", "abcdefghi", "mp 4", "m\xC3\xA9"}) {
        auto name = sanitize_file_name("title", ext);
        ASSERT_FALSE(name) << ext;
        EXPECT_EQ(name.error(), NamingError::InvalidExtension);
    }
    EXPECT_EQ(make_error_code(NamingError::InvalidExtension).message(), "invalid file extension");
    EXPECT_EQ(make_error_code(NamingError::TooManyDuplicates).message(), "too many files with the same name");
}
