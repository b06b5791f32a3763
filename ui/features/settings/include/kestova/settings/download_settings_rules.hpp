// The rules of the downloads section of the settings: the choices of its menus, the values sent
// with one changed preference, and the texts that follow the core's answers.
//
// Qt-light (QString only) so the rules are reachable from plain tests.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::settings {

// The four values getSetDownloadPrefs always receives together, in its argument order.
struct DownloadPrefs {
    uint32_t videoHeight = 0;
    std::string audio;
    uint64_t speedLimit = 0;
    std::string subtitles;
    bool operator==(const DownloadPrefs&) const = default;
};
DownloadPrefs prefsOf(const api::GetSettings& shown);
// The subtitles language the switch stores: "fr" in a French interface, "en" in any other, ""
// when switched off.
std::string subtitlesFor(bool on, l10n::Language language);

struct MenuChoice {
    QString value;  // as the view's menus compare values: text
    QString text;
};
std::vector<MenuChoice> videoHeightChoices();
std::vector<MenuChoice> audioChoices();
// 0 ("Unlimited") and 1, 2, 5, 10, 20 MiB/s, labelled by `formatSpeed`.
std::vector<MenuChoice> speedChoices(const l10n::L10n& texts, const std::function<QString(uint64_t)>& formatSpeed);
std::vector<MenuChoice> resourceModeChoices(const l10n::L10n& texts);

// count, " simultaneous download(s), ", count, " conversion(s) at a time."
QString resourceDescription(const l10n::L10n& texts, const api::GetSettings& settings);

// The description of a tool's row, its empty parts left out; `formatBytes` formats its download size.
QString toolDescription(const l10n::L10n& texts, const api::ToolStatus& tool,
                        const std::function<QString(uint64_t)>& formatBytes);
inline constexpr const char* kExtractorId = "yt_dlp";

// The toast after the extractor's update check.
QString extractorUpdateText(const l10n::L10n& texts, const api::YtDlpUpdate& update);
// The toast after a failed update, from the failure's text: a build without the extractor's signer
// key has no updates at all, which trying again would not change; any other failure may pass.
QString extractorUpdateFailureText(const l10n::L10n& texts, const QString& failure);

}  // namespace kestova::settings
