/*
 * Gathers what an error view needs to show about failed playback and offers retry and skip. It
 * watches the queue, the playback state and the online failure of one container; a change in any
 * of them runs refresh(), which copies all the values into members and emits one changed signal.
 * The text getters then work from those members, translating at the time of the call. Watching
 * starts when the QML component is complete or a container is set, whichever comes first.
 */
#include "kestova/views/playback_error.hpp"

#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/online_problem.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/views/view_rules.hpp"

namespace kestova::views {

PlaybackErrorState::PlaybackErrorState(QObject* parent) : QObject(parent) {
    // The online title and hint are translated on each read, so a language switch only has to make
    // bindings read them again; without an online failure both are empty and nothing needs to be
    // emitted.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        if (onlineKind_) emit changed();
    });
}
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
    // Before completion the engine's attached container is not looked up; only an explicitly set
    // one allows an early start.
    if (!complete_ && !container_) return;
    // The old watches go first, so that a previous container can no longer trigger refresh() on
    // this object.
    queue_watch_.cancel();
    snapshot_watch_.cancel();
    online_watch_.cancel();
    state::Container* c = effectiveContainer();
    if (!c) return;
    try {
        queue_watch_ = c->watch(playback::queueProvider, [this](const auto&) { refresh(); });
        snapshot_watch_ = c->watch(playback::playbackProvider, [this](const auto&) { refresh(); });
        online_watch_ = c->watch(playback::onlineFailureProvider, [this](const auto&) { refresh(); });
    } catch (...) {
        qWarning("playback error view: watching failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    // Fills the members from the current state, without waiting for the first change.
    refresh();
}

void PlaybackErrorState::refresh() {
    state::Container* c = effectiveContainer();
    // Without a container the last values stay and no signal is sent.
    if (!c) return;
    try {
        const playback::QueueState& queue = c->read(playback::queueProvider);
        const playback::QueueEntry* entry = queue.current();
        // Local files are shown as plain paths and other sources as their full URL; an empty queue
        // gives an empty string.
        source_ = !entry ? QString()
                  : entry->source.uri.isLocalFile() ? entry->source.uri.toLocalFile()
                                                    : entry->source.uri.toString();
        entryTitle_ = entry ? entry->title : QString();
        const std::optional<playback::OnlineFailureInfo> online = c->read(playback::onlineFailureProvider);
        // Kept as an int and cast back to OnlineFailureKind in onlineTitle() and onlineMessage(),
        // so both casts must name the same enum.
        onlineKind_ = online ? std::optional<int>(static_cast<int>(online->kind)) : std::nullopt;
        onlineText_ = online ? online->text() : QString();
        hasNext_ = queue.hasNext();
        const playback::PlaybackSnapshot snapshot = playback::currentSnapshot(*c);
        // The error status alone is not enough: the message is read from snapshot.error, which
        // must hold a value.
        hasError_ = snapshot.status == playback::PlaybackStatus::error && snapshot.error.has_value();
        message_ = hasError_ ? snapshot.error->message : QString();
    } catch (...) {
        qWarning("playback error view: reading failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    emit changed();
}

QString PlaybackErrorState::problem() const { return playback_problem_name(classify_playback(message_)); }

// The source goes on the first line and the message below it; with no source the message stands
// alone, without a leading line break.
QString PlaybackErrorState::detail() const {
    QStringList lines;
    if (!source_.isEmpty()) lines << source_;
    lines << message_;
    return lines.join(QLatin1Char('\n'));
}

QString PlaybackErrorState::onlineTitle() const {
    if (!onlineKind_) return {};
    return playback::onlineProblemText(l10n::L10nQml::instance()->current(),
                                       static_cast<playback::OnlineFailureKind>(*onlineKind_))
        .title;
}

QString PlaybackErrorState::onlineMessage() const {
    if (!onlineKind_) return {};
    return playback::onlineProblemText(l10n::L10nQml::instance()->current(),
                                       static_cast<playback::OnlineFailureKind>(*onlineKind_))
        .hint;
}

// Uses the entry's title where detail() uses its source, followed by the failure's own text.
QString PlaybackErrorState::onlineDetail() const {
    if (!onlineKind_) return {};
    QStringList lines;
    if (!entryTitle_.isEmpty()) lines << entryTitle_;
    lines << onlineText_;
    return lines.join(QLatin1Char('\n'));
}

// Called from the view, so exceptions are logged here and do not travel into the caller; next()
// does the same.
void PlaybackErrorState::retry() {
    try {
        state::Container* c = effectiveContainer();
        if (!c) return;
        playback::run_logged(c->notifier(playback::queueProvider).reload(), QStringLiteral("retry"));
    } catch (...) {
        qWarning("retry failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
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
