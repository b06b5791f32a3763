/*
 * Feeds a Qt list view with download rows and keeps it in step with the shared state. Changes seen
 * by the watches and language switches call schedule, which gathers them into one rebuild; tab
 * changes and the countdown timer rebuild directly. rebuild reads the state, builds the rows for
 * the chosen tab and compares them with those on show, so views hear just about real differences.
 * User actions go the other way, to the download notifier, and their effect returns through the
 * watches. Work starts once the component is complete and a container is available.
 */
#include "kestova/downloads/downloads_screen_model.hpp"

#include <QtCore/QDateTime>

#include <algorithm>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/get_actions.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::downloads {

namespace {
QString tone_name(Tone t) {
    switch (t) {
        case Tone::success: return QStringLiteral("success");
        case Tone::warning: return QStringLiteral("warning");
        case Tone::danger: return QStringLiteral("danger");
        case Tone::muted: return QStringLiteral("muted");
        case Tone::accent: return QStringLiteral("accent");
    }
    // Reached just by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point out a newly added tone.
    return QStringLiteral("muted");
}
// A bit that none of the glyph codes below uses, so it can be combined with a code and split off
// again: 0xE39E | kFill is 0x100E39E.
constexpr int kFill = 0x1000000;

// Keys are not compared, since rebuild calls this just for rows whose keys match. A new role needs
// a line here, or views keep its old value when other roles change along with it. An empty result
// passed to dataChanged means, by Qt's rule, that all roles may have changed.
QList<int> changedRoles(const Row& a, const Row& b) {
    using M = DownloadsScreenModel;
    QList<int> roles;
    auto check = [&](bool differs, int role) {
        if (differs) roles << role;
    };
    check(a.taskId != b.taskId, M::TaskIdRole);
    check(a.thumbnail != b.thumbnail, M::ThumbnailRole);
    check(a.audio != b.audio, M::AudioRole);
    check(a.title != b.title, M::TitleRole);
    check(a.formatLabel != b.formatLabel, M::FormatLabelRole);
    check(a.status.label != b.status.label, M::StatusLabelRole);
    check(a.status.detail != b.status.detail, M::StatusDetailRole);
    check(a.status.tone != b.status.tone, M::StatusToneRole);
    check(a.status.icon != b.status.icon, M::StatusIconRole);
    check(a.percent != b.percent, M::PercentRole);
    check(a.hasProgress != b.hasProgress, M::HasProgressRole);
    check(a.progress != b.progress, M::ProgressRole);
    check(a.progressTone != b.progressTone, M::ProgressToneRole);
    check(a.actions != b.actions, M::ActionsRole);
    check(a.reorder != b.reorder, M::ReorderRole);
    check(a.reorderLabel != b.reorderLabel, M::ReorderLabelRole);
    return roles;
}
}  // namespace

// Codes with kFill carry the extra bit out to the view, which has to separate it from the glyph
// code.
int DownloadsScreenModel::glyphCode(Glyph g) {
    switch (g) {
        case Glyph::offline: return 0xE4F2;
        case Glyph::download: return 0xE20C;
        case Glyph::processing: return 0xE272;
        case Glyph::paused: return 0xE39E | kFill;
        case Glyph::failure: return 0xE4E2;
        case Glyph::analysing: return 0xE66C;
        case Glyph::queued: return 0xE19A;
        case Glyph::retry: return 0xE036;
        case Glyph::play: return 0xE3D0 | kFill;
        case Glyph::restart: return 0xE038;
        case Glyph::folder: return 0xE24A;
        case Glyph::close: return 0xE4F6;
        case Glyph::check: return 0xE182;
    }
    return 0;
}

// frame_ fires once per start and collects bursts of changes; countdown_ repeats each second while
// a retry is pending. The connections use this as their context, so Qt drops them when the model
// is destroyed.
DownloadsScreenModel::DownloadsScreenModel(QObject* parent)
    : QAbstractListModel(parent), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    frame_.setSingleShot(true);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, [this] { rebuild(); });
    countdown_.setInterval(1000);
    connect(&countdown_, &QTimer::timeout, this, [this] { rebuild(); });
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] { schedule(); });
}

DownloadsScreenModel::~DownloadsScreenModel() = default;

// The result can be null, so callers fetch it anew and test it before use.
state::Container* DownloadsScreenModel::live() const { return container_for(this, container_); }

// Before the component is complete the container is just stored; componentComplete then attaches
// once, with the other properties already set.
void DownloadsScreenModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit containerChanged();
    if (complete_) attach();
}

void DownloadsScreenModel::componentComplete() {
    complete_ = true;
    attach();
}

// Old watches go first, so a former container can no longer trigger rebuilds here. If watching
// fails, the error is logged and the list is still built once from what can be read.
void DownloadsScreenModel::attach() {
    watches_.clear();
    state::Container* c = live();
    if (!c) return;
    try {
        // Both watches ignore the value they are given, because rebuild reads the state itself.
        auto again = [this](const auto&) { schedule(); };
        watches_.push_back(c->watch(downloadsProvider, again));
        watches_.push_back(c->watch(getSettingsProvider, again));
        // The mirror follows events that the core may have dropped: read the lists afresh.
        c->notifier(downloadsProvider).refresh();
    } catch (const std::exception& e) {
        qCWarning(kvDownloads) << "downloads list not watched:" << e.what();
    }
    rebuild();
}

// Rebuilds at once rather than waiting for the frame timer, so the new tab does not show the old
// rows for a moment. changed is sent after the rows are in place.
void DownloadsScreenModel::setTab(const QString& tab) {
    if (tab_ == tab) return;
    tab_ = tab;
    rebuild();
    emit changed();
}

// Starting a running QTimer would begin its wait again, and steady progress events could then put
// off the rebuild without end. With the check, changes at 0, 5 and 12 ms lead to one rebuild about
// 16 ms after the first.
void DownloadsScreenModel::schedule() {
    if (!frame_.isActive()) frame_.start();
}

// Brings the rows up to date now instead of at the next timer tick.
void DownloadsScreenModel::flush() {
    frame_.stop();
    rebuild();
}

void DownloadsScreenModel::rebuild() {
    // This run covers whatever was scheduled, so a second one right after it would be wasted.
    frame_.stop();
    state::Container* c = live();
    if (!c) return;
    const l10n::L10n& t = l10n::L10nQml::instance()->current();
    const QString lang = QString::fromUtf8(t.localeName());
    // Read once, so all countdown rows of this pass count from the same moment.
    const int64_t now = clock_();
    std::vector<RowPtr> next;
    // Kept aside because facts_ and ready_ are overwritten below, and the header check needs the
    // earlier values.
    const QStringList queuedBefore = facts_.queuedIds;
    const bool runningBefore = facts_.running, pausedBefore = facts_.paused, readyBefore = ready_;
    bool headerChanged = false;
    try {
        const DownloadsState& st = c->read(downloadsProvider);
        const DownloadsSummary& summary = c->read(downloadsSummaryProvider);
        const auto& settingsValue = c->read(getSettingsProvider);
        std::optional<api::GetSettings> settings;
        if (const auto* s = settingsValue.value()) settings = *s;
        facts_ = ListFacts::of(st);
        ready_ = st.ready;
        // Cached rows hold translated text, and their start and reorder controls depend on the
        // tab, so neither may outlive a change of language or tab.
        if (cacheLang_ != lang || cacheTab_ != tab_) cache_.clear();
        cacheLang_ = lang;
        cacheTab_ = tab_;
        // Collects just the entries used in this pass and replaces the cache at the end, so rows
        // of vanished tasks do not pile up.
        std::unordered_map<const DownloadTask*, Cached> kept;
        auto rowOf = [&](const TaskPtr& task) {
            // A countdown row changes every second; any other row only with its task.
            if (!task->retryInSecs) {
                // The task's address is the cache key, so a row is refreshed when its task is
                // replaced by a new object. A task changed in place would keep its old row.
                auto it = cache_.find(task.get());
                if (it != cache_.end()) {
                    // The row is copied out before the entry is moved; the other way round, next
                    // would receive an empty pointer.
                    next.push_back(it->second.row);
                    kept.emplace(task.get(), std::move(it->second));
                    return;
                }
            }
            // Queued controls are passed on in the active tab alone, where reordering makes sense.
            auto row = std::make_shared<const Row>(
                taskRow(*task, task->queued() && tab_ == QLatin1String("active"), now, t, lang));
            // The task is stored next to its row so that its address stays taken while it serves
            // as a key.
            kept.emplace(task.get(), Cached{task, row});
            next.push_back(std::move(row));
        };
        const auto& history = st.history();
        // An unknown tab name matches no branch and gives an empty list.
        if (tab_ == QLatin1String("active")) {
            for (const TaskPtr& task : facts_.active) rowOf(task);
        } else if (tab_ == QLatin1String("failed")) {
            for (const TaskPtr& task : facts_.failed) rowOf(task);
            for (int i : facts_.failedEntries) next.push_back(std::make_shared<const Row>(failedHistoryRow(history[static_cast<std::size_t>(i)], i, t)));
        } else if (tab_ == QLatin1String("done")) {
            for (int i : facts_.done) next.push_back(std::make_shared<const Row>(doneRow(history[static_cast<std::size_t>(i)], i, t, lang)));
        }
        cache_ = std::move(kept);
        auto count = [&](std::string_view text, std::size_t n) {
            return QString::fromStdString(l10n::fill(text, {{"count", std::to_string(n)}}));
        };
        const QString active = count(t.dlTabActive(), facts_.active.size());
        const QString done = count(t.dlTabDone(), facts_.done.size());
        // Failed counts both tasks still in the list and failed history entries, the same two
        // groups the failed tab shows.
        const QString failed = count(t.dlTabFailed(), facts_.failed.size() + facts_.failedEntries.size());
        const QString line = summaryLine(facts_, summary, settings, t, lang);
        headerChanged = active != activeLabel_ || done != doneLabel_ || failed != failedLabel_ || line != summary_ ||
                        facts_.queuedIds != queuedBefore || facts_.running != runningBefore ||
                        facts_.paused != pausedBefore || st.ready != readyBefore;
        activeLabel_ = active;
        doneLabel_ = done;
        failedLabel_ = failed;
        summary_ = line;
    } catch (const std::exception& e) {
        qCWarning(kvDownloads) << "downloads list not built:" << e.what();
        return;
    }
    // An open cancel question loses its point once the task has finished, failed or gone. Paused
    // and queued tasks are still in the active group, so their question stays open.
    if (!cancelAsked_.isEmpty() &&
        std::none_of(facts_.active.begin(), facts_.active.end(),
                     [&](const TaskPtr& t) { return t->info.id == cancelAsked_.toStdString(); })) {
        cancelAsked_.clear();
        emit cancelQuestionEnded();
    }
    // Started just when idle, because starting it again on each rebuild would restart its second
    // and delay the tick.
    if (facts_.countdown && !countdown_.isActive()) countdown_.start();
    if (!facts_.countdown) countdown_.stop();

    // Same keys in the same order allow an update in place. If t:1, t:2 becomes t:2, t:1, or a row
    // comes or goes, the model is reset instead.
    bool sameKeys = next.size() == rows_.size();
    for (std::size_t i = 0; sameKeys && i < next.size(); ++i) sameKeys = next[i]->key == rows_[i]->key;
    if (sameKeys) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            // Comparing pointers first makes reused cached rows cheap; the contents are compared
            // just for newly built ones.
            if (next[i] == rows_[i] || *next[i] == *rows_[i]) continue;
            // Only the roles that changed: a progress tick must not rebuild the row's buttons.
            const QList<int> roles = changedRoles(*rows_[i], *next[i]);
            // The changed roles are worked out before the old row is replaced, and the new row is
            // stored before the signal, as views may call data while handling it.
            rows_[i] = std::move(next[i]);
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, roles);
        }
    } else {
        // Qt needs the swap to happen between these two calls, so that views drop their old
        // indexes first.
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        headerChanged = true;
    }
    // Comes last, so listeners that read the model find rows and labels already matching.
    if (headerChanged) emit changed();
}

int DownloadsScreenModel::rowCount(const QModelIndex& parent) const {
    // A flat list: its rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// These are the names a QML delegate binds to, so renaming one breaks its bindings.
QHash<int, QByteArray> DownloadsScreenModel::roleNames() const {
    return {{KeyRole, "key"}, {TaskIdRole, "taskId"}, {ThumbnailRole, "thumbnail"}, {AudioRole, "audio"},
            {TitleRole, "title"}, {FormatLabelRole, "formatLabel"}, {StatusLabelRole, "statusLabel"},
            {StatusDetailRole, "statusDetail"}, {StatusToneRole, "statusTone"}, {StatusIconRole, "statusIcon"},
            {PercentRole, "percent"}, {HasProgressRole, "hasProgress"}, {ProgressRole, "progress"},
            {ProgressToneRole, "progressTone"}, {ActionsRole, "actions"}, {ReorderRole, "reorder"},
            {ReorderLabelRole, "reorderLabel"}};
}

QVariant DownloadsScreenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& r = *rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole: return r.key;
        case TaskIdRole: return r.taskId;
        case ThumbnailRole: return r.thumbnail;
        case AudioRole: return r.audio;
        case TitleRole: return r.title;
        case FormatLabelRole: return r.formatLabel;
        case StatusLabelRole: return r.status.label;
        case StatusDetailRole: return r.status.detail;
        case StatusToneRole: return tone_name(r.status.tone);
        case StatusIconRole: return glyphCode(r.status.icon);
        case PercentRole: return r.percent;
        case HasProgressRole: return r.hasProgress;
        case ProgressRole: return r.progress;
        case ProgressToneRole: return tone_name(r.progressTone);
        // The view gets icon, label and enabled state, while word and path stay here. An action's
        // place in this list is the index that runAction expects.
        case ActionsRole: {
            QVariantList list;
            for (const RowAction& a : r.actions)
                list.append(QVariantMap{{QStringLiteral("icon"), glyphCode(a.icon)},
                                        {QStringLiteral("label"), a.label},
                                        {QStringLiteral("enabled"), a.does != Does::none}});
            return list;
        }
        case ReorderRole: return r.reorder;
        case ReorderLabelRole: return r.reorderLabel;
        default: return {};
    }
}

// Passes on whether something was running at the last rebuild.
void DownloadsScreenModel::pauseAll() {
    state::Container* c = live();
    if (!c || !pauseAllEnabled()) return;
    run_logged(c->notifier(downloadsProvider).pauseAll(facts_.running), "pause all");
}

// Takes the row and button positions as shown by the view and ignores those out of range. The
// result is empty except for "confirm", which asks the caller to put the cancel question and call
// confirmCancel on a yes.
QString DownloadsScreenModel::runAction(int row, int action) {
    state::Container* c = live();
    if (!c || row < 0 || row >= count()) return {};
    const Row& r = *rows_[static_cast<std::size_t>(row)];
    if (action < 0 || action >= static_cast<int>(r.actions.size())) return {};
    // A copy, so the action does not depend on the row staying in rows_.
    const RowAction a = r.actions[static_cast<std::size_t>(action)];
    try {
        switch (a.does) {
            case Does::send:
                run_logged(c->notifier(downloadsProvider).action(r.taskId, a.word), "task action");
                return {};
            case Does::confirmCancel:
                // Remembered so that rebuild can withdraw the question if the task leaves the
                // active group meanwhile.
                cancelAsked_ = r.taskId;
                return QStringLiteral("confirm");
            case Does::openFolder:
                revealOrSay(*c, host_ ? static_cast<QObject*>(host_) : this, a.path, false);
                return {};
            case Does::showInFolder:
                revealOrSay(*c, host_ ? static_cast<QObject*>(host_) : this, a.path, true);
                return {};
            case Does::play: {
                const auto& history = c->read(downloadsProvider).history();
                // The index dates from the last rebuild while the history is read now, so it is
                // checked against the current size.
                if (r.historyIndex >= 0 && r.historyIndex < static_cast<int>(history.size()))
                    run_logged(playDownload(*c, host_ ? static_cast<QObject*>(host_) : this,
                                            history[static_cast<std::size_t>(r.historyIndex)]),
                               "play download");
                return {};
            }
            case Does::none: return {};
        }
    } catch (const std::exception& e) {
        qCWarning(kvDownloads) << "download action failed:" << log_safe(QString::fromUtf8(e.what()));
    }
    return {};
}

void DownloadsScreenModel::confirmCancel(const QString& taskId) {
    // Cleared before the cancel is sent; otherwise the rebuild that finds the task gone would emit
    // cancelQuestionEnded for a question already answered.
    cancelAsked_.clear();
    if (state::Container* c = live())
        run_logged(c->notifier(downloadsProvider).action(taskId, QStringLiteral("cancel")), "cancel download");
}

// The neighbour is picked among queued tasks, but moveTo counts its position among open ones. With
// R open and running ahead of queued a and b, moving a by 1 targets b at position 2.
void DownloadsScreenModel::moveBy(const QString& taskId, int step) {
    if (const std::optional<QString> target = keyMoveTarget(facts_.queuedIds, taskId, step)) moveTo(taskId, *target);
}

void DownloadsScreenModel::dropOn(const QString& droppedId, const QString& targetId) { moveTo(droppedId, targetId); }

void DownloadsScreenModel::moveTo(const QString& id, const QString& targetId) {
    state::Container* c = live();
    if (!c) return;
    const std::optional<uint32_t> position =
        movePosition(c->read(downloadsProvider), id.toStdString(), targetId.toStdString());
    // Nothing is sent when a task is dropped on itself or the target is no longer open.
    if (!position) return;
    run_logged(c->notifier(downloadsProvider).move(id, *position), "move download");
}

}  // namespace kestova::downloads
