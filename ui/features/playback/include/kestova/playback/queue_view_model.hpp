// The queue panel's view model: what QueueView.qml shows of the play queue and what its controls
// call. It holds no state of its own: everything comes from the queue state (queueProvider) and
// the smart queue's suggestions (smartQueueProvider), and every action goes to QueueController.
//
// The suggestions are the provider's latest value: while a new computation runs or after it
// failed the previous ones stay; none before the first value.
//
// UI thread only. Every action catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The library ids of the whole play order (before the current entry, the current one and after),
// skipping entries without one: what "save as playlist" saves.
std::vector<int64_t> queue_save_ids(const QueueState& queue);
// The key of an up-next row: the entry's source address, "#", its index (the same track queued
// twice gives two rows).
QString upcoming_row_key(const QueueEntry& entry, int index);
// Where a keyboard move by `step` (−1, +1) takes the upcoming row `index` of `count`.
int upcoming_step_target(int index, int step, int count);
// A suggestion's line: its title, then " · " and its album when it has one.
QString suggestion_line(const api::LibraryItem& item);

class QueueViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)

    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY queueChanged)
    // {title, artist, cover, seed, duration (text, empty when unknown)}
    Q_PROPERTY(QVariantMap now READ now NOTIFY queueChanged)
    // [{key, title, artist, cover, seed, duration}] in play order
    Q_PROPERTY(QVariantList upcoming READ upcoming NOTIFY queueChanged)
    Q_PROPERTY(int upcomingCount READ upcomingCount NOTIFY queueChanged)
    Q_PROPERTY(QVariantList saveIds READ saveIds NOTIFY queueChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY queueChanged)
    // [{id, title, line}]
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)

public:
    explicit QueueViewModel(QObject* parent = nullptr);
    ~QueueViewModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);

    bool hasCurrent() const noexcept { return queue_.current() != nullptr; }
    QVariantMap now() const;
    QVariantList upcoming() const;
    int upcomingCount() const { return static_cast<int>(queue_.upcoming().size()); }
    QVariantList saveIds() const;
    bool canSave() const { return !queue_save_ids(queue_).empty(); }
    QVariantList suggestions() const;

    Q_INVOKABLE void playUpcoming(int index);
    Q_INVOKABLE void removeUpcoming(int index);
    Q_INVOKABLE void moveUpcoming(int from, int to);
    // Alt+Up / Alt+Down: one place, clamped to the list.
    Q_INVOKABLE void moveUpcomingBy(int index, int step);
    Q_INVOKABLE void clearUpcoming();
    // Appends one suggestion (or all) to the end of the queue; `unknownArtist` is the artist of a
    // track that has none.
    Q_INVOKABLE void addSuggestion(int index, const QString& unknownArtist);
    Q_INVOKABLE void addAllSuggestions(const QString& unknownArtist);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void queueChanged();
    void suggestionsChanged();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void readQueue();
    void readSuggestions();
    void enqueue(std::vector<api::LibraryItem> items, const QString& unknownArtist);
    template <class F>
    void act(const char* what, F f);

    QPointer<state::Container> container_;
    bool complete_ = false;
    QueueState queue_;
    std::vector<api::LibraryItem> suggestions_;
    state::Subscription queue_watch_, suggestions_watch_;
};

}  // namespace kestova::playback
