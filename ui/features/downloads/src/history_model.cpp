/*
 * Holds the download history for QML: it copies the list out of the downloads state, groups it by
 * day and hands it out as nested variant maps with a menu for every row. Control enters at
 * componentComplete, which subscribes to the state; a new list or a minute tick then rebuilds
 * groups_ and emits changed. groups_ stores indexes into history_, so the two must be replaced
 * together. Menu values come back through act, which finds the entry again by id, and clearing
 * runs as a coroutine that may outlive the model.
 */
#include "kestova/downloads/history_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <exception>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvGetHistory, "kestova.downloads.history")

namespace kestova::downloads {

using library::filled;
using library::qtext;

namespace {

// Fetched on every call rather than kept, so the next tick or groups() call uses whatever texts
// are current then.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

// A completed entry is split by its format label: "MP3 · 320 kbps" gives audio, while "720p · MP4"
// gives video because the label does not start with an audio format.
QString kindName(const api::HistoryInfo& e) {
    switch (historyKind(e)) {
    case HistoryKind::completed:
        return isAudioFormatLabel(QString::fromStdString(e.formatLabel)) ? QStringLiteral("audio") : QStringLiteral("video");
    case HistoryKind::failed: return QStringLiteral("failed");
    case HistoryKind::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

}  // namespace

// Narrows the downloads state to the shared pointer of its history; the entries themselves are not
// copied until the model's callback runs.
const state::Provider<std::shared_ptr<const std::vector<api::HistoryInfo>>> downloadsHistoryProvider =
    state::Provider<std::shared_ptr<const std::vector<api::HistoryInfo>>>([](state::Ref ref) {
        return ref.watch(downloadsProvider).mirror.history;
    }).named("downloadsHistory");

// The one-minute interval lets "today" and "yesterday" headings move on after midnight even when
// the list itself does not change.
GetHistoryModel::GetHistoryModel(QObject* parent) : QObject(parent) {
    timer_.setInterval(60 * 1000);
    connect(&timer_, &QTimer::timeout, this, &GetHistoryModel::tick);
}

// Tells a clearHistory coroutine still waiting that the model is gone; runClear holds its own copy
// of the pointer to this flag.
GetHistoryModel::~GetHistoryModel() { *alive_ = false; }

// A container set on the model wins over the one attached to the QML engine. The result is null
// when neither exists, so callers check it.
state::Container* GetHistoryModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void GetHistoryModel::setHost(QQuickItem* host) {
    if (host == host_) return;
    host_ = host;
    emit changed();
}

// The timer starts before the container check, so ticks also run for a model without a container;
// its history then stays unfilled.
void GetHistoryModel::componentComplete() {
    timer_.start();
    state::Container* c = effective();
    if (!c) return;
    try {
        subscriptions_.push_back(c->watch(
            downloadsHistoryProvider,
            [this](const std::shared_ptr<const std::vector<api::HistoryInfo>>& list) {
                // A null list counts as an empty history. tick() must follow at once, because the
                // old groups_ still index the previous vector.
                history_ = list ? *list : std::vector<api::HistoryInfo>{};
                tick();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvGetHistory).noquote() << "download history: " + QString::fromUtf8(e.what());
    }
}

// Uses now_ as the clock when one is set, otherwise the system time, and emits changed even if the
// groups come out the same.
void GetHistoryModel::tick() {
    groups_ = groupHistory(texts(), history_, now_ ? now_() : QDateTime::currentDateTime());
    emit changed();
}

QVariantList GetHistoryModel::groups() const {
    const auto& t = texts();
    QVariantList out;
    for (const HistoryGroup& g : groups_) {
        QVariantList rows;
        for (const std::size_t i : g.entries) {
            const api::HistoryInfo& e = history_[i];
            // Takes the whole history, not just this day's rows, since a title shared with an
            // entry of another day also counts as shared.
            const QString title = historyTitle(history_, i);
            const bool completed = e.completed;
            QVariantList menu;
            // A completed entry offers "reveal", disabled without a final path, and any other
            // entry offers "retry"; "copy" is added to both. act compares against these same value
            // strings, so they must change together.
            if (completed) {
                menu.push_back(QVariantMap{{QStringLiteral("value"), QStringLiteral("reveal")},
                                           {QStringLiteral("text"), qtext(t.histReveal())},
                                           {QStringLiteral("enabled"), e.finalPath.has_value()}});
            } else {
                menu.push_back(QVariantMap{{QStringLiteral("value"), QStringLiteral("retry")},
                                           {QStringLiteral("text"), qtext(t.histRetry())},
                                           {QStringLiteral("enabled"), true}});
            }
            menu.push_back(QVariantMap{{QStringLiteral("value"), QStringLiteral("copy")},
                                       {QStringLiteral("text"), qtext(t.histCopy())},
                                       {QStringLiteral("enabled"), true}});
            // The id travels as a double, which holds integers exactly up to 2^53; act casts it
            // back to int64_t for the lookup.
            rows.push_back(QVariantMap{
                {QStringLiteral("id"), static_cast<double>(e.id)},
                {QStringLiteral("time"), historyTime(e)},
                {QStringLiteral("kind"), kindName(e)},
                {QStringLiteral("title"), title},
                {QStringLiteral("status"), historyStatus(t, e)},
                {QStringLiteral("menuLabel"), filled(t.histActionsFor(), {{"title", title}})},
                {QStringLiteral("menu"), menu},
            });
        }
        out.push_back(QVariantMap{{QStringLiteral("heading"), g.heading}, {QStringLiteral("rows"), rows}});
    }
    return out;
}

// Returns a pointer into history_, valid until the next list replaces the vector, or null for an
// unknown id.
const api::HistoryInfo* GetHistoryModel::find(int64_t id) const {
    auto it = std::find_if(history_.begin(), history_.end(), [&](const api::HistoryInfo& e) { return e.id == id; });
    return it == history_.end() ? nullptr : &*it;
}

// An id that has left the history, or a missing container, makes this a silent no-op, as does an
// unknown value. Exceptions thrown here are logged and do not reach QML.
void GetHistoryModel::act(double entryId, const QString& value) {
    const api::HistoryInfo* e = find(static_cast<int64_t>(entryId));
    state::Container* c = effective();
    if (!e || !c) return;
    try {
        if (value == QLatin1String("reveal")) {
            if (!e->finalPath) return;
            revealOrSay(*c, host_ ? static_cast<QObject*>(host_) : this, QString::fromStdString(*e->finalPath), true);
        } else if (value == QLatin1String("retry")) {
            const DownloadsState& downloads = c->read(downloadsProvider);
            // historyRetry calls the lambda before it returns and does not keep it, so capturing
            // downloads by reference is enough. A task that is no longer listed yields nullopt.
            const auto retry = historyRetry(*e, [&](const QString& taskId) -> std::optional<QString> {
                const DownloadTask* task = downloads.find(taskId.toStdString());
                if (!task) return std::nullopt;
                return QString::fromStdString(task->info.state);
            });
            // With a task id the existing task is retried in place; otherwise the router opens the
            // analysis screen for the entry's link.
            if (retry.taskId) run_logged(c->notifier(downloadsProvider).action(*retry.taskId, QStringLiteral("retry")), "history retry");
            else c->read(router::routerProvider)->go(retry.location);
        } else if (value == QLatin1String("copy")) {
            if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(QString::fromStdString(e->url));
            if (host_) views::show_kv_toast(host_, views::Toast{qtext(texts().histCopied())});
        }
    } catch (const std::exception& ex) {
        qCWarning(kvGetHistory).noquote() << "history " + value + ": " + QString::fromUtf8(ex.what());
    }
}

void GetHistoryModel::clearHistory() {
    if (history_.empty()) return;
    runClear();
}

// A QCoro task starts running when called, so clearHistory can drop the returned task and the work
// goes on.
QCoro::Task<void> GetHistoryModel::runClear() {
    // Both locals live in the coroutine frame: after the co_await the model may be destroyed, so
    // only this copy of the flag may be consulted before touching a member.
    auto alive = alive_;
    QPointer<state::Container> c = effective();
    if (!c) co_return;
    try {
        co_await c->notifier(downloadsProvider).clearHistory();
        // Reached only when clearing finished without an exception, so cleared() is not emitted
        // for a failed attempt.
        if (*alive) emit cleared();
    } catch (const std::exception& e) {
        qCWarning(kvGetHistory).noquote() << "clear history: " + QString::fromUtf8(e.what());
    }
}

void GetHistoryModel::showPlays() {
    if (state::Container* c = effective()) c->read(router::routerProvider)->go(QStringLiteral("/listen/history"));
}

}  // namespace kestova::downloads
