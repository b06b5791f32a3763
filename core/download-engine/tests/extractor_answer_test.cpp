/*
 * Feeds JSON text to parse_extractor_info and checks the RawInfo or the error string that comes
 * back, then passes parsed answers to collect_formats and format_has_drm. The helper read wants
 * success and hands back the record, while fault wants a refusal and hands back its description.
 * The cases separate lenient fields, where a wrong type reads as absent, from strict ones, where
 * it refuses the whole answer. The tests share no state and can run in any order.
 */
#include "kestova/download/extractor_answer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "answer_fixtures.hpp"

using namespace kestova::download;
using kestova::download::fixtures::fixture_text;
using kestova::download::fixtures::flat_playlist;

namespace {

// A refused answer marks the test as failed but still yields an empty RawInfo, so the caller goes
// on to its own checks. The streamed info.error() is evaluated on failure alone, because the macro
// builds its message only then.
RawInfo read(const std::string& answer) {
    auto info = parse_extractor_info(answer);
    EXPECT_TRUE(info) << answer.substr(0, 200) << " -> " << info.error();
    return info ? *info : RawInfo{};
}

// An answer accepted by mistake gives an empty string after the recorded failure, so a search for
// expected words in the result fails too.
std::string fault(const std::string& answer) {
    auto info = parse_extractor_info(answer);
    EXPECT_FALSE(info) << answer;
    return info ? std::string() : info.error();
}

TEST(ExtractorAnswer, ReadsAVideoAnswerAndSkipsEverythingElse) {
    const RawInfo info = read(fixture_text("video.json"));
    EXPECT_EQ(info.type, "video");
    EXPECT_EQ(info.title, "Lanitra mangatsiaka");
    EXPECT_EQ(info.channel, "Ny Ankoay Official");
    EXPECT_EQ(info.duration, 200.0);
    EXPECT_EQ(info.upload_date, "19980314");
    EXPECT_FALSE(info.release_date);  // null
    EXPECT_EQ(info.is_live, false);
    EXPECT_EQ(info.live_status, "not_live");
    ASSERT_TRUE(info.formats);
    ASSERT_EQ(info.formats->size(), 11u);
    const RawFormat& f140 = (*info.formats)[2];
    EXPECT_EQ(f140.format_id, "140");
    EXPECT_EQ(f140.acodec, "mp4a.40.2");
    EXPECT_EQ(f140.vcodec, "none");
    EXPECT_EQ(f140.abr, 129.4);
    EXPECT_EQ(f140.filesize, 3235000u);
    EXPECT_FALSE(f140.height);
    EXPECT_EQ((*info.formats)[4].fps, 29.97);
    EXPECT_TRUE(format_has_drm((*info.formats)[10]));
    EXPECT_FALSE(info.entries);

    // The subtitle map walks its codes in byte order, "live_chat" and empty lists included.
    ASSERT_TRUE(info.subtitles);
    std::string codes;
    // Joining each code with the length of its list lets one string compare order, presence and
    // counts: "de/0" is a code kept with an empty list.
    for (const auto& [code, files] : *info.subtitles) codes += code + "/" + std::to_string(files.size()) + " ";
    EXPECT_EQ(codes, "de/0 en/2 fr/2 live_chat/1 mg/1 ");
    EXPECT_EQ(info.subtitles->at("fr")[1], (RawSubtitle{"vtt", "Français"}));

    // A code given twice keeps its later list.
    const RawInfo twice = read(R"({"subtitles":{"en":[{"ext":"vtt"}],"de":[],"en":[{"ext":"srt"},{"ext":"ass"}]}})");
    // The second "en" replaces the first list instead of adding to it, so vtt is gone and two
    // codes remain.
    EXPECT_EQ(twice.subtitles->at("en"), (std::vector<RawSubtitle>{{"srt", {}}, {"ass", {}}}));
    EXPECT_EQ(twice.subtitles->size(), 2u);
}

TEST(ExtractorAnswer, ReadsPlaylistAndSearchEntries) {
    const RawInfo search = read(fixture_text("search.json"));
    EXPECT_EQ(search.type, "playlist");
    ASSERT_TRUE(search.entries);
    ASSERT_EQ(search.entries->size(), 4u);
    const RawEntry& first = (*search.entries)[0];
    EXPECT_EQ(first.id, "k3stova0001");
    EXPECT_EQ(first.ie_key, "Youtube");
    EXPECT_FALSE(first.uploader);
    ASSERT_TRUE(first.thumbnails);
    EXPECT_EQ(first.thumbnails->at(1), (RawThumbnail{"https://i.example.test/1/max.jpg", 1280u}));
    EXPECT_EQ((*search.entries)[2].id, "k3stova0001");  // repeated hits are all kept
    EXPECT_FALSE((*search.entries)[3].duration);
    EXPECT_EQ((*search.entries)[3].live_status, "is_live");
    EXPECT_EQ(search.playlist_count, 4u);

    // A flat playlist of 250 entries, every tenth one a placeholder.
    const RawInfo info = read(flat_playlist(250, 250));
    ASSERT_EQ(info.entries->size(), 250u);
    EXPECT_EQ(info.playlist_count, 250u);
    // Index 9 is the tenth entry, a placeholder with a title but no duration. Index 249 is a
    // placeholder too and still carries its URL.
    EXPECT_EQ(info.entries->at(9).title, "[Private video]");
    EXPECT_FALSE(info.entries->at(9).duration);
    EXPECT_EQ(info.entries->at(249).url, "https://www.example.test/watch?v=v250");
    EXPECT_EQ(info.entries->at(248).duration, 429.0);
}

TEST(ExtractorAnswer, LenientCountsNumbersAndFlags) {
    // An empty optional means the field must read as absent while the answer is still accepted.
    // Counts take integer literals in range: 4294967295 fits height, 4294967296 is one too many
    // for 32 bits and is dropped instead of wrapping to 0, and 1.5e6 or 720.0 is dropped for its
    // notation. Durations may be whole, fractional or negative, but not the string "212"; flags do
    // not accept 1 or "true".
    struct Case {
        const char* json;
        std::optional<std::uint64_t> filesize;
        std::optional<std::uint32_t> height;
        std::optional<double> duration;
        std::optional<bool> is_live;
    } cases[] = {
        {R"({})", {}, {}, {}, {}},
        {R"({"filesize":1500000,"height":4294967295,"duration":212,"is_live":true})", 1500000u, 4294967295u, 212.0, true},
        {R"({"filesize":1.5e6,"height":4294967296,"duration":212.5,"is_live":false})", {}, {}, 212.5, false},
        {R"({"filesize":-1,"height":-3,"duration":"212","is_live":"true"})", {}, {}, {}, {}},
        {R"({"filesize":"1500000","height":720.0,"duration":null,"is_live":1})", {}, {}, {}, {}},
        {R"({"filesize":null,"height":[720],"duration":{"s":212},"is_live":[true]})", {}, {}, {}, {}},
        {R"({"filesize":18446744073709551615,"duration":-4})", 18446744073709551615u, {}, -4.0, {}},
    };
    for (const Case& c : cases) {
        const RawInfo info = read(c.json);
        EXPECT_EQ(info.filesize, c.filesize) << c.json;
        EXPECT_EQ(info.height, c.height) << c.json;
        EXPECT_EQ(info.duration, c.duration) << c.json;
        EXPECT_EQ(info.is_live, c.is_live) << c.json;
    }
    // The same in a format, and in the formats of an array-form answer.
    const RawInfo info = read(R"({"formats":[{"format_id":"1","height":"720","tbr":true,"filesize_approx":77}]})");
    EXPECT_FALSE(info.formats->at(0).height);
    EXPECT_FALSE(info.formats->at(0).tbr);
    EXPECT_EQ(info.formats->at(0).filesize_approx, 77u);
}

// A wrong type in a text, list, map or record refuses the whole answer, however deep it is nested.
// An array-form record must have its exact length: three values are short of 24, and thirteen for
// an entry of 12 are reported as "more" without a total.
TEST(ExtractorAnswer, StrictTextsListsMapsAndRecords) {
    struct Case {
        const char* json;
        const char* fault;  // a part of the description
    } cases[] = {
        {"", "unexpected end of input"},
        {" \n\t ", "line 2, column 3"},
        {R"({"title":5})", "RawInfo.title: expected a string, found a number at line 1, column 11"},
        {R"({"title":["a"]})", "RawInfo.title: expected a string, found an array"},
        {R"({"formats":{}})", "RawInfo.formats: expected an array of records, found an object"},
        {R"({"formats":[null]})", "RawFormat: expected a record (an object or an array), found null"},
        {R"({"formats":[{"format_id":"1"},"22"]})", "RawFormat: expected a record"},
        {R"({"entries":[{"thumbnails":[{"url":7}]}]})", "RawThumbnail.url: expected a string"},
        {R"({"subtitles":[]})", "RawInfo.subtitles: expected an object of record arrays, found an array"},
        {R"({"subtitles":{"en":{"ext":"vtt"}}})", "RawSubtitle: expected an array of records, found an object"},
        {R"({"subtitles":{"en":null}})", "RawSubtitle: expected an array of records, found null"},
        {R"({"subtitles":{"en":[1]}})", "RawSubtitle: expected a record"},
        {"{\"a\":1,\n \"title\":\"x\",\n  \"title\":\"y\"}", "RawInfo has the key \"title\" twice at line 3, column 9"},
        {R"({"formats":[{"ext":"mp4","ext":"mp4"}]})", "RawFormat has the key \"ext\" twice"},
        {R"(42)", "RawInfo: expected a record (an object or an array), found a number"},
        {R"("video")", "RawInfo: expected a record"},
        {R"([null,null,null])", "a RawInfo array must hold 24 fields, found 3"},
        {R"({"formats":[["1","mp4"]]})", "a RawFormat array must hold 12 fields, found 2"},
        {R"({"entries":[[null,null,null,null,null,null,null,null,null,null,null,null,null]]})",
         "a RawEntry array must hold 12 fields, found more"},
        {"{\"title\":\"a\"}\n{\"title\":\"b\"}", "expected end of input"},
        {R"({"title":"a"} x)", "line 1, column 15"},
        {R"({"title":"a)", "line 1, column 12"},
        {"{\"title\":\"\xff\"}", "invalid string"},
    };
    for (const Case& c : cases) {
        const std::string error = fault(c.json);
        // This prefix tells a reading failure apart from the size-cap error, which SizeCapIs32MiB
        // expects without it.
        EXPECT_TRUE(error.starts_with("unreadable extractor output: ")) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.json << " -> " << error;
        EXPECT_EQ(error.find("invalid JSON"), std::string::npos) << error;
    }
    // Null reads as absent for texts, lists and maps; an empty list stays an empty list.
    const RawInfo nulls = read(R"({"title":null,"formats":null,"entries":[],"subtitles":null})");
    EXPECT_FALSE(nulls.title);
    EXPECT_FALSE(nulls.formats);
    ASSERT_TRUE(nulls.entries);
    EXPECT_TRUE(nulls.entries->empty());
    EXPECT_FALSE(nulls.subtitles);
}

// In array form the position alone names the field, so the order of fields is part of the format:
// moving, adding or removing one changes what these arrays mean. The outer array holds 24 values,
// with null for absent ones and is_live as the twelfth; a format or an entry holds 12, a thumbnail
// or a subtitle two.
TEST(ExtractorAnswer, RecordsMayBePositional) {
    const RawInfo info = read(R"([
        "video","T",null,"C",61.5,null,null,null,null,null,null,false,null,
        [["18","mp4","avc1","mp4a.40.2",360,30,96,500,1000,null,"https",false]],
        null,null,null,null,null,null,null,
        [["url","x",null,null,null,"https://e.test/1",null,"E",3,"Youtube",null,[["https://e.test/t.jpg",120]]]],
        {"en":[["vtt","English"]]},7])");
    EXPECT_EQ(info.title, "T");
    EXPECT_EQ(info.duration, 61.5);
    EXPECT_EQ(info.is_live, false);
    ASSERT_EQ(info.formats->size(), 1u);
    EXPECT_EQ(info.formats->at(0).height, 360u);
    EXPECT_EQ(info.formats->at(0).filesize, 1000u);
    EXPECT_EQ(info.entries->at(0).thumbnails->at(0).width, 120u);
    EXPECT_EQ(info.subtitles->at("en").at(0).name, "English");
    EXPECT_EQ(info.playlist_count, 7u);
}

TEST(ExtractorAnswer, UnknownKeysAreSkippedWhateverTheyHold) {
    std::string deep = "{\"x\":";
    // Each round opens an array and an object, so 120 rounds give 240 levels. With the object
    // around them and the one added below, the nesting is 242 deep, under the bound of 256.
    for (int i = 0; i < 120; ++i) deep += "[{\"k\":";
    deep += "1";
    for (int i = 0; i < 120; ++i) deep += "}]";
    deep += "}";
    // The title inside "more" counts neither as a repeat nor as a wrongly typed title: the rules
    // for known keys do not reach into skipped values.
    const RawInfo info = read(R"({"unknown":)" + deep + R"(,"title":"kept","more":{"title":5,"formats":"no"},"x":[1,"two",null]})");
    EXPECT_EQ(info.title, "kept");
    EXPECT_FALSE(info.formats);
    // Unknown keys are not checked for repeats; a skipped value may itself repeat keys.
    EXPECT_TRUE(parse_extractor_info(R"({"a":1,"a":{"b":1,"b":2},"title":"t"})"));
    // The nesting bound still holds inside skipped values.
    std::string too_deep = R"({"unknown":)" + std::string(300, '[') + std::string(300, ']') + "}";
    EXPECT_NE(fault(too_deep).find("nested deeper than 256 levels"), std::string::npos);
}

TEST(ExtractorAnswer, SizeCapIs32MiB) {
    const std::size_t cap = 32u << 20;
    // The text around the filler is 13 bytes, 10 before it and 3 after, so the input is exactly
    // 33,554,432 bytes, which is still accepted.
    std::string exact = R"({"title":")" + std::string(cap - 13, 'a') + R"("} )";
    ASSERT_EQ(exact.size(), cap);
    EXPECT_TRUE(parse_extractor_info(exact));
    // One more trailing space leaves the JSON valid, so size alone can refuse it: whitespace
    // counts towards the cap.
    exact += ' ';
    EXPECT_EQ(parse_extractor_info(exact).error(), "extractor output too large");
}

TEST(ExtractorAnswer, CollectFormatsFallsBackToTheTopLevelFormat) {
    EXPECT_TRUE(collect_formats(read("{}")).empty());
    EXPECT_TRUE(collect_formats(read(R"({"formats":[],"ext":"mp4"})")).empty());

    const RawInfo single = read(R"({"formats":[],"format_id":"0","ext":"mp3","vcodec":"none","acodec":"mp3",
        "height":null,"filesize_approx":4000,"fps":25,"abr":128,"protocol":"http","has_drm":true})");
    // Only the five fields set here are carried over. The answer also gives fps, abr, protocol and
    // has_drm, and the comparison of whole records requires them to stay unset.
    RawFormat expected;
    expected.format_id = "0";
    expected.ext = "mp3";
    expected.vcodec = "none";
    expected.acodec = "mp3";
    expected.filesize_approx = 4000u;
    EXPECT_EQ(collect_formats(single), std::vector<RawFormat>{expected});

    const RawInfo listed = read(fixture_text("video.json"));
    // Protected formats are not filtered out at this stage; format_has_drm is what tells them
    // apart.
    EXPECT_EQ(collect_formats(listed), *listed.formats);  // has_drm values included
}

TEST(ExtractorAnswer, ProtectionMarker) {
    struct Case {
        // Raw JSON text, spliced into the answer as it is, so a string needs its own quotes. The
        // boolean true and strings such as "maybe" count as protected; the match on "false" is
        // case-sensitive, so "False" does too. Numbers, null, arrays and objects do not.
        const char* has_drm;
        // The trailing underscore is needed because protected is a C++ keyword.
        bool protected_;
    } cases[] = {{"true", true},     {"\"maybe\"", true}, {"\"\"", true},   {"\"False\"", true}, {"false", false},
                 {"\"false\"", false}, {"null", false},   {"0", false},     {"1", false},        {"[true]", false},
                 {"{\"a\":true}", false}};
    for (const Case& c : cases) {
        const RawInfo info = read(std::string(R"({"formats":[{"format_id":"1","has_drm":)") + c.has_drm + "}]}");
        EXPECT_EQ(format_has_drm(info.formats->at(0)), c.protected_) << c.has_drm;
    }
    EXPECT_FALSE(format_has_drm(RawFormat{}));
    // A value kept whole still refuses repeated keys.
    EXPECT_NE(fault(R"({"formats":[{"has_drm":{"a":1,"a":2}}]})").find("duplicate key \"a\""), std::string::npos);
}

}  // namespace
