// The stored "loopbackHosts" setting read when the database opens: loopback addresses point the
// lyrics services and the video site at this machine; anything else leaves the built-in hosts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "kestova/app/api/bodies.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/online_streams.hpp"

namespace kestova::app::api {
namespace {

TEST(LoopbackHosts, OnlyLoopbackAddressesReplaceTheBuiltInHosts) {
    char folder[] = "/tmp/kv-hosts-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const download::LyricsHosts lyrics = download::lyrics_hosts();
    const download::VideoSiteHosts video = download::video_site_hosts();
    const DatabaseOpen first = body(fn::appOpenDatabase{}, folder);
    ASSERT_TRUE(first.code.empty()) << first.code;
    const std::string db = first.databasePath;

    // Outside hosts are refused: the built-in ones stay.
    ASSERT_TRUE(body(fn::settingsSet{}, db, "loopbackHosts",
                     R"({"lrclib":"https://evil.example/api","lyricsSite":"file:///etc","videoSite":"http://10.0.0.1:80"})"));
    body(fn::appOpenDatabase{}, folder);
    EXPECT_EQ(download::lyrics_hosts().lrclib_api, lyrics.lrclib_api);
    EXPECT_EQ(download::lyrics_hosts().site, lyrics.site);
    EXPECT_EQ(download::video_site_hosts().watch_prefix, video.watch_prefix);

    ASSERT_TRUE(body(fn::settingsSet{}, db, "loopbackHosts",
                     R"({"lrclib":"http://127.0.0.1:8123/api/","videoSite":"http://localhost:9000"})"));
    body(fn::appOpenDatabase{}, folder);
    EXPECT_EQ(download::lyrics_hosts().lrclib_api, "http://127.0.0.1:8123/api");
    EXPECT_EQ(download::lyrics_hosts().site, lyrics.site);
    EXPECT_EQ(download::video_site_hosts().watch_prefix, "http://localhost:9000/watch?v=");
    EXPECT_EQ(download::video_site_hosts().image_domain, "localhost");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestova::app::api
