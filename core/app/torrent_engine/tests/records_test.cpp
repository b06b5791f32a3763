// The stored forms of the torrent settings and the file-selection check.
#include <gtest/gtest.h>

#include "kestova/torrent_engine/torrent_engine.hpp"

namespace kestova::torrent_engine {
namespace {

// Forty characters is the length of a SHA-1 info hash in hex. parse_records does not insist on it:
// the reads below accept "h" as a hash.
const std::string kHash(40, 'a');

TEST(TorrentRecordsJson, WritesFieldOrderAndReadsBothForms) {
    const std::vector<Record> records = {{kHash, "Film \"one\"", "/d/Torrents/x-0", true, 1'700'000'000},
                                         {kHash, "b", "/f", false, std::nullopt}};
    const std::string text = records_json(records);
    // The whole text is compared, so key order, the absence of spaces, the escaped quotes and null
    // for an absent finish time are all part of the stored form.
    EXPECT_EQ(text, "[{\"hash\":\"" + kHash +
                        "\",\"name\":\"Film \\\"one\\\"\",\"folder\":\"/d/Torrents/x-0\",\"sequential\":true,"
                        "\"finishedAt\":1700000000},{\"hash\":\"" +
                        kHash + "\",\"name\":\"b\",\"folder\":\"/f\",\"sequential\":false,\"finishedAt\":null}]");
    EXPECT_EQ(parse_records(text).value(), records);
    EXPECT_EQ(records_json({}), "[]");

    // Other key orders and extra keys, the optional fields absent, and the list form.
    const auto read = parse_records(R"([{"folder":"/f","name":"n","hash":"h","extra":[1]},["h","n","/f"],)"
                                    R"(["h","n","/f",true,-5]])");
    ASSERT_TRUE(read) << read.error().message();
    // The list form goes by position: hash, name, folder, sequential, finishedAt. The last two may
    // be left off, giving false and no time, and a negative time is kept as it is.
    EXPECT_EQ(read.value(), (std::vector<Record>{{"h", "n", "/f", false, std::nullopt},
                                                 {"h", "n", "/f", false, std::nullopt},
                                                 {"h", "n", "/f", true, -5}}));
}

TEST(TorrentRecordsJson, RefusesValuesOfTheWrongForm) {
    // Each text breaks one rule: for example, 9223372036854775808 is one more than a signed 64-bit
    // time can hold, 1 is no boolean, and a list of six has one element too many.
    for (const char* text : {
             "{oops",
             "{}",
             R"([{"hash":"h","name":"n"}])",
             R"([{"hash":"h","hash":"g","name":"n","folder":"/f"}])",
             R"([{"hash":"h","name":"n","folder":"/f","finishedAt":9223372036854775808}])",
             R"([{"hash":"h","name":"n","folder":"/f","sequential":1}])",
             R"([["h","n"]])",
             R"([["h","n","/f",false,null,6]])",
             "[7]",
         }) {
        auto read = parse_records(text);
        // Stops the test here, because error() below is only meaningful on a failed result.
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().message().rfind("invalid settings value: ", 0), 0u) << text;
    }
}

TEST(TorrentSharingJson, ReadsBothFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<Sharing> sharing;
    };
    // Keys may come in either order, but both are required. 4294967296 is 2^32, one past a 32-bit
    // hour count, and must not wrap to 0. A refusal is an empty optional, without a message.
    for (const Case& c : {
             Case{R"({"ratio":1.5,"hours":24})", Sharing{1.5, 24}},
             Case{R"({"hours":0,"ratio":2})", Sharing{2, 0}},
             Case{"[0.5,8760]", Sharing{0.5, 8760}},
             Case{R"({"ratio":1.5})", std::nullopt},
             Case{R"({"ratio":1,"hours":4294967296})", std::nullopt},
             Case{R"({"ratio":1,"hours":-1})", std::nullopt},
             Case{R"({"ratio":"1","hours":1})", std::nullopt},
             Case{"[1]", std::nullopt},
             Case{"nope", std::nullopt},
         }) {
        EXPECT_EQ(parse_sharing(c.text), c.sharing) << c.text;
    }
}

TEST(TorrentFileSelection, RefusesEmptyRepeatedOutOfRangeAndPaddingIndices) {
    const std::vector<bool> padding = {false, true, false, false};
    // With four files, 4 is the first index past the end and 1 is the padding. 1ull << 40 cut to
    // 32 bits would be 0, a valid file, so the check has to compare the full width.
    for (const auto& chosen : std::vector<std::vector<std::uint64_t>>{{}, {0, 0}, {4}, {1}, {0, 1}, {2, 1ull << 40}}) {
        auto checked = check_file_selection(padding, chosen);
        ASSERT_FALSE(checked) << chosen.size();
        EXPECT_EQ(checked.error().message(), "torrent_selection");
    }
    // The chosen indices need not be in ascending order.
    EXPECT_TRUE(check_file_selection(padding, {3, 0, 2}));
}

}  // namespace
}  // namespace kestova::torrent_engine
