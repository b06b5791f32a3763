// The lyrics calls through the core's C entries, with the lyrics hosts pointed at a loopback
// LRCLIB: the automatic lookup cleans a decorated title before it asks, and the search and the
// site read answer their empty results when nothing answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "http_server.hpp"
#include "kestova/api/functions.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova_bridge.h"
#include "support/mailbox.hpp"

namespace {

namespace api = kestova::api;
using kestova::testing::HttpTestServer;
using kestova::testing::Mailbox;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using Bytes = std::vector<uint8_t>;

bool post_to_mailbox(int64_t port, uint8_t* message, int32_t length) {
    const bool taken = Mailbox::instance().deliver(port, message, length);
    if (taken) kv_message_free(message, length);
    return taken;
}

template <class F, class... A>
Bytes call(int64_t port, const A&... args) {
    const Bytes encoded = api::encode(std::tuple<A...>(args...));
    uint8_t* data = kv_args_new(static_cast<int32_t>(encoded.size()));
    if (!encoded.empty()) std::memcpy(data, encoded.data(), encoded.size());
    const auto size = static_cast<int32_t>(encoded.size());
    kv_call_async(F::id, port, data, size, size);
    auto reply = Mailbox::instance().wait(port, 0, std::chrono::seconds(30));
    return reply.value_or(Bytes{});
}

template <class T>
Bytes value_reply(const T& value) {
    Bytes b{0};
    const auto v = api::encode(value);
    b.insert(b.end(), v.begin(), v.end());
    return b;
}

const std::string kLrc = "[00:12.40] Tiako ianao\n[00:15.00] Andro vaovao\n";

TEST(LyricsApi, FindCleansTheTitleAndAnswersTheSyncedLyrics) {
    kv_set_post(&post_to_mailbox);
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
    api::FoundLyrics found{kLrc, "lrclib", true};
    EXPECT_EQ(call<api::fn::lyricsFind>(1, query), value_reply(std::optional<api::FoundLyrics>(found)));

    // Nothing anywhere: the empty answers, never an error.
    EXPECT_EQ(call<api::fn::lyricsSearch>(2, std::string("Hafa"), std::optional<std::string>(), std::optional<double>()),
              value_reply(std::vector<api::LyricsChoice>{}));
    EXPECT_EQ(call<api::fn::lyricsFetch>(3, lrclib.base() + "/site/hira/a/b"),
              value_reply(std::optional<std::string>()));
}

}  // namespace
