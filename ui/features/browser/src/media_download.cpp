// A page medium and a chosen format as a download request, and the names of tabs.
#include "kestova/browser/media_download.hpp"

#include <algorithm>

#include "kestova/browser/candidates.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"

namespace kestova::browser {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The offer is looked up by equality among the medium's video offers, and one that is not there is
// sent as audio. Pass an offer taken unchanged from this medium, or a video would be marked as
// audio.
api::StartRequest startRequestOf(const l10n::L10n& texts, const api::MediaInfo& media, const api::FormatOffer& offer,
                                 bool startNow) {
    const bool original = offer.id == "original";
    const auto& video = media.videoOffers;
    api::StartRequest r;
    r.url = media.url;
    r.title = downloads::downloadTitle(media, offer).toStdString();
    r.audio = std::find(video.begin(), video.end(), offer) == video.end();
    r.engine = media.engine;
    // The id "original" is not sent as a format: formatId stays unset, and the label gets the
    // original-file wording appended.
    if (!original) r.formatId = offer.id;
    r.formatLabel = original ? offer.label + std::string(texts.browserOriginalFile()) : offer.label;
    r.extension = offer.extension;
    r.startNow = startNow;
    r.thumbnail = media.thumbnail;
    return r;
}

// The medium and the offer are taken by value, so the coroutine owns them while it waits. A
// failure of start() reaches the awaiting caller as an exception, which MediaPanelModel::send
// turns into a message.
QCoro::Task<api::TaskInfo> startDownload(state::Container& container, const l10n::L10n& texts, api::MediaInfo media,
                                         api::FormatOffer offer, bool startNow) {
    api::StartRequest request = startRequestOf(texts, media, offer, startNow);
    co_return co_await container.notifier(downloads::downloadsProvider).start(std::move(request));
}

// A web page without a title yet goes by its host. A kind other than "history" and "web" is
// labelled as a new tab.
QString tabLabel(const l10n::L10n& texts, const api::BrowserTab& tab) {
    if (tab.kind == "history") return text(texts.browserHistory());
    if (tab.kind == "web") return tab.title.empty() ? hostOf(QString::fromStdString(tab.url)) : QString::fromStdString(tab.title);
    return text(texts.browserNewTab());
}

QString tabCloseLabel(const l10n::L10n& texts, const QString& label) {
    return QString::fromStdString(l10n::fill(texts.browserCloseTab(), {{"label", label.toStdString()}}));
}

}  // namespace kestova::browser
