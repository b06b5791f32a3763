// The rules of the download history screen: day groups and their headings, the text and icon of a
// row, and what "Try again" does for an entry.
//
// Qt-light (QString, QDate) so the rules are reachable from plain tests.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

enum class HistoryKind { completed, failed, cancelled };
HistoryKind historyKind(const api::HistoryInfo& entry);

// A format label that names an audio format as its first word ("MP3 · 320 kbps", "flac").
bool isAudioFormatLabel(const QString& label);

// The entries that ended on one local calendar day, in list order; groups in the order their
// first entry was met. The heading is upper-cased: "TODAY", "YESTERDAY" (one calendar day before
// `now`), else the date by the skeleton "MMMMEEEEd" in the interface's date locale.
struct HistoryGroup {
    QDate date;
    QString heading;
    std::vector<std::size_t> entries;  // indexes into the history list
};
std::vector<HistoryGroup> groupHistory(const l10n::L10n& texts, const std::vector<api::HistoryInfo>& entries,
                                       const QDateTime& now);

// "HH:mm" of the end time, local.
QString historyTime(const api::HistoryInfo& entry);

// The title a row shows for entry `index` of `entries`: the entry's title, or, when another
// entry shares that title and this one saved a file, the saved file's name, so that two downloads
// of one link ("clip.mp4", "clip (1).mp4") can be told apart.
QString historyTitle(const std::vector<api::HistoryInfo>& entries, std::size_t index);

// The status text of a row, sizes in the language of `texts`.
QString historyStatus(const l10n::L10n& texts, const api::HistoryInfo& entry);

// "Try again": the task to retry through the core when the downloads state still holds it in the
// state "failed", else the analysis location for the entry's link.
struct HistoryRetry {
    std::optional<QString> taskId;
    QString location;
};
HistoryRetry historyRetry(const api::HistoryInfo& entry,
                          const std::function<std::optional<QString>(const QString& taskId)>& taskState);

}  // namespace kestova::downloads
