#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kestova/links/media_requests.hpp"

using kestova::links::classify_media;
using kestova::links::clear_media_candidates;
using kestova::links::MediaCandidates;
using kestova::links::MediaKind;
using kestova::links::note_media_request;
using kestova::links::note_media_response;
using kestova::links::parse_media_url;

namespace {

MediaKind classify(std::string_view type, std::string_view address) {
    const auto parsed = parse_media_url(address);
    EXPECT_TRUE(parsed) << address;
    return parsed ? classify_media(type, *parsed) : MediaKind::Unknown;
}

}  // namespace

TEST(MediaRequests, ParsesOnlyBoundedHttpAddressesWithAHost) {
    const auto parsed = parse_media_url("https://Media.Example.org/v/clip.mp4?t=1#at=20");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, "media.example.org");
    EXPECT_FALSE(parsed->fragment);
    EXPECT_EQ(parsed->href(), "https://media.example.org/v/clip.mp4?t=1");

    for (const char* refused : {"ftp://example.org/a.mp4", "data:video/mp4;base64,AAAA", "file:///tmp/a.mp4",
                                "clip.mp4", "", "https://exa mple.org/a.mp4"})
        EXPECT_FALSE(parse_media_url(refused)) << refused;

    const std::string prefix = "https://example.org/";
    EXPECT_TRUE(parse_media_url(prefix + std::string(4096 - prefix.size(), 'a')));
    EXPECT_FALSE(parse_media_url(prefix + std::string(4097 - prefix.size(), 'a')));
}

TEST(MediaRequests, ClassifiesByTypeThenByEnding) {
    struct Case {
        const char* type;
        const char* address;
        MediaKind kind;
    };
    const Case cases[] = {
        {"video/mp2t", "https://h.example/a.mp4", MediaKind::Unknown},
        {"Video/ISO.Segment", "https://h.example/a", MediaKind::Unknown},
        {"", "https://h.example/seg-1.TS", MediaKind::Unknown},
        {"video/mp4", "https://h.example/chunk.m4s", MediaKind::Unknown},
        {"application/vnd.apple.mpegurl; charset=utf-8", "https://h.example/live", MediaKind::Hls},
        {"  Audio/X-MpegURL ", "https://h.example/live", MediaKind::Hls},
        {"text/plain", "https://h.example/live/index.M3U8?token=1", MediaKind::Hls},
        {"application/dash+xml", "https://h.example/m", MediaKind::Dash},
        {"", "https://h.example/manifest.mpd", MediaKind::Dash},
        {"video/webm", "https://h.example/a", MediaKind::Video},
        {"audio/ogg; codecs=opus", "https://h.example/a.mp4", MediaKind::Audio},
        {"application/octet-stream", "https://h.example/song.MP3", MediaKind::Audio},
        {"binary/octet-stream", "https://h.example/film.mkv", MediaKind::Video},
        {"", "https://h.example/a.flac", MediaKind::Audio},
        {"", "https://h.example/page.html", MediaKind::Unknown},
        {"", "https://h.example/a?name=x.mp4", MediaKind::Unknown},
        {"text/html", "https://h.example/a.mp4", MediaKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.type, c.address), c.kind) << c.type << " " << c.address;
}

TEST(MediaRequests, ResponsesNeedSuccessAMediaKindAndASizeThatFitsTheDestination) {
    struct Case {
        uint16_t status;
        const char* type;
        const char* address;
        std::optional<uint64_t> length;
        std::optional<std::string_view> destination;
        bool listed;
        std::optional<uint64_t> size;
    };
    const Case cases[] = {
        {200, "video/mp4", "https://h.example/a.mp4", 100'000, "video", false, {}},
        {200, "video/mp4", "https://h.example/a.mp4", 262'144, "video", true, 262'144},
        {200, "video/mp4", "https://h.example/a.mp4", 262'143, std::nullopt, false, {}},
        {200, "video/mp4", "https://h.example/a.mp4", std::nullopt, std::nullopt, false, {}},
        {200, "video/mp4", "https://h.example/a.mp4", 262'144, std::nullopt, true, 262'144},
        {200, "video/mp4", "https://h.example/a.mp4", std::nullopt, "iframe", true, {}},
        {200, "video/mp4", "https://h.example/a.mp4", 100, "document", true, 100},
        {200, "video/mp4", "https://h.example/a.mp4", 10'000'000, "script", false, {}},
        {206, "audio/mpeg", "https://h.example/a", 1'000'000, "audio", true, 1'000'000},
        {304, "video/mp4", "https://h.example/a.mp4", 1'000'000, "video", false, {}},
        {199, "video/mp4", "https://h.example/a.mp4", 1'000'000, "video", false, {}},
        {300, "video/mp4", "https://h.example/a.mp4", 1'000'000, "video", false, {}},
        // Playlists and manifests are listed whatever their size, which they never carry.
        {200, "application/x-mpegurl", "https://h.example/i", 10, "script", true, {}},
        {200, "", "https://h.example/m.mpd", 5'000'000, "video", true, {}},
        {200, "video/mp2t", "https://h.example/s", 10'000'000, "video", false, {}},
        {200, "", "https://h.example/s.ts", 10'000'000, std::nullopt, false, {}},
        {200, "text/html", "https://h.example/a.mp4", 10'000'000, "document", false, {}},
        {200, "video/mp4", "ftp://h.example/a.mp4", 10'000'000, "video", false, {}},
    };
    for (const auto& c : cases) {
        MediaCandidates list;
        const bool changed = note_media_response(list, c.address, c.type, c.status, c.length, c.destination);
        SCOPED_TRACE(testing::Message() << c.status << " " << c.type << " " << c.address << " "
                                        << c.destination.value_or("(none)"));
        EXPECT_EQ(changed, c.listed);
        ASSERT_EQ(list.items.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(list.items[0].size, c.size);
            EXPECT_FALSE(list.items[0].from_page);
        }
    }
}

TEST(MediaRequests, PageSourcesAreAlwaysListedAndBlobsOnlyNoted) {
    MediaCandidates list;
    EXPECT_TRUE(note_media_request(list, "AUDIO", "https://h.example/live/seg-7.ts"));
    EXPECT_TRUE(note_media_request(list, "video", "https://h.example/live/seg-8.ts"));
    EXPECT_TRUE(note_media_request(list, "audio", "https://h.example/clip.webm"));
    EXPECT_TRUE(note_media_request(list, "video", "https://h.example/list.m3u8"));
    EXPECT_FALSE(note_media_request(list, "video", "not a link"));
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].kind, MediaKind::Audio);
    EXPECT_EQ(list.items[1].kind, MediaKind::Video);
    EXPECT_EQ(list.items[2].kind, MediaKind::Video);
    EXPECT_EQ(list.items[3].kind, MediaKind::Hls);
    EXPECT_TRUE(list.items[0].from_page);
    EXPECT_FALSE(list.items[0].size);

    EXPECT_FALSE(list.saw_blob);
    EXPECT_TRUE(note_media_request(list, "video", "blob:https://h.example/5e1c"));
    EXPECT_FALSE(note_media_request(list, "video", "blob:https://h.example/77aa"));
    EXPECT_TRUE(list.saw_blob);
    EXPECT_EQ(list.items.size(), 4u);

    clear_media_candidates(list);
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(list.saw_blob);
    EXPECT_TRUE(note_media_request(list, "video", "blob:https://h.example/5e1c"));
}

// Requests the browser saw before their responses: no content type, no size, only the address
// and the resource type that loads it.
TEST(MediaRequests, RequestsCountByTheirAddressAndWhatLoadsThem) {
    using kestova::links::note_media_fetch;
    using kestova::links::request_resource_of;
    struct Case {
        const char* address;
        const char* resource;
        std::optional<MediaKind> kind;  // the candidate listed, nothing when none
    };
    const Case cases[] = {
        {"https://cdn.example/a/track.mp3", "xhr", MediaKind::Audio},  // a script's fetch or XHR
        {"https://cdn.example/a/clip.webm?x=1", "xhr", MediaKind::Video},
        {"https://cdn.example/a/clip.mp4", "media", MediaKind::Video},  // a media element's own request
        {"https://cdn.example/a/song.flac", "document", MediaKind::Audio},
        {"https://cdn.example/a/film.mkv", "iframe", MediaKind::Video},
        {"https://cdn.example/live/index.m3u8", "xhr", MediaKind::Hls},
        {"https://cdn.example/live/manifest.mpd", "other", MediaKind::Dash},
        {"https://cdn.example/a/clip.mp4", "image", std::nullopt},
        {"https://cdn.example/live/seg-7.ts", "xhr", std::nullopt},  // stream segments never
        {"https://cdn.example/live/seg-7.m4s", "media", std::nullopt},
        {"https://cdn.example/api/next", "xhr", std::nullopt},  // the address tells no media
        {"ftp://cdn.example/a/track.mp3", "xhr", std::nullopt},
    };
    for (const Case& c : cases) {
        MediaCandidates list;
        const bool changed = note_media_fetch(list, c.address, request_resource_of(c.resource));
        EXPECT_EQ(changed, c.kind.has_value()) << c.address << " " << c.resource;
        ASSERT_EQ(list.items.size(), c.kind ? 1u : 0u) << c.address << " " << c.resource;
        if (!c.kind) continue;
        EXPECT_EQ(list.items[0].kind, *c.kind) << c.address;
        EXPECT_FALSE(list.items[0].size);
        EXPECT_FALSE(list.items[0].from_page);
    }
    // A later response with its size completes the candidate instead of adding one.
    MediaCandidates list;
    ASSERT_TRUE(note_media_fetch(list, "https://cdn.example/a/track.mp3", request_resource_of("xhr")));
    EXPECT_FALSE(note_media_fetch(list, "https://cdn.example/a/track.mp3?again", request_resource_of("media")));
    EXPECT_TRUE(note_media_response(list, "https://cdn.example/a/track.mp3", "audio/mpeg", 200, 400'000, "audio"));
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].size, 400'000u);
}

TEST(MediaRequests, OneCandidatePerHostAndPathWhichTakesALaterSize) {
    MediaCandidates list;
    ASSERT_TRUE(note_media_request(list, "video", "https://cdn.example.org/v/a%20b.mp4?sig=1#t=3"));
    // Same host and path: scheme, port and query do not count.
    EXPECT_FALSE(note_media_request(list, "video", "http://cdn.example.org:8080/v/a%20b.mp4?sig=2"));
    EXPECT_TRUE(note_media_response(list, "https://cdn.example.org/v/a%20b.mp4?sig=3", "video/mp4", 200, 5'000'000,
                                    "video"));
    EXPECT_FALSE(note_media_response(list, "https://cdn.example.org/v/a%20b.mp4", "video/mp4", 200, 7'000'000,
                                     "video"));
    ASSERT_EQ(list.items.size(), 1u);
    const auto& c = list.items[0];
    EXPECT_EQ(c.size, 5'000'000u);
    EXPECT_EQ(c.url, "https://cdn.example.org/v/a%20b.mp4?sig=1");
    EXPECT_EQ(c.host, "cdn.example.org");
    EXPECT_EQ(c.name, "a%20b.mp4");
    EXPECT_TRUE(c.from_page);
    EXPECT_EQ(c.kind, MediaKind::Video);

    // Another host is another candidate; a path without a last segment has no name.
    EXPECT_TRUE(note_media_request(list, "video", "https://cdn2.example.org/v/a%20b.mp4"));
    EXPECT_TRUE(note_media_response(list, "https://cdn.example.org/", "video/mp4", 200, std::nullopt, "iframe"));
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[2].name, "");

    const std::string long_name(250, 'x');
    EXPECT_TRUE(note_media_request(list, "video", "https://cdn.example.org/" + long_name));
    EXPECT_EQ(list.items.back().name, long_name.substr(0, 200));
}

TEST(MediaRequests, ListHoldsFiftyCandidates) {
    MediaCandidates list;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(note_media_request(list, "video", "https://h.example/" + std::to_string(i) + ".mp4"));
    EXPECT_FALSE(note_media_request(list, "video", "https://h.example/50.mp4"));
    EXPECT_FALSE(note_media_response(list, "https://h.example/51.mp4", "video/mp4", 200, 1'000'000, "video"));
    ASSERT_EQ(list.items.size(), 50u);
    // A listed one still takes its size when the list is full.
    EXPECT_TRUE(note_media_response(list, "https://h.example/7.mp4", "video/mp4", 200, 1'000'000, "video"));
    EXPECT_EQ(list.items[7].size, 1'000'000u);
    EXPECT_EQ(list.items.front().name, "0.mp4");
    EXPECT_EQ(list.items.back().name, "49.mp4");
}
