/*
 * Checks how the lyrics site's pages are turned into results and lyrics, first on plain strings
 * and then over HTTP. The string tests cover picking results out of a page, reading the lines of a
 * song page and merging two copies of the same lyrics. The HTTP tests run the search and fetch
 * coroutines against the fixture's loopback server, so replies have to be registered before a
 * call; a target without one gets a 404. The server's record of requests shows what was asked, how
 * often and in which order.
 */
#include <gtest/gtest.h>

#include <array>

#include "kestova/app/downloads/lyrics_site.hpp"
#include "lyrics_fakes.hpp"
#include "run_on_executor.hpp"

using namespace kestova::app::downloads;
using namespace kestova::testing;

// A row is kept when its link is on the given site, has exactly two non-empty segments after
// /hira/ and carries a title. The singer is optional and never decides whether a row is kept.
TEST(LyricsSiteReader, ResultBlocksNeedASongPageAndATitle) {
    const std::string base = "https://site.example";
    const std::string html = site_results_page({
        {base + "/hira/artist-name", "One segment", base + "/mpihira/a", "A"},
        {base + "/hira/rija/tiako-ianao/", "Tiako &amp; ianao", base + "/mpihira/rija", "Rija"},
        {base + "/mpihira/x", "Singer page", base + "/mpihira/x", "X"},
        {base + "/hira//bodo//hira-1", "Doubled slashes", base + "/other/bodo", "Bodo"},
        {base + "/hira/a/b/c", "Three segments", "", ""},
        {base + "/hira/a/b", "", "", ""},
        {"https://other.example/hira/a/b", "Other site", "", ""},
        {base + "/hira/mahaleo/lamba", "Lamba", base + "/mpihira/mahaleo", ""},
    });
    // The kept link stays as written, doubled slashes included, while entities in the title are
    // decoded. Bodo is dropped because that link is not under /mpihira/, and Lamba has no singer
    // because the name is empty.
    const std::vector<SiteResult> expected = {
        {"Tiako & ianao", base + "/hira/rija/tiako-ianao/", "Rija"},
        {"Doubled slashes", base + "/hira//bodo//hira-1", std::nullopt},
        {"Lamba", base + "/hira/mahaleo/lamba", std::nullopt},
    };
    EXPECT_EQ(parse_site_results(html, base), expected);
}

TEST(LyricsSiteReader, SongPagesGiveTheirLines) {
    struct Case {
        const char* name;
        std::string html;
        std::optional<std::string> lyrics;
    };
    // Only <br> starts a new line; a raw newline inside the text becomes a blank. The site's own
    // name is removed in any case, with or without brackets, and runs of empty lines shrink to
    // one. A single line is not accepted as lyrics.
    const Case cases[] = {
        {"breaks", site_song_page("Line one<br>Line two<br /><br/>Line three"), "Line one\nLine two\n\nLine three"},
        {"site words, blank runs and edges",
         site_song_page("\r\n<br><br>Andro\nvaovao <b>SERASERA.org</b><br><br><br>&quot;Tiako&quot;&nbsp;ianao<br>"
                        "(serasera)<br><br>"),
         "Andro vaovao\n\n\"Tiako\" ianao"},
        {"one line", site_song_page("Only one line<br><br>"), std::nullopt},
        {"no marker", "<div id=\"x\">A<br>B</div>", std::nullopt},
        {"no block end", "Nalaina tao amin <div id=\"x\">A<br>B", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_site_lyrics(c.html), c.lyrics) << c.name;
}

TEST(LyricsSiteReader, CopiesMergeIntoTheWordsTheyShare) {
    EXPECT_EQ(merge_lyrics_copies("Tiako ianao\nAndro vaovao", "Tiako serasera ianao\nAndro  vaovao"),
              "Tiako ianao\nAndro vaovao");
    // Words must be shared in the same order: "b c" has two, while "a" alone has one, so the
    // longer run wins.
    EXPECT_EQ(merge_lyrics_copies("a b c", "b c a"), "b c");
    EXPECT_EQ(merge_lyrics_copies("A\nB", "A"), "A\nB");  // line counts differ: the first copy
    EXPECT_EQ(merge_lyrics_copies("", ""), "");

    // A line pair too large to compare keeps the first copy's line; one just inside is merged.
    const auto words = [](std::size_t n) {
        // The words cycle through w0 to w6, so the text can be made any length with many repeated
        // words.
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(i % 7);
        return s;
    };
    const std::string inside = words(998);
    // This pair is 998 by 999 words, about 997,000 comparisons, and is still merged: "extra"
    // disappears.
    EXPECT_EQ(merge_lyrics_copies(inside, inside + " extra"), inside);
    const std::string over = words(1000) + " extra";
    // Here 1001 by 1000 words is too many. The surviving "extra", which the second copy lacks,
    // shows that the line was kept rather than merged.
    EXPECT_EQ(merge_lyrics_copies(over, words(1000)), over);
    // The limit applies line by line: "x" and "y" share nothing and leave an empty line, while the
    // large line after them is kept whole.
    EXPECT_EQ(merge_lyrics_copies("x\n" + over, "y\n" + words(1000)), "\n" + over);

    // The page's cells run out after four such lines: the fifth keeps the first copy's line.
    std::string first, second, merged;
    // Each pair is within the line limit, but the work is also added up over the page: four pairs
    // take about 3.99 million comparisons and a fifth would bring them to 4.99 million.
    for (int line = 0; line < 5; ++line) {
        first += (line ? "\n" : "") + inside + " extra";
        second += (line ? "\n" : "") + inside;
        merged += (line ? "\n" : "") + inside + (line == 4 ? " extra" : "");
    }
    EXPECT_EQ(merge_lyrics_copies(first, second), merged);
}

TEST(LyricsSiteReader, AHostileOneWordPageIsKeptAsTheFirstCopy) {
    std::string line;
    while (line.size() < (1u << 20) - 8) line += "la ";
    // Almost 1 MiB of "la " is some 349,500 words, so comparing every pair would take over 120
    // billion steps. The trailing blank in the expected text shows that the first copy comes back
    // untouched.
    EXPECT_EQ(merge_lyrics_copies(line, line + "la"), line);
}

class LyricsSite : public LyricsServices {
protected:
    // Hands the coroutine's result back as a plain value, so a test can compare it directly.
    template <class T>
    T run(asio::awaitable<T> work) {
        return run_on(pool.get_executor(), std::move(work));
    }
};

TEST_F(LyricsSite, ASearchWithoutResultIsRepeatedWithoutTheArtist) {
    reply("/site/tononkira?lohateny=Tiako+ianao&mpihira=Rija", site_results_page({}));
    reply("/site/tononkira?lohateny=Tiako+ianao",
          site_results_page({{site() + "/hira/rija/tiako-ianao", "Tiako ianao", site() + "/mpihira/rija", "Rija"}}));
    const auto results = run(search_lyrics_site(client, "Tiako ianao", std::string("Rija")));
    EXPECT_EQ(results, (std::vector<SiteResult>{{"Tiako ianao", site() + "/hira/rija/tiako-ianao", "Rija"}}));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/site/tononkira?lohateny=Tiako+ianao&mpihira=Rija",
                                                   "/site/tononkira?lohateny=Tiako+ianao"}));

    // Without an artist one request is sent; a failure is an empty list.
    reply("/site/tononkira", "", 500);
    // This reply is registered by path alone and so answers any query. The count includes the two
    // earlier requests, so the failed search was not repeated.
    EXPECT_TRUE(run(search_lyrics_site(client, "Hafa", std::nullopt)).empty());
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(LyricsSite, SongPagesAreReadTwiceAndMerged) {
    // The two reads differ by one word; which read gets which copy does not matter.
    std::mutex m;
    int served = 0;
    // This handler replaces the fixture's table of replies. The lock guards the counter, since the
    // two reads may be served at the same time.
    server.set_handler([&](const SeenRequest& r) {
        std::lock_guard lock(m);
        ScriptedReply reply;
        if (r.target != "/site/hira/rija/tiako-ianao") {
            reply.status = 404;
            return reply;
        }
        reply.body = site_song_page(served++ == 0 ? "Tiako ianao<br>Andro vaovao"
                                                   : "Tiako ianao<br>Andro vaovao tokoa");
        return reply;
    });
    EXPECT_EQ(run(fetch_site_lyrics(client, site() + "/hira/rija/tiako-ianao")), "Tiako ianao\nAndro vaovao");
    EXPECT_EQ(server.requests().size(), 2u);

    // Pages of another site or the site's singer pages are never asked for.
    EXPECT_EQ(run(fetch_site_lyrics(client, "https://other.example/hira/a/b")), std::nullopt);
    // The count below is still 2: both links are refused before a request is sent.
    EXPECT_EQ(run(fetch_site_lyrics(client, site() + "/mpihira/rija")), std::nullopt);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LyricsSite, OneGoodReadIsEnoughAndAnOversizedPageIsNone) {
    std::mutex m;
    int served = 0;
    server.set_handler([&](const SeenRequest&) {
        std::lock_guard lock(m);
        ScriptedReply reply;
        if (served++ == 0) reply.status = 503;
        else reply.body = site_song_page("A<br>B");
        return reply;
    });
    // With one read answered 503 there is nothing to merge, so the other copy is returned as it
    // is.
    EXPECT_EQ(run(fetch_site_lyrics(client, site() + "/hira/a/b")), "A\nB");

    server.set_handler([&](const SeenRequest&) {
        ScriptedReply reply;
        // The padding alone fills the cap, so the markup around it pushes both reads over the
        // limit.
        reply.body = site_song_page("A<br>B" + std::string(kSitePageCap, ' '));
        return reply;
    });
    EXPECT_EQ(run(fetch_site_lyrics(client, site() + "/hira/a/b")), std::nullopt);
}
