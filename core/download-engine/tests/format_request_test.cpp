/*
 * Checks the JSON text form of a FormatSpec: the exact text that encode_format_spec writes, and
 * what decode_format_spec takes or refuses. The first test goes from spec to text and back, the
 * second feeds the decoder looser spellings of valid specs, and the third feeds it texts that must
 * give an error instead of a spec.
 */
#include "kestova/download/format_request.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace kestova::download;

namespace {

// Unset fields are left out rather than written as null, and the keys come in the fixed order s,
// m, x, b, t. Encoding the decoded spec once more shows that the text itself is stable, not just
// its meaning.
TEST(FormatSpec, EncodesCompactlyAndReadsBackByteForByte) {
    struct Case {
        FormatSpec spec;
        const char* text;
    } cases[] = {
        {{"ba/b", std::nullopt, "mp3", 320u, std::nullopt}, R"({"s":"ba/b","x":"mp3","b":320})"},
        {{"b", std::nullopt, std::nullopt, std::nullopt, "en"}, R"({"s":"b","t":"en"})"},
        {{"ba[ext=m4a]/ba/b", std::nullopt, "m4a", std::nullopt, std::nullopt}, R"({"s":"ba[ext=m4a]/ba/b","x":"m4a"})"},
        {{"137+140", "mp4", std::nullopt, std::nullopt, std::nullopt}, R"({"s":"137+140","m":"mp4"})"},
        {{"bv*[height<=1080][ext=mp4]+ba[ext=m4a]/bv*[height<=1080]+ba/b[height<=1080]/b", "mkv", "opus", 128u, "zh-Hans"},
         R"({"s":"bv*[height<=1080][ext=mp4]+ba[ext=m4a]/bv*[height<=1080]+ba/b[height<=1080]/b","m":"mkv","x":"opus","b":128,"t":"zh-Hans"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode_format_spec(c.spec), c.text);
        auto back = decode_format_spec(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.spec);
        EXPECT_EQ(encode_format_spec(*back), c.text);
    }
}

// Key order is free, unknown keys are skipped even when their values are nested, and null counts
// as unset. The array form goes by position in the order s, m, x, b, t, so null has to hold the
// place of an unset field.
TEST(FormatSpec, AcceptedForms) {
    const FormatSpec b_en{"b", std::nullopt, std::nullopt, std::nullopt, "en"};
    struct Case {
        const char* text;
        FormatSpec spec;
    } cases[] = {
        {R"({"t":"en","s":"b"})", b_en},
        {R"({"s":"b","t":"en","extra":[1,{"s":2}],"m":null,"x":null,"b":null})", b_en},
        {R"(["b",null,null,null,"en"])", b_en},
        {" \t\r\n{\"s\":\"b\",\"t\":\"en\"} \n", b_en},
        {R"({"s":"ba/b","x":"flac"})", {"ba/b", std::nullopt, "flac", std::nullopt, std::nullopt}},
        {R"({"s":"b","t":"pt-BR"})", {"b", std::nullopt, std::nullopt, std::nullopt, "pt-BR"}},
        {R"({"s":"b","t":"a_1"})", {"b", std::nullopt, std::nullopt, std::nullopt, "a_1"}},
    };
    for (const Case& c : cases) {
        auto spec = decode_format_spec(c.text);
        ASSERT_TRUE(spec) << c.text;
        EXPECT_EQ(*spec, c.spec) << c.text;
    }
    // Both lengths sit right on the limit: 200 characters for s and 35 for t pass, while 201 and
    // 36 are among the refused forms below.
    EXPECT_TRUE(decode_format_spec("{\"s\":\"" + std::string(200, 'b') + "\"}"));
    EXPECT_TRUE(decode_format_spec("{\"s\":\"b\",\"t\":\"" + std::string(35, 'a') + "\"}"));
}

// A b is refused without an x, beside flac, and beside mp3 when it is 160. The value 4294967296 is
// 2^32, one more than a uint32_t holds; cut to 32 bits it would turn into 0 instead of being
// refused.
TEST(FormatSpec, RefusedForms) {
    const std::string refused[] = {
        R"({"s":"ba/b","b":320})",
        R"({"s":"ba/b","x":"flac","b":256})",
        R"({"s":"ba/b","x":"mp3","b":160})",
        R"({"s":"ba/b","x":"mp3","b":"320"})",
        R"({"s":"ba/b","x":"mp3","b":320.0})",
        R"({"s":"ba/b","x":"mp3","b":-320})",
        R"({"s":"ba/b","x":"mp3","b":4294967296})",
        R"({"s":"ba/b","x":"wav"})",
        R"({"s":"b","m":"MP4"})",
        R"({"s":"b","m":5})",
        R"({"s":""})",
        "{\"s\":\"" + std::string(201, 'b') + "\"}",
        R"({"s":"-b"})",
        R"({"s":"b v"})",
        R"({"s":"b,v"})",
        R"({"s":"b\"v"})",
        R"({"s":"b;v"})",
        R"({"s":"bé"})",
        R"({"s":"b\u0000"})",
        R"({"s":7})",
        R"({"t":"en"})",
        R"({"s":null})",
        R"({"s":"b","t":""})",
        R"({"s":"b","t":"-en"})",
        R"({"s":"b","t":"e n"})",
        R"({"s":"b","t":"en.vtt"})",
        "{\"s\":\"b\",\"t\":\"" + std::string(36, 'a') + "\"}",
        R"({"s":"b","s":"b"})",
        R"(["b"])",
        R"(["b",null,null,null,"en",null])",
        R"({"s":"b"} {"s":"b"})",
        R"({"s":"b"}x)",
        R"("b")",
        "",
        "{",
    };
    for (const std::string& text : refused) {
        auto spec = decode_format_spec(text);
        ASSERT_FALSE(spec) << text;
        EXPECT_EQ(spec.error(), "invalid format");
    }
}

}  // namespace
