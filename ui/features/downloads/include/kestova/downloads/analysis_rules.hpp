// The rules of the link analysis screen ("/get/analysis"): which view an analysis leads to, the
// waiting view's texts by elapsed time, the no-media reason, the result view's first tab, its
// preselected offer, its labels, and the download request it sends.
//
// Pure functions over the core's records; GetAnalysisModel applies them on the UI thread.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

// A byte count in the language of `texts` (formatBytes with its language code).
inline QString bytes(const l10n::L10n& texts, int64_t count) {
    const std::string_view code = texts.localeName();
    return formatBytes(count, QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
}

// What the screen shows.
enum class AnalysisView { waiting, result, playlist, tools, noMedia };
QString analysis_view_name(AnalysisView v);  // "waiting", "result", "playlist", "tools", "noMedia"

// The outcome of a finished analysis (a failed call is noMedia with reason "other").
AnalysisView view_of(const api::Analysis& analysis);

// Attempts of one screen: only the answer of the newest attempt is taken.
class AnalysisAttempts {
public:
    int begin() { return ++current_; }
    bool isCurrent(int attempt) const { return attempt == current_; }
    int current() const { return current_; }

private:
    int current_ = 0;
};

// Waiting view.
QString waiting_host(const QString& link);  // host without one leading "www." or "m."; empty if none
QString waiting_message(const l10n::L10n& texts, const QString& host, int64_t seconds);
QString waiting_tip(const l10n::L10n& texts, int64_t seconds);
QString waiting_meta(const QString& host, int64_t seconds);  // "host · 7 s", or "7 s"

// No-media view: the reason line's text ("" shows no line).
QString reason_text(const l10n::L10n& texts, const std::string& reason, const std::string& message);
// What the no-media view says under its title. An unreachable site ("network") or a refused
// request ("http:<code>") is said as the explanation itself: the page was never read, so the
// explanation of pages without media (login, DRM, live stream) would mislead; the analysis'
// detail follows as the reason line when it has one. Any other outcome keeps that explanation
// and "Reason: " with reason_text.
struct NoMediaTexts {
    QString explanation;
    QString reasonLine;  // empty: none
};
NoMediaTexts no_media_texts(const l10n::L10n& texts, const std::string& reason, const std::string& detail);

// Result view.
const std::vector<api::FormatOffer>& offers_of(const api::MediaInfo& media, const QString& tab);
// The first tab: the given one, unless it has no offers and video or audio (in that order) has.
QString first_tab(const api::MediaInfo& media, const QString& tab);
// The offer the rows mark: the tab's pick when an offer still has that id, else the saved
// preference (none only for an empty list).
std::optional<api::FormatOffer> current_offer(const std::vector<api::FormatOffer>& offers,
                                              const std::optional<std::string>& picked,
                                              const std::optional<api::GetSettings>& settings, bool audio);
// Leading whole number of a label ("1080p · MP4" → 1080); 0 without one.
int64_t leading_number(const std::string& label);
int64_t highest_height(const api::MediaInfo& media);
QString up_to_text(const l10n::L10n& texts, int64_t height);  // "" when the height is 0
// Whether the analysis' site names a site: not empty and not one of the extractor's internal
// reader names ("Generic", "HTML5MediaEmbed"), which are never shown.
bool is_site_name(const std::string& site);
QString info_line(const l10n::L10n& texts, const api::MediaInfo& media, bool desktop);
QString quality_text(const l10n::L10n& texts, const api::FormatOffer& offer);
// An offer's label or detail, or a stored format label, as the person reads it: of its parts
// (joined by " · "), each that is one of the core's own words ("best available", "no audio",
// "source ≈ 160 kbps" …) in English, French or Malagasy is given in `texts`' language; any other
// part (containers, codecs, heights, rates, a subtitle's name) stays as it is. The core keeps
// writing its words in English: the stored records and the offers' ids do not change.
QString shown_offer_text(const l10n::L10n& texts, const QString& text);
QString badge_text(const l10n::L10n& texts, const api::FormatOffer& offer);  // "" without a badge
QString tab_note(const l10n::L10n& texts, const QString& tab);
QString empty_tab_text(const l10n::L10n& texts, const QString& tab);
QString download_label(const l10n::L10n& texts, const std::optional<api::FormatOffer>& offer, bool starting);
// The last two components of a folder path ("a/b/c" or "C:\a\b\c" → "b/c").
QString short_folder(const QString& path);

api::StartRequest start_request(const l10n::L10n& texts, const api::MediaInfo& media,
                                const api::FormatOffer& offer, const QString& tab, bool startNow);

}  // namespace kestova::downloads
