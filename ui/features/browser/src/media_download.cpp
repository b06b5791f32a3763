// A page medium and a chosen format as a download request, and the names of tabs.
#include "kestova/browser/media_download.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kestova/browser/candidates.hpp"

namespace kestova::browser {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string short_quality(const std::string& label) {
    const auto cut = label.find(" \xC2\xB7");  // " ·"
    return cut == std::string::npos ? label : label.substr(0, cut);
}

}  // namespace

api::StartRequest startRequestOf(const l10n::L10n& texts, const api::MediaInfo& media, const api::FormatOffer& offer,
                                 bool startNow) {
    const bool original = offer.id == "original";
    const auto& video = media.videoOffers;
    api::StartRequest r;
    r.url = media.url;
    r.title = original ? media.title : media.title + " (" + short_quality(offer.label) + ")";
    r.audio = std::find(video.begin(), video.end(), offer) == video.end();
    r.engine = media.engine;
    if (!original) r.formatId = offer.id;
    r.formatLabel = original ? offer.label + std::string(texts.browserOriginalFile()) : offer.label;
    r.extension = offer.extension;
    r.startNow = startNow;
    r.thumbnail = media.thumbnail;
    return r;
}

QCoro::Task<api::TaskInfo> startDownload(state::Container&, const l10n::L10n& texts, api::MediaInfo media,
                                         api::FormatOffer offer, bool startNow) {
    const api::StartRequest request = startRequestOf(texts, media, offer, startNow);
    (void)request;
    throw std::runtime_error("downloads not available");
    co_return api::TaskInfo{};
}

QString formatSize(const l10n::L10n& texts, int64_t bytes) {
    const bool fr = texts.language() != l10n::Language::en;
    const double b = static_cast<double>(std::max<int64_t>(bytes, 0));
    constexpr double kKi = 1024.0, kMi = kKi * 1024, kGi = kMi * 1024;
    QString number;
    const char* unit;
    if (b >= kGi) {
        number = QString::number(b / kGi, 'f', 2);
        unit = fr ? "Go" : "GB";
    } else if (b >= kMi) {
        number = QString::number(std::floor(b / kMi + 0.5), 'f', 0);
        unit = fr ? "Mo" : "MB";
    } else if (b >= kKi) {
        number = QString::number(std::floor(b / kKi + 0.5), 'f', 0);
        unit = fr ? "Ko" : "KB";
    } else {
        number = QString::number(static_cast<int64_t>(b));
        unit = fr ? "o" : "B";
    }
    if (fr) number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QLatin1Char(' ') + QLatin1String(unit);
}

QString tabLabel(const l10n::L10n& texts, const api::BrowserTab& tab) {
    if (tab.kind == "history") return text(texts.browserHistory());
    if (tab.kind == "web") return tab.title.empty() ? hostOf(QString::fromStdString(tab.url)) : QString::fromStdString(tab.title);
    return text(texts.browserNewTab());
}

}  // namespace kestova::browser
