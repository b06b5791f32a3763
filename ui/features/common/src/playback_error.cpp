#include "kestova/views/playback_error.hpp"

#include <QtQml/QQmlEngine>

#include "kestova/playback/playback_state.hpp"
#include "kestova/views/view_rules.hpp"

namespace kestova::views {

PlaybackErrorState::PlaybackErrorState(QObject* parent) : QObject(parent) {}
PlaybackErrorState::~PlaybackErrorState() = default;

void PlaybackErrorState::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    subscribe();
}

void PlaybackErrorState::componentComplete() {
    complete_ = true;
    subscribe();
}

state::Container* PlaybackErrorState::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

void PlaybackErrorState::subscribe() {
    if (!complete_ && !container_) return;
    queue_watch_.cancel();
    snapshot_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        queue_watch_ = c->watch(playback::queueProvider, [this](const auto&) { refresh(); });
        snapshot_watch_ = c->watch(playback::playbackProvider, [this](const auto&) { refresh(); });
    } catch (...) {
        qWarning("playback error view: watching failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    refresh();
}

void PlaybackErrorState::refresh() {
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        const playback::QueueState& queue = c->read(playback::queueProvider);
        const playback::QueueEntry* entry = queue.current();
        source_ = entry ? entry->source.address() : QString();
        hasNext_ = queue.hasNext();
        const playback::PlaybackSnapshot snapshot = playback::currentSnapshot(*c);
        hasError_ = snapshot.status == playback::PlaybackStatus::error && snapshot.error.has_value();
        message_ = hasError_ ? *snapshot.error : QString();
    } catch (...) {
        qWarning("playback error view: reading failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    emit changed();
}

QString PlaybackErrorState::problem() const { return playback_problem_name(classify_playback(message_)); }

QString PlaybackErrorState::detail() const {
    QStringList lines;
    if (!source_.isEmpty()) lines << source_;
    lines << message_;
    return lines.join(QLatin1Char('\n'));
}

void PlaybackErrorState::next() {
    try {
        state::Container* c = effectiveContainer();
        if (!c) return;
        playback::run_logged(c->notifier(playback::queueProvider).next(), QStringLiteral("skip to next"));
    } catch (...) {
        qWarning("skip to next failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

}  // namespace kestova::views
