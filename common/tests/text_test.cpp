/*
 * Checks the UTF-8 helpers on well-formed and malformed input: decoding, validation, trimming,
 * cutting, lower-casing and classifying. Malformed bytes are never dropped; the decoder yields one
 * U+FFFD for each, while trimming and cutting leave the bytes as they are.
 */
#include "kestova/common/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestova::text {
namespace {

std::u32string decoded(std::string_view s) {
    std::u32string out;
    for (const auto& [c, at] : decode_utf8(s)) {
        // An entry whose offset equals the length marks the end of the input and carries no
        // character, so it must not be added.
        if (at == s.size()) break;
        out += c;
    }
    return out;
}

TEST(Text, MalformedBytesDecodeAsOneReplacementEach) {
    struct Case {
        std::string_view in;
        std::u32string out;
    } cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
        {"\xC0\xA0", U"\uFFFD\uFFFD"},          // overlong space: not white space
        {"\xE0\x80\xA0", U"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE3\x80", U"\uFFFD\uFFFD"},            // truncated at the end
        {"\x80x", U"\uFFFDx"},
        {"\xFF", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decoded(c.in), c.out) << c.in;
        std::string round;
        for (char32_t ch : c.out) append_utf8(round, ch);
        // Encoding the expected scalars again gives back the input only if no byte was replaced,
        // which makes it an independent test of validity.
        EXPECT_EQ(valid_utf8(c.in), round == c.in) << c.in;
    }
    EXPECT_TRUE(valid_utf8("\xEF\xBF\xBD"));  // U+FFFD itself is well-formed
}

TEST(Text, TrimCutAndLower) {
    EXPECT_EQ(trim_white("\u00A0\u3000 Song \t\u2003"), "Song");
    EXPECT_EQ(trim_white(" \n "), "");
    EXPECT_EQ(trim_white("\xC0\xA0x"), "\xC0\xA0x");
    EXPECT_EQ(first_scalars("\u00E9t\u00E9", 2), "\u00E9t");
    EXPECT_EQ(first_scalars("\x80\x80z", 2), "\x80\x80");  // stray bytes count one each
    EXPECT_EQ(first_scalars("ab", 5), "ab");
    EXPECT_EQ(drop_controls("a\tb\u0085c\x7F"), "abc");
    EXPECT_EQ(unicode_lower("ABC Def"), "abc def");
    // U+0130 lowers to two scalars, "i" and a combining dot, so the result can hold more scalars
    // than the input.
    EXPECT_EQ(unicode_lower("\u00C9T\u00C9 STRASSE \u0130"), "\u00E9t\u00E9 strasse i\u0307");  // root rules
    // Beyond letters and ASCII digits this covers an Arabic-Indic digit, a Roman numeral and a
    // fraction, so a test for decimal digits alone would fail.
    for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0663', U'\u2167', U'\u00BD'}) EXPECT_TRUE(is_alphanumeric(c)) << static_cast<uint32_t>(c);
    for (char32_t c : {U'-', U'_', U' ', U'\u00B7', U'\u2013', U'\uFFFD'}) EXPECT_FALSE(is_alphanumeric(c)) << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace kestova::text
