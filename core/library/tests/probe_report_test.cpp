/*
 * Checks the text side of probing without starting a program: JSON literals go through
 * read_probe_report, and paths through the two functions that build ffprobe and ffmpeg argument
 * lists. Most tests are tables whose rows name an input and the optional values expected from it,
 * where {} means that the value must be absent. Rows that should parse pass through read_ok, while
 * the tests of failing reports call the reader directly to inspect its error message. The tests
 * share no state, so their order does not matter.
 */
#include <kestova/library/probe.hpp>

#include <gtest/gtest.h>

namespace kestova::library {
namespace {

using ContainerTagList = std::vector<std::pair<std::string, std::string>>;

// The check is non-fatal and a failed read yields an empty ProbeResult, so a bad row is recorded
// together with its JSON and the remaining rows still run.
ProbeResult read_ok(const std::string& json) {
    auto r = read_probe_report(json);
    EXPECT_TRUE(r.has_value()) << json << "\n" << (r ? "" : r.error().message());
    return r.value_or(ProbeResult{});
}

// One audio stream with the given members, in an audio-only report.
std::string audio_report(const std::string& stream_members, const std::string& format_members = "") {
    // Both arguments are spliced in behind an existing member, so a non-empty one must begin with
    // its own comma. An empty one adds nothing.
    return R"({"streams":[{"codec_type":"audio")" + stream_members + R"(}],"format":{"format_name":"x")" +
           format_members + "}}";
}

// The whole text must be one number: outer white space, the no-break space included, and a single
// plus sign are accepted, anything else left over is not. Zero counts as no value, which lets a
// rate of "0" fall back to another source. 18446744073709551615 is the largest uint64_t; one more
// gives no value instead of wrapping round to 0.
TEST(PositiveNumberText, Rules) {
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    } cases[] = {
        {"96000", 96000},
        {"+12", 12},
        {"  42 ", 42},
        {"\u00A042\t", 42},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"-5", std::nullopt},
        {"++5", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"320 000", std::nullopt},
        {"N/A", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    // The quotes make an empty text or outer blanks visible in the failure message.
    for (const auto& c : cases) EXPECT_EQ(parse_positive_number(c.text), c.value) << '"' << c.text << '"';
}

// A video stream flagged attached_pic must leave no trace: neither its codec nor its 500 x 500
// size may reach the result.
TEST(ProbeReport, CoverPictureIsNotVideo) {
    auto r = read_ok(R"({"streams":[
        {"codec_type":"video","codec_name":"mjpeg","width":500,"height":500,"disposition":{"attached_pic":1}},
        {"codec_type":"audio","codec_name":"mp3","sample_rate":"44100","bit_rate":"320000","bits_per_sample":0}],
      "format":{"format_name":"mp3","duration":"3.000000","bit_rate":"330000"}})");
    EXPECT_FALSE(r.has_video);
    EXPECT_EQ(r.width, std::nullopt);
    EXPECT_EQ(r.video_codec, std::nullopt);
    EXPECT_EQ(r.audio_codec, "mp3");
    EXPECT_EQ(r.sample_rate, 44100u);
    // The audio stream's 320000 becomes 320 thousand bits per second. A value of 330 would mean
    // that the format's rate had been taken instead.
    EXPECT_EQ(r.bit_rate, 320u);
    EXPECT_EQ(r.bit_depth, std::nullopt);
    EXPECT_DOUBLE_EQ(r.duration.value(), 3.0);
}

// Skipping the cover must not end the search for video. The h264 stream behind it supplies codec,
// width and height together; 10 x 10 would be the size of the cover.
TEST(ProbeReport, VideoAfterCoverPictureIsChosen) {
    auto r = read_ok(R"({"streams":[
        {"codec_type":"video","codec_name":"png","width":10,"height":10,"disposition":{"attached_pic":1}},
        {"codec_type":"video","codec_name":"h264","width":1920,"height":1080,"disposition":{"attached_pic":0}},
        {"codec_type":"audio","codec_name":"aac"},
        {"codec_type":"audio","codec_name":"opus","bit_rate":"96000"}],
      "format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","bit_rate":"5000000"}})");
    EXPECT_TRUE(r.has_video);
    EXPECT_EQ(r.video_codec, "h264");
    EXPECT_EQ(r.width, 1920u);
    EXPECT_EQ(r.height, 1080u);
    EXPECT_EQ(r.audio_codec, "aac");  // the first audio stream
    // The format name is a comma-separated list of aliases, of which the first is kept.
    EXPECT_EQ(r.container, "mov");
    // The aac stream states no rate. A result of 96 would come from the second audio stream, and
    // 5000 from the format.
    EXPECT_EQ(r.bit_rate, std::nullopt);  // video: never the format's rate
}

TEST(ProbeReport, AudioFacts) {
    // The three numbers in a row are sample rate, bit depth and bit rate, in that order. A raw
    // depth of 0 hands over to bits_per_sample, but 65 yields no depth even with a usable 16
    // beside it. Lossy mp3 gets no depth at all. A sample rate of 12288000 is kept and one more is
    // dropped, while a bit rate is rounded to thousands (320499 gives 320, 320500 gives 321) and
    // held at 100000 rather than dropped.
    struct Case {
        std::string name;
        std::string stream, format;
        std::optional<uint32_t> sample_rate, bit_depth, bit_rate;
    } cases[] = {
        {"flac 24/96", R"(,"codec_name":"flac","sample_rate":"96000","bits_per_raw_sample":"24")", "", 96000, 24, {}},
        {"mp3 depth ignored", R"(,"codec_name":"mp3","bits_per_sample":16,"bits_per_raw_sample":"16")", "", {}, {}, {}},
        {"pcm raw 0 falls back", R"(,"codec_name":"pcm_s16le","bits_per_raw_sample":"0","bits_per_sample":16)", "", {}, 16, {}},
        {"pcm both 0", R"(,"codec_name":"pcm_s16le","bits_per_raw_sample":"0","bits_per_sample":0)", "", {}, {}, {}},
        {"depth over 64", R"(,"codec_name":"alac","bits_per_raw_sample":"65","bits_per_sample":16)", "", {}, {}, {}},
        {"depth 64", R"(,"codec_name":"wavpack","bits_per_raw_sample":"64")", "", {}, 64, {}},
        {"rate limit", R"(,"codec_name":"flac","sample_rate":"12288001")", "", {}, {}, {}},
        {"rate below limit", R"(,"codec_name":"flac","sample_rate":"12288000")", "", 12288000, {}, {}},
        {"rate as +text", R"(,"sample_rate":"+48000")", "", 48000, {}, {}},
        {"bit rate rounds down", R"(,"bit_rate":"320499")", "", {}, {}, 320},
        {"bit rate rounds up", R"(,"bit_rate":"320500")", "", {}, {}, 321},
        {"format rate, capped", "", R"(,"bit_rate":"200000000000")", {}, {}, 100000},
        {"huge rate capped", R"(,"bit_rate":"18446744073709551615")", "", {}, {}, 100000},
        {"stream rate wins", R"(,"bit_rate":"128000")", R"(,"bit_rate":"999000")", {}, {}, 128},
        {"stream 0 falls back", R"(,"bit_rate":"0")", R"(,"bit_rate":"256000")", {}, {}, 256},
        {"N/A texts", R"(,"sample_rate":"N/A","bit_rate":"N/A")", R"(,"bit_rate":"N/A")", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto r = read_ok(audio_report(c.stream, c.format));
        EXPECT_EQ(r.sample_rate, c.sample_rate) << c.name;
        EXPECT_EQ(r.bit_depth, c.bit_depth) << c.name;
        EXPECT_EQ(r.bit_rate, c.bit_rate) << c.name;
        EXPECT_FALSE(r.has_video) << c.name;
    }
}

// Duration follows other rules than parse_positive_number: zero is a value, fractions are allowed
// and a leading blank is not. Negative, non-finite or unreadable text only leaves the duration out
// and does not fail the report. An empty format_name gives an empty container, whereas null or a
// missing member gives none.
TEST(ProbeReport, DurationAndContainer) {
    struct Case {
        const char* format;
        std::optional<double> duration;
        std::optional<std::string> container;
    } cases[] = {
        {R"({"duration":"12.5","format_name":"matroska,webm"})", 12.5, "matroska"},
        {R"({"duration":"+3","format_name":"flac"})", 3.0, "flac"},
        {R"({"duration":"0.000000","format_name":""})", 0.0, ""},
        {R"({"duration":"-1"})", {}, {}},
        {R"({"duration":"nan"})", {}, {}},
        {R"({"duration":"inf"})", {}, {}},
        {R"({"duration":"N/A"})", {}, {}},
        {R"({"duration":" 5"})", {}, {}},
        {R"({"duration":null,"format_name":null})", {}, {}},
        {R"({})", {}, {}},
    };
    for (const auto& c : cases) {
        // These reports have no "streams" member, so the format has to be read without one.
        auto r = read_ok(std::string(R"({"format":)") + c.format + "}");
        // Exact comparison works here because 12.5, 3 and 0 have exact binary forms.
        EXPECT_EQ(r.duration, c.duration) << c.format;
        EXPECT_EQ(r.container, c.container) << c.format;
    }
}

TEST(ProbeReport, FormatTagsAreReadLeniently) {
    // The title stands first in the JSON but last in the result, because capitals sort before
    // small letters. The numeric track and the null cover drop out without failing the report.
    auto r = read_ok(R"({"format":{"format_name":"matroska,webm","tags":{"title":"Night Harbour","DATE":"1998",)"
                     R"("track":3,"ENCODER":"Lavf","cover":null}}})");
    // Text values only, in the reader's key order; a number or null is left out.
    EXPECT_EQ(r.tags, (ContainerTagList{{"DATE", "1998"}, {"ENCODER", "Lavf"}, {"title", "Night Harbour"}}));
    EXPECT_EQ(r.container, "matroska");
    // Tags that are not an object cost the report nothing.
    for (const char* tags : {R"("tags":"x")", R"("tags":[1])", R"("tags":null)"}) {
        // The duration next to the bad tags shows that the rest of the format is still read.
        auto other = read_ok(std::string(R"({"format":{"duration":"2.5",)") + tags + "}}");
        EXPECT_TRUE(other.tags.empty()) << tags;
        EXPECT_EQ(other.duration, 2.5) << tags;
    }
}

TEST(ProbeReport, MissingPartsAreEmpty) {
    // An empty result is a success, not an error: nothing was found, but nothing had the wrong
    // shape either.
    EXPECT_EQ(read_ok("{}"), ProbeResult{});
    EXPECT_EQ(read_ok(R"({"streams":[],"format":null})"), ProbeResult{});
    // Members the reader does not know are ignored, whatever their type.
    EXPECT_EQ(read_ok(R"({"streams":[{"index":0,"tags":{"x":[1]}}],"programs":7})"), ProbeResult{});
}

// A member of the wrong JSON type fails the whole report, unlike a text with unusable content such
// as "N/A", which costs just that value. The expected type differs by member: width, height and
// bits_per_sample are numbers, while sample_rate, bit_rate and duration are numbers written as
// text. The height 4294967296 is one more than a uint32_t can hold.
TEST(ProbeReport, WrongShapesFailTheWholeReport) {
    struct Case {
        const char* json;
        const char* mentions;  // where the message points
    } cases[] = {
        {R"([])", "the report"},
        {R"("text")", "the report"},
        {R"({"streams":{}})", "streams"},
        {R"({"streams":[1]})", "streams[0]"},
        {R"({"streams":[{"codec_type":5}]})", "streams[0].codec_type"},
        {R"({"streams":[{"width":"1920"}]})", "streams[0].width"},
        {R"({"streams":[{"width":-1}]})", "streams[0].width"},
        {R"({"streams":[{"height":4294967296}]})", "streams[0].height"},
        {R"({"streams":[{"width":19.5}]})", "streams[0].width"},
        {R"({"streams":[{"sample_rate":44100}]})", "streams[0].sample_rate"},
        {R"({"streams":[{"bits_per_sample":"16"}]})", "streams[0].bits_per_sample"},
        {R"({"streams":[{"disposition":1}]})", "streams[0].disposition"},
        {R"({"streams":[{"disposition":{"attached_pic":"1"}}]})", "attached_pic"},
        {R"({"format":[]})", "format"},
        {R"({"format":{"duration":12.5}})", "format.duration"},
        {R"({"format":{"bit_rate":true}})", "format.bit_rate"},
    };
    for (const auto& c : cases) {
        auto r = read_probe_report(c.json);
        // Fatal on purpose, since the next check reads error(), which a successful result does not
        // have.
        ASSERT_FALSE(r.has_value()) << c.json;
        // Just the path to the member is looked for, so the wording around it may change.
        EXPECT_NE(r.error().message().find(c.mentions), std::string::npos)
            << c.json << " -> " << r.error().message();
    }
}

// Empty text, a cut-off object, plain words and a misplaced brace all have to end in an error with
// a text of its own, not one that opens with the parser's "[json." identifier.
TEST(ProbeReport, NotJsonGivesTheReadersMessage) {
    for (const char* text : {"", "{", "ffprobe: error", R"({"streams":[}")"}) {
        auto r = read_probe_report(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_FALSE(r.error().message().empty());
        EXPECT_FALSE(r.error().message().starts_with("[json.")) << r.error().message();
    }
}

TEST(ProbeReport, NestingBeyondTheReadersLimitFailsTheReport) {
    // The brackets balance, so this is well-formed JSON, and an array in place of tags is
    // otherwise ignored. That leaves the depth as the one reason to fail.
    const std::string deep = R"({"streams":[],"format":{"tags":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}}";
    auto r = read_probe_report(deep);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "invalid JSON: nested deeper than 256 levels");
}

TEST(LosslessCodecs, ListAndPcmFamily) {
    // The last two names are not listed codecs but members of the pcm_ family, matched by how they
    // begin.
    for (const char* c : {"flac", "alac", "ape", "tta", "mlp", "tak", "truehd", "wavpack", "pcm_s24le", "pcm_f32be"})
        EXPECT_TRUE(is_lossless_codec(c)) << c;
    // Matching is case-sensitive, and "pcm" without the underscore does not count as a member of
    // the family.
    for (const char* c : {"mp3", "aac", "opus", "vorbis", "FLAC", "pcm", "dts", ""})
        EXPECT_FALSE(is_lossless_codec(c)) << c;
}

// The path is handed over behind "file:", so the colon in "a:b.mp3" cannot be taken for the end of
// a protocol name.
TEST(ToolArguments, ProbeOfAnAbsoluteFile) {
    auto args = ffprobe_arguments("/music/a:b.mp3");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"-v", "error", "-print_format", "json", "-show_format",
                                               "-show_streams", "-protocol_whitelist", "file", "-i",
                                               "file:/music/a:b.mp3"}));
    // A path has to begin with a slash. That also refuses one that already carries "file:", which
    // would otherwise get the prefix twice.
    for (const char* bad : {"music/a.mp3", "", "http://host/a.mp3", "file:/x.mp3"}) {
        auto r = ffprobe_arguments(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().message(), "relative media path");
    }
}

TEST(ToolArguments, FrameGrab) {
    // The requested 0 threads come out as "1", whereas the 4 used further down passes unchanged.
    auto args = extract_frame_arguments(30.0, "/v/film.mkv", "/t/42.jpg", 0, 360);
    ASSERT_TRUE(args);
    // Order matters to ffmpeg, where options apply to the file that follows them: seek and
    // allow-list belong to the input, the frame count, filter and quality to the output. The
    // filter limits the longer side to 360 or its own size, whichever is less, and -2 derives the
    // other side as an even number. The inner quotes keep the commas from splitting the filter.
    EXPECT_EQ(*args, (std::vector<std::string>{
                         "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-threads", "1",
                         "-ss", "30.00", "-protocol_whitelist", "file", "-i", "file:/v/film.mkv",
                         "-frames:v", "1", "-vf",
                         "scale='if(gt(iw,ih),min(360,iw),-2)':'if(gt(iw,ih),-2,min(360,ih))'",
                         "-q:v", "4", "-f", "image2", "/t/42.jpg"}));

    // Seek times are written with two decimals, so 119.4999 becomes "119.50". Negative and NaN
    // times become "0.00", while an absent time leaves out the option altogether.
    struct Seek {
        std::optional<double> in;
        std::optional<std::string> text;
    } seeks[] = {{{}, {}}, {-3.0, "0.00"}, {119.4999, "119.50"}, {0.004, "0.00"},
                 {std::numeric_limits<double>::quiet_NaN(), "0.00"}};
    for (const auto& s : seeks) {
        auto a = extract_frame_arguments(s.in, "/v/f.mkv", "/t/1.jpg", 4, 1000).value();
        auto ss = std::find(a.begin(), a.end(), "-ss");
        if (!s.text) {
            EXPECT_EQ(ss, a.end());
        } else {
            // Fatal, because the next line would otherwise read past the end of the list.
            ASSERT_NE(ss, a.end());
            EXPECT_EQ(*(ss + 1), *s.text);
        }
        EXPECT_EQ(*(std::find(a.begin(), a.end(), "-threads") + 1), "4");
    }
    // Input and output path must both be absolute; either one being relative is enough to refuse.
    EXPECT_FALSE(extract_frame_arguments({}, "v/f.mkv", "/t/1.jpg", 1, 360));
    EXPECT_FALSE(extract_frame_arguments({}, "/v/f.mkv", "1.jpg", 1, 360));
}

}  // namespace
}  // namespace kestova::library
