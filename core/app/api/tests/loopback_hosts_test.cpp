// The stored "loopbackHosts" setting read when the database opens: loopback addresses point the
// lyrics services and the video site at this machine; anything else leaves the built-in hosts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "kestova/app/api/bodies.hpp"
#include "kestova/download/extractor_update.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/online_streams.hpp"

namespace kestova::app::api {
namespace {

// With the setting present no built-in internet host is left: a loopback address it names is
// used, and every host it does not name, or names outside this machine, gets a dead loopback one.
TEST(LoopbackHosts, TheSettingLeavesNoBuiltInInternetHost) {
    char folder[] = "/tmp/kv-hosts-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const DatabaseOpen first = body(fn::appOpenDatabase{}, folder);
    ASSERT_TRUE(first.code.empty()) << first.code;
    const std::string db = first.databasePath;
    // Without the setting the built-in hosts stay.
    EXPECT_EQ(download::extractor_release_hosts().api_base.rfind("https://", 0), 0u);

    ASSERT_TRUE(body(fn::settingsSet{}, db, "loopbackHosts",
                     R"({"lrclib":"https://evil.example/api","lyricsSite":"file:///etc","videoSite":"http://10.0.0.1:80"})"));
    body(fn::appOpenDatabase{}, folder);
    EXPECT_EQ(download::lyrics_hosts().lrclib_api, "http://127.0.0.1:9");
    EXPECT_EQ(download::lyrics_hosts().site, "http://127.0.0.1:9");
    EXPECT_EQ(download::video_site_hosts().watch_prefix, "http://127.0.0.1:9/watch?v=");
    EXPECT_EQ(download::video_site_hosts().search_prefix, "http://127.0.0.1:9/results?");
    EXPECT_EQ(download::extractor_release_hosts().api_base, "http://127.0.0.1:9");
    EXPECT_EQ(download::extractor_release_hosts().download_base, "http://127.0.0.1:9");

    ASSERT_TRUE(body(fn::settingsSet{}, db, "loopbackHosts",
                     R"({"lrclib":"http://127.0.0.1:8123/api/","videoSite":"http://localhost:9000",)"
                     R"("extractorReleases":"http://127.0.0.1:8124"})"));
    body(fn::appOpenDatabase{}, folder);
    EXPECT_EQ(download::lyrics_hosts().lrclib_api, "http://127.0.0.1:8123/api");
    EXPECT_EQ(download::lyrics_hosts().site, "http://127.0.0.1:9");
    EXPECT_EQ(download::video_site_hosts().watch_prefix, "http://localhost:9000/watch?v=");
    EXPECT_EQ(download::video_site_hosts().search_prefix, "http://localhost:9000/results?");
    EXPECT_EQ(download::video_site_hosts().image_domain, "localhost");
    EXPECT_EQ(download::extractor_release_hosts().api_base, "http://127.0.0.1:8124");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestova::app::api
