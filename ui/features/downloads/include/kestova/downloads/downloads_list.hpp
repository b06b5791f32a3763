// The rules of the downloads list: which rows each segment shows, each row's status line,
// progress, percent and actions, the summary line, and where a reorder moves a task.
//
// Plain values built from a DownloadsState; texts come from the given L10n object. `nowMs` is the
// current time (ms since 1970) for the retry countdowns. Pure functions; any thread that owns its
// arguments.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

enum class Tone { success, warning, danger, muted, accent };
enum class Glyph { offline, download, processing, paused, failure, analysing, queued, retry, play, restart, folder,
                   close, check };

struct Status {
    Tone tone = Tone::muted;
    QString detail;
    Glyph icon = Glyph::queued;
    QString label;
    bool operator==(const Status&) const = default;
};

// What an action does when tapped.
enum class Does { send, confirmCancel, openFolder, play, showInFolder, none };

struct RowAction {
    Glyph icon = Glyph::close;
    QString label;
    Does does = Does::none;   // none: shown disabled
    QString word;             // the task action sent (send, confirmCancel)
    QString path;             // openFolder, showInFolder
    bool operator==(const RowAction&) const = default;
};

struct Row {
    QString key;          // "t:<id>" for a task, "h:<history id>" for a history entry
    QString taskId;
    int historyIndex = -1;
    QString thumbnail;
    bool audio = false;
    QString title;
    QString formatLabel;
    Status status;
    QString percent;      // empty: none
    bool hasProgress = false;
    double progress = -1;  // 0..1; -1 indeterminate
    Tone progressTone = Tone::accent;
    std::vector<RowAction> actions;
    bool reorder = false;
    QString reorderLabel;
    bool operator==(const Row&) const = default;
};

Status statusOf(const DownloadTask& task, int64_t nowMs, const l10n::L10n& t, const QString& lang);
// The shown text of a history failure reason; none for an absent one.
std::optional<QString> failureReason(const std::optional<std::string>& reason, const l10n::L10n& t);

Row taskRow(const DownloadTask& task, bool queued, int64_t nowMs, const l10n::L10n& t, const QString& lang);
Row doneRow(const api::HistoryInfo& entry, int index, const l10n::L10n& t, const QString& lang);
Row failedHistoryRow(const api::HistoryInfo& entry, int index, const l10n::L10n& t);

struct ListFacts {
    std::vector<TaskPtr> active;   // not completed, canceled or failed, in queue order
    QStringList queuedIds;         // the active ones that are queued
    std::vector<TaskPtr> failed;
    std::vector<int> done;         // history indexes, completed
    std::vector<int> failedEntries;  // history indexes, neither completed nor canceled
    bool running = false, paused = false, countdown = false;
    static ListFacts of(const DownloadsState& state);
};

// The line under the title.
QString summaryLine(const ListFacts& facts, const DownloadsSummary& summary,
                    const std::optional<api::GetSettings>& settings, const l10n::L10n& t, const QString& lang);

// The queue position a task dropped on `targetId` takes: the target's index among the open tasks
// in queue order; none when the ids are equal or the target is not an open task.
std::optional<uint32_t> movePosition(const DownloadsState& state, const std::string& id, const std::string& targetId);
// The task a key move of `step` from `id` lands on among the queued ids; none past either end.
std::optional<QString> keyMoveTarget(const QStringList& queuedIds, const QString& id, int step);

}  // namespace kestova::downloads
