// The batch links rules: splitting pasted text, what a check makes of a piece, pasting into the
// field, what a run does with one analysis, and the counted texts.
#include "kestova/downloads/batch_links.hpp"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::downloads;

namespace {
// The language is named outright, so the expected texts don't depend on the locale of the machine.
const l10n::L10n& en() { return l10n::lookup_l10n(l10n::Language::en); }
const l10n::L10n& fr() { return l10n::lookup_l10n(l10n::Language::fr); }

api::FormatOffer offer(std::string id, std::string label, std::string ext) {
    api::FormatOffer o;
    o.id = std::move(id);
    o.label = std::move(label);
    o.extension = std::move(ext);
    return o;
}
// An analysis that found media. The engine decides how planStart treats it: "http" is a direct
// file, queued as it is, while "ytdlp" is a page with formats to choose from. Title, url and
// thumbnail are fixed so that tests can look for them in the request.
api::Analysis ready(std::string engine, std::vector<api::FormatOffer> video, std::vector<api::FormatOffer> audio) {
    api::MediaInfo media;
    media.url = "https://example.org/a";
    media.engine = std::move(engine);
    media.title = "A song";
    media.thumbnail = "/tmp/a.jpg";
    media.videoOffers = std::move(video);
    media.audioOffers = std::move(audio);
    api::Analysis a;
    a.status = api::AnalysisStatus::ready;
    a.media = std::move(media);
    return a;
}
// The reason picks the message; the fixed detail lets a test see it passed on beside that message.
api::Analysis noMedia(std::string reason) {
    api::Analysis a;
    a.status = api::AnalysisStatus::noMedia;
    a.reason = std::move(reason);
    a.detail = "detail text";
    return a;
}
}  // namespace

TEST(BatchLinksRules, SplitKeepsFirstAppearancesUpToFifty) {
    struct Case {
        QString text;
        std::vector<QString> links;
        bool tooMany;
    } cases[] = {
        {QStringLiteral("  \n\t "), {}, false},
        {QStringLiteral("a b\tc\n\na"), {"a", "b", "c"}, false},
        // Exact comparison: letter case and a trailing slash make other links.
        {QStringLiteral("https://x.org/A https://x.org/a https://x.org/a/"), {"https://x.org/A", "https://x.org/a", "https://x.org/a/"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitLinks(c.text), c.links) << c.text.toStdString();
        EXPECT_EQ(tooManyLinks(c.text), c.tooMany) << c.text.toStdString();
    }
    // The limit counts distinct links, not pieces. Sixty different links are cut to the first
    // fifty, 0 to 49, and reported as too many; a hundred pieces that name fifty links twice are
    // kept whole and not reported.
    QString sixty, fiftyTwice;
    for (int i = 0; i < 60; ++i) sixty += QStringLiteral("https://x.org/%1\n").arg(i);
    for (int i = 0; i < 100; ++i) fiftyTwice += QStringLiteral("https://x.org/%1 ").arg(i % 50);
    const auto kept = splitLinks(sixty);
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.back(), "https://x.org/49");
    EXPECT_TRUE(tooManyLinks(sixty));
    EXPECT_EQ(splitLinks(fiftyTwice).size(), 50u);
    EXPECT_FALSE(tooManyLinks(fiftyTwice));
}

TEST(BatchLinksRules, ChecksAndPastes) {
    const BatchLink ok = checkedLink(1, "example.org", {"https://example.org/", "example.org", std::nullopt});
    EXPECT_EQ(ok.state, LinkState::ready);
    EXPECT_EQ(ok.url, "https://example.org/");
    // With no address from the check, the row keeps the typed text, so the user still sees which
    // piece was refused.
    const BatchLink bad = checkedLink(2, "ftp://x", {std::nullopt, std::nullopt, "unsupported_scheme"});
    EXPECT_EQ(bad.state, LinkState::invalid);
    EXPECT_EQ(bad.url, "ftp://x");
    EXPECT_EQ(linkMessage(en(), bad), "Only http and https links are supported.");
    // A check with neither an address nor an error code counts as malformed, so the row still has
    // a message to show.
    const BatchLink none = checkedLink(3, "zz", {});
    EXPECT_EQ(none.code, "malformed");
    EXPECT_EQ(linkMessage(en(), none), "This doesn’t look like a complete link. Check for a missing “https://”.");

    // The first argument is the field, the second the pasted text. A blank paste gives nullopt and
    // leaves the field alone; a blank field is replaced; otherwise both are trimmed where they
    // meet and joined by one newline, so "a \n\n" and "b" give "a\nb".
    EXPECT_EQ(pastedText("a\n", "  \n "), std::nullopt);
    EXPECT_EQ(pastedText(" \n", " b \n"), "b");
    EXPECT_EQ(pastedText("a \n\n", "b"), "a\nb");
}

TEST(BatchLinksRules, AnalysesBecomeRequestsOrFailures) {
    // The flag in front says whether the format is audio; the offer's id is what a page download
    // hands to the core.
    const BatchFormat video{false, offer("{\"h\":720}", "720p · MP4", "mp4")};
    const BatchFormat audio{true, offer("{\"a\":\"mp3\"}", "MP3 320", "mp3")};
    // In these rows a reason such as "http:403" has its number carried into the text as "HTTP
    // 403", and an unrecognised reason falls back to the general message. Playlists, missing tools
    // and files without offers have no detail to pass on.
    struct Case {
        const char* name;
        api::Analysis analysis;
        BatchFormat format;
        // Set in each row below; the loop dereferences it without a test, so a new row needs one
        // too.
        std::optional<LinkFailure> failure;
    } failures[] = {
        {"playlist", [] { api::Analysis a; a.status = api::AnalysisStatus::playlist; return a; }(), video,
         LinkFailure{"This is a playlist: use the Playlist tile", std::nullopt}},
        {"tools", [] { api::Analysis a; a.status = api::AnalysisStatus::needsTools; return a; }(), video,
         LinkFailure{"Media tools needed: analyse a single link first", std::nullopt}},
        {"network", noMedia("network"), video,
         LinkFailure{"the website could not be reached; check the link and your connection", "detail text"}},
        {"http", noMedia("http:403"), video, LinkFailure{"the website refused the request (HTTP 403)", "detail text"}},
        {"other", noMedia("unsupported"), video, LinkFailure{"No downloadable media found", "detail text"}},
        {"direct file without offers", ready("http", {}, {}), video, LinkFailure{"No video in this file", std::nullopt}},
    };
    for (const Case& c : failures) {
        const auto plan = planStart(en(), c.analysis, c.format);
        // The variant is checked with an assertion first, since std::get throws when it holds the
        // other alternative.
        ASSERT_TRUE(std::holds_alternative<LinkFailure>(plan)) << c.name;
        EXPECT_EQ(std::get<LinkFailure>(plan), *c.failure) << c.name;
    }

    // A direct audio file with "Audio only": queued as it is, the audio flag set.
    auto plan = planStart(fr(), ready("http", {}, {offer("original", "MP3", "mp3")}), audio);
    ASSERT_TRUE(std::holds_alternative<api::StartRequest>(plan));
    auto request = std::get<api::StartRequest>(plan);
    EXPECT_TRUE(request.audio);
    // The chosen "MP3 320" does not reach the core: a direct file is not converted, so there is no
    // format id and the label comes from the file's own offer.
    EXPECT_EQ(request.formatId, std::nullopt);
    EXPECT_EQ(request.formatLabel, "MP3 · fichier d’origine");
    EXPECT_EQ(request.title, "A song");
    EXPECT_FALSE(request.startNow);

    // A direct file keeps its own kind: an MP3 in video mode is queued as audio, as it is.
    plan = planStart(en(), ready("http", {}, {offer("original", "MP3", "mp3")}), video);
    ASSERT_TRUE(std::holds_alternative<api::StartRequest>(plan));
    request = std::get<api::StartRequest>(plan);
    EXPECT_TRUE(request.audio);
    EXPECT_EQ(request.formatLabel, "MP3 · original file");
    EXPECT_EQ(request.extension, "mp3");

    // A page: the common format goes to the core unchanged; the title and label name what the
    // core takes (the best offer at or below the preset), the preset when none is below it.
    plan = planStart(en(), ready("ytdlp", {offer("x", "1080p", "mp4")}, {}), video);
    request = std::get<api::StartRequest>(plan);
    EXPECT_EQ(request.title, "A song (720p)");
    EXPECT_EQ(request.formatId, "{\"h\":720}");
    EXPECT_EQ(request.formatLabel, "720p · MP4");
    const BatchFormat tall{false, offer("{\"h\":1080}", "1080p · MP4", "mp4")};
    // Of 360p and 240p, both under 1080p, the higher one is named in title and label. The format
    // id still asks for 1080, because the core makes the final choice itself.
    plan = planStart(en(), ready("ytdlp", {offer("a", "360p · MP4", "mp4"), offer("b", "240p · MP4", "mp4")}, {}), tall);
    request = std::get<api::StartRequest>(plan);
    EXPECT_EQ(request.title, "A song (360p)");
    EXPECT_EQ(request.formatLabel, "360p · MP4");
    EXPECT_EQ(request.formatId, "{\"h\":1080}");
    EXPECT_EQ(request.engine, "ytdlp");
    EXPECT_FALSE(request.audio);
    EXPECT_EQ(request.thumbnail, "/tmp/a.jpg");

    // The core's error arrives as plain text and is recognised by its wording, so a change to that
    // sentence in the core would turn this message into the general "Not added".
    EXPECT_EQ(startErrorText(en(), "start: the queue is full (500 tasks)"),
              "The queue is full. Finish or remove some downloads, then try again.");
    EXPECT_EQ(startErrorText(en(), "no such file"), "Not added");
}

// The presets are read again once a media tool has arrived; a finished tool download stays
// listed with all its bytes, so its end is read from the bytes, not from its leaving the list.
TEST(BatchLinksRules, AToolArrivesWhenItsBytesAreAllThereOrItIsGone) {
    using Tools = kestova::ui::DownloadsMirror::Tools;
    using Bytes = kestova::ui::DownloadsMirror::ToolBytes;
    // Each entry is bytes received, then the total. The comparison is between the previous list
    // and the current one: a tool that has just appeared at 50 of 100 has not arrived, nor has one
    // that moved on to 80.
    const Tools halfway{{"ffmpeg", Bytes{50, 100}}};
    EXPECT_FALSE(toolArrived({}, halfway));
    EXPECT_FALSE(toolArrived(halfway, Tools{{"ffmpeg", Bytes{80, 100}}}));
    EXPECT_TRUE(toolArrived(halfway, Tools{{"ffmpeg", Bytes{100, 100}}}));
    EXPECT_TRUE(toolArrived(halfway, Tools{}));
    // Complete before and after is no new arrival; otherwise each later update of the list would
    // have the presets read again.
    EXPECT_FALSE(toolArrived(Tools{{"ffmpeg", Bytes{100, 100}}}, Tools{{"ffmpeg", Bytes{100, 100}}})) << "once";
    // A total of 0 means the size is not known, so 10 received bytes must not pass for a finished
    // download.
    EXPECT_FALSE(toolArrived(Tools{{"yt-dlp", Bytes{0, 0}}}, Tools{{"yt-dlp", Bytes{10, 0}}})) << "size unknown";
}

// Singular and plural are tried in both languages. With no valid link the button drops its number,
// and while a run is busy the analysing text wins over the count. The toast does show a zero, so a
// run in which nothing was added says so.
TEST(BatchLinksRules, CountedTexts) {
    EXPECT_EQ(startLabel(en(), false, 0), "Download");
    EXPECT_EQ(startLabel(en(), false, 1), "Download 1 link");
    EXPECT_EQ(startLabel(fr(), false, 3), "Télécharger 3 liens");
    EXPECT_EQ(startLabel(en(), true, 3), "Analysing links…");
    EXPECT_EQ(linksHeader(en(), 3, 5), "Links  3 valid of 5");
    EXPECT_EQ(linksHeader(fr(), 1, 5), "Liens  1 valide sur 5");
    EXPECT_EQ(runToast(en(), 0, 2), "0 added to the queue · 2 not added");
    EXPECT_EQ(runToast(fr(), 1, 2), "1 ajouté à la file · 2 non ajoutés");
}
