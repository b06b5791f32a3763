/*
 * Keeps a flag that says whether playback sounds right now and signals when it flips. Setting a
 * container or completing the component calls subscribe(), which replaces the watch on the
 * playback provider; each change then leads to read(), which compares the newest snapshot with the
 * kept flag.
 */
#include "kestova/playback/playing_bars.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

namespace kestova::playback {

bool sounds_now(const PlaybackSnapshot& s) { return s.status == PlaybackStatus::playing && !s.buffering; }

LivePlayback::LivePlayback(QObject* parent) : QObject(parent) {}
LivePlayback::~LivePlayback() = default;

void LivePlayback::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
    subscribe();
}

void LivePlayback::componentComplete() {
    complete_ = true;
    subscribe();
}

void LivePlayback::subscribe() {
    // A container that is set suffices before completion; otherwise completion comes first, since
    // the fallback looks one up through the QML engine of this object.
    if (!complete_ && !container_) return;
    watch_.cancel();
    state::Container* c = container_ ? container_.data() : state::Container::attachedTo(qmlEngine(this));
    if (!c) return;
    try {
        watch_ = c->watch(playbackProvider, [this](const auto&) { read(); });
    } catch (...) {
        qWarning("playing bars: watching playback failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    // Takes over the present value without waiting for the next change.
    read();
}

void LivePlayback::read() {
    state::Container* c = container_ ? container_.data() : state::Container::attachedTo(qmlEngine(this));
    if (!c) return;
    try {
        // The latest snapshot of the stream, kept while it reloads or after an error; none: false.
        const auto& value = c->read(playbackProvider);
        const bool next = value.value() ? sounds_now(*value.value()) : false;
        if (next == playing_) return;
        playing_ = next;
        emit playingChanged();
    } catch (...) {
        qWarning("playing bars: reading playback failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

}  // namespace kestova::playback
