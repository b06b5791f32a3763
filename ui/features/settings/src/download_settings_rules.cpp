/*
 * Turns the download settings and tool states into what the settings screen shows: menu choices,
 * descriptions and the result texts of an extractor update. The functions keep no state. Fixed
 * labels such as "1080p" are written here, while translated ones come from the L10n object passed
 * in, and speeds and sizes go through a formatter the caller supplies.
 */
#include "kestova/settings/download_settings_rules.hpp"

#include <QtCore/QStringList>

#include "kestova/downloads/tools_prompt_rules.hpp"
#include "kestova/library/library_rules.hpp"

namespace kestova::settings {

using l10n::Text;
using library::counted;
using library::filled;
using library::qtext;

// The values go in by position, so their order must follow that of DownloadPrefs.
DownloadPrefs prefsOf(const api::GetSettings& shown) {
    return DownloadPrefs{shown.defaultVideoHeight, shown.defaultAudio, shown.speedLimit, shown.subtitles};
}

// Off gives an empty string. On gives "fr" for a French interface and "en" for any other language,
// so the result does not always match the interface.
std::string subtitlesFor(bool on, l10n::Language language) {
    if (!on) return {};
    return language == l10n::Language::fr ? "fr" : "en";
}

std::vector<MenuChoice> videoHeightChoices() {
    return {{QStringLiteral("2160"), QStringLiteral("2160p · 4K")}, {QStringLiteral("1440"), QStringLiteral("1440p")},
            {QStringLiteral("1080"), QStringLiteral("1080p")},      {QStringLiteral("720"), QStringLiteral("720p")},
            {QStringLiteral("480"), QStringLiteral("480p")},        {QStringLiteral("360"), QStringLiteral("360p")}};
}

std::vector<MenuChoice> audioChoices() {
    return {{QStringLiteral("mp3-320"), QStringLiteral("MP3 · 320 kbps")},
            {QStringLiteral("mp3-256"), QStringLiteral("MP3 · 256 kbps")},
            {QStringLiteral("mp3-192"), QStringLiteral("MP3 · 192 kbps")},
            {QStringLiteral("mp3-128"), QStringLiteral("MP3 · 128 kbps")},
            {QStringLiteral("m4a"), QStringLiteral("M4A")},
            {QStringLiteral("flac"), QStringLiteral("FLAC")}};
}

// The values are bytes per second written as decimal text: 5 becomes 5 * 1048576 = "5242880". The
// entry "0" stands for no limit and comes first.
std::vector<MenuChoice> speedChoices(const l10n::L10n& t, const std::function<QString(uint64_t)>& formatSpeed) {
    std::vector<MenuChoice> choices{{QStringLiteral("0"), qtext(t.dlUnlimited())}};
    for (const uint64_t mib : {1, 2, 5, 10, 20}) {
        const uint64_t value = mib * 1048576;
        choices.push_back({QString::number(value), formatSpeed(value)});
    }
    return choices;
}

std::vector<MenuChoice> resourceModeChoices(const l10n::L10n& t) {
    return {{QStringLiteral("eco"), qtext(t.dlEco())},
            {QStringLiteral("balanced"), qtext(t.dlBalanced())},
            {QStringLiteral("performance"), qtext(t.dlPerformance())}};
}

QString resourceDescription(const l10n::L10n& t, const api::GetSettings& s) {
    return counted(t, std::nullopt, Text::dlResDownloadsOne, Text::dlResDownloadsOther, s.maxDownloads) +
           counted(t, std::nullopt, Text::dlResConversionsOne, Text::dlResConversionsOther, s.parallelJobs);
}

// Parts that do not apply are left out before joining, so no separator is left dangling. An
// installed extractor gets the automatic update note and no size; an extractor not yet installed
// falls through to the size test like the other tools.
QString toolDescription(const l10n::L10n& t, const api::ToolStatus& tool,
                        const std::function<QString(uint64_t)>& formatBytes) {
    QStringList parts;
    if (const QString caption = downloads::tool_caption(tool); !caption.isEmpty()) parts << caption;
    if (tool.id == kExtractorId && tool.installed) parts << qtext(t.dlAutoUpdates());
    // A tool without a size is one this build has no copy of: there is nothing to download.
    else if (!tool.inToolsFolder && tool.sizeBytes > 0)
        parts << filled(t.dlToolSize(), {{"size", formatBytes(tool.sizeBytes)}});
    return parts.join(QStringLiteral(" · "));
}

QString extractorUpdateText(const l10n::L10n& t, const api::YtDlpUpdate& update) {
    const QString version = QString::fromStdString(update.version);
    return filled(update.updated ? t.dlYtdlpUpdated() : t.dlYtdlpCurrent(), {{"version", version}});
}

// The match is on the wording, case included. If that wording changes in the core, the failure
// falls back to the general text.
QString extractorUpdateFailureText(const l10n::L10n& t, const QString& failure) {
    // The core's words for a build without the signer key, whatever it puts before them.
    static const QLatin1String kUnavailable("updates are not available in this build");
    return qtext(failure.contains(kUnavailable) ? t.dlYtdlpUnavailable() : t.dlYtdlpFailed());
}

}  // namespace kestova::settings
