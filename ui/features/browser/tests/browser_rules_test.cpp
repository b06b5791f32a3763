// The browser's pure rules: the media candidates of a snapshot and the main one, address parts,
// the history's days and the favourites a search keeps.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>

#include "kestova/browser/browser_controller.hpp"
#include "kestova/browser/candidates.hpp"
#include "kestova/browser/history_rules.hpp"
#include "kestova/browser/media_download.hpp"

using namespace kestova;
using namespace kestova::browser;

namespace {

// Only the name goes into both the address and the name field, still percent-encoded, so a
// readable label has to come from the decoding in candidatesOf. An empty name leaves an address
// that ends in a slash.
api::DetectedMediaInfo media(std::string kind, std::string name, std::string host = "cdn.example",
                             std::optional<uint64_t> size = std::nullopt) {
    return api::DetectedMediaInfo{kind, "https://" + host + "/" + name, host, name, size};
}

// The address is built from the label, so two candidates with different labels differ in address
// too. MainCandidateAndHeights relies on this to tell which entry was picked.
Candidate candidate(const char* kind, const char* label) {
    return Candidate{QStringLiteral("https://x/") + QLatin1String(label), QLatin1String(kind), QLatin1String(label),
                     QStringLiteral("x"), std::nullopt};
}

const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }

}  // namespace

TEST(Candidates, PageFirstThenMediaInOrder) {
    api::BrowserSnapshot s;
    s.url = "https://video.example/watch?v=1";
    s.streamSeen = true;
    // Six media follow, each for one labelling or size rule; with the page in front the list has
    // seven entries, so media i is found at list[i + 1].
    s.media = {media("video", "My%20clip.mp4", "cdn.example", 1234), media("audio", "100%.mp3"),
               media("hls", "", "live.example"), media("video", "%C3%A9t%C3%A9.mp4"), media("video", "%FF.mp4"),
               media("dash", "big.mpd", "cdn.example", UINT64_MAX)};
    const auto list = candidatesOf(s);
    ASSERT_EQ(list.size(), 7u);
    // An untitled page is named by its host; the page never has a size.
    EXPECT_EQ(list[0], (Candidate{QString::fromStdString(s.url), "page", "video.example", "video.example", std::nullopt}));
    EXPECT_EQ(list[1].label, QStringLiteral("My clip.mp4"));
    EXPECT_EQ(list[1].size, 1234);
    EXPECT_EQ(list[2].label, QStringLiteral("100%.mp3"));  // an invalid escape stays as written
    // With an empty name the label falls back to the host.
    EXPECT_EQ(list[3].label, QStringLiteral("live.example"));
    // %C3%A9 is the two-byte UTF-8 form of é, so the bytes must be decoded together, not one
    // character per escape.
    EXPECT_EQ(list[4].label, QString::fromUtf8("été.mp4"));
    EXPECT_EQ(list[5].label, QStringLiteral("%FF.mp4"));  // not UTF-8 once decoded
    // UINT64_MAX does not fit the signed size. It is capped at INT64_MAX; a plain conversion would
    // turn it into -1.
    EXPECT_EQ(list[6].size, INT64_MAX);

    s.title = "Clip page";
    EXPECT_EQ(candidatesOf(s)[0].label, QStringLiteral("Clip page"));
    s.url.clear();  // a stream seen without an address gives no page candidate
    EXPECT_EQ(candidatesOf(s).size(), 6u);
    // streamSeen is still true, so a non-empty address is enough to bring the page candidate back
    // at index 0.
    s.url = "about:blank";
    s.title.clear();
    EXPECT_EQ(candidatesOf(s)[0].label, QString());  // no title and no host
    // Without a seen stream the page is no candidate although its address is set, so index 0 is
    // now the first media, a video.
    s.streamSeen = false;
    EXPECT_EQ(candidatesOf(s)[0].kind, QStringLiteral("video"));
}

TEST(Candidates, MainCandidateAndHeights) {
    struct Case {
        std::vector<Candidate> list;
        // The expected picks, in order: 720p beats 2160p and 480p, the tallest that is not above
        // 1080; with nothing in that range, or no video at all, the first entry; a page beats a
        // 1080p video; equal heights keep the earlier one; a video without a readable height still
        // beats audio; an empty list gives nothing.
        int expected;  // index, -1 for none
    } cases[] = {
        {{candidate("video", "2160p"), candidate("video", "720p"), candidate("video", "480p")}, 1},
        {{candidate("video", "2160p"), candidate("video", "4K")}, 0},
        {{candidate("audio", "a"), candidate("hls", "b")}, 0},
        {{candidate("hls", "b"), candidate("video", "1080p"), candidate("page", "p")}, 2},
        {{candidate("video", "clip 720p.mp4"), candidate("video", "other 720p.mp4")}, 0},
        {{candidate("audio", "a"), candidate("video", "720px"), candidate("video", "96p")}, 1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        const auto main = mainCandidate(c.list);
        if (c.expected < 0) {
            EXPECT_FALSE(main);
        } else {
            // Stops the test before the next line dereferences an empty result.
            ASSERT_TRUE(main);
            EXPECT_EQ(main->url, c.list[static_cast<size_t>(c.expected)].url);
        }
    }
    // The p may be a capital and digits may follow it, as in 1080P60, but a letter may not, as in
    // 720px. Two digits are too few, and 0 means that no height was found.
    for (auto [label, height] : {std::pair{"clip 720p.mp4", 720}, {"1080P60", 1080}, {"720px", 0}, {"96p", 0}, {"x", 0}})
        EXPECT_EQ(detail::heightIn(QString::fromUtf8(label)), height) << label;
}

TEST(BrowserRules, SplitAddress) {
    struct Case {
        const char* address;
        // Host, rest and the secure flag. A lone slash counts as no rest, the query is kept and
        // the fragment dropped. Port 8080 stays with the host while 80, the default for http,
        // goes. Text without a host comes back whole in the first part.
        AddressParts parts;
    } cases[] = {
        {"https://www.example.org/", {"www.example.org", "", true}},
        {"https://www.example.org", {"www.example.org", "", true}},
        {"http://127.0.0.1:8080/videos/a.html?x=1&y=2#top", {"127.0.0.1:8080", "/videos/a.html?x=1&y=2", false}},
        {"http://example.org:80/a", {"example.org", "/a", false}},
        {"about:blank", {"about:blank", "", false}},
        {"not an address", {"not an address", "", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitAddress(QString::fromUtf8(c.address)), c.parts) << c.address;
}

TEST(BrowserRules, TabLabels) {
    auto tab = [](std::string kind, std::string title, std::string url) {
        return api::BrowserTab{1, std::move(kind), std::move(title), std::move(url), 0, false, false};
    };
    // The kind decides here: the tab's own title "x" is ignored.
    EXPECT_EQ(tabLabel(en(), tab("history", "x", "")), QStringLiteral("History"));
    EXPECT_EQ(tabLabel(en(), tab("web", "", "https://a.example/b")), QStringLiteral("a.example"));
    // Markup in a title is passed through as plain characters, neither stripped nor escaped, so
    // whatever displays the label must not read it as rich text.
    EXPECT_EQ(tabLabel(en(), tab("web", "<b>Title</b>", "https://a.example/b")), QStringLiteral("<b>Title</b>"));
    EXPECT_EQ(tabLabel(en(), tab("start", "", "")), QStringLiteral("New tab"));
}

// Counted by calendar dates: across the spring clock change in Paris (29 to 30 March 2026 is 23
// hours) the day before still reads "Yesterday".
TEST(BrowserRules, DayHeadingsByCalendarDays) {
    // Today is passed in as a fixed date, so the headings do not depend on the day the test runs.
    const QDate today(2026, 3, 30);
    EXPECT_EQ(dayLabel(en(), today, today), QStringLiteral("Today"));
    EXPECT_EQ(dayLabel(en(), QDate(2026, 3, 29), today), QStringLiteral("Yesterday"));
    // The autumn change: 25 October 2026 lasts 25 hours in Paris, and it is still one calendar day
    // back.
    EXPECT_EQ(dayLabel(en(), QDate(2026, 10, 25), QDate(2026, 10, 26)), QStringLiteral("Yesterday"));
    EXPECT_EQ(dayLabel(en(), QDate(2026, 3, 27), today), QStringLiteral("Friday, March 27"));
    EXPECT_EQ(dayLabel(l10n::lookup_l10n(l10n::Language::fr), QDate(2026, 3, 27), today),
              QStringLiteral("vendredi 27 mars"));

    // Builds the timestamp from local wall-clock time, so the days expected below do not depend on
    // the machine's time zone.
    auto at = [](int d, int h, int m) { return QDateTime(QDate(2026, 3, d), QTime(h, m)).toMSecsSinceEpoch(); };
    // Newest first. The first two visits are one hour apart but on either side of midnight, while
    // the second and third are over 22 hours apart on the same day.
    const std::vector<api::BrowserVisit> visits = {
        {1, "https://a/", "", at(30, 0, 30)}, {2, "https://b/", "", at(29, 23, 30)},
        {3, "https://c/", "", at(29, 1, 0)}, {4, "https://d/", "", at(27, 12, 0)}};
    const auto days = visitsByDay(visits);
    // Three groups for the 30th, 29th and 27th: the 28th had no visits and gets no empty group.
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].day, QDate(2026, 3, 30));
    EXPECT_EQ(days[1].day, QDate(2026, 3, 29));
    EXPECT_EQ(days[1].visits.size(), 2u);
    // Within a day the visits keep their incoming order: 23:30 (id 2), then 01:00 (id 3).
    EXPECT_EQ(days[1].visits[1].id, 3);
}

TEST(BrowserRules, FavouritesSearch) {
    const std::vector<api::BrowserFavorite> favs = {{"https://music.example/", "Jazz Radio"},
                                                    {"https://VIDEO.example/", "Clips"}};
    // A search of blanks counts as no search and keeps both favourites.
    EXPECT_EQ(matchingFavorites(favs, QStringLiteral("  ")).size(), 2u);
    ASSERT_EQ(matchingFavorites(favs, QStringLiteral(" jAZZ ")).size(), 1u);
    // The title is "Clips", so this match can come only from the address, whatever its case.
    ASSERT_EQ(matchingFavorites(favs, QStringLiteral("video")).size(), 1u);
    EXPECT_EQ(matchingFavorites(favs, QStringLiteral("video"))[0].title, "Clips");
    EXPECT_TRUE(matchingFavorites(favs, QStringLiteral("rock")).empty());
}

TEST(BrowserRules, DownloadRequests) {
    api::MediaInfo m;
    m.url = "https://cdn.example/clip.mp4";
    m.engine = "http";
    m.title = "Clip";
    m.thumbnail = "/tmp/t.jpg";
    const api::FormatOffer original{"original", "720p · MP4", "", 1000, "mp4", std::nullopt};
    const api::FormatOffer low{"{\"h\":360}", "360p · MP4", "", std::nullopt, "mp4", std::nullopt};
    const api::FormatOffer mp3{"mp3-320", "MP3 320 kbps", "", std::nullopt, "mp3", std::nullopt};
    m.videoOffers = {original, low};
    m.audioOffers = {mp3};

    auto r = startRequestOf(en(), m, original, true);
    EXPECT_EQ(r.title, "Clip");
    // The original file is requested by leaving the format id empty; its "original" id is not sent
    // on.
    EXPECT_FALSE(r.formatId);
    EXPECT_EQ(r.formatLabel, "720p · MP4 · original file");
    EXPECT_FALSE(r.audio);
    EXPECT_TRUE(r.startNow);
    EXPECT_EQ(r.thumbnail, m.thumbnail);
    r = startRequestOf(l10n::lookup_l10n(l10n::Language::fr), m, low, false);
    // A converted format adds its height to the title, which tells it apart from the original's
    // plain "Clip".
    EXPECT_EQ(r.title, "Clip (360p)");
    EXPECT_EQ(r.formatId, low.id);
    EXPECT_EQ(r.formatLabel, "360p · MP4");
    EXPECT_FALSE(r.audio);
    EXPECT_TRUE(startRequestOf(en(), m, mp3, false).audio);
    // With no video offers left, the same original offer now counts as audio: the flag depends on
    // the media's offers, not on the offer alone.
    m.videoOffers.clear();
    EXPECT_TRUE(startRequestOf(en(), m, original, false).audio);
    EXPECT_EQ(startRequestOf(l10n::lookup_l10n(l10n::Language::fr), m, original, false).formatLabel,
              "720p · MP4 · fichier d’origine");
}
