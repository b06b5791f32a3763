/*
 * Pins what the JSON reader accepts, how it reports a refusal and the canonical text that dump()
 * writes. The tests call parse(), some with tighter options, and look either at the value or at
 * the error's kind and message. The last test also builds a value by hand, to show that it ends up
 * in the same form as a parsed one.
 */
#include "kestova/json/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestova::json {
namespace {

// The innermost pair is empty, so the depth equals the number of containers: depth 3 gives
// "[[[]]]".
std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonReader, NestingIsBoundedAt256Levels) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {nested(255), true},
        {nested(256), true},
        {nested(257), false},
        {"[" + nested(255) + ",{\"a\":[]}]", true},  // siblings do not add up
        {std::string(256, '[') + "{}" + std::string(256, ']'), false},
        {std::string(70'000, '['), false},
        {nested(70'000), false},
        {nested(70'000, '{', '}'), false},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        // Only the size is printed on a mismatch, as the longest text runs to 140,000 bytes.
        EXPECT_EQ(r.has_value(), c.ok) << c.text.size();
    }
    for (std::size_t depth : {257u, 70'000u}) {
        auto r = parse(nested(depth));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ParseError::Kind::too_deep);
        EXPECT_EQ(r.error().message, "invalid JSON: nested deeper than 256 levels");
    }
    // Objects count as levels too: 256 objects hold a value, 257 do not.
    std::string objects;
    for (int i = 0; i < 256; ++i) objects += "{\"k\":";
    EXPECT_TRUE(parse(objects + "1" + std::string(256, '}')));
    // The 256 objects passed on their own just above. One array around them makes 257 levels, so
    // arrays and objects share a single count.
    EXPECT_EQ(parse("[" + objects + "1" + std::string(256, '}') + "]").error().kind, ParseError::Kind::too_deep);
    // A caller may ask for less.
    EXPECT_TRUE(parse(nested(3), {.max_depth = 3}));
    EXPECT_EQ(parse(nested(4), {.max_depth = 3}).error().message, "invalid JSON: nested deeper than 3 levels");
    // The option can lower the limit but not raise it: asking for 100,000 levels still refuses
    // 257.
    EXPECT_EQ(parse(nested(257), {.max_depth = 100'000}).error().kind, ParseError::Kind::too_deep);
}

TEST(JsonReader, TextsBeyondTheCapAreRefusedUnread) {
    EXPECT_TRUE(parse("[1, 2]", {.max_bytes = 6}));
    // The cap is inclusive and counts raw bytes. "[1, 2]" is exactly 6 and passes, while one
    // trailing space makes 7 and is refused, although white space there is valid JSON.
    auto r = parse("[1, 2] ", {.max_bytes = 6});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ParseError::Kind::too_large);
    EXPECT_EQ(r.error().message, "invalid JSON: longer than 6 bytes");
    EXPECT_EQ(r.error().description(), "longer than 6 bytes");
}

// The s suffix keeps each literal's full length. Without it the string would stop at the first
// NUL, and "[1]" followed by NUL would reach the reader as plain "[1]" and parse.
TEST(JsonReader, StrictTextOnly) {
    using namespace std::string_literals;
    // A NUL byte ends the input for nlohmann's lexer: what follows must not pass unread.
    for (const std::string& text : {""s, "dark"s, "{\"a\":1} trailing"s, "\"\xff\""s, "[1,]"s, "{\"a\":1,}"s,
                                    "// c\n1"s, "'a'"s, "[1e400]"s, "\"\\ud800\""s, "{1:2}"s, "NaN"s,
                                    "{\"ping\":true}\0<junk>"s, "[1]\0"s, "\"a\0b\""s, "{\"s\":\"x\"}\0,{\"s\":1}"s}) {
        auto r = parse(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().kind, ParseError::Kind::syntax) << text;
        EXPECT_TRUE(r.error().message.starts_with("invalid JSON: ")) << r.error().message;
        // The library's own exception tag, which starts with "[json.", must not leak into the
        // message.
        EXPECT_EQ(r.error().message.find("[json."), std::string::npos) << r.error().message;
    }
    EXPECT_EQ(parse("dark").error().message,
              "invalid JSON: parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 'd'");
}

TEST(JsonReader, RepeatedKeysKeepTheLastValueOrAreRefused) {
    const std::string text = R"({"b":1,"a":{"x":1,"x":2},"b":3})";
    auto last = parse(text);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->dump(), R"({"a":{"x":2},"b":3})");
    EXPECT_EQ(*last->find("b")->get_if<std::uint64_t>(), 3u);

    // The second text repeats "z" four containers down and with another key between, so the
    // refusal must reach nested objects and not only compare neighbours.
    for (const char* repeated : {R"({"a":1,"a":1})", R"([{"k":[{"z":0,"y":1,"z":2}]}])"}) {
        auto r = parse(repeated, {.duplicate_keys = DuplicateKeys::refuse});
        ASSERT_FALSE(r) << repeated;
        EXPECT_EQ(r.error().kind, ParseError::Kind::duplicate_key);
        EXPECT_TRUE(r.error().message.starts_with("invalid JSON: duplicate key \"")) << r.error().message;
    }
    // A key counts as repeated only within one object. Here "a" occurs in an outer object, an
    // inner one and two siblings, and passes.
    EXPECT_TRUE(parse(R"({"a":{"a":1},"b":[{"a":2},{"a":3}]})", {.duplicate_keys = DuplicateKeys::refuse}));
}

TEST(JsonReader, ValuesAndTheirCanonicalForm) {
    auto v = parse(R"( {"z":{"y":2,"x":{"\u00e9":1,"e":0}},"n":[-5,18446744073709551615,1.5,1e3,-0.0,null,true,"t\n\u0001\u007f"]} )");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->dump(), "{\"n\":[-5,18446744073709551615,1.5,1000.0,-0.0,null,true,\"t\\n\\u0001\x7f\"],"
                         "\"z\":{\"x\":{\"e\":0,\"\u00e9\":1},\"y\":2}}");
    const Array& n = *v->find("n")->get_if<Array>();
    EXPECT_EQ(n[0].type(), Type::integer);
    // This is the largest 64-bit unsigned number, which no signed type of that width can hold.
    EXPECT_EQ(n[1].type(), Type::unsigned_integer);
    EXPECT_EQ(n[2].type(), Type::floating);
    EXPECT_EQ(*n[7].get_if<std::string>(), "t\n\x01\x7f");
    EXPECT_EQ(v->find("missing"), nullptr);
    EXPECT_EQ(n[0].find("z"), nullptr);
    // Quoting replaces a malformed byte with U+FFFD, whereas the reader refuses the same byte
    // inside a string.
    EXPECT_EQ(quote("a\"b\\\xff"), "\"a\\\"b\\\\\xef\xbf\xbd\"");

    // Built by hand: members sorted, the last of a repeated key kept, integers as the reader keeps them.
    const Value built = Object({{"b", 1}, {"a", Array{-1, 2u, "x", nullptr, 2.5, true}}, {"b", 3}});
    EXPECT_EQ(built.dump(), R"({"a":[-1,2,"x",null,2.5,true],"b":3})");
    // The sign decides the type, not the C++ type handed in: the int 3 is stored as unsigned and
    // -1 as signed.
    EXPECT_EQ(built.find("b")->type(), Type::unsigned_integer);
    EXPECT_EQ((*built.find("a")->get_if<Array>())[0].type(), Type::integer);
}

}  // namespace
}  // namespace kestova::json
