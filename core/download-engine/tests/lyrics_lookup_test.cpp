/*
 * Covers the search for time-tagged lyrics, from building the query to reading the answer. Titles
 * and artist names are first reduced to search words, which go into form-encoded addresses; the
 * JSON answer is then either narrowed to one text by pick_synced_lyrics or listed by
 * lyrics_candidates. These steps are tested on plain strings. The LyricsFetch tests at the end
 * make real requests to a loopback server to check the statuses, the size cap and the text repair.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <asio/thread_pool.hpp>

#include "http_server.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "run_on_executor.hpp"

using namespace kestova::download;
using namespace kestova::testing;

namespace {

const std::string kSynced = "[00:01.00] Tiako ianao";

// Builds one answer object by joining text without escaping, so the arguments must hold no quotes
// or backslashes. An absent duration leaves the member out entirely, which differs from sending
// null.
std::string entry(std::optional<double> duration, const std::string& synced = kSynced, bool instrumental = false,
                  const std::string& track = "Song") {
    std::string e = "{\"trackName\":\"" + track + "\",\"plainLyrics\":\"x\",\"id\":7,\"syncedLyrics\":\"" + synced +
                    "\",\"instrumental\":" + (instrumental ? "true" : "false");
    if (duration) e += ",\"duration\":" + std::to_string(*duration);
    return e + "}";
}

}  // namespace

// The first entry that fits wins, even if a later one is closer. With a target of 200, an entry at
// 204.5 is skipped and one at 204.0 passes, because a gap of exactly 4 s is allowed. Without a
// target the duration is not tested. The decoy text "[00:02.00] a" would show up in the result if
// a wrong entry were picked.
TEST(LrclibAnswers, PickTheFirstUsableSyncedText) {
    struct Case {
        const char* name;
        std::string answer;
        std::optional<double> duration;
        std::optional<std::string> synced;
    };
    const std::string ten = "[00:01.00]";  // a lone time tag: 10 bytes, too short
    // Types are strict and the answer is judged as a whole: a quoted duration, a null
    // instrumental, a repeated member or one malformed entry voids the list, even when an earlier
    // entry was usable. An entry may also be an array of six values in fixed order. The chosen
    // text is returned untouched, outer blanks included.
    const Case cases[] = {
        {"empty list", "[]", std::nullopt, std::nullopt},
        {"one object", entry(200.0), 200.0, kSynced},
        {"4.5 s off is skipped", "[" + entry(204.5, "[00:02.00] a") + "," + entry(204.0) + "]", 200.0, kSynced},
        {"no duration is taken", "[" + entry(std::nullopt) + "]", 200.0, kSynced},
        {"zero duration keeps the 4 s test", "[" + entry(5.0, "[00:02.00] a") + "," + entry(3.0) + "]", 0.0, kSynced},
        {"instrumental is skipped", "[" + entry(200.0, "[00:02.00] a", true) + "," + entry(200.0) + "]", 200.0, kSynced},
        {"a lone tag is too short", "[" + entry(200.0, ten) + "]", 200.0, std::nullopt},
        {"a tag and a letter pass", "[" + entry(200.0, ten + "a") + "]", 200.0, ten + "a"},
        {"untrimmed answer", "[" + entry(200.0, "  [00:01.00] x  ") + "]", std::nullopt, "  [00:01.00] x  "},
        {"no bracket", "[" + entry(200.0, "no time tags here") + "]", std::nullopt, std::nullopt},
        {"six values in order", R"([["[00:01.00] la la", 180, false, "T", null, null]])", 181.0, "[00:01.00] la la"},
        {"string duration", R"([{"syncedLyrics":"[00:01.00] la la","duration":"180"}])", std::nullopt, std::nullopt},
        {"null instrumental", R"([{"syncedLyrics":"[00:01.00] la la","instrumental":null}])", std::nullopt,
         std::nullopt},
        {"member twice", R"([{"syncedLyrics":"[00:01.00] la la","syncedLyrics":"[00:01.00] b b"}])", std::nullopt,
         std::nullopt},
        {"a bad entry spoils the list", "[" + entry(200.0) + R"(,{"trackName":3}])", std::nullopt, std::nullopt},
        {"trailing text", "[" + entry(200.0) + "] x", std::nullopt, std::nullopt},
        {"not JSON", "<html>", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_synced_lyrics(c.answer, c.duration), c.synced) << c.name;
}

TEST(LrclibAnswers, CandidatesAreUsableNamedEntriesClosestFirst) {
    EXPECT_TRUE(lyrics_candidates("[]", 200.0).empty());
    EXPECT_TRUE(lyrics_candidates(entry(200.0), 200.0).empty());  // a lone object is no list here
    // Three of the six must go: the instrumental, the one with a blank name and the one without
    // time tags. The rest lie 1 s ("near") and 3 s ("far") from the target, and the entry without
    // a duration sorts last.
    const std::string mixed = "[" + entry(200.0, kSynced, true) + "," + entry(200.0, kSynced, false, "  ") + "," +
                              entry(190.0, "plain only") + "," + entry(std::nullopt, kSynced, false, "none") + "," +
                              entry(203.0, kSynced, false, "far") + "," + entry(199.0, kSynced, false, "near") + "]";
    std::vector<std::string> names;
    for (const auto& e : lyrics_candidates(mixed, 200.0)) names.push_back(*e.trackName);
    EXPECT_EQ(names, (std::vector<std::string>{"near", "far", "none"}));
    names.clear();
    for (const auto& e : lyrics_candidates(mixed, std::nullopt)) names.push_back(*e.trackName);
    EXPECT_EQ(names, (std::vector<std::string>{"none", "far", "near"}));  // the service's order

    std::string thirty = "[";
    // Even numbers go below 100 and odd ones above, so entry i lies exactly i seconds away: 3
    // gives 103, 4 gives 96. Keeping the twenty closest therefore means distances 0 to 19, which
    // also shows that the 4 s limit of pick_synced_lyrics does not apply here.
    for (int i = 0; i < 30; ++i) thirty += (i ? "," : "") + entry(100.0 + i * (i % 2 ? 1 : -1), kSynced, false, std::to_string(i));
    thirty += "]";
    const auto kept = lyrics_candidates(thirty, 100.0);
    ASSERT_EQ(kept.size(), 20u);
    for (const auto& e : kept) EXPECT_LE(std::abs(*e.duration - 100.0), 19.0) << *e.trackName;
    // A target that is no number orders nothing and breaks nothing.
    EXPECT_EQ(lyrics_candidates(thirty, std::nan("")).size(), 20u);
}

// Null lyrics read as absent, the whole number 3 as 3.0, and the unknown member x is skipped. A
// lone object is refused here, although pick_synced_lyrics accepts one.
TEST(LrclibAnswers, EntriesReadEveryField) {
    const auto entries = parse_lrclib_entries(
        R"( [{"syncedLyrics":null,"duration":3,"instrumental":true,"trackName":"T","artistName":"A","albumName":"B","x":[1]}] )");
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0], (LrclibEntry{std::nullopt, 3.0, true, "T", "A", "B"}));
    EXPECT_FALSE(parse_lrclib_entries(entry(1.0)));
}

TEST(LrclibAddresses, QueriesAreFormEncoded) {
    // The hosts are state shared by the address functions and outlive this test, so a test that
    // builds addresses must set its own first.
    set_lyrics_hosts({"https://lyrics.example/api", "https://site.example"});
    // Form encoding turns a space into a plus, hence a real plus must become %2B. The é is escaped
    // as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(lrclib_search_url("Rija & Co/é 100%")->href(),
              "https://lyrics.example/api/search?q=Rija+%26+Co%2F%C3%A9+100%25");
    EXPECT_EQ(lrclib_get_url("Tiako ianao", std::nullopt)->href(), "https://lyrics.example/api/search?track_name=Tiako+ianao");
    EXPECT_EQ(lrclib_get_url("A=B", std::string("C+D"))->href(),
              "https://lyrics.example/api/search?track_name=A%3DB&artist_name=C%2BD");
    set_lyrics_hosts({"not an address", "https://site.example"});
    EXPECT_FALSE(lrclib_search_url("x"));
}

TEST(LyricsQueries, TitleWordsAndArtists) {
    // Brackets are ignored when matching noise words, so "[4K]" and "(Official" go. The year test
    // sees the whole word: 2019 is dropped, while "(2019)", "1999" and the five-digit 20234 stay.
    const std::pair<const char*, bool> words[] = {
        {"2019", false}, {"2k23", true}, {"20234", true}, {"1999", true}, {"(2019)", true}, {"(Official", false},
        {"Video)", false}, {"VIDÉO", false}, {"-", true}, {"Tiako", true}, {"[4K]", false}, {"remixes", true}};
    for (const auto& [word, kept] : words) EXPECT_EQ(title_word_kept(word), kept) << word;

    // Once the noise words are gone, dashes, commas and blanks left at the ends are trimmed. A
    // title made of noise alone becomes empty, so callers must expect that.
    const std::pair<const char*, const char*> titles[] = {
        {"Tiako Ianao (Clip Officiel) 2023 HD", "Tiako Ianao"},
        {"Paroles - Ma chanson -", "Ma chanson"},
        {"  Song \t (Official Video)  ", "Song"},
        {"Official Video", ""},
        {"Song ,", "Song"},
    };
    for (const auto& [title, cleaned] : titles) EXPECT_EQ(clean_title_for_lyrics(title), cleaned) << title;

    // The name is cut at the first separator that stands between two parts. The x inside "Alex"
    // does not split, nor does a final "ft" with nobody after it.
    const std::pair<const char*, const char*> artists[] = {
        {"Artist A feat. Artist B", "Artist A"}, {"A & B, C", "A"}, {"Alex", "Alex"}, {"Dama x Ricky", "Dama"},
        {"Rossy FT. Ny Ainga", "Rossy"},         {"Bodo avec Mahaleo", "Bodo"}, {"Axel ft", "Axel ft"},
        {"Émile FEAT Zoé", "Émile"},             {"Lyrics", ""}};
    for (const auto& [name, main] : artists) EXPECT_EQ(main_artist_for_lyrics(name), main) << name;
}

TEST(LyricsQueries, ClockTimes) {
    // Digits after the dot are decimals, so .5 is 500 ms and .05 is 50 ms; what follows them is
    // ignored, but at least one digit is required. Seconds may exceed 59. In the last case the
    // hours still fit 64 bits as seconds (18446744073709551600) and overflow only when turned into
    // milliseconds.
    const std::pair<const char*, std::optional<uint64_t>> cases[] = {
        {"1:02", 62'000},        {"1:02.5", 62'500},   {"1:02.05", 62'050},    {" 1:02.123abc ", 62'123},
        {"1:00:00", 3'600'000},  {"0:75", 75'000},     {"01:02.500", 62'500},  {"62", std::nullopt},
        {"1:2:3:4", std::nullopt}, {"1:02.x", std::nullopt}, {"1:02.", std::nullopt}, {"1::02", std::nullopt},
        {"-1:02", std::nullopt}, {"1:+2", std::nullopt}, {"00:00:01,500", std::nullopt},
        {"99999999999999999999:00", std::nullopt}, {"5124095576030431:00:00", std::nullopt}};
    for (const auto& [text, ms] : cases) EXPECT_EQ(parse_clock_time(text), ms) << text;
}

// The fetch, against the loopback server; the pool outlives the client (responses stay bound to
// the executor that awaited them).
class LyricsFetch : public ::testing::Test {
protected:
    // Runs the asynchronous fetch to its end and hands back two layers: an error for a failed
    // request, and inside a success an empty optional when the lyrics do not exist.
    tl::expected<std::optional<std::string>, DownloadError> fetch(const kestova::url::Url& address, std::size_t cap) {
        return run_on(pool.get_executor(), fetch_lyrics_text(client, address, cap));
    }
    // Must stay declared before the client: members are destroyed in reverse order, so the client
    // goes first and the pool after it.
    asio::thread_pool pool{1};
    std::shared_ptr<HttpClient> client = HttpClient::create();
};

TEST_F(LyricsFetch, StatusesCapsAndText) {
    HttpTestServer server([](const SeenRequest& r) {
        ScriptedReply reply;
        if (r.target == "/missing") reply.status = 404;
        else if (r.target == "/broken") reply.status = 503;
        else if (r.target == "/latin1") reply.body = "caf\xe9";
        else reply.body = std::string(1000, 'a');
        return reply;
    });
    auto ok = fetch(server.url("/ok"), 1000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(**ok, std::string(1000, 'a'));  // exactly the cap is read
    auto big = fetch(server.url("/ok"), 999);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), DownloadError::unsupported("the answer is too large"));
    // A 404 is an ordinary "no lyrics" answer and not an error, unlike the 503 below.
    auto missing = fetch(server.url("/missing"), 1000);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    EXPECT_EQ(fetch(server.url("/broken"), 1000).error(), DownloadError::http(503));
    // The lone byte E9 is not valid UTF-8 and is replaced by U+FFFD, so the text can still be
    // used.
    EXPECT_EQ(**fetch(server.url("/latin1"), 1000), "caf\xEF\xBF\xBD");
}

TEST_F(LyricsFetch, AnUnreachableServerIsANetworkError) {
    uint16_t port = 0;
    {
        HttpTestServer gone([](const SeenRequest&) { return ScriptedReply{}; });
        // The port is noted while the server lives. The end of the block destroys the server,
        // which leaves an address where nothing listens.
        port = gone.port();
    }
    auto failed = fetch(loopback_url(port, "/x"), 1000);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, DownloadError::Kind::Network);
}
