/*
 * Turns an analysis from the core, and the seconds spent waiting for it, into what the analysis
 * screen shows, and finally into the request that starts a download. view_of picks the screen; for
 * a result, first_tab settles the tab, offers_of gives that tab's list, current_offer chooses from
 * it and start_request packs the choice. The remaining functions build texts in the language of
 * the `texts` they are given. Nothing is remembered between calls, so the caller keeps the tab,
 * the picked id and the elapsed time. An offer with the id "original" means the file as it stands,
 * and several functions here depend on that id.
 */
#include "kestova/downloads/analysis_rules.hpp"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

#include "kestova/url/url.hpp"

namespace kestova::downloads {

using l10n::Text;

namespace {
QString t(const l10n::L10n& texts, Text key) {
    // A string_view need not end in a null byte, so the length is passed along with the pointer.
    const std::string_view s = texts.text(key);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString q(const std::string& s) { return QString::fromStdString(s); }
QString filled(const l10n::L10n& texts, Text key, std::string_view place, const QString& value) {
    const std::string v = value.toStdString();
    return QString::fromStdString(l10n::fill(texts.text(key), {{place, v}}));
}
}  // namespace

QString analysis_view_name(AnalysisView v) {
    switch (v) {
    case AnalysisView::waiting: return QStringLiteral("waiting");
    case AnalysisView::result: return QStringLiteral("result");
    case AnalysisView::playlist: return QStringLiteral("playlist");
    case AnalysisView::tools: return QStringLiteral("tools");
    // Leaves the switch instead of returning, so the shared return below also covers a value
    // outside the enum. With no default label, a compiler can point out a newly added view that
    // has no name here.
    case AnalysisView::noMedia: break;
    }
    return QStringLiteral("noMedia");
}

// The status alone is not enough: "ready" without media and "playlist" without a playlist both
// fall back to noMedia. Code that shows the result or playlist view for this analysis can
// therefore rely on the matching optional being set.
AnalysisView view_of(const api::Analysis& a) {
    switch (a.status) {
    case api::AnalysisStatus::ready: return a.media ? AnalysisView::result : AnalysisView::noMedia;
    case api::AnalysisStatus::playlist: return a.playlist ? AnalysisView::playlist : AnalysisView::noMedia;
    case api::AnalysisStatus::needsTools: return AnalysisView::tools;
    default: break;
    }
    return AnalysisView::noMedia;
}

QString waiting_host(const QString& link) {
    const auto parsed = url::parse(link.toStdString());
    // A link that does not parse gives an empty host; waiting_message then says "this site" in its
    // own words, and waiting_meta shows the seconds alone.
    if (!parsed || parsed->host.empty()) return {};
    QString host = q(parsed->host);
    static const QRegularExpression prefix(QStringLiteral("^(www|m)\\."));
    host.remove(prefix);
    return host;
}

// The text moves on at 4, 12 and 25 seconds. The tests run in rising order and each bound belongs
// to the later text, so second 4 already shows the one about qualities.
QString waiting_message(const l10n::L10n& texts, const QString& host, int64_t s) {
    if (s < 4) return filled(texts, Text::getWaitReading, "host", host.isEmpty() ? t(texts, Text::getWaitThisSite) : host);
    if (s < 12) return t(texts, Text::getWaitQualities);
    if (s < 25) return t(texts, Text::getWaitSlow);
    return t(texts, Text::getWaitStill);
}

QString waiting_tip(const l10n::L10n& texts, int64_t s) {
    static constexpr Text tips[] = {Text::getTipAudio, Text::getTipLibrary, Text::getTipQualities, Text::getTipQueue};
    // Each tip stays for 5 seconds and the four repeat after 20: s = 12 gives 12 / 5 = 2, the
    // third tip, and s = 20 gives 4 % 4 = 0, the first again. Raising a negative time to 0 keeps
    // the index inside the array; the 4 must match the number of tips.
    const int64_t n = std::max<int64_t>(0, s) / 5 % 4;
    return t(texts, tips[n]);
}

QString waiting_meta(const QString& host, int64_t s) {
    const QString secs = QString::number(std::max<int64_t>(0, s)) + QStringLiteral(" s");
    return host.isEmpty() ? secs : host + QStringLiteral(" · ") + secs;
}

QString reason_text(const l10n::L10n& texts, const std::string& reason, const std::string& message) {
    if (reason == "network") return t(texts, Text::getReasonNetwork);
    // rfind with position 0 is a prefix test. The 5 is the length of "http:", so "http:403" fills
    // in the code "403".
    if (reason.rfind("http:", 0) == 0) return filled(texts, Text::getReasonHttp, "code", q(reason.substr(5)));
    if (reason == "platform") return t(texts, Text::getReasonPlatform);
    // A reason without words of its own shows the core's message untranslated.
    return q(message);
}

// Returns a main text and a smaller reason line. For network and HTTP failures the reason itself
// is the main text and the core's detail goes into the line; for other reasons the general "no
// media" text leads and the reason moves to the line.
NoMediaTexts no_media_texts(const l10n::L10n& texts, const std::string& reason, const std::string& detail) {
    auto line = [&](const QString& text) {
        // An empty text gives no line at all, so the label around the reason does not appear with
        // nothing after it.
        return text.isEmpty() ? QString() : filled(texts, Text::getReasonLine, "reason", text);
    };
    if (reason == "network" || reason.rfind("http:", 0) == 0)
        return {reason_text(texts, reason, detail), line(q(detail).trimmed())};
    return {t(texts, Text::getNoMediaText), line(reason_text(texts, reason, detail))};
}

// Returns a reference into `media`, which must outlive the use of the list. A tab name other than
// "audio" or "video" reads as subtitles.
const std::vector<api::FormatOffer>& offers_of(const api::MediaInfo& media, const QString& tab) {
    if (tab == QLatin1String("audio")) return media.audioOffers;
    if (tab == QLatin1String("video")) return media.videoOffers;
    return media.subtitleOffers;
}

// Keeps the wanted tab while it has offers, then tries video, then audio. Subtitles are not a
// fallback: with neither video nor audio the wanted tab comes back even if empty, and
// empty_tab_text has a text for that case.
QString first_tab(const api::MediaInfo& media, const QString& tab) {
    if (!offers_of(media, tab).empty()) return tab;
    if (!media.videoOffers.empty()) return QStringLiteral("video");
    if (!media.audioOffers.empty()) return QStringLiteral("audio");
    return tab;
}

std::optional<api::FormatOffer> current_offer(const std::vector<api::FormatOffer>& offers,
                                              const std::optional<std::string>& picked,
                                              const std::optional<api::GetSettings>& settings, bool audio) {
    // A picked id that is missing from this list, for example one from another tab, is ignored,
    // and the saved preference decides.
    if (picked)
        for (const auto& o : offers)
            if (o.id == *picked) return o;
    return preferredFormat(offers, settings, audio);
}

// Reads the digits at the very start of a label: "1080p60" gives 1080, and a label that starts
// with a letter gives 0.
int64_t leading_number(const std::string& label) {
    int64_t n = 0;
    std::size_t i = 0;
    for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) {
        // Checked before multiplying, since signed overflow is undefined behaviour. A number this
        // long counts as no number.
        if (n > (INT64_MAX - 9) / 10) return 0;
        n = n * 10 + (label[i] - '0');
    }
    return n;
}

// 0 means that no video label starts with a number; up_to_text turns that into an empty text.
int64_t highest_height(const api::MediaInfo& media) {
    int64_t h = 0;
    for (const auto& o : media.videoOffers) h = std::max(h, leading_number(o.label));
    return h;
}

QString up_to_text(const l10n::L10n& texts, int64_t h) {
    if (h <= 0) return {};
    // Heights from 2160 up read "4K"; below that the number gets a "p", as in "1440p".
    return filled(texts, Text::getUpTo, "quality", h >= 2160 ? QStringLiteral("4K") : QString::number(h) + QLatin1Char('p'));
}

bool is_site_name(const std::string& site) {
    // The extractor's own readers of pages that are not a known site: internal names, no site.
    static const char* const internal[] = {"generic", "html5mediaembed"};
    if (site.empty()) return false;
    // Lower-cased first, so the internal names are caught in whatever case they arrive.
    const QString lower = q(site).toLower();
    for (const char* name : internal)
        if (lower == QLatin1String(name)) return false;
    return true;
}

QString info_line(const l10n::L10n& texts, const api::MediaInfo& media, bool desktop) {
    QStringList parts;
    if (!media.sourceHost.empty()) parts << q(media.sourceHost);
    // An uploader equal to the host is left out, so the line does not say the same thing twice.
    if (!media.uploader.empty() && media.uploader != media.sourceHost) parts << q(media.uploader);
    if (media.site && is_site_name(*media.site)) parts << q(*media.site);
    if (desktop && media.engine == "http")
        parts << t(texts, media.resumable ? Text::getDirectResumable : Text::getDirectNoResume);
    return parts.join(QStringLiteral(" · "));
}

QString quality_text(const l10n::L10n& texts, const api::FormatOffer& offer) {
    QString label = q(offer.label);
    if (offer.id == "original") label += t(texts, Text::getOriginalFile);
    return label;
}

namespace {
// The core's words in offers (core/download-engine/src/offers.cpp): the English text of each key is
// the core's text as it stands. "{rate}" stands for a whole number.
constexpr Text kOfferWords[] = {Text::getOfferBestAvailable, Text::getOfferCompleteFile, Text::getOfferNoAudio,
                                Text::getOfferConverted,     Text::getOfferExtracted,    Text::getOfferSourceRate,
                                Text::getOfferLossless,      Text::getOfferLargeFile,    Text::getOfferOriginalTrack,
                                Text::getOfferOtherCodec};

// The number `part` holds where `words` has its "{rate}" place, "" for words without one that
// `part` equals; nullopt when `part` is not these words.
std::optional<QString> match_words(const QString& part, std::string_view words) {
    // For words of the form "x {rate} y", `before` is "x " and `after` is " y"; the part "x 192 y"
    // has 7 characters, 4 of them fixed, which leaves "192". An empty string in the result still
    // means a match, so callers must test the optional and not the text.
    const QString pattern = QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
    const qsizetype place = pattern.indexOf(QLatin1String("{rate}"));
    if (place < 0) return part == pattern ? std::optional<QString>(QString()) : std::nullopt;
    const QString before = pattern.left(place), after = pattern.mid(place + 6);
    // The length test demands at least one character for the number and keeps `before` and `after`
    // from claiming the same characters in a short part; without it the length given to mid could
    // turn negative.
    if (part.size() <= before.size() + after.size() || !part.startsWith(before) || !part.endsWith(after)) return std::nullopt;
    const QString number = part.mid(before.size(), part.size() - before.size() - after.size());
    if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    return number;
}
}  // namespace

// Translates an offer text part by part. The words are looked up in all three languages, not just
// English, so a label written while the interface was in another language is still recognised and
// shown in the current one. Parts that match nothing, such as "1080p", stay as they are, and the
// same separator joins them again.
QString shown_offer_text(const l10n::L10n& texts, const QString& text) {
    static const QString kPartSeparator = QStringLiteral(" \u00B7 ");
    QStringList parts = text.split(kPartSeparator);
    for (QString& part : parts) {
        const std::optional<QString> shown = [&]() -> std::optional<QString> {
            for (const Text key : kOfferWords)
                for (const l10n::Language language : {l10n::Language::en, l10n::Language::fr, l10n::Language::mg})
                    if (const std::optional<QString> rate = match_words(part, l10n::lookup_l10n(language).text(key)))
                        return filled(texts, key, "rate", *rate);
            return std::nullopt;
        }();
        if (shown) part = *shown;
    }
    return parts.join(kPartSeparator);
}

QString badge_text(const l10n::L10n& texts, const api::FormatOffer& offer) {
    if (!offer.badge) return {};
    // "Recommended" is the one badge compared by name; other values show as best quality.
    return t(texts, *offer.badge == "Recommended" ? Text::getRecommended : Text::getBestQuality);
}

QString tab_note(const l10n::L10n& texts, const QString& tab) {
    if (tab == QLatin1String("subs")) return t(texts, Text::getNoteSubtitles);
    if (tab == QLatin1String("audio")) return t(texts, Text::getNoteConversion);
    return t(texts, Text::getNoteSizes);
}

QString empty_tab_text(const l10n::L10n& texts, const QString& tab) {
    if (tab == QLatin1String("video")) return t(texts, Text::getEmptyVideo);
    if (tab == QLatin1String("audio")) return t(texts, Text::getEmptyAudio);
    return t(texts, Text::getEmptySubtitles);
}

QString download_label(const l10n::L10n& texts, const std::optional<api::FormatOffer>& offer, bool starting) {
    if (starting) return t(texts, Text::getStarting);
    // Without an offer, or with an offer of unknown size, the button carries the plain label.
    if (!offer || !offer->sizeBytes) return t(texts, Text::getDownload);
    return filled(texts, Text::getDownloadSize, "size", bytes(texts, static_cast<int64_t>(*offer->sizeBytes)));
}

QString short_folder(const QString& path) {
    static const QRegularExpression seps(QStringLiteral("[\\\\/]"));
    // Skipping empty parts drops leading, trailing and doubled separators: "/home/me/Videos/Get/"
    // becomes "Videos/Get". The result is for display and no longer works as a path.
    QStringList parts = path.split(seps, Qt::SkipEmptyParts);
    while (parts.size() > 2) parts.removeFirst();
    return parts.join(QLatin1Char('/'));
}

api::StartRequest start_request(const l10n::L10n& texts, const api::MediaInfo& media,
                                const api::FormatOffer& offer, const QString& tab, bool startNow) {
    api::StartRequest r;
    // The address comes from the analysis, not from the text the user typed.
    r.url = media.url;
    r.title = downloadTitle(media, offer).toStdString();
    r.audio = tab == QLatin1String("audio");
    r.engine = media.engine;
    // The original file is requested by leaving formatId unset; its id is not sent to the core.
    if (offer.id != "original") r.formatId = offer.id;
    r.formatLabel = quality_text(texts, offer).toStdString();
    r.extension = offer.extension;
    r.startNow = startNow;
    r.thumbnail = media.thumbnail;
    return r;
}

}  // namespace kestova::downloads
