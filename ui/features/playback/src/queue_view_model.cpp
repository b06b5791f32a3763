/*
 * Presents the play queue and its suggestions to QML and passes the panel's actions back to the
 * queue. Data comes in through two watches on a state container: each callback re-reads its
 * provider into a cached member and emits a signal, and the getters build variant maps and lists
 * from those caches. Actions go the other way, through act to the queue's controller, without
 * touching the cached queue; the result comes back through the watch. Watching starts once a
 * container is set or the component is complete.
 */
#include "kestova/playback/queue_view_model.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "kestova/playback/smart_queue.hpp"
#include "kestova/views/track_bar.hpp"

namespace kestova::playback {

// Follows the play order, not the order in which the entries are stored. Places without an entry
// or a library id are left out, so the result can be shorter than the queue.
std::vector<int64_t> queue_save_ids(const QueueState& queue) {
    std::vector<int64_t> ids;
    for (int place = 0; place < static_cast<int>(queue.order.size()); ++place)
        if (EntryRef e = queue.at(place); e && e->libraryId) ids.push_back(*e->libraryId);
    return ids;
}

// The index keeps keys distinct when one source is queued twice: the same track at rows 0 and 2
// gets the endings #0 and #2. A row's key therefore changes when the row moves.
QString upcoming_row_key(const QueueEntry& entry, int index) {
    return entry.source.uri.toString() + QLatin1Char('#') + QString::number(index);
}

// Stops at the ends of the list: with 5 rows, index 4 and step 1 give 4, which moveUpcoming treats
// as no move. The max keeps the upper bound at 0 for an empty list, because std::clamp needs a low
// bound that is not above the high one.
int upcoming_step_target(int index, int step, int count) { return std::clamp(index + step, 0, std::max(count - 1, 0)); }

QString suggestion_line(const api::LibraryItem& item) {
    QString line = QString::fromStdString(item.title);
    if (item.album && !item.album->empty()) line += QStringLiteral(" · ") + QString::fromStdString(*item.album);
    return line;
}

namespace {

QVariantMap entry_map(const QueueEntry& e) {
    // An absent artist, cover or duration becomes an empty string, so a delegate finds the same
    // keys in each row. The seed is passed as a double, the number type of JavaScript.
    return QVariantMap{
        {QStringLiteral("title"), e.title},
        {QStringLiteral("artist"), e.artist.value_or(QString())},
        {QStringLiteral("cover"), e.cover.value_or(QString())},
        {QStringLiteral("seed"), static_cast<double>(e.seed())},
        {QStringLiteral("duration"), e.duration ? views::format_clock(*e.duration) : QString()},
    };
}

}  // namespace

QueueViewModel::QueueViewModel(QObject* parent) : QObject(parent) {}
QueueViewModel::~QueueViewModel() = default;

void QueueViewModel::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void QueueViewModel::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* QueueViewModel::effectiveContainer() const {
    // A container set explicitly wins over the one attached to the QML engine.
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void QueueViewModel::subscribe() {
    // Before completion the container property may still be unset, so the attached container is
    // not tried yet; componentComplete calls again. With an explicit container both callers can
    // get here, and cancelling the old watches first keeps one change from being handled twice.
    if (!complete_ && !container_) return;
    queue_watch_.cancel();
    suggestions_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) {
        qWarning("queue view: no state container; the panel stays empty");
        return;
    }
    try {
        queue_watch_ = c->watch(queueProvider, [this](const QueueState&) { readQueue(); });
        suggestions_watch_ = c->watch(smartQueueProvider, [this](const auto&) { readSuggestions(); });
    } catch (...) {
        qWarning("queue view: watching the queue failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    // Fills the caches at once instead of waiting for the first change, also when watching failed
    // above.
    readQueue();
    readSuggestions();
}

void QueueViewModel::readQueue() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        // If the read throws, the previous queue stays in place and no signal is sent.
        queue_ = c->read(queueProvider);
        emit queueChanged();
    } catch (...) {
        qWarning("queue view: reading the queue failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

void QueueViewModel::readSuggestions() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        const auto& value = c->read(smartQueueProvider);
        // While a new value is being computed, an error is the one from the run before, so it is
        // not logged again.
        if (value.hasError() && !value.isLoading())
            qInfo("queue view: no new suggestions: %s", qPrintable(value.errorText()));
        // The latest value: kept while a new one is computed and after a failure.
        if (const auto* items = value.value()) {
            suggestions_ = *items;
            emit suggestionsChanged();
        }
    } catch (...) {
        qWarning("queue view: reading the suggestions failed: %s",
                 qPrintable(state::error_text(std::current_exception())));
    }
}

QVariantMap QueueViewModel::now() const {
    const QueueEntry* e = queue_.current();
    return e ? entry_map(*e) : QVariantMap{};
}

QVariantList QueueViewModel::upcoming() const {
    QVariantList rows;
    int index = 0;
    for (const EntryRef& e : queue_.upcoming()) {
        QVariantMap row = entry_map(*e);
        row.insert(QStringLiteral("key"), upcoming_row_key(*e, index++));
        rows.push_back(row);
    }
    return rows;
}

QVariantList QueueViewModel::saveIds() const {
    QVariantList ids;
    // Ids travel as doubles, which hold integers exactly up to 2^53.
    for (int64_t id : queue_save_ids(queue_)) ids.push_back(static_cast<double>(id));
    return ids;
}

QVariantList QueueViewModel::suggestions() const {
    QVariantList out;
    for (const api::LibraryItem& item : suggestions_)
        out.push_back(QVariantMap{{QStringLiteral("id"), static_cast<double>(item.id)},
                                  {QStringLiteral("title"), QString::fromStdString(item.title)},
                                  {QStringLiteral("line"), suggestion_line(item)}});
    return out;
}

template <class F>
void QueueViewModel::act(const char* what, F f) {
    // Exceptions end here as a warning and do not reach the QML caller. The callable runs before
    // act returns, which is why enqueue may capture its arguments by reference.
    try {
        state::Container* c = effectiveContainer();
        if (!c) throw std::runtime_error("no state container");
        f(c->notifier(queueProvider));
    } catch (...) {
        qWarning("queue view: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

void QueueViewModel::playUpcoming(int index) {
    act("play", [index](QueueController& q) { run_logged(q.playUpcoming(index), QStringLiteral("queue view: play")); });
}

void QueueViewModel::removeUpcoming(int index) {
    act("remove", [index](QueueController& q) { q.removeUpcoming(index); });
}

void QueueViewModel::moveUpcoming(int from, int to) {
    if (from == to) return;
    act("move", [from, to](QueueController& q) { q.moveUpcoming(from, to); });
}

void QueueViewModel::moveUpcomingBy(int index, int step) {
    moveUpcoming(index, upcoming_step_target(index, step, upcomingCount()));
}

void QueueViewModel::clearUpcoming() {
    act("clear", [](QueueController& q) { q.clearUpcoming(); });
}

void QueueViewModel::enqueue(std::vector<api::LibraryItem> items, const QString& unknownArtist) {
    if (items.empty()) return;
    act("add", [&](QueueController& q) {
        std::vector<QueueEntry> entries;
        for (const api::LibraryItem& item : items) entries.push_back(queue_entry_of(item, unknownArtist));
        run_logged(q.enqueue(std::move(entries), false), QStringLiteral("queue view: add"));
    });
}

void QueueViewModel::addSuggestion(int index, const QString& unknownArtist) {
    // The index comes from the view, and suggestions_ may have been replaced since the row was
    // drawn. The negative test has to come before the cast to an unsigned index.
    if (index < 0 || index >= static_cast<int>(suggestions_.size())) return;
    enqueue({suggestions_[static_cast<std::size_t>(index)]}, unknownArtist);
}

void QueueViewModel::addAllSuggestions(const QString& unknownArtist) { enqueue(suggestions_, unknownArtist); }

}  // namespace kestova::playback
