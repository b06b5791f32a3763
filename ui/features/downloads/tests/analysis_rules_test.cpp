// The analysis screen's rules: waiting texts by time, reasons, the first tab, labels, the request.
#include <gtest/gtest.h>

#include "kestova/downloads/analysis_rules.hpp"

namespace kestova::downloads {
namespace {

using l10n::Language;
using l10n::lookup_l10n;
using l10n::Text;

const l10n::L10n& EN = lookup_l10n(Language::en);
// Takes the expected wording from the text tables by key, so rewording an entry does not break a
// test that only checks which text is chosen.
QString txt(Text key, Language lang = Language::en) { return QString::fromUtf8(lookup_l10n(lang).text(key).data()); }

// Builds an offer with just the fields a case needs; by default it has no size and no badge, and
// its extension is mp4.
api::FormatOffer offer(std::string id, std::string label, std::optional<uint64_t> size = std::nullopt,
                       std::optional<std::string> badge = std::nullopt, std::string ext = "mp4") {
    api::FormatOffer o;
    o.id = std::move(id);
    o.label = std::move(label);
    o.sizeBytes = size;
    o.badge = std::move(badge);
    o.extension = std::move(ext);
    return o;
}

TEST(AnalysisRules, WaitingHost) {
    struct Case {
        const char* link;
        const char* host;
    } cases[] = {
        {"https://www.example.com/watch", "example.com"},
        {"https://m.example.org/a", "example.org"},
        {"https://www.www.example.com/", "www.example.com"},  // only one prefix goes
        {"https://mobile.example.com/", "mobile.example.com"},
        {"example.com/watch", ""},  // no scheme: does not parse
        {"", ""},
    };
    // The link is streamed into the assertion so that a failure names the row of the table that
    // broke.
    for (const auto& c : cases) EXPECT_EQ(waiting_host(QString::fromUtf8(c.link)), QString::fromUtf8(c.host)) << c.link;
    // With no host the separator goes too, leaving only the seconds.
    EXPECT_EQ(waiting_meta(QStringLiteral("example.com"), 7), QStringLiteral("example.com · 7 s"));
    EXPECT_EQ(waiting_meta(QString(), 7), QStringLiteral("7 s"));
}

// The rows sit on both sides of each change. The message changes at 4, 12 and 25 seconds; the tip
// changes every 5 seconds through a cycle of four, so 20 is back at the first tip and 25 at the
// second.
TEST(AnalysisRules, WaitingMessageAndTipByElapsedSeconds) {
    struct Case {
        int64_t s;
        QString message;
        Text tip;
    } cases[] = {
        {0, QStringLiteral("Reading the link on example.com…"), Text::getTipAudio},
        {3, QStringLiteral("Reading the link on example.com…"), Text::getTipAudio},
        {4, txt(Text::getWaitQualities), Text::getTipAudio},
        {5, txt(Text::getWaitQualities), Text::getTipLibrary},
        {11, txt(Text::getWaitQualities), Text::getTipQualities},
        {12, txt(Text::getWaitSlow), Text::getTipQualities},
        {19, txt(Text::getWaitSlow), Text::getTipQueue},
        {20, txt(Text::getWaitSlow), Text::getTipAudio},
        {24, txt(Text::getWaitSlow), Text::getTipAudio},
        {25, txt(Text::getWaitStill), Text::getTipLibrary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(waiting_message(EN, QStringLiteral("example.com"), c.s), c.message) << c.s;
        EXPECT_EQ(waiting_tip(EN, c.s), txt(c.tip)) << c.s;
    }
    // Without a host the sentence says "this site" instead of leaving a gap, and the French text
    // has its own form of it.
    EXPECT_EQ(waiting_message(EN, QString(), 0), QStringLiteral("Reading the link on this site…"));
    EXPECT_EQ(waiting_message(lookup_l10n(Language::fr), QString(), 0), QStringLiteral("Lecture du lien sur ce site…"));
}

// Checks reason_text alone first, then no_media_texts, which splits the same input into an
// explanation and an optional line with the detail.
TEST(AnalysisRules, ReasonText) {
    EXPECT_EQ(reason_text(EN, "network", "x"), txt(Text::getReasonNetwork));
    // The number after "http:" is carried into the sentence; the table below repeats this with
    // 404.
    EXPECT_EQ(reason_text(EN, "http:403", ""), QStringLiteral("the website refused the request (HTTP 403)"));
    EXPECT_EQ(reason_text(EN, "platform", ""), txt(Text::getReasonPlatform));
    // A reason without wording of its own and without detail gives an empty string, and
    // no_media_texts then shows the generic explanation.
    EXPECT_EQ(reason_text(EN, "other", ""), QString());
    // The detail comes back unchanged, markup included, so whatever displays it must treat it as
    // plain text.
    EXPECT_EQ(reason_text(EN, "unsupported", "<b>no</b> formats"), QStringLiteral("<b>no</b> formats"));

    // An unreachable site or a refused request is said as such, not as a page without media.
    struct Case {
        const char* reason;
        const char* detail;
        QString explanation, line;
    };
    const QString generic = txt(Text::getNoMediaText);
    const Case cases[] = {
        {"network", "", txt(Text::getReasonNetwork), QString()},
        {"network", "Could not resolve host: nowhere.example", txt(Text::getReasonNetwork),
         QStringLiteral("Reason: Could not resolve host: nowhere.example")},
        {"http:404", "", QStringLiteral("the website refused the request (HTTP 404)"), QString()},
        {"unsupported", "no media formats", generic, QStringLiteral("Reason: no media formats")},
        {"other", "", generic, QString()},
    };
    for (const Case& c : cases) {
        const NoMediaTexts texts = no_media_texts(EN, c.reason, c.detail);
        EXPECT_EQ(texts.explanation, c.explanation) << c.reason;
        EXPECT_EQ(texts.reasonLine, c.line) << c.reason;
    }
}

// One analysis is changed step by step, so the order matters: media stays set from the second
// check on, which shows that the status wins over media left in place.
TEST(AnalysisRules, ViewOfAnalysis) {
    api::Analysis a;
    a.status = api::AnalysisStatus::ready;
    EXPECT_EQ(view_of(a), AnalysisView::noMedia);  // ready without media is nothing to show
    a.media = api::MediaInfo{};
    EXPECT_EQ(view_of(a), AnalysisView::result);
    a.status = api::AnalysisStatus::needsTools;
    EXPECT_EQ(view_of(a), AnalysisView::tools);
    a.status = api::AnalysisStatus::noMedia;
    EXPECT_EQ(view_of(a), AnalysisView::noMedia);
    a.status = api::AnalysisStatus::playlist;
    // A playlist status without a playlist has nothing to show, just like a ready status without
    // media.
    EXPECT_EQ(view_of(a), AnalysisView::noMedia);
    a.playlist = api::WebPlaylist{};
    EXPECT_EQ(view_of(a), AnalysisView::playlist);

    // Starting a second attempt makes the first one stale, so a late answer to the earlier one can
    // be told apart and ignored.
    AnalysisAttempts attempts;
    const int first = attempts.begin();
    const int second = attempts.begin();
    EXPECT_FALSE(attempts.isCurrent(first));
    EXPECT_TRUE(attempts.isCurrent(second));
}

// The requested tab is kept if it has offers, otherwise a tab with offers is chosen. The same
// object is filled and emptied between checks, so each step builds on the one before.
TEST(AnalysisRules, FirstTab) {
    api::MediaInfo m;
    EXPECT_EQ(first_tab(m, QStringLiteral("audio")), QStringLiteral("audio"));  // nothing anywhere: kept
    m.videoOffers = {offer("v", "720p · MP4")};
    EXPECT_EQ(first_tab(m, QStringLiteral("audio")), QStringLiteral("video"));
    EXPECT_EQ(first_tab(m, QStringLiteral("subs")), QStringLiteral("video"));
    m.videoOffers.clear();
    m.audioOffers = {offer("a", "MP3 · 320 kbps")};
    EXPECT_EQ(first_tab(m, QStringLiteral("video")), QStringLiteral("audio"));
    m.subtitleOffers = {offer("s", "English")};
    // Audio offers are still present here, so this shows that the requested tab wins over another
    // filled one.
    EXPECT_EQ(first_tab(m, QStringLiteral("subs")), QStringLiteral("subs"));
}

TEST(AnalysisRules, UpToAndLabels) {
    api::MediaInfo m;
    struct Case {
        std::vector<const char*> labels;
        const char* upTo;
    } cases[] = {
        {{"720p · MP4", "1440p · WEBM", "360p"}, "Up to 1440p"},
        {{"2160p · MP4"}, "Up to 4K"},
        {{"4320p"}, "Up to 4K"},
        {{"Original · MP4", "best"}, ""},
        {{"99999999999999999999999p"}, ""},  // does not fit: counts as none
    };
    for (const auto& c : cases) {
        // m is shared by the rows, so the offers of the previous row must go first or its heights
        // would leak into this one.
        m.videoOffers.clear();
        for (const char* l : c.labels) m.videoOffers.push_back(offer("x", l));
        EXPECT_EQ(up_to_text(EN, highest_height(m)), QString::fromUtf8(c.upTo)) << c.labels[0];
    }
    const auto original = offer("original", "MP4 · 1.2 MB");
    // The id "original" is what adds the "original file" ending; the label itself says nothing of
    // it.
    EXPECT_EQ(quality_text(EN, original), QStringLiteral("MP4 · 1.2 MB · original file"));
    EXPECT_EQ(badge_text(EN, offer("a", "b", {}, "Recommended")), QStringLiteral("Recommended"));
    EXPECT_EQ(badge_text(EN, offer("a", "b", {}, "Best quality")), QStringLiteral("Best quality"));
    EXPECT_EQ(badge_text(EN, offer("a", "b")), QString());
    EXPECT_EQ(download_label(EN, offer("a", "b"), false), QStringLiteral("Download"));
    EXPECT_EQ(download_label(EN, std::nullopt, false), QStringLiteral("Download"));
    // 3 × 1048576 bytes reads as 3 MB, so a megabyte here is 1048576 bytes.
    EXPECT_EQ(download_label(EN, offer("a", "b", 3u * 1048576), false), QStringLiteral("Download · 3 MB"));
    // While starting, the label drops the size as well, although the offer still has one.
    EXPECT_EQ(download_label(EN, offer("a", "b", 3u * 1048576), true), QStringLiteral("Starting…"));
    EXPECT_EQ(empty_tab_text(EN, QStringLiteral("subs")), txt(Text::getEmptySubtitles));
    EXPECT_EQ(tab_note(EN, QStringLiteral("audio")), txt(Text::getNoteConversion));
}

// The core writes its words in offers in English; the person reads them in the interface's
// language, whichever language a stored label was kept in. Containers, codecs, heights, rates and
// a source's own names stay as they are.
TEST(AnalysisRules, TheCoresWordsInOffersReadInEachLanguage) {
    // Every row gives one stored label and its expected form in English, French and Malagasy.
    struct Case {
        const char* core;
        const char* en;
        const char* fr;
        const char* mg;
    } cases[] = {
        {"MP4 · best available", "MP4 · best available", "MP4 · meilleure disponible", "MP4 · tsara indrindra misy"},
        {"Complete file provided by the source", "Complete file provided by the source",
         "Fichier complet fourni par la source", "Rakitra feno nomen'ny loharano"},
        {"MP4 · H.264 · 30 fps · no audio", "MP4 · H.264 · 30 fps · no audio", "MP4 · H.264 · 30 fps · sans son",
         "MP4 · H.264 · 30 fps · tsy misy feo"},
        {"Converted with FFmpeg · source ≈ 160 kbps", "Converted with FFmpeg · source ≈ 160 kbps",
         "Converti avec FFmpeg · source ≈ 160 kbps", "Navadika tamin'ny FFmpeg · loharano ≈ 160 kbps"},
        {"Extracted from the video with FFmpeg · source ≈ 128 kbps · large file",
         "Extracted from the video with FFmpeg · source ≈ 128 kbps · large file",
         "Extrait de la vidéo avec FFmpeg · source ≈ 128 kbps · fichier volumineux",
         "Nalaina tamin'ny horonan-tsary tamin'ny FFmpeg · loharano ≈ 128 kbps · rakitra lehibe"},
        {"FLAC · Lossless", "FLAC · Lossless", "FLAC · Sans perte", "FLAC · Tsy misy very"},
        {"Opus · original track", "Opus · original track", "Opus · piste d’origine", "Opus · feo tany am-boalohany"},
        {"WebM · Other codec", "WebM · Other codec", "WebM · Autre codec", "WebM · Codec hafa"},
        // Kept in another language (a label stored on another day): shown in this one.
        {"MP4 · meilleure disponible", "MP4 · best available", "MP4 · meilleure disponible", "MP4 · tsara indrindra misy"},
        // Not the core's words: as they are.
        {"2160p · 4K", "2160p · 4K", "2160p · 4K", "2160p · 4K"},
        {"MP3 · 320 kbps", "MP3 · 320 kbps", "MP3 · 320 kbps", "MP3 · 320 kbps"},
        {"source ≈ many kbps", "source ≈ many kbps", "source ≈ many kbps", "source ≈ many kbps"},
        {"no audio here", "no audio here", "no audio here", "no audio here"},
        {"", "", "", ""},
    };
    // Each label is checked in all three languages, so a row also proves that text which is not to
    // be translated comes through unchanged.
    for (const Case& c : cases) {
        const QString core = QString::fromUtf8(c.core);
        EXPECT_EQ(shown_offer_text(EN, core), QString::fromUtf8(c.en)) << c.core;
        EXPECT_EQ(shown_offer_text(lookup_l10n(Language::fr), core), QString::fromUtf8(c.fr)) << c.core;
        EXPECT_EQ(shown_offer_text(lookup_l10n(Language::mg), core), QString::fromUtf8(c.mg)) << c.core;
    }
}

TEST(AnalysisRules, InfoLine) {
    api::MediaInfo m;
    m.sourceHost = "example.com";
    // The uploader equals the host on purpose: the expected line names it once.
    m.uploader = "example.com";
    m.engine = "http";
    m.resumable = true;
    EXPECT_EQ(info_line(EN, m, true), QStringLiteral("example.com · Direct file · can resume if interrupted"));
    // With the last argument false, the same media shows neither the direct file note nor the
    // resume note.
    EXPECT_EQ(info_line(EN, m, false), QStringLiteral("example.com"));
    m.uploader = "Someone";
    m.site = "Vimeo";
    // resumable is still true from above, yet the expected line has no resume note, so the flag
    // alone does not bring it out for this engine.
    m.engine = "ytdlp";
    EXPECT_EQ(info_line(EN, m, true), QStringLiteral("example.com · Someone · Vimeo"));
    // The extractor's internal reader names are no site.
    for (const char* internal : {"HTML5MediaEmbed", "Generic", "generic"}) {
        m.site = internal;
        EXPECT_EQ(info_line(EN, m, true), QStringLiteral("example.com · Someone")) << internal;
    }
}

// Two requests from the same media: the original file as video in English, then a converted audio
// offer in French.
TEST(AnalysisRules, StartRequest) {
    api::MediaInfo m;
    m.url = "http://127.0.0.1:8080/a.mp4";
    m.title = "Clip";
    m.engine = "http";
    m.thumbnail = "/tmp/t.jpg";
    const auto original = offer("original", "MP4", 10);
    const api::StartRequest r = start_request(EN, m, original, QStringLiteral("video"), true);
    EXPECT_EQ(r.url, m.url);
    EXPECT_EQ(r.title, "Clip");
    // The original file is requested by leaving the format id unset, although the offer has the id
    // "original".
    EXPECT_FALSE(r.formatId);
    EXPECT_EQ(r.formatLabel, "MP4 · original file");
    EXPECT_EQ(r.extension, "mp4");
    EXPECT_TRUE(r.startNow);
    EXPECT_FALSE(r.audio);
    EXPECT_EQ(r.thumbnail, m.thumbnail);

    // The id holds quotes and braces to show that it is passed on exactly as given.
    const auto mp3 = offer("{\"a\":1}", "MP3 · 320 kbps", 10, std::nullopt, "mp3");
    const api::StartRequest a = start_request(lookup_l10n(Language::fr), m, mp3, QStringLiteral("audio"), false);
    EXPECT_EQ(a.formatId, mp3.id);
    // The audio request adds the format to the title, which keeps it apart from the video's
    // "Clip".
    EXPECT_EQ(a.title, "Clip (MP3)");
    EXPECT_EQ(a.formatLabel, "MP3 · 320 kbps");
    EXPECT_TRUE(a.audio);
    EXPECT_FALSE(a.startNow);
}

// The order of choice is the pick, then the height from the settings, then the first offer.
TEST(AnalysisRules, CurrentOfferFollowsPickThenSettings) {
    const std::vector<api::FormatOffer> offers = {offer("1080", "1080p · MP4"), offer("720", "720p · MP4"),
                                                  offer("480", "480p · MP4")};
    api::GetSettings s;
    s.defaultVideoHeight = 720;
    EXPECT_EQ(current_offer(offers, std::nullopt, s, false)->id, "720");
    EXPECT_EQ(current_offer(offers, std::string("480"), s, false)->id, "480");
    // A picked id that is no longer offered falls back to the settings and gives 720, not the
    // first offer.
    EXPECT_EQ(current_offer(offers, std::string("gone"), s, false)->id, "720");
    EXPECT_EQ(current_offer(offers, std::nullopt, std::nullopt, false)->id, "1080");
    // With no offers there is nothing to return, even with a pick and settings.
    EXPECT_FALSE(current_offer({}, std::string("480"), s, false));
}

// Keeps the last two folder names and joins them with "/", whichever separator came in. Doubled
// and trailing separators add no empty names, and a path with a single name gives just that name.
TEST(AnalysisRules, ShortFolder) {
    EXPECT_EQ(short_folder(QStringLiteral("C:\\Users\\me\\Downloads\\Kestova")), QStringLiteral("Downloads/Kestova"));
    EXPECT_EQ(short_folder(QStringLiteral("/home/me//Downloads/")), QStringLiteral("me/Downloads"));
    EXPECT_EQ(short_folder(QStringLiteral("/x")), QStringLiteral("x"));
    EXPECT_EQ(short_folder(QString()), QString());
}

}  // namespace
}  // namespace kestova::downloads
