/*
 * Turns download tasks and history entries into the rows, counts and summary text of a downloads
 * list. It keeps no state of its own: language, clock and data come in as arguments, so equal
 * input gives equal rows. A task passes through statusOf for its wording, then taskRow adds
 * buttons and progress, while finished and failed history entries get simpler rows. ListFacts
 * sorts tasks and history into groups first, and the summary line and keyboard moves work from
 * those groups.
 */
#include "kestova/downloads/downloads_list.hpp"

#include <cmath>

#include "kestova/downloads/download_labels.hpp"

namespace kestova::downloads {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// A text with its places filled.
QString with(std::string_view text, std::initializer_list<std::pair<std::string_view, QString>> values) {
    // The strings are all stored before the first pair is made, so held cannot grow and move a
    // string that a pair may point to. Both vectors live until fill has returned.
    std::vector<std::string> held;
    held.reserve(values.size());
    std::vector<l10n::TextValue> pairs;
    pairs.reserve(values.size());
    for (const auto& [name, value] : values) held.push_back(value.toStdString());
    std::size_t i = 0;
    for (const auto& [name, value] : values) pairs.emplace_back(name, held[i++]);
    return q(l10n::fill(text, std::span<const l10n::TextValue>(pairs.data(), pairs.size())));
}

// Rounds down so that an unfinished download does not read as complete: 99.7 gives 99, not 100.
QString whole_percent(const DownloadTask& t) { return QString::number(static_cast<int64_t>(std::floor(t.percent()))); }

// Drops empty parts first, so a missing hint or size leaves no stray separator.
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral(" \u00B7 "));
}

bool is(const DownloadTask& t, const char* state) { return t.info.state == state; }
}  // namespace

// The order of the checks decides the result. Offline and waiting for a retry come before the
// state text, so a task that is "downloading" but offline shows as paused offline. The resume text
// is left empty unless the server part can be continued and some bytes are already there.
Status statusOf(const DownloadTask& task, int64_t nowMs, const l10n::L10n& t, const QString& lang) {
    const QString resume = task.supportsResume && task.downloaded > 0
                               ? with(t.dlResumesAt(), {{"percent", whole_percent(task)}})
                               : QString();
    if (task.offline) return {Tone::warning, resume, Glyph::offline, q(t.dlPausedOffline())};
    if (task.retryInSecs)
        return {Tone::danger, resume, Glyph::offline,
                with(t.dlRetrying(), {{"seconds", QString::number(retryIn(task, nowMs))}})};
    if (is(task, "downloading")) {
        QString size = formatBytes(task.downloaded, lang);
        // Without a known total just the received size is shown. With total, speed and remaining
        // time known, the detail reads as size / total, speed and time, split by dots.
        if (task.total) size += QStringLiteral(" / ") + formatBytes(*task.total, lang);
        QStringList parts{size};
        if (task.bytesPerSec > 0) parts << formatSpeed(lang, task.bytesPerSec);
        if (task.etaSecs) parts << etaLabel(*task.etaSecs);
        return {Tone::success, joined(parts), Glyph::download,
                q(task.bytesPerSec > 0 ? t.dlDownloading() : t.dlStarting())};
    }
    if (is(task, "processing")) {
        const QString name = q(task.info.fileName);
        // The last dot counts, so "talk.part.mp4" gives "MP4". A name without a dot has no
        // extension to show and gets the general processing text.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        QString label;
        if (dot < 0) {
            label = q(t.dlProcessing());
        } else {
            const QString ext = name.mid(dot + 1).toUpper();
            label = with(task.info.audio ? t.dlConverting() : t.dlFinalizing(), {{"ext", ext}});
        }
        return {Tone::success, q(t.dlStep()), Glyph::processing, label};
    }
    if (is(task, "paused")) {
        // The total size is preferred; a task of unknown size falls back to its percentage.
        const QString detail = task.total ? formatBytes(*task.total, lang) : whole_percent(task) + QStringLiteral(" %");
        // Bytes already received are lost on resume if the task cannot continue where it stopped,
        // so the label announces a restart. With nothing received yet the plain paused label is
        // enough.
        return {Tone::warning, detail, Glyph::paused,
                q(!task.supportsResume && task.downloaded > 0 ? t.dlPausedRestart() : t.dlPaused())};
    }
    if (is(task, "failed")) {
        // A missing code becomes an empty string, which matches none of the known codes and so
        // gives the general failure label with no hint.
        const std::string code = task.info.errorCode.value_or("");
        const bool disk = code == "disk_full" || code == "insufficient_space";
        const bool access = code == "access_denied";
        const QString label = q(disk ? t.dlFailedDisk() : access ? t.dlFailedFolder() : t.dlFailed());
        const QString hint = disk ? q(t.dlFreeSpace()) : access ? q(t.dlChooseFolder()) : QString();
        return {Tone::danger, joined({resume, hint}), Glyph::failure, label};
    }
    if (is(task, "analyzing")) return {Tone::muted, QString(), Glyph::analysing, q(t.dlReadingFormats())};
    // Last resort for "queued" and for state names not handled above.
    return {Tone::muted, task.total ? formatBytes(*task.total, lang) : QString(), Glyph::queued, q(t.dlQueued())};
}

// Matches by prefix, so text after the known opening words is ignored. An unknown reason is passed
// on untranslated, and no reason gives nullopt so the caller can pick its own text.
std::optional<QString> failureReason(const std::optional<std::string>& reason, const l10n::L10n& t) {
    if (!reason) return std::nullopt;
    const std::string& r = *reason;
    auto starts = [&](std::string_view p) { return r.compare(0, p.size(), p) == 0; };
    if (starts("the disk is full")) return q(t.dlDiskFull());
    if (starts("not enough free space")) return q(t.dlNoSpace());
    if (starts("the destination folder cannot be written to")) return q(t.dlNotWritable());
    return q(r);
}

Row taskRow(const DownloadTask& task, bool queued, int64_t nowMs, const l10n::L10n& t, const QString& lang) {
    Row row;
    const QString title = q(task.info.title);
    const QString id = q(task.info.id);
    // The prefix keeps tasks apart from history entries, which can share the failed tab: task 7 is
    // "t:7" and entry 7 is "h:7".
    row.key = QStringLiteral("t:") + id;
    row.taskId = id;
    row.status = statusOf(task, nowMs, t, lang);
    // Builds a button whose word is later handed to the download notifier by the screen model's
    // runAction.
    auto send = [&](Glyph g, std::string_view text, const char* word) {
        return RowAction{g, with(text, {{"title", title}}), Does::send, QString::fromLatin1(word), {}};
    };
    const bool failed = is(task, "failed");
    // The first button depends on the state, and the order matters: failed and paused are tested
    // before queued. A step that cannot be paused keeps a disabled button, so the other buttons
    // hold their places.
    if (failed) row.actions.push_back(send(Glyph::retry, t.dlRetryTask(), "retry"));
    else if (is(task, "paused")) row.actions.push_back(send(Glyph::play, t.dlResumeTask(), "resume"));
    else if (queued) row.actions.push_back(send(Glyph::play, t.dlStartNowTask(), "start_now"));
    else if (is(task, "processing") || is(task, "analyzing"))
        row.actions.push_back(RowAction{Glyph::paused, q(t.dlCannotPause()), Does::none, {}, {}});
    else row.actions.push_back(send(Glyph::paused, t.dlPauseTask(), "pause"));
    // Starting over is offered just where there are bytes to throw away; otherwise retry does the
    // same job.
    if (failed && task.downloaded > 0) row.actions.push_back(send(Glyph::restart, t.dlRestartTask(), "restart"));
    row.actions.push_back(RowAction{Glyph::folder, q(t.dlOpenFolder()), Does::openFolder, {}, q(task.info.destDir)});
    // A failed task is removed at once, while other tasks ask first, as cancelling would stop work
    // still wanted.
    if (failed) row.actions.push_back(send(Glyph::close, t.dlRemoveTask(), "cancel"));
    else row.actions.push_back(RowAction{Glyph::close, with(t.dlCancelTask(), {{"title", title}}), Does::confirmCancel,
                                         QStringLiteral("cancel"), {}});

    row.hasProgress = true;
    // Progress runs from 0 to 1, and -1 marks work whose share is unknown. At 42.5 percent the bar
    // gets 0.425 and the label below reads "42%".
    if (is(task, "queued")) row.progress = 0;
    else if (is(task, "processing") || (is(task, "downloading") && !task.total)) row.progress = -1;
    else row.progress = task.percent() / 100.0;
    row.progressTone = failed || task.retryInSecs ? Tone::danger : is(task, "paused") ? Tone::muted : Tone::accent;
    if (!is(task, "queued")) row.percent = whole_percent(task) + QLatin1Char('%');
    row.thumbnail = q(task.info.thumbnail.value_or(""));
    row.audio = task.info.audio;
    row.title = title;
    row.formatLabel = shownFormatLabel(t, q(task.info.formatLabel));
    // Dragging is offered to rows the caller passes as queued, which can be narrower than the
    // task's own state.
    if (queued) {
        row.reorder = true;
        row.reorderLabel = with(t.dlReorderTask(), {{"title", title}});
    }
    return row;
}

Row doneRow(const api::HistoryInfo& entry, int index, const l10n::L10n& t, const QString& lang) {
    Row row;
    const QString title = q(entry.title);
    row.key = QStringLiteral("h:") + QString::number(entry.id);
    // Position in the full history, not in the tab; the play action uses it to find the entry
    // again.
    row.historyIndex = index;
    row.status = {Tone::success, formatBytes(ui::saturate_i64(entry.doneBytes), lang), Glyph::check, q(t.dlDone())};
    row.hasProgress = true;
    row.progress = 1.0;
    row.percent = QStringLiteral("100%");
    row.audio = isAudioLabel(q(entry.formatLabel));
    row.title = title;
    row.formatLabel = shownFormatLabel(t, q(entry.formatLabel));
    row.actions.push_back(RowAction{Glyph::play, with(t.dlPlayTask(), {{"title", title}}), Does::play, {}, {}});
    // An entry without a stored path keeps its folder button, but disabled.
    const QString path = q(entry.finalPath.value_or(""));
    row.actions.push_back(
        RowAction{Glyph::folder, q(t.dlShowInFolder()), path.isEmpty() ? Does::none : Does::showInFolder, {}, path});
    return row;
}

// Has no buttons and sets no progress, so those fields keep the defaults of Row.
Row failedHistoryRow(const api::HistoryInfo& entry, int index, const l10n::L10n& t) {
    Row row;
    row.key = QStringLiteral("h:") + QString::number(entry.id);
    row.historyIndex = index;
    row.status = {Tone::danger, QString(), Glyph::failure, failureReason(entry.reason, t).value_or(q(t.dlFailed()))};
    row.audio = isAudioLabel(q(entry.formatLabel));
    row.title = q(entry.title);
    row.formatLabel = shownFormatLabel(t, q(entry.formatLabel));
    return row;
}

// One pass over the tasks and one over the history. Completed and canceled tasks are left out
// because the finished ones are shown from history. The history groups hold indexes, so they are
// valid just for the history they were built from.
ListFacts ListFacts::of(const DownloadsState& state) {
    ListFacts f;
    for (const TaskPtr& t : state.ordered()) {
        // Set before the state is looked at, so a failed task with a pending retry keeps the
        // countdown going too.
        if (t->retryInSecs) f.countdown = true;
        const std::string& s = t->info.state;
        if (s == "failed") {
            f.failed.push_back(t);
            continue;
        }
        if (s == "completed" || s == "canceled") continue;
        f.active.push_back(t);
        if (t->queued()) f.queuedIds << q(t->info.id);
        if (t->running()) f.running = true;
        if (s == "paused") f.paused = true;
    }
    const auto& history = state.history();
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (history[i].completed) f.done.push_back(static_cast<int>(i));
        else if (!history[i].canceled) f.failedEntries.push_back(static_cast<int>(i));
    }
    return f;
}

// The first match wins: running, waiting for a retry, paused, idle. One running download therefore
// hides the fact that others are paused.
QString summaryLine(const ListFacts& facts, const DownloadsSummary& summary,
                    const std::optional<api::GetSettings>& settings, const l10n::L10n& t, const QString& lang) {
    if (facts.running)
        return with(t.dlSummaryRunning(), {{"count", QString::number(summary.running.size())},
                                           {"speed", formatSpeed(lang, summary.speed)}});
    // A download waiting for its next attempt is neither paused nor idle.
    for (const TaskPtr& task : facts.active)
        if (task->retryInSecs) return q(t.dlSummaryWaiting());
    if (facts.paused) return q(t.dlSummaryPaused());
    // Until the settings are loaded, 3 stands in for the limit.
    const uint32_t atOnce = settings ? settings->maxDownloads : 3;
    return with(t.dlSummaryIdle(), {{"count", QString::number(atOnce)}});
}

// Returns the target's place among open tasks, with the moved task counted as well. With A, B and
// C open, moving A onto C gives 2 and C onto A gives 0. A target that is gone or no longer open
// gives nullopt.
std::optional<uint32_t> movePosition(const DownloadsState& state, const std::string& id, const std::string& targetId) {
    if (id == targetId) return std::nullopt;
    uint32_t index = 0;
    for (const TaskPtr& t : state.ordered()) {
        if (!t->open()) continue;
        if (t->info.id == targetId) return index;
        ++index;
    }
    return std::nullopt;
}

// Finds the neighbour step places away. In [a, b, c], b with step 1 gives c, and c with step 1
// gives nullopt, so a move past either end does nothing.
std::optional<QString> keyMoveTarget(const QStringList& queuedIds, const QString& id, int step) {
    const qsizetype at = queuedIds.indexOf(id);
    if (at < 0) return std::nullopt;
    const qsizetype to = at + step;
    if (to < 0 || to >= queuedIds.size()) return std::nullopt;
    return queuedIds[to];
}

}  // namespace kestova::downloads
