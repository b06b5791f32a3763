// The taskbar buttons: the play queue mirrored to the runner's three thumbnail-toolbar buttons
// (previous, play/pause, next) over the channel "kestova/taskbar", and their presses turned into
// queue commands.
//
// taskbar_state() is the map sent with "update": "enabled" and "hasPrevious" (the queue has a
// current entry), "playing" (the snapshot's status is playing), "hasNext" (the queue's), "tips"
// (previous, play, pause, next in the current language). TaskbarSync sends it whenever its text
// form differs from the last one sent successfully: the first time, after every change of a value
// or of the language, and again after a send that failed. A send already on its way is not
// repeated. Answers other than success are logged, never thrown.
//
// taskbarButtonsProvider installs the UI's handler of "pressed" while it exists: "previous",
// "toggle" and "next" call the queue controller; any other method or argument is ignored.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

QVariantMap taskbar_state(const QueueState& queue, bool playing, const l10n::L10n& texts);
// The text a map is compared by (compact JSON, members sorted).
QString taskbar_text(const QVariantMap& state);

extern const state::Provider<bool> taskbarButtonsProvider;

class TaskbarSync final : public QObject {
public:
    explicit TaskbarSync(state::Container& container, QObject* parent = nullptr);
    // What was last sent successfully; empty before.
    const QString& lastSent() const { return lastSent_; }

private:
    void sync();

    QPointer<state::Container> container_;
    state::Subscription queueWatch_, snapshotWatch_;
    QString lastSent_;
    std::optional<QString> inFlight_;
};

}  // namespace kestova::playback
