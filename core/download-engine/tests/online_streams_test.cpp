// The rules of online play over the extractor's search and resolution answers.
#include <gtest/gtest.h>

#include "kestova/download/online_streams.hpp"

namespace {

using namespace kestova::download;
namespace url = kestova::url;

// Replaces the site's hosts before each test and puts the previous ones back afterwards, because
// set_video_site_hosts changes a value that outlives the test. Without the restore, tests that run
// later in the same process would see the example hosts.
class OnlineStreams : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = video_site_hosts();
        set_video_site_hosts({"https://www.site.example/watch?v=", "site.example", "media.example", "img.example"});
    }
    void TearDown() override { set_video_site_hosts(saved_); }
    VideoSiteHosts saved_;
};

// The defaults make an entry that passes the filter as long as the id is valid. A test then spoils
// one field at a time, so a refusal can be put down to that field.
RawEntry entry(std::string id, std::optional<double> duration = 200.0, std::string title = "Lanitra") {
    RawEntry e;
    e.id = std::move(id);
    e.duration = duration;
    e.title = std::move(title);
    return e;
}

TEST_F(OnlineStreams, SearchKeepsPlayableHitsOnceInOrder) {
    std::vector<RawEntry> entries;
    entries.push_back(entry("aaaaaaaaaa1", 0.0));  // a first copy that fails does not block a later one
    entries.push_back(entry("bbbbbbbbbb2"));
    // "was_live" must not cost the entry its place, unlike "post_live" further down.
    entries.back().live_status = "was_live";
    // A channel of spaces counts as missing, so the uploader is used instead, with its outer
    // spaces trimmed.
    entries.back().channel = "  ";
    entries.back().uploader = " Ny Ankoay ";
    // The 480 picture is the expected choice: neither the first nor the largest of the three.
    entries.back().thumbnails = std::vector<RawThumbnail>{{"https://i.img.example/120.jpg", 120},
                                                         {"https://i.img.example/480.jpg", 480},
                                                         {"https://i.img.example/1280.jpg", 1280}};
    entries.push_back(entry("aaaaaaaaaa1", 61.5, "  Hira  "));
    // A plain http picture is dropped from the result, but the entry itself stays.
    entries.back().thumbnail = "http://i.img.example/plain.jpg";
    entries.push_back(entry("bbbbbbbbbb2", 10.0, "second copy"));
    // An id has exactly 11 characters. These have 10, then 12, then 11 with a dot, then 10 letters
    // followed by an "é", which is not an id character and takes two bytes in UTF-8.
    for (const char* skipped : {"cccccccccc", "ccccccccccc3", "cccc.cccccc", "ccccccccccé"}) entries.push_back(entry(skipped));
    entries.push_back(entry("ddddddddddd"));
    entries.back().type = "playlist";
    entries.push_back(entry("eeeeeeeeeee"));
    entries.back().live_status = "post_live";
    // The last three entries have valid ids and fail on one other field each: no duration, a blank
    // title, and an infinite duration. The last id also holds "-" and "_", which are allowed, so
    // only its duration can refuse it.
    entries.push_back(entry("fffffffffff", std::nullopt));
    entries.push_back(entry("ggggggggggg", 5.0, "   "));
    entries.push_back(entry("h-_hhhhhhhh", 1.0 / 0.0));

    const auto tracks = filter_search_results(std::move(entries));
    // Order follows the first copy that is kept, not the first one seen. The opening copy of
    // aaaaaaaaaa1 failed on its zero duration, so bbbbbbbbbb2 comes first, and its own second copy
    // is ignored.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].videoId, "bbbbbbbbbb2");
    EXPECT_EQ(tracks[0].channel, "Ny Ankoay");
    EXPECT_EQ(tracks[0].thumbnail, "https://i.img.example/480.jpg");
    EXPECT_EQ(tracks[1].videoId, "aaaaaaaaaa1");
    EXPECT_EQ(tracks[1].title, "Hira");
    EXPECT_EQ(tracks[1].durationSecs, 61.5);
    EXPECT_EQ(tracks[1].channel, std::nullopt);
    EXPECT_EQ(tracks[1].thumbnail, std::nullopt);
}

TEST_F(OnlineStreams, WatchAddressOnlyForVideoIds) {
    EXPECT_EQ(watch_url_for_id("dQw4w9WgXc_"), "https://www.site.example/watch?v=dQw4w9WgXc_");
    // In turn: one character short, one too long, a slash, a space, and an empty id. The last
    // three would otherwise still give a well-formed looking address.
    for (const char* id : {"dQw4w9WgXc", "dQw4w9WgXc_1", "dQw4w9/gXc_", "dQw4w9 gXc_", ""}) {
        EXPECT_EQ(watch_url_for_id(id), std::nullopt) << id;
    }
    // This helper looks at characters only, so an empty text passes it. The length has to be
    // checked separately.
    EXPECT_FALSE(contains_non_id_char(""));
    EXPECT_TRUE(contains_non_id_char("a.b"));
}

TEST_F(OnlineStreams, HeadersPassedOnAreTheSafeFewAsWritten) {
    // Names match in any case but keep their spelling. Cookie, Authorization and Range go because
    // of their names. Accept goes for being one character over 1024, and three others for a tab, a
    // line break or a NUL in the value. The NUL needs the explicit length 4, since a plain literal
    // would end there.
    const std::map<std::string, std::string> given{
        {"User-Agent", "Mozilla/5.0"}, {"REFERER", "https://www.site.example/"}, {"Cookie", "c=1"},
        {"Authorization", "Bearer x"}, {"Range", "bytes=0-"},   {"Accept", std::string(1025, 'a')},
        {"Origin", "a\tb"},            {"accept-language", "fr\r\nX-Injected: 1"},
        {"Sec-Fetch-Mode", std::string("na\0v", 4)}, {"accept", "*/*"}};
    // The order is that of the map, which sorts by byte, so capitals come before "accept".
    const std::vector<std::pair<std::string, std::string>> kept{{"REFERER", "https://www.site.example/"},
                                                                {"User-Agent", "Mozilla/5.0"},
                                                                {"accept", "*/*"}};
    EXPECT_EQ(kept_stream_headers(given), kept);
    EXPECT_TRUE(kept_stream_headers(std::nullopt).empty());
    EXPECT_EQ(kept_stream_headers(std::map<std::string, std::string>{{"Accept", std::string(1024, 'a')}}).size(), 1u);
}

TEST_F(OnlineStreams, ExpiryFromTheQueryThenThePath) {
    // The query is tried first, then the path segment after "expire". An empty or negative query
    // value falls through to the path, giving 77. "%2B12" decodes to "+12" and reads as 12. The
    // largest 64-bit number is accepted, while one more gives no expiry rather than a wrapped or
    // clamped value.
    const struct {
        const char* address;
        std::optional<uint64_t> expiry;
    } cases[] = {
        {"https://r1.media.example/videoplayback?a=1&expire=1735689600&b=2", 1735689600},
        {"https://r1.media.example/v?expire=%2B12", 12},
        {"https://r1.media.example/v?expire=+12", std::nullopt},  // "+" decodes to a space
        {"https://r1.media.example/videoplayback/expire/77?expire=", 77},
        {"https://r1.media.example/videoplayback/expire/77?expire=-5", 77},
        {"https://r1.media.example/videoplayback/expire/1735689600/id/x", 1735689600},
        {"https://r1.media.example/videoplayback/expire/", std::nullopt},
        {"https://r1.media.example/videoplayback/expire", std::nullopt},
        {"https://r1.media.example/v/expire/18446744073709551616", std::nullopt},
        {"https://r1.media.example/v/expire/18446744073709551615", UINT64_MAX},
        {"https://r1.media.example/v?expires=5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(stream_url_expiry(*url::parse(c.address)), c.expiry) << c.address;

    // The clock may tick between calls, so the fallback is held between two readings. If before is
    // 1000, the fallback is 4600, or slightly more after a tick.
    const uint64_t before = unix_now();
    const uint64_t fallback = expiry_or_default(std::nullopt);
    EXPECT_GE(fallback, before + 3600);
    EXPECT_LE(fallback, unix_now() + 3600);
    // A known expiry is returned unchanged, even one long past.
    EXPECT_EQ(expiry_or_default(5), 5u);
}

TEST_F(OnlineStreams, SubtitlesAndManifestsFromTheSiteOverHttpsOnly) {
    using Tracks = std::vector<RawSubtitleTrack>;
    // For "fr" the first three tracks fail on plain http, on a host that merely ends in the same
    // letters as site.example, and on the format, so the fourth is taken. "live_chat" is left out
    // although its address would qualify.
    const std::map<std::string, Tracks> subtitles{
        {"live_chat", {{"vtt", "https://www.site.example/chat.vtt"}}},
        {"fr", {{"vtt", "http://www.site.example/fr-plain.vtt"}, {"vtt", "https://evilsite.example/fr.vtt"},
                {"srv3", "https://www.site.example/fr.srv3"}, {"vtt", "https://www.site.example/fr.vtt"}}},
        {"en", {{"vtt", "https://site.example/en.vtt"}}},
        {"de", {{"vtt", "https://other.example/de.vtt"}}},
    };
    const std::vector<std::pair<std::string, std::string>> pairs{{"en", "https://site.example/en.vtt"},
                                                                 {"fr", "https://www.site.example/fr.vtt"}};
    EXPECT_EQ(vtt_subtitle_tracks(subtitles), pairs);

    // Only the last passes. The others fail on the protocol, the host and the missing https, in
    // that order.
    const std::vector<RawManifestFormat> formats{{"https", "https://x.media.example/a.m3u8"},
                                                 {"m3u8_native", "https://x.other.example/b.m3u8"},
                                                 {"m3u8", "http://x.media.example/c.m3u8"},
                                                 {"m3u8_native", "https://x.media.example/d.m3u8"}};
    EXPECT_EQ(pick_audio_stream(formats), "https://x.media.example/d.m3u8");
    // A signed address longer than a download link may be is kept whole.
    const std::string signed_address = "https://x.media.example/e.m3u8?sig=" + std::string(3000, 'a');
    EXPECT_EQ(pick_audio_stream(std::vector<RawManifestFormat>{{"m3u8", signed_address}}), signed_address);
    EXPECT_EQ(vtt_subtitle_tracks(std::map<std::string, Tracks>{{"en", {{"vtt", "https://site.example/" + std::string(3000, 's')}}}})
                  .size(),
              1u);
    EXPECT_EQ(pick_audio_stream(std::nullopt), std::nullopt);
    // The word "none" means no codec, whereas an empty text is passed through as it is.
    EXPECT_EQ(codec_or_none(std::string("none")), std::nullopt);
    EXPECT_EQ(codec_or_none(std::string("")), "");
}

TEST(RawStreamReading, WholeValuesKeepTheirLaterKeysAndRefuseWrongTypes) {
    // A format or subtitle may be an object or an array with its values in field order. Unknown
    // keys such as "extra" are skipped. has_drm is held as raw JSON, so a text there is no error
    // and dumps with its quotes.
    const auto stream = parse_raw_stream(
        R"({"id":"abcdefghijk","url":"https://a/b","abr":129.5,"is_live":false,"has_drm":"maybe","extra":[1],)"
        R"("formats":[{"protocol":"m3u8","manifest_url":"https://m"},["https","https://n"]],)"
        R"("subtitles":{"fr":[{"ext":"vtt","url":"https://s"}],"en":[["vtt","https://t"]]},)"
        R"("http_headers":{"Accept":"a","Accept":"b"}})");
    ASSERT_TRUE(stream) << stream.error();
    EXPECT_EQ(stream->id, "abcdefghijk");
    EXPECT_EQ(stream->abr, 129.5);
    EXPECT_EQ(stream->has_drm.dump(), "\"maybe\"");
    EXPECT_EQ(stream->formats->at(1), (RawManifestFormat{"https", "https://n"}));
    EXPECT_EQ(stream->subtitles->at("en").at(0), (RawSubtitleTrack{"vtt", "https://t"}));
    // Inside the header map a repeated name takes the later value, while a repeated field of the
    // stream itself is refused below.
    EXPECT_EQ(stream->http_headers->at("Accept"), "b");

    // One bad part refuses the whole answer: a repeated field, a wrong type at any depth, null
    // where a list belongs, or text that is not a single JSON value.
    for (const char* refused : {R"({"id":"a","id":"b"})", R"({"formats":{}})", R"({"formats":[{"protocol":1}]})",
                                R"({"subtitles":{"fr":{}}})", R"({"subtitles":[]})", R"({"http_headers":{"A":1}})",
                                R"({"url":5})", "[]x", R"({"formats":[],"formats":[]})",
                                R"({"subtitles":{},"subtitles":{}})", R"({"http_headers":{},"http_headers":{}})",
                                R"({"subtitles":{"fr":null}})"}) {
        EXPECT_FALSE(parse_raw_stream(refused)) << refused;
    }
}

}  // namespace
