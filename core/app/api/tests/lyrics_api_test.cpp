// The lyrics calls through the core's C entries, with the lyrics hosts pointed at a loopback
// LRCLIB: the automatic lookup cleans a decorated title before it asks, and the search and the
// site read answer their empty results when nothing answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "http_server.hpp"
#include "kestova/api/functions.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "in_process_calls.hpp"

namespace {

namespace api = kestova::api;
using kestova::testing::HttpTestServer;
using kestova::testing::Mailbox;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using namespace kestova::testing;

template <class F, class... A>
Bytes call(int64_t port, const A&... args) {
    return call_on<F>(port, args...);
}

const std::string kLrc = "[00:12.40] Tiako ianao\n[00:15.00] Andro vaovao\n";

TEST(LyricsApi, FindCleansTheTitleAndAnswersTheSyncedLyrics) {
    HttpTestServer lrclib([](const SeenRequest& r) {
        ScriptedReply reply;
        if (r.target == "/api/get?track_name=Tiako+Ianao&artist_name=Rija&duration=214") {
            reply.body = R"({"id":9,"trackName":"Tiako Ianao","artistName":"Rija","duration":214.0,)"
                         R"("instrumental":false,"plainLyrics":"Tiako ianao","syncedLyrics":)" +
                         std::string("\"[00:12.40] Tiako ianao\\n[00:15.00] Andro vaovao\\n\"}");
        } else {
            reply.status = 404;
        }
        return reply;
    });
    kestova::download::set_lyrics_hosts({lrclib.base() + "/api", lrclib.base() + "/site"});

    api::LyricsQuery query;
    query.title = "Tiako Ianao (Official Video) feat. Bodo";
    query.artist = "Rija";
    query.duration = 213.6;

    // Before the downloads service started: the empty answers at once, and no request.
    EXPECT_EQ(call<api::fn::lyricsFind>(10, query), value_reply(std::optional<api::FoundLyrics>()));
    EXPECT_EQ(call<api::fn::lyricsSearch>(11, std::string("Tiako"), std::optional<std::string>(), std::optional<double>()),
              value_reply(std::vector<api::LyricsChoice>{}));
    EXPECT_EQ(call<api::fn::lyricsFetch>(12, lrclib.base() + "/site/hira/a/b"), value_reply(std::optional<std::string>()));
    EXPECT_TRUE(lrclib.requests().empty());

    char folder[] = "/tmp/kv-lyrics-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::filesystem::path data = folder;
    ASSERT_EQ(call<api::fn::indexerStart>(13, (data / "kestova.db").string(), data.string(), api::OptText()), Bytes{0});
    ASSERT_EQ(call<api::fn::getStart>(14, (data / "Downloads").string()), Bytes{0});
    api::FoundLyrics found{kLrc, "lrclib", true};
    EXPECT_EQ(call<api::fn::lyricsFind>(1, query), value_reply(std::optional<api::FoundLyrics>(found)));

    // Nothing anywhere: the empty answers, never an error.
    EXPECT_EQ(call<api::fn::lyricsSearch>(2, std::string("Hafa"), std::optional<std::string>(), std::optional<double>()),
              value_reply(std::vector<api::LyricsChoice>{}));
    EXPECT_EQ(call<api::fn::lyricsFetch>(3, lrclib.base() + "/site/hira/a/b"),
              value_reply(std::optional<std::string>()));
}

}  // namespace
