/*
 * Follows a lyrics lookup through its sources in order: the video's subtitles, then LRCLIB, then
 * the lyrics site, each asked only when the ones before gave nothing usable. One loopback server
 * plays all of them, and the recorded targets prove both the order and the exact queries sent.
 * Replies are registered first; a source without one answers 404, which counts as finding nothing.
 * Most tests run the coroutines on the fixture's pool, while the time limit test uses the blocking
 * calls. The listing search differs from the lookup in that it gathers LRCLIB and site entries
 * together.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kestova/app/downloads/lyrics.hpp"
#include "kestova/json/json.hpp"
#include "lyrics_fakes.hpp"
#include "run_on_executor.hpp"

using namespace kestova::app::downloads;
using namespace kestova::testing;
namespace api = kestova::api;

namespace {

const std::string kLrc = "[00:01.00] Tiako ianao\n[00:05.00] Andro vaovao\n";

// Builds one LRCLIB entry. The lyrics are quoted as JSON because their newlines must be escaped,
// but `track` is inserted as it stands and must not contain quotes or backslashes.
std::string lrclib_entry(const std::string& track, double duration, const std::string& synced = kLrc) {
    return "{\"id\":1,\"trackName\":\"" + track + "\",\"artistName\":\"Rija\",\"albumName\":\"Vol 1\",\"duration\":" +
           std::to_string(duration) + ",\"instrumental\":false,\"plainLyrics\":\"p\",\"syncedLyrics\":" +
           kestova::json::quote(synced) + "}";
}

api::LyricsQuery query(std::string title, std::optional<std::string> artist, std::optional<double> duration = {},
                       std::optional<std::string> video = {}) {
    api::LyricsQuery q;
    q.title = std::move(title);
    q.artist = std::move(artist);
    q.duration = duration;
    q.videoId = std::move(video);
    return q;
}

}  // namespace

// Runs the lookup and the listing on the fixture's pool and returns plain values. Without a
// `subtitles` argument the lookup is an empty function, so those tests begin at LRCLIB.
class Lyrics : public LyricsServices {
protected:
    std::optional<api::FoundLyrics> find(api::LyricsQuery q, SubtitleLookup subtitles = {}) {
        return run_on(pool.get_executor(), lyrics_find(client, std::move(q), std::move(subtitles)));
    }
    std::vector<api::LyricsChoice> search(std::string title, std::optional<std::string> artist,
                                          std::optional<double> duration = {}) {
        return run_on(pool.get_executor(), lyrics_search(client, std::move(title), std::move(artist), duration));
    }
};

TEST_F(Lyrics, SubtitlesComeFirstInLanguageOrder) {
    const std::string vtt = "WEBVTT\n\n00:01.000 --> 00:02.000\nTiako ianao\n";
    reply("/subs/fr-CA.vtt", vtt);
    reply("/subs/mg.vtt", "not subtitles");
    // None means that nothing is known about the video, which differs from a list without a usable
    // language.
    const auto lookup = [&](std::string_view id) -> std::optional<std::vector<SubtitlePair>> {
        if (id != "abcdefghijk") return std::nullopt;
        return std::vector<SubtitlePair>{{"en", server.base() + "/subs/en.vtt"},
                                         {"fr-CA", server.base() + "/subs/fr-CA.vtt"},
                                         {"MG", "ftp://refused/mg.vtt"},
                                         {"mg", server.base() + "/subs/mg.vtt"}};
    };
    const auto found = find(query("Song", "Rija", 200.0, "abcdefghijk"), lookup);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (api::FoundLyrics{"[00:01.00]Tiako ianao\n", "youtube", true}));
    // Malagasy is tried before French, whatever the list's order. The ftp address is never
    // requested, the mg file is no subtitle file and is passed over, and fr-CA serves as French.
    // English is not asked for once French has succeeded.
    EXPECT_EQ(targets(), (std::vector<std::string>{"/subs/mg.vtt", "/subs/fr-CA.vtt"}));

    // A video without a cached resolution goes straight to LRCLIB.
    reply("/api/get", lrclib_entry("Song", 200));
    const auto lrclib = find(query("Song", "Rija", 200.0, "zzzzzzzzzzz"), lookup);
    ASSERT_TRUE(lrclib);
    EXPECT_EQ(lrclib->source, "lrclib");
    EXPECT_EQ(targets().back(), "/api/get?track_name=Song&artist_name=Rija&duration=200");
}

TEST_F(Lyrics, LrclibIsAskedByFieldsThenByTrackThenByText) {
    reply("/api/get", "", 500);
    // This entry has a time stamp but no words, and at 230 s it is 29.5 s longer than asked, so
    // the lookup goes on to the text search.
    reply("/api/search?track_name=Tiako+Ianao&artist_name=Rija", "[" + lrclib_entry("Tiako Ianao", 230, "[00:01.00]") + "]");
    reply("/api/search?q=Rija+Tiako+Ianao",
          "[" + lrclib_entry("Tiako Ianao", 230) + "," + lrclib_entry("Tiako Ianao", 200.5) + "]");
    // The queries show the cleaning: the artist prefix, the bracketed note and the "feat." part
    // leave the title, "RijaVEVO" becomes "Rija", and 200.5 s is sent rounded as 201.
    const auto found = find(query("Rija - Tiako Ianao (Official Video) feat. Bodo", "RijaVEVO", 200.5));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (api::FoundLyrics{kLrc, "lrclib", true}));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/get?track_name=Tiako+Ianao&artist_name=Rija&duration=201",
                                                   "/api/search?track_name=Tiako+Ianao&artist_name=Rija",
                                                   "/api/search?q=Rija+Tiako+Ianao"}));
}

TEST_F(Lyrics, AnUnknownArtistAsksNoFieldsAndSendsNoBadDuration) {
    reply("/api/search?q=Song", "[" + lrclib_entry("Song", 3) + "]");
    const auto found = find(query("Song", "Unknown Artist", 0.0));
    ASSERT_TRUE(found);  // with a duration of 0 an entry of 3 s still qualifies
    // The placeholder artist counts as none: the lookup by fields is skipped and neither search
    // carries an artist.
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/search?track_name=Song", "/api/search?q=Song"}));
    EXPECT_FALSE(find(query("Song", "Band", std::nan(""))));
    // Index 2 is the first request of the second lookup. A real artist brings back the lookup by
    // fields, but a duration that is not a number is left out of it.
    EXPECT_EQ(targets()[2], "/api/get?track_name=Song&artist_name=Band");
}

TEST_F(Lyrics, TheSiteIsTheLastSource) {
    reply("/api/search", std::string(600'000, ' ') + "[]");  // over the cap: no lyrics there
    reply("/site/tononkira",
          site_results_page({{site() + "/hira/rija/tiako-ianao-remix", "Tiako ianao remix", site() + "/mpihira/rija", "Rija"},
                             {site() + "/hira/rija/tiako-ianao", "Tiako Ianao!", site() + "/mpihira/rija", "Rija"}}));
    // Only the second row has a song page here. Its title matches despite the capital and the
    // exclamation mark, while the remix listed before it does not. The result is marked false
    // because the site's lines carry no times.
    reply("/site/hira/rija/tiako-ianao", site_song_page("Tiako ianao<br>Andro vaovao"));
    const auto found = find(query("Tiako ianao", std::nullopt));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (api::FoundLyrics{"Tiako ianao\nAndro vaovao", "tononkira", false}));

    // A title that cleans to nothing asks nobody.
    const auto asked = server.requests().size();
    // Both bracketed parts are removed, which leaves an empty title, so the request count must not
    // change.
    EXPECT_FALSE(find(query("(Official Video) [HD]", "Rija")));
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(Lyrics, SearchListsLrclibThenTheSite) {
    EXPECT_TRUE(search("  ", "Rija").empty());
    EXPECT_TRUE(server.requests().empty());

    reply("/api/search?q=x", "[" + lrclib_entry("far", 300) + "," + lrclib_entry("near", 201) + "]");
    std::vector<std::array<std::string, 4>> rows;
    // The site offers 25 rows but only the first 20 are listed: with two LRCLIB entries that makes
    // 22 choices, the last being S19.
    for (int i = 0; i < 25; ++i) rows.push_back({site() + "/hira/a/s" + std::to_string(i), "S" + std::to_string(i), "", ""});
    reply("/site/tononkira", site_results_page(rows));
    const auto choices = search("x", " ", 200.0);
    ASSERT_EQ(choices.size(), 22u);
    // Against the asked 200 s, "near" is 1 s away and "far" 100 s, so the order of the reply is
    // reversed.
    EXPECT_EQ(choices[0], (api::LyricsChoice{"near", "Rija", "Vol 1", 201.0, "lrclib", kLrc, std::nullopt}));
    EXPECT_EQ(choices[1].track, "far");
    // A site choice carries its page's link instead of lyrics, which are not fetched while
    // listing.
    EXPECT_EQ(choices[2], (api::LyricsChoice{"S0", std::nullopt, std::nullopt, std::nullopt, "tononkira", std::nullopt,
                                             site() + "/hira/a/s0"}));
    EXPECT_EQ(choices[21].track, "S19");
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/search?track_name=x", "/api/search?q=x",
                                                   "/site/tononkira?lohateny=x"}));
}

TEST_F(Lyrics, ACallEndsEmptyAtItsTimeLimit) {
    ScriptedReply stalled;
    stalled.body = "[]";
    stalled.stall_after = 1;
    reply("/api/search", stalled);
    reply("/site/hira/a/b", stalled);
    // The replies never complete, so only the 300 ms limit can end these calls. Each reports that
    // as its ordinary empty result, a list without entries or none, and not as an error.
    EXPECT_TRUE(run_lyrics_search(context(), "x", std::nullopt, std::nullopt, std::chrono::milliseconds(300)).empty());
    EXPECT_FALSE(run_lyrics_find(context(), query("x", std::nullopt), {}, std::chrono::milliseconds(300)));
    EXPECT_FALSE(run_lyrics_fetch(context(), site() + "/hira/a/b", std::chrono::milliseconds(300)));
}

TEST_F(Lyrics, NothingTheServicesSendIsWrittenOut) {
    // The token is planted in every reply and in the subtitle address, so a log line quoting a
    // body, a link or a name would reveal it. The sources before the site fail in different ways,
    // which takes the lookup through several failure paths.
    const std::string token = "tok-8f3a91c2";
    reply("/subs/mg.vtt", "WEBVTT " + token, 500);
    reply("/api/get", "{\"error\":\"" + token + "\"}", 401);
    reply("/api/search", "[{\"syncedLyrics\":\"" + token + "\"}]");
    reply("/site/tononkira", site_results_page({{site() + "/hira/a/" + token, "Song", site() + "/mpihira/" + token, token}}));
    reply("/site/hira/a/" + token, site_song_page(token + "<br>" + token + "&#xD800;<br>" + token));
    const auto lookup = [&](std::string_view) -> std::optional<std::vector<SubtitlePair>> {
        return std::vector<SubtitlePair>{{"mg", server.base() + "/subs/mg.vtt?sig=" + token}};
    };
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const auto found = find(query("Song", "Band", 1.0, "abcdefghijk"), lookup);
    const auto choices = search("Song", "Band");
    // Both captures end before the first check, so that a failed check can still print its
    // message.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->source, "tononkira");
    // The LRCLIB entry has no track name or timed line and is not listed; the one choice is the
    // site's row.
    EXPECT_EQ(choices.size(), 1u);
    EXPECT_EQ(err.find(token), std::string::npos) << err;
    EXPECT_EQ(out.find(token), std::string::npos) << out;
}
