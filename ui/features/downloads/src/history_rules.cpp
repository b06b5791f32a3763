/*
 * Pure rules that turn history entries into what the list shows: outcome, day groups, time, title,
 * status line and the way to retry. historyKind settles the outcome for historyStatus, while
 * groupHistory returns indexes into the caller's vector rather than copies. Nothing is stored
 * between calls apart from one compiled pattern, and the clock and task lookup are passed in by
 * the caller.
 */
#include "kestova/downloads/history_rules.hpp"

#include <algorithm>

#include <QtCore/QRegularExpression>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads_list.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/router/router.hpp"

namespace kestova::downloads {

using library::filled;
using library::qtext;

// The completed flag is tested first, so an entry with both flags set counts as completed; one
// with neither counts as failed.
HistoryKind historyKind(const api::HistoryInfo& entry) {
    if (entry.completed) return HistoryKind::completed;
    return entry.canceled ? HistoryKind::cancelled : HistoryKind::failed;
}

// Matches a format name at the start of the label, in any letter case. The word boundary accepts
// "Opus · original track" but rejects "MP3X".
bool isAudioFormatLabel(const QString& label) {
    static const QRegularExpression audio(QStringLiteral("^(MP3|FLAC|M4A|OPUS|OGG|WAV|AAC|ALAC|VORBIS)\\b"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    return audio.match(label).hasMatch();
}

// Groups appear in the order their day is first met, and entries keep their input order, so any
// sorting has to happen before the call.
std::vector<HistoryGroup> groupHistory(const l10n::L10n& t, const std::vector<api::HistoryInfo>& entries,
                                       const QDateTime& now) {
    // Both this date and each entry's day are taken in local time; mixing zones would shift
    // entries near midnight to the wrong heading.
    const QDate today = now.toLocalTime().date();
    const std::string locale = l10n::intl_locale(t.localeName());
    std::vector<HistoryGroup> groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(entries[i].finishedAt, Qt::LocalTime).date();
        // Searches every group, not just the last one, so entries of one day that are apart in the
        // list still share a group.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const HistoryGroup& g) { return g.date == day; });
        if (group == groups.end()) {
            // Finished on the 9th with today the 10th gives 1, yesterday. A date ahead of today
            // gives a negative number and falls through to the full date.
            const qint64 back = day.daysTo(today);
            QString heading = back == 0   ? qtext(t.histToday())
                              : back == 1 ? qtext(t.histYesterday())
                                          : QString::fromStdString(l10n::format_date(locale, entries[i].finishedAt, "MMMMEEEEd"));
            groups.push_back(HistoryGroup{day, heading.toUpper(), {}});
            // push_back may reallocate the vector and invalidate the iterator, so it is taken
            // again from the end.
            group = std::prev(groups.end());
        }
        group->entries.push_back(i);
    }
    return groups;
}

QString historyTime(const api::HistoryInfo& entry) {
    return QDateTime::fromMSecsSinceEpoch(entry.finishedAt, Qt::LocalTime).time().toString(QStringLiteral("HH:mm"));
}

// Returns the saved file's name instead of the title when another entry has the same title, so
// that the rows can be told apart. index must be within entries.
QString historyTitle(const std::vector<api::HistoryInfo>& entries, std::size_t index) {
    const api::HistoryInfo& entry = entries[index];
    const QString title = QString::fromStdString(entry.title);
    if (!entry.finalPath || entry.finalPath->empty()) return title;
    const bool shared = std::any_of(entries.begin(), entries.end(), [&](const api::HistoryInfo& other) {
        // Compares addresses so that the entry does not count as its own duplicate.
        return &other != &entry && other.title == entry.title;
    });
    if (!shared) return title;
    // The saved path is the core's own (either separator: the app also runs on Windows).
    const QString path = QString::fromStdString(*entry.finalPath);
    // The later of the two separators wins: "C:\media\clip.mp4" gives "clip.mp4". With no
    // separator both searches give -1, and mid(0) keeps the whole path.
    const QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name.isEmpty() ? title : name;
}

QString historyStatus(const l10n::L10n& t, const api::HistoryInfo& entry) {
    const QString dot = QStringLiteral(" · ");
    switch (historyKind(entry)) {
    case HistoryKind::completed: {
        QStringList parts;
        parts << shownFormatLabel(t, QString::fromStdString(entry.formatLabel));
        // The bytes done stand in only when no total is recorded; a recorded total of 0 is kept,
        // and the size is then left out.
        const uint64_t size = entry.totalBytes.value_or(entry.doneBytes);
        if (size > 0) parts << formatBytes(static_cast<int64_t>(size), qtext(t.localeName()));
        parts << QString::fromStdString(entry.sourceHost);
        // In Qt a null QString equals an empty one, so this drops every empty part and leaves no
        // doubled dots.
        parts.removeAll(QString());
        return parts.join(dot);
    }
    case HistoryKind::failed: {
        const auto shown = failureReason(entry.reason, t);
        if (!shown) return qtext(t.histFailed());
        return filled(t.histFailedReason(), {{"reason", *shown}});
    }
    case HistoryKind::cancelled: return qtext(t.histCancelled()) + dot + QString::fromStdString(entry.sourceHost);
    }
    return {};
}

// Retries the task itself only if the lookup reports it as "failed". A nullopt never equals that
// text, so a vanished task leads to a fresh analysis of the link.
HistoryRetry historyRetry(const api::HistoryInfo& entry,
                          const std::function<std::optional<QString>(const QString& taskId)>& taskState) {
    const QString id = QString::fromStdString(entry.taskId);
    if (taskState(id) == QStringLiteral("failed")) return HistoryRetry{id, {}};
    return HistoryRetry{std::nullopt,
                        router::build_location(QStringLiteral("/get/analysis"),
                                               {{QStringLiteral("url"), QString::fromStdString(entry.url)}})};
}

}  // namespace kestova::downloads
