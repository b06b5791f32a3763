// How the downloads side names sizes, rates, times and offers, which offer the saved preferences
// choose, and the services its screens share: the download settings, the folder chooser, the
// file manager and the playback of a finished download.
//
// Language codes: only "fr" changes a text ("o", "Ko", "Mo", "Go", a decimal comma); every other
// code gives the English forms. Pure functions unless noted; UI thread for the providers.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"
#include "kestova/views/reveal.hpp"

class QObject;

namespace kestova::downloads {

namespace api = kestova::api;

// Binary multiples under the names B, KB, MB, GB (two decimals for GB, none below), rounded half
// away from zero; a negative count reads as bytes (l10n::format_bytes, the app's one size format).
QString formatBytes(int64_t bytes, const QString& lang);
// The same as UTF-8 ("fr" or another language code), for callers that keep std::string.
std::string bytesText(int64_t bytes, std::string_view lang);
// Mebibytes per second with one decimal: "1.5 MB/s", French "1,5 Mo/s".
QString formatSpeed(const QString& lang, double bytesPerSec);
// "4:05", "1:00:00"; a negative value counts as 0; hours are not capped.
QString etaLabel(int64_t secs);
std::string etaText(int64_t secs);
// Whole seconds left of an announced retry at `nowMs`, rounded up; 0 when none or run out.
int64_t retryIn(const ui::DownloadTask& task, int64_t nowMs);
// The label up to its first " ·", or all of it.
QString shortQuality(const api::FormatOffer& offer);
// The media's title, with " (<short quality>)" unless the offer is the original file.
QString downloadTitle(const api::MediaInfo& media, const api::FormatOffer& offer);
// The label starts with MP3, M4A, FLAC, OGG, OPUS, WAV or AAC, in any case.
// A stored format label in `texts`' language: a label ending with the original-file suffix of
// any language (stored in the language of the day it was made) ends with this one's instead, and
// the core's words in it are shown as shown_offer_text shows them.
QString shownFormatLabel(const l10n::L10n& texts, const QString& label);
bool isAudioLabel(const QString& label);
// The language code of the interface ("en", "fr" or "mg").
QString lang();

// The advised offer: "Recommended", else the highest leading number from 1 to 1080, else the
// first; nullopt for no offers.
std::optional<api::FormatOffer> defaultFormat(const std::vector<api::FormatOffer>& offers);
// The offer the saved preferences choose (audio: the saved audio choice; video: the highest
// height not above the saved one), else defaultFormat.
std::optional<api::FormatOffer> preferredFormat(const std::vector<api::FormatOffer>& offers,
                                                const std::optional<api::GetSettings>& settings, bool audio);

// The download preferences: none until the downloads side is ready, then the core's; a core
// error is the provider's error. Screens that change a setting invalidate it.
extern const state::FutureProvider<std::optional<api::GetSettings>> getSettingsProvider;

// Showing a file in the file manager is the shared views' (kestova/views/reveal.hpp).
using views::Reveal;
using views::revealProvider;
using views::revealOrSay;

// The system's folder chooser: a folder path, or none when cancelled.
using FolderPick = std::function<QCoro::Task<std::optional<QString>>()>;
extern const state::Provider<FolderPick> downloadFolderPickerProvider;

// Asks for a folder and stores it as the download folder, then reloads getSettingsProvider; when
// the core refuses, the toast "This folder does not accept files. Choose another one." shows
// over `view` (if it still exists).
QCoro::Task<void> pickDownloadDir(state::Container& container, QObject* view);

// Plays a finished download: the library item of its final path through the app's opener, or
// the toast "This file is no longer in the library." when there is none.
QCoro::Task<void> playDownload(state::Container& container, QObject* view, api::HistoryInfo entry);

// Shows a toast over the window of `view` (nothing without a toast host).
void toast(QObject* view, const QString& message, int icon = 0, double lift = 0);

}  // namespace kestova::downloads
