// Turning an analysed page medium and a chosen format into a download, shared by the desktop
// media panel and the phone browser's quick download.
//
// startRequestOf: the request the downloads service takes. audio when the media has no video
// offers or the offer is not one of them; no format id for the "original" offer, whose quality
// then ends with the language's " · original file" and whose title has no quality suffix.
// startDownload: hands that request to the downloads controller; a refusal reaches the caller as
// the controller's error (ui::CoreError).
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::browser {

api::StartRequest startRequestOf(const l10n::L10n& texts, const api::MediaInfo& media, const api::FormatOffer& offer,
                                 bool startNow);

QCoro::Task<api::TaskInfo> startDownload(state::Container& container, const l10n::L10n& texts,
                                         api::MediaInfo media, api::FormatOffer offer, bool startNow);

// The tab strip's and tab lists' name of a tab: "History", the title (else the host) of a web
// tab, "New tab" for a start tab.
QString tabLabel(const l10n::L10n& texts, const api::BrowserTab& tab);
// The accessible label of a tab's close button: "Close tab <label>".
QString tabCloseLabel(const l10n::L10n& texts, const QString& label);

}  // namespace kestova::browser
