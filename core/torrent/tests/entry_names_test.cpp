#include "kestova/torrent/entry_names.hpp"

#include <gtest/gtest.h>

namespace kestova::torrent {
namespace {

TEST(EntryNames, ReasonsInRuleOrder) {
    const std::optional<std::string_view> ok;
    const struct {
        std::string_view name;
        std::optional<std::string_view> reason;
    } cases[] = {
        {"", kReasonDotName},
        {".", kReasonDotName},
        {"..", kReasonDotName},
        {"...", kReasonTrailing},
        {"a\tb", kReasonSeparator},
        {"a\u0085b ", kReasonSeparator},  // before the trailing-space rule
        {"a\\b", kReasonSeparator},
        {"a/b", kReasonSeparator},
        {std::string_view("a\0b", 3), kReasonSeparator},
        {"a\x7f", kReasonSeparator},
        {"a:b", kReasonForbidden},
        {"what?.", kReasonForbidden},  // before the trailing-dot rule
        {"x*", kReasonForbidden},
        {"say \"hi\"", kReasonForbidden},
        {"name.", kReasonTrailing},
        {"name ", kReasonTrailing},
        {"NUL ", kReasonTrailing},
        {"con", kReasonDevice},
        {"CON", kReasonDevice},
        {"Con.anything", kReasonDevice},
        {"con.txt", kReasonDevice},
        {"Aux.tar.gz", kReasonDevice},
        {"nul", kReasonDevice},
        {"cOnIn$", kReasonDevice},
        {"conout$.log", kReasonDevice},
        {"COM0", kReasonDevice},
        {"lpt9.bin", kReasonDevice},
        {"COM\u00B9", kReasonDevice},
        {"LPT\u00B3.txt", kReasonDevice},
        {"COM", ok},
        {"COM10", ok},
        {"COM\u00B4", ok},
        {"CONSOLE", ok},
        {"con_", ok},
        {" CON", ok},
        {"Readme.txt", ok},
        {"Песня о любви.mp3", ok},
        {".hidden", ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_entry_name(c.name), c.reason) << "name: " << c.name;
    }
}

TEST(EntryNames, DeviceReasonEndsWithTheEllipsis) {
    EXPECT_EQ(kReasonDevice.size(), 41u);
    EXPECT_EQ(kReasonDevice.substr(kReasonDevice.size() - 4), "\u2026)");
}

TEST(EntryNames, DecodingHonoursMarksAndIsStrict) {
    const NameEncoding utf8;
    const NameEncoding cp1251{"windows-1251"};
    const struct {
        std::string_view raw;
        const NameEncoding& encoding;
        std::optional<std::string> text;
    } cases[] = {
        {"plain.txt", utf8, "plain.txt"},
        {"\xEF\xBB\xBFm\xC3\xBAsica", cp1251, "m\u00FAsica"},  // the mark wins over the torrent's encoding
        {"\xEF\xBB\xBF", utf8, ""},
        {"\xEF\xBB\xBF\xFF", utf8, std::nullopt},
        {std::string_view("\xFF\xFEh\0i\0", 6), utf8, "hi"},
        {std::string_view("\xFE\xFF\0h\0i", 6), utf8, "hi"},
        {"\xFF\xFEh", utf8, std::nullopt},                       // odd number of bytes
        {std::string_view("\xFF\xFE\x00\xD8", 4), utf8, std::nullopt},  // lone surrogate
        {"caf\xE9", utf8, std::nullopt},
        {"\xCF\xE5\xF1\xED\xFF", cp1251, "\u041F\u0435\u0441\u043D\u044F"},
        {"x", NameEncoding{"no-such-encoding"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_name_component(c.raw, c.encoding), c.text) << "raw: " << c.raw;
    }
}

TEST(EntryNames, GuessesTheCodePageOfLegacyNames) {
    EncodingGuess all_utf8;
    all_utf8.feed("Music");
    all_utf8.feed("\u041F\u0435\u0441\u043D\u044F.mp3");
    EXPECT_EQ(all_utf8.guess().name, "UTF-8");

    // "Русская музыка", "Песня о любви.mp3", "Утренняя звезда.mp3" in windows-1251.
    EncodingGuess legacy;
    legacy.feed("\xD0\xF3\xF1\xF1\xEA\xE0\xFF \xEC\xF3\xE7\xFB\xEA\xE0");
    legacy.feed("\xCF\xE5\xF1\xED\xFF \xEE \xEB\xFE\xE1\xE2\xE8.mp3");
    legacy.feed("\xD3\xF2\xF0\xE5\xED\xED\xFF\xFF \xE7\xE2\xE5\xE7\xE4\xE0.mp3");
    EXPECT_EQ(legacy.guess().name, "windows-1251");

    // Western names in windows-1252 ("Café del Mar", "Señorita.mp3") stay Latin.
    EncodingGuess western;
    western.feed("Caf\xE9 del Mar");
    western.feed("Se\xF1orita.mp3");
    EXPECT_EQ(decode_strict("Caf\xE9 del Mar", western.guess()), "Caf\u00E9 del Mar");

    // Japanese names in Shift_JIS ("音楽", "さくら.mp3").
    EncodingGuess japanese;
    japanese.feed("\x89\xB9\x8A\x79");
    japanese.feed("\x82\xB3\x82\xAD\x82\xE7.mp3");
    EXPECT_EQ(japanese.guess().name, "Shift_JIS");
}

}  // namespace
}  // namespace kestova::torrent
