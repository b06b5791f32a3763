/*
 * Holds the texts, format choices and folder and playback steps that the download views share.
 * Sizes, speeds, remaining times and labels are plain conversions, while preferredFormat matches
 * the saved settings against the offers on hand. The settings come from a provider that waits for
 * the downloads service, and pickDownloadDir invalidates it after a change so that its watchers
 * get the new folder. The coroutines keep guarded pointers to the container and view, since either
 * may be gone after a wait.
 */
#include "kestova/downloads/download_labels.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include <algorithm>
#include <string>

#include "kestova/downloads/analysis_rules.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::downloads {

namespace {
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

std::string bytesText(int64_t bytes, std::string_view lang) { return l10n::format_bytes(bytes, lang); }

QString formatBytes(int64_t bytes, const QString& lang) { return latin1(l10n::format_bytes(bytes, lang.toStdString())); }

QString formatSpeed(const QString& lang, double bytesPerSec) {
    return latin1(l10n::format_byte_rate(bytesPerSec, lang.toStdString()));
}

// Hours appear only when there are some, and the leading part is not padded: 5 gives 0:05, 65
// gives 1:05 and 3725 gives 1:02:05. Negative input counts as zero.
std::string etaText(int64_t secs) {
    if (secs < 0) secs = 0;
    const int64_t h = secs / 3600, m = (secs % 3600) / 60, s = secs % 60;
    std::string out = std::to_string(h == 0 ? m : h);
    // Writes exactly two digits, so the value must be between 0 and 99. Minutes and seconds here
    // are remainders below 60.
    auto two = [&out](int64_t v) {
        out += ':';
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    };
    if (h != 0) two(m);
    two(s);
    return out;
}

QString etaLabel(int64_t secs) { return latin1(etaText(secs)); }

int64_t retryIn(const ui::DownloadTask& task, int64_t nowMs) {
    if (!task.retryInSecs || !task.retryAtMs) return 0;
    const int64_t elapsedMs = nowMs - *task.retryAtMs;
    // Elapsed time is cut to whole seconds, so the count steps down once a second from the moment
    // of retryAtMs. With a wait of 10 seconds and 2500 ms gone, 10000 - 2000 leaves 8 seconds.
    const int64_t leftMs = *task.retryInSecs * 1000 - (elapsedMs / 1000) * 1000;
    if (leftMs <= 0) return 0;
    return (leftMs + 999) / 1000;
}

QString shortQuality(const api::FormatOffer& offer) {
    const QString label = QString::fromStdString(offer.label);
    // Keeps what stands before the first space and middle dot, so "1080p · MP4" becomes "1080p". A
    // label without that mark is kept whole.
    const qsizetype cut = label.indexOf(QStringLiteral(" \u00B7"));
    return cut < 0 ? label : label.left(cut);
}

QString downloadTitle(const api::MediaInfo& media, const api::FormatOffer& offer) {
    const QString title = QString::fromStdString(media.title);
    if (offer.id == "original") return title;
    return title + u" ("_qs + shortQuality(offer) + u')';
}

QString shownFormatLabel(const l10n::L10n& texts, const QString& label) {
    auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
    const QString mine = text(texts.getOriginalFile());
    // A label can carry the ending of a language other than the current one. The known endings are
    // tried in turn, and a match is swapped for the current language's text.
    for (l10n::Language language : {l10n::Language::en, l10n::Language::fr, l10n::Language::mg}) {
        const QString suffix = text(l10n::lookup_l10n(language).getOriginalFile());
        // The empty check matters because every string ends with an empty one, which would add the
        // ending to any label.
        if (!suffix.isEmpty() && label.endsWith(suffix))
            return shown_offer_text(texts, label.left(label.size() - suffix.size())) + mine;
    }
    return shown_offer_text(texts, label);
}

bool isAudioLabel(const QString& label) {
    static const char* const kinds[] = {"MP3", "M4A", "FLAC", "OGG", "OPUS", "WAV", "AAC"};
    for (const char* k : kinds)
        if (label.startsWith(QLatin1String(k), Qt::CaseInsensitive)) return true;
    return false;
}

QString lang() { return QString::fromUtf8(l10n::L10nQml::instance()->current().localeName()); }

std::optional<api::FormatOffer> defaultFormat(const std::vector<api::FormatOffer>& offers) {
    if (auto i = ui::default_video_offer(offers)) return offers[*i];
    return std::nullopt;
}

std::optional<api::FormatOffer> preferredFormat(const std::vector<api::FormatOffer>& offers,
                                                const std::optional<api::GetSettings>& settings, bool audio) {
    // Without settings there is no saved choice to match, so the advised offer is used. With no
    // offers at all the result depends on defaultFormat alone.
    if (!settings || offers.empty()) return defaultFormat(offers);
    if (audio) {
        if (auto i = ui::match_audio_offer(offers, settings->defaultAudio)) return offers[*i];
        return defaultFormat(offers);
    }
    // The highest offer not above the saved height; below every offer, the advised one.
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const uint32_t h = ui::offer_height(offers[i].label);
        // A height of 0 means none could be read from the label, so that offer cannot be compared.
        // With 2160, 1080 and 720 on offer and 1440 saved, 2160 is skipped and 1080 wins.
        if (h == 0 || h > settings->defaultVideoHeight) continue;
        // Strictly greater, so among offers of equal height the first in the list is kept.
        if (!best || h > ui::offer_height(offers[*best].label)) best = i;
    }
    if (best) return offers[*best];
    return defaultFormat(offers);
}

const state::FutureProvider<std::optional<api::GetSettings>> getSettingsProvider =
    state::FutureProvider<std::optional<api::GetSettings>>(
        [](state::Ref ref) -> QCoro::Task<std::optional<api::GetSettings>> {
            // Watched and not just read, so the settings are asked for again once the service
            // becomes ready. Until then the answer is empty, not an error.
            const bool ready = ref.watch(downloadsReadyProvider);
            if (!ready) co_return std::nullopt;
            std::shared_ptr<GetApi> get = ref.read(getApiProvider);
            co_return co_await get->settings();
        })
        .named("getSettings");

const state::Provider<FolderPick> downloadFolderPickerProvider =
    state::Provider<FolderPick>([](state::Ref) -> FolderPick { return library::pick_folder_portal; })
        .named("downloadFolderPicker");

void toast(QObject* view, const QString& message, int icon, double lift) {
    views::Toast t;
    t.message = message;
    t.icon = icon;
    t.lift = lift;
    views::show_kv_toast(view, std::move(t));
}

QCoro::Task<void> pickDownloadDir(state::Container& container, QObject* view) {
    // Taken before the first wait: the folder dialog can stay open for long, and the container or
    // view may be destroyed meanwhile.
    QPointer<state::Container> c(&container);
    QPointer<QObject> shown(view);
    FolderPick pick = container.read(downloadFolderPickerProvider);
    const std::optional<QString> chosen = co_await pick();
    // No choice or an empty path leaves the setting untouched and shows no message.
    if (!chosen || chosen->isEmpty() || !c) co_return;
    std::shared_ptr<GetApi> get = c->read(getApiProvider);
    try {
        co_await get->setDownloadDir(chosen->toStdString());
    } catch (...) {
        if (shown) {
            const auto& t = l10n::L10nQml::instance()->current();
            toast(shown, QString::fromUtf8(t.downloadsFolderRefused()));
        }
        co_return;
    }
    // Checked again because saving the folder was a second wait. A refused folder returns earlier,
    // so the settings are read anew only after a successful change.
    if (c) c->invalidate(getSettingsProvider);
}

// The entry is taken by value because it is used after the coroutine may have suspended.
QCoro::Task<void> playDownload(state::Container& container, QObject* view, api::HistoryInfo entry) {
    QPointer<state::Container> c(&container);
    QPointer<QObject> shown(view);
    std::optional<api::LibraryItem> item;
    if (entry.finalPath) {
        std::shared_ptr<ui::LibraryApi> library = container.read(library::libraryApiProvider);
        item = co_await library->itemByPath(*entry.finalPath);
    }
    // An entry without a final path skips the lookup and ends in the same message as a path that
    // the library does not know.
    if (!shown || !c) co_return;
    if (!item) {
        toast(shown, QString::fromUtf8(l10n::L10nQml::instance()->current().downloadsNotInLibrary()));
        co_return;
    }
    // Named first: g++ 12 destroys a capturing lambda twice when it stands in the co_await's expression.
    const std::function<bool()> stillShown = [shown] { return !shown.isNull(); };
    co_await views::open_media(*c, std::move(*item), false, stillShown);
}

}  // namespace kestova::downloads
