// The online calls through the core's C entries: first with the downloads service stopped, then
// on a started indexer and service whose extractor is a script printing scripted answers, and
// finally with the shipped yt-dlp resolving a file served by a loopback server.
#include <gtest/gtest.h>

#include <cstring>

#include <asio/thread_pool.hpp>
#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "fake_extractor.hpp"
#include "http_server.hpp"
#include "kestova/download/extractor.hpp"
#include "support/run_on_executor.hpp"
#include "kestova/app/downloads/online.hpp"
#include "kestova/download/online_streams.hpp"
#include "kestova/storage/database.hpp"
#include "in_process_calls.hpp"

namespace {

namespace api = kestova::api;
namespace fs = std::filesystem;
using kestova::testing::HttpTestServer;
using kestova::testing::Mailbox;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;
using kestova::testing::read_text;
using kestova::testing::write_text;
using namespace kestova::testing;

// Hands out 1000, 1001 and so on, so no two calls in this process share a reply port and a late
// reply cannot be taken for another call's. The counter has no lock, so take ports on the test's
// own thread.
int64_t next_port() {
    static int64_t port = 1000;
    return port++;
}

// Sends the call on a fresh port and returns the reply frame, which the tests compare with
// value_reply or error_reply. A test that needs a call left running takes its own port, uses
// send_call and collects the answer later with reply_on.
template <class F, class... A>
Bytes call(const A&... args) {
    return call_on<F>(next_port(), args...);
}

// The offer that needs no conversion: it is the only one while the service is stopped, and the
// first of three once FFmpeg is found.
const api::OnlineOffer kOriginal{"original", R"({"s":"ba[ext=m4a]/ba"})", "M4A", "m4a"};

// The process-wide indexer and downloads service on one temporary data folder, started once.
struct Core {
    fs::path data = kestova::testing::make_temp_folder("kv-online");
    fs::path main() const { return data / "components"; }
    std::string database() const { return (data / "kestova.db").string(); }
    fs::path extractor_dir;  // the scripted extractor's folder (its "args", "runs" and "answer")

    // The first caller starts the indexer, then the downloads service, then installs the script;
    // later callers get the same object. It is never deleted, so the tests share one database, one
    // set of caches and one extractor folder. A failed start is reported in whichever test came
    // first. Bytes{0} is the one-byte frame of a call that succeeded without a value.
    static Core& get() {
        static Core* core = [] {
            auto* c = new Core();
            // From here on the example hosts replace the built-in ones, in the order watch prefix,
            // main domain, stream domain, image domain. The later expectations rest on this:
            // r1.media.example is accepted for streams and i.img.example for pictures.
            kestova::download::set_video_site_hosts(
                {"https://www.site.example/watch?v=", "site.example", "media.example", "img.example"});
            EXPECT_EQ(call<api::fn::indexerStart>(c->database(), c->data.string(), api::OptText(KV_TEST_SHIPPED_TOOLS_DIR)),
                      Bytes{0});
            EXPECT_EQ(call<api::fn::getStart>((c->data / "Downloads").string()), Bytes{0});
            c->use_script();
            return c;
        }();
        return *core;
    }
    static bool started() { return started_flag(); }
    // Kept apart from the Core object so that started() can be asked without creating it, which
    // would start the service.
    static bool& started_flag() {
        static bool flag = false;
        return flag;
    }

    // The scripted extractor: every run notes its last argument in "runs" and prints the file
    // "answer" beside it, "@ID@" replaced by the watch address's id; "slow" searches and resolves
    // first wait for the file "release" (or to be cancelled).
    void use_script() {
        // The loop leaves the last argument in "last", and "##*=" cuts it up to its final "=", so
        // an address ending in "watch?v=00000000001" gives "00000000001". A slow run writes its
        // pid first, which tells a test that it is really running, and it reads "answer" only
        // after its release. An "end" line is written for slow runs only.
        extractor_dir = kestova::testing::install_fake_extractor(main(), R"(
for last in "$@"; do :; done
echo "start $last" >> "$here/runs"
case "$*" in *slow*|*sssssssssss*)
  echo $$ > "$here/slow.pid"
  while [ ! -f "$here/release" ]; do sleep 0.02; done
  echo "end $last" >> "$here/runs";;
esac
if grep -q @ID@ "$here/answer"; then sed "s/@ID@/${last##*=}/g" "$here/answer"; else cat "$here/answer"; fi
)");
    }
    void answer(const std::string& json) const { write_text(extractor_dir / "answer", json); }
    // Counts log lines, not processes: a quick run adds one line and a released slow run adds two.
    // Compare the count before and after a call, since earlier tests have already added lines.
    std::size_t runs() const { return kestova::testing::lines_of(read_text(extractor_dir / "runs")).size(); }
    // Call this before sending a slow request. A "release" left by an earlier test would let the
    // new run straight through, and an old "slow.pid" would make the wait for it end before the
    // new run has started.
    void hold_slow_runs() const {
        fs::remove(extractor_dir / "release");
        fs::remove(extractor_dir / "slow.pid");
    }
    // The lines stand in the order the runs wrote them, which lets a test prove that one run ended
    // before another began.
    std::vector<std::string> run_log() const { return kestova::testing::lines_of(read_text(extractor_dir / "runs")); }
    std::vector<std::string> args() const { return kestova::testing::lines_of(read_text(extractor_dir / "args")); }
};

// The flag is set before the start is tried, so the stopped-service test skips itself even if that
// start went wrong.
Core& started_core() {
    Core::started_flag() = true;
    return Core::get();
}

// Holds only while nothing in this process has called started_core(), because the service is not
// stopped again and the built-in hosts are replaced at the start. The expected watch address is
// therefore the real YouTube one.
TEST(OnlineApi, WithTheServiceStopped) {
    if (Core::started()) GTEST_SKIP() << "the service already runs in this process";
    EXPECT_EQ(call_sync<api::fn::onlineAvailable>(), value_reply(false));
    EXPECT_EQ(call_sync<api::fn::onlineObtainOffers>(), value_reply(std::vector<api::OnlineOffer>{kOriginal}));
    EXPECT_EQ(call_sync<api::fn::onlineWatchUrl>(std::string("dQw4w9WgXc_")),
              value_reply(api::OptText("https://www.youtube.com/watch?v=dQw4w9WgXc_")));
    // An id has exactly eleven characters, so this one of twelve gets no address. In the local
    // lookup below, "has/slash__" does have eleven and is refused for its slash, while "short" is
    // refused for its length.
    EXPECT_EQ(call_sync<api::fn::onlineWatchUrl>(std::string("dQw4w9WgXc_1")), value_reply(api::OptText()));
    EXPECT_EQ(call<api::fn::onlineSearch>(std::string("lofi"), uint32_t{8}, false),
              error_reply("tools: Kestova Media has not started"));
    EXPECT_EQ(call<api::fn::onlineResolve>(std::string("dQw4w9WgXc_"), false, false),
              error_reply("tools: Kestova Media has not started"));
    // With ten characters the id is refused before the service is looked for; the valid id above
    // gets as far as the "has not started" error.
    EXPECT_EQ(call<api::fn::onlineResolve>(std::string("dQw4w9WgXc"), false, false),
              error_reply("unavailable: this is not a valid video id"));
    // A picture that cannot be had is answered as an empty value, not as an error.
    EXPECT_EQ(call<api::fn::onlineThumbnail>(std::string("https://i.ytimg.com/vi/x/hq.jpg")), value_reply(api::OptText()));
    // Only invalid ids: no database is opened, even one that cannot be.
    EXPECT_EQ(call<api::fn::onlineLocal>(std::string("/nonexistent/dir/x.db"), api::Texts{"short", "has/slash__"}),
              value_reply(std::vector<api::OnlineLocal>{}));
}

// Two of the five entries survive. The second repeats the first id, the third is a playlist and
// the fourth is live. The first shows the title trimmed and the 480 wide picture chosen out of
// 120, 480 and 1280; the last shows "uploader" standing in for a missing channel, and a picture
// dropped for being plain http.
const std::string kSearchAnswer = R"({"_type":"playlist","entries":[
  {"_type":"url","id":"aaaaaaaaaa1","title":" Lanitra ","duration":200.5,"channel":"Ny Ankoay",
   "thumbnails":[{"url":"https://i.img.example/a/120.jpg","width":120},{"url":"https://i.img.example/a/480.jpg","width":480},
                 {"url":"https://i.img.example/a/1280.jpg","width":1280}]},
  {"_type":"url","id":"aaaaaaaaaa1","title":"Again","duration":10},
  {"_type":"playlist","id":"bbbbbbbbbb2","title":"A list","duration":10},
  {"_type":"url","id":"ccccccccccc","title":"Live","duration":10,"live_status":"is_live"},
  {"_type":"url","id":"ddddddddddd","title":"Hira","duration":61,"uploader":"Rija","thumbnail":"http://i.img.example/d.jpg"}
]})";

TEST(OnlineApi, SearchRunsTheExtractorWithTheTermAsOneArgumentAndCachesByWords) {
    auto& core = started_core();
    core.answer(kSearchAnswer);
    // The extra spaces and capitals test the clean-up of the words, and the command substitution
    // tests that no shell reads them. The reply must still carry this text exactly as typed.
    const std::string query = "  LOFI   $(touch /tmp/kv-online-injected) ";
    const Bytes first = call<api::fn::onlineSearch>(query, uint32_t{0}, false);
    const api::OnlineResults results{query,
                                     {{"aaaaaaaaaa1", "Lanitra", "Ny Ankoay", 200.5, "https://i.img.example/a/480.jpg"},
                                      {"ddddddddddd", "Hira", "Rija", 61.0, std::nullopt}}};
    EXPECT_EQ(first, value_reply(results));
    const auto args = core.args();
    ASSERT_GE(args.size(), 2u);
    // The "--" ends the options, so a term that begins with a dash is still read as a term.
    EXPECT_EQ(args[args.size() - 2], "--");
    // Runs of spaces become one and the ends are trimmed, but capitals are kept for the extractor;
    // only the cache ignores case. The requested limit of 0 is raised to 1, hence "ytsearch1".
    EXPECT_EQ(args.back(), "ytsearch1:LOFI $(touch /tmp/kv-online-injected)");
    // The file would exist only if something had run the command inside the query.
    EXPECT_FALSE(fs::exists("/tmp/kv-online-injected"));

    // The same words in lower case and single spaces, with the same limit: the cached tracks, under
    // this call's own query.
    const std::size_t runs = core.runs();
    // This call passes true for the background flag where the first passed false, so it also shows
    // that both kinds of search share the cache. The unchanged run count proves that the extractor
    // was not asked.
    const std::string again = "lofi $(touch /tmp/kv-online-injected)";
    EXPECT_EQ(call<api::fn::onlineSearch>(again, uint32_t{0}, true), value_reply(api::OnlineResults{again, results.tracks}));
    EXPECT_EQ(core.runs(), runs);

    // A query of control characters and spaces asks nothing.
    EXPECT_EQ(call<api::fn::onlineSearch>(std::string("\x01 \t\x7f"), uint32_t{8}, false),
              value_reply(api::OnlineResults{"\x01 \t\x7f", {}}));
    EXPECT_EQ(core.runs(), runs);

    // Other words are needed here, or the cache could answer and the unreadable output would never
    // be read.
    core.answer("not json");
    const Bytes unreadable = call<api::fn::onlineSearch>(std::string("other words"), uint32_t{50}, false);
    // After the status byte is dropped, four bytes precede the text, so finding the prefix at 4
    // means that the message starts with it. What follows the prefix is left open.
    EXPECT_EQ(std::string(unreadable.begin() + 1, unreadable.end()).find("unavailable: unreadable extractor output: "),
              std::size_t{4});
    // The requested 50 is cut to 30, the upper end of the range whose lower end is 1.
    EXPECT_EQ(core.args().back(), "ytsearch30:other words");
}

TEST(OnlineApi, ANewerForegroundSearchCancelsTheOlder) {
    auto& core = started_core();
    core.answer(R"({"entries":[]})");
    core.hold_slow_runs();
    const int64_t slow = next_port();
    send_call<api::fn::onlineSearch>(slow, std::string("slow one"), uint32_t{5}, false);
    // Without this wait the second search could be handled before the first one's extractor runs,
    // and the test would not show a running search being cancelled.
    ASSERT_GT(kestova::testing::wait_for_pid_file(core.extractor_dir / "slow.pid"), 0);
    EXPECT_EQ(call<api::fn::onlineSearch>(std::string("quick one"), uint32_t{5}, false),
              value_reply(api::OnlineResults{"quick one", {}}));
    // "release" is never written in this test, so the held script cannot finish by itself and the
    // older call can only end through the cancel. Its error has nothing after the colon.
    EXPECT_EQ(reply_on(slow), error_reply("canceled: "));
}

TEST(OnlineApi, ABackgroundSearchIsNeitherCancelledNorWaitedForByATypedOne) {
    auto& core = started_core();
    core.answer(R"({"entries":[]})");
    core.hold_slow_runs();
    const int64_t first = next_port();
    // The last argument marks a background search; the typed search below passes false.
    send_call<api::fn::onlineSearch>(first, std::string("slow grid"), uint32_t{6}, true);
    ASSERT_GT(kestova::testing::wait_for_pid_file(core.extractor_dir / "slow.pid"), 0);
    // Neither cancelled nor waited for by an interactive search.
    EXPECT_EQ(call<api::fn::onlineSearch>(std::string("typed words"), uint32_t{6}, false),
              value_reply(api::OnlineResults{"typed words", {}}));
    const int64_t second = next_port();
    send_call<api::fn::onlineSearch>(second, std::string("next grid"), uint32_t{6}, true);
    // Released only after the typed search has been answered and the second background search has
    // been sent. The first one is thus still running at both moments, and the second has to queue
    // behind it.
    write_text(core.extractor_dir / "release", "");
    EXPECT_EQ(reply_on(first), value_reply(api::OnlineResults{"slow grid", {}}));
    EXPECT_EQ(reply_on(second), value_reply(api::OnlineResults{"next grid", {}}));
    const auto log = core.run_log();
    // Gives the position of a line in the log, or the log's size when the line is absent.
    const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("start ytsearch6:typed words"), at("end ytsearch6:slow grid"));
    EXPECT_LT(at("end ytsearch6:slow grid"), at("start ytsearch6:next grid"));
    // Needed because an absent "next grid" line would count as position log.size() and so satisfy
    // the comparison before this one.
    EXPECT_LT(at("start ytsearch6:next grid"), static_cast<long>(log.size()));
}

// Builds an answer that mixes what must be kept with what must be dropped: a cookie, a header
// value with a line break in it, a manifest on a foreign host and a live chat among the subtitles.
// The raw strings leave "\r\n" as a JSON escape, which becomes a real line break when parsed.
// "extra" goes in before the closing brace, so it must start with a comma; id and url are pasted
// in unescaped.
std::string stream_answer(const std::string& id, const std::string& url, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","url":")" + url + R"(","ext":"m4a","abr":129.5,"acodec":"mp4a.40.2",)" +
           R"("duration":212.0,"http_headers":{"User-Agent":"UA/1","Cookie":"secret=1","Referer":"https://www.site.example/",)" +
           R"("Accept":"a\r\nX-Injected: 1"},)" +
           R"("formats":[{"protocol":"m3u8_native","manifest_url":"https://x.evil.example/a.m3u8"},)" +
           R"({"protocol":"m3u8_native","manifest_url":"https://r1.media.example/b.m3u8"}],)" +
           R"("subtitles":{"live_chat":[{"ext":"vtt","url":"https://www.site.example/chat"}],)" +
           R"("fr":[{"ext":"vtt","url":"https://www.site.example/fr.vtt"}],"en":[{"ext":"vtt","url":"https://www.site.example/en.vtt"}]})" +
           extra + "}";
}

TEST(OnlineApi, ResolveAnswersTheCheckedStreamAndCachesIt) {
    auto& core = started_core();
    const std::string id = "k3stova0001";
    // The stream's expiry is read from "expire" in seconds and answered in milliseconds, so
    // 4102444800 becomes 4102444800000.
    const std::string url = "https://r1.media.example/videoplayback?expire=4102444800&sig=SIGNEDTOKEN";
    core.answer(stream_answer(id, url));

    // The capture spans just this one call and must be ended by GetCapturedStderr before the
    // checks, or their own output would land in it.
    testing::internal::CaptureStderr();
    const Bytes reply = call<api::fn::onlineResolve>(id, false, false);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Of the four headers only Referer and User-Agent remain. The manifest is the second of the
    // two formats, as the first lies outside the stream domain.
    const api::OnlineStreamInfo info{id,
                                     url,
                                     {{"Referer", "https://www.site.example/"}, {"User-Agent", "UA/1"}},
                                     int64_t{4102444800} * 1000,
                                     212.0,
                                     "m4a",
                                     "mp4a.40.2",
                                     129.5,
                                     "https://r1.media.example/b.m3u8"};
    EXPECT_EQ(reply, value_reply(info));
    EXPECT_EQ(logged.find("SIGNEDTOKEN"), std::string::npos);
    EXPECT_EQ(logged.find("UA/1"), std::string::npos);
    EXPECT_EQ(core.args().back(), "https://www.site.example/watch?v=" + id);
    EXPECT_EQ(core.args()[core.args().size() - 2], "--");

    // The cache is read directly because the reply has no field for subtitles.
    const auto cached = kestova::app::downloads::resolve_cache_lookup(id);
    ASSERT_TRUE(cached);
    const std::vector<std::pair<std::string, std::string>> subtitles{{"en", "https://www.site.example/en.vtt"},
                                                                     {"fr", "https://www.site.example/fr.vtt"}};
    // English comes first although the answer lists French first, and the live chat is gone.
    EXPECT_EQ(cached->subtitles, subtitles);

    // From the cache while the extractor would fail; a fresh resolve runs it again.
    core.answer("garbage");
    // Taken after the answer has been spoiled: an equal count then means a cache hit, and one more
    // means that the extractor ran exactly once, with no second try.
    const std::size_t runs = core.runs();
    EXPECT_EQ(call<api::fn::onlineResolve>(id, false, true), reply);
    EXPECT_EQ(core.runs(), runs);
    // The second argument asks for a fresh resolve, which passes over the cached stream. The bad
    // answer is then reported; the older stream is not given in its place.
    EXPECT_EQ(call<api::fn::onlineResolve>(id, true, false),
              error_reply("unavailable: the extractor gave an unreadable answer"));
    EXPECT_EQ(core.runs(), runs + 1);

    // An address expiring within the margin is answered but never served from the cache.
    const std::string soon = "https://r1.media.example/v?expire=" + std::to_string(kestova::download::unix_now() + 200);
    // With about 200 seconds left the address falls inside the margin. The caller still gets it,
    // but the lookup below finds nothing, so a repeated call would have to resolve again.
    core.answer(stream_answer("k3stova0002", soon));
    EXPECT_EQ(value_of<api::OnlineStreamInfo>(call<api::fn::onlineResolve>(std::string("k3stova0002"), false, false)).url,
              soon);
    EXPECT_FALSE(kestova::app::downloads::resolve_cache_lookup("k3stova0002"));
}

TEST(OnlineApi, ResolveRefusesUnplayableAnswers) {
    auto& core = started_core();
    const std::string id = "k3stova0003";
    const std::string ok = "https://r1.media.example/v";
    // Most cases change one thing in an answer that would otherwise pass, so the error names the
    // check that caught it. Note the fine lines: a DRM mark that is not even a boolean still
    // refuses, a file address is "invalid" while plain http is "not served securely", and a
    // repeated "id" key makes the whole answer unreadable.
    const struct {
        std::string answer;
        std::string error;
    } cases[] = {
        {stream_answer("k3stova0004", ok), "unavailable: the extractor answered for another media"},
        {stream_answer(id, ok, R"(,"live_status":"is_upcoming")"), "unavailable: live streams are not supported"},
        {stream_answer(id, ok, R"(,"is_live":true)"), "unavailable: live streams are not supported"},
        {stream_answer(id, ok, R"(,"has_drm":"maybe")"), "unavailable: this media is protected (DRM) and cannot be played"},
        {R"({"id":")" + id + R"(","acodec":"none","url":"https://r1.media.example/v"})", "unavailable: no audio stream was found"},
        {R"({"id":")" + id + R"("})", "unavailable: no audio stream was found"},
        {stream_answer(id, "file:///etc/passwd"), "unavailable: the audio stream address is invalid"},
        {stream_answer(id, "http://r1.media.example/v"), "unavailable: the audio stream is not served securely"},
        {R"({"id":")" + id + R"(","id":"x"})", "unavailable: the extractor gave an unreadable answer"},
    };
    // Every case asks for the same id, so the resolve must be a fresh one; a cached stream would
    // hide the refusal.
    for (const auto& c : cases) {
        core.answer(c.answer);
        EXPECT_EQ(call<api::fn::onlineResolve>(id, true, false), error_reply(c.error)) << c.answer;
    }
    // The counterpart to the refusals: a broadcast that is over and an explicit "has_drm": false
    // are accepted.
    core.answer(stream_answer(id, ok, R"(,"live_status":"post_live","has_drm":false)"));
    EXPECT_EQ(value_of<api::OnlineStreamInfo>(call<api::fn::onlineResolve>(id, true, false)).url, ok);
}

TEST(OnlineApi, APlayingNowResolveForAnotherVideoCancelsTheOlder) {
    auto& core = started_core();
    core.hold_slow_runs();
    const int64_t slow = next_port();
    // Eleven times "s" is a valid id and also the pattern on which the script holds a resolve,
    // since an id has no room for a separate marker.
    send_call<api::fn::onlineResolve>(slow, std::string("sssssssssss"), true, false);
    ASSERT_GT(kestova::testing::wait_for_pid_file(core.extractor_dir / "slow.pid"), 0);
    // Written once the older run is known to be waiting. That run has not read "answer" yet and is
    // never released, so the new text serves only the second resolve.
    core.answer(stream_answer("k3stova0005", "https://r1.media.example/v"));
    EXPECT_EQ(value_of<api::OnlineStreamInfo>(call<api::fn::onlineResolve>(std::string("k3stova0005"), true, false)).videoId,
              "k3stova0005");
    EXPECT_EQ(reply_on(slow), error_reply("canceled: "));
}

TEST(OnlineApi, AFullResolveCacheDropsTheEntryThatExpiresFirst) {
    auto& core = started_core();
    // Each id's stream expires at "4" followed by its digits: the lower the id, the sooner.
    core.answer(stream_answer("@ID@", "https://r1.media.example/v/expire/4@ID@"));
    // Pads to the eleven characters of an id: 1 becomes "00000000001" and 101 becomes
    // "00000000101". The matching expiries are 400000000001 and 400000000101, so they rise with
    // the number.
    const auto id = [](int n) {
        const std::string digits = std::to_string(n);
        return std::string(11 - digits.size(), '0') + digits;
    };
    // One more than the cache holds. Entries left by earlier tests do not upset the result: the
    // one expiring at 4102444800, for example, ends sooner than id(1) and so makes room before it.
    for (int n = 1; n <= 101; ++n) {
        ASSERT_EQ(value_of<api::OnlineStreamInfo>(call<api::fn::onlineResolve>(id(n), false, true)).videoId, id(n));
    }
    EXPECT_FALSE(kestova::app::downloads::resolve_cache_lookup(id(1)));
    // Together with the last id this fixes the limit: ids 2 to 101 are one hundred entries, and
    // adding the last of them cost only id 1.
    EXPECT_TRUE(kestova::app::downloads::resolve_cache_lookup(id(2)));
    EXPECT_TRUE(kestova::app::downloads::resolve_cache_lookup(id(101)));
}

TEST(OnlineApi, LocalCopiesOffersAndPictures) {
    auto& core = started_core();
    {
        // The block closes this connection again before the calls below open the same file for
        // themselves.
        auto c = kestova::storage::open_database(core.database());
        ASSERT_TRUE(c);
        // Both copies of a video get the same added_at, so the row id decides which one is newer.
        // The ASSERT inside leaves only this lambda, not the test.
        const auto add = [&](int id, const std::string& video, int missing) {
            // Marked probed: the running indexer would otherwise probe these paths, find no file
            // and mark the rows missing.
            const std::string sql = "INSERT INTO media (id, path, title, kind, source_url, missing, probed, added_at, modified_at) "
                                    "VALUES (" + std::to_string(id) + ", '/m/" + std::to_string(id) + ".m4a', 'T" +
                                    std::to_string(id) + "', 'audio', 'https://www.site.example/watch?v=" + video + "', " +
                                    std::to_string(missing) + ", 1, 1, 1)";
            ASSERT_TRUE(c->execute_batch(sql));
        };
        add(1, "aaaaaaaaaa1", 0);
        add(2, "aaaaaaaaaa1", 0);  // the newer copy wins
        add(3, "bbbbbbbbbb2", 1);  // missing: never answered
        add(4, "ccccccccccc", 0);
    }
    // The answer follows the order of the ids asked for, not of the rows: "bad" and the missing
    // copy are passed over, which leaves row 4 first and row 2 second.
    api::Texts ids{"ccccccccccc", "bad", "aaaaaaaaaa1", "bbbbbbbbbb2"};
    const auto locals = value_of<std::vector<api::OnlineLocal>>(call<api::fn::onlineLocal>(core.database(), ids));
    ASSERT_EQ(locals.size(), 2u);
    EXPECT_EQ(locals[0].videoId, "ccccccccccc");
    EXPECT_EQ(locals[0].item.id, 4);
    EXPECT_EQ(locals[1].videoId, "aaaaaaaaaa1");
    EXPECT_EQ(locals[1].item.id, 2);
    // Only the first 100 ids count.
    api::Texts many(100, "zzzzzzzzzzz");
    // This id was answered with row 4 just above, so the empty list can only come from its place
    // as number 101.
    many.push_back("ccccccccccc");
    EXPECT_EQ(call<api::fn::onlineLocal>(core.database(), many), value_reply(std::vector<api::OnlineLocal>{}));

    // The tools folder's FFmpeg gives the two converted choices.
    EXPECT_EQ(call_sync<api::fn::onlineAvailable>(), value_reply(true));
    const auto offers = value_of<std::vector<api::OnlineOffer>>(call_sync<api::fn::onlineObtainOffers>());
    const std::vector<api::OnlineOffer> three{kOriginal,
                                              {"mp3-320", R"({"s":"ba/b","x":"mp3","b":320})", "MP3 · 320 kbps", "mp3"},
                                              {"mp3-128", R"({"s":"ba/b","x":"mp3","b":128})", "MP3 · 128 kbps", "mp3"}};
    EXPECT_EQ(offers, three);

    // The image host is img.example or a name that ends in ".img.example". The third address ends
    // in the same letters without the dot, and the fourth only begins with the host, so both a
    // bare suffix test and a prefix test would let one through.
    for (const char* refused : {"http://i.img.example/a.jpg", "https://i.other.example/a.jpg",
                                "https://notimg.example/a.jpg", "https://img.example.evil/a.jpg", "not a link"}) {
        EXPECT_EQ(call<api::fn::onlineThumbnail>(std::string(refused)), value_reply(api::OptText())) << refused;
    }
}

// Debian's yt-dlp, through its generic extractor, on a media file that the loopback server gives
// for the watch address: the answer is read and checked, and refused as plain http.
TEST(OnlineApi, TheShippedExtractorResolvesALoopbackFile) {
    auto& core = started_core();
    HttpTestServer server([](const SeenRequest& r) {
        ScriptedReply reply;
        // rfind with position 0 is a "starts with" test: a path outside /media/ gets a 404.
        if (r.target.rfind("/media/", 0) != 0) {
            reply.status = 404;
            return reply;
        }
        reply.headers.emplace_back("Content-Type", "audio/mp4");
        reply.generated_size = 4096;
        return reply;
    });
    // Without this file the scripted extractor is no longer the chosen one and the shipped tools
    // folder is used. It is the reason why use_script() must run again on both ways out, the skip
    // and the normal end.
    fs::remove(core.main() / "yt-dlp" / "active.json");
    if (call_sync<api::fn::onlineAvailable>() != value_reply(true)) {
        core.use_script();
        GTEST_SKIP() << "no shipped yt-dlp";
    }
    // A copy of the hosts to put back later. Only the watch prefix changes, so the extractor is
    // sent to the loopback server while the domain checks stay as they were.
    auto hosts = kestova::download::video_site_hosts();
    kestova::download::set_video_site_hosts({server.base() + "/media/", hosts.main_domain, hosts.stream_domain,
                                             hosts.image_domain});
    // The refusal is the expected end, as the loopback server speaks plain http. It still proves
    // that the extractor ran and that its answer was read as far as the address check.
    const Bytes reply = call<api::fn::onlineResolve>(std::string("k3stovaReal"), true, false);
    EXPECT_EQ(reply, error_reply("unavailable: the audio stream is not served securely"));

    // The same run read here: the answer names the id, the file and the headers to send with it,
    // of which only the safe few are passed on.
    namespace dl = kestova::download;
    auto command = dl::extractor_command({core.main(), fs::path(KV_TEST_SHIPPED_TOOLS_DIR)});
    ASSERT_TRUE(command);
    // The address is built from the watch prefix in force now, so this has to come before the
    // hosts are put back. The id has eleven characters, so there is an address to dereference.
    command->arguments = dl::resolution_args(*dl::watch_url_for_id("k3stovaReal"));
    asio::thread_pool pool(1);
    const auto output = kestova::testing::run_on(
        pool.get_executor(), dl::run_extractor(std::move(*command), dl::kResolutionTimeLimit, dl::CancelSignal::create()));
    // Hosts and script are restored before the output is checked, because a failing ASSERT leaves
    // the test at once and the next test would inherit the loopback prefix.
    kestova::download::set_video_site_hosts(hosts);
    core.use_script();
    ASSERT_TRUE(output) << output.error().text();
    // Parses without the checks on the address, which would refuse this http stream, so that its
    // fields can be looked at.
    const auto stream = dl::parse_raw_stream(*output);
    ASSERT_TRUE(stream) << stream.error();
    EXPECT_EQ(stream->id, "k3stovaReal");
    EXPECT_EQ(stream->url, server.base() + "/media/k3stovaReal");
    ASSERT_TRUE(stream->http_headers);
    const auto kept = dl::kept_stream_headers(stream->http_headers);
    EXPECT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), stream->http_headers->size());
    // The kept headers must be a part of those given, with unchanged values; at() throws for a
    // name that the extractor did not give, which also fails the test.
    for (const auto& [name, value] : kept) EXPECT_EQ(stream->http_headers->at(name), value);
}

}  // namespace
